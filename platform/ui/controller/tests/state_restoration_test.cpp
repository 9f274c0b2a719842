// The restoration coder: values and controller references round-trip through the archive, a
// controller without a complete restoration path is not written, and damaged or mistyped data
// reads as an error or as absent.
#include "platform/ui/controller/state_restoration.h"

#include <gtest/gtest.h>

#include "platform/ui/controller/view_controller.h"

namespace platform::ui {
namespace {

// Builds a bare controller; nullopt leaves it without an identifier, which the path tests use to
// break the chain.
std::shared_ptr<ViewController> identified(std::optional<std::string> identifier) {
  auto controller = std::make_shared<ViewController>();
  controller->setRestorationIdentifier(std::move(identifier));
  return controller;
}

// The coder `written` read back from its bytes, with `resolver`.
RestorationCoder roundTrip(const RestorationCoder& written, RestorationCoder::Resolver resolver = {}) {
  auto data = written.archivedData();
  // EXPECT rather than ASSERT, because gtest's ASSERT needs a void function; on a failed read an
  // empty coder is returned, so the caller's checks fail instead of reading an error as a value.
  EXPECT_TRUE(data.ok());
  auto read = RestorationCoder::fromArchivedData(*data, std::move(resolver));
  EXPECT_TRUE(read.ok());
  return read.ok() ? *read : RestorationCoder();
}

TEST(RestorationCoderTest, PlainValuesComeBackAndAValueOfAnotherTypeReadsAsAbsent) {
  RestorationCoder coder;
  coder.encodeBool(false, "shows");
  coder.encodeInt64(-7, "count");
  coder.encodeDouble(0.25, "fraction");
  coder.encodeString("notes", "name");
  // Two writes under one key keep the later one whatever its type: "replaced" reads back as the
  // string "three".
  coder.encodeInt64(3, "replaced");
  coder.encodeString("three", "replaced");
  auto read = roundTrip(coder);
  EXPECT_EQ(read.decodeBoolForKey("shows"), false);
  EXPECT_EQ(read.decodeInt64ForKey("count"), -7);
  EXPECT_EQ(read.decodeDoubleForKey("fraction"), 0.25);
  // An int64 asked for as a double converts, -7 to -7.0; the reverse, a double read as an int64,
  // reads as absent below.
  EXPECT_EQ(read.decodeDoubleForKey("count"), -7.0) << "integers read as reals";
  EXPECT_EQ(read.decodeStringForKey("name"), "notes");
  EXPECT_EQ(read.decodeStringForKey("replaced"), "three");

  EXPECT_FALSE(read.containsValueForKey("missing"));
  EXPECT_EQ(read.decodeBoolForKey("missing"), std::nullopt);
  // Asking for another type gives nullopt instead of a conversion: the string under "name" is not
  // a bool.
  EXPECT_EQ(read.decodeBoolForKey("name"), std::nullopt);
  EXPECT_EQ(read.decodeInt64ForKey("fraction"), std::nullopt);
  EXPECT_EQ(read.decodeStringForKey("count"), std::nullopt);
  // A plain string is not a controller reference, so nothing is resolved.
  EXPECT_EQ(read.decodeViewControllerForKey("name"), nullptr);
}

TEST(RestorationCoderTest, AControllerIsWrittenByItsPathAndReadBackThroughTheResolver) {
  auto outer = identified("navigation");
  auto inner = identified("notes");
  outer->addChildViewController(inner);
  // With containment completed, the child's path runs from its parent's identifier to its own.
  inner->didMoveToParentViewController(outer);
  EXPECT_EQ(restorationIdentifierPath(*inner), (RestorationIdentifierPath{"navigation", "notes"}));

  RestorationCoder coder;
  coder.encodeViewController(inner, "content");
  auto restored = std::make_shared<ViewController>();
  std::vector<RestorationIdentifierPath> asked;
  // Records every path it is asked about and knows only a path ending in "notes".
  auto read = roundTrip(coder, [&](const RestorationIdentifierPath& path) {
    asked.push_back(path);
    return path.back() == "notes" ? restored : nullptr;
  });
  EXPECT_TRUE(read.containsValueForKey("content"));
  EXPECT_EQ(read.decodeViewControllerForKey("content"), restored);
  // The resolver was asked once, with the whole chain rather than just the last identifier.
  EXPECT_EQ(asked, (std::vector<RestorationIdentifierPath>{{"navigation", "notes"}}));

  // Without a resolver, or one that knows nothing of the path, there is no controller.
  EXPECT_EQ(roundTrip(coder).decodeViewControllerForKey("content"), nullptr);
  // A resolver that answers nullptr yields no controller.
  EXPECT_EQ(roundTrip(coder, [](const RestorationIdentifierPath&) { return nullptr; }).decodeViewControllerForKey("content"),
            nullptr);
}

TEST(RestorationCoderTest, AControllerWithoutACompletePathIsNotWritten) {
  struct Case {
    const char* what;
    std::optional<std::string> outer, inner;
  };
  // Each case removes one identifier from the two-level chain; either gap leaves the child with no
  // path.
  for (const Case& c : {Case{"no identifier of its own", "navigation", std::nullopt},
                        Case{"its parent has none", std::nullopt, "notes"}}) {
    SCOPED_TRACE(c.what);
    auto outer = identified(c.outer);
    auto inner = identified(c.inner);
    outer->addChildViewController(inner);
    inner->didMoveToParentViewController(outer);
    EXPECT_EQ(restorationIdentifierPath(*inner), std::nullopt);
    RestorationCoder coder;
    coder.encodeViewController(inner, "content");
    // A null controller is not written either.
    coder.encodeViewController(nullptr, "none");
    // Checked on the writing coder, without a round trip: an unwritable reference leaves no entry
    // at all.
    EXPECT_FALSE(coder.containsValueForKey("content"));
    EXPECT_FALSE(coder.containsValueForKey("none"));
  }
}

TEST(RestorationCoderTest, DataThatIsNoRestorationArchiveIsAnError) {
  const std::string garbage = "not an archive";
  // Bytes that do not parse as an archive are an error.
  EXPECT_FALSE(RestorationCoder::fromArchivedData(
                   std::span(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()), {})
                   .ok());
  // A keyed archive whose root is not a dictionary of values.
  auto text = archivedData(ArchiveObject("restored"));
  ASSERT_TRUE(text.ok());
  // The archive itself is well formed, with a single string at its root, yet reading it fails with
  // an error in the keyed-archive domain.
  auto read = RestorationCoder::fromArchivedData(*text, {});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().domain(), kKeyedArchiveErrorDomain);
}

TEST(RestorationCoderTest, AReferenceWhosePathHoldsAnythingButTextsReadsAsNoController) {
  ArchiveObject::Dictionary values;
  // A path holding a number among its elements.
  values.emplace("content", ArchiveObject(ArchiveObject::Array{ArchiveObject("navigation"), ArchiveObject(4)}));
  // A path with no identifiers at all.
  values.emplace("empty", ArchiveObject(ArchiveObject::Array{}));
  auto data = archivedData(ArchiveObject(values));
  ASSERT_TRUE(data.ok());
  int asked = 0;
  auto read = RestorationCoder::fromArchivedData(*data, [&](const RestorationIdentifierPath&) {
    ++asked;
    return std::make_shared<ViewController>();
  });
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->decodeViewControllerForKey("content"), nullptr);
  EXPECT_EQ(read->decodeViewControllerForKey("empty"), nullptr);
  // The resolver was never called: these paths were rejected before it was consulted.
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace platform::ui
