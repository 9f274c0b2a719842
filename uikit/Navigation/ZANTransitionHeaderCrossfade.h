// The header-only animator, used when the running transition does not move the headers itself: the
// outgoing header fades out while the incoming one fades in, over the base's 0.3 s. The fades act on
// the wrappers, so the headers' own alpha never changes.
//
// Main thread only.
#pragma once

#include <memory>

#include "uikit/Navigation/ZANTransition.h"

class ZANTransitionHeaderCrossfade : public ZANTransition {
 public:
  using ZANTransition::ZANTransition;
  // A cross-fade of the headers for `operation`.
  static std::shared_ptr<ZANTransitionHeaderCrossfade> headerCrossfadeTransitionForOperation(NavigationOperation operation);

 protected:
  void prepareTransition() override;
  void performTransition() override;
};
