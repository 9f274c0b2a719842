// Comparing a picture with a checked-in reference PNG under picture/tests/testdata (or another
// folder's testdata), and regenerating the reference with VELL_UPDATE_REFERENCES=1 (found through
// VELL_SOURCE_DIR, which CTest sets). Look at a new PNG before committing it. Every picture test of
// the tree reads that one variable through updatingReferences().
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/image.h"
#include "platform/ui/picture/picture.h"

namespace platform::ui::testing {

// How many pixels differ by more than `tolerance` in some channel; -1 when the sizes differ.
inline int differingPixels(const platform::Image& a, const platform::Image& b, int tolerance) {
  if (a.pixelSize() != b.pixelSize()) return -1;
  int count = 0;
  for (int y = 0; y < a.pixelSize().height; ++y)
    for (int x = 0; x < a.pixelSize().width; ++x) {
      auto p = a.pixelAt(x, y), q = b.pixelAt(x, y);
      for (int i = 0; i < 4; ++i)
        if (std::abs(int(p[i]) - int(q[i])) > tolerance) {
          ++count;
          break;
        }
    }
  return count;
}

// Whether the tests write their reference pictures instead of comparing with them:
// VELL_UPDATE_REFERENCES=1 (any other value compares).
inline bool updatingReferences() {
  const char* update = std::getenv("VELL_UPDATE_REFERENCES");
  return update && std::string(update) == "1";
}

// `folder` is relative to the source tree, e.g. "platform/ui/control/tests/testdata".
inline std::filesystem::path referencePicturePath(const std::string& folder, const std::string& name) {
  const char* source = std::getenv("VELL_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / folder / (name + ".png");
}

// Expects `picture` to match the reference within `tolerance` per channel; writes the reference
// first when updating references.
inline void expectMatchesReference(const platform::Image& picture, const std::filesystem::path& reference,
                                   int tolerance = 6) {
  if (updatingReferences()) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(writePicture(picture, reference).ok());
  }
  auto expected = platform::Image::decodeFile(reference);
  ASSERT_TRUE(expected.ok()) << "no reference at " << reference << "; run with VELL_UPDATE_REFERENCES=1";
  EXPECT_EQ(differingPixels(picture, expected.value(), tolerance), 0) << "differs from " << reference;
}

}  // namespace platform::ui::testing
