// The today-widget protocol: the host asks the widget's principal controller to refresh its
// content and is told, through a completion, whether anything changed. The widget's height is its
// controller's preferred content size (platform/ui's ViewController).
//
// Main thread only: the host calls and the widget completes there. The completion is the host's;
// a widget calls it exactly once per update.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// The platform's values.
enum class WidgetUpdateResult : std::uint32_t {
  NewData = 0,
  NoData = 1,
  Failed = 2,
};

// "new data", "no data", "failed".
constexpr std::string_view widgetUpdateResultName(WidgetUpdateResult result) {
  switch (result) {
    case WidgetUpdateResult::NewData:
      return "new data";
    case WidgetUpdateResult::NoData:
      return "no data";
    case WidgetUpdateResult::Failed:
      return "failed";
  }
  return "unknown";
}

using WidgetUpdateCompletion = std::function<void(WidgetUpdateResult result)>;

class WidgetProviding {
 public:
  virtual ~WidgetProviding() = default;
  virtual void widgetPerformUpdateWithCompletionHandler(WidgetUpdateCompletion completionHandler) = 0;
};

}  // namespace platform
