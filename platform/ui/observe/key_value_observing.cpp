// Key-value observing: registrations, the links of dotted key paths through intermediate objects,
// and the announcements that turn into observer calls.
#include <algorithm>

#include "platform/ui/observe/internal/observable_state.h"
#include "platform/ui/observe/observable_object.h"

namespace platform::ui {
namespace {

std::vector<std::string> splitKeyPath(std::string_view keyPath) {
  std::vector<std::string> keys;
  for (;;) {
    auto dot = keyPath.find('.');
    keys.emplace_back(keyPath.substr(0, dot));
    if (dot == std::string_view::npos) return keys;
    keyPath.remove_prefix(dot + 1);
  }
}

PropertyValue currentValue(const Observation& observation) {
  return observation.root->valueForKeyPath(observation.keyPath);
}

// Calls the observer unless the observation has ended; an observer that has gone ends it.
void deliver(const std::shared_ptr<Observation>& observation, const KeyValueChange& change) {
  if (observation->removed) return;
  auto observer = observation->observer.lock();
  if (!observer) {
    ObservationLinks::end(observation);
    return;
  }
  observer->observeValue(observation->keyPath, *observation->root, change, observation->context);
}

}  // namespace

void ObservationLinks::attach(ObservableObject& object, const std::shared_ptr<Observation>& observation,
                              std::size_t depth) {
  std::lock_guard lock(object.state_->mutex);
  object.state_->registrations.push_back({observation->keys[depth], observation, depth});
  object.state_->registrationCount = object.state_->registrations.size();
}

void ObservationLinks::detach(ObservableObject& object, const Observation& observation) {
  std::lock_guard lock(object.state_->mutex);
  std::erase_if(object.state_->registrations,
                [&](const Registration& registration) { return registration.observation.get() == &observation; });
  object.state_->registrationCount = object.state_->registrations.size();
}

void ObservationLinks::relink(const std::shared_ptr<Observation>& observation, std::size_t depth) {
  for (std::size_t i = depth; i < observation->keys.size(); ++i) {
    std::shared_ptr<ObservableObject> previous;
    {
      std::lock_guard lock(observation->linksMutex);
      previous = observation->links[i].lock();
      observation->links[i].reset();
    }
    if (previous) detach(*previous, *observation);
  }
  for (std::size_t i = depth; i < observation->keys.size() && !observation->removed; ++i) {
    ObservableObject* holder = observation->root;
    std::shared_ptr<ObservableObject> holderRef;
    if (i > 1) {
      std::lock_guard lock(observation->linksMutex);
      holderRef = observation->links[i - 1].lock();
      holder = holderRef.get();
    }
    if (!holder) return;
    auto next = holder->valueForKey(observation->keys[i - 1]).object();
    if (!next) return;
    {
      std::lock_guard lock(observation->linksMutex);
      observation->links[i] = next;
    }
    attach(*next, observation, i);
  }
}

void ObservationLinks::end(const std::shared_ptr<Observation>& observation, const ObservableObject* skip) {
  observation->removed = true;
  std::vector<std::weak_ptr<ObservableObject>> links;
  {
    std::lock_guard lock(observation->linksMutex);
    links.swap(observation->links);
  }
  if (observation->root != skip) detach(*observation->root, *observation);
  for (auto& link : links)
    if (auto object = link.lock(); object && object.get() != skip) detach(*object, *observation);
}

void ObservableObject::addObserver(const std::shared_ptr<KeyValueObserver>& observer, std::string_view keyPath,
                                   ObservingOptions options, const void* context) {
  if (!observer || keyPath.empty()) return;
  auto observation = std::make_shared<Observation>();
  observation->observer = observer;
  observation->observerIdentity = observer.get();
  observation->root = this;
  observation->keyPath = std::string(keyPath);
  observation->keys = splitKeyPath(keyPath);
  observation->options = options;
  observation->context = context;
  observation->links.resize(observation->keys.size());
  ObservationLinks::attach(*this, observation, 0);
  ObservationLinks::relink(observation, 1);
  if (hasOption(options, ObservingOptions::Initial)) {
    KeyValueChange change;
    if (hasOption(options, ObservingOptions::New)) change.newValue = currentValue(*observation);
    deliver(observation, change);
  }
}

bool ObservableObject::removeObserver(const KeyValueObserver& observer, std::string_view keyPath,
                                      const void* context) {
  std::shared_ptr<Observation> found;
  {
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->registrations.rbegin(); it != state_->registrations.rend(); ++it) {
      auto& observation = *it->observation;
      if (it->depth == 0 && !observation.removed && observation.observerIdentity == &observer &&
          observation.keyPath == keyPath && observation.context == context) {
        found = it->observation;
        break;
      }
    }
  }
  if (!found) return false;
  ObservationLinks::end(found);
  return true;
}

bool ObservableObject::removeObserver(const KeyValueObserver& observer, std::string_view keyPath) {
  const void* context = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    auto it = std::find_if(state_->registrations.rbegin(), state_->registrations.rend(), [&](const Registration& r) {
      return r.depth == 0 && !r.observation->removed && r.observation->observerIdentity == &observer &&
             r.observation->keyPath == keyPath;
    });
    if (it == state_->registrations.rend()) return false;
    context = it->observation->context;
  }
  return removeObserver(observer, keyPath, context);
}

bool ObservableObject::automaticallyNotifiesObserversForKey(std::string_view) const { return true; }

void ObservableObject::willChangeValueForKey(std::string_view key) {
  PendingChange pending{std::string(key), {}};
  const bool anyPrior = ObservationLinks::gather(*this, key, pending.entries);
  ObservationLinks::prepare(pending.entries);
  // The prior notifications may change the registrations: they go out from a copy of their own,
  // made only when some observer asked for them.
  InlineList<PendingChange::Entry, 2> priors;
  if (anyPrior)
    for (std::size_t i = 0; i < pending.entries.size(); ++i)
      if (hasOption(pending.entries[i].observation->options, ObservingOptions::Prior)) priors.push_back(pending.entries[i]);
  {
    std::lock_guard lock(state_->mutex);
    state_->pending.push_back(std::move(pending));
  }
  ObservationLinks::announcePrior(priors);
}

void ObservableObject::didChangeValueForKey(std::string_view key) {
  InlineList<PendingChange::Entry, 2> entries;
  {
    std::lock_guard lock(state_->mutex);
    auto it = std::find_if(state_->pending.rbegin(), state_->pending.rend(),
                           [&](const PendingChange& pending) { return pending.key == key; });
    if (it != state_->pending.rend()) {
      entries = std::move(it->entries);
      state_->pending.erase(std::next(it).base());
    } else {
      // A didChange without its willChange: tell the current observers, without old values.
      for (auto& registration : state_->registrations)
        if (registration.key == key) entries.push_back({registration.observation, registration.depth, std::nullopt});
    }
  }
  ObservationLinks::announceDid(entries);
}

void ObservableObject::runAnnouncedChange(std::string_view key, void (*body)(void*), void* change) {
  if (state_->registrationCount.load(std::memory_order_acquire) == 0 || !automaticallyNotifiesObserversForKey(key))
    return body(change);
  InlineList<PendingChange::Entry, 2> entries;
  const bool anyPrior = ObservationLinks::gather(*this, key, entries);
  if (entries.empty()) return body(change);
  ObservationLinks::prepare(entries);
  if (anyPrior) {
    InlineList<PendingChange::Entry, 2> priors;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (hasOption(entries[i].observation->options, ObservingOptions::Prior)) priors.push_back(entries[i]);
    ObservationLinks::announcePrior(priors);
  }
  body(change);
  ObservationLinks::announceDid(entries);
}

bool ObservationLinks::gather(ObservableObject& object, std::string_view key, InlineList<PendingChange::Entry, 2>& entries) {
  bool anyPrior = false;
  std::lock_guard lock(object.state_->mutex);
  for (auto& registration : object.state_->registrations)
    if (registration.key == key && !registration.observation->removed) {
      anyPrior = anyPrior || hasOption(registration.observation->options, ObservingOptions::Prior);
      entries.push_back({registration.observation, registration.depth, std::nullopt});
    }
  return anyPrior;
}

void ObservationLinks::prepare(InlineList<PendingChange::Entry, 2>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& entry = entries[i];
    if (hasOption(entry.observation->options, ObservingOptions::Old) && !entry.observation->removed)
      entry.oldValue = currentValue(*entry.observation);
  }
}

void ObservationLinks::announcePrior(InlineList<PendingChange::Entry, 2>& priors) {
  for (std::size_t i = 0; i < priors.size(); ++i) {
    KeyValueChange change;
    change.isPrior = true;
    change.oldValue = priors[i].oldValue;
    deliver(priors[i].observation, change);
  }
}

void ObservationLinks::announceDid(InlineList<PendingChange::Entry, 2>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& entry = entries[i];
    auto& observation = entry.observation;
    if (observation->removed) continue;
    if (entry.depth + 1 < observation->keys.size()) relink(observation, entry.depth + 1);
    KeyValueChange change;
    if (hasOption(observation->options, ObservingOptions::New)) change.newValue = currentValue(*observation);
    change.oldValue = std::move(entry.oldValue);
    deliver(observation, change);
  }
}

}  // namespace platform::ui
