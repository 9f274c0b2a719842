// The geometry of the five carousel locations and the tweens between them.
#include "uikit/Panel/SideView/ZANSideViewCarouselItemTransition.h"

#include <algorithm>
#include <array>

#include "platform/ui/geometry/affine_transform.h"

using platform::ui::AffineTransform;
using platform::ui::Point;
using platform::ui::Rect;

namespace {

constexpr std::int64_t kLocationCount = 5;
// The full-size avatar; the small ones are scaled to 40 points.
constexpr double kAvatarSide = 64;
// Scaling by 0.625 turns the 64-point avatar into a 40-point one.
constexpr double kSmallAvatarScale = 0.625;
constexpr double kSmallBadgeScale = 0.8;
constexpr double kBadgeHeight = 30;
constexpr double kLabelHeight = 20;
// A disabled avatar sinks this far below its place.
constexpr double kDisabledDrop = 6;

// Locations outside 0 to 4 are clamped for the table lookups, so -1 reads as 0 and 7 as 4.
std::size_t index(std::int64_t location) { return static_cast<std::size_t>(std::clamp<std::int64_t>(location, 0, kLocationCount - 1)); }

// These are the points set as the avatar's center, which with its top-left anchor place its
// corner. For a width of 320, location 2 is at x 208 and 3 at 264; they are 56 apart, so two
// 40-point avatars keep a 16-point gap. Location 0 at -64 is a full avatar's width off the left
// edge.
Point avatarPosition(std::int64_t location, double width) {
  const std::array<Point, kLocationCount> positions{
      {{-64, 16}, {16, 16}, {width - 112, 16}, {width - 56, 16}, {width - 40, 16}}};
  return positions[index(location)];
}
double avatarScale(std::int64_t location) { return location >= 2 ? kSmallAvatarScale : 1.0; }
double avatarAlpha(std::int64_t location) { return location >= 1 && location <= 3 ? 1.0 : 0.0; }
bool avatarBelongsInContainer(std::int64_t location) { return location >= 1 && location <= 3; }
// The offset is added to the avatar's point, so the badge travels with the avatar.
Point badgeOffset(std::int64_t location) { return location >= 2 ? Point{8, 40} : Point{16, 62}; }
double badgeScale(std::int64_t location) { return location >= 2 ? kSmallBadgeScale : 1.0; }
double labelX(std::int64_t location) {
  const std::array<double, kLocationCount> xs{0, 16, 32, 32, 32};
  return xs[index(location)];
}
double labelAlpha(std::int64_t location) { return location == 1 ? 1.0 : 0.0; }
// A picture at location 0 sits 12 points to the left of its place.
double backgroundShift(std::int64_t location) { return location == 0 ? -12.0 : 0.0; }

// a to b over progress 0 to 1, then on towards c beyond 1.
double tweenValue(double a, double b, double c, double p) { return p <= 1 ? a + (b - a) * p : b + (c - b) * (p - 1); }
// For example, with a 0, b 10 and c 30, progress 0.5 gives 5, 1 gives 10, and 1.5 gives 20 on the
// way towards 30.
Point tweenPoint(Point a, Point b, Point c, double p) {
  return {tweenValue(a.x, b.x, c.x, p), tweenValue(a.y, b.y, c.y, p)};
}
Rect tweenRect(const Rect& a, const Rect& b, const Rect& c, double p) {
  return {tweenPoint(a.origin, b.origin, c.origin, p),
          {tweenValue(a.size.width, b.size.width, c.size.width, p),
           tweenValue(a.size.height, b.size.height, c.size.height, p)}};
}
// Each matrix entry is tweened on its own. For the pure scales used here that equals tweening the
// scale, so 1 to 0.625 at progress 0.5 gives 0.8125.
AffineTransform tweenTransform(const AffineTransform& a, const AffineTransform& b, const AffineTransform& c, double p) {
  return {tweenValue(a.a, b.a, c.a, p),   tweenValue(a.b, b.b, c.b, p),   tweenValue(a.c, b.c, c.c, p),
          tweenValue(a.d, b.d, c.d, p),   tweenValue(a.tx, b.tx, c.tx, p), tweenValue(a.ty, b.ty, c.ty, p)};
}
AffineTransform scaleBy(double scale) { return AffineTransform::scale(scale, scale); }

// Badges are 30, 40 or 50 points wide for texts of 1, 2 or 3 characters; others get no width.
double badgeWidth(const std::optional<std::string>& text) {
  std::size_t characters = 0;
  if (text) {
    // Code points are counted in UTF-8 by skipping continuation bytes (10xxxxxx). "7" gives 30,
    // "42" gives 40 and "99+" gives 50, while a null text or one of four or more characters gives
    // 0.
    for (unsigned char byte : *text) characters += (byte & 0xC0) != 0x80;
  }
  switch (characters) {
    case 1: return 30;
    case 2: return 40;
    case 3: return 50;
    default: return 0;
  }
}

}  // namespace

// The container and background are kept as weak references and locked on each tween, while the
// item is held strongly.
ZANSideViewCarouselItemTransition::ZANSideViewCarouselItemTransition(
    const std::shared_ptr<platform::ui::View>& containerView, const std::shared_ptr<platform::ui::View>& backgroundView,
    std::shared_ptr<ZANSideViewCarouselItem> item, std::int64_t fromLocation, std::int64_t toLocation,
    std::int64_t overshootLocation)
    : containerView_(containerView),
      backgroundView_(backgroundView),
      item_(std::move(item)),
      from_(fromLocation),
      to_(toLocation),
      overshoot_(overshootLocation) {}

// The avatar and badge use the locations adjusted for the profile count, while the labels and
// background use them as given.
void ZANSideViewCarouselItemTransition::tween(double progress) {
  tweenAvatar(progress);
  tweenLabels(progress);
  tweenBackground(progress);
}

// With two profiles the other profile shows at slot 3 instead of 2, and slots 3 and 4 become 4.
// With one profile every slot past 1 becomes 4, off stage. Any other count leaves the location as
// is.
std::int64_t ZANSideViewCarouselItemTransition::adjustedLocation(std::int64_t location) const {
  const std::int64_t count = item_->carouselProfileCount();
  if (count == 2) {
    if (location == 2) return 3;
    if (location > 2) return 4;
  } else if (count == 1 && location > 1) {
    return 4;
  }
  return location;
}

void ZANSideViewCarouselItemTransition::tweenAvatar(double p) {
  auto container = containerView_.lock();
  // Without a container the positions are computed for a width of 0, and nothing is added.
  const double width = container ? container->bounds().size.width : 0;
  const std::int64_t f = adjustedLocation(from_);
  const std::int64_t t = adjustedLocation(to_);
  const std::int64_t o = adjustedLocation(overshoot_);

  const auto& avatar = item_->avatarView();
  const double alpha = tweenValue(avatarAlpha(f), avatarAlpha(t), avatarAlpha(o), p);
  Point position = tweenPoint(avatarPosition(f, width), avatarPosition(t, width), avatarPosition(o, width), p);
  avatar->setAlpha(alpha);
  avatar->setCenter(position);
  avatar->setTransform(tweenTransform(scaleBy(avatarScale(f)), scaleBy(avatarScale(t)), scaleBy(avatarScale(o)), p));

  const auto& badge = item_->notificationLabel();
  if (badge) {
    badge->setAlpha(alpha);
    const Point offset = tweenPoint(badgeOffset(f), badgeOffset(t), badgeOffset(o), p);
    badge->setCenter({position.x + offset.x, position.y + offset.y});
    badge->setTransform(tweenTransform(scaleBy(badgeScale(f)), scaleBy(badgeScale(t)), scaleBy(badgeScale(o)), p));
  }

  // This is applied after the tween on every call, so a disabled item stays transparent and 6
  // points low whatever the progress.
  if (!item_->isEnabled()) {
    position.y += kDisabledDrop;
    avatar->setCenter(position);
    avatar->setAlpha(0);
    if (badge) badge->setAlpha(0);
  }

  const bool belongs = avatarBelongsInContainer(f) || avatarBelongsInContainer(t);
  // Bounds are set only when the view is first added. Its size at slots 2 to 4 comes from the
  // scale transform.
  if (container && belongs && !avatar->superview()) {
    avatar->setBounds({0, 0, kAvatarSide, kAvatarSide});
    container->addSubview(avatar);
  }
  if (container && badge && belongs && !badge->superview()) {
    // The width and radius come from the text once, at first add. A radius of 15 rounds both ends
    // of the 30-point pill.
    badge->setBounds({0, 0, badgeWidth(badge->text()), kBadgeHeight});
    badge->layer()->setCornerRadius(kBadgeHeight / 2);
    container->addSubview(badge);
  }
  // The avatar is raised when it leaves slot 3 for a lower slot or enters slot 3 from 3 or below,
  // as in 3 to 2 or 2 to 3. The moving avatar is then drawn over its neighbours in the container.
  if (container && ((f == 3 && t < 3) || (t == 3 && f <= 3))) {
    if (avatar->superview() == container) container->bringSubviewToFront(*avatar);
    if (badge && badge->superview() == container) container->bringSubviewToFront(*badge);
  }
}

void ZANSideViewCarouselItemTransition::tweenLabels(double p) {
  auto container = containerView_.lock();
  const Rect bounds = container ? container->bounds() : Rect{};
  auto frameAt = [&](std::int64_t location) {
    // The e-mail label sits 30 points above the container's bottom, 20 high and 66 points narrower
    // than the container. Location 0 starts it at x 0, location 1 at 16 and the others at 32.
    return Rect{labelX(location), bounds.maxY() - 30, bounds.size.width - 66, kLabelHeight};
  };
  const auto& email = item_->profileLabel();
  const auto& name = item_->nameLabel();
  const double alpha = tweenValue(labelAlpha(from_), labelAlpha(to_), labelAlpha(overshoot_), p);
  email->setAlpha(alpha);
  name->setAlpha(alpha);
  Rect frame = tweenRect(frameAt(from_), frameAt(to_), frameAt(overshoot_), p);
  email->setFrame(frame);
  // The name label goes directly above the e-mail label, moved up by the label height.
  frame.origin.y -= frame.size.height;
  name->setFrame(frame);
  // Labels are added only for moves to or from the selected slot; elsewhere their alpha is 0.
  if (container && (from_ == 1 || to_ == 1)) {
    if (!email->superview()) container->addSubview(email);
    if (!name->superview()) container->addSubview(name);
  }
}

void ZANSideViewCarouselItemTransition::tweenBackground(double p) {
  auto background = backgroundView_.lock();
  const Rect bounds = background ? background->bounds() : Rect{};
  auto alphaAt = [&](std::int64_t location) {
    // With shiftsLeft every location after 0 is opaque; otherwise only 1 and 2 are.
    if (shiftsLeft()) return location > 0 ? 1.0 : 0.0;
    return location == 1 || location == 2 ? 1.0 : 0.0;
  };
  auto frameAt = [&](std::int64_t location) {
    Rect frame = bounds;
    frame.origin.x += backgroundShift(location);
    return frame;
  };
  const auto& picture = item_->backgroundView();
  // The destination's alpha also serves for the overshoot, so past progress 1 the alpha holds
  // while the frame keeps moving.
  picture->setAlpha(tweenValue(alphaAt(from_), alphaAt(to_), alphaAt(to_), p));
  picture->setFrame(tweenRect(frameAt(from_), frameAt(to_), frameAt(overshoot_), p));
  if (!background) return;
  // The picture is added at index 0, beneath the pictures already shown, and only on a move to or
  // from the selected slot.
  if (!picture->superview() && (from_ == 1 || to_ == 1)) background->insertSubview(picture, 0);
  // The front location is the start when shifting left and the end otherwise. For example, when
  // not shifting left, a move from 2 to 1 lifts this picture over the rest.
  const std::int64_t front = shiftsLeft() ? from_ : to_;
  if (front == 1 && picture->superview() == background) background->bringSubviewToFront(*picture);
}
