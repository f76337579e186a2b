// Internal to src/tools: the temporary files an image is written through
// before it takes its final name, and the removal of those that processes
// left when they were ended in the middle of a write.
#pragma once

#include <string>

#include "files/handles.h"

namespace varnock {

// Creates "<path>.<process id>-<n>.tmp", a file beside `path` that no one
// else uses, and gives its name in `temporaryPath`; an invalid handle (and
// an empty name) when no such file could be created, with the system's
// reason in GetLastError().
ScopedHandle CreateTemporaryFile(const std::string& path, std::string& temporaryPath);

// Removes the temporary files for `path` that processes left when they were
// ended in the middle of a write; those of a process that still runs may be
// in use and stay.
void RemoveLeftoverTemporaryFiles(const std::string& path);

}  // namespace varnock
