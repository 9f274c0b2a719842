// A minimal presentation controller for the presentation shim: it names the two controllers and
// the container, answers the container's bounds as the presented view's frame and keeps the
// presenter's view; its transition hooks do nothing, for subclasses to fill.
//
// Main thread only. Holds both controllers strongly; the shim holds it for one transition.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"

class ZANPresentationController {
 public:
  ZANPresentationController(std::shared_ptr<platform::ui::ViewController> presented,
                            std::shared_ptr<platform::ui::ViewController> presenting);
  virtual ~ZANPresentationController() = default;

  const std::shared_ptr<platform::ui::ViewController>& presentingViewController() const { return presenting_; }
  const std::shared_ptr<platform::ui::ViewController>& presentedViewController() const { return presented_; }
  const std::shared_ptr<platform::ui::View>& containerView() const { return containerView_; }
  void setContainerView(std::shared_ptr<platform::ui::View> view) { containerView_ = std::move(view); }

  // The presented controller's view.
  std::shared_ptr<platform::ui::View> presentedView() const;
  virtual platform::ui::Rect frameOfPresentedViewInContainerView() const;
  virtual bool shouldRemovePresentersView() const { return false; }

  virtual void containerViewWillLayoutSubviews() {}
  virtual void containerViewDidLayoutSubviews() {}
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool completed) { (void)completed; }
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool completed) { (void)completed; }

 private:
  std::shared_ptr<platform::ui::ViewController> presented_;
  std::shared_ptr<platform::ui::ViewController> presenting_;
  std::shared_ptr<platform::ui::View> containerView_;
};
