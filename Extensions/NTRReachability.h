// The offline test the share sheet makes before it starts a sync.
//
// Threads: any. The answer is the platform's reachability of the internet connection at this
// moment (tests force it with platform::setReachabilityOverride or VELL_FORCE_OFFLINE=1).
#pragma once

class NTRReachability {
 public:
  NTRReachability() = delete;

  // True when the internet connection is not reachable now; Wi-Fi and cellular both count as online.
  static bool isOffline();
};
