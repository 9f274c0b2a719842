// The navigation header: creation, style, banner, custom background, state and shadow.
#include "uikit/Navigation/ZANNavigationHeaderView.h"

#include <limits>

#include "platform/ui/animation/animation.h"
#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/geometry/path.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

namespace {
// The opacity of a shown shadow, and the length of the fade to it or away from it.
constexpr double kShadowOpacityOn = 0.4;
constexpr double kShadowAnimationDuration = 0.15;
// The single-precision epsilon: a scale factor at or below it does not shrink the title.
constexpr double kMinimumScaleFactorEpsilon = std::numeric_limits<float>::epsilon();

// Both an unset colour and clear count as invisible.
bool isVisibleColor(const std::optional<Color>& color) { return color && *color != Color::clear(); }
}  // namespace

// setUp adds the background and the status bar strip and applies the style. Later style updates
// and setters rely on both views being there.
std::shared_ptr<ZANNavigationHeaderView> ZANNavigationHeaderView::make(Rect frame,
                                                                       std::shared_ptr<ZANNavigationStyle> style) {
  auto header = std::make_shared<ZANNavigationHeaderView>(frame, std::move(style));
  header->setUp();
  return header;
}

// A null style falls back to the default style.
ZANNavigationHeaderView::ZANNavigationHeaderView(Rect frame, std::shared_ptr<ZANNavigationStyle> style)
    : View(frame), style_(style ? std::move(style) : ZANNavigationStyle::defaultStyle()) {}

void ZANNavigationHeaderView::setUp() {
  layer()->setShadowOffset({0.5, 0.5});
  layer()->setShadowRadius(4.0);
  // Behaviour 2 means the shadow is always on, so the flag starts true for it.
  shadowEnabled_ = style_->headerShadowBehavior() == 2;
  setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleBottomMargin);
  setBackgroundColor(Color::clear());
  setIsAccessibilityElement(false);

  const Rect bounds = frame();
  // Fills the frame's size from the origin and resizes with the header.
  defaultBackgroundView_ = std::make_shared<ZANTransitionableView>(Rect{0, 0, bounds.size.width, bounds.size.height});
  defaultBackgroundView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                             platform::ui::kAutoresizingFlexibleHeight);
  addSubview(defaultBackgroundView_);
  statusBarBackgroundView_ = std::make_shared<View>();
  statusBarBackgroundView_->setBackgroundColor(style_->statusBarBackgroundColor());
  addSubview(statusBarBackgroundView_);
  // No title exists yet, so only the background, strip, bevel and shadow take the style.
  updateViewWithStyle();
}

void ZANNavigationHeaderView::updateNavigationStyle(const std::shared_ptr<ZANNavigationStyle>& style) {
  // A null style is ignored, and the current one stays.
  if (!style) return;
  style_ = style;
  updateViewWithStyle();
  setNeedsLayout();
}

void ZANNavigationHeaderView::applyTitleShrinking(platform::ui::Label& label) const {
  const double factor = style_->headerTitleMinimumScaleFactor();
  // A factor at or below the epsilon turns shrinking off. A factor of 0.8 lets the font go down to
  // 80 percent to fit.
  const bool shrinks = factor > kMinimumScaleFactorEpsilon;
  label.setMinimumScaleFactor(shrinks ? factor : 0);
  label.setAdjustsFontSizeToFitWidth(shrinks);
}

void ZANNavigationHeaderView::updateViewWithStyle() {
  defaultBackgroundView_->setBackgroundColor(style_->headerBackgroundColor());
  // The style's title colour and shrinking reach only the label; a title view keeps its own look.
  if (!titleView_ && titleLabel_) {
    titleLabel_->setTextColor(style_->headerTitleTintColor());
    applyTitleShrinking(*titleLabel_);
  }
  const auto& stripColor = style_->statusBarBackgroundColor();
  // The colour is copied only when visible, so a hidden strip keeps its last colour.
  statusBarBackgroundView_->setHidden(!isVisibleColor(stripColor));
  if (isVisibleColor(stripColor)) statusBarBackgroundView_->setBackgroundColor(stripColor);
  if (bannerView_) bannerView_->setHidden(!style_->bannerVisibility());

  // The bevel is made the first time a visible colour asks for it and stays from then on.
  if (bevelView_ || isVisibleColor(style_->headerBevelColor())) {
    if (!bevelView_) {
      const Rect b = bounds();
      // One point tall on the bottom edge; the flexible top margin keeps it there as the header
      // resizes.
      bevelView_ = std::make_shared<ZANNavigationHeaderBevelView>(
          Rect{b.origin.x, b.size.height - 1, b.size.width, 1});
      bevelView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                      platform::ui::kAutoresizingFlexibleTopMargin);
      addSubview(bevelView_);
    }
    // Once made, the bevel takes every later colour, even an unset or clear one; it then shows
    // nothing.
    bevelView_->setStrokeColor(style_->headerBevelColor());
  }

  bool shadow = false;
  // Behaviour 2 always shows the shadow, 0 follows the content-beneath state and any other value
  // shows none. The fade is re-added on every style update, even when the target is unchanged.
  switch (style_->headerShadowBehavior()) {
    case 2: shadow = true; break;
    case 0: shadow = (headerViewState_ & kZANNavigationHeaderViewStateContentBeneath) != 0; break;
    default: break;
  }
  updateShadowLayer(shadow);
}

void ZANNavigationHeaderView::setBannerView(std::shared_ptr<View> view) {
  if (view == bannerView_) return;
  if (bannerView_) bannerView_->removeFromSuperview();
  bannerView_ = std::move(view);
  // Placed just above the status bar strip. updateViewWithStyle then hides it if the style says
  // so.
  if (bannerView_) insertSubviewAbove(bannerView_, statusBarBackgroundView_.get());
  updateViewWithStyle();
  setNeedsLayout();
}

void ZANNavigationHeaderView::setCustomBackgroundView(std::shared_ptr<View> view) {
  if (view == customBackgroundView_) return;
  if (customBackgroundView_) customBackgroundView_->removeFromSuperview();
  customBackgroundView_ = std::move(view);
  // Placed just above the default background, so it covers it.
  if (customBackgroundView_) insertSubviewAbove(customBackgroundView_, defaultBackgroundView_.get());
  updateViewWithStyle();
  setNeedsLayout();
}

void ZANNavigationHeaderView::setHeaderViewState(ZANNavigationHeaderViewState state) {
  if (state == headerViewState_) return;
  headerViewState_ = state;
  // Only a custom background that implements ZANNavigationCustomHeaderBackground hears of state
  // changes.
  if (auto* background = dynamic_cast<ZANNavigationCustomHeaderBackground*>(customBackgroundView_.get())) {
    background->navigationHeaderViewDidChangeState(state);
  }
}

void ZANNavigationHeaderView::setShadowEnabled(bool enabled) {
  // A call with any behaviour other than 0, or with the current value, does nothing.
  if (style_->headerShadowBehavior() != 0 || enabled == shadowEnabled_) return;
  shadowEnabled_ = enabled;
  updateShadowLayer(enabled);
  setNeedsLayout();
}

void ZANNavigationHeaderView::updateShadowLayer(bool on) {
  // Fades from the current model opacity, then sets the model, so the target stays once the fade
  // ends.
  const double target = on ? kShadowOpacityOn : 0.0;
  auto& shadowLayer = *layer();
  platform::ui::BasicAnimation fade("shadowOpacity");
  fade.setFromValue(shadowLayer.shadowOpacity());
  fade.setToValue(target);
  fade.setDuration(kShadowAnimationDuration);
  platform::ui::LayerAnimations::of(shadowLayer).addAnimation(fade, "opacityAnimation");
  shadowLayer.setShadowOpacity(target);
}
