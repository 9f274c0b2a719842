/*
 * Tests typeConformsTo against the type hierarchy in either direction, including case-insensitive
 * matching and unknown identifiers, and tests typeIdentifierForFile on a few name extensions.
 */
#include "platform/ext/host/type_identifiers.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct ConformanceCase {
  const char* type;
  const char* parent;
  bool conforms;
};

// A type conforms to its ancestors but never to its descendants; "public.png" reaches
// "public.item" through image and data. An unknown identifier conforms only to itself.
TEST(TypeIdentifiers, ConformanceFollowsTheHierarchy) {
  const ConformanceCase cases[] = {
      {"public.url", "public.url", true},
      {"public.file-url", "public.url", true},
      {"public.url", "public.file-url", false},  // a web address is not a file
      {"public.jpeg", "public.image", true},
      {"public.png", "public.image", true},
      {"public.png", "public.item", true},
      {"public.image", "public.jpeg", false},
      {"public.plain-text", "public.text", true},
      {"public.plain-text", "public.image", false},
      {"public.text", "public.url", false},
      {"PUBLIC.JPEG", "public.Image", true},  // identifiers ignore case
      {"com.example.custom", "com.example.custom", true},
      {"com.example.custom", "public.data", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeConformsTo(c.type, c.parent), c.conforms) << c.type << " -> " << c.parent;
  }
}

// The extension is lowercased first, so ".JPG" counts as JPEG; an unknown extension or none at all
// gives public.data.
TEST(TypeIdentifiers, FileTypesComeFromTheNameExtension) {
  EXPECT_EQ(typeIdentifierForFile("/tmp/a.JPG"), kTypeIdentifierJPEG);
  EXPECT_EQ(typeIdentifierForFile("b.jpeg"), kTypeIdentifierJPEG);
  EXPECT_EQ(typeIdentifierForFile("c.png"), kTypeIdentifierPNG);
  EXPECT_EQ(typeIdentifierForFile("notes.txt"), kTypeIdentifierPlainText);
  EXPECT_EQ(typeIdentifierForFile("archive.zip"), kTypeIdentifierData);
  EXPECT_EQ(typeIdentifierForFile("no-extension"), kTypeIdentifierData);
}

}  // namespace
}  // namespace platform
