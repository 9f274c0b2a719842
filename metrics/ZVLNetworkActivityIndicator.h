// The status-bar network activity indicator while fetches run: a counter of activities in
// progress, shown while it is above zero, and a bridge that counts the session fetchers' start and
// stop notifications. Nothing in the extensions creates them.
//
// The indicator is main-thread only (a call elsewhere is a programming error); the bridge moves
// every notification to the main thread. The platform layer has no status bar, so the indicator
// keeps whether it is shown itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"

namespace platform {
class Application;
}

class ZVLNetworkActivityIndicator {
 public:
  // The default instance, made on first use (main thread only).
  static const std::shared_ptr<ZVLNetworkActivityIndicator>& defaultNetworkActivityIndicator();
  // The application whose indicator is switched: by default the shared one, taken on first use.
  static std::shared_ptr<platform::Application> sharedApplication();
  static void setSharedApplication(std::shared_ptr<platform::Application> application);
  // Forgets the application and the default instance.
  static void reset();

  void increment();
  void decrement();
  bool isNetworkActivityInProgress() const { return activityCounter_ != 0; }
  std::int32_t activityCounter() const { return activityCounter_; }
  bool isIndicatorVisible() const { return visible_; }

 private:
  std::int32_t activityCounter_ = 0;
  bool visible_ = false;
};

class ZVLHTTPFetcherActivityBridge {
 public:
  // With the default indicator, spinning during retry delays too.
  ZVLHTTPFetcherActivityBridge() : ZVLHTTPFetcherActivityBridge(nullptr) {}
  explicit ZVLHTTPFetcherActivityBridge(std::shared_ptr<ZVLNetworkActivityIndicator> indicator,
                                        bool spinDuringRetries = true);
  ZVLHTTPFetcherActivityBridge(std::shared_ptr<ZVLNetworkActivityIndicator> indicator,
                               const std::vector<std::string>& startNotificationNames,
                               const std::vector<std::string>& stopNotificationNames,
                               platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter());
  ~ZVLHTTPFetcherActivityBridge();
  ZVLHTTPFetcherActivityBridge(const ZVLHTTPFetcherActivityBridge&) = delete;
  ZVLHTTPFetcherActivityBridge& operator=(const ZVLHTTPFetcherActivityBridge&) = delete;

  const std::shared_ptr<ZVLNetworkActivityIndicator>& indicator() const { return indicator_; }
  void fetcherNotifyStart(const platform::Notification& notification);
  void fetcherNotifyStop(const platform::Notification& notification);

 private:
  std::shared_ptr<ZVLNetworkActivityIndicator> indicator_;
  platform::NotificationCenter& center_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
