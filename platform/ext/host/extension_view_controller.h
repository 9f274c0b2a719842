// The base of an extension's principal controller: a view controller that knows the context of
// the request it serves. The host creates the principal by its class name (the class registry),
// gives it the context before its view loads, and shows it.
//
// Main thread only, as every view controller.
#pragma once

#include <memory>

#include "platform/ext/host/extension_context.h"
#include "platform/ui/controller/view_controller.h"

namespace platform {

class ExtensionViewController : public ui::ViewController {
 public:
  // The request's context; nullptr until the host gives it (before the view loads).
  const std::shared_ptr<ExtensionContext>& extensionContext() const { return extensionContext_; }
  // Called by the host.
  void setExtensionContext(std::shared_ptr<ExtensionContext> context) { extensionContext_ = std::move(context); }

 private:
  std::shared_ptr<ExtensionContext> extensionContext_;
};

}  // namespace platform
