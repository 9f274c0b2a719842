// The kit's views: links in attributed labels, grouped cell backgrounds and snapshot rotation.
#include <gtest/gtest.h>

#include "platform/ui/table/tests/table_fixtures.h"
#include "platform/ui/tablekit/attributed_label.h"
#include "platform/ui/tablekit/grouped_cell_background.h"
#include "platform/ui/tablekit/snapshot_rotation.h"
#include "platform/ui/text/text_measure.h"

namespace platform::ui {
namespace {

// Test delegate that records every link URL it is told about; the sheets flag is its answer when
// asked whether a long press may show an action sheet.
class LinkLog : public AttributedLabelDelegate {
 public:
  void attributedLabelDidSelectLink(AttributedLabel&, const std::string& url) override { urls.push_back(url); }
  bool attributedLabelShouldPresentActionSheet(AttributedLabel&, const std::string&, Point) override { return sheets; }
  std::vector<std::string> urls;
  bool sheets = false;
};

// "Read the terms now" is 18 characters, and "Read the " is 9 of them, so the range {9, 5} covers
// exactly "terms".
TEST(AttributedLabelTest, ATapOnALinkReachesTheDelegateWithItsUrl) {
  auto label = std::make_shared<AttributedLabel>(Rect{0, 0, 300, 40});
  auto log = std::make_shared<LinkLog>();
  label->setDelegate(log);
  label->setLabelText("Read the terms now");
  label->setLinkColor(Color::rgba(0, 0, 1));
  // A range whose location is kTextRangeNotFound is refused.
  EXPECT_FALSE(label->addLink("https://example.test/none", {kTextRangeNotFound, 3}));
  // Characters 10 to 50 run past the 18-character text, so this link is refused too.
  EXPECT_FALSE(label->addLink("https://example.test/long", {10, 40}));  // past the text
  ASSERT_TRUE(label->addLink("https://example.test/terms", {9, 5}));

  // The link is styled in the text the label draws.
  auto attributes = label->attributedText().attributesAt(10);
  EXPECT_EQ(attributes.link, "https://example.test/terms");
  EXPECT_EQ(attributes.foregroundColor, Color::rgba(0, 0, 1));

  // Where "terms" lies: after the width of "Read the ", centred vertically.
  Font font = label->font();
  // The link's x span is measured with the label's own font, so the points stay on "terms" and on
  // "Read the " whatever the font is; y 20 is half of the label's 40-point height.
  double start = sizeOfText("Read the ", font).width;
  double end = sizeOfText("Read the terms", font).width;
  Point onLink{(start + end) / 2, 20}, offLink{start / 2, 20};
  EXPECT_EQ(label->linkAtPoint(offLink), std::nullopt);
  EXPECT_TRUE(label->handleTapAtPoint(onLink));
  EXPECT_FALSE(label->handleTapAtPoint(offLink));
  EXPECT_FALSE(label->handleTapAtPoint({500, 20}));  // outside the label
  // Three taps were made, but only the tap on the link reached the delegate.
  EXPECT_EQ(log->urls, (std::vector<std::string>{"https://example.test/terms"}));
  // A long press on a link gives the delegate's answer from
  // attributedLabelShouldPresentActionSheet: false here, and true once sheets is set.
  EXPECT_FALSE(label->handleLongPressAtPoint(onLink));  // the delegate declines the sheet
  log->sheets = true;
  EXPECT_TRUE(label->handleLongPressAtPoint(onLink));

  // New text drops the old links.
  label->setLabelText("Plain");
  EXPECT_TRUE(label->links().empty());
}

// The emoji is four UTF-8 bytes but two UTF-16 units, so "go" starts at UTF-16 index 3 (2 + the
// space); counted in bytes it would start at 5, and {3, 2} would land inside the emoji.
TEST(AttributedLabelTest, LinksCountUtf16UnitsPastWideCharacters) {
  auto label = std::make_shared<AttributedLabel>(Rect{0, 0, 300, 40});
  label->setLabelText("\xF0\x9F\x98\x80 go");  // an emoji (two UTF-16 units), a space, "go"
  ASSERT_TRUE(label->addLink("https://example.test/go", {3, 2}));
  Font font = label->font();
  double before = sizeOfText("\xF0\x9F\x98\x80 ", font).width;
  double after = sizeOfText("\xF0\x9F\x98\x80 go", font).width;
  // The midpoint of "go" hits the link, while a quarter of the width of the emoji and space falls
  // on the emoji, outside it.
  EXPECT_TRUE(label->linkAtPoint({(before + after) / 2, 20}));
  EXPECT_FALSE(label->linkAtPoint({before / 4, 20}));
}

// Each combination of first, last and divider flags maps to its own tag. The two cache keys differ
// only in the third flag, and they must not match.
TEST(GroupedCellBackgroundTest, TagsAndCacheKeysTellPlacesApart) {
  GroupedCellBackground background;
  struct Case {
    bool first, last, divider;
    std::int64_t tag;
  } cases[] = {{true, true, true, 7}, {true, false, true, 6}, {false, true, true, 5}, {false, false, false, 12}};
  for (const Case& c : cases) EXPECT_EQ(background.backgroundTagFor(c.first, c.last, c.divider), c.tag);
  EXPECT_NE(background.cacheKeyFor(true, false, false, true), background.cacheKeyFor(true, false, true, true));
}

// The same flags and size give back the same bitmap, so it is cached; changing the third flag
// gives another bitmap, and a zero width gives no image.
TEST(GroupedCellBackgroundTest, ImagesAreMadeOncePerPlaceAndSize) {
  GroupedCellBackground background;
  auto a = background.imageFor(true, false, false, true, {320, 44});
  auto b = background.imageFor(true, false, false, true, {320, 44});
  auto highlighted = background.imageFor(true, false, true, true, {320, 44});
  ASSERT_TRUE(a && b && highlighted);
  EXPECT_EQ(a->bitmap(), b->bitmap());
  EXPECT_NE(a->bitmap(), highlighted->bitmap());
  EXPECT_EQ(a->size(), (Size{320, 44}));
  EXPECT_FALSE(background.imageFor(true, true, false, true, {0, 44}));
  // A changed look makes new images.
  background.setBorderRadius(8);
  EXPECT_NE(background.imageFor(true, false, false, true, {320, 44})->bitmap(), a->bitmap());
}

// One section of three rows: row 0 is first, row 2 is last, and every row has a divider. The
// separator is hidden on each row, and a second call on an already-right cell keeps the same
// background view object.
TEST(GroupedCellBackgroundTest, WillDisplayGivesEachRowTheBackgroundOfItsPlace) {
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 480}, TableViewStyle::Grouped);
  auto source = std::make_shared<testing::ListSource>(1, 3);
  source->attach(*table);
  table->setDataSource(source);
  table->layoutIfNeeded();
  GroupedCellBackground background;
  for (int row = 0; row < 3; ++row) {
    auto cell = table->cellForRowAtIndexPath({0, row});
    background.tableViewWillDisplayCell(*table, *cell, {0, row});
    ASSERT_TRUE(cell->backgroundView());
    EXPECT_EQ(cell->backgroundView()->tag(), background.backgroundTagFor(row == 0, row == 2, true));
    EXPECT_TRUE(cell->isSeparatorHidden());
    auto shown = cell->backgroundView();
    background.tableViewWillDisplayCell(*table, *cell, {0, row});
    EXPECT_EQ(cell->backgroundView(), shown);  // already right: kept
  }
}

// Test delegate that gives the container, the view that rotates, and fixed insets of 20 points on
// the left and 30 on the right.
class Rotating : public SnapshotRotationDelegate {
 public:
  std::shared_ptr<View> containerViewForSnapshotRotation(SnapshotRotation&) override { return container; }
  std::shared_ptr<View> rotatingViewForSnapshotRotation(SnapshotRotation&) override { return content; }
  EdgeInsets fixedInsetsForSnapshotRotation(SnapshotRotation&) override { return {0, 20, 0, 30}; }
  std::shared_ptr<View> container, content;
};

TEST(SnapshotRotationTest, APictureStandsInAndStretchesBetweenItsFixedEdges) {
  auto rotating = std::make_shared<Rotating>();
  rotating->container = std::make_shared<View>(Rect{0, 0, 320, 480});
  rotating->content = std::make_shared<View>(Rect{0, 10, 320, 400});
  rotating->content->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
  rotating->container->addSubview(rotating->content);
  SnapshotRotation rotation(rotating);

  // Before rotating, the content is hidden, its frame is recorded, and three snapshot pieces join
  // it in the container: 1 + 3 = 4 subviews.
  rotation.willRotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft, 0.3);
  EXPECT_TRUE(rotation.isShowingSnapshot());
  EXPECT_TRUE(rotating->content->isHidden());
  EXPECT_EQ(rotation.frameBeforeRotation(), (Rect{0, 10, 320, 400}));
  std::size_t withPicture = rotating->container->subviews().size();
  EXPECT_EQ(withPicture, 4u);

  // The test resizes the views itself, as the rotation would.
  rotating->container->setFrame({0, 0, 480, 320});
  rotating->content->setFrame({0, 10, 480, 300});
  // In the new 480-wide frame the left strip stays 20 wide at x 0 and the right strip stays 30
  // wide at x 480 - 30 = 450. The middle stretches over 480 - 20 - 30 = 430 at x 20, and every
  // piece keeps the content's y of 10 and height of 300.
  rotation.willAnimateRotationToInterfaceOrientation(InterfaceOrientation::LandscapeLeft, 0.3);
  EXPECT_EQ(rotation.frameAfterRotation(), (Rect{0, 10, 480, 300}));
  const auto& pieces = rotating->container->subviews();
  EXPECT_EQ(pieces[1]->frame(), (Rect{0, 10, 20, 300}));    // the left strip keeps 20 points
  EXPECT_EQ(pieces[2]->frame(), (Rect{20, 10, 430, 300}));  // the middle stretches
  EXPECT_EQ(pieces[3]->frame(), (Rect{450, 10, 30, 300}));  // the right strip keeps 30

  // After the rotation the pieces are removed and the content shows again, leaving only the
  // content in the container.
  rotation.didRotateFromInterfaceOrientation(InterfaceOrientation::Portrait);
  EXPECT_FALSE(rotation.isShowingSnapshot());
  EXPECT_FALSE(rotating->content->isHidden());
  EXPECT_EQ(rotating->container->subviews().size(), 1u);
}

}  // namespace
}  // namespace platform::ui

#include "platform/ui/touch/tests/touch_fixtures.h"

namespace platform::ui {
namespace {

class LinkTouchTest : public testing::TouchTest {};

// The label sits at (10, 10) inside the view below, so the label's own x coordinates are shifted
// by 10, and y 30 is the label's vertical middle (10 + 20).
TEST_F(LinkTouchTest, ATapOnALinkSelectsItAndATapBesideItGoesToTheViewBelow) {
  auto below = std::make_shared<testing::LoggingView>(Rect{0, 0, 320, 100});
  window->addSubview(below);
  auto label = std::make_shared<AttributedLabel>(Rect{10, 10, 300, 40});
  below->addSubview(label);
  auto log = std::make_shared<LinkLog>();
  label->setDelegate(log);
  label->setLabelText("Read the terms now");
  label->addLink("https://example.test/terms", {9, 5});
  Font font = label->font();
  double start = sizeOfText("Read the ", font).width, end = sizeOfText("Read the terms", font).width;

  tap({10 + (start + end) / 2, 30}, 0.1);
  EXPECT_EQ(log->urls, (std::vector<std::string>{"https://example.test/terms"}));
  // The link claimed the touch, so the view below sees its touch cancelled instead of ended.
  EXPECT_EQ(below->log, (std::vector<std::string>{"began", "cancelled"}));  // the link took the tap

  below->log.clear();
  // A tap on "Read the " is not on a link, so no URL is added and the touch ends normally on the
  // view below.
  tap({10 + start / 2, 30}, 1);
  EXPECT_EQ(log->urls.size(), 1u);
  EXPECT_EQ(below->log, (std::vector<std::string>{"began", "ended"}));
}

}  // namespace
}  // namespace platform::ui
