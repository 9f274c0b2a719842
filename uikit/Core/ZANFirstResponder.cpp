// First-responder lookup through the key window.
#include "uikit/Core/ZANFirstResponder.h"

#include "platform/ui/window/window.h"

platform::ui::Responder* zan_firstResponder() {
  auto window = platform::ui::keyWindow();
  return window ? window->firstResponder() : nullptr;
}

// The view itself is checked first, even outside the key window. Otherwise the key window's first
// responder counts only when it is a view inside this one.
platform::ui::View* zan_findFirstResponder(platform::ui::View& view) {
  if (view.isFirstResponder()) return &view;
  auto* responder = dynamic_cast<platform::ui::View*>(zan_firstResponder());
  if (responder && responder->isDescendant(view)) return responder;
  return nullptr;
}
