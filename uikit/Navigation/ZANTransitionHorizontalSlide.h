// The navigation controller's default push and pop: the incoming screen and its header slide in
// from the trailing side over the standing screen, which darkens under a black shadow view; a pop
// runs the same backwards. It moves the screens' views and their headers and flies no keyed views.
// Its pop offers the edge-pan gesture that scrubs it.
//
// Stacking while a push runs, bottom to top: source view, source header, shadow, destination view,
// destination header; while a pop runs: destination view, destination header, shadow, source view,
// source header. The shadow exists from preparation to completion.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/geometry/affine_transform.h"
#include "uikit/Navigation/ZANTransition.h"

class ZANTransitionHorizontalSlide : public ZANTransition {
 public:
  // The shadow's alpha over the standing screen at its darkest (the single-precision 0.7).
  static constexpr double kShadowAlpha = double(0.7f);

  // `layoutDirection` 1 slides from the left (right-to-left layout); any other value from the right.
  ZANTransitionHorizontalSlide(ZANTransitionComponents components, NavigationOperation operation,
                               std::int64_t layoutDirection);
  // The layout direction the kit's right-to-left rules give.
  ZANTransitionHorizontalSlide(ZANTransitionComponents components, NavigationOperation operation);
  // A slide of the screens and their headers for `operation`.
  static std::shared_ptr<ZANTransitionHorizontalSlide> horizontalSlideTransitionForOperation(NavigationOperation operation);

  // One new edge-pan gesture per call.
  std::optional<ZANTransitionGestures> interactivePopTransitionGestures() const override;

  std::int64_t layoutDirection() const { return layoutDirection_; }
  const std::shared_ptr<View>& shadowView() const { return shadowView_; }
  // The wrappers that move (the source's in a pop, else the destination's) and those that stand.
  const std::shared_ptr<View>& slidingView() const;
  const std::shared_ptr<View>& slidingHeaderView() const;
  const std::shared_ptr<View>& stationaryView() const;
  const std::shared_ptr<View>& stationaryHeaderView() const;
  // A container's width towards the trailing side (the leading side under right-to-left layout).
  platform::ui::AffineTransform offscreenTransform() const;
  platform::ui::AffineTransform slideStartTransform() const;
  platform::ui::AffineTransform slideEndTransform() const;

 protected:
  void prepareTransition() override;
  void performTransition() override;
  void transitionDidComplete(bool completed) override;
  bool shouldFilterTransitioningViewKey(const ZANTransitioningViewKey&) const override { return true; }
  void addShadowView();

 private:
  std::int64_t layoutDirection_;
  std::shared_ptr<View> shadowView_;
};
