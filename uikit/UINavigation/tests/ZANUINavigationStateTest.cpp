// The navigation state: showing and hiding the header, the content, header and footer frames, the
// viewport of a screen under the header, copies, and overlays.
#include "uikit/UINavigation/ZANUINavigationState.h"

#include <gtest/gtest.h>

#include "uikit/UINavigation/tests/StateTestSupport.h"

using platform::ui::Rect;
using platform::ui::View;
using uinavigation_test::NavScreen;

namespace {

class ZANUINavigationStateTest : public uinavigation_test::PhoneTest {
 protected:
  // A state over a 320 x 480 container whose screen supplies content, a 64-point header and, when
  // asked, a footer.
  std::shared_ptr<ZANUINavigationState> stateFor(const std::shared_ptr<NavScreen>& screen) {
    // One wrapper fills all four roles, so the same screen supplies the content, the header and
    // the footer that the frame tests measure.
    auto wrapper = ZANUIViewControllerWrapper::make(screen);
    auto state = ZANUINavigationState::make(container);
    state->setInitiatingControllerWrapper(wrapper);
    state->setViewControllerWrapper(wrapper);
    state->setHeaderControllerWrapper(wrapper);
    state->setFooterControllerWrapper(wrapper);
    return state;
  }
  // With `extends` true the screen answers that it reaches the top edge, which keeps its content
  // at the full container bounds and moves only its viewport (see the test at 99); `log` points at
  // the fixture's vector, which lives as long as the test.
  std::shared_ptr<NavScreen> screen(bool extends = false) {
    auto s = std::make_shared<NavScreen>();
    s->headerHeight = 64;
    s->extends = extends;
    s->log = &log;
    return s;
  }
  // Puts the state's views where a transition leaves them.
  static void show(ZANUINavigationState& state) {
    // Frames come from the state's own getters, so the views stand exactly where the state
    // computes them before each test changes anything.
    auto content = state.view();
    state.containerView()->addSubview(content);
    content->setFrame(state.frameForView());
    auto header = state.headerView();
    state.containerView()->addSubview(header);
    header->setFrame(state.frameForHeaderView());
  }

  std::shared_ptr<View> container = std::make_shared<View>(Rect{0, 0, 320, 480});
  std::vector<std::string> log;
};

class PreservedOverlay : public View, public ZANUINavigationOverlayView {
 public:
  bool shouldBePreservedBetweenViewController(const std::shared_ptr<platform::ui::ViewController>&,
                                              const std::shared_ptr<platform::ui::ViewController>&) override {
    return true;
  }
};

// The first call hides the header; the log is then cleared so that only the second and third calls
// could add lines, and the 0.5 s wait outlasts the 0.4 s duration, so a late completion would
// still be counted.
TEST_F(ZANUINavigationStateTest, HidingAHiddenHeaderDoesNothingAndNeverCallsTheCompletion) {
  auto state = stateFor(screen());
  show(*state);
  state->setHeaderViewHidden(true, false);
  log.clear();
  int completions = 0;
  state->setHeaderViewHidden(true, false, 0.4, [&](bool) { ++completions; });
  state->setHeaderViewHidden(true, true, 0.4, [&](bool) { ++completions; });
  kit_test::wait(0.5);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(log.empty());
}

// With a 64-point header over a 480-point container the content starts at 64 and is 480 - 64 = 416
// tall before the header goes.
TEST_F(ZANUINavigationStateTest, HidingTheHeaderWithoutAnimationRunsTheWholeSequenceAtOnce) {
  auto s = screen();
  auto state = stateFor(s);
  show(*state);
  auto header = state->headerView();
  EXPECT_EQ(state->frameForView(), (Rect{0, 64, 320, 416}));
  std::optional<bool> finished;
  // Not animated, so the completion runs before setHeaderViewHidden returns, with true.
  state->setHeaderViewHidden(true, false, 0.4, [&](bool f) { finished = f; });
  // The header keeps its 64-point height and moves to y = -64, then leaves the container, while
  // the content grows back to the full 480 points.
  EXPECT_EQ(header->frame(), (Rect{0, -64, 320, 64})) << "just above the container";
  EXPECT_EQ(state->view()->frame(), (Rect{0, 0, 320, 480}));
  EXPECT_EQ(header->superview(), nullptr);
  ASSERT_TRUE(finished.has_value());
  EXPECT_TRUE(*finished);
  // For this screen the logged rect is the same on both sides, unlike the screen that extends to
  // the top edge, whose viewport changes in the test at 99.
  EXPECT_EQ(log, (std::vector<std::string>{"will (0,0,320,416) -> (0,0,320,416)",
                                           "animate (0,0,320,416) -> (0,0,320,416)",
                                           "did (0,0,320,416) -> (0,0,320,416)"}));
}

// Transition type 2 sends the hidden header to y = 480, the container's height, instead of above
// it.
TEST_F(ZANUINavigationStateTest, AHeaderWithTransitionTypeTwoHidesBelowTheContainer) {
  auto s = screen();
  s->headerType = 2;
  auto state = stateFor(s);
  show(*state);
  auto header = state->headerView();
  state->setHeaderViewHidden(true, false);
  EXPECT_EQ(header->frame(), (Rect{0, 480, 320, 64}));
}

// The content frame stays 0,0,320,480 and only the viewport moves, from y 64 with height 416 to
// the full bounds; the will, animate and did lines all carry that change.
TEST_F(ZANUINavigationStateTest, AScreenUnderTheHeaderKeepsTheFullBoundsAndOnlyItsViewportChanges) {
  auto state = stateFor(screen(true));
  show(*state);
  EXPECT_EQ(state->frameForView(), (Rect{0, 0, 320, 480}));
  EXPECT_EQ(state->viewport(), (Rect{0, 64, 320, 416}));
  state->setHeaderViewHidden(true, true);
  kit_test::wait(0.5);
  EXPECT_EQ(state->view()->frame(), (Rect{0, 0, 320, 480}));
  EXPECT_EQ(state->viewport(), (Rect{0, 0, 320, 480}));
  EXPECT_EQ(log, (std::vector<std::string>{"will (0,64,320,416) -> (0,0,320,480)",
                                           "animate (0,64,320,416) -> (0,0,320,480)",
                                           "did (0,64,320,416) -> (0,0,320,480)"}));
}

// hintHeaderViewHidden marks the header hidden without moving any view, so only the content is
// placed here.
TEST_F(ZANUINavigationStateTest, ShowingTheHeaderAnimatesItInFromAboveAndCompletesFinished) {
  auto state = stateFor(screen());
  state->hintHeaderViewHidden(true);
  auto content = state->view();
  container->addSubview(content);
  content->setFrame(state->frameForView());
  std::optional<bool> finished;
  state->setHeaderViewHidden(false, true, 0.4, [&](bool f) { finished = f; });
  auto header = state->headerView();
  // The header joins the container as soon as showing starts, before any animation step.
  EXPECT_EQ(header->superview(), container);
  // At 0.2 s of a 0.4 s animation the completion has not run; after 0.5 s in all it has, with
  // true.
  kit_test::wait(0.2);
  EXPECT_FALSE(finished.has_value());
  kit_test::wait(0.3);
  EXPECT_EQ(finished, std::optional<bool>(true));
  EXPECT_EQ(header->frame(), (Rect{0, 0, 320, 64}));
  EXPECT_EQ(content->frame(), (Rect{0, 64, 320, 416}));
}

// The footer is 600 points tall and only 480 - 64 = 416 are left under the header, so the content
// height is clamped to 0 and the footer starts at 480 - 600 = -120.
TEST_F(ZANUINavigationStateTest, AFooterThatLeavesNothingGivesTheContentAZeroHeightNeverANegativeOne) {
  auto s = screen();
  s->footerHeight = 600;
  auto state = stateFor(s);
  const Rect frame = state->frameForView();
  EXPECT_EQ(frame.size.height, 0);
  EXPECT_EQ(state->frameForFooterView(), (Rect{0, -120, 320, 600}));
}

// A 44-point footer leaves the content 480 - 64 - 44 = 372 points from y 64, with the footer at
// 436; hidden, the content gets 416 back and the footer moves to y 480.
TEST_F(ZANUINavigationStateTest, AFooterCutsTheContentAndHidesBelowTheContainer) {
  auto s = screen();
  s->footerHeight = 44;
  auto state = stateFor(s);
  EXPECT_EQ(state->frameForView(), (Rect{0, 64, 320, 372}));
  EXPECT_EQ(state->frameForFooterView(), (Rect{0, 436, 320, 44}));
  state->setFooterViewHidden(true, false);
  EXPECT_EQ(state->frameForView(), (Rect{0, 64, 320, 416}));
  EXPECT_EQ(state->frameForFooterView(), (Rect{0, 480, 320, 44}));
}

// Everything set here beyond the wrappers (hints, orientation, an overlay) is dropped by copy(),
// and so is the initiating wrapper; the view, header and footer wrappers and the container carry
// over.
TEST_F(ZANUINavigationStateTest, ACopyKeepsTheThreeWrappersAndNothingElse) {
  auto state = stateFor(screen());
  state->hintHeaderViewHidden(true);
  state->hintFooterViewHidden(true);
  state->setInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft);
  state->addOverlayView(std::make_shared<View>(Rect{0, 0, 10, 10}), [](Rect r, Rect) { return r; });
  auto copy = state->copy();
  EXPECT_EQ(copy->viewControllerWrapper(), state->viewControllerWrapper());
  EXPECT_EQ(copy->headerControllerWrapper(), state->headerControllerWrapper());
  EXPECT_EQ(copy->footerControllerWrapper(), state->footerControllerWrapper());
  EXPECT_EQ(copy->initiatingControllerWrapper(), nullptr);
  EXPECT_TRUE(copy->overlayViews().empty());
  EXPECT_FALSE(copy->isHeaderViewHidden());
  EXPECT_FALSE(copy->isFooterViewHidden());
  EXPECT_EQ(copy->interfaceOrientation(), platform::ui::InterfaceOrientation::Unknown);
  EXPECT_EQ(copy->containerView(), container);
}

// A second addOverlayView for the same view replaces its closure instead of adding a record, and
// the overlay is laid out at once with the content frame: y 64 from the 0,64 content origin.
TEST_F(ZANUINavigationStateTest, AnOverlayAddedTwiceHasOneRecordWithTheSecondClosure) {
  auto state = stateFor(screen());
  show(*state);
  auto overlay = std::make_shared<View>(Rect{0, 0, 10, 10});
  state->addOverlayView(overlay, [](Rect, Rect) { return Rect{1, 1, 10, 10}; });
  state->addOverlayView(overlay, [](Rect, Rect view) { return Rect{0, view.origin.y, 20, 20}; });
  ASSERT_EQ(state->overlayViews().size(), 1u);
  EXPECT_EQ(overlay->frame(), (Rect{0, 64, 20, 20}));
  EXPECT_EQ(overlay->superview(), container);
  // The closure is called again with the given frame, so y follows the new origin of 10.
  state->updateOverlayViewFramesWithViewFrame(Rect{0, 10, 320, 100});
  EXPECT_EQ(overlay->frame(), (Rect{0, 10, 20, 20}));
  state->removeOverlayView(overlay);
  EXPECT_TRUE(state->overlayViews().empty());
  EXPECT_EQ(overlay->superview(), nullptr);
  // Removing an overlay that is no longer recorded leaves the empty list as it is.
  state->removeOverlayView(overlay);  // a second removal changes nothing
}

// Only the overlay whose shouldBePreservedBetweenViewController answers true moves to the new
// state and its container; the plain one stays in the old container.
TEST_F(ZANUINavigationStateTest, APreservedOverlayMovesToTheNewStateAndAPlainOneStays) {
  auto previous = stateFor(screen());
  show(*previous);
  auto kept = std::make_shared<PreservedOverlay>();
  auto plain = std::make_shared<View>(Rect{0, 0, 5, 5});
  auto place = [](Rect r, Rect view) { return Rect{0, view.origin.y, r.size.width, r.size.height}; };
  previous->addOverlayView(kept, place);
  previous->addOverlayView(plain, place);
  auto otherContainer = std::make_shared<View>(Rect{0, 0, 320, 480});
  auto nextScreen = screen(true);
  // The next screen extends to the top edge, so its content frame is 0,0,320,480, which is why the
  // moved overlay ends at y 0 rather than 64.
  auto next = ZANUINavigationState::make(otherContainer);
  auto wrapper = ZANUIViewControllerWrapper::make(nextScreen);
  next->setViewControllerWrapper(wrapper);
  next->setInitiatingControllerWrapper(wrapper);
  next->view()->setFrame(next->frameForView());
  next->preserveOverlayViewsFromPreviousState(previous);
  ASSERT_EQ(next->overlayViews().size(), 1u);
  EXPECT_EQ(next->overlayViews()[0], kept);
  EXPECT_EQ(kept->superview(), otherContainer);
  EXPECT_EQ(kept->frame().origin.y, 0) << "laid out against the new content frame";
  EXPECT_EQ(plain->superview(), container);
  // A null previous state leaves the one record already moved in place.
  next->preserveOverlayViewsFromPreviousState(nullptr);
  EXPECT_EQ(next->overlayViews().size(), 1u);
}

// Insets of top 8, left 16, bottom 4, right 16 give x 16, y 8, width 320 - 32 = 288 and height 64
// - 8 - 4 = 52.
TEST_F(ZANUINavigationStateTest, HeaderInsetsShrinkTheHeaderFrame) {
  auto s = screen();
  s->insets = platform::ui::EdgeInsets{8, 16, 4, 16};
  auto state = stateFor(s);
  EXPECT_EQ(state->frameForHeaderView(), (Rect{16, 8, 288, 52}));
}

// Defaults are 4 for the view, 0 for the header and 2 for the footer; values set on the screen
// after the state was made are read at the next call.
TEST_F(ZANUINavigationStateTest, TransitionTypesFallBackToTheDefaults) {
  auto s = screen();
  auto state = stateFor(s);
  EXPECT_EQ(state->transitionTypeForView(), 4);
  EXPECT_EQ(state->transitionTypeForHeader(), 0);
  EXPECT_EQ(state->transitionTypeForFooter(), 2);
  EXPECT_EQ(state->transitionClass(), kZANUINavigationDefaultStateTransitionClassName);
  s->viewType = 2;
  s->headerType = 3;
  s->footerType = 0;
  EXPECT_EQ(state->transitionTypeForView(), 2);
  EXPECT_EQ(state->transitionTypeForHeader(), 3);
  EXPECT_EQ(state->transitionTypeForFooter(), 0);
}

// A NavScreen answers through its `extends` flag; a plain ViewController falls back to its
// extended edges, true by default and false with kRectEdgeNone.
TEST_F(ZANUINavigationStateTest, ExtendsToTopEdgeFollowsTheProtocolOrTheExtendedEdges) {
  NavScreen kit;
  EXPECT_FALSE(zan_extendsToTopEdge(kit)) << "a kit screen that does not answer";
  kit.extends = true;
  EXPECT_TRUE(zan_extendsToTopEdge(kit));
  platform::ui::ViewController plain;
  EXPECT_TRUE(zan_extendsToTopEdge(plain));
  plain.setEdgesForExtendedLayout(platform::ui::kRectEdgeNone);
  EXPECT_FALSE(zan_extendsToTopEdge(plain));
}

// Without wrappers the content frame is the whole container, the header height is 0, and hiding
// still records the hidden flag.
TEST_F(ZANUINavigationStateTest, AStateWithoutWrappersAnswersNoViewsAndZeroFrames) {
  auto state = ZANUINavigationState::make(container);
  EXPECT_EQ(state->view(), nullptr);
  EXPECT_EQ(state->headerView(), nullptr);
  EXPECT_EQ(state->footerView(), nullptr);
  EXPECT_EQ(state->frameForView(), (Rect{0, 0, 320, 480}));
  EXPECT_EQ(state->frameForHeaderView().size.height, 0);
  state->setHeaderViewHidden(true, false);  // no views: nothing to move, no crash
  EXPECT_TRUE(state->isHeaderViewHidden());
}

}  // namespace
