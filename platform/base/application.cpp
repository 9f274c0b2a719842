/*
 * Implements the application object. One mutex guards the state, the task counter, the task map,
 * the began hook and the URL list. Methods that call out copy what they need under that lock and
 * make the call after releasing it, so notification observers, the began hook and expiration
 * handlers may call back into the application. Identifiers come from a counter that starts at 1,
 * so kInvalidBackgroundTask is never handed out.
 */
#include "platform/base/application.h"

namespace platform {

Application::Application(NotificationCenter& center) : center_(center) {}

std::shared_ptr<Application> Application::sharedApplication() {
  // Never destroyed: worker threads still begin and end background tasks while the program exits.
  static const auto* application = new std::shared_ptr<Application>(std::make_shared<Application>());
  return *application;
}

ApplicationState Application::applicationState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The state is stored before posting, so an observer that reads applicationState() sees the new
// one. When no shared_ptr owns the application, weak_from_this() is empty and the notification's
// object is null.
void Application::transition(ApplicationState state, const char* notification) {
  {
    std::lock_guard lock(mutex_);
    state_ = state;
  }
  // Observers may call back into the application, so the lock is not held while posting.
  center_.post(notification, weak_from_this().lock());
}

void Application::resignActive() { transition(ApplicationState::Inactive, kApplicationWillResignActiveNotification); }

void Application::enterBackground() {
  transition(ApplicationState::Background, kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  transition(ApplicationState::Inactive, kApplicationWillEnterForegroundNotification);
}

void Application::becomeActive() { transition(ApplicationState::Active, kApplicationDidBecomeActiveNotification); }

// Unlike the other life-cycle calls, this leaves state_ untouched and only posts.
void Application::terminate() { center_.post(kApplicationWillTerminateNotification, weak_from_this().lock()); }

BackgroundTaskIdentifier Application::beginBackgroundTask(std::string name, std::function<void()> expirationHandler) {
  BackgroundTaskIdentifier identifier;
  std::function<void(BackgroundTaskIdentifier)> hook;
  {
    std::lock_guard lock(mutex_);
    // The first task gets 1, the next 2, and so on. Identifiers are not reused after a task ends.
    identifier = nextTask_++;
    tasks_.emplace(identifier, BackgroundTask{std::move(name), std::move(expirationHandler)});
    // The hook is copied under the lock and runs after the task is already in tasks_, so it can
    // end or expire the task it is given.
    hook = backgroundTaskBeganHook_;
  }
  if (hook) hook(identifier);
  return identifier;
}

void Application::setBackgroundTaskBeganHook(std::function<void(BackgroundTaskIdentifier)> hook) {
  std::lock_guard lock(mutex_);
  backgroundTaskBeganHook_ = std::move(hook);
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
  std::lock_guard lock(mutex_);
  // Erasing a key std::map does not hold does nothing, so 0, an unknown identifier or a second end
  // are all harmless.
  tasks_.erase(identifier);
}

std::size_t Application::expireBackgroundTasks() {
  std::vector<std::pair<BackgroundTaskIdentifier, std::function<void()>>> handlers;
  {
    std::lock_guard lock(mutex_);
    // std::map iterates in increasing identifier order, which is the order the tasks began.
    for (const auto& [identifier, task] : tasks_) handlers.emplace_back(identifier, task.expirationHandler);
  }
  // Handlers end their tasks, so they run without the lock; a task ended by an earlier handler
  // meanwhile is not expired again.
  for (auto& [identifier, handler] : handlers) {
    {
      std::lock_guard lock(mutex_);
      // With tasks 1 and 2 open, if 1's handler ends task 2, task 2's handler is skipped.
      if (!tasks_.contains(identifier)) continue;
    }
    if (handler) handler();
  }
  std::lock_guard lock(mutex_);
  // Tasks whose handlers did not end them still count here.
  return tasks_.size();
}

std::vector<std::string> Application::openBackgroundTaskNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [identifier, task] : tasks_) names.push_back(task.name);
  return names;
}

bool Application::openURL(std::string url) {
  std::lock_guard lock(mutex_);
  openedURLs_.push_back(std::move(url));
  return true;
}

std::vector<std::string> Application::openedURLs() const {
  std::lock_guard lock(mutex_);
  return openedURLs_;
}

}  // namespace platform
