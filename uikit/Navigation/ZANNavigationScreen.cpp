// The navigation's questions to a screen.
#include "uikit/Navigation/ZANNavigationScreen.h"

#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Core/ZANPrimaryScrollView.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/internal/ZANNavigationControllerUpcalls.h"

using platform::ui::ScrollView;
using platform::ui::ViewController;

// A null controller gives nullptr. A screen that answers nullptr falls through to its navigation
// controller's style, and that step is skipped when ZANNavigationControllerUpcalls finds no
// controller.
std::shared_ptr<ZANNavigationStyle> zan_internalNavigationStyle(const std::shared_ptr<ViewController>& viewController) {
  if (!viewController) return nullptr;
  if (auto* screen = dynamic_cast<ZANNavigationStyleAnswering*>(viewController.get())) {
    if (auto style = screen->navigationStyle()) return style;
  }
  if (auto navigation = ZANNavigationControllerUpcalls::of(viewController)) return navigation->navigationStyle();
  return nullptr;
}

std::shared_ptr<ScrollView> ZANNavigationGetPrimaryScrollView(const std::shared_ptr<ViewController>& viewController) {
  // Both navigation protocols name the scroll view through the kit's common lookup.
  return ZANGetPrimaryScrollView(viewController);
}

// Insets the screen names win. Without them, a screen with no primary scroll view gets zero
// insets.
platform::ui::EdgeInsets ZANNavigationGetPrimaryScrollInsets(const std::shared_ptr<ViewController>& viewController) {
  if (auto* screen = dynamic_cast<ZANNavigationCustomization*>(viewController.get())) {
    if (auto insets = screen->navigationPrimaryScrollInsets()) return *insets;
  }
  auto scrollView = ZANNavigationGetPrimaryScrollView(viewController);
  return scrollView ? scrollView->scrollIndicatorInsets() : platform::ui::EdgeInsets{};
}

bool zan_automaticallyAdjustsScrollViewInsets(const ViewController& viewController) {
  return viewController.automaticallyAdjustsScrollViewInsets();
}

void zan_backButtonTouched(ViewController& viewController) {
  // Outside a navigation controller the back action does nothing.
  if (auto navigation = viewController.navigationController()) navigation->popViewController(true);
}

namespace {
const char kAdjustedTopInsetKey = 0;
}  // namespace

// The value is stored as a float and so comes back rounded: 64.3 returns as about 64.30000305.
std::optional<double> zan_adjustedScrollViewTopInset(const ScrollView& scrollView) {
  auto stored = scrollView.observable().associatedObject<float>(&kAdjustedTopInsetKey);
  if (!stored) return std::nullopt;
  return double(*stored);
}

// Each call replaces the value stored before, so only the last adjustment is kept.
void zan_setAdjustedScrollViewTopInset(ScrollView& scrollView, double inset) {
  scrollView.observable().setAssociatedObject(&kAdjustedTopInsetKey, std::make_shared<float>(float(inset)),
                                              platform::ui::AssociationPolicy::Retain);
}
