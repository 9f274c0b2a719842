// Where a program playing the host writes its pictures (its --picture option): checked before the
// host starts, so that a folder the pictures cannot go to is refused at once, before the extension
// saves or sends anything, rather than named once per picture after the run.
//
// Any thread; reads (and with `create`, makes) folders only.
#pragma once

#include <filesystem>

#include "platform/base/error.h"

namespace platform {

// Whether pictures can be written in `folder`: an existing folder this process may write in. With
// `create`, a missing folder is made first, with its parents. The error's description says what is
// wrong ("no folder to write it in", "cannot be made: ...", "not a folder", "cannot be written in: ...")
// for the program to put after the option and its value.
[[nodiscard]] Expected<void> preparePictureFolder(const std::filesystem::path& folder, bool create);

}  // namespace platform
