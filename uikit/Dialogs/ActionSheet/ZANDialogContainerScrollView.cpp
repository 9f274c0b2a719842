// The card's scroll view: sizing and content size.
#include "uikit/Dialogs/ActionSheet/ZANDialogContainerScrollView.h"

// The card is laid over the scroll view's bounds with flexible width and height, so it follows the
// scroll view's size until layoutSubviews sizes it to fit. A null card leaves only an empty white
// scroll view.
std::shared_ptr<ZANDialogContainerScrollView> ZANDialogContainerScrollView::make(platform::ui::Rect frame,
                                                                                 std::shared_ptr<ZANDialogView> dialogView) {
  std::shared_ptr<ZANDialogContainerScrollView> view(new ZANDialogContainerScrollView(frame));
  view->dialogView_ = std::move(dialogView);
  if (view->dialogView_) {
    view->dialogView_->setFrame(view->bounds());
    view->dialogView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                           platform::ui::kAutoresizingFlexibleHeight);
    view->addSubview(view->dialogView_);
  }
  view->setBackgroundColor(platform::ui::Color::white(1));
  return view;
}

platform::ui::Size ZANDialogContainerScrollView::sizeThatFits(platform::ui::Size size) const {
  // Without a card the fitting size is zero.
  return dialogView_ ? dialogView_->sizeThatFits(size) : platform::ui::Size{0, 0};
}

void ZANDialogContainerScrollView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!dialogView_) return;
  // The card takes its own fitting size, and the content size copies it. A card taller than the
  // scroll view, such as 20 list rows in a 200-high view, therefore scrolls.
  dialogView_->sizeToFit();
  setContentSize(dialogView_->frame().size);
}
