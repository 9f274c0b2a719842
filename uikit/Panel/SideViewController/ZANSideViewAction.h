// A host's account action in the side view's profile list ("Add account", "Help"): its row shows
// the title and picture; a tap hands the action's type back to the host unchanged. Actions that
// group with the profiles follow the profile rows; the others form a second section.
//
// Main thread only. The host's own classes adopt it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/image/ui_image.h"

class ZANSideViewActionProtocol {
 public:
  virtual ~ZANSideViewActionProtocol() = default;
  virtual std::optional<std::string> title() const = 0;
  virtual std::optional<platform::ui::UiImage> image() const = 0;
  virtual std::int64_t type() const = 0;
  virtual bool shouldGroupWithProfiles() const = 0;
};
