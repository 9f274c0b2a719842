/*
 * Walks two chains: from a view up its superviews to the one directly under a window, and from a
 * controller down a status-bar child chain, stopping at the end or before any repeat.
 */
#include "uikit/Dialogs/ZANDialogsInternal.h"

#include <functional>
#include <unordered_set>

#include "platform/ui/window/window.h"

using platform::ui::View;
using platform::ui::ViewController;

std::shared_ptr<View> zan_rootView(const View& view) {
  std::shared_ptr<View> current = std::const_pointer_cast<View>(view.shared_from_this());
  // The first window parent ends the walk; a chain without one yields nullptr.
  for (auto parent = current->superview(); parent; parent = current->superview()) {
    if (dynamic_cast<platform::ui::Window*>(parent.get())) return current;
    current = parent;
  }
  return nullptr;
}

namespace {

std::shared_ptr<ViewController> deepest(
    const std::shared_ptr<ViewController>& controller,
    const std::function<std::shared_ptr<ViewController>(const ViewController&)>& child) {
  std::shared_ptr<ViewController> current = controller;
  // A child chain that names a controller twice would otherwise never end.
  std::unordered_set<const ViewController*> seen;
  while (current && seen.insert(current.get()).second) {
    auto next = child(*current);
    // Stopping before a repeat keeps the last new controller: with A naming B and B naming A, the
    // result is B.
    if (!next || seen.contains(next.get())) break;
    current = next;
  }
  return current;
}

}  // namespace

std::shared_ptr<ViewController> zan_deepestChildViewControllerForStatusBarStyle(
    const std::shared_ptr<ViewController>& controller) {
  return deepest(controller, [](const ViewController& c) { return c.childViewControllerForStatusBarStyle(); });
}

std::shared_ptr<ViewController> zan_deepestChildViewControllerForStatusBarHidden(
    const std::shared_ptr<ViewController>& controller) {
  return deepest(controller, [](const ViewController& c) { return c.childViewControllerForStatusBarHidden(); });
}
