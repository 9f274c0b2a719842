// Where the side view's containers (the side view, its account carousel) read their profiles.
// Both methods required. Main thread only; containers hold their data source weakly.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view/view.h"
#include "uikit/Panel/SideView/ZANSideViewProfile.h"

class ZANSideViewProfileDataSource {
 public:
  virtual ~ZANSideViewProfileDataSource() = default;
  virtual std::int64_t numberOfProfilesInSideViewContainer(platform::ui::View& container) = 0;
  // The profile at `profileAtIndex` (0 to the number less one).
  virtual std::shared_ptr<ZANSideViewProfileProtocol> sideViewContainer(platform::ui::View& container,
                                                                       std::int64_t profileAtIndex) = 0;
};
