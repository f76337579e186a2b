// The decoding library bound on first use, and its _Disasm@4 entry.
#include "disasm/library_binding.h"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "message/message.h"
#include "message/message_texts.h"
#include "tools/tool_images.h"

namespace varnock {
namespace {

struct LibraryRelease {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using LoadedLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryRelease>;

// Written only by the GUI thread, which runs every command.
DisasmEntry g_entry = nullptr;

}  // namespace

DisasmEntry BoundDisasmEntry(const StagedTool& staged) {
  if (g_entry) return g_entry;
  LoadedLibrary library(LoadLibraryA(DisassemblerImage().fileName));
  // Only a name that finds nothing falls back: a file of that name found
  // first (in the program directory, say) is the one the user put there.
  if (!library && GetLastError() == ERROR_MOD_NOT_FOUND && !staged.perUserPath.empty()) {
    library.reset(LoadLibraryA(staged.perUserPath.c_str()));
  }
  if (library) {
    if (FARPROC address = GetProcAddress(library.get(), kDisasmEntryName)) {
      g_entry = reinterpret_cast<DisasmEntry>(reinterpret_cast<void*>(address));
      library.release();  // kept loaded for the rest of the process
      return g_entry;
    }
  }
  // A library without the entry is freed here, so that a corrected file of
  // the same name is loaded afresh by the next command. A library that does
  // not bind ends this command only: the message says so, and the program
  // goes on, since the assemble command does not need it.
  ShowErrorMessage(messages::kErrorCaption,
                   WithWriteFailures(messages::kLibraryNotBound, staged.failures));
  return nullptr;
}

}  // namespace varnock
