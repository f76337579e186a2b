// Staging, the first step of every command, side by side with the bare
// existence checks of the system directory that it begins with. Where the
// system directory holds the tools, the two should cost the same. Run in a
// standard user's session (scripts/bench does both), where the system
// directory refuses the tools, it shows what the per-user fallback adds to
// every command: the refused write and the check of the per-user copy.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/side_by_side.h"
#include "files/paths.h"
#include "tools/tool_images.h"

int main() {
  const varnock::ToolImage* const images[] = {&varnock::AssemblerImage(),
                                              &varnock::DisassemblerImage()};
  bool perUser = false;
  for (const varnock::ToolImage* image : images) {  // the first staging writes
    const varnock::StagedTool staged = varnock::StageToolImage(image->bytes, image->fileName);
    if (!staged.failures.empty()) {
      std::fprintf(stderr, "staging_bench: %s could be staged nowhere\n", image->fileName);
      return 1;
    }
    perUser = perUser || !staged.perUserPath.empty();
  }
  std::printf(
      "the tools are staged in %s\n",
      perUser ? "the per-user folder (the system directory refuses them)" : "the system directory");
  constexpr int kCommands = 100;  // both tools each time: one assembly and one disassembly
  bool found = true;
  const varnock::bench::SideBySideResult result = varnock::bench::RunSideBySide(
      "staging both tools", 15,
      [&] {
        for (int i = 0; i < kCommands; ++i) {
          for (const varnock::ToolImage* image : images) {
            found =
                varnock::StageToolImage(image->bytes, image->fileName).failures.empty() && found;
          }
        }
      },
      [&] {
        for (int i = 0; i < kCommands; ++i) {
          for (const varnock::ToolImage* image : images) {
            varnock::PathExists(varnock::SystemDirectoryPath() + image->fileName);
          }
        }
      });
  std::printf("  per command: staging %.1f us, the existence check alone %.1f us, %.2fx\n",
              result.subjectSeconds * 1e6 / (2 * kCommands),
              result.baselineSeconds * 1e6 / (2 * kCommands), result.ratio());
  return found ? 0 : 1;
}
