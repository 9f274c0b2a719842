// What the table view controller needs of an enclosing older navigation container: the container
// names its header view, and the header shows or hides its bottom shadow and takes the shadow's
// vertical offset. The container's classes adopt these two interfaces; a controller outside any
// such container shows no shadow and nothing happens.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/view/view.h"

class ZANTableNavigationHeader {
 public:
  virtual ~ZANTableNavigationHeader() = default;
  // Fades over 0.2 s when animated.
  virtual void setBottomShadowHidden(bool hidden, bool animated) = 0;
  virtual void setBottomShadowOffset(double offset) = 0;
};

class ZANTableNavigationContainer {
 public:
  virtual ~ZANTableNavigationContainer() = default;
  // The header view of the container's top screen; nullptr when none.
  virtual std::shared_ptr<platform::ui::View> headerView() const = 0;
};

// The nearest ancestor through the parent controllers that is such a container; nullptr when none.
std::shared_ptr<ZANTableNavigationContainer> ZANTableNavigationContainerOf(const platform::ui::ViewController& controller);
