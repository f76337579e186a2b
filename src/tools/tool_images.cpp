// The tool images: the built files that tool_images.S places in read-only
// data, and the names they are staged under.
#include "tools/tool_images.h"

// The labels around each image in tool_images.S, named by asm labels so that
// the i686 symbol underscore does not come into it.
extern "C" {
extern const std::uint8_t varnock_assembler_image_begin[] __asm__("varnock_assembler_image_begin");
extern const std::uint8_t varnock_assembler_image_end[] __asm__("varnock_assembler_image_end");
extern const std::uint8_t varnock_disassembler_image_begin[] __asm__(
    "varnock_disassembler_image_begin");
extern const std::uint8_t varnock_disassembler_image_end[] __asm__(
    "varnock_disassembler_image_end");
}

namespace varnock {

const ToolImage& AssemblerImage() {
  static const ToolImage image = {{varnock_assembler_image_begin, varnock_assembler_image_end},
                                  "qvnasm.exe"};
  return image;
}

const ToolImage& DisassemblerImage() {
  static const ToolImage image = {
      {varnock_disassembler_image_begin, varnock_disassembler_image_end}, "qvbeae.dll"};
  return image;
}

}  // namespace varnock
