// The error row object.
#include "uikit/ContentViews/ZANErrorContentViewObject.h"

#include "uikit/ContentViews/ZANErrorContentView.h"

namespace {

// URL-loading codes of a missing and of a lost connection.
constexpr std::int64_t kNotConnectedToInternet = -1009;
constexpr std::int64_t kNetworkConnectionLost = -1005;

}  // namespace

const ZANContentViewClass& ZANErrorContentViewObject::contentViewClass() const { return ZANErrorContentView::viewClass(); }

std::optional<std::string> ZANErrorContentViewObject::networkErrorTitle(const platform::Error& error) {
  if (error.code() == kNotConnectedToInternet || error.code() == kNetworkConnectionLost)
    return ZANResourcesContentViews::contentViewsNoNetworkString();
  return ZANResourcesContentViews::contentViewsNoServerButtonString();
}
