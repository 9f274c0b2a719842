// Notifications posted by name, with an optional sender and user info, to the observers of that name.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/executor.h"
#include "platform/base/info_dictionary.h"

namespace platform {

struct Notification {
  std::string name;
  // The sender; observers may filter on its identity. Held strongly while the notification lives.
  std::shared_ptr<const void> object;
  InfoDictionary userInfo;

  // The sender as the type the notification's contract says it is.
  template <class T>
  std::shared_ptr<const T> objectAs() const {
    return std::static_pointer_cast<const T>(object);
  }
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  class Registration;
  // Keeps a registration identifiable for removal; dropping it does not remove the observer.
  using ObserverToken = std::shared_ptr<Registration>;

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide centre.
  static NotificationCenter& defaultCenter();

  // Observes notifications named `name` (empty: every name) sent by `sender` (nullptr: any sender).
  // With no executor the handler runs on the posting thread, during post(); otherwise it is queued
  // to the executor.
  ObserverToken addObserver(std::string name, const void* sender, std::shared_ptr<Executor> executor,
                            Handler handler);

  // After this returns the handler is not called again for posts on this thread, nor for queued
  // deliveries that have not started yet.
  void removeObserver(const ObserverToken& token);

  // Whether an observer of `name` (or of every name) is registered, whatever sender it filters on.
  // Lets a poster skip building a notification nobody receives; an observer added after this
  // returns gets only later posts, as with post() itself. Takes no lock while no observer at all
  // is registered.
  bool hasObservers(std::string_view name) const;

  void post(Notification notification);
  void post(std::string name, std::shared_ptr<const void> object = nullptr, InfoDictionary userInfo = {});

 private:
  mutable std::mutex mutex_;
  std::vector<ObserverToken> observers_;
  // observers_.size(), raised before an observer is added and lowered after one is removed, so that
  // it never reads 0 while an observer is registered; read without the lock.
  std::atomic<std::size_t> observerCount_{0};
};

}  // namespace platform
