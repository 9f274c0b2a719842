// The view controller wrapper: its answers with defaults, the custom and default header choice,
// what it claims to respond to and forwards, the header's status-bar offset, and the container
// lookup of any view controller.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "uikit/UINavigation/ZANUINavigation.h"
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"
#include "uikit/UINavigation/ZANUIViewControllerWrapper.h"
#include "uikit/UINavigation/tests/UINavigationTestSupport.h"
#include "uikit/UINavigation/tests/WrapperTestSupport.h"

using platform::ui::ModalPresentationStyle;
using platform::ui::Rect;
using platform::ui::UserInterfaceIdiom;
using platform::ui::View;
using platform::ui::ViewController;
using uinavigation_test::Screen;
using Op = ZANUIViewControllerOperation;

namespace {

// No additions: PhoneTest supplies the phone setup and interface(), whose idiom is changed below.
class ZANUIViewControllerWrapperTest : public uinavigation_test::PhoneTest {};

TEST_F(ZANUIViewControllerWrapperTest, TheHeaderTypeWinsOverHidesHeaderView) {
  struct Case {
    std::optional<std::int64_t> type;
    std::optional<bool> hides;
    bool hidden;
  };
  // A type of 2 hides the header even when hides is false, and types 0 and 1 show it even when
  // hides is true. With no type, hides decides, and an absent hides means shown.
  const Case cases[] = {
      {2, false, true}, {0, true, false}, {1, true, false}, {std::nullopt, true, true}, {std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto screen = std::make_shared<Screen>();
    screen->type = c.type;
    screen->hides = c.hides;
    // hidesHeaderView() returns an optional; it is dereferenced, so every case expects it to hold
    // a value.
    EXPECT_EQ(*ZANUIViewControllerWrapper::make(screen)->hidesHeaderView(), c.hidden);
  }
}

TEST_F(ZANUIViewControllerWrapperTest, ADefaultHeaderUnlessTheScreenCanMakeItsOwnOrWantsNone) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> type;
    bool implementsHeaderView;
    bool implementsLoad;
    bool hasView;
    bool transient;
    bool custom;
    bool makeDefault;
  };
  // Custom only when both header operations are implemented and the type is absent or 1. Otherwise
  // a default is made unless the type is 2, the screen has no view, or it is transient.
  const Case cases[] = {
      {"nothing implemented", std::nullopt, false, false, true, false, false, true},
      {"headerView without the loader", std::nullopt, true, false, true, false, false, true},
      {"both header operations", std::nullopt, true, true, true, false, true, false},
      {"type 0 with both operations", 0, true, true, true, false, false, true},
      {"type 1 with both operations", 1, true, true, true, false, true, false},
      {"type 1 without the loader", 1, true, false, true, false, false, true},
      {"type 1 without either", 1, false, false, true, false, false, true},
      {"type 2", 2, false, false, true, false, false, false},
      {"no content view", std::nullopt, false, false, false, false, false, false},
      {"transient", std::nullopt, false, false, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto screen = std::make_shared<Screen>();
    screen->type = c.type;
    // Assigning header, even a null pointer, makes the screen implement headerView.
    if (c.implementsHeaderView) screen->header = Screen::ViewPointer{};
    if (c.implementsLoad) screen->actions.insert(Op::loadHeaderViewWithBounds);
    screen->hasViewAnswer = c.hasView;
    screen->transient = c.transient;
    auto wrapper = ZANUIViewControllerWrapper::make(screen);
    EXPECT_EQ(wrapper->controllerWantsCustomHeaderView(), c.custom);
    EXPECT_EQ(wrapper->shouldCreateDefaultHeaderView(), c.makeDefault);
    // Only a screen that can make its header is asked to.
    EXPECT_EQ(wrapper->headerViewWithBounds(Rect{0, 0, 320, 60}) != nullptr, c.custom);
    // loads counts calls to the screen's loader: one when custom, none otherwise.
    EXPECT_EQ(screen->loads, c.custom ? 1 : 0);
  }
}

TEST_F(ZANUIViewControllerWrapperTest, ACustomHeaderIsLoadedOnceAndFollowsTheWidth) {
  auto screen = std::make_shared<Screen>();
  screen->header = Screen::ViewPointer{};
  screen->actions.insert(Op::loadHeaderViewWithBounds);
  auto wrapper = ZANUIViewControllerWrapper::make(screen);
  auto header = wrapper->headerViewWithBounds(Rect{0, 0, 320, 60});
  ASSERT_TRUE(header);
  // The loaded header is given the requested bounds as its frame.
  EXPECT_EQ(header->frame(), (Rect{0, 0, 320, 60}));
  // Flexible width and bottom margin keep the header pinned to the top as the width changes.
  EXPECT_EQ(header->autoresizingMask(),
            platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleBottomMargin);
  // Later calls return the cached header whatever bounds they pass, so the screen loads only once.
  EXPECT_EQ(wrapper->headerViewWithBounds(Rect{0, 0, 100, 10}), header);
  EXPECT_EQ(screen->loads, 1);
  // A stored header comes first, and the screen is told of it.
  auto stored = std::make_shared<View>();
  // With setHeaderView implemented, the wrapper hands the stored view on to the screen.
  screen->actions.insert(Op::setHeaderView);
  wrapper->setHeaderView(stored);
  // A stored header wins over the loaded one even for empty bounds.
  EXPECT_EQ(wrapper->headerViewWithBounds(Rect{}), stored);
  EXPECT_EQ(screen->header, stored);
}

TEST_F(ZANUIViewControllerWrapperTest, AFooterIsLoadedWhenTheScreenBringsOne) {
  auto screen = std::make_shared<Screen>();
  auto wrapper = ZANUIViewControllerWrapper::make(screen);
  // A screen that brings no footer gets none.
  EXPECT_EQ(wrapper->footerViewWithBounds(Rect{0, 0, 320, 44}), nullptr);
  screen->footer = Screen::ViewPointer{};
  screen->actions.insert(Op::loadFooterViewWithBounds);
  auto footer = wrapper->footerViewWithBounds(Rect{0, 0, 320, 44});
  ASSERT_TRUE(footer);
  // A footer is pinned to the bottom instead: the top margin is flexible.
  EXPECT_EQ(footer->autoresizingMask(),
            platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleTopMargin);
  // Like the header, the footer is cached after the first load.
  EXPECT_EQ(wrapper->footerViewWithBounds(Rect{}), footer);
  EXPECT_EQ(screen->footerLoads, 1);
}

TEST_F(ZANUIViewControllerWrapperTest, TheWrapperRespondsToItsOwnOperationsAndTheScreensOnly) {
  auto screen = std::make_shared<Screen>();
  auto wrapper = ZANUIViewControllerWrapper::make(screen);
  auto plain = ZANUIViewControllerWrapper::make(std::make_shared<ViewController>());
  // The wrapper answers these itself with defaults, so even a plain view controller responds to
  // them.
  for (Op own : {Op::hasView, Op::hidesHeaderView, Op::isTransientController, Op::statusBarStyle,
                 Op::animateViewportFrom, Op::headerView, Op::setHeaderView}) {
    EXPECT_TRUE(wrapper->respondsToOperation(own));
    EXPECT_TRUE(plain->respondsToOperation(own));
  }
  // Every operation a plain controller does not respond to has no forwarding target.
  for (int i = 0; i < kZANUIViewControllerOperationCount; ++i) {
    const auto op = static_cast<Op>(i);
    if (!plain->respondsToOperation(op)) { EXPECT_EQ(plain->objectForwardingWithOperation(op), nullptr); }
  }
  EXPECT_FALSE(wrapper->respondsToOperation(Op::viewportWillChangeAnimated));
  EXPECT_FALSE(wrapper->respondsToOperation(Op::transitionDuration));
  // Adding the operation, or setting a duration, makes the wrapper answer it by forwarding to the
  // screen.
  screen->actions.insert(Op::viewportWillChangeAnimated);
  screen->duration = 0.25;
  EXPECT_TRUE(wrapper->respondsToOperation(Op::viewportWillChangeAnimated));
  EXPECT_TRUE(wrapper->respondsToOperation(Op::transitionDuration));
  EXPECT_FALSE(plain->respondsToOperation(Op::viewportWillChangeAnimated));
  EXPECT_EQ(wrapper->transitionDuration(), 0.25);
  // With no screen value, transitionDuration has no default and stays nullopt.
  EXPECT_EQ(plain->transitionDuration(), std::nullopt);
}

TEST_F(ZANUIViewControllerWrapperTest, ActionsReachTheScreenOnlyWhenItImplementsThem) {
  auto screen = std::make_shared<Screen>();
  auto wrapper = ZANUIViewControllerWrapper::make(screen);
  wrapper->controllerWillPush(true);
  wrapper->animateViewportFrom(Rect{}, Rect{0, 0, 1, 1});
  wrapper->headerViewDidAppear(false);
  // Nothing is forwarded before the screen lists the operations, not even animateViewportFrom,
  // which the wrapper itself responds to.
  EXPECT_TRUE(screen->calls.empty());
  screen->actions = {Op::controllerWillPush, Op::animateViewportFrom, Op::headerViewDidAppear, Op::controllerDidPop};
  wrapper->controllerWillPush(true);
  wrapper->animateViewportFrom(Rect{}, Rect{0, 0, 1, 1});
  wrapper->headerViewDidAppear(false);
  wrapper->controllerDidPop(false);
  wrapper->footerViewDidAppear(true);  // not implemented: nothing
  // Calls arrive in the order made, and footerViewDidAppear leaves no trace.
  EXPECT_EQ(screen->calls,
            (std::vector<std::string>{"controllerWillPush", "animateViewportFrom", "headerViewDidAppear", "controllerDidPop"}));
}

TEST_F(ZANUIViewControllerWrapperTest, TheDefaultsStandWhenTheScreenSaysNothing) {
  auto wrapper = ZANUIViewControllerWrapper::make(std::make_shared<ViewController>());
  EXPECT_EQ(wrapper->hasView(), true);
  EXPECT_EQ(wrapper->isTransientController(), false);
  EXPECT_EQ(wrapper->hidesHeaderView(), false);
  EXPECT_EQ(wrapper->statusBarStyle(), platform::ui::StatusBarStyle::Default);
  EXPECT_FALSE(wrapper->hasStatusBarStyle());
  // headerView() gives a value holding a null view, not an empty optional.
  EXPECT_EQ(wrapper->headerView(), std::optional<Screen::ViewPointer>(nullptr));
  EXPECT_FALSE(wrapper->controllerWantsCustomFooterView());
  EXPECT_EQ(wrapper->extendsToTopEdge(), std::nullopt);
  // The description starts with the class name and an address, then names the wrapped controller.
  EXPECT_EQ(wrapper->description().find("<ZANUIViewControllerWrapper: 0x"), 0u);
  EXPECT_NE(wrapper->description().find("; viewController: <ViewController: 0x"), std::string::npos);
}

TEST_F(ZANUIViewControllerWrapperTest, TheHeadersStatusBarOffsetFollowsThePresentationAndTheDevice) {
  struct Case {
    const char* what;
    UserInterfaceIdiom idiom;
    ModalPresentationStyle style;
    bool hidesStatusBar;
    double offset;
  };
  // The offset is 0 only for a form sheet on a tablet or a hidden status bar; every other case
  // gets 20.
  const Case cases[] = {
      {"form sheet on a tablet", UserInterfaceIdiom::Pad, ModalPresentationStyle::FormSheet, false, 0},
      {"full screen on a tablet", UserInterfaceIdiom::Pad, ModalPresentationStyle::FullScreen, false, 20},
      {"full screen on a phone", UserInterfaceIdiom::Phone, ModalPresentationStyle::FullScreen, false, 20},
      {"form sheet on a phone", UserInterfaceIdiom::Phone, ModalPresentationStyle::FormSheet, false, 20},
      {"hidden status bar", UserInterfaceIdiom::Phone, ModalPresentationStyle::FullScreen, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    interface().setIdiom(c.idiom);
    auto screen = std::make_shared<Screen>();
    screen->setModalPresentationStyle(c.style);
    screen->hidesStatusBar = c.hidesStatusBar;
    auto wrapper = ZANUIViewControllerWrapper::make(screen);
    auto header = ZANUINavigationHeaderView::make(Rect{0, 0, 320, 60});
    // The preset 7 proves that each case writes the offset rather than keeping an old value.
    header->setStatusBarOffset(7);
    wrapper->setHeaderView(header);
    wrapper->extendHeaderViewToTopEdgeIfNecessary();
    EXPECT_EQ(header->statusBarOffset(), c.offset);
  }
  // Another kind of header is left alone.
  auto wrapper = ZANUIViewControllerWrapper::make(std::make_shared<Screen>());
  // A header that is not a ZANUINavigationHeaderView has no offset; the call must leave it alone.
  wrapper->setHeaderView(std::make_shared<View>());
  wrapper->extendHeaderViewToTopEdgeIfNecessary();
}

TEST_F(ZANUIViewControllerWrapperTest, TheContainerIsTheNearestOlderNavigationControllerAboveNeverItself) {
  auto outer = std::make_shared<ZANUINavigationController>();
  auto inner = std::make_shared<ZANUINavigationController>();
  auto middle = std::make_shared<ViewController>();
  auto screen = std::make_shared<ViewController>();
  outer->addChildViewController(middle);
  middle->addChildViewController(inner);
  inner->addChildViewController(screen);
  // The nearest navigation controller above the screen is inner.
  EXPECT_EQ(zan_navigationController(*screen), inner);
  // inner skips itself and finds outer, even with middle in between.
  EXPECT_EQ(zan_navigationController(*inner), outer);
  EXPECT_EQ(zan_navigationController(*middle), outer);
  // Nothing is above outer, and an unparented controller has no container.
  EXPECT_EQ(zan_navigationController(*outer), nullptr);
  EXPECT_EQ(zan_navigationController(ViewController()), nullptr);
}

}  // namespace
