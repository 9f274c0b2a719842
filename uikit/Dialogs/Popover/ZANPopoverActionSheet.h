// The tablet form of the action sheet: the same list of rows, shown in the modal window without
// dimming, inside a popover menu card that points at (or is anchored by a corner to) a view of the
// host. The last row gets the margin below it; no cancel row is added; a tap outside the card
// dismisses it as a cancel. It follows layout changes and rotations by pointing again, or is
// dismissed as a cancel by a rotation when asked to.
//
// Main thread only. Made with make(); the modal window holds it while it is shown. Once dismissed
// it has dropped its card, its popover and the view it pointed at. Its delegate (the action
// sheet's) is held weakly and told once, the popover forms first.
#pragma once

#include <memory>
#include <optional>

#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"
#include "uikit/Dialogs/Popover/ZANPopoverMenuView.h"

class ZANPopoverActionSheet;

// The action sheet delegate with two more optional operations, asked before the action sheet's.
class ZANPopoverActionSheetDelegate : public ZANActionSheetDelegate {
 public:
  virtual bool respondsToPopoverActionSheetDidDisappearCancelAction() const { return false; }
  virtual void popoverActionSheetDidDisappear(ZANPopoverActionSheet& sheet, bool cancelAction) {
    (void)sheet, (void)cancelAction;
  }
  virtual bool respondsToPopoverActionSheetDidDisappear() const { return false; }
  virtual void popoverActionSheetDidDisappear(ZANPopoverActionSheet& sheet) { (void)sheet; }
};

class ZANPopoverActionSheet : public ZANActionSheet, public ZANPopoverViewDelegate {
 public:
  using PointingBlock = std::function<void()>;

  static std::shared_ptr<ZANPopoverActionSheet> make(const std::shared_ptr<ZANModalTarget>& target = nullptr);
  ~ZANPopoverActionSheet() override;

  const std::shared_ptr<ZANPopoverMenuView>& popoverView() const { return popoverView_; }
  const std::shared_ptr<platform::ui::View>& pointedAtView() const { return pointedAtView_; }
  // In the pointed-at view's coordinates; none while the sheet points at the view with an offset.
  const std::optional<platform::ui::Rect>& innerRect() const { return innerRect_; }
  platform::ui::Size offset() const { return offset_; }
  ZANPopoverArrowDirection allowedDirections() const { return allowedDirections_; }
  bool shouldDismissOnRotate() const { return shouldDismissOnRotate_; }
  void setShouldDismissOnRotate(bool dismiss) { shouldDismissOnRotate_ = dismiss; }

  // --- Showing ----------------------------------------------------------------------------------
  using ZANActionSheet::showPointingAtView;
  void showPointingAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                          ZANPopoverArrowDirection directions) override;
  // `rect` in the view's coordinates.
  void showPointingAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Rect rect,
                          ZANPopoverArrowDirection directions) override;
  // A menu whose corner lies on the same corner of the view's bounds moved by the offset.
  void showPointingAtView(const std::shared_ptr<platform::ui::View>& view, platform::ui::Size offset,
                          ZANPopoverAnchorCorner corner);
  // Hands over the held row with the margin below it, adds the sheet to the modal window, stores
  // the view and directions, runs `pointing` (all without animation), then grows the popover in.
  void openViewBasedPopover(const std::shared_ptr<platform::ui::View>& view, ZANPopoverArrowDirection directions,
                            const PointingBlock& pointing);

  // --- Modal window -------------------------------------------------------------------------------
  bool shouldDimBackground() const override { return false; }
  // Points again at the stored view (or rectangle) and shows the popover.
  void reposition() override;
  // Back on top of the modal stack: points again (the list does not slide here).
  void revealDialog() override { reposition(); }
  void dismissWithCancelAction(bool cancelAction) override;
  void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation orientation) override;

  // --- Popover view delegate ----------------------------------------------------------------------
  void popoverViewDidAppear(ZANPopoverView& popover) override;
  // Clean-up: the sheet, its card and its popover leave the screen and are dropped.
  void popoverViewDidDisappear(ZANPopoverView& popover) override;

 protected:
  explicit ZANPopoverActionSheet(const std::shared_ptr<ZANModalTarget>& target);
  void configureView() override;

 private:
  void cleanUp();
  void tellDelegateDidDisappear(const std::shared_ptr<ZANActionSheetDelegate>& delegate, bool cancelAction);

  std::shared_ptr<ZANPopoverMenuView> popoverView_;
  std::shared_ptr<platform::ui::View> pointedAtView_;
  std::optional<platform::ui::Rect> innerRect_;
  ZANPopoverArrowDirection allowedDirections_ = ZANPopoverArrowDirectionUnknown;
  platform::ui::Size offset_{0, 0};
  bool shouldDismissOnRotate_ = false;
};
