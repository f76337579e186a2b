// The disassemble command: stage and bind the decoding library, then list the bytes.
#include "disasm/disassemble.h"

#include <new>
#include <stdexcept>

#include "code_page/code_page.h"
#include "disasm/library_binding.h"
#include "disasm/listing.h"
#include "message/message.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

constexpr char8_t kEmptyByteSet[] = u8"字节集长度不可为0";

}  // namespace

std::optional<Text> DisassembleByteSet(const ByteSet& bytes) {
  if (bytes.empty()) return Utf8ToAnsi(kEmptyByteSet);
  const ToolImage& image = DisassemblerImage();
  const DisasmEntry entry = BoundDisasmEntry(StageToolImage(image.bytes, image.fileName));
  if (!entry) return std::nullopt;
  return DecodeListing(entry, bytes);
}

std::optional<Text> DisassembleCommand(const Text& literalText) {
  try {
    const ByteSet bytes = ParseByteSetLiteral(literalText);
    // Nothing to list is a mistake the user is told of, not a text that
    // replaces the assembly they typed.
    if (bytes.empty()) {
      ShowErrorMessage(u8"错误", kEmptyByteSet);
      return std::nullopt;
    }
    return DisassembleByteSet(bytes);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ShowErrorMessage(u8"错误", u8"结果太大，无法显示：内存不足。");
  return std::nullopt;
}

}  // namespace varnock
