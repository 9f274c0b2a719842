// The menu card: its shadow, its corner placement and its two sets of animations.
#include "uikit/Dialogs/Popover/ZANPopoverMenuView.h"

#include "components/ShadowLayer/PVXShadowElevations.h"
#include "platform/ui/animation/view_animation.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/Animation/KRVAnimation.h"
#include "uikit/Core/ZANUtils.h"

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::ViewAnimation;

namespace {

// The kit's curves: the design ease-out, the design ease-in and linear.
constexpr KRVAnimationCurveType kEaseOutCurve = 5;
constexpr KRVAnimationCurveType kEaseInCurve = 6;
constexpr KRVAnimationCurveType kLinearCurve = 3;

}  // namespace

// Takes the bounds' centre in superlayer coordinates, then puts the position where the new anchor
// falls. Example: bounds 100 by 40 centred at (150, 70) with anchor (0, 0) gives position (100,
// 50), so the view stays put.
void ZANPopoverSetAnchorPointForView(platform::ui::View& view, double x, double y) {
  auto& layer = *view.layer();
  const Rect bounds = layer.bounds();
  const Point centre = layer.toSuperlayer({bounds.midX(), bounds.midY()});
  layer.setAnchorPoint({x, y});
  layer.setPosition({centre.x + (x - 0.5) * bounds.width(), centre.y + (y - 0.5) * bounds.height()});
}

Point ZANPopoverAnchorPointForCorner(ZANPopoverAnchorCorner corner) {
  switch (corner) {
    case ZANPopoverAnchorCorner::None:
    case ZANPopoverAnchorCorner::Automatic: return {0.5, 0.5};
    case ZANPopoverAnchorCorner::TopLeft: return {0, 0};
    case ZANPopoverAnchorCorner::TopRight: return {1, 0};
    case ZANPopoverAnchorCorner::BottomLeft: return {0, 1};
    case ZANPopoverAnchorCorner::BottomRight: return {1, 1};
  }
  // Reached only for values outside the enum's cases.
  return {0, 0};
}

std::shared_ptr<ZANPopoverMenuView> ZANPopoverMenuView::make(Rect frame, std::shared_ptr<platform::ui::View> contentView) {
  // assemble, which adds the content view, runs once the menu is fully constructed.
  std::shared_ptr<ZANPopoverMenuView> menu(new ZANPopoverMenuView(frame, std::move(contentView)));
  menu->assemble();
  return menu;
}

// The view's layer is a shadow layer, which shadowLayer() casts back to.
ZANPopoverMenuView::ZANPopoverMenuView(Rect frame, std::shared_ptr<platform::ui::View> contentView)
    : ZANPopoverView(frame, std::make_shared<PVXShadowLayer>(), std::move(contentView),
                     ZANPopoverFrameImages::fromDialogResources()) {
  // Menu elevation for the shadow, corners rounded to 3 points and a white card.
  shadowLayer().setElevation(PVXShadowElevationMenu);
  layer()->setCornerRadius(3);
  setBackgroundColor(platform::ui::Color::white(1));
}

// --- Placement --------------------------------------------------------------------------------------

void ZANPopoverMenuView::pointAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                                     ZANPopoverAnchorCorner corner) {
  // The corner is stored first; pointing then goes on with no arrow direction.
  anchorCorner_ = corner;
  ZANPopoverView::pointAtView(view, offset, ZANPopoverArrowDirectionUnknown);
}

void ZANPopoverMenuView::pointAtRect(Rect rect, ZANPopoverAnchorCorner corner) {
  anchorCorner_ = corner;
  pointAtRect(rect, ZANPopoverArrowDirectionUnknown);
}

void ZANPopoverMenuView::pointAtRect(Rect rect, ZANPopoverArrowDirection directions) {
  // Without a corner, the arrow placement of the base class runs with the given directions.
  if (anchorCorner_ == ZANPopoverAnchorCorner::None) {
    ZANPopoverView::pointAtRect(rect, directions);
    return;
  }
  // Resolves an automatic corner once; from then on the corner stays fixed.
  updateAnchorCornerForRect(rect);
  const double w = bounds().width(), h = bounds().height();
  Point origin{0, 0};
  // Example: rect (10, 20, 100, 30) and a menu 200 by 80 with TopRight. The menu's right side
  // meets the rect's right at 110, giving origin (-90, 20).
  switch (anchorCorner_) {
    case ZANPopoverAnchorCorner::TopLeft: origin = {rect.minX(), rect.minY()}; break;
    case ZANPopoverAnchorCorner::TopRight: origin = {rect.maxX() - w, rect.minY()}; break;
    case ZANPopoverAnchorCorner::BottomLeft: origin = {rect.minX(), rect.maxY() - h}; break;
    case ZANPopoverAnchorCorner::BottomRight: origin = {rect.maxX() - w, rect.maxY() - h}; break;
    // None returned earlier and Automatic is resolved by now, so only values outside the enum land
    // here, at origin (0, 0).
    default: break;
  }
  // No direction is tried: the menu goes without an arrow to the origin, kept in the allowed area.
  showAtPoint(origin, ZANPopoverArrowDirectionUnknown);
}

void ZANPopoverMenuView::updateAnchorCornerForRect(Rect rect) {
  if (anchorCorner_ != ZANPopoverAnchorCorner::Automatic) return;
  const Point c{rect.midX(), rect.midY()};
  // The main screen's bounds are converted through the superview's window into the superview's
  // coordinates. Without a superview or window, the raw screen bounds are used.
  Rect screen = platform::ui::Screen::main().bounds();
  if (const auto parent = superview()) {
    if (const auto window = parent->window()) screen = parent->convertRectFrom(screen, window.get());
  }
  // A centre exactly halfway counts as bottom (or right). Example: screen height 800 and centre y
  // 400 give false, so a bottom corner.
  const bool top = c.y - screen.minY() < screen.maxY() - c.y;
  const bool left = c.x - screen.minX() < screen.maxX() - c.x;
  anchorCorner_ = top ? (left ? ZANPopoverAnchorCorner::TopLeft : ZANPopoverAnchorCorner::TopRight)
                      : (left ? ZANPopoverAnchorCorner::BottomLeft : ZANPopoverAnchorCorner::BottomRight);
}

// --- Animations ----------------------------------------------------------------------------------------

void ZANPopoverMenuView::animateInWithDuration(double duration) {
  if (!ZANDialogsUseKorvelAppearance()) {
    ZANPopoverView::animateInWithDuration(duration);
    return;
  }
  // The start state is set outside animation: invisible, at half size, anchored at the corner so
  // the growth comes out of that corner.
  ViewAnimation::performWithoutAnimation([&] {
    setAlpha(0);
    setTransform(platform::ui::AffineTransform::scale(0.5, 0.5));
    const Point anchor = ZANPopoverAnchorPointForCorner(anchorCorner_);
    ZANPopoverSetAnchorPointForView(*this, anchor.x, anchor.y);
  });
  // Group opacity is turned on so the card and its content fade as one. The old value is kept and
  // restored in the completion.
  const bool savedGroupOpacity = layer()->allowsGroupOpacity();
  layer()->setAllowsGroupOpacity(true);
  // The completion holds the menu weakly, so a pending animation does not keep it alive.
  std::weak_ptr<ZANPopoverMenuView> weak = std::static_pointer_cast<ZANPopoverMenuView>(shared_from_this());
  krv_animateWithDuration(
      duration, kEaseOutCurve,
      [&] {
        setAlpha(1);
        setTransform(platform::ui::AffineTransform::identity());
      },
      [weak, savedGroupOpacity](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->popoverViewDidAppear(*self);
        self->layer()->setAllowsGroupOpacity(savedGroupOpacity);
        ViewAnimation::performWithoutAnimation([&] { ZANPopoverSetAnchorPointForView(*self, 0.5, 0.5); });
      });
}

void ZANPopoverMenuView::prepareToAnimateOut() {
  ZANPopoverView::prepareToAnimateOut();
  // The anchor moves to the corner before the key frames run, so the shrink goes toward that
  // corner.
  const Point anchor = ZANPopoverAnchorPointForCorner(anchorCorner_);
  ViewAnimation::performWithoutAnimation([&] { ZANPopoverSetAnchorPointForView(*this, anchor.x, anchor.y); });
}

void ZANPopoverMenuView::animateOut() {
  if (!ZANDialogsUseKorvelAppearance()) {
    ZANPopoverView::animateOut();
    return;
  }
  std::weak_ptr<ZANPopoverMenuView> weak = std::static_pointer_cast<ZANPopoverMenuView>(shared_from_this());
  // The scale to half runs over the whole key-frame span. The fade, starting at 0.5 and lasting
  // 0.5, fills only the second half.
  krv_addKeyframeWithRelativeStartTime(0, 1, kEaseInCurve, [weak] {
    if (auto self = weak.lock()) self->setTransform(platform::ui::AffineTransform::scale(0.5, 0.5));
  });
  krv_addKeyframeWithRelativeStartTime(0.5, 0.5, kLinearCurve, [weak] {
    if (auto self = weak.lock()) self->setAlpha(0);
  });
}
