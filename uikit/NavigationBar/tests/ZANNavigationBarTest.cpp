/*
 * Tests for ZANNavigationBar: where the title area lies between the left and right button bars,
 * and how the title label grows in a tall bar up to its maximum scale factor. They also check
 * which items the left bar shows given the back item and its settings. Other tests cover how an
 * observed navigation item's title, buttons, title view and scale factor reach the bar. FortyWide
 * gives every button a 40-wide view so frames can be worked out, and a final test checks the order
 * VoiceOver reads the bar in.
 */
#include "uikit/NavigationBar/ZANNavigationBar.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/navigation/bar_button_item.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/KVO/ZANKVOForwarding.h"

namespace {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::NavigationItem;
using platform::ui::Rect;
using platform::ui::View;

std::shared_ptr<BarButtonItem> titled(const char* title) { return BarButtonItem::withTitle(title, BarButtonItemStyle::Plain); }

// Gives every item a view 40 points wide.
class FortyWide : public ZANButtonBarDelegate {
 public:
  std::shared_ptr<View> buttonBar(ZANButtonBar&, const std::shared_ptr<BarButtonItem>&, ZANButtonBarLayoutHints) override {
    class Fixed : public View {
     public:
      using View::View;
      platform::ui::Size sizeThatFits(platform::ui::Size) const override { return {40, 30}; }
    };
    return std::make_shared<Fixed>();
  }
};

// One 40-wide left button puts the title area at x 40 + 16 = 56, with width 375 - 56 - 16 = 303
// when there are no right items. It is 24 high at y 16. The bar fits the width asked but keeps its
// 56 height.
TEST(ZANNavigationBarTest, TheTitleAreaLiesSixteenInsideTheButtonBars) {
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 56});
  auto delegate = std::make_shared<FortyWide>();
  bar->setLeftButtonBarDelegate(delegate);
  bar->setLeftBarButtonItem(titled("Menu"));
  auto titleView = std::make_shared<View>();
  bar->setTitleView(titleView);
  bar->layoutIfNeeded();
  EXPECT_EQ(titleView->frame(), (Rect{56, 16, 303, 24}));
  EXPECT_EQ(bar->sizeThatFits({320, 10}), (platform::ui::Size{320, 56}));
}

// factor is the maximum scale, pointSize the expected font size, and atBottom whether the label
// sits 16 above the bar's bottom rather than 16 below its top.
struct ScaleCase {
  const char* name;
  double factor;
  double pointSize;
  bool atBottom;
};

class ZANNavigationBarScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ZANNavigationBarScaleTest, TheTitleGrowsWithTheBarUpToItsFactor) {
  const auto& c = GetParam();
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 112});
  bar->setTitle("Notes");
  bar->setMaximumTitleScaleFactor(c.factor);
  bar->layoutIfNeeded();
  const auto& label = *bar->titleLabel();
  EXPECT_DOUBLE_EQ(label.font().pointSize(), c.pointSize);
  if (c.atBottom)
    EXPECT_DOUBLE_EQ(label.frame().origin.y + label.frame().size.height, 112 - 16);
  else
    EXPECT_DOUBLE_EQ(label.frame().origin.y, 16);
  EXPECT_DOUBLE_EQ(label.frame().origin.x, 16);
}

// In the 112-high bar, factor 1 keeps the 20-point title at the top, and 2 doubles it to 40 at the
// bottom. 3 still gives 40, so growth stops at what this bar's height allows.
INSTANTIATE_TEST_SUITE_P(Factors, ZANNavigationBarScaleTest,
                         ::testing::Values(ScaleCase{"One", 1, 20, false}, ScaleCase{"Two", 2, 40, true},
                                           ScaleCase{"Three", 3, 40, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BackCase {
  const char* name;
  int leftItems;
  bool supplement;
  bool hidesBack;
  std::vector<const char*> shown;
};

class ZANNavigationBarBackItemTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(ZANNavigationBarBackItemTest, TheLeftBarShowsTheBackItemAsTheSettingsSay) {
  const auto& c = GetParam();
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 56});
  bar->setBackItem(titled("Back"));
  ZANNavigationBar::Items left;
  for (int i = 0; i < c.leftItems; ++i) left.push_back(titled(i == 0 ? "A" : "B"));
  bar->setLeftBarButtonItems(left);
  bar->setLeftItemsSupplementBackButton(c.supplement);
  bar->setHidesBackButton(c.hidesBack);
  std::vector<std::string> shown;
  // Dereferencing the title relies on every shown item being titled, as all items here are.
  for (const auto& item : bar->leftButtonBar()->buttonItems()) shown.push_back(*item->title());
  EXPECT_EQ(shown, std::vector<std::string>(c.shown.begin(), c.shown.end()));
}

// Left items replace the back item unless they supplement it, in which case it comes first; hiding
// the back item removes it in both cases.
INSTANTIATE_TEST_SUITE_P(
    Combinations, ZANNavigationBarBackItemTest,
    ::testing::Values(BackCase{"LeftItemsReplaceTheBackItem", 2, false, false, {"A", "B"}},
                      BackCase{"NoLeftItemsShowTheBackItem", 0, false, false, {"Back"}},
                      BackCase{"HiddenBackItemLeavesNothing", 0, false, true, {}},
                      BackCase{"LeftItemsSupplementTheBackItem", 2, true, false, {"Back", "A", "B"}},
                      BackCase{"SupplementingWithTheBackItemHidden", 2, true, true, {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZANNavigationBarTest, AnObservedItemsTitleShowsAtOnceAndFollowsChanges) {
  auto item = std::make_shared<NavigationItem>("Inbox");
  item->setRightBarButtonItems({titled("Save"), titled("Send")});
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 56});
  // Observing copies the item's current title and right items to the bar at once, before any
  // change is made.
  bar->observeNavigationItem(item);
  EXPECT_EQ(bar->title(), "Inbox");
  EXPECT_EQ(bar->rightButtonBar()->buttonItems().size(), 2u);
  item->setTitle("Archive");
  EXPECT_EQ(bar->title(), "Archive");
  item->setLeftBarButtonItem(titled("Menu"));
  EXPECT_EQ(bar->leftButtonBar()->buttonItems().size(), 1u);
  // Changes from another thread arrive on the main queue.
  std::thread([&] { item->setTitle("Later"); }).join();
  EXPECT_EQ(bar->title(), "Archive");
  kit_test::turn();
  EXPECT_EQ(bar->title(), "Later");
  // No longer observed: the bar keeps what it shows.
  bar->unobserveNavigationItem();
  item->setTitle("Ignored");
  EXPECT_EQ(bar->title(), "Later");
}

TEST(ZANNavigationBarTest, AnItemsTitleViewMovesIntoTheBarAndIsGivenBack) {
  auto item = std::make_shared<NavigationItem>("Inbox");
  auto titleView = std::make_shared<View>();
  // The item's title view moves into the bar and hides the title label, and the item holds a
  // ZANNavigationBarSandbagView in its place. Clearing it removes the view from the bar and shows
  // the label again.
  item->setTitleView(titleView);
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 56});
  bar->observeNavigationItem(item);
  EXPECT_EQ(bar->titleView(), titleView);
  EXPECT_EQ(titleView->superview(), bar);
  EXPECT_TRUE(bar->titleLabel()->isHidden());
  EXPECT_NE(dynamic_cast<ZANNavigationBarSandbagView*>(item->titleView().get()), nullptr);

  item->setTitleView(nullptr);
  EXPECT_EQ(bar->titleView(), nullptr);
  EXPECT_EQ(titleView->superview(), nullptr);
  EXPECT_FALSE(bar->titleLabel()->isHidden());
}

TEST(ZANNavigationBarTest, AnItemsMaximumTitleScaleFactorIsAtLeastOneAndReachesTheBarThroughTheForwarder) {
  auto item = std::make_shared<NavigationItem>();
  EXPECT_EQ(zan_maximumTitleScaleFactor(*item), 1.0);
  // A factor below 1 is stored as 1, so the read-back stays 1.0.
  zan_setMaximumTitleScaleFactor(*item, 0.5);
  EXPECT_EQ(zan_maximumTitleScaleFactor(*item), 1.0);
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 56});
  // The forwarder passes changes of the key on to the bar's key-value target, so the later 2.5
  // reaches the bar.
  zan_kvoForwarder(*item)->forwardKeyPath(kZANMaximumTitleScaleFactorKey, bar->keyValueTarget());
  zan_setMaximumTitleScaleFactor(*item, 2.5);
  EXPECT_EQ(bar->maximumTitleScaleFactor(), 2.5);
}

TEST(ZANNavigationBarTest, VoiceOverReadsLeftItemsTitleAndRightItemsInOrder) {
  auto bar = ZANNavigationBar::make(Rect{0, 0, 375, 56});
  bar->setTitle("Inbox");
  // The bar is a container, not an element itself. Its three elements are the left bar, the title
  // (the header-marked label, or the title view once one is set) and the right bar.
  EXPECT_FALSE(bar->isAccessibilityElement());
  EXPECT_EQ(bar->accessibilityElementCount(), 3u);
  EXPECT_EQ(bar->accessibilityElement(0), bar->leftButtonBar());
  EXPECT_EQ(bar->accessibilityElement(1), bar->titleLabel());
  EXPECT_EQ(bar->accessibilityElement(2), bar->rightButtonBar());
  EXPECT_TRUE(bar->titleLabel()->accessibilityTraits() & platform::ui::kAccessibilityTraitHeader);
  auto titleView = std::make_shared<View>();
  bar->setTitleView(titleView);
  EXPECT_EQ(bar->accessibilityElement(1), titleView);
  EXPECT_EQ(bar->indexOfAccessibilityElement(*bar->rightButtonBar()), 2u);
}

}  // namespace
