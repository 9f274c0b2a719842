// Where the side view's containers (the side view controller, its account carousel) read their
// profiles. Both methods required. Main thread only; containers hold their data source weakly.
#pragma once

#include <cstdint>
#include <memory>

#include "uikit/Panel/SideView/ZANSideViewProfile.h"

// What asks a data source: the carousel or the side view controller. A data source may tell them
// apart by identity; it needs nothing else of them.
class ZANSideViewContainer {
 public:
  virtual ~ZANSideViewContainer() = default;
};

class ZANSideViewProfileDataSource {
 public:
  virtual ~ZANSideViewProfileDataSource() = default;
  virtual std::int64_t numberOfProfilesInSideViewContainer(ZANSideViewContainer& container) = 0;
  // The profile at `profileAtIndex` (0 to the number less one).
  virtual std::shared_ptr<ZANSideViewProfileProtocol> sideViewContainer(ZANSideViewContainer& container,
                                                                       std::int64_t profileAtIndex) = 0;
};
