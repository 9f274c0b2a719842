// What a host tells the side view controller when its profiles change (the controller adopts it;
// both required). Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "uikit/Panel/SideView/ZANSideViewProfileDataSource.h"

class ZANSideViewProfileContainerDelegate {
 public:
  virtual ~ZANSideViewProfileContainerDelegate() = default;
  // Profiles were added or removed.
  virtual void numberOfProfilesChangedForProfileDataSource(ZANSideViewProfileDataSource& dataSource) = 0;
  // The profile at `atIndex` shows something new (name, picture, count).
  virtual void profileDataSourceDidChangeProfile(ZANSideViewProfileDataSource& dataSource,
                                                 const std::shared_ptr<ZANSideViewProfileProtocol>& profile,
                                                 std::int64_t atIndex) = 0;
};
