// The run-time property accessors of API objects (and, later, of queries). A class declares its
// typed properties as dynamic (storage-less); the first call of a getter or setter name on a class
// finds the declared property the name stands for, picks one of eleven accessor kinds by the
// property's attribute text, and installs on the declaring class an accessor that reads or writes
// the owner's JSON under the property's JSON key, converting between JSON values and API values
// and caching the values it builds. Later calls of that name, on that class or any subclass, reach
// the installed accessor directly.
//
// Threads: resolution and installation may run on any thread (installation takes the class's lock;
// when two threads resolve one name at once the first installation stays). Installed accessors
// take no lock: an owner and the objects built from it are used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/json_value.h"
#include "rest_client/objects/JRCRAPIValue.h"
#include "rest_client/objects/JRCRClass.h"

class JRCRObjectClassResolver;

// The rows of the accessor table, in the order they are searched.
enum class JRCRDynamicImpInfo {
  SignedInteger = 1,    // "Tq"
  UnsignedInteger = 2,  // "TQ"
  Float = 3,            // "Tf"
  Double = 4,           // "Td"
  Boolean = 5,          // "TB"
  String = 6,           // "T@\"NSString\""
  Number = 7,           // "T@\"NSNumber\""
  DateTime = 8,         // "T@\"JRCRDateTime\""
  Array = 9,            // "T@\"NSArray\""
  AnyObject = 10,       // "T@,"
  NamedObject = 11,     // "T@\"<class>\""
};

// One installed getter or setter: its row, the JSON key of its property and, for arrays and named
// objects, the class it builds (the array's element class, the object's class).
struct JRCRAccessor {
  JRCRDynamicImpInfo row = JRCRDynamicImpInfo::SignedInteger;
  bool isSetter = false;
  std::string jsonKey;
  const JRCRClass* valueClass = nullptr;
  const JRCRClass* declaringClass = nullptr;
  // The method's type signature ("q@:", "v@:@", ...).
  const char* signature = "";
};

// A process-wide cache of merged class maps, class to merged map, under its own lock (re-entrant,
// as merging asks for the superclass's map first).
template <class V>
struct JRCRMergedMapCache {
  using Map = std::map<std::string, V, std::less<>>;
  std::recursive_mutex mutex;
  std::map<const JRCRClass*, std::shared_ptr<const Map>> maps;
};

class JRCRRuntimeCommon {
 public:
  virtual ~JRCRRuntimeCommon() = default;

  // ---- what every owner served by the accessors provides ----

  // The JSON value stored under a key, or nullptr.
  virtual const platform::json::Value* JSONValueForKey(std::string_view key) const = 0;
  // Stores a JSON value under a key; none removes the key.
  virtual void setJSONValue(std::optional<platform::json::Value> value, std::string_view key) = 0;
  // The built value cached under a key, or nullptr. Getters fill the cache, so it may change
  // through a const owner.
  virtual const JRCRAPIValue* cacheChildForKey(std::string_view key) const = 0;
  // Caches a built value under a key; nothing removes the entry.
  virtual void setCacheChild(JRCRAPIValue value, std::string_view key) const = 0;
  // The resolver handed to objects built from the owner's JSON (none for queries).
  virtual std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const = 0;
  // The owner's class.
  virtual const JRCRClass& objectClass() const = 0;

  // ---- class operations ----

  // Installs the accessor a method name stands for on `cls` or on the superclass that declares the
  // property; false when no dynamic property of a served type answers to the name.
  static bool resolveInstanceMethod(std::string_view methodName, const JRCRClass& cls);
  // The accessor a method name reaches from `cls`: the one installed on it or a superclass, else
  // the one resolution installs; nullptr when none answers.
  static const JRCRAccessor* accessorForMethod(std::string_view methodName, const JRCRClass& cls);
  // The same, for typed accessors: a name that no property answers, or one served by another row,
  // is a programming error.
  static const JRCRAccessor& requireAccessor(std::string_view methodName, const JRCRClass& cls, JRCRDynamicImpInfo row,
                                             bool isSetter);

  // JSON value to API value; `isCacheable` (when given) says whether the result may be cached.
  static JRCRAPIValue objectFromJSON(const platform::json::Value& json, const JRCRClass* defaultClass,
                                     const std::shared_ptr<JRCRObjectClassResolver>& resolver, bool* isCacheable);
  // API value to JSON value (none for nothing or a value without a JSON form). The expected class
  // does not change the result.
  static std::optional<platform::json::Value> jsonFromAPIObject(const JRCRAPIValue& value, const JRCRClass* expectedClass,
                                                                bool* isCacheable);

  // The union of a class map along the superclass chain from `start` up to `ancestor`, the entry of
  // the class nearer to `start` winning; computed once per class and kept in `cache`.
  template <class V>
  static std::shared_ptr<const typename JRCRMergedMapCache<V>::Map> mergedClassDictionary(
      const std::map<std::string, V, std::less<>>& (JRCRClass::*selector)() const, const JRCRClass& start,
      const JRCRClass& ancestor, JRCRMergedMapCache<V>& cache);

  // The merged maps of the object family (stopping at the class's ancestor class).
  static const std::map<std::string, std::string, std::less<>>& propertyToJSONKeyMapForClass(const JRCRClass& cls);
  static const std::map<std::string, JRCRClassRef, std::less<>>& arrayPropertyToClassMapForClass(const JRCRClass& cls);
};

template <class V>
std::shared_ptr<const typename JRCRMergedMapCache<V>::Map> JRCRRuntimeCommon::mergedClassDictionary(
    const std::map<std::string, V, std::less<>>& (JRCRClass::*selector)() const, const JRCRClass& start,
    const JRCRClass& ancestor, JRCRMergedMapCache<V>& cache) {
  std::lock_guard lock(cache.mutex);
  if (auto found = cache.maps.find(&start); found != cache.maps.end()) return found->second;
  auto merged = std::make_shared<typename JRCRMergedMapCache<V>::Map>();
  if (&start != &ancestor && start.superclass() != nullptr) {
    *merged = *mergedClassDictionary(selector, *start.superclass(), ancestor, cache);
  }
  for (const auto& [key, value] : (start.*selector)()) (*merged)[key] = value;
  std::shared_ptr<const typename JRCRMergedMapCache<V>::Map> frozen = std::move(merged);
  cache.maps.emplace(&start, frozen);
  return frozen;
}
