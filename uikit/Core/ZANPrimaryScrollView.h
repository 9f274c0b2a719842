// The scroll view that stands for a screen's content: the one whose scrolling moves a navigation
// header and whose dragging moves a bottom sheet. A screen may name it (the navigation's per-screen
// protocols build on ZANPrimaryScrollViewNaming); otherwise it is the screen's view when that is a
// scroll view, or a web view's page. The lookup lives here, below both the navigation and the
// dialogs, so that each finds a screen's scroll view the same way without knowing the other.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/scroll/scroll_view.h"

class ZANPrimaryScrollViewNaming {
 public:
  virtual ~ZANPrimaryScrollViewNaming() = default;
  // nullopt: the screen does not say; nullptr: the screen says it has none.
  virtual std::optional<std::shared_ptr<platform::ui::ScrollView>> namedPrimaryScrollView() const = 0;
};

// Loads the screen's view, then answers: the scroll view the screen names, an answered nullptr
// included; else its view when that is a scroll view; else the page's scroll view when its view is
// a web view; else nullptr.
std::shared_ptr<platform::ui::ScrollView> ZANGetPrimaryScrollView(
    const std::shared_ptr<platform::ui::ViewController>& viewController);
