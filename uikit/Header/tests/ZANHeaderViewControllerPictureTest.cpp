// Pictures of a wrapped second screen (so with a back arrow) titled "Shared notes" with two right
// items, under its header expanded to 152 points and collapsed to 76 by scrolling; compared with
// the references under tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "components/FlexibleHeader/tests/FlexibleHeaderTestSupport.h"
#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/picture/screen_picture.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Header/ZANHeaderBackItems.h"
#include "uikit/Header/ZANHeaderViewController.h"
#include "uikit/Header/ZANHeaderViewControllerItem.h"
#include "uikit/Header/tests/HeaderTestSupport.h"

namespace {

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::Rect;

class ZANHeaderViewControllerPictureTest : public flexible_header_test::ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    ::setenv("TZ", "UTC", 1);
  }
  // Hides the window before releasing it, so the next test starts without the previous window on
  // screen.
  void TearDown() override {
    if (window) window->setHidden(true);
    window.reset();
    ClockTest::TearDown();
  }

  // scrolled is how far the list is moved from an offset of -152, where it sits under the header
  // at its full height. At 0 the header stays at 152. At 200 the list is scrolled well past the 76
  // points the header can shrink, so the header reaches its minimum of 76.
  void show(double scrolled) {
    screen = std::make_shared<header_test::ListScreen>();
    const Color white = Color::white(1);
    screen->navigationItem()->setTitle("Shared notes");
    screen->navigationItem()->setRightBarButtonItems(
        {BarButtonItem::withImage(KRVIcon::imageWithType(KRVIconTypeMoreVert, white), BarButtonItemStyle::Plain),
         BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain)});
    auto config = zan_headerConfig(*screen);
    config->setMaximumHeight(152);
    config->setBackgroundColor(Color::rgba(0.12, 0.38, 0.7));
    // The navigation root is another wrapped screen, so the pushed wrapper is the second screen
    // and gets a back arrow. The navigation controller's own bar is hidden because the header
    // draws its own bar.
    wrapper = ZANHeaderWrappedViewController(screen);
    auto navigation = platform::ui::NavigationController::withRoot(
        ZANHeaderWrappedViewController(std::make_shared<platform::ui::ViewController>()));
    navigation->setNavigationBarHidden(true, false);
    navigation->pushViewController(wrapper, false);
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // Lets the push and appearance finish before tracking is set up.
    kit_test::turn();
    navigation->setNeedsStatusBarAppearanceUpdate();  // light content over the dark header
    // The wrapper becomes the list's delegate so that scroll events reach the header. Naming the
    // list in the configuration then makes the header track it.
    screen->list->setDelegate(wrapper);
    config->setTrackingScrollView(screen->list);
    screen->list->setContentOffset({0, -152 + scrolled});
    window->layoutIfNeeded();
    // Laying out before and after the wait lets the header settle at the height that the offset
    // calls for.
    kit_test::wait(0.3);
    window->layoutIfNeeded();
  }

  std::shared_ptr<header_test::ListScreen> screen;
  std::shared_ptr<ZANHeaderViewController> wrapper;
  std::shared_ptr<platform::ui::Window> window;
};

TEST_F(ZANHeaderViewControllerPictureTest, ExpandedToItsMaximum) {
  show(0);
  EXPECT_EQ(wrapper->headerView()->frame().size.height, 152);
  ASSERT_NE(wrapper->navigationBar()->backItem(), nullptr);
  // The picture covers the top 375×280 points at scale 2, which takes in the header and the first
  // rows.
  kit_test::checkAgainstReference(platform::ui::pictureOfScreen(Rect{0, 0, 375, 280}, 2).value(),
                                  "header_view_controller_expanded.png", "Header/tests/references");
}

TEST_F(ZANHeaderViewControllerPictureTest, CollapsedByScrolling) {
  show(200);
  EXPECT_EQ(wrapper->headerView()->frame().size.height, 76);
  kit_test::checkAgainstReference(platform::ui::pictureOfScreen(Rect{0, 0, 375, 280}, 2).value(),
                                  "header_view_controller_collapsed.png", "Header/tests/references");
}

}  // namespace
