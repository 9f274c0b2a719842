// The flexible header's controller and container: status-bar answers, scroll events of the
// tracking scroll view only, the layout delegate, and the container's children.
#include <gtest/gtest.h>

#include "components/FlexibleHeader/PVXFlexibleHeaderContainerViewController.h"
#include "components/FlexibleHeader/PVXFlexibleHeaderViewController.h"
#include "components/FlexibleHeader/tests/FlexibleHeaderTestSupport.h"
#include "platform/ui/window/window.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::StatusBarStyle;
using platform::ui::View;
using platform::ui::ViewController;
using Access = PVXFlexibleHeaderViewTestAccess;

namespace {

// Every test starts with a manual animation clock, the wall clock at second 0 of a minute, and the
// interface and status bar reset.
class FlexibleHeaderControllersTest : public flexible_header_test::ClockTest {};

// A content screen with one tall scroll view.
class ListScreen : public ViewController {
 public:
  std::shared_ptr<ScrollView> list = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  void viewDidLoad() override {
    // 5000 points of content leaves plenty of room to scroll in both directions.
    list->setContentSize({375, 5000});
    view()->addSubview(list);
  }
};

// Each background colour must yield the same status-bar style from the bare header controller and
// from a container.
TEST_F(FlexibleHeaderControllersTest, TheStatusBarStyleFollowsTheHeadersBackground) {
  struct Case {
    const char* name;
    std::optional<Color> background;
    StatusBarStyle style;
  };
  const Case cases[] = {
      {"black", Color::black(), StatusBarStyle::LightContent},
      {"white", Color::white(1), StatusBarStyle::Default},
      {"grey 0.5", Color::white(0.5), StatusBarStyle::LightContent},
      {"none", std::nullopt, StatusBarStyle::Default},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = std::make_shared<PVXFlexibleHeaderViewController>();
    controller->headerView()->setBackgroundColor(c.background);
    EXPECT_EQ(controller->preferredStatusBarStyle(), c.style);
    auto container = PVXFlexibleHeaderContainerViewController::make();
    container->headerViewController()->headerView()->setBackgroundColor(c.background);
    EXPECT_EQ(container->preferredStatusBarStyle(), c.style);
  }
}

// Both scroll views report to the same controller, but only the one the header tracks may move its
// accumulator or rewrite a drag's target.
TEST_F(FlexibleHeaderControllersTest, TheHeaderIsTheControllersViewAndHearsOnlyItsTrackingScrollView) {
  auto controller = std::make_shared<PVXFlexibleHeaderViewController>();
  EXPECT_EQ(controller->view(), controller->headerView());
  auto tracked = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  auto other = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  for (const auto& list : {tracked, other}) {
    list->setContentSize({375, 5000});
    list->setDelegate(controller);
  }
  auto& header = *controller->headerView();
  header.setFrame(Rect{0, 0, 375, 76});
  header.setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  header.setTrackingScrollView(tracked);
  // This is the resting offset that the later moves are measured from.
  tracked->setContentOffset({0, -76});

  // A scroll of the untracked view leaves the accumulator untouched.
  other->setContentOffset({0, 300});
  EXPECT_EQ(Access::accumulator(header), 0);
  platform::ui::Point target{0, -30};
  // The target passes through unchanged, because the drag did not come from the tracking scroll
  // view.
  controller->scrollViewWillEndDragging(*other, {0, 0}, target);
  EXPECT_EQ(target.y, -30);

  tracked->setContentOffset({0, -36});
  // Going from −76 to −36 is a 40-point scroll, and all of it is added to the accumulator.
  EXPECT_EQ(Access::accumulator(header), 40);
  controller->scrollViewWillEndDragging(*tracked, {0, 0}, target);
  // The same −30 target from the tracked view would leave the header partly revealed, so it is
  // moved.
  EXPECT_NE(target.y, -30);
}

// The layout delegate is called with the controller and header each time the header's frame
// changes with the content offset.
TEST_F(FlexibleHeaderControllersTest, TheLayoutDelegateHearsTheHeadersFrameChanges) {
  struct LayoutDelegate : PVXFlexibleHeaderViewLayoutDelegate {
    std::vector<double> heights;
    PVXFlexibleHeaderViewController* controller = nullptr;
    void flexibleHeaderViewController(PVXFlexibleHeaderViewController& c, PVXFlexibleHeaderView& header) override {
      controller = &c;
      heights.push_back(header.bounds().height());
    }
  };
  auto controller = std::make_shared<PVXFlexibleHeaderViewController>();
  auto delegate = std::make_shared<LayoutDelegate>();
  controller->setLayoutDelegate(delegate);
  auto list = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  list->setContentSize({375, 5000});
  list->setDelegate(controller);
  controller->headerView()->setTrackingScrollView(list);
  list->setContentOffset({0, -120});
  EXPECT_EQ(delegate->controller, controller.get());
  ASSERT_FALSE(delegate->heights.empty());
  // A 120-point reveal is reported as a bounds height of 120.
  EXPECT_EQ(delegate->heights.back(), 120);
}

TEST_F(FlexibleHeaderControllersTest, AContainerPutsTheContentUnderTheHeader) {
  auto screen = std::make_shared<ListScreen>();
  auto container = PVXFlexibleHeaderContainerViewController::make(screen);
  EXPECT_EQ(container->contentViewController(), screen);
  EXPECT_EQ(screen->parentViewController(), container);
  EXPECT_EQ(container->headerViewController()->parentViewController(), container);
  // The container manages insets itself, so the content view's own inset adjustment is turned off.
  EXPECT_FALSE(container->automaticallyAdjustsScrollViewInsets());

  const auto& root = container->view();
  ASSERT_EQ(root->subviews().size(), 2u);
  // The content sits underneath and the header is the last subview, so the header draws above it.
  EXPECT_EQ(root->subviews()[0], screen->view());
  EXPECT_EQ(root->subviews()[1], container->headerViewController()->headerView());
  // Without a tracking scroll view the header sizes itself to its minimum height.
  EXPECT_EQ(container->headerViewController()->headerView()->bounds().height(), 76);

  auto next = std::make_shared<ListScreen>();
  // Swapping the content detaches the old screen entirely and keeps the header on top.
  container->setContentViewController(next);
  EXPECT_EQ(screen->parentViewController(), nullptr);
  EXPECT_EQ(screen->view()->superview(), nullptr);
  EXPECT_EQ(root->subviews()[0], next->view());
  EXPECT_EQ(root->subviews()[1], container->headerViewController()->headerView());

  auto empty = PVXFlexibleHeaderContainerViewController::make();
  EXPECT_EQ(empty->contentViewController(), nullptr);
  // With no content, the root holds only the header.
  EXPECT_EQ(empty->view()->subviews().size(), 1u);
}

// This checks the whole path from scroll, to shifter, to controller preference, to the real bar,
// inside a visible window.
TEST_F(FlexibleHeaderControllersTest, AShiftingHeaderHidesTheRealStatusBarThroughItsControllers) {
  auto screen = std::make_shared<ListScreen>();
  auto container = PVXFlexibleHeaderContainerViewController::make(screen);
  auto window = std::make_shared<platform::ui::Window>();
  window->setRootViewController(container);
  window->makeKeyAndVisible();
  auto headerController = container->headerViewController();
  auto header = headerController->headerView();
  header->setShiftBehavior(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar);
  screen->list->setDelegate(headerController);
  header->setTrackingScrollView(screen->list);
  screen->list->setContentOffset({0, -76});

  // A 10-point shift hides the real bar without disturbing the scroll view's own offset.
  screen->list->setContentOffset({0, -66});
  EXPECT_TRUE(container->prefersStatusBarHidden());
  EXPECT_TRUE(platform::ui::Interface::shared().isStatusBarHidden());
  EXPECT_EQ(screen->list->contentOffset().y, -66);

  screen->list->setContentOffset({0, -76});
  EXPECT_FALSE(platform::ui::Interface::shared().isStatusBarHidden());
  // Hiding the window keeps it from outliving the test on screen.
  window->setHidden(true);
}

}  // namespace
