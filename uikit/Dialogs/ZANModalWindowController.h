// The process-wide owner of the one window every modal dialog of the kit is shown in: above the
// application's windows and below the system's alerts. The window is made when the first modal
// arrives and becomes key; when the last modal leaves, the window that was key before is made key
// again and the modal window and its view controller are thrown away (a new pair serves the next
// modal). While the modal window is key, the displaced key window hides its accessibility
// elements.
//
// Main thread only. The shared controller lives for the process.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/ui/window/window.h"
#include "uikit/Dialogs/ZANModalPresentation.h"
#include "uikit/Dialogs/ZANModalWindowViewController.h"

class ZANModalWindowController : public std::enable_shared_from_this<ZANModalWindowController> {
 public:
  using Modal = ZANModalWindowViewController::Modal;

  static const std::shared_ptr<ZANModalWindowController>& sharedController();
  ~ZANModalWindowController();
  ZANModalWindowController(const ZANModalWindowController&) = delete;
  ZANModalWindowController& operator=(const ZANModalWindowController&) = delete;

  // Shows the window (made when needed) as the key window and adds the modal over its bounds. A
  // modal already shown, or none, is ignored.
  void presentModal(const Modal& modal);
  // Removes the modal (see ZANModalWindowViewController::dismissModal); after the last one the
  // caller's completion runs, then the window goes and the screen reader is told. A modal that
  // is not shown changes nothing on screen and its completion runs with NO.
  void dismissModal(const Modal& modal, std::function<void()> animations = {},
                    std::function<void(bool finished)> completion = {});

  // The modals, oldest first; empty without a window.
  std::vector<Modal> modalViewStack() const;
  // Hides or shows every modal and the dimming view.
  void setModalViewStackHidden(bool hidden);

  // The modal window, made on first read.
  const std::shared_ptr<platform::ui::Window>& window();
  // The modal window when there is one, without making it.
  const std::shared_ptr<platform::ui::Window>& existingWindow() const { return window_; }
  const std::shared_ptr<ZANModalWindowViewController>& modalViewController() const { return modalViewController_; }
  const std::shared_ptr<platform::ui::Window>& displacedKeyWindow() const { return displacedKeyWindow_; }

 private:
  ZANModalWindowController() = default;
  void startObservingKeyWindow();
  void keyWindowChanged(const platform::Notification& note, bool becameKey);
  // The last modal has gone: the window and its controller are released, and the screen reader
  // is told where to go.
  void takeDownWindow(const Modal& dismissed);

  std::shared_ptr<platform::ui::Window> displacedKeyWindow_;
  std::shared_ptr<platform::ui::Window> window_;
  std::shared_ptr<ZANModalWindowViewController> modalViewController_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
