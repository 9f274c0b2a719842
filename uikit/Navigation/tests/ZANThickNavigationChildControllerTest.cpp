// The thick child controller: the back button it adds, the scroll view insets below the header, the
// secondary scroll views in step, the items it observes and lets go, the status bar answers and
// the header background image's fade.
#include <gtest/gtest.h>

#include "platform/ui/navigation/bar_button_item.h"
#include "uikit/Navigation/ZANBackButtonItem.h"
#include "uikit/Navigation/ZANNavigationBarButton.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANNavigationHeaderBackgroundImageView.h"
#include "uikit/Navigation/ZANNavigationScreen.h"
#include "uikit/Navigation/ZANThickNavigationChildController.h"
#include "uikit/Navigation/tests/HeaderControllerTestSupport.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::StatusBarAnimation;
using platform::ui::StatusBarStyle;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

// A screen whose view holds a primary scroll view and, when asked, secondary ones.
class ScrollingScreen : public ViewController, public ZANNavigationCustomization {
 public:
  // The primary scroll view is added to the screen's view in viewDidLoad.
  std::shared_ptr<ScrollView> primary = navigation_test::longScrollView();
  ZANScrollViews secondaries;
  // Left null unless a test sets a style.
  std::shared_ptr<ZANNavigationStyle> style;
  std::shared_ptr<View> background;

  void viewDidLoad() override { view()->addSubview(primary); }
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return style; }
  std::optional<std::shared_ptr<ScrollView>> navigationPrimaryScrollView() const override { return primary; }
  std::optional<ZANScrollViews> navigationSecondaryScrollViews() const override { return secondaries; }
  // An unset background gives no answer rather than an answer holding a null view.
  std::optional<std::shared_ptr<View>> navigationCustomHeaderBackgroundView() const override {
    if (!background) return std::nullopt;
    return background;
  }
};

std::shared_ptr<BarButtonItem> textItem(const std::string& title) {
  return BarButtonItem::withTitle(title, BarButtonItemStyle::Plain);
}

class ZANThickNavigationChildControllerTest : public navigation_test::ManualClockTest {
 protected:
  // Depth is the screen's position in the stack, so depth 1 is the first screen. A null style is
  // passed through as given.
  std::shared_ptr<ZANThickNavigationChildController> child(std::shared_ptr<ViewController> screen,
                                                            std::size_t depth = 1,
                                                            std::shared_ptr<ZANNavigationStyle> style = nullptr) {
    return ZANThickNavigationChildController::make(std::move(screen), std::move(style), depth);
  }
  // Reaches the header view through the child's header controller.
  static ZANNavigationHeaderView& header(const ZANThickNavigationChildController& child) {
    return *child.headerController()->headerView();
  }
};

// At depth 1 the screen gets no left items and the header shows no left views.
TEST_F(ZANThickNavigationChildControllerTest, OnlyLaterScreensWithoutLeftItemsGetABackButton) {
  auto first = std::make_shared<ViewController>();
  auto firstChild = child(first, 1);
  EXPECT_TRUE(first->navigationItem()->leftBarButtonItems().empty());
  EXPECT_TRUE(header(*firstChild).leftBarViews().empty());

  auto second = std::make_shared<ViewController>();
  auto secondChild = child(second, 2);
  // At depth 2 a ZANBackButtonItem is written into the screen's own navigation item, and the
  // header shows it as one left view.
  ASSERT_EQ(second->navigationItem()->leftBarButtonItems().size(), 1u);
  EXPECT_NE(dynamic_cast<ZANBackButtonItem*>(second->navigationItem()->leftBarButtonItem().get()), nullptr);
  EXPECT_EQ(header(*secondChild).leftBarViews().size(), 1u);

  auto own = std::make_shared<ViewController>();
  auto close = textItem("Close");
  own->navigationItem()->setLeftBarButtonItem(close);
  auto ownChild = child(own, 3);
  // At depth 3 the screen's own left item stays the only one; no back button is added beside it.
  EXPECT_EQ(own->navigationItem()->leftBarButtonItems(), platform::ui::BarButtonItems{close});
}

// The 76-point header is applied once as content inset, indicator inset, and a -76 offset, so the
// content starts just below the header.
TEST_F(ZANThickNavigationChildControllerTest, ThePrimaryScrollViewIsInsetBelowTheHeaderOnce) {
  auto screen = std::make_shared<ScrollingScreen>();
  auto controller = child(screen);
  controller->updatePrimaryScrollView();
  EXPECT_DOUBLE_EQ(screen->primary->contentInset().top, 76);
  EXPECT_DOUBLE_EQ(screen->primary->contentOffset().y, -76);
  EXPECT_DOUBLE_EQ(screen->primary->scrollIndicatorInsets().top, 76);
  EXPECT_EQ(controller->observedScrollView(), screen->primary);

  // Running the inset update and willShow again still gives 76, not 152, so the inset is not added
  // a second time.
  controller->updatePrimaryScrollViewInsets();
  controller->willShowViewControllerAnimated(false);
  EXPECT_DOUBLE_EQ(screen->primary->contentInset().top, 76);
  EXPECT_DOUBLE_EQ(screen->primary->contentOffset().y, -76);

  // Hiding the header removes the inset and records an adjusted top inset of 0. Showing it again
  // restores 76.
  controller->setHeaderViewHidden(true, false);
  EXPECT_DOUBLE_EQ(screen->primary->contentInset().top, 0);
  EXPECT_EQ(zan_adjustedScrollViewTopInset(*screen->primary), 0.0);
  controller->setHeaderViewHidden(false, false);
  EXPECT_DOUBLE_EQ(screen->primary->contentInset().top, 76);
}

TEST_F(ZANThickNavigationChildControllerTest, AScreenThatDoesNotWantInsetsIsLeftAlone) {
  auto screen = std::make_shared<ScrollingScreen>();
  // With automatic adjustment off, the scroll view gets no inset and no recorded adjusted inset.
  screen->setAutomaticallyAdjustsScrollViewInsets(false);
  auto controller = child(screen);
  controller->updatePrimaryScrollView();
  EXPECT_DOUBLE_EQ(screen->primary->contentInset().top, 0);
  EXPECT_FALSE(zan_adjustedScrollViewTopInset(*screen->primary).has_value());
}

TEST_F(ZANThickNavigationChildControllerTest, SecondaryScrollViewsFollowThePrimaryNearTheTopAndResetPastTheHeader) {
  // Both secondary behaviors share the following phase and differ only in where the secondaries
  // reset to.
  for (std::uint64_t behavior : {0u, 1u}) {
    SCOPED_TRACE(behavior);
    auto screen = std::make_shared<ScrollingScreen>();
    // The growing style gives a 152-point maximum header, which is the inset the secondaries
    // receive.
    screen->style = navigation_test::growingStyle(1);
    screen->style->setSecondaryScrollViewsHeaderBehavior(behavior);
    screen->secondaries = {navigation_test::longScrollView(), navigation_test::longScrollView()};
    auto controller = child(screen);
    controller->updatePrimaryScrollView();
    controller->updateSecondaryScrollViews();
    for (const auto& secondary : screen->secondaries) EXPECT_DOUBLE_EQ(secondary->contentInset().top, 152);

    // An offset of -40 is still within the header's range, so each secondary is moved to the same
    // -40.
    screen->primary->setContentOffset({0, -40});
    for (const auto& secondary : screen->secondaries) EXPECT_DOUBLE_EQ(secondary->contentOffset().y, -40);

    // The secondaries are first moved to -10 so that the reset below shows up as a change.
    for (const auto& secondary : screen->secondaries) secondary->setContentOffset({0, -10});
    screen->primary->setContentOffset({0, 300});
    for (const auto& secondary : screen->secondaries) {
      // Once the primary scrolls to 300, past the header, behavior 1 returns the secondaries to
      // -152, the top of their content below the full header. Behavior 0 puts them at 0.
      EXPECT_DOUBLE_EQ(secondary->contentOffset().y, behavior == 1 ? -152.0 : 0.0);
    }
  }
}

TEST_F(ZANThickNavigationChildControllerTest, ReplacedItemsAreLetGoAndTheNewOnesObserved) {
  auto screen = std::make_shared<ViewController>();
  auto oldItem = textItem("Old");
  screen->navigationItem()->setRightBarButtonItems({oldItem});
  auto controller = child(screen);
  auto newItem = textItem("New");
  // The new items replace the old ones after the controller exists, so the header has to pick up
  // the change.
  screen->navigationItem()->setRightBarButtonItems({newItem});
  ASSERT_EQ(header(*controller).rightBarViews().size(), 1u);
  auto* button = dynamic_cast<ZANNavigationBarButton*>(header(*controller).rightBarViews()[0].get());
  ASSERT_NE(button, nullptr);
  // The bar button shows the item's title uppercased.
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "NEW");

  // The replaced item is no longer observed, so its rename does not reach the button.
  oldItem->setTitle("Ignored");
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "NEW");
  // The new item is observed: its title and enabled state are forwarded to the button.
  newItem->setTitle("Renamed");
  EXPECT_EQ(button->title(platform::ui::kControlStateNormal), "RENAMED");
  newItem->setEnabled(false);
  EXPECT_FALSE(button->isEnabled());

  // A title set on the screen's item reaches the header's title label.
  screen->navigationItem()->setTitle("Inbox");
  ASSERT_NE(header(*controller).titleLabel(), nullptr);
  EXPECT_EQ(header(*controller).titleLabel()->text(), "Inbox");
}

TEST_F(ZANThickNavigationChildControllerTest, StatusBarAnswersFollowTheStyleUnlessTheScreenGovernsIt) {
  struct Case {
    std::int64_t contentStyle;
    std::optional<Color> background;
    std::int64_t updateBehavior;
    StatusBarStyle style;
    StatusBarAnimation animation;
  };
  // An unset background keeps the default grey, since it is only applied when present. Content
  // style 0 then follows the background: grey gives Default, dark blue gives LightContent. Styles
  // 1 and 2 force Default and LightContent. Update behavior 1 switches the animation from Slide to
  // Fade.
  const Case cases[] = {
      {0, std::nullopt, 0, StatusBarStyle::Default, StatusBarAnimation::Slide},
      {0, Color::rgba(0.1, 0.2, 0.5), 0, StatusBarStyle::LightContent, StatusBarAnimation::Slide},
      {1, Color::black(), 1, StatusBarStyle::Default, StatusBarAnimation::Fade},
      {2, std::nullopt, 0, StatusBarStyle::LightContent, StatusBarAnimation::Slide},
  };
  for (const Case& c : cases) {
    auto style = ZANNavigationStyle::defaultStyle();
    style->setContentStyle(c.contentStyle);
    if (c.background) style->setHeaderBackgroundColor(c.background);
    style->setHeaderUpdateAnimationBehavior(c.updateBehavior);
    auto controller = child(std::make_shared<ViewController>(), 1, style);
    EXPECT_EQ(controller->preferredStatusBarStyle(), c.style);
    EXPECT_EQ(controller->preferredStatusBarUpdateAnimation(), c.animation);
    EXPECT_FALSE(controller->prefersStatusBarHidden());
    // Hiding the header makes the controller prefer a hidden status bar.
    controller->setHeaderViewHidden(true);
    EXPECT_TRUE(controller->prefersStatusBarHidden());
  }
  auto governing = ZANNavigationStyle::defaultStyle();
  // Status bar behavior 2 hands the answers to the screen, so content style 2 no longer yields
  // LightContent.
  governing->setStatusBarBehavior(2);
  governing->setContentStyle(2);
  auto controller = child(std::make_shared<ViewController>(), 1, governing);
  EXPECT_EQ(controller->preferredStatusBarStyle(), StatusBarStyle::Default);  // the screen's own
  EXPECT_EQ(controller->preferredStatusBarUpdateAnimation(), StatusBarAnimation::Fade);
}

TEST_F(ZANThickNavigationChildControllerTest, TheHeaderBackgroundImageFadesInAsTheHeaderGrows) {
  auto screen = std::make_shared<ScrollingScreen>();
  // The header grows from 76 to 152.
  screen->style = navigation_test::growingStyle(1);
  auto image = std::make_shared<ZANNavigationHeaderBackgroundImageView>(Rect{});
  screen->background = image;
  auto controller = child(screen);
  auto& headerView = header(*controller);
  EXPECT_EQ(headerView.customBackgroundView(), image);
  headerView.setBounds(Rect{0, 0, 375, 152});
  // Centred at (187.5, 76), the 152-point header starts at the top edge.
  headerView.setCenter({187.5, 76});
  controller->updatePrimaryScrollView();
  headerView.layoutIfNeeded();
  // At full height, 152, the image is opaque.
  EXPECT_DOUBLE_EQ(image->alpha(), 1);
  // Scrolled 100 past the top, 152 - 100 = 52 is clamped to the 76 minimum, and the image fades
  // out fully.
  screen->primary->setContentOffset({0, 100 - 152});
  headerView.layoutIfNeeded();
  EXPECT_DOUBLE_EQ(headerView.bounds().size.height, 76);
  EXPECT_DOUBLE_EQ(image->alpha(), 0);
  // Scrolled 38, the header is 114 tall, half-way between 76 and 152, so the alpha is 0.5.
  screen->primary->setContentOffset({0, 38 - 152});
  headerView.layoutIfNeeded();
  EXPECT_DOUBLE_EQ(image->alpha(), 0.5);
}

TEST_F(ZANThickNavigationChildControllerTest, TheHeaderGoesBesideTheScreensView) {
  auto container = std::make_shared<View>(Rect{0, 0, 375, 667});
  auto screen = std::make_shared<ViewController>();
  auto below = std::make_shared<View>();
  container->addSubview(screen->view());
  container->addSubview(below);
  auto controller = child(screen);
  controller->reparentHeaderIfNeeded();
  // The header is inserted directly above the screen's view, at index 1, ahead of the later
  // sibling at index 2.
  ASSERT_EQ(container->subviews().size(), 3u);
  EXPECT_EQ(container->subviews()[1], controller->headerView());
  // A second call finds the header already placed and does not add it again.
  controller->reparentHeaderIfNeeded();
  EXPECT_EQ(container->subviews().size(), 3u);
}

TEST_F(ZANThickNavigationChildControllerTest, AReleasedChildControllerLeavesNothingObservingAndIsNotKeptAlive) {
  auto screen = std::make_shared<ScrollingScreen>();
  auto item = textItem("Save");
  screen->navigationItem()->setRightBarButtonItem(item);
  // A hundred cycles make a leak that builds up per controller show up, and each cycle also
  // observes the screen's item and scroll views.
  for (int cycle = 0; cycle < 100; ++cycle) {
    auto controller = child(screen, 2);
    controller->updatePrimaryScrollView();
    controller->updateSecondaryScrollViews();
    std::weak_ptr<ZANThickNavigationChildController> weakChild = controller;
    std::weak_ptr<ZANNavigationHeaderController> weakHeader = controller->headerController();
    controller.reset();
    // Both weak pointers expire on reset, so the child and its header controller do not keep each
    // other alive.
    ASSERT_TRUE(weakChild.expired());
    ASSERT_TRUE(weakHeader.expired());
  }
  // Changes after the release reach nothing.
  item->setTitle("Later");
  // Changes to the item, title, scroll offset and right items after the release must not reach the
  // freed controllers. Getting to SUCCEED without a crash is the pass.
  screen->navigationItem()->setTitle("Later");
  screen->primary->setContentOffset({0, 200});
  screen->navigationItem()->setRightBarButtonItems({});
  SUCCEED();
}

}  // namespace
