// Reference pictures of the UI kit's tests: a picture is written beside the test program and
// compared with the reference checked in under the kit's source folder (VELL_UPDATE_REFERENCES=1
// writes the reference instead).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/file_io.h"
#include "platform/base/image.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "uikit/Core/tests/KitTestSupport.h"

namespace kit_test {

// Pixels whose channels differ by more than a few levels, as a fraction of all pixels (1 when the
// sizes differ).
inline double differingFraction(const platform::Image& a, const platform::Image& b) {
  const int differing = platform::ui::testing::differingPixels(a, b, 8);
  if (differing < 0) return 1;
  const auto size = a.pixelSize();
  return static_cast<double>(differing) / (static_cast<double>(size.width) * size.height);
}

// `referenceFolder` is relative to the kit's source folder ("Core/tests/references").
inline void checkAgainstReference(const platform::Image& picture, const std::string& name,
                                  const std::string& referenceFolder) {
  const auto png = picture.pngData().value();
  const std::filesystem::path written = std::filesystem::path(testBundle()).parent_path() / "pictures" / name;
  std::filesystem::create_directories(written.parent_path());
  ASSERT_TRUE(platform::writeFileAtomically(written, png, 0644).ok());

  const std::filesystem::path reference = std::filesystem::path(VELL_KIT_SOURCE_DIR) / referenceFolder / name;
  if (platform::ui::testing::updatingReferences()) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(reference, png, 0644).ok());
    GTEST_SKIP() << "wrote the reference " << reference;
  }
  auto expected = platform::Image::decodeFile(reference);
  ASSERT_TRUE(expected.ok()) << "no reference picture " << reference << " (the picture is at " << written << ")";
  ASSERT_EQ(expected.value().pixelSize(), picture.pixelSize()) << "compare " << written << " with " << reference;
  EXPECT_LT(differingFraction(expected.value(), picture), 0.002) << "compare " << written << " with " << reference;
}

}  // namespace kit_test
