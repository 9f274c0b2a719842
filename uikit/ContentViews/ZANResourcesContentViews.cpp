// The content views' resources through the kit's resource gateway.
#include "uikit/ContentViews/ZANResourcesContentViews.h"

#include "uikit/Core/ZANResources.h"

std::optional<platform::ui::UiImage> ZANResourcesContentViews::contentViewsImageWithResourceName(std::string_view name) {
  // The name is looked up in the content views bundle through the shared resource gateway.
  return ZANResources::sharedInstance()->imageWithResourceName(name, std::string(kZantorKitContentViewsBundle));
}

std::optional<platform::ui::UiImage> ZANResourcesContentViews::contentViewsErrorImage() {
  return contentViewsImageWithResourceName("ic_report_problem_red");
}

platform::ui::Color ZANResourcesContentViews::disabledOverlayBackgroundColor() { return platform::ui::Color::white(1, 0.5); }

std::optional<std::string> ZANResourcesContentViews::contentViewsStringForId(std::int64_t stringID) {
  // An id below 0 or at or past the table's six entries, such as -1 or 6, returns nothing before
  // the table is indexed.
  if (stringID < 0 || stringID >= static_cast<std::int64_t>(kZantorKitContentViewsStringTable.size()))
    return std::nullopt;
  return ZANResources::sharedInstance()->stringForKey(
      kZantorKitContentViewsStringTable[static_cast<std::size_t>(stringID)], kZantorKitContentViewsBundle);
}
