// Background tasks of the session fetcher: the application they run on (the platform's shared
// application, or the substitute the application set) and the task each attempt of a fetch holds
// from its start until the fetcher stops.
//
// Threads: the substitute has a lock of its own, never held while anything else is called. A task
// is begun under the fetcher's lock (the application calls nothing back while it begins or ends a
// task) and ended after it. Its expiry handler runs on whatever thread the application runs it on.
#include <atomic>
#include <mutex>
#include <utility>

#include "fetcher/NFKSessionFetcher.h"
#include "platform/base/application.h"

static_assert(kNFKInvalidBackgroundTaskIdentifier == platform::kInvalidBackgroundTask);

namespace {

std::mutex& substituteApplicationMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<platform::Application>& substituteApplication() {
  // Never destroyed: fetches begin and end background tasks on any thread, also while the program
  // exits.
  static auto* application = new std::shared_ptr<platform::Application>;
  return *application;
}

}  // namespace

void NFKSessionFetcher::setSubstituteUIApplication(std::shared_ptr<platform::Application> application) {
  std::lock_guard lock(substituteApplicationMutex());
  substituteApplication() = std::move(application);
}

std::shared_ptr<platform::Application> NFKSessionFetcher::substituteUIApplication() {
  std::lock_guard lock(substituteApplicationMutex());
  return substituteApplication();
}

std::shared_ptr<platform::Application> NFKSessionFetcher::fetcherUIApplication() {
  if (auto substitute = substituteUIApplication()) return substitute;
  return platform::Application::sharedApplication();
}

void NFKSessionFetcher::HeldBackgroundTask::end() const {
  if (identifier != kNFKInvalidBackgroundTaskIdentifier && application) application->endBackgroundTask(identifier);
}

void NFKSessionFetcher::beginBackgroundTaskUnsynchronized() {
  auto application = fetcherUIApplication();
  // The handler may run before the identifier is known: it then leaves the task to the fetcher's end.
  auto begun = std::make_shared<std::atomic<std::uint64_t>>(kNFKInvalidBackgroundTaskIdentifier);
  std::weak_ptr<NFKSessionFetcher> weakFetcher = weak_from_this();
  std::weak_ptr<platform::Application> weakApplication = application;
  const auto identifier = application->beginBackgroundTask(
      "NFKSessionFetcher", [begun, weakFetcher, weakApplication] {
        const std::uint64_t task = begun->load();
        auto owner = weakApplication.lock();
        if (task == kNFKInvalidBackgroundTaskIdentifier || !owner) return;
        if (auto fetcher = weakFetcher.lock()) {
          std::lock_guard lock(fetcher->lock_);
          const HeldBackgroundTask& held = fetcher->backgroundTask_;
          if (held.identifier == task && held.application == owner) fetcher->backgroundTask_ = {};
        }
        owner->endBackgroundTask(task);
      });
  begun->store(identifier);
  backgroundTask_ = HeldBackgroundTask{identifier, std::move(application)};
}

void NFKSessionFetcher::endBackgroundTask() {
  HeldBackgroundTask task;
  {
    std::lock_guard lock(lock_);
    task = std::exchange(backgroundTask_, {});
  }
  task.end();
}

std::uint64_t NFKSessionFetcher::backgroundTaskIdentifier() const {
  std::lock_guard lock(lock_);
  return backgroundTask_.identifier;
}
