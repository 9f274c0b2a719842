// What the web sign-in watches while its page is shown: whether the authorisation host can be
// reached. A target reports flags to its callback on the run loop it is scheduled on: once soon
// after scheduling and then whenever they change. Tests replace the process's factory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class RunLoop;
}

// Flags of a reachability report.
enum NFKOAuth2ReachabilityFlags : std::uint32_t {
  kNFKOAuth2ReachabilityFlagReachable = 1u << 1,
  kNFKOAuth2ReachabilityFlagConnectionRequired = 1u << 2,
};

class NFKOAuth2ReachabilityTarget {
 public:
  using Callback = std::function<void(std::uint32_t flags)>;
  using Factory = std::function<std::shared_ptr<NFKOAuth2ReachabilityTarget>(const std::string& hostName)>;

  virtual ~NFKOAuth2ReachabilityTarget() = default;

  // Sets (nothing removes) the callback; false when it cannot be registered.
  virtual bool setCallback(Callback callback) = 0;
  // Starts reporting on `runLoop` in `mode`; false when that is not possible.
  virtual bool scheduleWithRunLoop(const std::shared_ptr<platform::RunLoop>& runLoop, std::string_view mode) = 0;
  virtual void unscheduleFromRunLoop(const std::shared_ptr<platform::RunLoop>& runLoop, std::string_view mode) = 0;

  // A target for `hostName` from the process's factory: by default one that checks, every two
  // seconds, whether the machine has a route to the internet (platform reachability).
  static std::shared_ptr<NFKOAuth2ReachabilityTarget> targetWithName(const std::string& hostName);
  // Replaces the factory for the whole process (tests); nothing restores the default.
  static void setFactory(Factory factory);
};
