/*
 * Keeps a main-thread count of running network activities with a visible flag, and feeds it from
 * fetcher notifications. The default indicator and the application each sit in a heap slot that is
 * filled lazily and never freed, and reset() empties both. A bridge adds one observer for each
 * start name and each stop name, and each observer moves an increment or decrement onto the main
 * thread. The bridge removes those observers when destroyed. The fetcherNotify methods take the
 * same route when called directly. When the counter has gone out of range, increment and decrement
 * each set it to a fixed value instead of stepping it.
 */
#include "metrics/ZVLNetworkActivityIndicator.h"

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/application.h"
#include "platform/base/assert.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

// Main-thread state: no lock. Never destroyed, as every process-wide object of this library.
std::shared_ptr<ZVLNetworkActivityIndicator>& defaultIndicator() {
  static auto* indicator = new std::shared_ptr<ZVLNetworkActivityIndicator>;
  return *indicator;
}
// Same never-freed slot as above; it stays empty until sharedApplication fills it or
// setSharedApplication sets it.
std::shared_ptr<platform::Application>& application() {
  static auto* shared = new std::shared_ptr<platform::Application>;
  return *shared;
}

void requireMainThread() { PLATFORM_ASSERT(platform::isMainThread(), "should be on main thread"); }

// Runs `body` on the main thread: at once there, else queued without waiting.
void onMainThread(std::function<void()> body) {
  if (platform::isMainThread()) {
    body();
  } else {
    // The caller does not wait, so the counter can still hold its old value when this returns.
    platform::DispatchQueue::main()->async(std::move(body));
  }
}

}  // namespace

const std::shared_ptr<ZVLNetworkActivityIndicator>& ZVLNetworkActivityIndicator::defaultNetworkActivityIndicator() {
  std::shared_ptr<ZVLNetworkActivityIndicator>& indicator = defaultIndicator();
  // Made on the first call and made again after reset(). The reference points at the slot, so it
  // sees a later replacement.
  if (!indicator) indicator = std::make_shared<ZVLNetworkActivityIndicator>();
  return indicator;
}

std::shared_ptr<platform::Application> ZVLNetworkActivityIndicator::sharedApplication() {
  // Filled only when empty, so an application given to setSharedApplication is kept until reset()
  // clears it.
  if (!application()) application() = platform::Application::sharedApplication();
  return application();
}

void ZVLNetworkActivityIndicator::setSharedApplication(std::shared_ptr<platform::Application> app) {
  application() = std::move(app);
}

// The next defaultNetworkActivityIndicator call makes a new indicator at 0, while bridges built
// earlier keep their own pointer to the old one.
void ZVLNetworkActivityIndicator::reset() {
  application().reset();
  defaultIndicator().reset();
}

void ZVLNetworkActivityIndicator::increment() {
  requireMainThread();
  // A negative counter is not stepped: one increment sets it to 1 and shows the indicator, e.g. -3
  // becomes 1.
  if (activityCounter_ >= 0) {
    // Only the step from 0 to 1 turns visibility on; 1 to 2 leaves it shown.
    if (activityCounter_++ == 0) visible_ = true;
  } else {
    activityCounter_ = 1;
    visible_ = true;
  }
}

void ZVLNetworkActivityIndicator::decrement() {
  requireMainThread();
  // A counter of 0 or below is held at 0 instead of going negative, so a stop with no start leaves
  // 0 and the indicator hidden.
  if (activityCounter_ >= 1) {
    // Only the step from 1 to 0 hides it; e.g. 3 to 2 keeps it shown.
    if (activityCounter_-- == 1) visible_ = false;
  } else {
    activityCounter_ = 0;
    visible_ = false;
  }
}

// With spinDuringRetries the retry-delay started and stopped names are counted too, so the
// indicator stays on while a retry waits. Otherwise only fetches starting and stopping are
// counted.
ZVLHTTPFetcherActivityBridge::ZVLHTTPFetcherActivityBridge(std::shared_ptr<ZVLNetworkActivityIndicator> indicator,
                                                           bool spinDuringRetries)
    : ZVLHTTPFetcherActivityBridge(
          std::move(indicator),
          spinDuringRetries ? std::vector<std::string>{kNFKSessionFetcherStartedNotification,
                                                       kNFKSessionFetcherRetryDelayStartedNotification}
                            : std::vector<std::string>{kNFKSessionFetcherStartedNotification},
          spinDuringRetries ? std::vector<std::string>{kNFKSessionFetcherStoppedNotification,
                                                       kNFKSessionFetcherRetryDelayStoppedNotification}
                            : std::vector<std::string>{kNFKSessionFetcherStoppedNotification}) {}

// A null indicator is replaced by the default one at construction; a later reset() does not change
// the one this bridge holds.
ZVLHTTPFetcherActivityBridge::ZVLHTTPFetcherActivityBridge(std::shared_ptr<ZVLNetworkActivityIndicator> indicator,
                                                           const std::vector<std::string>& startNotificationNames,
                                                           const std::vector<std::string>& stopNotificationNames,
                                                           platform::NotificationCenter& center)
    : indicator_(indicator ? std::move(indicator) : ZVLNetworkActivityIndicator::defaultNetworkActivityIndicator()),
      center_(center) {
  // The handlers hold the indicator, not the bridge: a notification queued to the main thread may
  // arrive after the bridge is gone.
  auto target = indicator_;
  // Each listed name gets its own observer, so a name given twice counts each notification twice.
  for (const std::string& name : startNotificationNames) {
    observers_.push_back(center_.addObserver(name, nullptr, nullptr, [target](const platform::Notification&) {
      onMainThread([target] { target->increment(); });
    }));
  }
  for (const std::string& name : stopNotificationNames) {
    observers_.push_back(center_.addObserver(name, nullptr, nullptr, [target](const platform::Notification&) {
      onMainThread([target] { target->decrement(); });
    }));
  }
}

// Removes every observer this bridge added; center_ is a reference, so the center must outlive the
// bridge.
ZVLHTTPFetcherActivityBridge::~ZVLHTTPFetcherActivityBridge() {
  for (const auto& token : observers_) center_.removeObserver(token);
}

// The notification itself is ignored; the effect is the same as a registered start observer.
void ZVLHTTPFetcherActivityBridge::fetcherNotifyStart(const platform::Notification&) {
  auto target = indicator_;
  onMainThread([target] { target->increment(); });
}

void ZVLHTTPFetcherActivityBridge::fetcherNotifyStop(const platform::Notification&) {
  auto target = indicator_;
  onMainThread([target] { target->decrement(); });
}
