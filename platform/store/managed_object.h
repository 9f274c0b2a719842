// An object of an entity. It lives in one context (or in none), is used on that context's queue
// only, and holds the values of its stored properties by slot. Entity classes (generated or
// hand-written) derive from it, add typed accessors and may hold members that are not stored: such
// members live as long as the object, and within one context a row is always the same object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/model.h"
#include "platform/store/value.h"

namespace platform {

class ManagedObjectContext;
class ContextRowResolver;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
 public:
  // Objects are made by contexts and models (through the class registry), never directly by callers.
  ManagedObject() = default;
  virtual ~ManagedObject();
  ManagedObject(const ManagedObject&) = delete;
  ManagedObject& operator=(const ManagedObject&) = delete;

  const EntityDescription& entity() const { return *entity_; }
  const ObjectId& objectId() const { return id_; }
  // The context the object belongs to, or nullptr.
  ManagedObjectContext* managedObjectContext() const { return context_; }

  // Stored properties by name: attributes, and to-one relationships as the destination's id. An
  // unknown name, a to-many relationship, or a value that does not fit the attribute is an assertion.
  const Value& value(std::string_view key) const;
  void setValue(std::string_view key, Value value);
  // The same by slot (EntityDescription::property(key)->slot), for generated accessors.
  const Value& valueAt(std::size_t slot) const { return values_[slot]; }
  void setValueAt(std::size_t slot, Value value);
  const std::vector<Value>& values() const { return values_; }

  // Typed reads: nothing when the value is absent.
  std::optional<std::string> stringValue(std::string_view key) const;
  std::optional<bool> boolValue(std::string_view key) const;
  std::optional<std::int64_t> integerValue(std::string_view key) const;
  std::optional<double> doubleValue(std::string_view key) const;
  std::optional<Date> dateValue(std::string_view key) const;
  std::optional<Bytes> dataValue(std::string_view key) const;

  // Relationships. A to-one destination is looked up in the object's context (nullptr when absent
  // or gone); a to-many relationship is the set of destination objects whose inverse points here,
  // as the context sees them (unsaved changes included). Setting a to-one relationship to an
  // object of another context is an assertion.
  std::shared_ptr<ManagedObject> toOne(std::string_view key) const;
  void setToOne(std::string_view key, const std::shared_ptr<ManagedObject>& destination);
  std::vector<std::shared_ptr<ManagedObject>> toMany(std::string_view key) const;
  // Adds or removes an object of a to-many relationship by setting its inverse.
  void addToMany(std::string_view key, const std::shared_ptr<ManagedObject>& destination);
  void removeFromMany(std::string_view key, const std::shared_ptr<ManagedObject>& destination);

  template <class T>
  std::shared_ptr<T> toOneAs(std::string_view key) const {
    return std::dynamic_pointer_cast<T>(toOne(key));
  }

  // Change state in the object's context.
  bool isInserted() const { return inserted_; }
  bool isUpdated() const { return updated_; }
  bool isDeleted() const { return deleted_; }
  bool hasChanges() const { return inserted_ || updated_ || deleted_; }
  // The stored properties whose values differ from the ones last read or saved (all set values
  // for an inserted object).
  std::map<std::string, Value> changedValues() const;
  // The values last read from the parent or the store (empty for an inserted object).
  std::vector<Value> committedValues() const;

 private:
  friend class ManagedObjectContext;
  friend class ContextRowResolver;
  friend struct ObjectAccess;

  const PropertyDescription& storedProperty(std::string_view key) const;

  std::shared_ptr<const EntityDescription> entity_;
  ObjectId id_;
  ManagedObjectContext* context_ = nullptr;
  std::vector<Value> values_;
  // The committed values, kept from the first change on; empty while the object is clean.
  std::vector<Value> snapshot_;
  bool hasSnapshot_ = false;
  std::int64_t version_ = 0;
  bool inserted_ = false;
  bool updated_ = false;
  bool deleted_ = false;
};

// How the store makes objects of an entity's class. Internal to the store.
struct ObjectAccess {
  static std::shared_ptr<ManagedObject> make(std::shared_ptr<const EntityDescription> entity, ObjectId id,
                                             std::vector<Value> values);
};

}  // namespace platform
