/*
 * Reads and writes the stored values of a managed object by key, mapping each key to a slot in
 * values_. Every stored write goes through setValueAt, which checks the value's type, skips
 * unchanged values and tells the owning context before the write. To-one relationships are stored
 * as object ids. To-many relationships hold no value on this object: they are read through the
 * context and changed through the destination's inverse to-one. changedValues and committedValues
 * compare current values with the snapshot, and ObjectAccess::make builds objects with one value
 * per stored property.
 */
#include "platform/store/managed_object.h"

#include "platform/base/assert.h"
#include "platform/store/managed_object_context.h"
#include "platform/store/object_classes.h"

namespace platform {

ManagedObject::~ManagedObject() = default;

// To-many relationships fail here, so value and setValue only reach attributes and to-one
// relationships.
const PropertyDescription& ManagedObject::storedProperty(std::string_view key) const {
  const auto* property = entity_->property(key);
  PLATFORM_ASSERT(property != nullptr,
                  "Entity \"" + entity_->name() + "\" has no property \"" + std::string(key) + "\".");
  PLATFORM_ASSERT(property->isStored(), "\"" + std::string(key) + "\" is a to-many relationship; use toMany().");
  return *property;
}

const Value& ManagedObject::value(std::string_view key) const {
  // The slot is in range because ObjectAccess::make sizes values_ to the entity's stored
  // properties.
  return values_[static_cast<std::size_t>(storedProperty(key).slot)];
}

void ManagedObject::setValue(std::string_view key, Value value) {
  setValueAt(static_cast<std::size_t>(storedProperty(key).slot), std::move(value));
}

namespace {

// Checks that a value fits a stored property; integers widen to doubles for double attributes.
bool conform(const PropertyDescription& property, Value& value) {
  // An absent value fits any property. A to-one value must be an object id whose entity has the
  // destination's name.
  if (value.isAbsent()) return true;
  if (property.isToOne()) return value.object() && value.object()->entity().name() == property.destination->name();
  switch (property.attributeType) {
    case AttributeType::String: return value.string() != nullptr;
    case AttributeType::Bool: return value.boolean() != nullptr;
    case AttributeType::Integer:
    case AttributeType::Integer64: return value.integer() != nullptr;
    case AttributeType::Double:
      // The value is widened in place, so the caller stores the double; for example, integer 3
      // becomes 3.0.
      if (const auto* integer = value.integer()) value = Value(static_cast<double>(*integer));
      return value.real() != nullptr;
    case AttributeType::Date: return value.date() != nullptr;
    case AttributeType::Binary: return value.bytes() != nullptr;
  }
  return false;
}

}  // namespace

void ManagedObject::setValueAt(std::size_t slot, Value value) {
  PLATFORM_ASSERT(slot < values_.size(), "No stored property at slot " + std::to_string(slot) + ".");
  const auto& property = *entity_->storedProperties()[slot];
  PLATFORM_ASSERT(conform(property, value), "The value " + value.description() + " does not fit \"" +
                                                entity_->name() + "." + property.name + "\".");
  // Writing an equal value returns early, so the context is not notified of a change that does not
  // happen.
  if (values_[slot] == value) return;
  // The context is told while the old value is still in place.
  if (context_) context_->objectWillChange(*this);
  values_[slot] = std::move(value);
}

std::optional<std::string> ManagedObject::stringValue(std::string_view key) const {
  const auto* v = value(key).string();
  return v ? std::optional<std::string>(*v) : std::nullopt;
}

std::optional<bool> ManagedObject::boolValue(std::string_view key) const {
  const auto* v = value(key).boolean();
  return v ? std::optional<bool>(*v) : std::nullopt;
}

std::optional<std::int64_t> ManagedObject::integerValue(std::string_view key) const {
  const auto* v = value(key).integer();
  return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}

std::optional<double> ManagedObject::doubleValue(std::string_view key) const {
  const auto* v = value(key).real();
  return v ? std::optional<double>(*v) : std::nullopt;
}

std::optional<Date> ManagedObject::dateValue(std::string_view key) const {
  const auto* v = value(key).date();
  return v ? std::optional<Date>(*v) : std::nullopt;
}

std::optional<Bytes> ManagedObject::dataValue(std::string_view key) const {
  const auto* v = value(key).bytes();
  return v ? std::optional<Bytes>(*v) : std::nullopt;
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(std::string_view key) const {
  const auto& property = storedProperty(key);
  PLATFORM_ASSERT(property.isToOne(), "\"" + std::string(key) + "\" is not a to-one relationship.");
  const auto* id = values_[static_cast<std::size_t>(property.slot)].object();
  // A cleared relationship and an object without a context both give nullptr.
  if (!id || !context_) return nullptr;
  return context_->objectWithId(*id);
}

void ManagedObject::setToOne(std::string_view key, const std::shared_ptr<ManagedObject>& destination) {
  const auto& property = storedProperty(key);
  PLATFORM_ASSERT(property.isToOne(), "\"" + std::string(key) + "\" is not a to-one relationship.");
  // Both objects must belong to the same context, and it must not be null.
  if (destination)
    PLATFORM_ASSERT(destination->context_ == context_ && context_ != nullptr,
                    "A relationship joins objects of one context.");
  // A null destination clears the relationship to an absent value.
  setValueAt(static_cast<std::size_t>(property.slot), destination ? Value(destination->objectId()) : Value());
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(std::string_view key) const {
  const auto* property = entity_->property(key);
  PLATFORM_ASSERT(property && property->isToMany(),
                  "\"" + std::string(key) + "\" is not a to-many relationship of \"" + entity_->name() + "\".");
  // An object without a context has no related objects.
  if (!context_) return {};
  return context_->relatedObjects(*this, *property);
}

void ManagedObject::addToMany(std::string_view key, const std::shared_ptr<ManagedObject>& destination) {
  const auto* property = entity_->property(key);
  PLATFORM_ASSERT(property && property->isToMany(), "\"" + std::string(key) + "\" is not a to-many relationship.");
  PLATFORM_ASSERT(destination != nullptr, "The object to add must not be null.");
  // Adding sets the destination's inverse to-one to this object. Membership is therefore stored
  // only on the destination, and adding it to a second owner moves it.
  destination->setToOne(property->inverse->name, std::const_pointer_cast<ManagedObject>(shared_from_this()));
}

void ManagedObject::removeFromMany(std::string_view key, const std::shared_ptr<ManagedObject>& destination) {
  const auto* property = entity_->property(key);
  PLATFORM_ASSERT(property && property->isToMany(), "\"" + std::string(key) + "\" is not a to-many relationship.");
  PLATFORM_ASSERT(destination != nullptr, "The object to remove must not be null.");
  const auto& link = destination->value(property->inverse->name);
  // The link is cleared only if the destination points at this object; otherwise nothing changes.
  if (link.object() && *link.object() == id_) destination->setToOne(property->inverse->name, nullptr);
}

std::map<std::string, Value> ManagedObject::changedValues() const {
  std::map<std::string, Value> out;
  // An object neither inserted nor snapshotted reports no changes.
  if (!inserted_ && !hasSnapshot_) return out;
  for (const auto* property : entity_->storedProperties()) {
    const auto slot = static_cast<std::size_t>(property->slot);
    // Inserted objects report every present value; others report values that differ from the
    // snapshot. For example, a title of "a" in the snapshot and "b" now gives {"title": "b"}.
    if (inserted_ ? !values_[slot].isAbsent() : !(values_[slot] == snapshot_[slot])) out.emplace(property->name, values_[slot]);
  }
  return out;
}

std::vector<Value> ManagedObject::committedValues() const {
  // Inserted objects have no committed values. Without a snapshot, the current values are still
  // the committed ones.
  if (inserted_) return {};
  return hasSnapshot_ ? snapshot_ : values_;
}

std::shared_ptr<ManagedObject> ObjectAccess::make(std::shared_ptr<const EntityDescription> entity, ObjectId id,
                                                  std::vector<Value> values) {
  std::shared_ptr<ManagedObject> object;
  // An entity with a class name gets an object from makeManagedObjectOfClass; a plain
  // ManagedObject is used when that yields nothing.
  if (!entity->className().empty()) object = makeManagedObjectOfClass(entity->className());
  if (!object) object = std::make_shared<ManagedObject>();
  // Missing slots are padded with Value(), the value setToOne uses for a cleared relationship.
  values.resize(entity->storedProperties().size());
  object->entity_ = std::move(entity);
  object->id_ = std::move(id);
  object->values_ = std::move(values);
  return object;
}

std::shared_ptr<ManagedObject> ManagedObjectModel::makeObject(std::string_view entityName) const {
  const auto* described = entity(entityName);
  if (!described) return nullptr;
  auto handle = entityHandle(*described);
  // New objects start with a temporary id, so they count as unsaved until stored.
  auto id = detail::ObjectIdAccess::makeTemporary(handle);
  return ObjectAccess::make(std::move(handle), std::move(id), {});
}

}  // namespace platform
