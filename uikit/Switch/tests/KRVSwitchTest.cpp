/*
 * Tests the switch control: its fixed 36 by 27 size, where the thumb sits at each end of its
 * track, and when drags and taps turn it on or off. It checks that a value change is reported only
 * once the thumb's move ends, and never for a state set by code. It also covers accessibility
 * values, traits and hints, and the colours that themes and colour groups give, plus the texts
 * returned for the switch string ids. Each test gets a fresh switch that is laid out in the
 * window, and every value-changed event is counted in `changes`.
 */
#include "uikit/Switch/KRVSwitch.h"

#include <gtest/gtest.h>

#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Switch/ZANResourcesSwitch.h"

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::TouchSequence;

namespace {

// Each test adds one switch to the window and lays it out before any frame is read. TearDown
// advances the clock one second so that any thumb move still running can finish.
class SwitchTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    control = KRVSwitch::switchControl();
    window->addSubview(control);
    window->layoutIfNeeded();
    // The target is a lambda rather than an object, so the count rises once for each value-changed
    // event the switch sends.
    control->addTarget(nullptr, [this](platform::ui::Control&, const platform::ui::Event*) { ++changes; },
                       platform::ui::kControlEventValueChanged);
  }
  void TearDown() override {
    // One second is longer than any 0.3 second move used below, so no animation is still running
    // when the touch fixture is torn down.
    clock().advance(1);
    TouchTest::TearDown();
  }
  double now() const { return clock().now(); }
  // A drag that begins once the finger has moved the pan's 10 points from the off thumb (x = 10),
  // then carries the thumb `carried` points further.
  void dragThumb(double carried) {
    TouchSequence drag;
    double t = now() + 0.01;
    drag.began(0, {10, 13.5}, t);
    // Each move is one point further and 0.01 s later than the last. With carried = 7 the finger
    // goes from 11 to 27, which is 17 moves, and the last ten points carry the thumb.
    for (double x = 11; x <= 20 + carried; x += 1) drag.moved(0, {x, 13.5}, t += 0.01);
    // The touch ends where the last move was, so the end adds no distance to the drag.
    drag.ended(0, {20 + carried, 13.5}, t + 0.01);
    platform::ui::injectTouches(*window, drag);
  }

  std::shared_ptr<KRVSwitch> control;
  int changes = 0;
};

TEST_F(SwitchTest, ASwitchIs36By27WhateverItIsOffered) {
  // The frame's size already matches what sizeThatFits returns. The loop then shows the offered
  // size is ignored, whether it is zero, large, or taller than wide.
  EXPECT_EQ(control->frame(), (Rect{0, 0, 36, 27}));
  for (auto size : {platform::ui::Size{0, 0}, platform::ui::Size{500, 500}, platform::ui::Size{10, 90}})
    EXPECT_EQ(control->sizeThatFits(size), (platform::ui::Size{36, 27}));
}

TEST_F(SwitchTest, TheThumbSitsAtEitherEndOfARoundedTrackThroughItsMiddle) {
  EXPECT_EQ(control->thumbTrack()->thumbPosition(), (Point{10, 13.5}));
  // The track is 14 tall in a 27 tall control, so it starts at y = (27 - 14) / 2 = 6.5. Its mask's
  // corner radius of 7 is half the track's height, which makes the ends round.
  EXPECT_EQ(control->thumbTrack()->trackView()->frame(), (Rect{0, 6.5, 36, 14}));
  EXPECT_EQ(control->thumbTrack()->trackMaskLayer()->path(), platform::ui::Path::roundedRect({0, 0, 36, 14}, 7));
  control->setOn(true);
  // Thumb centres of 10 and 26 give 16 points of travel, so the middle is at 18. This is the
  // threshold the drag test uses.
  EXPECT_EQ(control->thumbTrack()->thumbPosition(), (Point{26, 13.5}));
}

TEST_F(SwitchTest, ADragTurnsItOnOnlyOnceTheThumbPassesTheMiddle) {
  dragThumb(7);  // thumb centre at 17
  // Ending at 17, short of 18, the thumb goes back to off, and nothing is reported.
  clock().advance(0.3);
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(changes, 0);

  dragThumb(9);  // thumb centre at 19: past 18, it jumps to the on end
  // The value is already 1 once the drag ends, but the change event waits until the move finishes,
  // 0.3 s later.
  EXPECT_EQ(control->thumbTrack()->value(), 1);
  EXPECT_EQ(changes, 0);  // reported after the final move
  clock().advance(0.3);
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(changes, 1);
}

TEST_F(SwitchTest, ATapFlipsAnEnabledSwitchOnceAfterTheMove) {
  platform::ui::injectTouches(*window, TouchSequence::tap({12, 13.5}, now() + 0.01));  // on the thumb itself
  EXPECT_EQ(changes, 0);
  clock().advance(0.3);
  EXPECT_TRUE(control->isOn());
  EXPECT_EQ(changes, 1);
  // y = 36 is below the switch's 27 point height, yet the tap still reaches it and flips it back.
  platform::ui::injectTouches(*window, TouchSequence::tap({30, 36}, now() + 0.01));  // below, in the touch band
  clock().advance(0.3);
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(changes, 2);

  control->setEnabled(false);
  // Once the switch is disabled, a tap at its exact middle changes neither its state nor the
  // count.
  platform::ui::injectTouches(*window, TouchSequence::tap({18, 13.5}, now() + 0.01));
  clock().advance(0.3);
  EXPECT_FALSE(control->isOn());
  EXPECT_EQ(changes, 2);
}

TEST_F(SwitchTest, SettingTheStateByCodeSendsNothingAndAccessibilityFollowsAtOnce) {
  EXPECT_EQ(control->accessibilityValue(), "Off");
  // With the second argument true, accessibilityValue reads On before the clock moves at all, and
  // no event is sent after the move.
  control->setOn(true, true);
  EXPECT_EQ(control->accessibilityValue(), "On");
  clock().advance(0.3);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(control->isOn());
}

TEST_F(SwitchTest, ADisabledSwitchSaysSoAndLosesItsHint) {
  using namespace platform::ui;
  EXPECT_EQ(control->accessibilityTraits() & kAccessibilityTraitButton, kAccessibilityTraitButton);
  EXPECT_EQ(control->accessibilityHint(), "Double-tap to switch");
  control->setEnabled(false);
  // While the switch is disabled it adds the not-enabled trait and its hint is removed. Enabling
  // it again restores both.
  EXPECT_NE(control->accessibilityTraits() & kAccessibilityTraitNotEnabled, 0u);
  EXPECT_EQ(control->accessibilityHint(), std::nullopt);
  control->setEnabled(true);
  EXPECT_EQ(control->accessibilityTraits() & kAccessibilityTraitNotEnabled, 0u);
  EXPECT_EQ(control->accessibilityHint(), "Double-tap to switch");
  EXPECT_TRUE(control->isAccessibilityElement());
}

TEST_F(SwitchTest, TheMoveAfterATapIsMarkedAsUpdatingFrequently) {
  platform::ui::injectTouches(*window, TouchSequence::tap({18, 13.5}, now() + 0.01));
  // The updates-frequently trait is set only for the 0.3 s of the thumb's move after the tap, and
  // is cleared once the move ends.
  EXPECT_NE(control->accessibilityTraits() & platform::ui::kAccessibilityTraitUpdatesFrequently, 0u);
  clock().advance(0.3);
  EXPECT_EQ(control->accessibilityTraits() & platform::ui::kAccessibilityTraitUpdatesFrequently, 0u);
}

TEST_F(SwitchTest, ThemesGiveTheOffAndDisabledColours) {
  const auto grey = KRVColorGroup::greyColors();
  auto& track = *control->thumbTrack();
  EXPECT_EQ(track.thumbOffColor(), grey->colorWithTone(0));
  EXPECT_EQ(track.trackDisabledColor(), (platform::ui::Color{0, 0, 0, 0.12}));
  // The default theme uses tone 0 of the grey group for the off thumb. The dark theme switches to
  // tone 4, and its off track is white at 0.30 alpha.
  control->setTheme(KRVSwitchThemeDark);
  EXPECT_EQ(track.thumbOffColor(), grey->colorWithTone(4));
  EXPECT_EQ(track.trackOffColor(), platform::ui::Color::white(1, 0.30));
  // An unknown theme number such as 7 is stored as given, but it leaves the dark theme's colours
  // in place.
  control->setTheme(7);
  EXPECT_EQ(control->theme(), 7u);
  EXPECT_EQ(track.thumbOffColor(), grey->colorWithTone(4));  // unchanged
  // Off, the thumb shows the off colour; the track's "on" colour is the group's at half alpha.
  EXPECT_EQ(track.thumbView()->backgroundColor(), grey->colorWithTone(4));
  EXPECT_EQ(track.trackOnColor(), KRVColorGroup::zantorBlueColors()->regularColor()->withAlpha(0.5));
  // Passing a null colour group makes the switch fall back to the blue group.
  control->setColorGroup(nullptr);
  EXPECT_EQ(control->colorGroup(), KRVColorGroup::zantorBlueColors());
}

TEST(ZANResourcesSwitch, TextsOfTheThreeIdsOnly) {
  // Ids 0 and 2 give texts, while 3 and the negative id -1 give no text at all.
  EXPECT_EQ(ZANResourcesSwitch::switchStringForId(0), "Off");
  EXPECT_EQ(ZANResourcesSwitch::switchStringForId(2), "On");
  EXPECT_EQ(ZANResourcesSwitch::switchStringForId(3), std::nullopt);
  EXPECT_EQ(ZANResourcesSwitch::switchStringForId(-1), std::nullopt);
}

}  // namespace
