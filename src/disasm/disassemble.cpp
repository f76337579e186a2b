// The disassemble command: stage and bind the decoding library, then list the bytes.
#include "disasm/disassemble.h"

#include "code_page/code_page.h"
#include "disasm/library_binding.h"
#include "disasm/listing.h"
#include "message/message.h"
#include "message/message_texts.h"
#include "tools/tool_images.h"

namespace varnock {

std::optional<Text> DisassembleByteSet(const ByteSet& bytes) {
  if (bytes.empty()) return Utf8ToAnsi(messages::kEmptyByteSet);
  const ToolImage& image = DisassemblerImage();
  const DisasmEntry entry = BoundDisasmEntry(StageToolImage(image.bytes, image.fileName));
  if (!entry) return std::nullopt;
  return DecodeListing(entry, bytes);
}

CommandResult DisassembleCommand(const Text& literalText) {
  const ByteSet bytes = ParseByteSetLiteral(literalText);
  // Nothing to list is a mistake the user is told of, not a text that
  // replaces the assembly they typed.
  if (bytes.empty()) {
    ShowErrorMessage(messages::kErrorCaption, messages::kEmptyByteSet);
    return std::nullopt;
  }
  return DisassembleByteSet(bytes);
}

}  // namespace varnock
