// The keys of API objects: declared and known keys, additional properties, and key-value access
// through the run-time accessors.
#include <algorithm>
#include <cctype>

#include "platform/base/exception.h"
#include "rest_client/objects/JRCRAccessors.h"
#include "rest_client/objects/JRCRObject.h"

// The walk stops after JRCRObject's class, so properties of its own superclasses are left out.
// Only dynamic properties count, since those are the ones served from the JSON.
std::vector<std::string> JRCRObject::allDeclaredProperties(const JRCRClass& cls) {
  std::vector<std::string> names;
  const JRCRClass* stop = &JRCRObject::staticClass();
  for (const JRCRClass* current = &cls; current != nullptr; current = current->superclass()) {
    for (const auto& property : current->properties()) {
      if (property.isDynamic) names.push_back(property.name);
    }
    if (current == stop) break;
  }
  return names;
}

// Example: a property "identifier" that the key map sends to "id" is listed as "id"; names without
// a mapping stay as they are.
std::vector<std::string> JRCRObject::allKnownKeys(const JRCRClass& cls) {
  std::vector<std::string> keys = allDeclaredProperties(cls);
  const auto& keyMap = propertyToJSONKeyMapForClass(cls);
  for (auto& key : keys) {
    if (auto found = keyMap.find(key); found != keyMap.end()) key = found->second;
  }
  return keys;
}

std::optional<std::vector<std::string>> JRCRObject::additionalJSONKeys() const {
  const auto& object = JSONObject();
  if (!object) return std::nullopt;
  const std::vector<std::string> known = allKnownKeys(objectClass());
  std::vector<std::string> keys;
  for (const auto& [key, value] : *object) {
    if (std::find(known.begin(), known.end(), key) == known.end()) keys.push_back(key);
  }
  if (keys.empty()) return std::nullopt;
  return keys;
}

// The child cache is checked first. A key missing from the JSON is cached as an empty value. A
// present value is built with the class for additional properties and the object's resolver, and
// it is kept in the cache only if objectFromJSON marks it cacheable.
JRCRAPIValue JRCRObject::additionalPropertyForName(std::string_view name) const {
  if (const JRCRAPIValue* cached = cacheChildForKey(name)) return *cached;
  const platform::json::Value* json = JSONValueForKey(name);
  if (json == nullptr) {
    setCacheChild({}, name);
    return {};
  }
  bool cacheable = false;
  JRCRAPIValue value = objectFromJSON(*json, objectClass().classForAdditionalProperties(), objectClassResolver(), &cacheable);
  setCacheChild(cacheable ? value : JRCRAPIValue(), name);
  return value;
}

// The JSON is written first and the cache updated afterwards, so a later additionalPropertyForName
// returns this value without rebuilding it when it is cacheable.
void JRCRObject::setAdditionalProperty(const JRCRAPIValue& value, std::string_view name) {
  bool cacheable = false;
  setJSONValue(jsonFromAPIObject(value, objectClass().classForAdditionalProperties(), &cacheable), name);
  setCacheChild(cacheable ? value : JRCRAPIValue(), name);
}

// A std::map orders the names by byte order, not in the JSON's order.
std::map<std::string, JRCRAPIValue> JRCRObject::additionalProperties() const {
  std::map<std::string, JRCRAPIValue> properties;
  if (auto keys = additionalJSONKeys()) {
    for (const auto& key : *keys) properties.emplace(key, additionalPropertyForName(key));
  }
  return properties;
}

namespace {

[[noreturn]] void raiseUndefinedKey(const JRCRObject& object, std::string_view key) {
  throw platform::Exception("NSUndefinedKeyException", "[<" + object.objectClass().name() +
                                                           "> valueForUndefinedKey:]: this class is not key value "
                                                           "coding-compliant for the key " +
                                                           std::string(key) + ".");
}

}  // namespace

JRCRAPIValue JRCRObject::valueForKey(std::string_view key) const {
  const JRCRAccessor* accessor = accessorForMethod(key, objectClass());
  // A name that only a setter answers raises as well, just like a name with no accessor.
  if (accessor == nullptr || accessor->isSetter) raiseUndefinedKey(*this, key);
  return JRCRAccessors::getBoxed(*this, *accessor);
}

// Example: "owner.name" takes valueForKey("owner"), then asks that object for "name". An unknown
// step raises, while a step that yields no object gives an empty value.
JRCRAPIValue JRCRObject::valueForKeyPath(std::string_view keyPath) const {
  const std::size_t dot = keyPath.find('.');
  JRCRAPIValue first = valueForKey(keyPath.substr(0, dot));
  if (dot == std::string_view::npos) return first;
  const auto* object = first.object();
  if (object == nullptr) return {};
  return (*object)->valueForKeyPath(keyPath.substr(dot + 1));
}

void JRCRObject::setValueForKey(const JRCRAPIValue& value, std::string_view key) {
  // Example: key "title" gives "setTitle:". An empty key gives "set:" (size 4), which is left
  // unchanged.
  std::string setter = "set" + std::string(key) + ":";
  if (setter.size() > 4) setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
  const JRCRAccessor* accessor = accessorForMethod(setter, objectClass());
  if (accessor == nullptr || !accessor->isSetter) raiseUndefinedKey(*this, key);
  JRCRAccessors::setBoxed(*this, *accessor, value);
}
