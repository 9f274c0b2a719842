// The application object of an extension process: its life-cycle state and notifications (driven by
// the host), background tasks and the URLs it asked the host to open.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"

namespace platform {

// Life-cycle notifications; their object is the application.
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

enum class ApplicationState { Active, Inactive, Background };

using BackgroundTaskIdentifier = std::uint64_t;
// Returned by no successful begin; ending it does nothing.
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

class Application : public std::enable_shared_from_this<Application> {
 public:
  // An application that posts to `center`; it starts active.
  explicit Application(NotificationCenter& center = NotificationCenter::defaultCenter());
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The process's application, created on first use.
  static std::shared_ptr<Application> sharedApplication();

  ApplicationState applicationState() const;

  // Called by the host: each changes the state and posts its notification on the calling thread.
  void resignActive();       // Active -> Inactive, "will resign active"
  void enterBackground();    // -> Background, "did enter background"
  void enterForeground();    // Background -> Inactive, "will enter foreground"
  void becomeActive();       // -> Active, "did become active"
  void terminate();          // "will terminate"; the state stays as it is

  // Starts a background task; `expirationHandler` runs if the task is still open when background
  // time runs out, and should end the task. Never returns kInvalidBackgroundTask.
  BackgroundTaskIdentifier beginBackgroundTask(std::string name, std::function<void()> expirationHandler);
  // Ends a task; an unknown, ended or invalid identifier is ignored.
  void endBackgroundTask(BackgroundTaskIdentifier identifier);
  // Background time is over: runs the expiration handler of every open task, on the calling thread,
  // in the order the tasks began (a test's stand-in for the system's deadline). Returns how many
  // tasks are still open afterwards.
  std::size_t expireBackgroundTasks();
  // The names of the open tasks, in the order they began.
  std::vector<std::string> openBackgroundTaskNames() const;
  // Test hook: runs on the beginning thread each time a task has begun, before beginBackgroundTask
  // returns and without the application's lock, so that a test can expire the task at the moment
  // the system could. Null (the default) for none.
  void setBackgroundTaskBeganHook(std::function<void(BackgroundTaskIdentifier)> hook);

  // Records the URL for the host, which prints it; always accepted.
  bool openURL(std::string url);
  // The URLs asked for so far, oldest first.
  std::vector<std::string> openedURLs() const;

 private:
  struct BackgroundTask {
    std::string name;
    std::function<void()> expirationHandler;
  };

  void transition(ApplicationState state, const char* notification);

  NotificationCenter& center_;
  mutable std::mutex mutex_;
  ApplicationState state_ = ApplicationState::Active;
  BackgroundTaskIdentifier nextTask_ = 1;
  std::map<BackgroundTaskIdentifier, BackgroundTask> tasks_;
  std::function<void(BackgroundTaskIdentifier)> backgroundTaskBeganHook_;
  std::vector<std::string> openedURLs_;
};

}  // namespace platform
