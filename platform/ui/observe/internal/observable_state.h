// The private state behind ObservableObject: declared properties, observation registrations with the
// announcements in progress, and the associated-object side table.
//
// Each object's registrations are guarded by its own mutex; no code holds two objects' mutexes at
// once, and no observer or property accessor is called with a mutex held.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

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

// An observation watching one key of one object; `depth` is the key's index in its path.
struct Registration {
  std::string key;
  std::shared_ptr<Observation> observation;
  std::size_t depth = 0;
};

// A list that keeps its first N items in place and the rest on the heap. A change usually has one
// or two observers; keeping them in place lets its announcement run without allocating. The
// in-place slots are raw storage, built only when used: the entries are large, and clearing unused
// ones cost more than the announcement.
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

// What willChange recorded for didChange: the registrations of the key then, with their old values.
struct PendingChange {
  std::string key;
  struct Entry {
    std::shared_ptr<Observation> observation;
    std::size_t depth = 0;
    std::optional<PropertyValue> oldValue;
  };
  InlineList<Entry, 2> entries;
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

  mutable std::mutex mutex;  // guards the members below
  std::vector<Registration> registrations;
  // registrations.size(), written under the mutex; read without it so that a change nobody
  // observes takes no lock.
  std::atomic<std::size_t> registrationCount{0};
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
  static void end(const std::shared_ptr<Observation>& observation, const ObservableObject* skip = nullptr);

  // The announcement of one change of a key, in steps: the live registrations of `key` on `object`
  // (true when one of them asked for prior notifications), their old values where asked for, the
  // prior notifications, and the notifications after the change.
  static bool gather(ObservableObject& object, std::string_view key, InlineList<PendingChange::Entry, 2>& entries);
  static void prepare(InlineList<PendingChange::Entry, 2>& entries);
  static void announcePrior(InlineList<PendingChange::Entry, 2>& priors);
  static void announceDid(InlineList<PendingChange::Entry, 2>& entries);
};

}  // namespace platform::ui
