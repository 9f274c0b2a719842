// Helpers of the UI kit's tests: the test program's main bundle, which holds the kit's resources
// made at build time, and the log capture.
#pragma once

#include <cstdlib>
#include <string>

#include "components/FontDiskLoader/tests/LogCapture.h"

namespace kit_test {

// The tests' main bundle is the folder the build drew the kit's resources into; set before any
// test runs, as the kit finds its base bundle once.
inline const bool kMainBundleSet = (::setenv("VELL_MAIN_BUNDLE", VELL_KIT_TEST_BUNDLE, 1), true);

inline std::string testBundle() { return VELL_KIT_TEST_BUNDLE; }

}  // namespace kit_test
