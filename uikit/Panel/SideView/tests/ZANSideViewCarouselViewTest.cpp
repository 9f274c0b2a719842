// The account carousel: profiles on stage, pans and their release, taps on avatars, the modes and
// the chevron, selection by code and accessibility.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/animation/layer_animations.h"
#include "uikit/Panel/PanelController/ZANPanelPanGestureRecognizer.h"
#include "uikit/Panel/SideView/tests/CarouselTestSupport.h"

namespace {

using side_view_test::CarouselTest;
using Log = std::vector<std::string>;

// With an empty source no item exists at any location 0 to 4, but the strip is still laid out. The
// chevron sits 44 points above the bottom, and the background container extends 20 points past
// every edge.
TEST_F(CarouselTest, WithoutProfilesShowsOnlyTheStripAndChevron) {
  carousel->reloadData();
  carousel->layoutIfNeeded();
  for (std::int64_t location = 0; location < 5; ++location) EXPECT_EQ(carousel->itemAtLocation(location), nullptr);
  EXPECT_FALSE(carousel->chevronButton()->isHidden());
  EXPECT_EQ(carousel->chevronButton()->frame().origin.y, kH - 44);
  EXPECT_EQ(carousel->backgroundContainer()->frame(), (platform::ui::Rect{-20, -20, kW + 40, kH + 40}));
}

// With a single profile the small slots hold an item whose avatar is invisible and detached. A
// leftwards drag released after 0.5 s never starts a pan, and the recognizer stays Possible.
TEST_F(CarouselTest, OneProfileNeverPansAndStillFinishesATap) {
  showProfiles(1);
  EXPECT_DOUBLE_EQ(carousel->itemAtLocation(2)->avatarView()->alpha(), 0) << "no small avatars";
  EXPECT_EQ(carousel->itemAtLocation(2)->avatarView()->superview(), nullptr);
  drag({200, 40}, -150, 0.5, true);
  run(0.3);
  EXPECT_FALSE(carousel->isPanning());
  EXPECT_EQ(carousel->panRecognizer()->state(), platform::ui::GestureRecognizerState::Possible);
  // (48, 48) lies inside the selected avatar, which spans 16 to 80. The tap logs nothing at first,
  // and "finish" arrives only after run(0.3).
  tap({48, 48});
  EXPECT_TRUE(delegate->take().empty()) << "the empty turn has not finished yet";
  run(0.3);
  EXPECT_EQ(delegate->take(), (Log{"finish"}));
}

// The second profile's avatar sits in the right-hand slot kW - 56. A leftwards drag of 180
// released after 1 s selects it, and the delegate hears the selection, then "finish".
TEST_F(CarouselTest, TwoProfilesUseTheRightHandSlotAndPanLeftwards) {
  showProfiles(2);
  EXPECT_DOUBLE_EQ(avatarX(2), kW - 56);
  drag({kW - 36, 40}, -180, 1.0, true);
  run(0.2);
  EXPECT_EQ(carousel->selectedProfileIndex(), 1);
  EXPECT_EQ(delegate->take(), (Log{"select id1 at 1", "finish"}));
  EXPECT_EQ(carousel->itemAtLocation(1)->profile()->sideViewProfileID(), "id1");
}

TEST_F(CarouselTest, ReleaseCompletesByDistanceOrSpeed) {
  struct Case {
    double share;     // of the track distance
    double duration;  // of the drag
    bool completes;
  };
  // The track runs from the selected avatar (16) to the first small one (W - 112).
  const double track = kW - 112 - 16;
  for (const Case& c : {Case{0.6, 1.0, false}, Case{0.7, 1.0, true}, Case{0.3, 0.04, true}}) {
    showProfiles(3);
    const double restX = avatarX(2);
    drag({kW - 60, 40}, -c.share * track, c.duration, true);
    // After 0.05 s, only a completing release may have told the delegate anything.
    kit_test::wait(0.05);
    EXPECT_TRUE(delegate->log.empty() || c.completes) << c.share;
    // 0.11 s in total, past the 0.1 s spring back.
    kit_test::wait(0.06);
    if (c.completes) {
      EXPECT_EQ(delegate->take(), (Log{"select id1 at 1", "finish"})) << c.share;
      EXPECT_DOUBLE_EQ(avatarX(1), 16) << c.share;
    } else {
      EXPECT_TRUE(delegate->take().empty()) << c.share;
      EXPECT_DOUBLE_EQ(avatarX(2), restX) << c.share << ": back in 0.1 s";
      EXPECT_EQ(carousel->selectedProfileIndex(), 0);
    }
    // A fresh carousel for the next case.
    carousel->removeFromSuperview();
    source->profiles.clear();
    delegate->log.clear();
    SetUpCarousel();
  }
}

// Dragging one and a half tracks maps to progress 1 + ln 1.5 ≈ 1.405 instead of 1.5, so the part
// beyond a full track is damped.
TEST_F(CarouselTest, OvershootIsDampedByTheLogarithm) {
  showProfiles(3);
  const double track = kW - 112 - 16;
  drag({kW - 20, 40}, -1.5 * track, 1.0, false);
  ASSERT_TRUE(carousel->isPanning());
  // The small avatar that becomes the selected one runs on towards location 0.
  const double progress = std::log(1.5) + 1;
  // Checks only the arithmetic of the expected progress.
  EXPECT_NEAR(progress, 1.405, 1e-3);
  // While panning, location 2 still names the arriving item. At progress 1.405 its avatar is 0.405
  // of the way from 16 to -64, about -16.4.
  auto arriving = carousel->itemAtLocation(2);
  EXPECT_NEAR(arriving->avatarView()->center().x, 16 + (-64 - 16) * (progress - 1), 1e-6);
}

// A leftwards drag from the selected avatar is ignored; only a rightwards drag moves it away from
// 16.
TEST_F(CarouselTest, PanStartingOnTheSelectedAvatarOnlyMovesRightwards) {
  showProfiles(3);
  drag({40, 40}, -100, 0.5, false);
  EXPECT_DOUBLE_EQ(avatarX(1), 16) << "leftwards does nothing";
  drag({40, 40}, 60, 0.5, false);
  EXPECT_GT(avatarX(1), 16);
}

TEST_F(CarouselTest, TappingTheThirdAvatarOfFiveTurnsTwoSteps) {
  showProfiles(5);
  const auto entering = source->profiles[4];
  // kW - 56 + 20 is the middle of the 40-point avatar at location 3, two steps to the right of the
  // selected one.
  tap({kW - 56 + 20, 36});
  EXPECT_EQ(carousel->itemAtLocation(3)->profile(), entering) << "one new item comes in for location 3";
  EXPECT_EQ(carousel->selectedProfileIndex(), 2);
  // The selection is reported at once, before the animation; "finish" comes between 0.1 and 0.21 s
  // later.
  EXPECT_EQ(delegate->take(), (Log{"select id2 at 2"}));
  kit_test::wait(0.1);
  EXPECT_TRUE(delegate->take().empty());
  kit_test::wait(0.11);
  EXPECT_EQ(delegate->take(), (Log{"finish"}));
  // At rest the new item holds location 3, and no item is left off stage on either side.
  EXPECT_DOUBLE_EQ(avatarX(3), kW - 56);
  EXPECT_EQ(carousel->itemAtLocation(4), nullptr);
  EXPECT_EQ(carousel->itemAtLocation(0), nullptr);
}

// Mode 2 hides the chevron and the small avatars, keeps the selected avatar and disables the pan.
TEST_F(CarouselTest, ModeTwoHidesTheSmallAvatarsAndTheChevron) {
  showProfiles(3);
  carousel->setViewMode(2);
  EXPECT_TRUE(carousel->chevronButton()->isHidden());
  EXPECT_TRUE(carousel->itemAtLocation(2)->avatarView()->isHidden());
  EXPECT_TRUE(carousel->itemAtLocation(3)->avatarView()->isHidden());
  EXPECT_FALSE(carousel->itemAtLocation(1)->avatarView()->isHidden());
  EXPECT_FALSE(carousel->panRecognizer()->isEnabled());
  run(0.3);
  carousel->setViewMode(0);
  EXPECT_FALSE(carousel->chevronButton()->isHidden());
  EXPECT_FALSE(carousel->itemAtLocation(2)->avatarView()->isHidden());
  // Returning to mode 0 rotates the chevron under kZANChevronRotationAnimationKey.
  auto* animations = platform::ui::LayerAnimations::existing(*carousel->chevronButton()->imageView()->layer());
  ASSERT_NE(animations, nullptr);
  EXPECT_NE(animations->animationForKey(kZANChevronRotationAnimationKey), nullptr);
  EXPECT_TRUE(delegate->take().empty()) << "setting the mode tells no one";
}

TEST_F(CarouselTest, TheChevronTurnsPastHalfATurnAndEasesBackOnACurve) {
  showProfiles(3);
  constexpr double pi = std::numbers::pi;
  const auto& layer = *carousel->chevronButton()->imageView()->layer();
  // How far the chevron has turned beyond the swing's far point, -1.1 half turns (negative: further).
  auto pastTheSwing = [&] {
    const auto shown = platform::ui::layerValueAs<platform::ui::Transform3D>(layer.presentationValue("transform"));
    const auto m = shown->affine();
    // The on-screen angle comes from the a and b entries of the presentation transform. Adding
    // 1.1π and taking std::remainder by 2π wraps the result into [-π, π], so 0 means exactly at
    // the far point and a negative value means beyond it.
    return std::remainder(std::atan2(m.b, m.a) + 1.1 * pi, 2 * pi);
  };
  carousel->chevronTouched();
  EXPECT_FALSE(carousel->chevronButton()->isEnabled()) << "no second turn while one runs";
  // Three quarters of the turn's 0.2 s: a curve through the key frames still runs past the swing's
  // far point here (a straight line would be on its way back); the turn ends upside down.
  kit_test::wait(0.15);
  // At 0.15 s the chevron is more than 0.02π past the far point.
  EXPECT_LT(pastTheSwing(), -0.02 * pi);
  kit_test::wait(0.1);
  // At 0.25 s the turn is over. An angle of ±π gives ±π + 1.1π, which wraps to 0.1π, so the
  // chevron is upside down.
  EXPECT_NEAR(pastTheSwing(), 0.1 * pi, 1e-9);
  EXPECT_TRUE(carousel->chevronButton()->isEnabled());
}

// Unlike setViewMode, the chevron and a tap on the name label change the mode and tell the
// delegate each time.
TEST_F(CarouselTest, ChevronAndLabelsToggleTheProfileList) {
  showProfiles(3);
  carousel->chevronTouched();
  EXPECT_EQ(carousel->viewMode(), 1);
  EXPECT_TRUE(carousel->chevronButton()->isSelected());
  // In mode 1 the small items are disabled, which makes their avatars invisible.
  EXPECT_FALSE(carousel->itemAtLocation(2)->isEnabled());
  EXPECT_DOUBLE_EQ(carousel->itemAtLocation(2)->avatarView()->alpha(), 0);
  run(0.3);
  // A tap on the name label closes the list again.
  const auto nameFrame = carousel->itemAtLocation(1)->nameLabel()->frame();
  tap({nameFrame.midX(), nameFrame.midY()});
  run(0.3);
  EXPECT_EQ(carousel->viewMode(), 0);
  EXPECT_EQ(delegate->take(), (Log{"mode 1", "mode 0"}));
}

// Selecting the profile at the stored index returns early, so selectedProfile() stays null.
// Non-animated selection of another profile moves it to location 1 at once.
TEST_F(CarouselTest, SelectingByCode) {
  showProfiles(4);
  carousel->setSelectedProfile(source->profiles[0], false);
  EXPECT_EQ(carousel->selectedProfile(), nullptr) << "index 0 is already the stored index";
  carousel->setSelectedProfile(source->profiles[2], false);
  EXPECT_EQ(carousel->selectedProfile(), source->profiles[2]);
  EXPECT_EQ(carousel->itemAtLocation(1)->profile(), source->profiles[2]);
  // Animated from a selection: the carousel turns, without notifying.
  carousel->setSelectedProfile(source->profiles[3]);
  run(0.3);
  EXPECT_EQ(carousel->selectedProfileIndex(), 3);
  EXPECT_DOUBLE_EQ(avatarX(1), 16);
  EXPECT_TRUE(delegate->take().empty());
  // The same object again changes nothing.
  auto before = carousel->itemAtLocation(1);
  carousel->setSelectedProfile(source->profiles[3]);
  EXPECT_EQ(carousel->itemAtLocation(1), before);
  // A profile that is not on the carousel changes nothing.
  carousel->setSelectedProfile(side_view_test::profile(9), true);
  run(0.3);
  EXPECT_EQ(carousel->selectedProfileIndex(), 3);
}

TEST_F(CarouselTest, ReloadingAProfileReplacesItsItems) {
  showProfiles(3);
  auto old = carousel->itemAtLocation(2);
  auto oldAvatar = old->avatarView();
  // Only this pointer to the item is dropped. oldAvatar keeps the avatar alive so its detachment
  // can be seen after reloadProfile replaces the item.
  old.reset();
  auto changed = side_view_test::profile(1);
  changed->setSideViewProfileDisplayName("Renamed");
  source->profiles[1] = changed;
  carousel->reloadProfile(changed);
  EXPECT_EQ(oldAvatar->superview(), nullptr) << "the old item went, its views with it";
  EXPECT_EQ(carousel->itemAtLocation(2)->profile(), changed);
}

// With three profiles there are four elements: the summary of the selected profile, the two small
// avatars, then the chevron.
TEST_F(CarouselTest, AccessibilityListsSummarySmallAvatarsAndChevron) {
  showProfiles(3, 1);
  source->profiles[1]->setSideViewProfileNotificationAccessibilityLabel("3 new");
  carousel->layoutIfNeeded();
  carousel->setNeedsLayout();
  carousel->layoutIfNeeded();
  ASSERT_EQ(carousel->accessibilityElementCount(), 4u);
  EXPECT_EQ(carousel->accessibilityElement(0), carousel->accessibilitySummaryView());
  EXPECT_EQ(carousel->accessibilityElement(3), carousel->chevronButton());
  auto avatar = carousel->itemAtLocation(2)->avatarView();
  EXPECT_EQ(carousel->indexOfAccessibilityElement(*avatar), 1u);
  // The avatar is announced as a button, with its name, email and notification label joined by
  // commas.
  EXPECT_EQ(avatar->accessibilityLabel(), "Person 1, person1@example.com, 3 new");
  EXPECT_TRUE(avatar->accessibilityTraits() & platform::ui::kAccessibilityTraitButton);
  const auto summary = carousel->accessibilitySummaryView()->accessibilityLabel().value_or("");
  EXPECT_NE(summary.find("Person 0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("person0@example.com"), std::string::npos) << summary;
  // With two profiles the third location takes no focus.
  source->profiles.pop_back();
  carousel->reloadData();
  carousel->setNeedsLayout();
  carousel->layoutIfNeeded();
  // Summary, the one remaining small avatar and the chevron.
  EXPECT_EQ(carousel->accessibilityElementCount(), 3u);
}

// The panel's own pan recognizer must wait for the carousel's pan to fail; a plain pan recognizer
// need not.
TEST_F(CarouselTest, PanelPanWaitsForTheCarouselsPan) {
  auto panelPan = std::make_shared<ZANPanelPanGestureRecognizer>();
  platform::ui::PanGestureRecognizer plain;
  EXPECT_TRUE(ZANSideViewCarouselView::panShouldBeRequiredToFailBy(*panelPan));
  EXPECT_FALSE(ZANSideViewCarouselView::panShouldBeRequiredToFailBy(plain));
}

}  // namespace
