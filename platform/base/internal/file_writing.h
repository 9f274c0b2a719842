// Helpers shared by the writers of platform/base (file_io.cpp, contained_folder.cpp). Internal to
// platform/base.
#pragma once

#include <string>

#include "platform/base/bytes.h"

namespace platform {

// Writes all of `bytes` to `fd`, going on after short writes and interruptions; false (errno set)
// on a failure.
bool writeAll(int fd, const Bytes& bytes);

// A fresh short name for a file written first and renamed into place: ".tmp-" and 16 random hex
// digits. Short, not the final name with a suffix, so a final name near the file-name limit still
// has a temporary one.
std::string temporaryFileName();

}  // namespace platform
