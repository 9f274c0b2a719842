// A scroll view around one dialog card: the card fills the scroll view's width, takes the height it
// asks for, and scrolls when it is taller than the scroll view. The view of the action sheet's
// dialog view controller.
//
// Main thread only. Made with make() and its card; it holds the card.
#pragma once

#include <memory>

#include "platform/ui/scroll/scroll_view.h"
#include "uikit/Dialogs/ZANDialogView.h"

class ZANDialogContainerScrollView : public platform::ui::ScrollView {
 public:
  // The card over the scroll view's bounds, following its size; white background.
  static std::shared_ptr<ZANDialogContainerScrollView> make(platform::ui::Rect frame,
                                                            std::shared_ptr<ZANDialogView> dialogView);

  const std::shared_ptr<ZANDialogView>& dialogView() const { return dialogView_; }
  void setDialogView(std::shared_ptr<ZANDialogView> dialogView) { dialogView_ = std::move(dialogView); }

  // The card's size for `size`.
  platform::ui::Size sizeThatFits(platform::ui::Size size) const override;
  // The card takes its fitting size and the content size follows it.
  void layoutSubviews() override;

 private:
  explicit ZANDialogContainerScrollView(platform::ui::Rect frame) : ScrollView(frame) {}

  std::shared_ptr<ZANDialogView> dialogView_;
};
