// Key-value coding: declared properties by key, and dotted key paths through object values.
#include <string>

#include "platform/base/exception.h"
#include "platform/ui/observe/internal/observable_state.h"
#include "platform/ui/observe/observable_object.h"

namespace platform::ui {

// Declaring a key again replaces its getter and setter. The map's transparent comparator lets the
// lookups below find a string_view key without building a string.
void ObservableObject::declareProperty(std::string key, Getter getter, Setter setter) {
  state_->properties.insert_or_assign(std::move(key), State::Property{std::move(getter), std::move(setter)});
}

// A key declared without a getter reads as undefined, so a write-only property goes to
// valueForUndefinedKey just like an unknown key.
PropertyValue ObservableObject::valueForKey(std::string_view key) const {
  auto found = state_->properties.find(key);
  if (found == state_->properties.end() || !found->second.getter) return valueForUndefinedKey(key);
  return found->second.getter();
}

// A key declared without a setter is written as undefined, so a read-only property goes to
// setValueForUndefinedKey.
void ObservableObject::setValueForKey(const PropertyValue& value, std::string_view key) {
  auto found = state_->properties.find(key);
  if (found == state_->properties.end() || !found->second.setter) return setValueForUndefinedKey(value, key);
  found->second.setter(value);
}

// Resolves one step at a time: for "a.b.c" it reads a here, then asks that object for "b.c". A
// step whose value holds no object ends the path with an empty value, while an undeclared key
// reaches valueForUndefinedKey, which throws here.
PropertyValue ObservableObject::valueForKeyPath(std::string_view keyPath) const {
  auto dot = keyPath.find('.');
  if (dot == std::string_view::npos) return valueForKey(keyPath);
  auto next = valueForKey(keyPath.substr(0, dot)).object();
  return next ? next->valueForKeyPath(keyPath.substr(dot + 1)) : PropertyValue();
}

// Only the last key is set; the earlier ones are read. When one of them holds no object, nothing
// is set and nothing is reported.
void ObservableObject::setValueForKeyPath(const PropertyValue& value, std::string_view keyPath) {
  auto dot = keyPath.find('.');
  if (dot == std::string_view::npos) return setValueForKey(value, keyPath);
  if (auto next = valueForKey(keyPath.substr(0, dot)).object()) next->setValueForKeyPath(value, keyPath.substr(dot + 1));
}

PropertyValue ObservableObject::valueForUndefinedKey(std::string_view key) const {
  throw Exception(std::string(kUndefinedKeyException), "this object has no readable property \"" + std::string(key) + "\"");
}

void ObservableObject::setValueForUndefinedKey(const PropertyValue&, std::string_view key) {
  throw Exception(std::string(kUndefinedKeyException), "this object has no writable property \"" + std::string(key) + "\"");
}

}  // namespace platform::ui
