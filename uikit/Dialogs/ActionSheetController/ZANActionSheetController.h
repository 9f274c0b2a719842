// The view-controller form of the action sheet. A host creates it with an optional message, adds
// actions and presents it from one of its controllers; the list is shown in a popover on a tablet
// in a regular width (chosen once, at creation), else in a bottom sheet. Choosing a row dismisses
// the sheet and then runs the action's handler, then tells the delegate and runs the completion.
// A tap outside, the sheet's own dismissal gestures and the escape gesture end the same way with
// no action.
//
// The presented container holds the controller from presentation until it has left the screen,
// by whatever path (a dismissal the host asks of the presenting controller included), so the host
// need not hold it and no controller outlives its sheet.
//
// Main thread only. Made with make(); it holds its container, list and actions, its delegate and
// its rows' link back to it weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheetDialogViewController.h"
#include "uikit/Dialogs/ActionSheetController/ZANAction.h"
#include "uikit/Dialogs/Popover/ZANPopoverViewController.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"

class ZANActionSheetController;

// Both operations are optional: a delegate says which it answers.
class ZANActionSheetControllerDelegate {
 public:
  virtual ~ZANActionSheetControllerDelegate() = default;
  virtual bool respondsToActionSheetDidDisappear() const { return false; }
  virtual void actionSheetDidDisappear(ZANActionSheetController& controller) { (void)controller; }
  virtual bool respondsToActionSheetDidDisappearCancelAction() const { return false; }
  // YES when no action was chosen or the chosen one is a cancel.
  virtual void actionSheetDidDisappear(ZANActionSheetController& controller, bool cancelAction) {
    (void)controller, (void)cancelAction;
  }
};

class ZANActionSheetController : public ZANBottomSheetControllerDelegate,
                                 public ZANPopoverViewControllerDelegate,
                                 public std::enable_shared_from_this<ZANActionSheetController> {
 public:
  using Completion = std::function<void()>;

  static std::shared_ptr<ZANActionSheetController> actionSheetController() { return make(std::nullopt); }
  static std::shared_ptr<ZANActionSheetController> actionSheetControllerWithMessage(
      const std::optional<std::string>& message) {
    return make(message);
  }
  // The message becomes the list's title.
  static std::shared_ptr<ZANActionSheetController> make(const std::optional<std::string>& message = std::nullopt);
  ~ZANActionSheetController() override;

  // A snapshot: later additions do not change it.
  std::vector<std::shared_ptr<ZANAction>> actions() const { return actions_; }
  // Appends the action and adds its row at once; a null action is skipped.
  void addAction(const std::shared_ptr<ZANAction>& action);

  // Presents the container from `presenting` (the completion unchanged to the platform).
  void presentFromViewController(const std::shared_ptr<platform::ui::ViewController>& presenting, bool animated,
                                 Completion completion = {});
  // Dismisses the container; once it has gone: the action's handler, the delegate, the completion,
  // then the container lets the controller go. Nothing happens while the container is not presented.
  void dismissWithAction(const std::shared_ptr<ZANAction>& action, bool animated, Completion completion = {});
  void dismissViewControllerAnimated(bool animated, Completion completion = {}) {
    dismissWithAction(nullptr, animated, std::move(completion));
  }

  // The container when it is a popover, else nullptr.
  std::shared_ptr<ZANPopoverViewController> popoverViewController() const;
  const std::shared_ptr<platform::ui::ViewController>& containerViewController() const { return container_; }
  const std::shared_ptr<ZANActionSheetDialogViewController>& actionsController() const { return actionsController_; }

  std::shared_ptr<ZANActionSheetControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ZANActionSheetControllerDelegate>& delegate) { delegate_ = delegate; }
  // Used by the popover only: arrow directions (any by default), the menu anchor, the view pointed
  // at and where in it (zero: the whole view).
  ZANPopoverArrowDirection permittedArrowDirections() const { return permittedArrowDirections_; }
  void setPermittedArrowDirections(ZANPopoverArrowDirection directions) { permittedArrowDirections_ = directions; }
  ZANPopoverAnchorCorner anchorCorner() const { return anchorCorner_; }
  void setAnchorCorner(ZANPopoverAnchorCorner corner) { anchorCorner_ = corner; }
  const std::shared_ptr<platform::ui::View>& sourceView() const { return sourceView_; }
  void setSourceView(std::shared_ptr<platform::ui::View> view) { sourceView_ = std::move(view); }
  platform::ui::Size offset() const { return offset_; }
  void setOffset(platform::ui::Size offset) { offset_ = offset; }

  // The containers' cancels: a dismissal with no action.
  void bottomSheetControllerDidCancel(ZANBottomSheetController& controller) override;
  void popoverViewControllerDidCancel(ZANPopoverViewController& controller) override;

  // The dialog row style of an action style: 0 gives 3, 1 gives 1, 2 gives 4, any other value the
  // default row style.
  static ZANDialogActionStyle rowStyleForActionStyle(ZANActionStyle style);

 private:
  explicit ZANActionSheetController(const std::optional<std::string>& message);
  void assemble();

  std::shared_ptr<platform::ui::ViewController> container_;
  std::shared_ptr<ZANActionSheetDialogViewController> actionsController_;
  std::vector<std::shared_ptr<ZANAction>> actions_;
  std::weak_ptr<ZANActionSheetControllerDelegate> delegate_;
  ZANPopoverArrowDirection permittedArrowDirections_ = ZANPopoverArrowDirectionAny;
  ZANPopoverAnchorCorner anchorCorner_ = ZANPopoverAnchorCorner::None;
  std::shared_ptr<platform::ui::View> sourceView_;
  platform::ui::Size offset_{0, 0};
};
