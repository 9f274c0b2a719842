// API objects: an object is the JSON dictionary it holds, as the server sent it or as the
// application built it. Its typed properties have no storage of their own: they are served by the
// run-time accessors (JRCRRuntimeCommon), which read and write that dictionary, so keys that no
// property declares survive being read and sent back. Objects built from a response hold the very
// sub-dictionaries of their parent: a change made through a child is a change of the parent's JSON.
//
// Threads: an object, its JSON and every object built from it are used by one thread at a time
// (getters fill the child cache). Objects are held by std::shared_ptr.
//
// A subclass names itself with JRCR_CLASS(Name) in its body and defines its class object with
// JRCR_DEFINE_CLASS(Name, { ...definition... }) in its source file; typed accessors come from the
// macros of JRCRProperties.h.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/info_dictionary.h"
#include "platform/base/json_value.h"
#include "platform/base/keyed_archive.h"
#include "rest_client/objects/JRCRAPIValue.h"
#include "rest_client/objects/JRCRClass.h"
#include "rest_client/objects/JRCRRuntimeCommon.h"

class JRCRObjectClassResolver;

// The body of an API class: its class object, creation with its own type, and archiving.
#define JRCR_CLASS(Name)                                                                                 \
 public:                                                                                                 \
  static const JRCRClass& staticClass();                                                                 \
  const JRCRClass& objectClass() const override { return staticClass(); }                                \
  static std::shared_ptr<Name> object() { return std::make_shared<Name>(); }                             \
  static std::shared_ptr<Name> objectWithJSON(const std::shared_ptr<platform::json::Object>& json,       \
                                              std::shared_ptr<JRCRObjectClassResolver> resolver = nullptr) { \
    auto made = object();                                                                                \
    made->adoptJSONCopy(json, std::move(resolver));                                                      \
    return made;                                                                                         \
  }                                                                                                      \
  platform::ArchiveObject archiveObject() const override {                                               \
    return platform::ArchiveObject::object(std::static_pointer_cast<const Name>(shared_from_this()));   \
  }                                                                                                      \
                                                                                                         \
 private:

// Defines Name::staticClass() from a JRCRClassDefinition (name and maker filled in here) and
// registers the class by name and for keyed archives at start-up.
#define JRCR_DEFINE_CLASS(Name, ...)                                                       \
  const JRCRClass& Name::staticClass() {                                                   \
    static const JRCRClass& cls = JRCRMakeClass<Name>(#Name, JRCRClassDefinition __VA_ARGS__); \
    return cls;                                                                            \
  }                                                                                        \
  static const JRCRClassRegistration jrcrRegistration##Name(&Name::staticClass)

class JRCRObject : public JRCRRuntimeCommon, public std::enable_shared_from_this<JRCRObject> {
 public:
  JRCRObject() = default;
  JRCRObject(const JRCRObject&) = delete;
  JRCRObject& operator=(const JRCRObject&) = delete;
  ~JRCRObject() override;

  static const JRCRClass& staticClass();
  const JRCRClass& objectClass() const override { return staticClass(); }
  virtual platform::ArchiveObject archiveObject() const;

  // ---- creation ----

  // A new, empty instance (no JSON).
  static std::shared_ptr<JRCRObject> object() { return std::make_shared<JRCRObject>(); }
  // A new instance holding a deep mutable copy of `json` (none without JSON), with the resolver.
  static std::shared_ptr<JRCRObject> objectWithJSON(const std::shared_ptr<platform::json::Object>& json,
                                                    std::shared_ptr<JRCRObjectClassResolver> resolver = nullptr);
  // The object for a JSON value of a response, its class chosen through the resolver (the default
  // class is JRCRObject when none is given). The object holds the very value passed in, not a
  // copy. A JSON null gives an empty object of the default class (or its surrogate); an empty
  // dictionary or array gives an object of that class holding it; nothing without a default class.
  static std::shared_ptr<JRCRObject> objectForJSON(const platform::json::Value& json, const JRCRClass* defaultClass,
                                                   const std::shared_ptr<JRCRObjectClassResolver>& resolver);

  // ---- JSON access ----

  // The whole content: a dictionary (an array for a result array); a null value when absent.
  const platform::json::Value& JSON() const { return json_; }
  // The dictionary, or nullptr.
  const std::shared_ptr<platform::json::Object>& JSONObject() const { return json_.object(); }
  // Stores the value itself (no copy); the child cache is left as it is.
  void setJSON(platform::json::Value json) { json_ = std::move(json); }
  void setJSON(std::shared_ptr<platform::json::Object> json) { json_ = platform::json::Value(std::move(json)); }

  const platform::json::Value* JSONValueForKey(std::string_view key) const override;
  // A value given to an object without a dictionary (no JSON, or a result array's array) first gives
  // it a new dictionary; none removes the key.
  void setJSONValue(std::optional<platform::json::Value> value, std::string_view key) override;
  // The JSON in the JSON writer's indented layout; "" when absent or unwritable.
  std::string JSONString() const;

  // ---- child cache ----

  const JRCRAPIValue* cacheChildForKey(std::string_view key) const override;
  void setCacheChild(JRCRAPIValue value, std::string_view key) const override;

  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const override { return resolver_; }
  void setObjectClassResolver(std::shared_ptr<JRCRObjectClassResolver> resolver) { resolver_ = std::move(resolver); }

  // Free for the application: never compared, copied, archived or sent.
  platform::InfoDictionary& userProperties() { return userProperties_; }
  const platform::InfoDictionary& userProperties() const { return userProperties_; }

  // ---- additional properties: values under keys that no declared property covers ----

  // The JSON's keys minus allKnownKeys, in the JSON's order; none when nothing is left.
  std::optional<std::vector<std::string>> additionalJSONKeys() const;
  JRCRAPIValue additionalPropertyForName(std::string_view name) const;
  void setAdditionalProperty(const JRCRAPIValue& value, std::string_view name);
  std::map<std::string, JRCRAPIValue> additionalProperties() const;

  // ---- keys of a class ----

  // Names of the dynamic declared properties of the class and its superclasses up to JRCRObject,
  // the class's own first, each class's in declaration order.
  static std::vector<std::string> allDeclaredProperties(const JRCRClass& cls);
  // allDeclaredProperties with each name replaced by its JSON key where the key map has one.
  static std::vector<std::string> allKnownKeys(const JRCRClass& cls);

  // ---- key-value access through the accessors ----

  // The getter named `key`, with numbers and booleans as JSON values. A name that no property
  // answers raises NSUndefinedKeyException.
  JRCRAPIValue valueForKey(std::string_view key) const;
  // A dotted path of keys through nested objects; nothing where a step is not an object.
  JRCRAPIValue valueForKeyPath(std::string_view keyPath) const;
  // The setter of property `key` ("set" and the key with its first letter in capitals, and ":").
  void setValueForKey(const JRCRAPIValue& value, std::string_view key);

  // ---- identity, copying, description ----

  // The same object, or objects of one class or of a class and its subclass whose JSONs are both
  // absent or deeply equal.
  bool isEqual(const JRCRObject* other) const;
  // One value for every object: objects never serve as keys of hashed containers.
  std::size_t hash() const;
  // A new instance of the same class holding a deep copy of the JSON and the same resolver.
  virtual std::shared_ptr<JRCRObject> copy() const;
  // "<class> 0x...: {<JSONDescription>}"
  virtual std::string description() const;
  // The same, whatever the locale.
  std::string descriptionWithLocale(std::string_view /*locale*/) const { return description(); }
  // Archives are decoded with class checks.
  static constexpr bool supportsSecureCoding() { return true; }
  // A one-line summary of the JSON: key:value pairs, unknown keys marked with "?".
  std::string JSONDescription() const;

  // ---- keyed archiving: only the JSON, under "json" ----

  void encodeWithCoder(platform::KeyedEncoder& encoder) const;
  // Decodes the JSON; false when the archive holds something else under "json".
  bool initWithCoder(platform::KeyedDecoder& decoder);

  // ---- patches ----

  // The JSON null; under a key of a patch it asks the server to clear that field.
  static platform::json::Value nullValue() { return platform::json::Value(); }
  // The changes from `original` to `json` (values are not copied).
  static std::shared_ptr<platform::json::Object> patchDictionaryForJSON(const platform::json::Object* json,
                                                                        const platform::json::Object* original);
  // An object of this object's class holding the patch against `original`; none when empty.
  std::shared_ptr<JRCRObject> patchObjectFromOriginal(const JRCRObject& original) const;

  // ---- field paths for partial responses ----

  std::string fieldsDescription() const;
  static std::string fieldsDescriptionForJSON(const platform::json::Object* json);
  static std::vector<std::string> fieldsElementsForJSON(const platform::json::Object* json);

 protected:
  // Gives the object a deep copy of `json` (none: no JSON) and the resolver.
  void adoptJSONCopy(const std::shared_ptr<platform::json::Object>& json,
                     std::shared_ptr<JRCRObjectClassResolver> resolver);

 private:
  platform::json::Value json_;
  std::shared_ptr<JRCRObjectClassResolver> resolver_;
  // Built values by JSON key. An object caches a handful of children (its object, array and
  // date-time properties), so a flat list searched in order beats a hashed map: one allocation,
  // no hashing of the key.
  mutable std::vector<std::pair<std::string, JRCRAPIValue>> childCache_;
  platform::InfoDictionary userProperties_;
};

// The class the resolver picks for a JSON value, or the default class when there is no resolver
// or it picks none.
const JRCRClass* JRCRObjectResolveClass(const std::shared_ptr<JRCRObjectClassResolver>& resolver,
                                        const platform::json::Value& json, const JRCRClass* defaultClass);

// A deep copy of a dictionary with every container new; none for none, and none when the
// dictionary nests deeper than the JSON model allows or contains itself.
std::shared_ptr<platform::json::Object> DeepMutableCopyOfJSONDictionary(const platform::json::Object* json);

// The class chain of a class, its own name first, up to the root class ("NSObject").
std::vector<std::string> JRCRClassChainNames(const JRCRClass& cls);

// Makes the class object of an API class T (used by JRCR_DEFINE_CLASS) and registers T for keyed
// archives under the class's name.
template <class T>
const JRCRClass& JRCRMakeClass(const char* name, JRCRClassDefinition definition) {
  definition.name = name;
  definition.makeObject = [] { return std::static_pointer_cast<JRCRObject>(std::make_shared<T>()); };
  definition.unarchivedObject = [](const platform::ArchiveObject& archived) {
    return std::static_pointer_cast<JRCRObject>(archived.as<T>());
  };
  auto* cls = new JRCRClass(std::move(definition));  // class objects live for the process
  std::vector<std::string> superclasses = JRCRClassChainNames(*cls);
  superclasses.erase(superclasses.begin());
  platform::registerArchivableClass<T>(
      cls->name(), [](const T& object, platform::KeyedEncoder& encoder) { object.encodeWithCoder(encoder); },
      [](platform::KeyedDecoder& decoder) -> std::shared_ptr<T> {
        auto object = std::make_shared<T>();
        return object->initWithCoder(decoder) ? object : nullptr;
      },
      std::move(superclasses));
  return *cls;
}

// Archives an API object (of any class defined with JRCR_DEFINE_CLASS).
platform::Expected<platform::Bytes> JRCRArchivedData(const JRCRObject& object);
// Reads back an archived object of class `cls` or a subclass; the archive may hold nothing but the
// object's class chain and the JSON's containers and values.
platform::Expected<std::shared_ptr<JRCRObject>> JRCRUnarchivedObject(std::span<const std::uint8_t> data,
                                                                     const JRCRClass& cls);

template <class T>
std::shared_ptr<T> JRCRAPIValue::objectAs() const {
  const auto* held = object();
  if (held == nullptr) return nullptr;
  // An object whose class object is T's is a T (each API class names its own class object), so
  // the common case needs no run-time type search.
  if constexpr (requires { T::staticClass(); }) {
    if (&(*held)->objectClass() == &T::staticClass()) return std::static_pointer_cast<T>(*held);
  }
  return std::dynamic_pointer_cast<T>(*held);
}
