// The default state transition on the animation clock: each movement type half-way, the header
// cases (shared, resolved, custom), not animated runs, chains, overlays and the delegate's order.
#include "uikit/UINavigation/ZANUINavigationDefaultStateTransition.h"

#include <gtest/gtest.h>

#include "platform/ui/layer/layer_value.h"
#include "uikit/UINavigation/tests/StateTestSupport.h"

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::View;
using uinavigation_test::NavScreen;
using uinavigation_test::RecordingDelegate;

namespace {

// Each helper reads the presentation layer, the value shown at this moment of the animation, and
// returns an impossible number when it is missing, so the EXPECT_NEAR fails instead of the test
// crashing.
Point shownPosition(const View& v) {
  return platform::ui::layerValueAs<Point>(v.layer()->presentationValue("position")).value_or(Point{-1e9, -1e9});
}
double shownOpacity(const View& v) {
  return platform::ui::layerValueAs<double>(v.layer()->presentationValue("opacity")).value_or(-1);
}
double shownScale(const View& v) {
  // The m11 entry of the transform is read as the scale, which is exact only while x and y are
  // scaled alike.
  auto t = platform::ui::layerValueAs<platform::ui::Transform3D>(v.layer()->presentationValue("transform"));
  return t ? t->m11 : -1;
}

class ZANUINavigationTransitionTest : public uinavigation_test::PhoneTest {
 protected:
  // The short wait lets the first screen's appearance finish; the delegate calls and log are then
  // cleared so each test sees only its own steps.
  void SetUp() override {
    PhoneTest::SetUp();
    nav = ZANUINavigationController::make(a);
    nav->setDelegate(delegate);
    nav->loadViewIfNeeded();
    kit_test::wait(0.1);
    W = nav->view()->bounds().size.width;
    H = nav->view()->bounds().size.height;
    delegate->calls.clear();
    log.clear();
  }
  std::shared_ptr<NavScreen> screen(const std::string& name) {
    auto s = std::make_shared<NavScreen>(name);
    s->log = &log;
    return s;
  }
  // Pushes (or, with `push` false, pushes without animation and then pops) and stops half-way.
  void halfWay(bool push) {
    if (push) {
      nav->pushViewController(b, true);
    } else {
      nav->pushViewController(b, false);
      kit_test::wait(0.05);
      nav->popViewControllerAnimated(true);
    }
    kit_test::wait(0.2);
  }

  std::vector<std::string> log;
  std::shared_ptr<NavScreen> a = screen("A");
  std::shared_ptr<NavScreen> b = screen("B");
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<ZANUINavigationController> nav;
  double W = 0, H = 0;
};

struct MovementCase {
  const char* name;
  std::int64_t viewType;
  bool push;
  // What the outgoing (A on a push, B on a pop) and the incoming view show half-way.
  double bottomScale;       // A's scale on a push, A's on a pop (the lower view), -1: not checked
  double topCenterXShare;   // the upper view's centre x in widths, -9: not checked
  double topOpacity;        // -1: not checked
  double topScale;          // -1: not checked
};

class ZANUINavigationMovementTest : public ZANUINavigationTransitionTest,
                                    public ::testing::WithParamInterface<MovementCase> {};

// A's view is always the lower one and B's the upper one, on a push and on a pop alike.
TEST_P(ZANUINavigationMovementTest, TheViewsStandHalfWay) {
  const auto& c = GetParam();
  b->viewType = c.viewType;
  halfWay(c.push);
  auto lower = a->view();
  auto upper = b->view();
  if (c.bottomScale >= 0) { EXPECT_NEAR(shownScale(*lower), c.bottomScale, 1e-3); }
  // A share of 1.0 puts the upper view's centre on the right edge, half off screen; 0.5 puts it
  // centred.
  if (c.topCenterXShare > -9) { EXPECT_NEAR(shownPosition(*upper).x, c.topCenterXShare * W, 1e-3); }
  if (c.topOpacity >= 0) { EXPECT_NEAR(shownOpacity(*upper), c.topOpacity, 1e-3); }
  if (c.topScale >= 0) { EXPECT_NEAR(shownScale(*upper), c.topScale, 1e-3); }
  // After the movement ends, only the view that stays on screen is still attached, and it is fully
  // opaque.
  kit_test::wait(0.5);
  EXPECT_EQ(upper->superview() != nullptr, c.push) << "the popped view leaves, the pushed one stays";
  EXPECT_EQ(lower->superview() != nullptr, !c.push);
  EXPECT_NEAR(shownOpacity(*(c.push ? upper : lower)), 1, 1e-9);
}

// Type 4 slides in from the right, type 2 scales the lower view to 0.9 with the upper one centred,
// type 0 cross-fades at 0.5 opacity, type 1 adds a 0.95 scale to the fade, and type 3 only shows
// the upper view centred and opaque.
INSTANTIATE_TEST_SUITE_P(
    Types, ZANUINavigationMovementTest,
    ::testing::Values(MovementCase{"push_type4", 4, true, -1, 1.0, 1, 1},
                      MovementCase{"pop_type4", 4, false, -1, 1.0, 1, 1},
                      MovementCase{"push_type2", 2, true, 0.9, 0.5, 1, 1},
                      MovementCase{"pop_type2", 2, false, 0.9, 0.5, 1, 1},
                      MovementCase{"push_type0", 0, true, 1, 0.5, 0.5, 1},
                      MovementCase{"pop_type0", 0, false, 1, 0.5, 0.5, 1},
                      MovementCase{"push_type1", 1, true, 1, 0.5, 0.5, 0.95},
                      MovementCase{"push_type3", 3, true, 1, 0.5, 1, 1}),
    [](const ::testing::TestParamInfo<MovementCase>& info) { return std::string(info.param.name); });

// With a transient B the header does not change: it keeps its place and opacity, while A's centre
// moves from W/2 to 0 and B's stands at W.
TEST_F(ZANUINavigationTransitionTest, TheDefaultPushMovesTheOldViewLeftAndLeavesASharedHeaderAlone) {
  b->transient = true;  // no header of its own: A's header stays
  auto header = nav->headerView();
  ASSERT_NE(header, nullptr);
  const Point headerAt = header->center();
  nav->pushViewController(b, true);
  kit_test::wait(0.2);
  EXPECT_NEAR(shownPosition(*a->view()).x, 0, 1e-3) << "half its width to the left";
  EXPECT_NEAR(shownPosition(*b->view()).x, W, 1e-3) << "coming in from the right edge";
  EXPECT_EQ(shownPosition(*header), headerAt);
  EXPECT_EQ(shownOpacity(*header), 1);
  auto transition = std::dynamic_pointer_cast<ZANUINavigationDefaultStateTransition>(nav->activeTransition());
  ASSERT_NE(transition, nullptr);
  EXPECT_FALSE(transition->isHeaderChanging());
  EXPECT_EQ(transition->viewTransition(), 4);
  // The footer takes the view's type 4 rather than its own default of 2.
  EXPECT_EQ(transition->footerTransition(), 4) << "the footer follows a pushed view";
  kit_test::wait(0.5);
  EXPECT_EQ(header->superview(), nav->view());
}

// The grey line sits one point above B's view, as wide as the container, and leaves when the pop
// ends; A, scaled to 0.9 half-way, ends with an identity transform.
TEST_F(ZANUINavigationTransitionTest, APopWithTypeTwoDrawsAGreyLineAlongTheSlidingViewAndRemovesIt) {
  b->viewType = 2;
  nav->pushViewController(b, false);
  nav->popViewControllerAnimated(true);
  auto transition = std::dynamic_pointer_cast<ZANUINavigationDefaultStateTransition>(nav->activeTransition());
  ASSERT_NE(transition, nullptr);
  auto line = transition->viewTopBorderView();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->superview(), b->view());
  EXPECT_EQ(line->frame(), (Rect{0, -1, W, 1}));
  EXPECT_EQ(line->backgroundColor(), platform::ui::Color::rgba(0.8, 0.8, 0.8, 1));
  kit_test::wait(0.2);
  EXPECT_NEAR(shownScale(*a->view()), 0.9, 1e-3);
  kit_test::wait(0.4);
  EXPECT_EQ(line->superview(), nullptr);
  EXPECT_NEAR(a->view()->transform().a, 1, 1e-6) << "the lower view ends at full size";
}

// Both starting values are tried: the cross-fade switches rasterizing on while it runs and
// restores whichever value the layer had.
TEST_F(ZANUINavigationTransitionTest, ACrossFadeGivesTheViewItsRasterizationBack) {
  for (bool before : {false, true}) {
    auto c = screen("C");
    c->viewType = 0;
    c->view()->layer()->setShouldRasterize(before);
    nav->pushViewController(c, true);
    kit_test::wait(0.1);
    EXPECT_TRUE(c->view()->layer()->shouldRasterize());
    kit_test::wait(0.5);
    EXPECT_EQ(c->view()->layer()->shouldRasterize(), before);
  }
}

// Without animation there is no active transition, and the views, frames, parent and all three
// delegate calls are in place when pushViewController returns.
TEST_F(ZANUINavigationTransitionTest, NotAnimatedEverythingIsDoneBeforeThePushReturns) {
  nav->pushViewController(b, false);
  EXPECT_EQ(nav->activeTransition(), nullptr);
  EXPECT_EQ(b->view()->superview(), nav->view());
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->view()->frame().origin.x, 0);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow B", "didShow B", "didPush B"}));
  EXPECT_EQ(b->parentViewController(), nav);
}

// Header type 5 asks the screen for its type between headers, here 4, so the header slides like
// the view and the custom header transition is not allowed.
TEST_F(ZANUINavigationTransitionTest, HeaderTypeFiveResolvedToFourPushesTheHeader) {
  b->headerType = 5;
  b->headerBetween = 4;
  nav->pushViewController(b, true);
  auto transition = std::dynamic_pointer_cast<ZANUINavigationDefaultStateTransition>(nav->activeTransition());
  ASSERT_NE(transition, nullptr);
  EXPECT_EQ(transition->headerTransition(), 4);
  EXPECT_FALSE(transition->allowsCustomHeaderTransition());
  kit_test::wait(0.2);
  EXPECT_NEAR(shownPosition(*nav->headerView()).x, W, 1e-3);
}

// Both screens share their class and their `extends` flag; the custom header transition, with its
// header container, runs only when they sit below the header, and otherwise the header cross-fades
// to 0.5 at half-way.
TEST_F(ZANUINavigationTransitionTest, TheCustomHeaderTransitionRunsOnlyBetweenHeadersOfOneClassOverAScreenBelowThem) {
  struct Case {
    bool lowerExtends;
    bool custom;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.lowerExtends ? "lower screen extends to the top edge" : "lower screen below the header");
    auto lower = screen("L");
    lower->extends = c.lowerExtends;
    nav->pushViewController(lower, false);
    auto upper = screen("U");
    upper->extends = c.lowerExtends;
    nav->pushViewController(upper, true);
    auto transition = std::dynamic_pointer_cast<ZANUINavigationDefaultStateTransition>(nav->activeTransition());
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->allowsCustomHeaderTransition(), c.custom);
    EXPECT_EQ(transition->headerContainerView() != nullptr, c.custom);
    kit_test::wait(0.2);
    EXPECT_NEAR(shownOpacity(*nav->headerView()), c.custom ? 1 : 0.5, 1e-3) << "the cross-fade is skipped";
    kit_test::wait(0.5);
    // The header container is removed at the end in both cases.
    EXPECT_EQ(transition->headerContainerView(), nullptr);
  }
}

// The three pushes are queued: none has finished at 0.3 s, B's has at 0.5 s, and C's and D's
// follow one after the other by 1.3 s.
TEST_F(ZANUINavigationTransitionTest, ThreeChainedTransitionsRunInOrderEachAfterThePrevious) {
  auto c = screen("C");
  auto d = screen("D");
  nav->pushViewController(b, true);
  nav->pushViewController(c, true);
  nav->pushViewController(d, true);
  kit_test::wait(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{}));
  kit_test::wait(0.2);
  EXPECT_EQ(log, (std::vector<std::string>{"B didPush"}));
  kit_test::wait(0.8);
  EXPECT_EQ(log, (std::vector<std::string>{"B didPush", "C didPush", "D didPush"}));
  EXPECT_EQ(d->view()->superview(), nav->view());
  EXPECT_EQ(b->view()->superview(), nullptr);
  EXPECT_EQ(nav->activeTransition(), nullptr);
}

class KeptOverlay : public View, public ZANUINavigationOverlayView {
 public:
  bool shouldBePreservedBetweenViewController(const std::shared_ptr<platform::ui::ViewController>&,
                                              const std::shared_ptr<platform::ui::ViewController>&) override {
    return true;
  }
};

// The preserved overlay stays opaque and in the view, while the plain one fades to 0.5 half-way,
// then leaves both the view and the top state's list.
TEST_F(ZANUINavigationTransitionTest, APreservedOverlayIsNotFadedAndStaysWhileAPlainOneFadesAndLeaves) {
  auto kept = std::make_shared<KeptOverlay>();
  auto plain = std::make_shared<View>(Rect{0, 0, 10, 10});
  auto place = [](Rect r, Rect) { return Rect{0, 100, r.size.width, r.size.height}; };
  nav->addOverlayView(kept, place);
  nav->addOverlayView(plain, place);
  nav->pushViewController(b, true);
  kit_test::wait(0.2);
  EXPECT_NEAR(shownOpacity(*kept), 1, 1e-9);
  EXPECT_NEAR(shownOpacity(*plain), 0.5, 1e-3);
  kit_test::wait(0.5);
  EXPECT_EQ(kept->superview(), nav->view());
  EXPECT_EQ(plain->superview(), nullptr);
  EXPECT_EQ(nav->topState()->overlayViews(), (std::vector<std::shared_ptr<View>>{kept}));
}

// willShow is heard as soon as the push is called; didShow and didPush follow at the end, and the
// pop repeats the order with A shown and B popped.
TEST_F(ZANUINavigationTransitionTest, TheDelegateHearsWillShowThenDidShowThenDidPushOrDidPop) {
  nav->pushViewController(b, true);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow B"}));
  kit_test::wait(0.5);
  nav->popViewControllerAnimated(true);
  kit_test::wait(0.5);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willShow B", "didShow B", "didPush B", "willShow A",
                                                       "didShow A", "didPop B"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
}

// User interaction is off on the container's view while the transition runs and on again once it
// ends.
TEST_F(ZANUINavigationTransitionTest, TouchesAreOffWhileATransitionRunsAndComeBackAfter) {
  nav->pushViewController(b, true);
  kit_test::wait(0.1);
  EXPECT_FALSE(nav->view()->isUserInteractionEnabled());
  kit_test::wait(0.5);
  EXPECT_TRUE(nav->view()->isUserInteractionEnabled());
}

// The running transition does not keep the controller alive, and since the push never finishes, no
// didPush reaches the log.
TEST_F(ZANUINavigationTransitionTest, AContainerReleasedMidTransitionEndsItWithoutTouchingItsViews) {
  std::weak_ptr<ZANUINavigationController> weak = nav;
  nav->pushViewController(b, true);
  kit_test::wait(0.1);
  nav.reset();
  kit_test::wait(0.5);
  EXPECT_EQ(weak.lock(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{})) << "nobody is told of a push that never finished";
}

// The origin moves halfway from 0,0 to 100,50, giving 50,25, and the first rect's 10 x 20 size is
// kept while the target's 1 x 1 is ignored.
TEST_F(ZANUINavigationTransitionTest, RectTweeningMovesTheOriginAndKeepsTheFirstSize) {
  EXPECT_EQ(ZANUINavigationDefaultStateTransition::rectTweenedFrom(Rect{0, 0, 10, 20}, Rect{100, 50, 1, 1}, 0.5),
            (Rect{50, 25, 10, 20}));
}

}  // namespace
