// The side view's model objects: the default row geometry of an item, the choice of an item's
// layout source, sections and profiles.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/text/text_measure.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Panel/SideView/ZANSideViewItem.h"
#include "uikit/Panel/SideView/ZANSideViewProfile.h"
#include "uikit/Panel/SideView/ZANSideViewSection.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

using platform::ui::Rect;

// Each call builds a new 24 by 24 blank image, matching the fixed 24 by 24 icon frame the layout
// cases expect.
platform::ui::UiImage icon() {
  return platform::ui::UiImage(std::make_shared<const platform::Image>(platform::Image::blank({24, 24}).value()));
}

// Rounds the measured height up to a whole point, so it can be compared with exact equality
// against the title heights in the specs.
double lineHeight(const std::string& text, const platform::ui::Font& font) {
  return std::ceil(platform::ui::sizeOfText(text, font).height);
}

TEST(ZANSideViewItemLayoutSourceTest, RowsAre48High) {
  (void)kit_test::kMainBundleSet;
  ZANSideViewItem item("Notes", icon());
  EXPECT_EQ(ZANSideViewItemLayoutSource::sharedDefault()->heightForItem(item, 320), 48);
  EXPECT_EQ(ZANSideViewItemLayoutSource::sharedDefault()->heightForItem(item, 10), 48);
}

// Both cases give 48. The row height ignores the width, even at 10, narrower than the icon inset.
TEST(ZANSideViewItemLayoutSourceTest, LaysOutIconTitleAccessoryAndSubtitle) {
  const auto titleFont = ZANResourcesPanel::panelFontForSideViewItemCellTitle();
  const double th = lineHeight("Notes", titleFont);
  struct Case {
    const char* name;
    bool withIcon;
    platform::ui::Size accessory;  // zero: none
    Rect bounds;
    Rect title;
    Rect accessoryFrame;
  };
  // The title alone is centred in the 48-point row and floored. The bounds' y never enters it.
  const double ty = std::floor((48 - th) / 2);
  // Worked numbers: the title starts at x + 72 with an icon and x + 16 without. It runs to 16
  // short of the row's end, or 16 short of an accessory. An accessory sits 16 from the right and
  // is centred vertically: (48 - 30) / 2 = 9, and 264 - 72 - 16 = 176. It is clamped to the row's
  // 48 when taller. In a row 100 wide, 100 - 16 - 80 = 4 leaves the title a negative width of -84.
  const Case cases[] = {
      {"icon", true, {}, {0, 0, 320, 48}, {72, ty, 232, th}, {}},
      {"no icon", false, {}, {0, 0, 320, 48}, {16, ty, 288, th}, {}},
      {"accessory 40 x 30", true, {40, 30}, {0, 0, 320, 48}, {72, ty, 176, th}, {264, 9, 40, 30}},
      {"accessory taller than the row", true, {40, 60}, {0, 0, 320, 48}, {72, ty, 176, th}, {264, 0, 40, 48}},
      {"moved bounds: x counts for the title, y never", true, {}, {10, 100, 320, 48}, {82, ty, 222, th}, {}},
      {"wide accessory in a narrow row", true, {80, 20}, {0, 0, 100, 48}, {72, ty, -84, th}, {4, 14, 80, 20}},
  };
  for (const Case& c : cases) {
    ZANSideViewItem item("Notes", c.withIcon ? std::optional(icon()) : std::nullopt);
    // A zero accessory width means none, so a view of that size is attached only for positive
    // widths.
    if (c.accessory.width > 0) item.setAccessoryView(std::make_shared<platform::ui::View>(Rect{{0, 0}, c.accessory}));
    const auto spec = ZANSideViewItemLayoutSource::sharedDefault()->layoutSpecForItem(item, c.bounds);
    // The icon frame is the same in every case, even with no icon or with moved bounds.
    EXPECT_EQ(spec.iconFrame, (Rect{16, 12, 24, 24})) << c.name;
    EXPECT_EQ(spec.titleFrame, c.title) << c.name;
    EXPECT_EQ(spec.accessoryFrame, c.accessoryFrame) << c.name;
    EXPECT_EQ(spec.subtitleFrame, Rect{}) << c.name;
  }
}

// Title, a 4-point gap and subtitle are centred as one block. The subtitle shares the title's x
// and width.
TEST(ZANSideViewItemLayoutSourceTest, SubtitleAndTitleAreCentredTogether) {
  ZANSideViewItem item("Notes", icon());
  item.setSubtitle("All accounts");
  const auto spec = ZANSideViewItemLayoutSource::sharedDefault()->layoutSpecForItem(item, {0, 0, 320, 48});
  const double th = lineHeight("Notes", ZANResourcesPanel::panelFontForSideViewItemCellTitle());
  const double sh = spec.subtitleFrame.size.height;
  EXPECT_GT(sh, 0);
  // For example, if the title were 20 and the subtitle 16 high, the title's y would be floor((48 -
  // 40) / 2) = 4.
  EXPECT_EQ(spec.titleFrame.origin.y, std::floor((48 - (th + 4 + sh)) / 2));
  EXPECT_EQ(spec.subtitleFrame.origin.y, spec.titleFrame.maxY() + 4);
  EXPECT_EQ(spec.subtitleFrame.origin.x, spec.titleFrame.origin.x);
  EXPECT_EQ(spec.subtitleFrame.size.width, spec.titleFrame.size.width);
  EXPECT_EQ(spec.iconFrame, (Rect{16, 12, 24, 24}));
}

// A host's item class that does not answer layoutSource, and one that answers nothing.
class HostItem : public ZANSideViewItemProtocol {
 public:
  // No layoutSource override here, and the test below expects layoutSourceForItem to give the
  // shared default for it.
  std::optional<std::string> title() const override { return "Host"; }
  std::optional<platform::ui::UiImage> icon() const override { return std::nullopt; }
};
class HostItemWithoutLayout : public HostItem {
 public:
  // Answers with a present but null pointer, which layoutSourceForItem returns as null rather than
  // falling back.
  std::optional<std::shared_ptr<ZANSideViewItemLayoutSourceProtocol>> layoutSource() const override {
    return std::shared_ptr<ZANSideViewItemLayoutSourceProtocol>();
  }
};

TEST(ZANSideViewItemTest, LayoutSourceIsTheItemsOwnAnswerElseTheSharedDefault) {
  const std::shared_ptr<ZANSideViewItemLayoutSourceProtocol> shared = ZANSideViewItemLayoutSource::sharedDefault();
  HostItem silent;
  HostItemWithoutLayout none;
  auto item = ZANSideViewItem::sideViewItemWithTitle("Notes", icon());
  EXPECT_EQ(ZANSideViewItem::layoutSourceForItem(nullptr), shared);
  EXPECT_EQ(ZANSideViewItem::layoutSourceForItem(&silent), shared);
  EXPECT_EQ(ZANSideViewItem::layoutSourceForItem(&none), nullptr);
  EXPECT_EQ(ZANSideViewItem::layoutSourceForItem(item.get()), shared);
  // Clearing an item's own source gives null, not the default, so an explicit null answer is kept.
  item->setLayoutSource(nullptr);
  EXPECT_EQ(ZANSideViewItem::layoutSourceForItem(item.get()), nullptr);
}

TEST(ZANSideViewItemTest, StartsWithTitleIconsAndNothingElse) {
  auto item = ZANSideViewItem::sideViewItemWithTitle("Notes", icon(), icon());
  EXPECT_EQ(item->title(), "Notes");
  EXPECT_TRUE(item->icon());
  EXPECT_TRUE(item->selectedIcon());
  EXPECT_FALSE(item->subtitle());
  EXPECT_FALSE(item->textColor());
  EXPECT_EQ(item->accessoryView(), nullptr);
  ZANSideViewItem empty;
  EXPECT_FALSE(empty.title());
  EXPECT_FALSE(empty.icon());
  EXPECT_EQ(ZANSideViewSection::sideViewSectionWithTitle("Labels")->title(), "Labels");
  EXPECT_FALSE(ZANSideViewSection().title());
}

TEST(ZANSideViewProfileTest, NewProfileHasNoBadgeAndDescribesItsEmail) {
  auto profile = ZANSideViewProfile::sideViewProfileWithID("1", "Ada", "ada@example.com", icon(), std::nullopt);
  EXPECT_EQ(profile->sideViewProfileID(), "1");
  EXPECT_EQ(profile->sideViewProfileDisplayName(), "Ada");
  EXPECT_FALSE(profile->sideViewProfileNotificationCount());
  EXPECT_FALSE(profile->sideViewProfileNotificationAccessibilityLabel());
  EXPECT_TRUE(profile->respondsToNotificationAccessibilityLabel());
  const std::string description = profile->description();
  // An rfind at position 0 tests the prefix only, since the address after 0x differs from run to
  // run.
  EXPECT_EQ(description.rfind("<ZANSideViewProfile: 0x", 0), 0u) << description;
  EXPECT_NE(description.find("> {\n  email: ada@example.com\n}"), std::string::npos) << description;
  // A profile with no email prints "(null)" in its place.
  EXPECT_NE(ZANSideViewProfile().description().find("email: (null)"), std::string::npos);
}

}  // namespace
