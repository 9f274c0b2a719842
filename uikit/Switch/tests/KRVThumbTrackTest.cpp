/*
 * Tests the thumb track control on a 212 by 24 track. It covers how values map to thumb positions,
 * snapping to a number of discrete values, and which changes are reported. Values set by code are
 * never reported, while taps and drags report either along the way or once after the final move.
 * The delegate records every value it is asked about, jumped to, or animated to. The fixture
 * stores the value at each value-changed event and counts touch-ups and cancels. Other tests cover
 * cancelling, animation through the filled-track anchor, the filled layer's frame, layout-deferred
 * shape settings, extended hit areas and ink.
 */
#include "uikit/Switch/KRVThumbTrack.h"

#include <gtest/gtest.h>

#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::TouchSequence;

namespace {

class RecordingThumbDelegate : public KRVThumbTrackDelegate {
 public:
  // When allowJumps holds no value, the delegate answers nullopt. The later test shows the track
  // then lets the tap through, the same as if it had said yes.
  std::optional<bool> thumbTrackShouldJumpToValue(KRVThumbTrack&, double value) override {
    asked.push_back(value);
    return allowJumps;
  }
  void thumbTrackWillJumpToValue(KRVThumbTrack&, double value) override { jumps.push_back(value); }
  void thumbTrackDidAnimateToValue(KRVThumbTrack&, double value) override { animated.push_back(value); }
  std::optional<bool> allowJumps;
  std::vector<double> asked, jumps, animated;
};

class ThumbTrackTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    // The track is 24 tall, so the thumb's centre sits at y = 12 in every position check.
    track = KRVThumbTrack::make({0, 0, 212, 24});
    window->addSubview(track);
    window->layoutIfNeeded();
    // Reading track->value() inside the target records the value the track held when it sent each
    // event.
    track->addTarget(nullptr, [this](platform::ui::Control&, const platform::ui::Event*) { events.push_back(track->value()); },
                     platform::ui::kControlEventValueChanged);
    track->addTarget(nullptr, [this](platform::ui::Control&, const platform::ui::Event*) { ++touchUps; },
                     platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
    track->addTarget(nullptr, [this](platform::ui::Control&, const platform::ui::Event*) { ++cancels; },
                     platform::ui::kControlEventTouchCancel);
    track->setDelegate(delegate);
  }
  void TearDown() override {
    clock().advance(1);
    TouchTest::TearDown();
  }
  double now() const { return clock().now(); }

  std::shared_ptr<KRVThumbTrack> track;
  std::shared_ptr<RecordingThumbDelegate> delegate = std::make_shared<RecordingThumbDelegate>();
  std::vector<double> events;
  int touchUps = 0;
  int cancels = 0;
};

TEST_F(ThumbTrackTest, PositionsAndValuesMapAlongTheThumbsTravel) {
  // 212 wide with a thumb of radius 6: 200 points of travel from x = 6.
  EXPECT_EQ(track->thumbPanRange(), 200);
  // Travel starts at x = 6 and is 200 long, so a value of 0.25 puts the thumb at 6 + 0.25 × 200 =
  // 56, at y = 12.
  EXPECT_EQ(track->thumbPositionForValue(0.25), (Point{56, 12}));
  // The value 7 is first clamped to the maximum of 1, which gives 6 + 200 = 206.
  EXPECT_EQ(track->thumbPositionForValue(7), (Point{206, 12}));  // clamped
  // x = 106 gives (106 - 6) / 200 = 0.5. The point's y of 90 does not affect the value.
  EXPECT_EQ(track->valueForThumbPosition({106, 90}), 0.5);
  EXPECT_EQ(track->valueForThumbPosition({-50, 0}), 0);
  track->setMinimumValue(1);
  track->setMaximumValue(1);
  track->setValue(1);
  // When the minimum and maximum are both 1, the range has zero width, and the thumb sits at the
  // start of its travel.
  EXPECT_EQ(track->thumbPosition().x, 6);  // a degenerate range sits at the start
}

TEST_F(ThumbTrackTest, TwoDiscreteValuesSnapAtTheMiddleRoundingHalfUp) {
  track->setNumDiscreteValues(2);
  // With two values the track snaps to 0 or 1 at the midpoint, and exactly 0.5 rounds up. Values
  // outside the range, such as -3 and 9, clamp to the nearer end.
  const std::pair<double, double> cases[] = {{0.49, 0}, {0.5, 1}, {0.51, 1}, {-3, 0}, {9, 1}};
  for (auto [given, snapped] : cases) {
    track->setValue(given);
    EXPECT_EQ(track->value(), snapped) << given;
  }
  track->setNumDiscreteValues(5);
  track->setValue(0.3);
  // Five values means steps of 0.25, so 0.3 snaps to the nearest step, 0.25.
  EXPECT_EQ(track->value(), 0.25);
}

TEST_F(ThumbTrackTest, ValuesSetByCodeAreNeverReported) {
  // An animated set by code still tells the delegate it will jump to 0.7, but no target ever hears
  // of it.
  track->setValue(0.7, true);
  clock().advance(1);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(delegate->jumps, (std::vector<double>{0.7}));
}

TEST_F(ThumbTrackTest, ATapOnATwoValueTrackGoesToTheOtherEndAndReportsAfterTheMove) {
  track->setNumDiscreteValues(2);
  // The thumb's centre is at 6 with radius 6, so x = 30 is clear of it. On a two-value track the
  // tap goes to the far end, and the value is 1 straight away.
  platform::ui::injectTouches(*window, TouchSequence::tap({30, 12}, now() + 0.01));  // near the start, off the thumb
  EXPECT_EQ(track->value(), 1);
  EXPECT_TRUE(events.empty());  // the move runs first
  clock().advance(0.3);
  EXPECT_EQ(events, (std::vector<double>{1}));
  EXPECT_EQ(delegate->animated, (std::vector<double>{1}));
  EXPECT_NEAR(track->thumbPosition().x, 206, 1e-9);
}

TEST_F(ThumbTrackTest, TapsOnTheThumbOrRefusedByTheDelegateDoNothing) {
  // x = 8 lies inside the thumb, so by default this tap is ignored.
  platform::ui::injectTouches(*window, TouchSequence::tap({8, 12}, now() + 0.01));  // on the thumb
  clock().advance(0.3);
  EXPECT_EQ(track->value(), 0);
  track->setTapsAllowedOnThumb(true);
  delegate->allowJumps = false;
  // The tap at x = 106 asks the delegate about a jump to 0.5. Once the delegate refuses, the value
  // stays at 0.
  platform::ui::injectTouches(*window, TouchSequence::tap({106, 12}, now() + 0.01));
  clock().advance(0.3);
  EXPECT_EQ(track->value(), 0);
  EXPECT_EQ(delegate->asked.back(), 0.5);
  delegate->allowJumps = std::nullopt;  // not implemented: the tap goes through
  platform::ui::injectTouches(*window, TouchSequence::tap({106, 12}, now() + 0.01));
  clock().advance(0.3);
  EXPECT_EQ(track->value(), 0.5);
  EXPECT_EQ(events, (std::vector<double>{0.5}));
}

TEST_F(ThumbTrackTest, ADragReportsAsItGoesOrOnlyAtTheEndWithoutContinuousEvents) {
  // The finger takes the thumb (at x = 6) far to the right: the thumb follows it to the end.
  platform::ui::injectTouches(*window, TouchSequence::drag({6, 12}, {306, 12}, now() + 0.01, 0.2, 30));
  EXPECT_EQ(track->value(), 1);
  // Continuous update events are on by default, so several values are reported while the drag is
  // still moving.
  EXPECT_GT(events.size(), 2u);  // reported on the way
  EXPECT_EQ(events.back(), 1);
  EXPECT_EQ(touchUps, 1);
  EXPECT_FALSE(track->isTrackingTouches());

  events.clear();
  track->setContinuousUpdateEvents(false);
  // This drag runs from the far end to well past the start. Without continuous events the value is
  // already 0 at the end, but it is reported only once the settling move is over.
  platform::ui::injectTouches(*window, TouchSequence::drag({206, 12}, {-100, 12}, now() + 0.01, 0.2, 30));
  EXPECT_EQ(track->value(), 0);
  EXPECT_TRUE(events.empty());
  clock().advance(0.3);
  EXPECT_EQ(events, (std::vector<double>{0}));  // once, after the final move

  // Up and down without moving the thumb across: nothing new to report.
  events.clear();
  // A purely vertical drag at the thumb's x leaves the value unchanged, so nothing is reported. It
  // still ends with a touch-up, which makes the third one counted.
  platform::ui::injectTouches(*window, TouchSequence::drag({6, 12}, {6, 60}, now() + 0.01, 0.2, 6));
  clock().advance(0.3);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(touchUps, 3);
}

TEST_F(ThumbTrackTest, ACancelledDragSendsTouchCancelAndSettlesTheThumb) {
  TouchSequence drag;
  // The sequence never ends the touch, so the track is still tracking when the touches are
  // cancelled.
  drag.began(0, {6, 12}, now() + 0.01).moved(0, {30, 12}, now() + 0.05).moved(0, {56, 12}, now() + 0.1);
  platform::ui::injectTouches(*window, drag);
  EXPECT_TRUE(track->isTrackingTouches());
  platform::ui::cancelAllTouches();
  EXPECT_FALSE(track->isTrackingTouches());
  EXPECT_EQ(cancels, 1);
  // A cancel sends touch-cancel instead of a touch-up, and the track stops tracking.
  EXPECT_EQ(touchUps, 0);
}

TEST_F(ThumbTrackTest, AnAnimatedMoveAcrossTheAnchorStopsThereForItsShareOfTheTime) {
  track->setMinimumValue(-1);
  track->setFilledTrackAnchorValue(0);
  // The range now runs from -1 to 1, with the anchor at 0, and the value starts at -0.5.
  track->setValue(-0.5);
  bool done = false;
  track->setValue(1, true, false, [&](bool) { done = true; });
  EXPECT_EQ(track->value(), 0);  // first to the anchor
  // From -0.5 to 1 is 1.5 of value, and the leg to the anchor is 0.5 of it. Advancing just past
  // 0.25 × 0.5 / 1.5 s ends that leg and shows the final value.
  clock().advance(0.25 * 0.5 / 1.5 + 0.01);
  EXPECT_EQ(track->value(), 1);
  EXPECT_FALSE(done);
  clock().advance(0.25);
  // The completion runs only when the whole move is over, not when the first leg reaches the
  // anchor.
  EXPECT_TRUE(done);
  EXPECT_NEAR(track->thumbPosition().x, 206, 1e-9);
  // A move made at once keeps its value at once.
  track->setValue(-1);
  EXPECT_EQ(track->value(), -1);
}

TEST_F(ThumbTrackTest, TheFilledPartRunsFromTheTracksStartToTheThumb) {
  track->setValue(0.5);
  // At 0.5 the thumb is at x = 106, and the filled layer runs from 0 to there. The 2 point track
  // is centred in the 24 point height, at y = (24 - 2) / 2 = 11.
  EXPECT_EQ(track->trackOnLayer()->frame(), (Rect{0, 0, 106, 2}));
  EXPECT_EQ(track->trackView()->frame(), (Rect{0, 11, 212, 2}));
}

TEST_F(ThumbTrackTest, ShapeSettingsShowAfterTheNextLayout) {
  track->setTrackHeight(8);
  track->setTrackEndsAreRounded(true);
  // Setting a new height and rounded ends changes nothing until the next layout.
  EXPECT_EQ(track->trackView()->frame().height(), 2);
  track->setNeedsLayout();
  track->layoutIfNeeded();
  // After layout the 8 point track sits at y = (24 - 8) / 2 = 8. Its mask is rounded with a radius
  // of 4, half the height.
  EXPECT_EQ(track->trackView()->frame(), (Rect{0, 8, 212, 8}));
  EXPECT_EQ(track->trackMaskLayer()->path(), platform::ui::Path::roundedRect({0, 0, 212, 8}, 4));
}

TEST_F(ThumbTrackTest, TheControlAndTheThumbAnswerTouchesBeyondTheirEdges) {
  auto tall = KRVThumbTrack::make({0, 0, 100, 27});
  // The control accepts touches up to 10.5 points beyond its edges, above and to the left, and not
  // beyond that.
  EXPECT_TRUE(tall->pointInside({50, -10.5}));
  EXPECT_FALSE(tall->pointInside({50, -10.6}));
  EXPECT_TRUE(tall->pointInside({-10.5, 13}));
  tall->setThumbRadius(10);
  // With a radius of 10, the thumb view itself takes a touch at x = -14 in its own coordinates,
  // but not at -14.1.
  EXPECT_TRUE(tall->thumbView()->pointInside({-14, 10}));
  EXPECT_FALSE(tall->thumbView()->pointInside({-14.1, 10}));
}

TEST_F(ThumbTrackTest, TheThumbShowsInkUnderTheFingerOnlyWhileInkIsWanted) {
  // A press held on the thumb leaves one ripple in the unbounded style. The clock advance after
  // the cancel clears the way before the next press.
  const auto& ink = track->touchController()->defaultInkView()->inkLayer();
  TouchSequence press;
  press.began(0, {6, 12}, now() + 0.01).stationary(0, {6, 12}, now() + 0.05);
  inject(press);
  EXPECT_EQ(ink.ripples().size(), 1u);
  EXPECT_EQ(track->touchController()->defaultInkView()->inkStyle(), KRVInkStyleUnbounded);
  platform::ui::cancelAllTouches();
  clock().advance(1);

  track->setShouldDisplayInk(false);
  TouchSequence again;
  again.began(0, {6, 12}, now() + 0.01).stationary(0, {6, 12}, now() + 0.05);
  inject(again);
  // Once setShouldDisplayInk(false) is set, the same press on the thumb leaves no ripple.
  EXPECT_TRUE(ink.ripples().empty());
}

}  // namespace
