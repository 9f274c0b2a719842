// Key-value coding, key-value observing and associated objects, for any class that derives from
// ObservableObject.
//
// Key-value coding reads and writes the properties a class declares by name (`declareProperty`), and
// follows dotted key paths through properties that hold objects. A key the class does not declare
// goes to the undefined-key hooks, which raise `kUndefinedKeyException` unless a subclass answers.
//
// Key-value observing tells an observer when a property changes. A declared property announces its
// changes itself when its setter runs through `changeProperty` (unless the class turns automatic
// announcements off for the key and calls willChange/didChange by hand). A dotted key path "a.b.c"
// is followed through every object on the way: when "a" or "b" is replaced, the observer is told, and
// from then on changes of the new intermediate objects are seen.
//
// Ownership: observers are held weakly (one that goes away is never called); an observed object's
// registrations end with it. Associated objects are a side table on the object, released when the
// object is destroyed.
//
// Threads: registration, removal and changes may happen on any thread (the announcements of one
// object's key from one thread at a time, as they pair up); an observer is called on the thread that
// made the change, with no lock held, so it may register or remove observers. An
// observer removed is never called again, also when it is removed while a notification is being
// delivered to the observers of the same change. The cost of a change: one load when nobody observes
// the key; on the main thread, where the view system makes its changes, the observers are found
// without a lock, and a notification allocates nothing (the values asked for aside); other threads
// take the object's lock once per change.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>

#include "platform/base/assert.h"
#include "platform/ui/observe/property_value.h"

namespace platform::ui {

// The exception name raised by the default undefined-key hooks.
inline constexpr std::string_view kUndefinedKeyException = "UndefinedKeyException";

enum class ObservingOptions : unsigned {
  None = 0,
  New = 1 << 0,      // the change carries the new value
  Old = 1 << 1,      // the change carries the old value
  Initial = 1 << 2,  // one notification at registration, before addObserver returns
  Prior = 1 << 3,    // one notification before each change as well as after it
};
constexpr ObservingOptions operator|(ObservingOptions a, ObservingOptions b) {
  return static_cast<ObservingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(ObservingOptions set, ObservingOptions option) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

struct KeyValueChange {
  std::optional<PropertyValue> newValue;  // set when New was asked for (not in a prior notification)
  std::optional<PropertyValue> oldValue;  // set when Old was asked for (not in the initial one)
  bool isPrior = false;                   // sent before the change (option Prior)
};

class ObservableObject;

class KeyValueObserver {
 public:
  virtual ~KeyValueObserver() = default;
  // `keyPath` is the path as registered; `object` is the object it was registered on.
  virtual void observeValue(const std::string& keyPath, ObservableObject& object, const KeyValueChange& change,
                            const void* context) = 0;
};

enum class AssociationPolicy {
  Retain,  // the object holds the value strongly
  Copy,    // the object holds a copy of the value, made when it is set
  Weak,    // the object does not keep the value; it reads back as null once the value is gone
};

class ObservableObject : public std::enable_shared_from_this<ObservableObject> {
 public:
  ObservableObject();
  ObservableObject(const ObservableObject&) = delete;
  ObservableObject& operator=(const ObservableObject&) = delete;
  virtual ~ObservableObject();

  // Key-value coding.
  PropertyValue valueForKey(std::string_view key) const;
  void setValueForKey(const PropertyValue& value, std::string_view key);
  // A dotted path; a step that holds no object gives null (reading) or does nothing (writing).
  PropertyValue valueForKeyPath(std::string_view keyPath) const;
  void setValueForKeyPath(const PropertyValue& value, std::string_view keyPath);
  // Called for a key the class does not declare (or, when setting, declares read-only). By default
  // they raise platform::Exception named kUndefinedKeyException.
  virtual PropertyValue valueForUndefinedKey(std::string_view key) const;
  virtual void setValueForUndefinedKey(const PropertyValue& value, std::string_view key);

  // Key-value observing. A key path is one key or keys joined by ".".
  void addObserver(const std::shared_ptr<KeyValueObserver>& observer, std::string_view keyPath,
                   ObservingOptions options, const void* context = nullptr);
  // Removes the most recent registration of the observer for the key path with that context;
  // false when there is none.
  bool removeObserver(const KeyValueObserver& observer, std::string_view keyPath, const void* context);
  // The same, whatever the registration's context.
  bool removeObserver(const KeyValueObserver& observer, std::string_view keyPath);

  // Announcements of a change of `key`, for properties that do not announce automatically. Calls
  // pair up by key and may nest.
  void willChangeValueForKey(std::string_view key);
  void didChangeValueForKey(std::string_view key);
  // Whether changeProperty announces changes of `key`; true unless a subclass says otherwise.
  virtual bool automaticallyNotifiesObserversForKey(std::string_view key) const;

  // Associated objects. `key` is any unique address. Setting null removes the association. Reading
  // with another type than the one set gives null.
  template <class T>
  void setAssociatedObject(const void* key, std::shared_ptr<T> value, AssociationPolicy policy) {
    if constexpr (std::is_copy_constructible_v<T>) {
      if (value && policy == AssociationPolicy::Copy) value = std::make_shared<T>(*value);
    } else {
      // Objects that cannot be copied may still be retained or held weakly.
      PLATFORM_ASSERT(policy != AssociationPolicy::Copy, "the Copy policy needs a copyable value");
    }
    setAssociation(key, std::move(value), typeid(T), policy == AssociationPolicy::Weak);
  }
  template <class T>
  std::shared_ptr<T> associatedObject(const void* key) const {
    return std::static_pointer_cast<T>(association(key, typeid(T)));
  }
  // Releases every associated object now.
  void removeAssociatedObjects();

 protected:
  using Getter = std::function<PropertyValue()>;
  using Setter = std::function<void(const PropertyValue&)>;
  // Declares a property for key-value coding; without a setter it is read-only. The setter should
  // run its change through changeProperty so that observers are told. Call from the constructor.
  void declareProperty(std::string key, Getter getter, Setter setter = {});

  // Runs `change` between willChange and didChange for `key`, when the key announces automatically.
  // The change's own announcements pair up with each other alone: a willChange or didChange called
  // by hand inside `change` does not end them.
  template <class F>
  void changeProperty(std::string_view key, F&& change) {
    using Change = std::remove_reference_t<F>;
    runAnnouncedChange(
        key, [](void* body) { (*static_cast<Change*>(body))(); },
        const_cast<void*>(static_cast<const void*>(std::addressof(change))));
  }

 private:
  friend class ObservationLinks;
  struct State;

  // changeProperty without the template: runs `body(change)` between the key's announcements. The
  // observers it tells are found once, before the change, and kept on the stack rather than in the
  // pending list.
  void runAnnouncedChange(std::string_view key, void (*body)(void*), void* change);
  void setAssociation(const void* key, std::shared_ptr<void> value, std::type_index type, bool weak);
  std::shared_ptr<void> association(const void* key, std::type_index type) const;

  std::unique_ptr<State> state_;
};

}  // namespace platform::ui
