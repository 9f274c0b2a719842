// The private state behind ObservableObject: declared properties, observation registrations with the
// announcements in progress, and the associated-object side table.
//
// Each object's registrations are guarded by its own mutex; no code holds two objects' mutexes at
// once, and no observer or property accessor is called with a mutex held.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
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

// What willChange recorded for didChange: the registrations of the key then, with their old values.
struct PendingChange {
  std::string key;
  struct Entry {
    std::shared_ptr<Observation> observation;
    std::size_t depth;
    std::optional<PropertyValue> oldValue;
  };
  std::vector<Entry> entries;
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
};

}  // namespace platform::ui
