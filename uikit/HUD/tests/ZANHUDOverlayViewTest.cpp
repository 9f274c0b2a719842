// The HUD overlay on a phone: where the message sits over the keyboard and the bottom offset, the
// notifications it posts for each movement, rotations, touches that pass through, and the show and
// dismiss animations on the animation clock.
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/control/control.h"
#include "uikit/HUD/ZANHUDMessageViewDefault.h"
#include "uikit/HUD/tests/HUDTestSupport.h"

using platform::InfoDictionary;
using platform::infoValue;
using platform::ui::Rect;
using platform::ui::TimingFunction;

namespace {

// The curve's control points, to single precision (the kit's curves are written in it).
void expectCurve(const InfoDictionary& note, double x1, double y1, double x2, double y2) {
  // Fails if the note has no "timingFunction"; an ASSERT here returns only from this helper, and
  // the caller carries on.
  const TimingFunction* curve = infoValue<TimingFunction>(note, "timingFunction");
  ASSERT_TRUE(curve);
  EXPECT_NEAR(curve->controlPoint(1)[0], x1, 1e-6);
  EXPECT_NEAR(curve->controlPoint(1)[1], y1, 1e-6);
  EXPECT_NEAR(curve->controlPoint(2)[0], x2, 1e-6);
  EXPECT_NEAR(curve->controlPoint(2)[1], y2, 1e-6);
}

// The overlay covers the whole window. The view's handler counts only dismissals the user caused.
class ZANHUDOverlayViewTest : public hud_test::HUDTest {
 protected:
  void SetUp() override {
    HUDTest::SetUp();
    overlay = ZANHUDOverlayView::make(window->bounds(), ZANKeyboardWatcher::sharedKeyboardWatcher());
    window->addSubview(overlay);
    view = ZANHUDMessageViewDefault::make<>(ZANHUDMessage::messageWithText("Note saved"),
                                           [this](bool user, std::shared_ptr<ZANHUDMessageAction>) {
                                             userDismissals += user ? 1 : 0;
                                           });
  }
  // Takes the overlay out of the window before the base fixture is torn down.
  void TearDown() override {
    overlay->removeFromSuperview();
    overlay.reset();
    HUDTest::TearDown();
  }

  // Runs layout first so the frame reflects the latest offset or keyboard change.
  Rect messageFrame() const {
    window->layoutIfNeeded();
    return view->convertRect(view->bounds(), window.get());
  }

  std::shared_ptr<ZANHUDOverlayView> overlay;
  std::shared_ptr<ZANHUDMessageViewDefault> view;
  int userDismissals = 0;
};

// The message's bottom sits at the window height minus the larger of the keyboard and the bottom
// offset. An offset of 50 alone gives 617, the 300 keyboard gives 367, and hiding the keyboard
// returns it to 617.
TEST_F(ZANHUDOverlayViewTest, TheMessageSitsAboveTheHigherOfTheKeyboardAndTheOffset) {
  overlay->showHUDView(view, false, {});
  overlay->setBottomOffset(50);
  EXPECT_DOUBLE_EQ(messageFrame().maxY(), 667 - 50);
  hud_test::showKeyboard(300);
  EXPECT_DOUBLE_EQ(ZANKeyboardWatcher::sharedKeyboardWatcher()->keyboardOffset(), 300);
  EXPECT_DOUBLE_EQ(messageFrame().maxY(), 667 - 300);
  hud_test::hideKeyboard(300);
  EXPECT_DOUBLE_EQ(messageFrame().maxY(), 667 - 50);
  // On a phone the message is exactly as wide as the overlay.
  EXPECT_DOUBLE_EQ(messageFrame().width(), 375);
  EXPECT_DOUBLE_EQ(messageFrame().minX(), 0);
}

// The notes are gathered only after the show, so only the offset changes are checked. Those
// changes move the view with no layer animation and post nothing.
TEST_F(ZANHUDOverlayViewTest, TheBottomOffsetMovesTheMessageAtOnceWithoutNotice) {
  overlay->showHUDView(view, false, {});
  hud_test::OverlayNotes notes;
  overlay->setBottomOffset(0);
  overlay->setBottomOffset(80);
  EXPECT_DOUBLE_EQ(messageFrame().maxY(), 667 - 80);
  EXPECT_FALSE(platform::ui::LayerAnimations::existing(*view->layer()) &&
               platform::ui::LayerAnimations::existing(*view->layer())->hasAnimations());
  EXPECT_TRUE(notes.notes.empty());
}

// An animated show posts a single note: the identifier, the final frame at the bottom, a duration
// of 0.15 and the curve (0, 0, 0.2, 1) as a timing function with no "curve" key. The completion
// runs only after the slide, so waiting 0.2 is enough.
TEST_F(ZANHUDOverlayViewTest, EachMovementIsAnnouncedWithItsTiming) {
  hud_test::OverlayNotes notes;
  bool shown = false;
  overlay->showHUDView(view, true, [&] { shown = true; });
  EXPECT_FALSE(shown);
  ASSERT_EQ(notes.notes.size(), 1u);
  const InfoDictionary slide = notes.notes[0];
  EXPECT_EQ(*infoValue<std::string>(slide, "identifier"), "ZantorKitHUD");
  EXPECT_EQ(*infoValue<Rect>(slide, "frame"), (Rect{0, 667 - view->bounds().height(), 375, view->bounds().height()}));
  EXPECT_DOUBLE_EQ(*infoValue<double>(slide, "duration"), 0.15);
  expectCurve(slide, 0, 0, 0.2, 1);
  EXPECT_FALSE(slide.contains("curve"));
  // The slide moves only the layer's translation: the frame is final from the start.
  ASSERT_TRUE(platform::ui::LayerAnimations::existing(*view->layer()));
  EXPECT_TRUE(platform::ui::LayerAnimations::existing(*view->layer())->animationForKey("translation"));
  hud_test::wait(0.2);
  EXPECT_TRUE(shown);

  // A keyboard move's note carries the keyboard's duration and curve number instead of a timing
  // function.
  hud_test::showKeyboard(216, 0.25, 7);
  ASSERT_GE(notes.notes.size(), 2u);
  const InfoDictionary keyboard = notes.notes.back();
  EXPECT_DOUBLE_EQ(*infoValue<double>(keyboard, "duration"), 0.25);
  EXPECT_EQ(*infoValue<int>(keyboard, "curve"), 7);
  EXPECT_FALSE(keyboard.contains("timingFunction"));
  EXPECT_DOUBLE_EQ(infoValue<Rect>(keyboard, "frame")->maxY(), 667 - 216);

  // Dismissing posts a note with a null frame and the curve (0.4, 0, 1, 1). The view stays the HUD
  // until the fade ends, and is then taken out of the view tree.
  const std::size_t before = notes.notes.size();
  bool gone = false;
  overlay->dismissHUDViewAnimated(true, [&] { gone = true; });
  ASSERT_EQ(notes.notes.size(), before + 1);
  const InfoDictionary fade = notes.notes.back();
  EXPECT_TRUE(infoValue<Rect>(fade, "frame")->isNull());
  expectCurve(fade, 0.4, 0, 1, 1);
  EXPECT_EQ(overlay->HUDView(), view);  // still fading
  hud_test::wait(0.2);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(overlay->HUDView());
  EXPECT_FALSE(view->superview());
}

// Replacing the view mid-slide still runs the first completion, by 0.17 s in. The second runs only
// after its own 0.15 slide, so it is absent 0.12 s after its start and present by 0.22 s.
TEST_F(ZANHUDOverlayViewTest, EachSlideRunsItsOwnCompletion) {
  auto next = ZANHUDMessageViewDefault::make<>(ZANHUDMessage::messageWithText("Next"), {});
  std::vector<std::string> ended;
  overlay->showHUDView(view, true, [&] { ended.push_back("first"); });
  hud_test::wait(0.05);
  overlay->showHUDView(next, true, [&] { ended.push_back("next"); });  // replaces the first mid-slide
  hud_test::wait(0.12);
  EXPECT_EQ(ended, (std::vector<std::string>{"first"}));
  hud_test::wait(0.1);
  EXPECT_EQ(ended, (std::vector<std::string>{"first", "next"}));
}

// With no message showing, a keyboard still moves the containing view's bottom up to 667 − 260,
// and nothing is posted.
TEST_F(ZANHUDOverlayViewTest, AKeyboardWithoutAMessageMovesTheContainerSilently) {
  hud_test::OverlayNotes notes;
  hud_test::showKeyboard(260);
  window->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(overlay->containingView()->frame().maxY(), 667 - 260);
  EXPECT_TRUE(notes.notes.empty());
}

// A half turn is announced with a duration of 0.6 and a quarter turn with 0.3, both with curve 0.
// Once hud_test::turn() has run, further layout passes post nothing.
TEST_F(ZANHUDOverlayViewTest, ARotationIsAnnouncedWithItsDuration) {
  overlay->showHUDView(view, false, {});
  const struct {
    platform::ui::InterfaceOrientation to;
    double duration;
  } turns[] = {{platform::ui::InterfaceOrientation::PortraitUpsideDown, 0.6},  // half turn
               {platform::ui::InterfaceOrientation::LandscapeLeft, 0.3},
               {platform::ui::InterfaceOrientation::Portrait, 0.3}};
  for (const auto& t : turns) {
    hud_test::OverlayNotes notes;
    platform::ui::Interface::shared().setStatusBarOrientation(t.to);
    overlay->setNeedsLayout();
    window->layoutIfNeeded();
    ASSERT_FALSE(notes.notes.empty());
    const auto& note = notes.notes.back();
    EXPECT_DOUBLE_EQ(*infoValue<double>(note, "duration"), t.duration);
    EXPECT_EQ(*infoValue<int>(note, "curve"), 0);
    // After the rotation, layout passes say nothing more.
    hud_test::turn();
    notes.notes.clear();
    overlay->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_TRUE(notes.notes.empty());
  }
}

// Points outside the message reach the control beneath it, while points inside hit the view's
// container view. Once the HUD view is cleared, the same point reaches the control again.
TEST_F(ZANHUDOverlayViewTest, TouchesOutsideTheMessagePassThrough) {
  auto below = std::make_shared<platform::ui::Control>(window->bounds());
  window->insertSubview(below, 0);
  overlay->showHUDView(view, false, {});
  const Rect message = messageFrame();
  EXPECT_EQ(window->hitTest({100, 100}), below);
  EXPECT_EQ(window->hitTest({100, message.midY()}), view->containerView());
  overlay->setHUDView(nullptr);
  EXPECT_EQ(window->hitTest({100, message.midY()}), below);
}

// Escape reports false while no message is shown. With one shown, escape returns true and
// dismisses it as the user's doing, so the count becomes 1.
TEST_F(ZANHUDOverlayViewTest, TheEscapeGestureEndsTheMessageAsTheUsersDoing) {
  EXPECT_FALSE(overlay->accessibilityPerformEscape());
  overlay->showHUDView(view, false, {});
  EXPECT_TRUE(overlay->accessibilityPerformEscape());
  EXPECT_EQ(userDismissals, 1);
}

}  // namespace
