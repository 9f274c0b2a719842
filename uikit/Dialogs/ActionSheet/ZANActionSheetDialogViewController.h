// The action sheet's list as a child view controller: a dialog card of list rows with an optional
// message as its title, inside a scroll view that is the controller's view. The action sheet
// controller places it in a bottom sheet or a popover; when it joins its parent it works out its
// preferred content size, fitting the card to its contents on a tablet in a regular width.
//
// Main thread only. Made with make(); the card is made at once, the view when first asked for.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controller/view_controller.h"
#include "uikit/Dialogs/ActionSheet/ZANDialogContainerScrollView.h"
#include "uikit/Dialogs/ZANDialogView.h"

class ZANActionSheetDialogViewController : public platform::ui::ViewController {
 public:
  static std::shared_ptr<ZANActionSheetDialogViewController> make(const std::optional<std::string>& message);

  const std::shared_ptr<ZANDialogView>& actionSheetView() const { return actionSheetView_; }
  void setActionSheetView(std::shared_ptr<ZANDialogView> view) { actionSheetView_ = std::move(view); }
  // Stored only: the controller's own view is the container scroll view.
  const std::shared_ptr<ZANDialogContainerScrollView>& scrollView() const { return scrollView_; }
  void setScrollView(std::shared_ptr<ZANDialogContainerScrollView> view) { scrollView_ = std::move(view); }
  // The scroll view whose offset a bottom sheet's dragging follows: the controller's view.
  std::shared_ptr<platform::ui::ScrollView> navigationPrimaryScrollView();

  void loadView() override;
  void didMoveToParentViewController(const std::shared_ptr<platform::ui::ViewController>& parent) override;

 private:
  explicit ZANActionSheetDialogViewController(const std::optional<std::string>& message);

  std::shared_ptr<ZANDialogView> actionSheetView_;
  std::shared_ptr<ZANDialogContainerScrollView> scrollView_;
};
