// The private state behind ObservableObject: declared properties, observation registrations with the
// announcements in progress, and the associated-object side table.
//
// Each object's registrations are guarded by its own mutex (the main thread reads them without it, as
// registration_list.h says); no code holds two objects' mutexes at once, and no observer or property
// accessor is called with a mutex held.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/ui/observe/internal/registration_list.h"
#include "platform/ui/observe/observable_object.h"

namespace platform::ui {

// One addObserver call. `links[i]` is the object on which keys[i] is watched: links[0] is the root,
// the others the objects found along the path, re-found whenever an earlier step changes.
struct Observation {
  std::weak_ptr<KeyValueObserver> observer;
  const KeyValueObserver* observerIdentity = nullptr;
  ObservableObject* root = nullptr;  // valid while not removed: the root's destructor removes it
  std::string keyPath;
  std::vector<std::string> keys;
  ObservingOptions options = ObservingOptions::None;
  const void* context = nullptr;
  std::atomic<bool> removed{false};

  std::mutex linksMutex;
  std::vector<std::weak_ptr<ObservableObject>> links;
};

// A list that keeps its first N items in place and the rest on the heap. A change usually has one
// or two observers; keeping them in place lets its announcement run without allocating. The
// in-place slots are raw storage, built only when used: values are large, and clearing unused ones
// cost more than the announcement.
template <class T, std::size_t N>
class InlineList {
 public:
  InlineList() = default;
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  InlineList(InlineList&& other) noexcept { take(other); }
  InlineList& operator=(InlineList&& other) noexcept {
    if (this != &other) {
      clear();
      take(other);
    }
    return *this;
  }
  ~InlineList() { clear(); }

  void push_back(T value) {
    if (size_ < N) new (slot(size_)) T(std::move(value)); else heap_.push_back(std::move(value));
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return i < N ? *slot(i) : heap_[i - N]; }

 private:
  T* slot(std::size_t i) { return std::launder(reinterpret_cast<T*>(storage_ + i * sizeof(T))); }
  void clear() {
    for (std::size_t i = 0; i < std::min(size_, N); ++i) slot(i)->~T();
    heap_.clear();
    size_ = 0;
  }
  void take(InlineList& other) {
    for (std::size_t i = 0; i < std::min(other.size_, N); ++i) new (slot(i)) T(std::move(*other.slot(i)));
    heap_ = std::move(other.heap_);
    size_ = other.size_;
    other.clear();
  }

  alignas(T) unsigned char storage_[N * sizeof(T)];
  std::vector<T> heap_;
  std::size_t size_ = 0;
};

// The observers one announcement of a change tells, found once before the change: registrations in
// a list that the announcement keeps alive, with their old values when some observer asked for them.
class ChangeObserverList {
 public:
  ChangeObserverList() = default;
  ChangeObserverList(ChangeObserverList&&) = default;
  ChangeObserverList& operator=(ChangeObserverList&&) = default;

  // Adds the live registrations of `key` in `list`; `keyBit` is the key's PublishedRegistrations bit.
  void collect(const Registrations* list, std::string_view key, std::uint64_t keyBit);
  bool empty() const { return registrations_.empty(); }
  bool anyPrior() const { return anyPrior_; }
  // The steps of the announcement: the old values where asked for (before the change), the prior
  // notifications, and the notifications after the change.
  void recordOldValues();
  void announcePrior();
  void announceDid();
  // The entries that asked for prior notifications, with their old values.
  ChangeObserverList priors();

 private:
  InlineList<const Registration*, 4> registrations_;
  // By index in registrations_; empty until recordOldValues, and then only when some asked for them.
  InlineList<std::optional<PropertyValue>, 2> oldValues_;
  bool anyPrior_ = false;
  bool anyOld_ = false;
};

// What willChange recorded for didChange: the registrations of the key then, with their old values.
struct PendingChange {
  std::string key;
  RegistrationsRef registrations;  // keeps the observers' registrations alive
  ChangeObserverList observers;
};

struct Association {
  std::shared_ptr<void> strong;
  std::weak_ptr<void> weak;
  std::type_index type = typeid(void);
};

struct ObservableObject::State {
  struct Property {
    Getter getter;
    Setter setter;
  };
  std::map<std::string, Property, std::less<>> properties;

  mutable std::mutex mutex;  // guards the members below (the registrations' list as it says)
  PublishedRegistrations registrations;
  std::vector<PendingChange> pending;
  std::map<const void*, Association> associations;
};

// Registration plumbing shared by observing and destruction (a friend of ObservableObject).
class ObservationLinks {
 public:
  static void attach(ObservableObject& object, const std::shared_ptr<Observation>& observation, std::size_t depth);
  static void detach(ObservableObject& object, const Observation& observation);
  // Re-finds the objects from `depth` on, after the object at depth - 1 changed its key.
  static void relink(const std::shared_ptr<Observation>& observation, std::size_t depth);
  // Marks the observation removed and detaches it from every object it watches except `skip`.
  static void end(Observation& observation, const ObservableObject* skip = nullptr);

  static PublishedRegistrations& registrations(ObservableObject& object) { return object.state_->registrations; }
  static std::mutex& mutex(ObservableObject& object) { return object.state_->mutex; }
};

}  // namespace platform::ui
