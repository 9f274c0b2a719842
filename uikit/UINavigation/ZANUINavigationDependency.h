// What a screen living under the older navigation container may send after asking: its own
// container (zan_navigationController), that container's header, and that header's bottom-shadow
// operations. Every operation is optional: a query answers nullopt when it is not implemented, an
// action is sent only when its respondsTo… query answers true. The header view answers the two
// shadow operations; table screens adopt the protocol.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/view/view.h"

class ZANUINavigationController;

class ZANUINavigationDependency {
 public:
  virtual ~ZANUINavigationDependency() = default;

  virtual bool respondsToSetBottomShadowHidden() const { return false; }
  virtual void setBottomShadowHidden(bool hidden, bool animated) { (void)hidden, (void)animated; }
  virtual bool respondsToSetBottomShadowOffset() const { return false; }
  virtual void setBottomShadowOffset(double offset) { (void)offset; }

  // nullopt: not implemented; an answered nullptr: no container.
  virtual std::optional<std::shared_ptr<ZANUINavigationController>> zan_navigationController() const {
    return std::nullopt;
  }
  virtual bool respondsToSetZan_navigationController() const { return false; }
  virtual void setZan_navigationController(const std::shared_ptr<ZANUINavigationController>& controller) {
    (void)controller;
  }

  // nullopt: not implemented; an answered nullptr: no header.
  virtual std::optional<std::shared_ptr<platform::ui::View>> headerView() const { return std::nullopt; }
  virtual bool respondsToSetHeaderView() const { return false; }
  virtual void setHeaderView(std::shared_ptr<platform::ui::View> view) { (void)view; }
};
