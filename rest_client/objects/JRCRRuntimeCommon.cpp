// Resolution of accessor method names to declared properties, the table of accessor kinds, the
// conversions between JSON values and API values, and the merged class maps of the object family.
#include "rest_client/objects/JRCRRuntimeCommon.h"

#include <array>
#include <mutex>

#include "platform/base/assert.h"
#include "rest_client/JRCRDateTime.h"
#include "rest_client/JRCRUtilities.h"
#include "rest_client/objects/JRCRObject.h"

namespace {

// One accessor kind: the attribute-text prefix that selects it, the value class it names by name,
// and the getter and setter signatures that are copied into each accessor installed for it.
struct TypeRow {
  JRCRDynamicImpInfo row;
  std::string_view prefix;
  const char* className;  // the class the row names, or nullptr
  const char* getterSignature;
  const char* setterSignature;
  // Set by filledTypeTable; it stays nullptr for the rows with no className (the five scalar rows
  // and NamedObject).
  const JRCRClass* cls = nullptr;  // filled once per process
};

// Row order matters, because DynamicImpInfoForProperty takes the first row whose prefix matches.
// The NamedObject prefix "T@\"" would also match "T@\"NSString\"", so the rows for specific
// classes must come before it.
std::array<TypeRow, 11>& typeTable() {
  static std::array<TypeRow, 11> table{{
      {JRCRDynamicImpInfo::SignedInteger, "Tq", nullptr, "q@:", "v@:q"},
      {JRCRDynamicImpInfo::UnsignedInteger, "TQ", nullptr, "Q@:", "v@:Q"},
      {JRCRDynamicImpInfo::Float, "Tf", nullptr, "f@:", "v@:f"},
      {JRCRDynamicImpInfo::Double, "Td", nullptr, "d@:", "v@:d"},
      {JRCRDynamicImpInfo::Boolean, "TB", nullptr, "B@:", "v@:B"},
      {JRCRDynamicImpInfo::String, "T@\"NSString\"", "NSString", "@@:", "v@:@"},
      {JRCRDynamicImpInfo::Number, "T@\"NSNumber\"", "NSNumber", "@@:", "v@:@"},
      {JRCRDynamicImpInfo::DateTime, "T@\"JRCRDateTime\"", "JRCRDateTime", "@@:", "v@:@"},
      {JRCRDynamicImpInfo::Array, "T@\"NSArray\"", "NSArray", "@@:", "v@:@"},
      {JRCRDynamicImpInfo::AnyObject, "T@,", "NSObject", "@@:", "v@:@"},
      {JRCRDynamicImpInfo::NamedObject, "T@\"", nullptr, "@@:", "v@:@"},
  }};
  return table;
}

// The table with its classes looked up, once per process.
const std::array<TypeRow, 11>& filledTypeTable() {
  // call_once makes the first resolutions on several threads fill the classes exactly once, and
  // each of them sees the filled table afterwards.
  static std::once_flag filled;
  std::call_once(filled, [] {
    for (TypeRow& row : typeTable()) {
      if (row.className == nullptr) continue;
      row.cls = JRCRClassNamed(row.className);
      // A class the table names that cannot be found stops the process at the first resolution,
      // not later at an accessor call.
      PLATFORM_ASSERT(row.cls != nullptr, std::string("JRCRRuntimeCommon: class lookup failed: ") + row.className);
    }
  });
  return typeTable();
}

// nullptr when the attribute text starts with a type code that no row covers;
// resolveInstanceMethod then answers false for the name.
const TypeRow* DynamicImpInfoForProperty(const JRCRClass::Property& property) {
  for (const TypeRow& row : filledTypeTable()) {
    if (std::string_view(property.attributes).starts_with(row.prefix)) return &row;
  }
  return nullptr;
}

// Only the first character is folded, and only from upper to lower case. So the name "Email" from
// "setEmail:" matches the property "email", while "EMail" does not. An empty name never matches,
// which is how "set:" fails.
bool matchesName(std::string_view propertyName, std::string_view name) {
  if (propertyName.size() != name.size() || name.empty()) return false;
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(propertyName.front()) == lower(name.front()) && propertyName.substr(1) == name.substr(1);
}

struct Found {
  const JRCRClass* declaringClass = nullptr;
  const JRCRClass::Property* property = nullptr;
};

// Classes are searched from `cls` upward, stopping before `stop`, and each class's properties in
// their declared order; the first hit wins, so a subclass's declaration shadows one above it. Only
// dynamic properties count. A getter also matches a property's custom getter name; a setter
// matches only through the name taken from the method.
Found findProperty(std::string_view methodName, bool isSetter, std::string_view name, const JRCRClass& cls,
                   const JRCRClass* stop) {
  for (const JRCRClass* current = &cls; current != nullptr && current != stop; current = current->superclass()) {
    for (const auto& property : current->properties()) {
      if (!property.isDynamic) continue;
      if (!isSetter && property.getterName && *property.getterName == methodName) return {current, &property};
      if (matchesName(property.name, name)) return {current, &property};
    }
  }
  return {};
}

// Allocated on the heap and never freed, so the merged maps it holds, which callers get by
// reference, stay alive through process shutdown.
JRCRMergedMapCache<std::string>& keyMapCache() {
  static auto* cache = new JRCRMergedMapCache<std::string>;
  return *cache;
}

JRCRMergedMapCache<JRCRClassRef>& arrayMapCache() {
  static auto* cache = new JRCRMergedMapCache<JRCRClassRef>;
  return *cache;
}

}  // namespace

bool JRCRRuntimeCommon::resolveInstanceMethod(std::string_view methodName, const JRCRClass& cls) {
  const bool isSetter = methodName.ends_with(':');
  std::string_view name = methodName;
  // For "setQuota:" (size 9), substr(3, 5) gives "Quota". A getter's name is the whole method
  // name.
  if (isSetter) name = methodName.size() > 4 ? methodName.substr(3, methodName.size() - 4) : std::string_view();
  const JRCRClass* ancestor = cls.ancestorClass();
  // The stop is the ancestor's superclass, so the ancestor class itself is still searched. With no
  // ancestor, the search runs up to the root.
  const JRCRClass* stop = ancestor ? ancestor->superclass() : nullptr;
  // `cls` is the stop class only when it lies above its own family; nothing is resolved for it.
  if (&cls == stop) return false;

  const Found found = findProperty(methodName, isSetter, name, cls, stop);
  if (found.property == nullptr) return false;
  const TypeRow* row = DynamicImpInfoForProperty(*found.property);
  if (row == nullptr) return false;

  JRCRAccessor accessor;
  accessor.row = row->row;
  accessor.isSetter = isSetter;
  accessor.declaringClass = found.declaringClass;
  accessor.signature = isSetter ? row->setterSignature : row->getterSignature;
  accessor.valueClass = row->cls;
  // For "T@\"JRCRNotes_User\",&,N", the class name starts at index 3 and ends before the next
  // quote. With no closing quote, valueClass keeps the row's nullptr, and the line after the if
  // replaces it with JRCRObject.
  if (row->row == JRCRDynamicImpInfo::NamedObject) {
    const std::string_view attributes = found.property->attributes;
    const std::size_t close = attributes.find('"', 3);
    if (close != std::string_view::npos) {
      const JRCRClass* named = JRCRClassNamed(attributes.substr(3, close - 3));
      // A class that makes no API objects cannot be built from a dictionary: JRCRObject stands in.
      accessor.valueClass = (named && named->canMakeObjects()) ? named : &JRCRObject::staticClass();
    }
    if (accessor.valueClass == nullptr) accessor.valueClass = &JRCRObject::staticClass();
  }
  // The key map comes from the declaring class, not from `cls`. The single accessor installed
  // there must therefore give every subclass the same key, and the property name is the key when
  // the map has no entry.
  const auto& keyMap = propertyToJSONKeyMapForClass(*found.declaringClass);
  const auto key = keyMap.find(found.property->name);
  accessor.jsonKey = key != keyMap.end() ? key->second : found.property->name;
  // An array's element class is looked up by JSON key, not by property name. It is nullptr when
  // the map has no entry, and then the elements are built with no default class.
  if (row->row == JRCRDynamicImpInfo::Array) {
    const auto& arrayMap = arrayPropertyToClassMapForClass(*found.declaringClass);
    const auto element = arrayMap.find(accessor.jsonKey);
    accessor.valueClass = element != arrayMap.end() ? &element->second() : nullptr;
  }
  // Installed on the declaring class under the full method name, including a setter's colon, so
  // later lookups from any subclass find it.
  found.declaringClass->installAccessor(std::string(methodName), std::move(accessor));
  return true;
}

const JRCRAccessor* JRCRRuntimeCommon::accessorForMethod(std::string_view methodName, const JRCRClass& cls) {
  for (const JRCRClass* current = &cls; current != nullptr; current = current->superclass()) {
    if (const JRCRAccessor* accessor = current->installedAccessor(methodName)) return accessor;
  }
  // Resolution may install the accessor on a superclass, or another thread's earlier installation
  // may be the one that stays, so the chain is searched again instead of building a result here.
  if (!resolveInstanceMethod(methodName, cls)) return nullptr;
  for (const JRCRClass* current = &cls; current != nullptr; current = current->superclass()) {
    if (const JRCRAccessor* accessor = current->installedAccessor(methodName)) return accessor;
  }
  return nullptr;
}

const JRCRAccessor& JRCRRuntimeCommon::requireAccessor(std::string_view methodName, const JRCRClass& cls,
                                                       JRCRDynamicImpInfo row, bool isSetter) {
  const JRCRAccessor* accessor = accessorForMethod(methodName, cls);
  PLATFORM_ASSERT(accessor != nullptr, "-[" + cls.name() + " " + std::string(methodName) + "]: no dynamic property answers.");
  // The row and direction the macro expects must equal what resolution chose from the attribute
  // text. For example, JRCR_INT64_PROPERTY on a property declared "T@\"NSString\"" fails here.
  PLATFORM_ASSERT(accessor->row == row && accessor->isSetter == isSetter,
                  "-[" + cls.name() + " " + std::string(methodName) + "]: the property is declared with another type.");
  return *accessor;
}

JRCRAPIValue JRCRRuntimeCommon::objectFromJSON(const platform::json::Value& json, const JRCRClass* defaultClass,
                                               const std::shared_ptr<JRCRObjectClassResolver>& resolver,
                                               bool* isCacheable) {
  bool cacheable = true;
  JRCRAPIValue result;
  if (json.isObject()) {
    const JRCRClass* cls = defaultClass;
    // A missing default class, the root class, or a class that cannot make objects falls back to
    // JRCRObject for a JSON object.
    if (cls == nullptr || cls == &JRCRRootClass() || !cls->canMakeObjects()) cls = &JRCRObject::staticClass();
    result = JRCRObject::objectForJSON(json, cls, resolver);
  } else if (const auto& array = json.array()) {
    auto converted = std::make_shared<JRCRArray>();
    converted->reserve(array->size());
    // Elements use the same default class, and their cacheability is ignored; the array itself
    // stays cacheable.
    for (const auto& element : *array) converted->push_back(objectFromJSON(element, defaultClass, resolver, nullptr));
    result = std::move(converted);
  } else if (const std::string* text = json.string()) {
    if (defaultClass == &JRCRDateTimeClass()) {
      result = JRCRDateTime::dateTimeWithRFC3339String(*text);
    } else {
      // Strings not read as date-times, and the scalar values below them, are rebuilt on each read
      // rather than cached.
      cacheable = false;
      result = defaultClass == &JRCRNumberClass() ? JRCRAPIValue(JRCR_EnsureNSNumber(json)) : JRCRAPIValue(json);
    }
  } else {
    // Numbers, booleans and the JSON null are API values as they are.
    cacheable = false;
    result = json;
  }
  if (isCacheable) *isCacheable = cacheable;
  return result;
}

std::optional<platform::json::Value> JRCRRuntimeCommon::jsonFromAPIObject(const JRCRAPIValue& value,
                                                                          const JRCRClass* expectedClass,
                                                                          bool* isCacheable) {
  bool cacheable = true;
  std::optional<platform::json::Value> result;
  if (const auto* json = value.json()) {
    // A stored JSON value is cacheable only when it is an object or an array.
    cacheable = !(json->isString() || json->isNumber() || json->isBool() || json->isNull());
    result = *json;
  } else if (const auto* object = value.object()) {
    JRCRObject& target = **object;
    // An object with no JSON yet gets an empty JSON object, so it always has an object form to
    // store.
    if (target.JSON().isNull()) target.setJSON(platform::json::makeObject());
    result = target.JSON();
  } else if (const auto* array = value.array()) {
    auto converted = platform::json::makeArray();
    converted->reserve((*array)->size());
    for (const auto& element : **array) {
      // Nothing has no JSON form; an array cannot hold it.
      if (auto elementJSON = jsonFromAPIObject(element, expectedClass, nullptr)) converted->push_back(std::move(*elementJSON));
    }
    result = platform::json::Value(std::move(converted));
  } else if (const auto* dateTime = value.dateTime()) {
    result = platform::json::Value((*dateTime)->stringValue());
  }
  // A value that matches no branch leaves the result empty and reports it as cacheable.
  if (isCacheable) *isCacheable = cacheable;
  return result;
}

const std::map<std::string, std::string, std::less<>>& JRCRRuntimeCommon::propertyToJSONKeyMapForClass(
    const JRCRClass& cls) {
  // With no ancestor class, start and ancestor are the same class, so only that class's own map is
  // used.
  const JRCRClass* ancestor = cls.ancestorClass();
  return *mergedClassDictionary(&JRCRClass::propertyToJSONKeyMap, cls, ancestor ? *ancestor : cls, keyMapCache());
}

const std::map<std::string, JRCRClassRef, std::less<>>& JRCRRuntimeCommon::arrayPropertyToClassMapForClass(
    const JRCRClass& cls) {
  const JRCRClass* ancestor = cls.ancestorClass();
  return *mergedClassDictionary(&JRCRClass::arrayPropertyToClassMap, cls, ancestor ? *ancestor : cls, arrayMapCache());
}
