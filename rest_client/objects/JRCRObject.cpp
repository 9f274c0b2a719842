// The base API object: creation from JSON, JSON access, the child cache, equality and copying.
#include "rest_client/objects/JRCRObject.h"

#include "platform/base/format.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"

JRCR_DEFINE_CLASS(JRCRObject, {.superclass = &JRCRRootClass, .ancestorClass = &JRCRObject::staticClass});

JRCRObject::~JRCRObject() = default;

platform::ArchiveObject JRCRObject::archiveObject() const {
  return platform::ArchiveObject::object(shared_from_this());
}

std::shared_ptr<JRCRObject> JRCRObject::objectWithJSON(const std::shared_ptr<platform::json::Object>& json,
                                                       std::shared_ptr<JRCRObjectClassResolver> resolver) {
  auto made = object();
  made->adoptJSONCopy(json, std::move(resolver));
  return made;
}

void JRCRObject::adoptJSONCopy(const std::shared_ptr<platform::json::Object>& json,
                               std::shared_ptr<JRCRObjectClassResolver> resolver) {
  json_ = platform::json::Value(DeepMutableCopyOfJSONDictionary(json.get()));
  resolver_ = std::move(resolver);
}

const JRCRClass* JRCRObjectResolveClass(const std::shared_ptr<JRCRObjectClassResolver>& resolver,
                                        const platform::json::Value& json, const JRCRClass* defaultClass) {
  if (!resolver) return defaultClass;
  const JRCRClass* resolved = resolver->classForJSON(json, defaultClass);
  return resolved ? resolved : defaultClass;
}

std::shared_ptr<JRCRObject> JRCRObject::objectForJSON(const platform::json::Value& json, const JRCRClass* defaultClass,
                                                      const std::shared_ptr<JRCRObjectClassResolver>& resolver) {
  const bool hasEntries = (json.isObject() && !json.object()->empty()) || (json.isArray() && !json.array()->empty());
  if (hasEntries) {
    const JRCRClass* cls = JRCRObjectResolveClass(resolver, json, defaultClass ? defaultClass : &staticClass());
    if (cls == nullptr || !cls->canMakeObjects()) cls = &staticClass();
    auto made = cls->makeObject();
    made->resolver_ = resolver;
    made->json_ = json;
    return made;
  }
  if (defaultClass == nullptr) return nullptr;
  // Never destroyed: answers are read on any thread, also while the program exits.
  static const auto& emptyDictionary = *new platform::json::Value(platform::json::makeObject());
  const JRCRClass* cls = JRCRObjectResolveClass(resolver, emptyDictionary, defaultClass);
  if (!cls->canMakeObjects()) cls = &staticClass();
  auto made = cls->makeObject();
  // An empty dictionary or array is held itself, so that what is set on the object lands in the
  // parent that holds the container; the JSON null leaves the object without JSON.
  if (json.isObject() || json.isArray()) {
    made->json_ = json;
    made->resolver_ = resolver;
  }
  return made;
}

const platform::json::Value* JRCRObject::JSONValueForKey(std::string_view key) const {
  const auto& object = json_.object();
  return object ? object->find(key) : nullptr;
}

void JRCRObject::setJSONValue(std::optional<platform::json::Value> value, std::string_view key) {
  const auto& object = json_.object();
  if (!value) {
    if (object) object->erase(key);
    return;
  }
  if (!object) {
    // An object without a dictionary (none, or a result array's array) starts a new one.
    auto made = platform::json::makeObject();
    made->reserve(1);
    json_ = platform::json::Value(made);
    made->set(std::string(key), std::move(*value));
    return;
  }
  object->set(std::string(key), std::move(*value));
}

const JRCRAPIValue* JRCRObject::cacheChildForKey(std::string_view key) const {
  for (const auto& [cachedKey, value] : childCache_) {
    if (cachedKey == key) return &value;
  }
  return nullptr;
}

void JRCRObject::setCacheChild(JRCRAPIValue value, std::string_view key) const {
  for (auto entry = childCache_.begin(); entry != childCache_.end(); ++entry) {
    if (entry->first != key) continue;
    if (value.isNone()) {
      childCache_.erase(entry);
    } else {
      entry->second = std::move(value);
    }
    return;
  }
  if (value.isNone()) return;
  // Most objects cache one or two children; a larger first block only costs memory and time at
  // every first read.
  if (childCache_.empty()) childCache_.reserve(2);
  childCache_.emplace_back(std::string(key), std::move(value));
}

bool JRCRObject::isEqual(const JRCRObject* other) const {
  if (other == this) return true;
  if (other == nullptr) return false;
  const JRCRClass& mine = objectClass();
  const JRCRClass& theirs = other->objectClass();
  if (!theirs.isSubclassOfClass(mine) && !mine.isSubclassOfClass(theirs)) return false;
  const bool mineAbsent = json_.isNull(), theirsAbsent = other->json_.isNull();
  if (mineAbsent || theirsAbsent) return mineAbsent && theirsAbsent;
  return json_ == other->json_;
}

std::size_t JRCRObject::hash() const {
  return reinterpret_cast<std::size_t>(&JRCRObject::staticClass());
}

std::shared_ptr<JRCRObject> JRCRObject::copy() const {
  auto made = objectClass().makeObject();
  if (const auto& object = json_.object()) {
    made->json_ = platform::json::Value(DeepMutableCopyOfJSONDictionary(object.get()));
  } else if (json_.isArray()) {
    // A result array: its array is copied the same way, through a wrapping dictionary.
    auto wrapper = platform::json::makeObject({{"", json_}});
    if (auto copied = DeepMutableCopyOfJSONDictionary(wrapper.get())) made->json_ = *copied->find("");
  }
  made->resolver_ = resolver_;
  return made;
}

std::string JRCRObject::description() const {
  return platform::format("%@ %p: {%@}", objectClass().name(), static_cast<const void*>(this), JSONDescription())
      .value_or("");
}
