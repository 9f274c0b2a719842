// The list controller: its card, its scroll view and its size once it has a parent.
#include "uikit/Dialogs/ActionSheet/ZANActionSheetDialogViewController.h"

#include "uikit/Core/ZANUtils.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"

std::shared_ptr<ZANActionSheetDialogViewController> ZANActionSheetDialogViewController::make(
    const std::optional<std::string>& message) {
  return std::shared_ptr<ZANActionSheetDialogViewController>(new ZANActionSheetDialogViewController(message));
}

// Gives the card the same list look as the action sheet's configureView, but puts the message in
// the title label rather than the subtitle.
ZANActionSheetDialogViewController::ZANActionSheetDialogViewController(const std::optional<std::string>& message)
    : actionSheetView_(ZANDialogView::make()) {
  auto& card = *actionSheetView_;
  card.setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                           platform::ui::kAutoresizingFlexibleRightMargin |
                           platform::ui::kAutoresizingFlexibleTopMargin);
  card.titleLabel()->setText(message);
  card.setFitDialogToContents(false);
  card.setActionButtonsContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Left);
  card.setShouldWrapButtonsLabels(true);
  card.setShouldDrawButtonDividers(false);
  card.setActionLayoutStyle(ZANDialogActionLayoutStyleList);
  card.setMinimumActionButtonHeight(kZANActionSheetDefaultButtonHeight);
}

void ZANActionSheetDialogViewController::loadView() {
  auto view = ZANDialogContainerScrollView::make({}, actionSheetView_);
  view->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
  // The container shadow goes on the scroll view's layer here, not on the card.
  ZANModalView::applyContainerShadowToLayer(*view->layer());
  setView(view);
}

std::shared_ptr<platform::ui::ScrollView> ZANActionSheetDialogViewController::navigationPrimaryScrollView() {
  return std::dynamic_pointer_cast<platform::ui::ScrollView>(view());
}

void ZANActionSheetDialogViewController::didMoveToParentViewController(
    const std::shared_ptr<platform::ui::ViewController>& parent) {
  ViewController::didMoveToParentViewController(parent);
  // Sizing runs only when a parent arrives; a removal stops after the base call.
  if (!parent) return;
  // The card fits itself to its contents only on a pad in the regular horizontal size class; its
  // fitted bounds then become the preferred content size.
  actionSheetView_->setFitDialogToContents(
      ZANIsPad() && traitCollection().horizontalSizeClass == platform::ui::UserInterfaceSizeClass::Regular);
  actionSheetView_->sizeToFit();
  setPreferredContentSize(actionSheetView_->bounds().size);
}
