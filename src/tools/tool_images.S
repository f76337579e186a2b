/* The tool images in read-only data, each between a begin and an end label
   that tool_images.cpp names. The build passes the paths of the built files,
   quoted, as VARNOCK_ASSEMBLER_IMAGE and VARNOCK_DISASSEMBLER_IMAGE, and
   assembles this file again whenever one of them changes. */
  .section .rdata, "dr"

  .balign 16
  .globl varnock_assembler_image_begin, varnock_assembler_image_end
varnock_assembler_image_begin:
  .incbin VARNOCK_ASSEMBLER_IMAGE
varnock_assembler_image_end:

  .balign 16
  .globl varnock_disassembler_image_begin, varnock_disassembler_image_end
varnock_disassembler_image_begin:
  .incbin VARNOCK_DISASSEMBLER_IMAGE
varnock_disassembler_image_end:
