// The panel view controller: its width, loading and unloading, open and close, the pans that drag
// it, the overlay's tap, rotation, the status bar and the release of a closed panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/accessibility/accessibility_bus.h"
#include "platform/ui/window/screen.h"
#include "uikit/Panel/PanelController/tests/PanelTestSupport.h"

namespace {

using panel_test::PanelTest;
using platform::ui::Window;

// The cases trace the rule of width less 56, capped at 320: 320 gives 264 and 375 gives 319, while
// 414 would give 358 and is capped to 320, as is 768. Each window lives only for its own pass of
// the loop.
TEST(ZANPanelDefaultMaxWidthTest, IsTheWindowWidthLess56UpTo320) {
  // The shared clock is held at a fixed manual time for the cases and handed back to real time at
  // the end, so later tests run on a real clock.
  platform::ui::AnimationClock::shared().useManualTime(1000);
  struct Case {
    double window;
    double width;
  };
  for (const Case& c : {Case{320, 264}, Case{375, 319}, Case{414, 320}, Case{768, 320}}) {
    auto window = std::make_shared<Window>(platform::ui::Rect{0, 0, c.window, 480});
    EXPECT_DOUBLE_EQ(ZANPanelDefaultMaxWidth(), c.width) << "window " << c.window;
  }
  platform::ui::AnimationClock::shared().useRealTime();
}

// The alert-level window alone would give 144 (200 less 56). The expected 319 comes from the
// 375-wide normal window, so windows above the normal level are passed over.
TEST(ZANPanelDefaultMaxWidthTest, SkipsWindowsAboveTheNormalLevel) {
  auto alert = std::make_shared<Window>(platform::ui::Rect{0, 0, 200, 480});
  alert->setWindowLevel(platform::ui::kWindowLevelAlert);
  auto normal = std::make_shared<Window>(platform::ui::Rect{0, 0, 375, 480});
  EXPECT_DOUBLE_EQ(ZANPanelDefaultMaxWidth(), 319);
}

// This is the fixture's state before any call: the main view sits in the wrapper and the wrapper
// in the container, with no panel view and no overlay yet.
TEST_F(PanelTest, LoadsTheTreeWithThePanelOffScreenAndUnloaded) {
  EXPECT_EQ(mainController->viewIfLoaded()->superview(), panel->mainWrapperView());
  EXPECT_EQ(panel->mainWrapperView()->superview(), panel->containerView());
  EXPECT_FALSE(panelLoaded());
  EXPECT_EQ(panel->mainOverlayView(), nullptr);
  EXPECT_TRUE(panel->isPanelHidden());
}

// The log pins the order. The panel controller's containment calls come first, then the main and
// panel controllers hear willShowPanel, then the delegate gets willOpen with a 0.225 duration,
// even though this show is not animated.
TEST_F(PanelTest, ShowingLoadsThePanelAtTheLeadingEdgeWithOverlayAndOpensIt) {
  panel->setPanelHidden(false, false);
  ASSERT_TRUE(panelLoaded());
  auto view = panelController->viewIfLoaded();
  EXPECT_EQ(view->superview(), panel->containerView());
  EXPECT_EQ(view->bounds().size.width, kWidth);
  EXPECT_DOUBLE_EQ(panelOffset(), kWidth);
  EXPECT_DOUBLE_EQ(view->frame().minX(), 0);
  EXPECT_FALSE(panel->isPanelHidden());
  ASSERT_NE(panel->mainOverlayView(), nullptr);
  EXPECT_DOUBLE_EQ(panel->mainOverlayView()->alpha(), 1.0);
  EXPECT_DOUBLE_EQ(view->layer()->shadowOpacity(), 0.25);
  // The dismiss target covers the strip of the 320-wide window to the right of the panel. The main
  // view is hidden from accessibility, so assistive navigation meets the panel and the dismiss
  // target but not the main content.
  EXPECT_EQ(panel->dismissTargetView()->frame(), (platform::ui::Rect{kWidth, 0, 320 - kWidth, 480}));
  EXPECT_TRUE(panel->dismissTargetView()->isAccessibilityElement());
  EXPECT_TRUE(mainController->viewIfLoaded()->accessibilityElementsHidden());
  EXPECT_EQ(take(), (panel_test::Log{"panel.willMoveToParent", "panel.viewDidLoad", "panel.willAppear",
                                     "panel.didAppear", "panel.didMoveToParent", "main.willShowPanel", "panel.willShowPanel", "delegate.willOpen 0.225000"}));
}

// A second show while open sends willOpen again, yet the panel controller is added only once, so
// there is a single willMoveToParent.
TEST_F(PanelTest, ShowingTwiceWithoutAnimationOpensTwiceAndLoadsOnce) {
  panel->setPanelHidden(false, false);
  panel->setPanelHidden(false, false);
  const auto calls = take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "delegate.willOpen 0.225000"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "panel.willMoveToParent"), 1);
  EXPECT_DOUBLE_EQ(panelOffset(), kWidth);
}

// The run(0.3) lets the animated open finish before take() empties the log, so only the close's
// calls are checked.
TEST_F(PanelTest, AnimatedCloseUnloadsThePanelAndTellsTheChildrenInOrder) {
  auto extra = std::make_shared<panel_test::ChildController>("extra", log);
  extra->setLog(log);
  mainController->addChildViewController(extra);
  panel->setPanelHidden(false, true);
  run(0.3);
  take();
  panel->setPanelHidden(true, true);
  // The close is logged at once, before any time passes, marked animated and with a 0.2 duration.
  EXPECT_EQ(take(), (panel_test::Log{"delegate.willClose animated 0.200000"}));
  run(0.1);
  // Halfway through the 0.2 close the panel is still in the tree. It is unloaded only after the
  // close ends, 0.3 s in.
  EXPECT_TRUE(panelLoaded()) << "still closing";
  run(0.2);
  EXPECT_FALSE(panelLoaded());
  EXPECT_EQ(panel->mainOverlayView(), nullptr);
  EXPECT_EQ(panelController->viewIfLoaded()->superview(), nullptr);
  EXPECT_FALSE(mainController->viewIfLoaded()->accessibilityElementsHidden());
  const auto calls = take();
  // Only the first three entries are compared: the main controller, then the panel controller,
  // then the child added to the main controller.
  const panel_test::Log notices(calls.begin(), calls.begin() + 3);
  EXPECT_EQ(notices, (panel_test::Log{"main.didHidePanel", "panel.didHidePanel", "extra.didHidePanel"}));
}

// The panel opens without animation and closes with one, so at 0.05 s the close is in flight.
TEST_F(PanelTest, OverlayFadesLaterThanThePanelMovesWhenClosing) {
  panel->setPanelHidden(false, false);
  panel->setPanelHidden(true, true);
  run(0.05);
  // The presentation value is the one on screen mid-animation. The panel has already moved left of
  // kWidth while the overlay is still fully opaque.
  EXPECT_LT(platform::ui::layerValueAs<platform::ui::Transform3D>(
                panelController->view()->layer()->presentationValue("transform"))->affine().tx, kWidth);
  EXPECT_DOUBLE_EQ(*platform::ui::layerValueAs<double>(panel->mainOverlayView()->layer()->presentationValue("opacity")), 1.0)
      << "the fade waits half the close";
  run(0.3);
  EXPECT_TRUE(panel->isPanelHidden());
}

// Edge-only pans begin at x 25 but not at 25.5, and an unrestricted pan begins at 100. Each pass
// closes at once and detaches, so the next case starts from a closed panel with no recogniser.
TEST_F(PanelTest, EdgeOnlyPanStartsWithin25PointsOfTheEdge) {
  struct Case {
    double x;
    bool edgeOnly;
    bool tracks;
  };
  for (const Case& c : {Case{25, true, true}, Case{25.5, true, false}, Case{100, false, true}}) {
    auto main = mainController->view();
    panel->attachPanelSlideGestureRecognizerToView(*main, c.edgeOnly);
    // The finger stays down so the offset can be read, and the lift follows. A 100-point drag
    // moves the panel 100 points.
    drag({c.x, 200}, 100, 0, 0.2, false);
    EXPECT_EQ(panelLoaded(), c.tracks) << "x " << c.x;
    if (c.tracks) { EXPECT_NEAR(panelOffset(), 100, 1e-9) << "x " << c.x; }
    lift({c.x + 100, 200});
    run(0.5);
    panel->setPanelHidden(true, false);
    run(0.5);
    panel->detachPanelSlideGestureRecognizerFromView(*main);
    // Detaching takes the recogniser off the view, so the lookup finds none.
    EXPECT_EQ(ZANPanelViewController::panRecognizerFromView(*main), nullptr);
  }
}

// A pan begins only when its horizontal size is at least its vertical size. A pan of 15 across and
// 16 down never begins, while 15 across with 15 down or 15 up does.
TEST_F(PanelTest, MostlyVerticalPanNeverBeginsEqualMagnitudesDo) {
  struct Case {
    double dx;
    double dy;
    bool tracks;
  };
  for (const Case& c : {Case{15, 16, false}, Case{15, 15, true}, Case{15, -15, true}}) {
    panel->attachPanelSlideGestureRecognizerToView(*mainController->view(), true);
    drag({10, 200}, c.dx, c.dy, 0.05, true, 1);
    EXPECT_EQ(panelLoaded(), c.tracks) << c.dx << "," << c.dy;
    run(0.5);
    panel->setPanelHidden(true, false);
    run(0.5);
    panel->detachPanelSlideGestureRecognizerFromView(*mainController->view());
  }
}

// A release faster than -300 points a second closes whatever the place (1.0 of the width), and
// from 300 up the panel stays open even at 0.1. Between those, the place decides: with width 264
// the mark is 0.6 × 264 = 158.4, so 0.59 closes and 0.6 or 0.61 stays open. Velocities of -300 and
// 299 are not flings.
TEST(ZANPanelReleaseTest, FlingsDecideFirstThenSixtyPercent) {
  struct Case {
    double vx;
    double share;
    bool closes;
  };
  const double width = 264;
  for (const Case& c : {Case{-300.01, 1.0, true}, Case{-300, 0.61, false}, Case{300, 0.1, false},
                        Case{299, 0.59, true}, Case{299, 0.6, false}, Case{0, 0.0, true}, Case{-299, 0.61, false}}) {
    EXPECT_EQ(ZANPanelViewController::panReleaseCloses(c.vx, c.share * width, width), c.closes)
        << "vx " << c.vx << " share " << c.share;
  }
  // Right to left the translation is negative; its size counts.
  EXPECT_FALSE(ZANPanelViewController::panReleaseCloses(0, -0.7 * width, width));
}

// A drag of 60 points in 0.1 s is 600 points a second, past the 300 fling mark, so it opens though
// short. The slow drags of 185 and 150 are expected to fall either side of 60 % of kWidth.
TEST_F(PanelTest, ReleasedPansOpenOrCloseByPlaceAndSpeed) {
  struct Case {
    double dragged;
    double duration;
    bool opens;
  };
  // Slow drags (about 100 to 200 points a second) decide by place; a quick short one by speed.
  for (const Case& c : {Case{185, 2.0, true}, Case{150, 2.0, false}, Case{60, 0.1, true}}) {
    panel->attachPanelSlideGestureRecognizerToView(*mainController->view(), false);
    // This drag lifts the finger itself, so the release rule runs during the following run.
    drag({5, 200}, c.dragged, 0, c.duration, true);
    run(0.5);
    EXPECT_EQ(!panel->isPanelHidden(), c.opens) << "dragged " << c.dragged;
    // A panel released toward closed is unloaded again, not left hidden in the tree.
    EXPECT_EQ(panelLoaded(), c.opens) << "a closed panel unloads";
    panel->setPanelHidden(true, false);
    run(0.5);
    panel->detachPanelSlideGestureRecognizerFromView(*mainController->view());
  }
}

// Dragging 300 points right overshoots full width, yet the offset stays at kWidth and the overlay
// at full alpha.
TEST_F(PanelTest, DragsHoldAtFullWidthAndAtClosed) {
  panel->attachPanelSlideGestureRecognizerToView(*mainController->view(), false);
  drag({5, 200}, 300, 0, 0.3, false);
  EXPECT_DOUBLE_EQ(panelOffset(), kWidth);
  EXPECT_DOUBLE_EQ(panel->mainOverlayView()->alpha(), 1.0);
  lift({305, 200});
  run(0.5);
  // From open, a drag on the overlay back past the closed place stops there.
  drag({300, 200}, -300, 0, 0.3, false);
  EXPECT_DOUBLE_EQ(panelOffset(), 0);
  EXPECT_DOUBLE_EQ(panel->mainOverlayView()->alpha(), 0.0);
  EXPECT_DOUBLE_EQ(panelController->view()->layer()->shadowOpacity(), 0.0);
  ASSERT_FALSE(delegate->deltas.empty());
  // The delegate gets the finger's whole -300 translation, not the offset clamped at 0.
  EXPECT_DOUBLE_EQ(delegate->deltas.back(), -300);
  lift({0, 200});
  run(0.5);
  // Released at the closed place, the panel unloads once the settle has run.
  EXPECT_FALSE(panelLoaded());
}

// A drag of a quarter of the width sets the overlay's alpha to 0.25 and the shadow to 0.125. It
// already swaps the status bar for its picture mid-drag.
TEST_F(PanelTest, ProgressSetsOverlayAndShadow) {
  panel->attachPanelSlideGestureRecognizerToView(*mainController->view(), false);
  drag({5, 200}, kWidth / 4, 0, 0.3, false);
  EXPECT_DOUBLE_EQ(panel->mainOverlayView()->alpha(), 0.25);
  EXPECT_NEAR(panelController->view()->layer()->shadowOpacity(), 0.125, 1e-9);
  EXPECT_TRUE(panel->isStatusBarSnapshotVisible());
  EXPECT_TRUE(platform::ui::Interface::shared().isStatusBarHidden());
}

TEST_F(PanelTest, OverlayTapWaitsForThePanelsPan) {
  panel->setPanelHidden(false, false);
  // The overlay's tap recogniser is found by its type among the overlay's recognisers.
  auto overlay = panel->mainOverlayView();
  std::shared_ptr<platform::ui::GestureRecognizer> tap;
  for (const auto& r : overlay->gestureRecognizers())
    if (std::dynamic_pointer_cast<platform::ui::TapGestureRecognizer>(r)) tap = r;
  ASSERT_NE(tap, nullptr);
  EXPECT_EQ(panel->gestureRecognizerShouldBegin(*tap), true) << "the panel's pan is idle";
  // The drag starts at x 200 and moves the panel's own pan into Changed, which is what makes the
  // tap refuse to begin.
  drag({200, 200}, -30, 0, 0.2, false);
  auto panelPan = ZANPanelViewController::panRecognizerFromView(*panelController->view());
  ASSERT_EQ(panelPan->state(), platform::ui::GestureRecognizerState::Changed);
  EXPECT_EQ(panel->gestureRecognizerShouldBegin(*tap), false);
  lift({170, 200});
  run(0.5);
  // A 30-point drag back leaves the panel open.
  EXPECT_FALSE(panel->isPanelHidden());
  // A tap on the uncovered part closes.
  platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap({300, 300}, now() + 0.01));
  run(0.5);
  EXPECT_TRUE(panel->isPanelHidden());
  EXPECT_FALSE(panelLoaded());
}

// Both kinds close at once with no time run, unload the panel and report an unanimated willClose
// of 0.2.
TEST_F(PanelTest, RotatingOrResizingWhileOpenClosesAtOnceAndUnloads) {
  for (int kind = 0; kind < 2; ++kind) {
    panel->setPanelHidden(false, false);
    take();
    if (kind == 0)
      panel->willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft, 0.3);
    else
      panel->viewWillTransitionToSize({480, 320}, nullptr);
    EXPECT_TRUE(panel->isPanelHidden()) << kind;
    EXPECT_FALSE(panelLoaded()) << kind;
    const auto calls = take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "delegate.willClose 0.200000"), calls.end()) << kind;
  }
}

// While the panel is open, the real status bar is hidden and a 20-point-high picture spanning the
// screen width sits at the top of the main view. A null child for status bar hiding lets the panel
// decide. Closing reverses each of these and hands the choice back to the main controller.
TEST_F(PanelTest, StatusBarIsReplacedByItsPictureWhileOpen) {
  panel->setPanelHidden(false, false);
  EXPECT_TRUE(platform::ui::Interface::shared().isStatusBarHidden());
  EXPECT_TRUE(panel->prefersStatusBarHidden());
  EXPECT_EQ(panel->childViewControllerForStatusBarHidden(), nullptr);
  ASSERT_NE(panel->statusBarSnapshot(), nullptr);
  EXPECT_EQ(panel->statusBarSnapshot()->superview(), mainController->viewIfLoaded());
  EXPECT_EQ(panel->statusBarSnapshot()->frame(), (platform::ui::Rect{0, 0, platform::ui::Screen::main().bounds().size.width, 20}));
  panel->setPanelHidden(true, false);
  EXPECT_FALSE(platform::ui::Interface::shared().isStatusBarHidden());
  EXPECT_FALSE(panel->prefersStatusBarHidden());
  EXPECT_EQ(panel->statusBarSnapshot(), nullptr);
  EXPECT_EQ(panel->childViewControllerForStatusBarHidden(), mainController);
}

TEST_F(PanelTest, EscapeClosesOnlyAnOpenPanel) {
  // When the panel is closed, escape is not handled and returns false.
  EXPECT_FALSE(panel->accessibilityPerformEscape());
  panel->setPanelHidden(false, false);
  // The gesture reaches the controller through its root view.
  EXPECT_TRUE(panel->view()->accessibilityPerformEscape());
  // Escape closes with animation, so time must run before the panel reads as hidden.
  run(0.5);
  EXPECT_TRUE(panel->isPanelHidden());
}

// With the panel open, the replaced main controller leaves the tree and the overlay stays the
// wrapper's last subview, above the new main view. The lookup now answers for the new controller
// only.
TEST_F(PanelTest, ReplacingTheMainControllerKeepsTheOverlayOnTop) {
  panel->setPanelHidden(false, false);
  auto other = platform::ui::testing::RecordingController::make("other", log);
  panel->setMainViewController(other);
  EXPECT_EQ(mainController->parentViewController(), nullptr);
  EXPECT_EQ(mainController->viewIfLoaded()->superview(), nullptr);
  EXPECT_EQ(panel->mainWrapperView()->subviews().back(), panel->mainOverlayView());
  EXPECT_EQ(zan_panelViewController(*other), panel);
  EXPECT_EQ(zan_panelViewController(*mainController), nullptr);
}

// Every strong reference is dropped, the window's root included, after an animated open and close
// with a pan attached. The short run lets pending work finish before the weak pointers are
// checked.
TEST_F(PanelTest, ClosedPanelReleasesItsController) {
  std::weak_ptr<ZANPanelViewController> weakPanel = panel;
  std::weak_ptr<platform::ui::ViewController> weakChild = panelController;
  panel->attachPanelSlideGestureRecognizerToView(*mainController->view(), true);
  panel->setPanelHidden(false, true);
  run(0.3);
  panel->setPanelHidden(true, true);
  run(0.3);
  window->setRootViewController(nullptr);
  panel.reset();
  panelController.reset();
  mainController.reset();
  run(0.1);
  EXPECT_TRUE(weakPanel.expired());
  EXPECT_TRUE(weakChild.expired());
}

// A bundle whose Info.plist lacks the key reads as true, and false or true entries are read as
// written. One folder is rewritten for each case and removed at the end.
TEST(ZANPanelStatusBarAppearanceTest, ReadsTheBundleDescriptionYesWhenAbsent) {
  struct Case {
    const char* entry;
    bool expected;
  };
  const auto folder = std::filesystem::temp_directory_path() / "panel_status_bar_bundle";
  for (const Case& c : {Case{"", true}, Case{"<key>UIViewControllerBasedStatusBarAppearance</key><false/>", false},
                        Case{"<key>UIViewControllerBasedStatusBarAppearance</key><true/>", true}}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                         << "<key>CFBundleIdentifier</key><string>t</string>" << c.entry
                                         << "</dict></plist>\n";
    auto bundle = platform::Bundle::bundleAtPath(folder);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ZANPanelViewController::applicationUsesViewControllerBasedStatusBarAppearance(*bundle), c.expected)
        << c.entry;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST_F(PanelTest, StatusBarFrameChangeAsksForLayout) {
  // Calling layoutIfNeeded first clears any pending layout, so the flag can only come from the
  // notification.
  panel->view()->layoutIfNeeded();
  ASSERT_FALSE(panel->view()->needsLayout());
  platform::NotificationCenter::defaultCenter().post(platform::ui::kApplicationWillChangeStatusBarFrameNotification);
  EXPECT_TRUE(panel->view()->needsLayout());
}

// The post must not load the view of a controller that was never shown.
TEST(ZANPanelNotificationTest, UnloadedControllerIgnoresStatusBarFrameChanges) {
  auto panel = std::make_shared<ZANPanelViewController>();
  platform::NotificationCenter::defaultCenter().post(platform::ui::kApplicationWillChangeStatusBarFrameNotification);
  EXPECT_FALSE(panel->isViewLoaded());
  panel.reset();
  // A controller gone no longer observes.
  platform::NotificationCenter::defaultCenter().post(platform::ui::kApplicationWillChangeStatusBarFrameNotification);
}

}  // namespace
