// A screen of a content view controller under a flexible header: the container owns a flexible
// header view controller for its whole life and the content controller until it is replaced, and
// answers the status-bar questions through the header.
//
// Main thread only. Held by std::shared_ptr: make it with make().
#pragma once

#include <memory>

#include "components/FlexibleHeader/PVXFlexibleHeaderViewController.h"

class PVXFlexibleHeaderContainerViewController : public platform::ui::ViewController {
 public:
  using ViewController = platform::ui::ViewController;

  // A container with a new header controller as its child and `contentViewController` (or none).
  static std::shared_ptr<PVXFlexibleHeaderContainerViewController> make(
      std::shared_ptr<ViewController> contentViewController = nullptr);
  // Use make(): adding the children needs a shared pointer to the container.
  PVXFlexibleHeaderContainerViewController() = default;

  const std::shared_ptr<PVXFlexibleHeaderViewController>& headerViewController() const { return headerViewController_; }
  const std::shared_ptr<ViewController>& contentViewController() const { return contentViewController_; }
  // Replaces the content controller; its view goes below the header's.
  void setContentViewController(std::shared_ptr<ViewController> contentViewController);

  // The content's view, then the header's view over the whole container, above it.
  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override { return headerViewController_->prefersStatusBarHidden(); }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return headerViewController_->preferredStatusBarStyle();
  }

 private:
  std::shared_ptr<PVXFlexibleHeaderViewController> headerViewController_;
  std::shared_ptr<ViewController> contentViewController_;
};
