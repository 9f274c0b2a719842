// The header cross-fade: the incoming header's wrapper starts clear and the two wrappers swap alpha.
#include "uikit/Navigation/ZANTransitionHeaderCrossfade.h"

#include "platform/ui/view/view.h"

std::shared_ptr<ZANTransitionHeaderCrossfade> ZANTransitionHeaderCrossfade::headerCrossfadeTransitionForOperation(
    NavigationOperation operation) {
  // Only the header component is set, so the base lays out, adds and wraps the headers and leaves
  // the screens' views alone.
  return std::make_shared<ZANTransitionHeaderCrossfade>(kZANTransitionComponentHeader, operation);
}

void ZANTransitionHeaderCrossfade::prepareTransition() {
  ZANTransition::prepareTransition();
  // The base's preparation runs first because it creates the header wrappers; when no wrapper was
  // made the accessor gives nothing and the fade is skipped.
  if (const auto& incoming = destinationWrapperHeaderView()) incoming->setAlpha(0);
}

void ZANTransitionHeaderCrossfade::performTransition() {
  // These are the end values, reached from the incoming wrapper's 0 and the outgoing wrapper's
  // untouched alpha.
  if (const auto& incoming = destinationWrapperHeaderView()) incoming->setAlpha(1);
  if (const auto& outgoing = sourceWrapperHeaderView()) outgoing->setAlpha(0);
}
