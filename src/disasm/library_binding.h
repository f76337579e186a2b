// Internal to src/disasm: the binding of the decoding library.
#pragma once

#include "decoder/disasm_record.h"
#include "tools/tool_images.h"

namespace varnock {

// The entry _Disasm@4 of "qvbeae.dll", loaded on the first successful call
// and kept until the process ends: by its bare file name, or, when that
// finds nothing, from the per-user copy that staging gave. When the library
// cannot be loaded or lacks the entry, shows the error message (with the
// folders staging could not write, if any) and returns nullptr; nothing is
// kept, so the next call tries again.
DisasmEntry BoundDisasmEntry(const StagedTool& staged);

}  // namespace varnock
