// Presentation controllers: the object that manages one modal presentation from its start to its
// dismissal: the container view the presented view lives in, the presented view's frame in it,
// whether the presenter's view leaves the screen, and hooks around the presentation and dismissal
// transitions and the container's layout. Subclasses (custom presentations) override the hooks.
//
// Main thread only. The presented controller holds its presentation controller while presented (and
// the presenter holds the presented controller); the presentation controller holds the two
// controllers weakly, so that no cycle keeps them, and the container view while it is on screen.
#pragma once

#include <memory>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/geometry/rect.h"

namespace platform::ui {

class View;
class ViewController;

class PresentationController : public std::enable_shared_from_this<PresentationController> {
 public:
  PresentationController(std::shared_ptr<ViewController> presented, std::shared_ptr<ViewController> presenting);
  virtual ~PresentationController();
  PresentationController(const PresentationController&) = delete;
  PresentationController& operator=(const PresentationController&) = delete;

  std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  // The view the presentation lives in: over the presenter's window while presented; null before.
  const std::shared_ptr<View>& containerView() const { return containerView_; }
  // The view that is animated in; the presented controller's view by default.
  virtual std::shared_ptr<View> presentedView() const;
  ModalPresentationStyle presentationStyle() const { return style_; }

  // Where the presented view sits in the container: the container's bounds by default; form and page
  // sheets are centred boxes on a regular-width screen and the whole container otherwise.
  virtual Rect frameOfPresentedViewInContainerView() const;
  // Whether the presenter's view leaves the screen once the presentation has completed (full screen).
  virtual bool shouldRemovePresentersView() const;
  // Whether the presented controller decides the status bar (full-screen presentations always do).
  virtual bool shouldPresentInFullscreen() const;

  // Hooks; the defaults do nothing.
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool completed) { (void)completed; }
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool completed) { (void)completed; }
  virtual void containerViewWillLayoutSubviews() {}
  // The default puts the presented view at frameOfPresentedViewInContainerView.
  virtual void containerViewDidLayoutSubviews();
  // The container is about to change to `size`; the default passes the call to the presented
  // controller.
  virtual void viewWillTransitionToSize(Size size, const std::shared_ptr<TransitionCoordinator>& coordinator);
  // The presented controller's preferred content size changed; the default lays the container out.
  virtual void preferredContentSizeDidChangeForChild(ViewController& child);

  // Called by the system.
  void setPresentationStyle(ModalPresentationStyle style) { style_ = style; }
  void setContainerView(std::shared_ptr<View> container) { containerView_ = std::move(container); }
  // Drops the controllers and the container after the dismissal.
  void release();

 private:
  friend class PresentationFlow;

  std::weak_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<View> containerView_;
  ModalPresentationStyle style_ = ModalPresentationStyle::FullScreen;
  // Where the presenter's view was before the presentation took it off the screen.
  bool removedPresenterView_ = false;
  std::weak_ptr<View> presenterSuperview_;
  Rect presenterFrame_;
};

}  // namespace platform::ui
