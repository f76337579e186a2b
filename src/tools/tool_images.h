// The tool images: the assembler and the disassembler the program works
// through, held in its read-only data, and the one rule by which they are
// staged before use: into the Windows system directory, or, where a
// standard user cannot write there, into a per-user folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/whole_file.h"

namespace varnock {

// Paths are ANSI text (code page 936), the program's Text; the tools stand
// on nothing else of the program, so they take std::string directly.

// A tool's file as constant data, with the fixed name it is staged under.
struct ToolImage {
  std::span<const std::uint8_t> bytes;
  const char* fileName;
};

// The images are the built files that tool_images.S embeds; tool_images.cpp
// defines these two.

// NASM as a Windows console executable, staged as "qvnasm.exe".
const ToolImage& AssemblerImage();

// The decoding library, staged as "qvbeae.dll".
const ToolImage& DisassemblerImage();

// Where the commands find a staged tool. They name it by its bare file name
// first, so that the system's search order holds (an entry in the program
// directory comes before the system directory's); only when that finds
// nothing do they take the per-user copy.
struct StagedTool {
  // The full path of the per-user copy, when the system directory has no
  // entry of the tool's name and could not take one; empty otherwise.
  std::string perUserPath;
  // The folders that could not take the image, with the system's reasons:
  // for the message the user sees if the tool is then not found.
  std::vector<WriteFailure> failures;
};

// Stages the image under fileName. An entry of that name already in the
// system directory is used as found and never touched. Otherwise the image
// is written there; where that fails (a standard user on current Windows
// may not write there), it goes to the per-user folder instead, where the
// copy is ours alone: it is replaced whenever it differs from the image. A
// file appears whole or not at all: it is written under a temporary name
// first, and temporary files left by processes that were ended while
// writing are removed before a write.
StagedTool StageToolImage(std::span<const std::uint8_t> image, const std::string& fileName);

}  // namespace varnock
