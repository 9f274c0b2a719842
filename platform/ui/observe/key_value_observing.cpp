// Key-value observing: registrations, the links of dotted key paths through intermediate objects,
// and the announcements that turn into observer calls.
#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/dispatch/current_thread.h"
#include "platform/ui/observe/internal/observable_state.h"
#include "platform/ui/observe/observable_object.h"

namespace platform::ui {
namespace {

// Splits at every dot and keeps empty pieces: "a.b.c" gives {"a","b","c"} and "a." gives {"a",""}.
// A path without a dot comes back as one key, because substr with npos takes the rest.
std::vector<std::string> splitKeyPath(std::string_view keyPath) {
  std::vector<std::string> keys;
  for (;;) {
    auto dot = keyPath.find('.');
    keys.emplace_back(keyPath.substr(0, dot));
    if (dot == std::string_view::npos) return keys;
    keyPath.remove_prefix(dot + 1);
  }
}

// Reads through the root's whole path, so the old and new values an observer gets are those of the
// last key, even when an intermediate key is the one that changed.
PropertyValue currentValue(const Observation& observation) {
  return observation.root->valueForKeyPath(observation.keyPath);
}

// Calls the observer unless the observation has ended; an observer that has gone ends it.
void deliver(Observation& observation, const KeyValueChange& change) {
  // Checked first, so an observation ended earlier in the same announcement is not called, for
  // example by an earlier observer's removeObserver.
  if (observation.removed) return;
  auto observer = observation.observer.lock();
  // The observer is held only weakly. Once it is destroyed, the observation is ended here and
  // detached from the root and every linked object, so later changes no longer find it.
  if (!observer) {
    ObservationLinks::end(observation);
    return;
  }
  observer->observeValue(observation.keyPath, *observation.root, change, observation.context);
}

// The observers of one automatic change, found once before it. On the main thread the object's list
// is read without a lock and kept alive by the read; elsewhere it is taken under the lock and held.
class ChangeObservers {
 public:
  // On the main thread the list is read through MainThreadRead without the mutex. Elsewhere the
  // current list is taken as a shared reference under the mutex and collected after the lock is
  // released. Either way, the registrations the list points at stay alive for the whole
  // announcement.
  ChangeObservers(ObservableObject& object, std::string_view key, std::uint64_t keyBit) {
    if (cachedIsMainThread()) {
      read_.emplace(ObservationLinks::registrations(object));
      list_.collect(read_->list(), key, keyBit);
    } else {
      {
        std::lock_guard lock(ObservationLinks::mutex(object));
        held_ = ObservationLinks::registrations(object).current();
      }
      list_.collect(held_.get(), key, keyBit);
    }
  }
  ChangeObserverList& list() { return list_; }

 private:
  // Declared before the list, which points into the registrations they keep.
  std::optional<MainThreadRead> read_;
  RegistrationsRef held_;
  ChangeObserverList list_;
};

}  // namespace

// Stores pointers into `list` rather than copies, so the caller must keep the list alive while
// this object announces. A null list adds nothing.
void ChangeObserverList::collect(const Registrations* list, std::string_view key, std::uint64_t keyBit) {
  if (!list) return;
  for (const Registration& registration : *list) {
    // The key bit is compared first as a cheap filter. Equal bits do not prove equal keys, so the
    // string comparison still decides.
    if (registration.keyBit != keyBit || registration.key != key) continue;
    const Observation& observation = *registration.observation;
    // Ended observations are left out. anyPrior_ and anyOld_ record whether any remaining one
    // asked for prior notifications or old values, so later steps can skip work.
    if (observation.removed) continue;
    anyPrior_ = anyPrior_ || hasOption(observation.options, ObservingOptions::Prior);
    anyOld_ = anyOld_ || hasOption(observation.options, ObservingOptions::Old);
    registrations_.push_back(&registration);
  }
}

// Runs before the change. When any entry asked for old values, it fills one slot per registration,
// nullopt for those that did not ask or have ended, so oldValues_[i] stays aligned with
// registrations_[i]. Otherwise oldValues_ stays empty and the index checks below find nothing.
void ChangeObserverList::recordOldValues() {
  if (!anyOld_) return;
  for (std::size_t i = 0; i < registrations_.size(); ++i) {
    const Observation& observation = *registrations_[i]->observation;
    if (hasOption(observation.options, ObservingOptions::Old) && !observation.removed)
      oldValues_.push_back(currentValue(observation));
    else
      oldValues_.push_back(std::nullopt);
  }
}

// Each prior notification gets a copy of the old value, because announceDid still needs it
// afterwards.
void ChangeObserverList::announcePrior() {
  for (std::size_t i = 0; i < registrations_.size(); ++i) {
    Observation& observation = *registrations_[i]->observation;
    if (!hasOption(observation.options, ObservingOptions::Prior)) continue;
    KeyValueChange change;
    change.isPrior = true;
    if (i < oldValues_.size()) change.oldValue = oldValues_[i];
    deliver(observation, change);
  }
}

// For a live entry that is not on the last key, the links past its key are re-found before the
// observer is told. For "a.b.c", a change of a on the root re-registers on the new a and its b,
// and the new value is then read through the new objects.
void ChangeObserverList::announceDid() {
  for (std::size_t i = 0; i < registrations_.size(); ++i) {
    const Registration& registration = *registrations_[i];
    Observation& observation = *registration.observation;
    if (observation.removed) continue;
    if (registration.depth + 1 < observation.keys.size())
      ObservationLinks::relink(registration.observation, registration.depth + 1);
    KeyValueChange change;
    if (hasOption(observation.options, ObservingOptions::New)) change.newValue = currentValue(observation);
    // Moved out, since this is the old value's last use in the announcement.
    if (i < oldValues_.size()) change.oldValue = std::move(oldValues_[i]);
    deliver(observation, change);
  }
}

// Builds a separate list of only the entries that asked for prior notifications, copying their old
// values. recordOldValues filled either no slot or one per registration, so copying alongside the
// pushed entries keeps the indices aligned.
ChangeObserverList ChangeObserverList::priors() {
  ChangeObserverList priors;
  priors.anyPrior_ = true;
  priors.anyOld_ = anyOld_;
  for (std::size_t i = 0; i < registrations_.size(); ++i) {
    if (!hasOption(registrations_[i]->observation->options, ObservingOptions::Prior)) continue;
    priors.registrations_.push_back(registrations_[i]);
    if (i < oldValues_.size()) priors.oldValues_.push_back(oldValues_[i]);
  }
  return priors;
}

// Copy-on-write: builds a new list from the current one plus a registration for keys[depth], and
// publishes it under the object's mutex. The replaced list is released only after the lock ends,
// as releaseRegistrations requires.
void ObservationLinks::attach(ObservableObject& object, const std::shared_ptr<Observation>& observation,
                              std::size_t depth) {
  RegistrationsRef replaced;
  {
    std::lock_guard lock(mutex(object));
    auto& published = registrations(object);
    auto next = std::make_shared<Registrations>();
    if (const auto& current = published.current()) {
      next->reserve(current->size() + 1);
      next->assign(current->begin(), current->end());
    }
    const std::string& key = observation->keys[depth];
    next->push_back({key, observation, depth, PublishedRegistrations::keyBit(key)});
    replaced = published.replace(std::move(next));
  }
  releaseRegistrations(std::move(replaced));
}

// Removes every registration of this observation from the object's list. When none is there, it
// returns without publishing, so the size() - 1 below is never reached on an empty list.
void ObservationLinks::detach(ObservableObject& object, const Observation& observation) {
  auto isThis = [&](const Registration& registration) { return registration.observation.get() == &observation; };
  RegistrationsRef replaced;
  {
    std::lock_guard lock(mutex(object));
    auto& published = registrations(object);
    const auto& current = published.current();
    if (!current || std::none_of(current->begin(), current->end(), isThis)) return;
    auto next = std::make_shared<Registrations>();
    next->reserve(current->size() - 1);
    std::remove_copy_if(current->begin(), current->end(), std::back_inserter(*next), isThis);
    replaced = published.replace(std::move(next));
  }
  releaseRegistrations(std::move(replaced));
}

// First clears and detaches links from depth on, then walks the path again from depth. The object
// for key i is the value of keys[i-1], read on the root when i is 1 and on links[i-1] otherwise.
// For "a.b.c" with depth 1, links[1] becomes root.a, registered on "b", and links[2] becomes that
// object's b, registered on "c".
void ObservationLinks::relink(const std::shared_ptr<Observation>& observation, std::size_t depth) {
  for (std::size_t i = depth; i < observation->keys.size(); ++i) {
    std::shared_ptr<ObservableObject> previous;
    {
      std::lock_guard lock(observation->linksMutex);
      previous = observation->links[i].lock();
      observation->links[i].reset();
    }
    // Detach runs outside linksMutex, so this code holds at most one of the two mutexes at a time.
    if (previous) detach(*previous, *observation);
  }
  for (std::size_t i = depth; i < observation->keys.size() && !observation->removed; ++i) {
    ObservableObject* holder = observation->root;
    std::shared_ptr<ObservableObject> holderRef;
    // The previous link is locked into holderRef, so it stays alive while its getter runs without
    // linksMutex held.
    if (i > 1) {
      std::lock_guard lock(observation->linksMutex);
      holderRef = observation->links[i - 1].lock();
      holder = holderRef.get();
    }
    // The walk stops at the first missing object and leaves the later links empty until an earlier
    // key changes and relinks them.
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

// removed is set first, so announcements that already collected this observation skip it. The
// links are swapped out under their mutex and detached after it is released. skip lets a caller
// leave one object's list untouched.
void ObservationLinks::end(Observation& observation, const ObservableObject* skip) {
  observation.removed = true;
  std::vector<std::weak_ptr<ObservableObject>> links;
  {
    std::lock_guard lock(observation.linksMutex);
    links.swap(observation.links);
  }
  if (observation.root != skip) detach(*observation.root, observation);
  for (auto& link : links)
    if (auto object = link.lock(); object && object.get() != skip) detach(*object, observation);
}

void ObservableObject::addObserver(const std::shared_ptr<KeyValueObserver>& observer, std::string_view keyPath,
                                   ObservingOptions options, const void* context) {
  // A null observer or an empty path is ignored without registering anything.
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
  // The root registration for keys[0] is published before the later links are found. relink from 1
  // does nothing for a one-key path.
  ObservationLinks::attach(*this, observation, 0);
  ObservationLinks::relink(observation, 1);
  // The Initial notification carries only a new value, and only when New was asked for; it never
  // carries an old value.
  if (hasOption(options, ObservingOptions::Initial)) {
    KeyValueChange change;
    if (hasOption(options, ObservingOptions::New)) change.newValue = currentValue(*observation);
    deliver(*observation, change);
  }
}

bool ObservableObject::removeObserver(const KeyValueObserver& observer, std::string_view keyPath,
                                      const void* context) {
  std::shared_ptr<Observation> found;
  {
    // Searches from the back, so among duplicates the most recently added match is removed. Only
    // depth-0 entries are considered, and addObserver attaches those only on the root.
    std::lock_guard lock(state_->mutex);
    if (const auto& list = state_->registrations.current())
      for (auto it = list->rbegin(); it != list->rend(); ++it) {
        auto& observation = *it->observation;
        if (it->depth == 0 && !observation.removed && observation.observerIdentity == &observer &&
            observation.keyPath == keyPath && observation.context == context) {
          found = it->observation;
          break;
        }
      }
  }
  // end runs after the lock is released: it detaches through this same object's mutex, which a
  // std::mutex cannot take twice.
  if (!found) return false;
  ObservationLinks::end(*found);
  return true;
}

bool ObservableObject::removeObserver(const KeyValueObserver& observer, std::string_view keyPath) {
  // Looks up the context of the most recently added match, then hands the removal to the overload
  // above, which searches the list again.
  const void* context = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    const auto& list = state_->registrations.current();
    if (!list) return false;
    auto it = std::find_if(list->rbegin(), list->rend(), [&](const Registration& r) {
      return r.depth == 0 && !r.observation->removed && r.observation->observerIdentity == &observer &&
             r.observation->keyPath == keyPath;
    });
    if (it == list->rend()) return false;
    context = it->observation->context;
  }
  return removeObserver(observer, keyPath, context);
}

bool ObservableObject::automaticallyNotifiesObserversForKey(std::string_view) const { return true; }

void ObservableObject::willChangeValueForKey(std::string_view key) {
  // The current list is taken under the mutex, but collecting and recording old values run after
  // it is released, since old values call property getters.
  PendingChange pending{std::string(key), {}, {}};
  {
    std::lock_guard lock(state_->mutex);
    pending.registrations = state_->registrations.current();
  }
  pending.observers.collect(pending.registrations.get(), key, PublishedRegistrations::keyBit(key));
  pending.observers.recordOldValues();
  // The prior notifications may end this announcement (a didChange of the key in an observer): they
  // go out from a copy of their own, holding the list, made only when some observer asked for them.
  RegistrationsRef priorsList;
  ChangeObserverList priors;
  if (pending.observers.anyPrior()) {
    priorsList = pending.registrations;
    priors = pending.observers.priors();
  }
  {
    std::lock_guard lock(state_->mutex);
    // Pushed before the prior notifications go out, so a didChange for the key made inside a prior
    // observer finds it.
    state_->pending.push_back(std::move(pending));
  }
  priors.announcePrior();
}

void ObservableObject::didChangeValueForKey(std::string_view key) {
  PendingChange taken;
  bool paired = false;
  {
    std::lock_guard lock(state_->mutex);
    // Searched from the back, so nested willChange/didChange pairs for one key match innermost
    // first. std::next(it).base() is the forward iterator to the same element.
    auto it = std::find_if(state_->pending.rbegin(), state_->pending.rend(),
                           [&](const PendingChange& pending) { return pending.key == key; });
    if (it != state_->pending.rend()) {
      taken = std::move(*it);
      state_->pending.erase(std::next(it).base());
      paired = true;
    } else {
      taken.registrations = state_->registrations.current();
    }
  }
  // A didChange without its willChange tells the current observers, without old values.
  if (!paired) taken.observers.collect(taken.registrations.get(), key, PublishedRegistrations::keyBit(key));
  // Runs without the mutex, because relinking and observer calls may take it again.
  taken.observers.announceDid();
}

void ObservableObject::runAnnouncedChange(std::string_view key, void (*body)(void*), void* change) {
  const std::uint64_t keyBit = PublishedRegistrations::keyBit(key);
  // Fast path: when no registration has this key's bit, or automatic notification is off for the
  // key, the body runs alone with no lock and no list. For example, if no observed key shares the
  // bit of "name", the cost is one relaxed load.
  if (!state_->registrations.mayWatch(keyBit) || !automaticallyNotifiesObserversForKey(key)) return body(change);
  ChangeObservers observers(*this, key, keyBit);
  ChangeObserverList& list = observers.list();
  // body runs exactly once on every path through this method.
  if (list.empty()) return body(change);
  // Old values and prior notifications are taken before body changes the value. The after-change
  // notifications, with any relinking of dotted paths, follow it.
  list.recordOldValues();
  if (list.anyPrior()) list.announcePrior();
  body(change);
  list.announceDid();
}

}  // namespace platform::ui
