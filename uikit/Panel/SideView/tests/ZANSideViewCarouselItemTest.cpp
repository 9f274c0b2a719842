// Carousel items and their transitions: the badge, the views made on first use, the geometry of
// the locations with the profile-count slots, overshoot, disabled items and the picture views.
#include <gtest/gtest.h>

#include "platform/ui/animation/layer_animations.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselItemTransition.h"
#include "uikit/Panel/SideView/tests/SideViewTestSupport.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::View;

// Fixture whose container and background views are shared by every item made through moved(), so
// several items in one test tween into the same two views and their stacking can be checked.
class CarouselItemTest : public ::testing::Test {
 protected:
  // Manual time keeps animations from running on their own; they advance only through
  // AnimationClock::advance, which AvatarFadesOnlyToANewPicture relies on.
  void SetUp() override {
    (void)kit_test::kMainBundleSet;
    platform::ui::AnimationClock::shared().useManualTime(1000);
  }
  // Puts the shared clock back on real time so the manual setting does not carry over into other
  // suites.
  void TearDown() override { platform::ui::AnimationClock::shared().useRealTime(); }

  // An item of a carousel of `count` profiles, moved by a transition at `progress`.
  std::shared_ptr<ZANSideViewCarouselItem> moved(std::int64_t count, std::int64_t from, std::int64_t to,
                                                 std::int64_t overshoot, double progress, bool enabled = true,
                                                 std::optional<std::int64_t> badge = std::nullopt) {
    // Every item shows profile 1; only the badge count varies between calls.
    auto item = std::make_shared<ZANSideViewCarouselItem>(side_view_test::profile(1, badge));
    // The profile count is set before the tween because the positions of the small locations
    // depend on it, as the two- and one-profile cases below show.
    item->setCarouselProfileCount(count);
    item->setEnabled(enabled);
    // The transition is a temporary. Its tween places the item's views in the container and
    // background, and they stay there after it is destroyed because the item still holds them.
    // Progress 1 lands at `to`, and progress beyond 1 carries on towards `overshoot`.
    ZANSideViewCarouselItemTransition(container, background, item, from, to, overshoot).tween(progress);
    return item;
  }

  // Container width. For example, the rest position of location 3 is kW - 56 = 224.
  static constexpr double kW = 280;
  std::shared_ptr<View> container = std::make_shared<View>(Rect{0, 0, kW, 152});
  // Twenty points beyond the container on every side: origin -20, width 280 + 40 = 320, height 152
  // + 40 = 192.
  std::shared_ptr<View> background = std::make_shared<View>(Rect{-20, -20, kW + 40, 192});
};

TEST_F(CarouselItemTest, BadgeShowsTheCountOrTheOverflowText) {
  struct Case {
    std::optional<std::int64_t> count;
    std::optional<std::string> text;  // nothing: no badge
    double width;
  };
  // Counts of 100 and more show this resource string instead of digits.
  const std::string overflow = ZANResourcesPanel::panelCarouselViewHeaderNotificationBadgeOverflowTemplateString().value();
  // Widths grow with the text: one digit gives 30, two digits 40 and the overflow text 50. A
  // missing count makes no badge. The negative count keeps its digits but gets width 0.
  for (const Case& c : {Case{std::nullopt, std::nullopt, 0}, Case{0, "0", 30}, Case{42, "42", 40},
                        Case{99, "99", 40}, Case{100, overflow, 50}, Case{12345, overflow, 50},
                        Case{-1000, "-1000", 0}}) {
    // At rest at location 1, the selected slot, so the badge is in the container.
    auto item = moved(3, 1, 1, 1, 1, true, c.count);
    const auto& badge = item->notificationLabel();
    if (!c.text) {
      EXPECT_EQ(badge, nullptr);
      continue;
    }
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), c.text) << *c.text;
    EXPECT_EQ(badge->bounds().size, (platform::ui::Size{c.width, 30})) << *c.text << ": four or more characters get no width";
    EXPECT_EQ(badge->superview(), container);
    // Half the fixed height of 30, so the badge ends are fully round.
    EXPECT_DOUBLE_EQ(badge->layer()->cornerRadius(), 15);
  }
}

TEST_F(CarouselItemTest, AvatarGeometryByLocationAndProfileCount) {
  struct Case {
    std::int64_t count;
    std::int64_t location;
    Point position;
    double scale;
    double alpha;
    bool inContainer;
  };
  // Locations 0 and 4 are off stage with alpha 0 and out of the container. Location 1 is the
  // full-size selected avatar. Locations 2 and 3 are the small slots at scale 0.625, so 64 × 0.625
  // = 40 points, at x kW - 112 = 168 and kW - 56 = 224.
  const Case cases[] = {
      {3, 0, {-64, 16}, 1, 0, false},       {3, 1, {16, 16}, 1, 1, true},
      {3, 2, {kW - 112, 16}, 0.625, 1, true}, {3, 3, {kW - 56, 16}, 0.625, 1, true},
      {3, 4, {kW - 40, 16}, 0.625, 0, false},
      // Two profiles: the other one takes the right-hand slot.
      {2, 2, {kW - 56, 16}, 0.625, 1, true}, {2, 3, {kW - 40, 16}, 0.625, 0, false},
      // One profile: no small avatars on stage.
      {1, 2, {kW - 40, 16}, 0.625, 0, false}, {1, 3, {kW - 40, 16}, 0.625, 0, false},
      {1, 1, {16, 16}, 1, 1, true},
  };
  for (const Case& c : cases) {
    // With from, to and overshoot all equal, progress 1 puts the item at rest at that location.
    auto item = moved(c.count, c.location, c.location, c.location, 1);
    const auto& avatar = item->avatarView();
    const std::string name = std::to_string(c.count) + " profiles, location " + std::to_string(c.location);
    EXPECT_EQ(avatar->center(), c.position) << name;
    EXPECT_DOUBLE_EQ(avatar->transform().a, c.scale) << name;
    EXPECT_DOUBLE_EQ(avatar->alpha(), c.alpha) << name;
    EXPECT_EQ(avatar->superview() == container, c.inContainer) << name;
    if (c.inContainer) { EXPECT_EQ(avatar->frame(), (Rect{c.position, {64 * c.scale, 64 * c.scale}})) << name; }
  }
}

// From location 2 to 1 with overshoot towards 0 at progress 1.5, the avatar is halfway from
// location 1 (x 16, alpha 1) to location 0 (x -64, alpha 0). So x = 16 + (-64 - 16) × 0.5 = -24
// and alpha is 0.5. Both ends have scale 1, so the scale stays 1.
TEST_F(CarouselItemTest, OvershootGoesOnTowardsTheThirdLocation) {
  auto item = moved(3, 2, 1, 0, 1.5);
  const auto& avatar = item->avatarView();
  EXPECT_DOUBLE_EQ(avatar->center().x, -24);
  EXPECT_DOUBLE_EQ(avatar->transform().a, 1.0);
  EXPECT_DOUBLE_EQ(avatar->alpha(), 0.5);
  // Halfway between the small and the large avatar at progress 0.5.
  auto half = moved(3, 2, 1, 0, 0.5);
  // With kW 280 this is (168 + 16) / 2 = 92, and the scale likewise interpolates to 0.8125.
  EXPECT_DOUBLE_EQ(half->avatarView()->center().x, (kW - 112 + 16) / 2);
  EXPECT_DOUBLE_EQ(half->avatarView()->transform().a, (0.625 + 1) / 2);
}

// Disabled small items keep their slot but drop to alpha 0, badge included, and sit 6 points below
// the usual y of 16.
TEST_F(CarouselItemTest, DisabledItemIsInvisibleAndSixPointsLower) {
  for (std::int64_t location : {2, 3}) {
    auto item = moved(3, location, location, location, 1, false, 5);
    EXPECT_DOUBLE_EQ(item->avatarView()->alpha(), 0) << location;
    EXPECT_DOUBLE_EQ(item->avatarView()->center().y, 22) << location;
    EXPECT_DOUBLE_EQ(item->notificationLabel()->alpha(), 0) << location;
  }
}

// At location 1 the 64-point avatar puts the badge centre at (32, 78). At location 3 the badge
// moves with the avatar to (232, 56) and is scaled 0.8, less far than the avatar's 0.625.
TEST_F(CarouselItemTest, BadgeFollowsTheAvatar) {
  auto item = moved(3, 1, 1, 1, 1, true, 3);
  EXPECT_EQ(item->notificationLabel()->center(), (Point{32, 78}));
  auto small = moved(3, 3, 3, 3, 1, true, 3);
  EXPECT_EQ(small->notificationLabel()->center(), (Point{kW - 48, 56}));
  EXPECT_DOUBLE_EQ(small->notificationLabel()->transform().a, 0.8);
}

TEST_F(CarouselItemTest, LabelsShowOnlyAtTheSelectedLocation) {
  // The item leaves the selected location halfway towards 0, so the labels are half faded.
  auto item = moved(3, 1, 0, 0, 0.5);
  const auto& email = item->profileLabel();
  const auto& name = item->nameLabel();
  EXPECT_EQ(email->text(), "person1@example.com");
  EXPECT_EQ(name->text(), "Person 1");
  EXPECT_DOUBLE_EQ(email->alpha(), 0.5);
  // Both labels are 20 high and kW - 66 = 214 wide at x 8, with the name directly above the email.
  EXPECT_EQ(email->frame(), (Rect{8, 122, kW - 66, 20}));
  EXPECT_EQ(name->frame(), (Rect{8, 102, kW - 66, 20}));
  EXPECT_EQ(email->superview(), container);
  // Between small avatars the labels never enter the container.
  auto other = moved(3, 3, 2, 1, 0.5);
  EXPECT_EQ(other->profileLabel()->superview(), nullptr);
  EXPECT_DOUBLE_EQ(other->profileLabel()->alpha(), 0);
}

TEST_F(CarouselItemTest, BackgroundPictureShiftsAndStacks) {
  // Shifting left the leaving picture stays on top and fades out.
  auto leaving = moved(3, 1, 0, 0, 0.5);
  // Both items are kept alive so their pictures stay in the background view, since dropping an
  // item removes its views.
  auto arriving = moved(3, 2, 1, 0, 0.5);
  // Both transitions put their picture into the shared background view, and the last subview is
  // the one drawn on top.
  ASSERT_EQ(background->subviews().size(), 2u);
  EXPECT_EQ(background->subviews().back(), leaving->backgroundView());
  EXPECT_DOUBLE_EQ(leaving->backgroundView()->alpha(), 0.5);
  // Shifted 6 points left at half progress.
  EXPECT_DOUBLE_EQ(leaving->backgroundView()->frame().origin.x, -6);
  EXPECT_DOUBLE_EQ(arriving->backgroundView()->alpha(), 1);
  // The alpha does not overshoot.
  auto beyond = moved(3, 2, 1, 0, 1.5);
  // At progress 1.5 the picture's alpha stays at 1 even though the avatar overshoots.
  EXPECT_DOUBLE_EQ(beyond->backgroundView()->alpha(), 1);
  // Shifting right the arriving picture comes in on top, moving 12 points right.
  auto entering = moved(3, 0, 1, 2, 0.5);
  EXPECT_EQ(background->subviews().back(), entering->backgroundView());
  EXPECT_DOUBLE_EQ(entering->backgroundView()->alpha(), 0.5);
  // Half of the 12-point move lands it at -6.
  EXPECT_DOUBLE_EQ(entering->backgroundView()->frame().origin.x, -6);
}

TEST_F(CarouselItemTest, DroppedItemTakesItsViewsOffScreen) {
  // Location 1 with a badge count of 4, so all four views are in the container.
  auto item = moved(3, 1, 1, 1, 1, true, 4);
  std::weak_ptr<View> avatar = item->avatarView();
  ASSERT_EQ(container->subviews().size(), 4u);  // avatar, badge and two labels
  // Dropping the last reference to the item removes its views from both containers, and nothing
  // else keeps the avatar alive.
  item.reset();
  EXPECT_TRUE(container->subviews().empty());
  EXPECT_TRUE(background->subviews().empty());
  EXPECT_TRUE(avatar.expired());
}

TEST_F(CarouselItemTest, DescribesProfileAndLocation) {
  ZANSideViewCarouselItem item(side_view_test::profile(2));
  item.setLocation(3);
  const std::string text = item.description();
  // rfind at position 0 checks only the prefix, because the address digits vary.
  EXPECT_EQ(text.rfind("<ZANSideViewCarouselItem: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("  location: 3\n}"), std::string::npos) << text;
}

// Constructing the view with a profile shows its picture without creating an animation record on
// the layer. Each later different picture animates; an equal one does not.
TEST_F(CarouselItemTest, AvatarFadesOnlyToANewPicture) {
  auto profile = side_view_test::profile(1);
  auto avatarView = std::make_shared<ZANSideViewAvatarView>(Rect{0, 0, 64, 64}, profile);
  auto& avatar = *avatarView;
  EXPECT_EQ(platform::ui::LayerAnimations::existing(*avatar.layer()), nullptr) << "the first picture shows at once";
  const auto picture = side_view_test::picture({64, 64}, platform::ui::Color::black());
  avatar.setAvatarImage(picture);
  ASSERT_NE(platform::ui::LayerAnimations::existing(*avatar.layer()), nullptr);
  EXPECT_TRUE(platform::ui::LayerAnimations::existing(*avatar.layer())->hasAnimations());
  // On the manual clock, one second ends the fade.
  platform::ui::AnimationClock::shared().advance(1);
  EXPECT_FALSE(platform::ui::LayerAnimations::existing(*avatar.layer())->hasAnimations());
  avatar.setAvatarImage(picture);
  EXPECT_FALSE(platform::ui::LayerAnimations::existing(*avatar.layer())->hasAnimations()) << "the same picture again";
  EXPECT_EQ(avatar.layer()->contents(), picture.bitmap());
  // Layout builds the circular mask from the 64-point bounds.
  avatar.layoutIfNeeded();
  auto mask = std::dynamic_pointer_cast<platform::ui::ShapeLayer>(avatar.layer()->mask());
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->path(), platform::ui::Path::ellipse({0, 0, 64, 64}));
}

// Two pictures drawn separately with the same size and colour count as equal, so the second
// setImage keeps the first bitmap and starts no animation.
TEST_F(CarouselItemTest, BackgroundPictureComparesPicturesByContent) {
  auto backgroundView = std::make_shared<ZANSideViewAvatarBackgroundView>(Rect{0, 0, 100, 50});
  auto& view = *backgroundView;
  const auto first = side_view_test::picture({100, 50}, platform::ui::Color::black());
  const auto same = side_view_test::picture({100, 50}, platform::ui::Color::black());
  view.setImage(first, true);
  EXPECT_EQ(view.layer()->contents(), first.bitmap());
  // Lets the first change finish, so any animation seen afterwards could only come from the second
  // call.
  platform::ui::AnimationClock::shared().advance(1);
  view.setImage(same, true);
  EXPECT_EQ(view.layer()->contents(), first.bitmap()) << "an equal picture changes nothing";
  EXPECT_FALSE(platform::ui::LayerAnimations::existing(*view.layer())->hasAnimations());
  // An empty image clears the layer's contents.
  view.setImage(std::nullopt);
  EXPECT_EQ(view.layer()->contents(), nullptr);
}

}  // namespace
