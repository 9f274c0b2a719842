// The spinner's dots: sublayers of its own layer, placed on a ring at each layout.
#include "platform/ui/activity/activity_indicator_view.h"

#include <cmath>
#include <numbers>

namespace platform::ui {

namespace {

// layoutSubviews spaces the dots 2π / 8 = 45° apart around the ring.
constexpr int kDots = 8;

double sideFor(ActivityIndicatorViewStyle style) { return style == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(Rect{{0, 0}, {sideFor(style), sideFor(style)}}), style_(style) {
  // The Gray style draws gray dots at 0.45 white; White and WhiteLarge draw white dots.
  Color color = style == ActivityIndicatorViewStyle::Gray ? Color::white(0.45) : Color::white(1);
  for (int i = 0; i < kDots; ++i) {
    auto dot = std::make_shared<Layer>();
    dot->setBackgroundColor(color);
    // Opacity falls by 0.1 per dot, from 1.0 for dot 0 down to 0.3 for dot 7.
    dot->setOpacity(1.0 - 0.1 * i);
    layer()->addSublayer(dot);
    dots_.push_back(std::move(dot));
  }
  setUserInteractionEnabled(false);
  // Runs here so that a new spinner, which is stopped and hides when stopped by default, starts
  // hidden.
  updateVisibility();
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  updateVisibility();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  updateVisibility();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  updateVisibility();
}

void ActivityIndicatorView::updateVisibility() {
  // The view hides only when it is stopped and set to hide; the dots hide whenever it is stopped,
  // so a stopped spinner that stays visible shows no dots.
  setHidden(hidesWhenStopped_ && !animating_);
  for (const auto& dot : dots_) dot->setHidden(!animating_);
}

Size ActivityIndicatorView::sizeThatFits(Size) const { return {sideFor(style_), sideFor(style_)}; }

void ActivityIndicatorView::layoutSubviews() {
  View::layoutSubviews();
  auto b = bounds();
  double side = std::min(b.size.width, b.size.height);
  // Each dot is a fifth of the shorter side, and the radius keeps dots inside: for a 20 pt side,
  // dot 4 and radius 8, so the outer edges reach 10 pt from the centre.
  double dot = side / 5;
  double radius = (side - dot) / 2;
  Point center{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  for (int i = 0; i < kDots; ++i) {
    // At −π/2 the cosine is 0 and the sine is −1, so dot 0 sits at centre.y − radius.
    double angle = -std::numbers::pi / 2 + 2 * std::numbers::pi * i / kDots;
    dots_[static_cast<std::size_t>(i)]->setFrame(
        Rect{{center.x + radius * std::cos(angle) - dot / 2, center.y + radius * std::sin(angle) - dot / 2}, {dot, dot}});
    // A corner radius of half the side turns each square layer into a circle.
    dots_[static_cast<std::size_t>(i)]->setCornerRadius(dot / 2);
  }
}

}  // namespace platform::ui
