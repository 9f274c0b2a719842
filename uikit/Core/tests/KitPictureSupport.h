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
#include "uikit/Core/tests/KitTestSupport.h"

namespace kit_test {

// Pixels whose channels differ by more than a few levels, as a fraction of all pixels.
inline double differingFraction(const platform::Image& a, const platform::Image& b) {
  std::size_t differing = 0;
  const auto size = a.pixelSize();
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const auto p = a.pixelAt(x, y);
      const auto q = b.pixelAt(x, y);
      for (int c = 0; c < 4; ++c)
        if (std::abs(int(p[c]) - int(q[c])) > 8) {
          ++differing;
          break;
        }
    }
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
  const char* update = std::getenv("VELL_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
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
