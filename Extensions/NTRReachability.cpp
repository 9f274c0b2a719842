// The offline test over the platform's reachability of the internet connection.
#include "Extensions/NTRReachability.h"

#include "platform/base/reachability.h"

bool NTRReachability::isOffline() {
  // The platform answers the current status synchronously, so there is no notifier to start and
  // stop around the read.
  return platform::internetReachabilityStatus() == platform::ReachabilityStatus::NotReachable;
}
