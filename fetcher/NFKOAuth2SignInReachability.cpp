/*
 * Builds the reachability targets of the web sign-in. A process-wide factory, swapped and read
 * under its own mutex, makes them. Without a factory, a target polls the platform's internet
 * reachability every two seconds on the run loop it is scheduled on. Such a target reports once at
 * the loop's next turn, then only when its flags change. Unscheduling invalidates its timer, and
 * after that polls report nothing.
 */
#include "fetcher/NFKOAuth2SignInReachability.h"

#include <mutex>
#include <optional>

#include "platform/base/reachability.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/timer.h"

namespace {

// Seconds between polls of the default target.
constexpr double kPollInterval = 2.0;

// Reports the platform's internet reachability: the routing table tells whether any host outside
// the machine can be reached, which is what a page of the provider needs.
class RoutePollingTarget final : public NFKOAuth2ReachabilityTarget,
                                 public std::enable_shared_from_this<RoutePollingTarget> {
 public:
  bool setCallback(Callback callback) override {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    return true;
  }

  bool scheduleWithRunLoop(const std::shared_ptr<platform::RunLoop>& runLoop, std::string_view mode) override {
    std::lock_guard lock(mutex_);
    // A second schedule, or one without a run loop, fails and keeps the existing timer.
    if (timer_ || !runLoop) return false;
    std::weak_ptr<RoutePollingTarget> weak = weak_from_this();
    // The repeating timer holds the target weakly, so the timer alone never keeps it alive.
    timer_ = platform::Timer::make(kPollInterval, true, [weak](platform::Timer&) {
      if (auto target = weak.lock()) target->poll();
    });
    runLoop->addTimer(timer_, mode);
    // The first report comes at the loop's next turn.
    runLoop->perform(
        [weak] {
          if (auto target = weak.lock()) target->poll();
        },
        {std::string(mode)});
    return true;
  }

  void unscheduleFromRunLoop(const std::shared_ptr<platform::RunLoop>&, std::string_view) override {
    std::shared_ptr<platform::Timer> timer;
    {
      std::lock_guard lock(mutex_);
      timer = std::move(timer_);
      timer_.reset();
    }
    if (timer) timer->invalidate();
  }

  ~RoutePollingTarget() override {
    if (timer_) timer_->invalidate();
  }

 private:
  void poll() {
    // This target never sets the connection-required bit, so its reports are 0 or only the
    // reachable bit.
    std::uint32_t flags = platform::isInternetReachable() ? std::uint32_t{kNFKOAuth2ReachabilityFlagReachable} : 0u;
    Callback callback;
    {
      std::lock_guard lock(mutex_);
      // Nothing is reported once unscheduled, or when the flags equal the last report. The first
      // poll after scheduling always reports because lastFlags_ starts empty. For example, polls
      // giving 2, 2, 0 report 2 and then 0.
      if (!timer_ || (lastFlags_ && *lastFlags_ == flags)) return;
      lastFlags_ = flags;
      callback = callback_;
    }
    // The callback runs outside the lock, so it may call setCallback without deadlocking on the
    // non-recursive mutex.
    if (callback) callback(flags);
  }

  std::mutex mutex_;
  Callback callback_;
  std::shared_ptr<platform::Timer> timer_;
  std::optional<std::uint32_t> lastFlags_;
};

std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}

NFKOAuth2ReachabilityTarget::Factory& installedFactory() {
  // Never destroyed: asked for on any thread, also while the program exits.
  static auto* factory = new NFKOAuth2ReachabilityTarget::Factory;
  return *factory;
}

}  // namespace

std::shared_ptr<NFKOAuth2ReachabilityTarget> NFKOAuth2ReachabilityTarget::targetWithName(const std::string& hostName) {
  Factory factory;
  {
    std::lock_guard lock(factoryMutex());
    // The factory is copied under the lock and called outside it.
    factory = installedFactory();
  }
  if (factory) return factory(hostName);
  // With no factory installed, the host name is ignored, since the default target checks only
  // general internet reachability.
  return std::make_shared<RoutePollingTarget>();
}

void NFKOAuth2ReachabilityTarget::setFactory(Factory factory) {
  std::lock_guard lock(factoryMutex());
  installedFactory() = std::move(factory);
}
