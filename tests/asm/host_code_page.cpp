// The conversion of ANSI text to UTF-8 for the host build, where there is no
// Windows to ask: iconv with GBK, the code page (936) the Windows suites run
// under.
#include <iconv.h>

#include <stdexcept>
#include <string>

#include "code_page/code_page.h"

namespace varnock {

std::u8string AnsiToUtf8(std::string_view ansi) {
  iconv_t conversion = iconv_open("UTF-8", "GBK");
  if (conversion == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK in iconv");
  // Two bytes of GBK are at most three of UTF-8, one byte is one.
  std::u8string utf8(ansi.size() * 2, u8'\0');
  char* in = const_cast<char*>(ansi.data());
  std::size_t inLeft = ansi.size();
  char* out = reinterpret_cast<char*>(utf8.data());
  std::size_t outLeft = utf8.size();
  const std::size_t result = iconv(conversion, &in, &inLeft, &out, &outLeft);
  iconv_close(conversion);
  if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("not GBK text");
  utf8.resize(utf8.size() - outLeft);
  return utf8;
}

}  // namespace varnock
