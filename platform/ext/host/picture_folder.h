// Where a program playing the host writes its pictures (its --picture option): checked before the
// host starts, so that a folder the pictures cannot go to is refused at once, before the extension
// saves or sends anything, rather than named once per picture after the run.
//
// Any thread. Makes (with `create`) the folder, and a file in it that it removes again at once.
#pragma once

#include <filesystem>

#include "platform/base/error.h"

namespace platform {

// Whether pictures can be written in `folder`: an existing folder in which this process can make a
// file (checked by making one and removing it). With `create`, a missing folder is made first, with
// its parents. The error's description says what is wrong ("no folder to write it in", "cannot be
// made: ...", "not a folder", "cannot be written in: ...") for the program to put after the option
// and its value.
[[nodiscard]] Expected<void> preparePictureFolder(const std::filesystem::path& folder, bool create);

}  // namespace platform
