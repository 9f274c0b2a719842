/*
 * Stacks a top bar over a bottom bar inside the view's bounds, each bar at its own fitting width.
 * On layout, each bar is asked for its fitting size. Spare height is added to the top bar, and a
 * shortfall moves the top bar up by that amount. The bottom bar always goes directly below the top
 * bar. replaceBar swaps the subview and schedules a layout.
 */
#include "components/HeaderStackView/PVXHeaderStackView.h"

using platform::ui::Rect;

platform::ui::Size PVXHeaderStackView::sizeThatFits(Size size) const {
  if (bottomBar_) return {size.width, bottomBar_->sizeThatFits(size).height};
  if (topBar_) return {size.width, topBar_->sizeThatFits(size).height};
  return {size.width, 0};
}

void PVXHeaderStackView::layoutSubviews() {
  View::layoutSubviews();
  const Size available = bounds().size;
  const Size top = topBar_ ? topBar_->sizeThatFits(available) : Size{};
  const Size bottom = bottomBar_ ? bottomBar_->sizeThatFits(available) : Size{};
  // For example, with top and bottom heights of 44 and 48: a height of 80 gives spare = -12, so
  // the top bar sits at y -12 and the bottom bar at y 32. A height of 120 gives spare = 28, a
  // 72-point top bar and the bottom bar at y 72.
  const double spare = available.height - top.height - bottom.height;
  // Spare height enlarges the top bar; missing height moves it up.
  const double topY = spare < 0 ? spare : 0;
  const double topHeight = top.height + (spare > 0 ? spare : 0);
  if (topBar_) topBar_->setFrame(Rect{0, topY, top.width, topHeight});
  if (bottomBar_) bottomBar_->setFrame(Rect{0, topY + topHeight, bottom.width, bottom.height});
}

void PVXHeaderStackView::replaceBar(std::shared_ptr<View>& slot, std::shared_ptr<View> bar) {
  // Setting the same bar again does nothing, so it is not removed and added back.
  if (bar == slot) return;
  if (slot) slot->removeFromSuperview();
  slot = std::move(bar);
  if (slot) addSubview(slot);
  setNeedsLayout();
}
