// The status bar shifter on the animation clock, with the process clock set to a chosen second of
// the minute.
#include "components/FlexibleHeader/PVXStatusBarShifter.h"

#include <gtest/gtest.h>

#include "components/FlexibleHeader/tests/FlexibleHeaderTestSupport.h"
#include "platform/ui/window/interface.h"
#include "platform/ui/window/status_bar.h"

using platform::ui::Rect;
using platform::ui::View;

namespace {

// Records what the shifter asks of its delegate and shows the pictures in a host view.
class RecordingDelegate : public PVXStatusBarShifterDelegate {
 public:
  // The host is 375 points wide, the same width the tests expect for the status bar picture; each
  // picture is added here so that a dropped picture shows up as a null superview.
  std::shared_ptr<View> host = std::make_shared<View>(Rect{0, 0, 375, 76});
  // Counts the shifter's appearance update requests: a shift out and back costs two, one to hide
  // the real status bar and one to show it again.
  int appearanceUpdates = 0;
  std::vector<std::shared_ptr<View>> pictures;

  // The realStatusBarHidden() checks in these tests depend on this call: the shared interface's
  // hidden flag changes only when the shifter asks for an update.
  void statusBarShifterNeedsStatusBarAppearanceUpdate(PVXStatusBarShifter& shifter) override {
    ++appearanceUpdates;
    // As a controller would: the system reads the preference again.
    platform::ui::Interface::shared().setStatusBarHidden(shifter.prefersStatusBarHidden());
  }
  // Each picture is recorded in order, so pictures.size() counts how many the shifter has taken,
  // even after earlier ones have been removed from the host.
  void statusBarShifter(PVXStatusBarShifter&, const std::shared_ptr<View>& view) override {
    pictures.push_back(view);
    host->addSubview(view);
  }
};

// Each test gets a new shifter wired to a new recording delegate; setSecondOfMinute and the
// animation clock come from ClockTest.
class StatusBarShifterTest : public flexible_header_test::ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    shifter->setDelegate(delegate);
  }
  bool realStatusBarHidden() const { return platform::ui::Interface::shared().isStatusBarHidden(); }

  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  // Held by unique_ptr so that one test can destroy the shifter in the middle of the test.
  std::unique_ptr<PVXStatusBarShifter> shifter = std::make_unique<PVXStatusBarShifter>();
};

// Offset 10 leads to the snapshot state and one clipping 375x20 container holding the picture.
// Offset 0 then restores the real status bar, takes the container out of the host, clears the
// replica view and shows the real bar.
TEST_F(StatusBarShifterTest, AFirstShiftTakesAPictureOfTheStatusBarStripAndHidesTheRealOne) {
  shifter->setOffset(10);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateSnapshot);
  ASSERT_EQ(delegate->pictures.size(), 1u);
  const auto& container = delegate->pictures[0];
  EXPECT_EQ(container->frame(), (Rect{0, 0, 375, 20}));
  EXPECT_TRUE(container->clipsToBounds());
  ASSERT_EQ(container->subviews().size(), 1u);
  // A copy of the 20-point strip only, never of the whole screen.
  EXPECT_EQ(container->subviews()[0]->bounds(), (Rect{0, 0, 375, 20}));
  EXPECT_TRUE(shifter->prefersStatusBarHidden());
  EXPECT_TRUE(realStatusBarHidden());

  shifter->setOffset(0);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateRealStatusBar);
  EXPECT_EQ(container->superview(), nullptr);
  EXPECT_EQ(shifter->statusBarReplicaView(), nullptr);
  EXPECT_FALSE(realStatusBarHidden());
  // One update to hide the real bar at offset 10 and one to show it again at offset 0.
  EXPECT_EQ(delegate->appearanceUpdates, 2);
}

// Only the first move away from zero takes a picture and hides the bar: offsets 5, 15 and 40 give
// one picture and one update.
TEST_F(StatusBarShifterTest, FurtherShiftsKeepTheOnePicture) {
  shifter->setOffset(5);
  shifter->setOffset(15);
  shifter->setOffset(40);
  EXPECT_EQ(delegate->pictures.size(), 1u);
  EXPECT_EQ(delegate->appearanceUpdates, 1);
}

// With snapshotting off, an offset of 10 is under the 20-point strip, so nothing is pictured and
// the real bar stays shown. At an offset of 20 it is hidden, checked after 0.2 seconds of the
// clock.
TEST_F(StatusBarShifterTest, WithoutSnapshottingTheRealStatusBarStaysUntilTheHeaderCoversItsHeight) {
  shifter->setSnapshottingEnabled(false);
  shifter->setOffset(10);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateInvalid);
  EXPECT_TRUE(delegate->pictures.empty());
  EXPECT_FALSE(realStatusBarHidden());

  shifter->setOffset(20);
  kit_test::wait(0.2);
  EXPECT_TRUE(realStatusBarHidden());
  EXPECT_TRUE(delegate->pictures.empty());

  shifter->setOffset(0);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateRealStatusBar);
  EXPECT_FALSE(realStatusBarHidden());
}

// The picture's life is the rest of the current minute, with a floor of three seconds. At second
// 58 only 2 seconds remain, so it is raised to 3; at second 10 it is 50. After the picture goes
// stale the real bar comes back at offset 10, but stays hidden at offset 25, past the 20-point
// strip.
TEST_F(StatusBarShifterTest, APictureGoesStaleAtTheNextMinuteButLivesAtLeastThreeSeconds) {
  struct Case {
    int second;
    double validity;
    double offset;
    bool hiddenAfterwards;
  };
  for (const Case& c : {Case{58, 3, 10, false}, Case{10, 50, 10, false}, Case{10, 50, 25, true}}) {
    SCOPED_TRACE(testing::Message() << "second " << c.second << ", offset " << c.offset);
    setSecondOfMinute(c.second);
    // These shadow the fixture's members and are made after the clock is set, so that each case's
    // timer starts at its chosen second.
    auto shifter = std::make_unique<PVXStatusBarShifter>();
    auto delegate = std::make_shared<RecordingDelegate>();
    shifter->setDelegate(delegate);
    shifter->setOffset(c.offset);
    EXPECT_DOUBLE_EQ(shifter->secondsRemainingInMinute(), c.validity);

    // Checked 0.1 seconds before the end of the picture's life, then 0.1 seconds after it.
    kit_test::wait(c.validity - 0.1);
    EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateSnapshot);
    ASSERT_EQ(delegate->pictures.size(), 1u);
    EXPECT_NE(delegate->pictures[0]->superview(), nullptr);

    kit_test::wait(0.2);
    EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateInvalid);
    EXPECT_EQ(delegate->pictures[0]->superview(), nullptr);
    EXPECT_EQ(realStatusBarHidden(), c.hiddenAfterwards);

    // A stale picture is not taken again while the header stays shifted.
    shifter->setOffset(c.offset + 1);
    EXPECT_EQ(delegate->pictures.size(), 1u);
    // Clears the shared hidden flag, so that the offset 25 case does not carry over into the next
    // iteration.
    platform::ui::Interface::shared().reset();
  }
}

// A picture that has been moved off y = 0 (here to y = 5) no longer matches the strip, so the next
// offset drops it and leaves the invalid state.
TEST_F(StatusBarShifterTest, AMovedPictureIsDroppedAtTheNextOffset) {
  shifter->setOffset(10);
  ASSERT_EQ(delegate->pictures.size(), 1u);
  delegate->pictures[0]->setFrame(Rect{0, 5, 375, 20});
  shifter->setOffset(12);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateInvalid);
  EXPECT_EQ(delegate->pictures[0]->superview(), nullptr);
}

// Even at offset 30, past the strip, a double-height bar gets no picture and no update request,
// and the real bar stays shown.
TEST_F(StatusBarShifterTest, ADoubleHeightStatusBarIsNeverPictured) {
  platform::ui::StatusBar::shared().setDoubleHeight(true);
  shifter->setOffset(10);
  shifter->setOffset(30);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateRealStatusBar);
  EXPECT_TRUE(delegate->pictures.empty());
  EXPECT_EQ(delegate->appearanceUpdates, 0);
  EXPECT_FALSE(realStatusBarHidden());
}

// Disabling removes the picture and shows the real bar. While disabled, an offset takes no
// picture, and enabling alone takes none either; only the next offset takes a second one.
TEST_F(StatusBarShifterTest, DisablingDropsThePictureAndEnablingWaitsForTheNextOffset) {
  shifter->setOffset(10);
  ASSERT_EQ(delegate->pictures.size(), 1u);
  shifter->setEnabled(false);
  kit_test::wait(0.2);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateRealStatusBar);
  EXPECT_EQ(delegate->pictures[0]->superview(), nullptr);
  EXPECT_FALSE(realStatusBarHidden());

  shifter->setOffset(10);  // ignored while disabled
  EXPECT_EQ(delegate->pictures.size(), 1u);

  shifter->setEnabled(true);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateRealStatusBar);
  EXPECT_EQ(delegate->pictures.size(), 1u);
  shifter->setOffset(10);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateSnapshot);
  EXPECT_EQ(delegate->pictures.size(), 2u);
}

// Destroying the shifter removes its picture at once. The wait of 61 seconds is longer than a
// whole minute, the longest a picture can live, so a timer left behind would have fired by then.
TEST_F(StatusBarShifterTest, AReleasedShifterTakesItsPictureAlongAndItsTimerNeverFires) {
  shifter->setOffset(10);
  ASSERT_EQ(delegate->pictures.size(), 1u);
  const int updates = delegate->appearanceUpdates;
  shifter.reset();
  EXPECT_EQ(delegate->pictures[0]->superview(), nullptr);
  kit_test::wait(61);
  EXPECT_EQ(delegate->appearanceUpdates, updates);
}

// With an empty delegate, the shifter still builds the replica and prefers a hidden bar; nothing
// hosts the picture.
TEST_F(StatusBarShifterTest, WithoutADelegateThePictureShowsNowhereButTheStatusBarStillHides) {
  shifter->setDelegate({});
  shifter->setOffset(10);
  EXPECT_EQ(shifter->snapshotState(), PVXStatusBarShifter::kStateSnapshot);
  EXPECT_TRUE(shifter->prefersStatusBarHidden());
  EXPECT_NE(shifter->statusBarReplicaView(), nullptr);
}

// The picture is hidden between interfaceOrientationWillChange() and
// interfaceOrientationDidChange().
TEST_F(StatusBarShifterTest, ThePictureHidesDuringARotation) {
  shifter->setOffset(10);
  ASSERT_EQ(delegate->pictures.size(), 1u);
  shifter->interfaceOrientationWillChange();
  EXPECT_TRUE(delegate->pictures[0]->isHidden());
  shifter->interfaceOrientationDidChange();
  EXPECT_FALSE(delegate->pictures[0]->isHidden());
}

}  // namespace
