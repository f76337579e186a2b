// Conversions between UTF-8, the ANSI code page and UTF-16.
#include "code_page/code_page.h"

#include <windows.h>

namespace varnock {

std::wstring Widen(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view text, unsigned codePage) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// The same bytes read as the other character type: what UTF-8 means for
// the conversions is the code page they are told, not the type.
std::wstring Widen(std::u8string_view utf8) {
  return Widen({reinterpret_cast<const char*>(utf8.data()), utf8.size()}, CP_UTF8);
}

std::u8string NarrowToUtf8(std::wstring_view text) {
  const std::string utf8 = Narrow(text, CP_UTF8);
  return {utf8.begin(), utf8.end()};
}

std::u8string AnsiToUtf8(std::string_view ansi) { return NarrowToUtf8(Widen(ansi, CP_ACP)); }

std::string Utf8ToAnsi(std::u8string_view utf8) { return Narrow(Widen(utf8), CP_ACP); }

}  // namespace varnock
