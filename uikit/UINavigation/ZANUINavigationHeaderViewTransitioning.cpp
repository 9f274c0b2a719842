// The older header bar's header-to-header transition. The receiver is the outgoing header, the
// argument the incoming one; each step does nothing when the incoming view is no header of this
// kind. The buttons cross-fade; the title slides 40 points and fades unless both headers show the
// same title in the same place, in which case the outgoing title simply hides.
#include "uikit/UINavigation/ZANUINavigationHeaderView.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

namespace {

void shift(View& view, double dx) {
  Rect frame = view.frame();
  frame.origin.x += dx;
  view.setFrame(frame);
}

}  // namespace

ZANUINavigationHeaderView::Views ZANUINavigationHeaderView::titleViews() const {
  Views views;
  if (titleLabel_) views.push_back(titleLabel_);
  if (titleView_) views.push_back(titleView_);
  return views;
}

bool ZANUINavigationHeaderView::titleDiffers(const ZANUINavigationHeaderView& incoming) const {
  if (incoming.titleView_ != titleView_) return true;
  const auto& mine = titleLabel_;
  const auto& theirs = incoming.titleLabel_;
  if (!mine || !theirs) return true;
  if (!mine->text() || !theirs->text() || *mine->text() != *theirs->text()) return true;
  if (mine->font().lineHeight() != theirs->font().lineHeight()) return true;
  return mine->frame() != theirs->frame();
}

std::shared_ptr<View> ZANUINavigationHeaderView::containerViewForTransitionToHeaderView(
    const std::shared_ptr<View>& headerView) {
  auto incoming = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(headerView);
  if (!incoming) return nullptr;
  auto backdrop = make(incoming->frame());
  backdrop->setStatusBarOffset(incoming->statusBarOffset());
  backdrop->setFrame(incoming->frame());
  return backdrop;
}

void ZANUINavigationHeaderView::willTransitionToHeaderView(const std::shared_ptr<View>& headerView, bool isPush,
                                                           double) {
  auto incoming = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(headerView);
  if (!incoming) return;
  for (ZANUINavigationHeaderView* header : {this, incoming.get()}) {
    header->setBackgroundColor(Color::clear());
    header->backgroundView_->setHidden(true);
  }
  incoming->setNeedsLayout();
  incoming->layoutIfNeeded();

  performingTitleTransition_ = titleDiffers(*incoming);
  if (!performingTitleTransition_) {
    for (const auto& view : titleViews()) view->setHidden(true);
  } else {
    for (const auto& view : incoming->titleViews()) {
      view->setAlpha(0);
      shift(*view, -titleOffsetForPush(isPush));
    }
  }
  setAlpha(0, incoming->leftBarButtons_);
  setAlpha(0, incoming->rightBarButtons_);
  if (!incoming->bottomShadowHidden_) incoming->bottomShadowView_->setAlpha(0);
}

void ZANUINavigationHeaderView::animateTransitionToHeaderView(const std::shared_ptr<View>& headerView, bool isPush) {
  auto incoming = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(headerView);
  if (!incoming) return;
  setAlpha(1, incoming->leftBarButtons_);
  setAlpha(1, incoming->rightBarButtons_);
  setAlpha(0, leftBarButtons_);
  setAlpha(0, rightBarButtons_);
  if (performingTitleTransition_) {
    if (auto shown = incoming->titleView_ ? incoming->titleView_ : std::static_pointer_cast<View>(incoming->titleLabel_)) {
      shown->setAlpha(1);
      shift(*shown, titleOffsetForPush(isPush));
    }
    for (const auto& view : titleViews()) {
      view->setAlpha(0);
      shift(*view, titleOffsetForPush(isPush));
    }
  }
  if (!bottomShadowHidden_) bottomShadowView_->setAlpha(0);
  if (!incoming->bottomShadowHidden_) incoming->bottomShadowView_->setAlpha(1);
}

void ZANUINavigationHeaderView::didTransitionToHeaderView(const std::shared_ptr<View>& headerView, bool isPush) {
  auto incoming = std::dynamic_pointer_cast<ZANUINavigationHeaderView>(headerView);
  if (!incoming) return;
  for (ZANUINavigationHeaderView* header : {this, incoming.get()}) {
    if (header->showsHorizontalMargins_) continue;
    header->setBackgroundColor(Color::white(1));
    header->backgroundView_->setHidden(false);
  }
  if (performingTitleTransition_) {
    // Both the label and the title view slid out; both come back, so that a later change between
    // title view and label shows the right one.
    for (const auto& view : titleViews()) {
      view->setAlpha(1);
      shift(*view, -titleOffsetForPush(isPush));
    }
  } else {
    for (const auto& view : titleViews()) view->setHidden(false);
    // The label stays hidden behind a title view.
    if (titleLabel_ && titleView_) titleLabel_->setHidden(true);
  }
  setAlpha(1, leftBarButtons_);
  setAlpha(1, rightBarButtons_);
  if (!bottomShadowHidden_) bottomShadowView_->setAlpha(1);
  performingTitleTransition_ = false;
  setNeedsLayout();
}
