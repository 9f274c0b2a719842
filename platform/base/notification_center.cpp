/*
 * Keeps observers as shared registrations in a mutex-guarded list; post() copies the matching ones
 * out under the lock and then calls each handler with the lock released, either directly or by
 * queueing it to the observer's executor. Each registration's atomic removed flag is set by
 * removeObserver() before the entry is erased, so a post that already holds a copy of the list, or
 * a queued delivery, skips a removed observer. The atomic observerCount_ lets post() and
 * hasObservers() return without locking while nothing is registered.
 */
#include "platform/base/notification_center.h"

#include <algorithm>
#include <atomic>

namespace platform {

class NotificationCenter::Registration {
 public:
  Registration(std::string name, const void* sender, std::shared_ptr<Executor> executor, Handler handler)
      : name(std::move(name)), sender(sender), executor(std::move(executor)), handler(std::move(handler)) {}

  // An empty name matches every name and a null sender matches any sender; the sender is compared
  // by address with the notification's object pointer.
  bool matches(const Notification& notification) const {
    return (name.empty() || name == notification.name) &&
           (sender == nullptr || sender == notification.object.get());
  }

  const std::string name;
  const void* const sender;
  const std::shared_ptr<Executor> executor;
  const Handler handler;
  std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: process-wide objects made before it (the shared logger, say) remove their
  // observers from it while static objects are destroyed at exit, in whatever order.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(std::string name, const void* sender,
                                                                  std::shared_ptr<Executor> executor,
                                                                  Handler handler) {
  auto token = std::make_shared<Registration>(std::move(name), sender, std::move(executor), std::move(handler));
  std::lock_guard lock(mutex_);
  // Raised under the lock and before the push, so a lock-free reader never sees 0 while this
  // observer is in the list.
  observerCount_.fetch_add(1);
  observers_.push_back(token);
  return token;
}

void NotificationCenter::removeObserver(const ObserverToken& token) {
  if (!token) return;
  // Set before the lock is taken so that posts already iterating a copied list see it without
  // waiting.
  token->removed = true;
  std::lock_guard lock(mutex_);
  // std::erase returns how many entries it removed, so removing the same token twice lowers the
  // count only once.
  observerCount_.fetch_sub(std::erase(observers_, token));
}

bool NotificationCenter::hasObservers(std::string_view name) const {
  if (observerCount_.load() == 0) return false;
  std::lock_guard lock(mutex_);
  return std::any_of(observers_.begin(), observers_.end(), [name](const ObserverToken& observer) {
    // The sender filter is ignored here, so an observer limited to one sender still counts.
    return observer->name.empty() || observer->name == name;
  });
}

void NotificationCenter::post(Notification notification) {
  if (observerCount_.load() == 0) return;
  std::vector<ObserverToken> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& observer : observers_)
      if (observer->matches(notification)) targets.push_back(observer);
  }
  if (targets.empty()) return;
  // Moved into one shared const copy so that every queued delivery reads the same notification,
  // which lives until the last handler finishes.
  auto shared = std::make_shared<const Notification>(std::move(notification));
  for (const auto& target : targets) {
    if (target->removed) continue;
    if (!target->executor) {
      target->handler(*shared);
      continue;
    }
    // Capturing the token keeps the registration and its handler alive until the queued call runs.
    target->executor->async([target, shared] {
      // Checked again when the call runs, because removeObserver() may have been called after it
      // was queued.
      if (!target->removed) target->handler(*shared);
    });
  }
}

void NotificationCenter::post(std::string name, std::shared_ptr<const void> object, InfoDictionary userInfo) {
  post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

}  // namespace platform
