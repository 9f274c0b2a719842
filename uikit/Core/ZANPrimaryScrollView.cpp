// The lookup of a screen's primary scroll view. See ZANPrimaryScrollView.h.
#include "uikit/Core/ZANPrimaryScrollView.h"

#include "platform/ui/webview/web_view.h"

std::shared_ptr<platform::ui::ScrollView> ZANGetPrimaryScrollView(
    const std::shared_ptr<platform::ui::ViewController>& viewController) {
  if (!viewController) return nullptr;
  // Loaded first so that both the screen's naming answer and the view checks below see the built
  // view.
  viewController->loadViewIfNeeded();
  if (const auto* naming = dynamic_cast<const ZANPrimaryScrollViewNaming*>(viewController.get())) {
    // An answered nullptr is returned as it is and ends the search; only nullopt falls through to
    // the view checks.
    if (auto named = naming->namedPrimaryScrollView()) return *named;
  }
  const auto& view = viewController->view();
  if (auto scrollView = std::dynamic_pointer_cast<platform::ui::ScrollView>(view)) return scrollView;
  if (const auto* webView = dynamic_cast<const platform::ui::WebView*>(view.get())) return webView->scrollView();
  return nullptr;
}
