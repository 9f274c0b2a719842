// The plain profile value object.
#include "uikit/Panel/SideView/ZANSideViewProfile.h"

#include "platform/base/format.h"

// The notification count and its spoken label keep their empty member defaults.
ZANSideViewProfile::ZANSideViewProfile(std::optional<std::string> profileID, std::optional<std::string> displayName,
                                       std::optional<std::string> email, std::optional<platform::ui::UiImage> image,
                                       std::optional<platform::ui::UiImage> backgroundImage)
    : profileID_(std::move(profileID)),
      displayName_(std::move(displayName)),
      email_(std::move(email)),
      image_(std::move(image)),
      backgroundImage_(std::move(backgroundImage)) {}

// Only the address and e-mail are printed, not the ID or name. A format that yields nothing
// contributes an empty piece through value_or.
std::string ZANSideViewProfile::description() const {
  return platform::format("<%@: %p> {\n", "ZANSideViewProfile", static_cast<const void*>(this)).value_or("") +
         platform::format("  email: %@\n", email_).value_or("") + "}";
}
