// Keyed archiving of API objects: only the JSON is archived, under "json". JSON values map onto the
// archive's values (dictionaries, arrays, strings, integers, reals, booleans); the JSON null is an
// object of the class "NSNull" without keys, as keyed archivers write it.
#include <cstdint>

#include "rest_client/objects/JRCRObject.h"

namespace {

using platform::ArchiveObject;
using platform::json::Value;

// The archive class name under which the JSON null is written; jsonClasses lists it so that
// decoding accepts it.
inline constexpr const char* kNullClass = "NSNull";
inline constexpr const char* kJSONKey = "json";

// The C++ type archived for the JSON null. It has no fields, so its encoder writes no keys and its
// decoder only makes a new instance.
struct ArchivedNull {};

// Registers ArchivedNull under kNullClass. The local static's initializer runs once, even when
// several threads call this at the same time. Each archiving entry point below calls this first,
// so the null class is known before any null is encoded or decoded.
void registerNullClass() {
  static const bool registered = [] {
    platform::registerArchivableClass<ArchivedNull>(
        kNullClass, [](const ArchivedNull&, platform::KeyedEncoder&) {},
        [](platform::KeyedDecoder&) { return std::make_shared<ArchivedNull>(); });
    return true;
  }();
  (void)registered;
}

// Every null in every archive is this one shared ArchivedNull; each call returns a new shared_ptr
// to it.
std::shared_ptr<ArchivedNull> sharedNull() {
  // Never destroyed: objects are archived on any thread, also while the program exits.
  static const auto* null = new std::shared_ptr<ArchivedNull>(std::make_shared<ArchivedNull>());
  return *null;
}

// Maps a JSON value onto the archive's values, recursing through containers. Example:
// {"a":[1,null]} becomes a dictionary whose key "a" holds an array of the integer 1 and the shared
// null object.
ArchiveObject archiveValue(const Value& value) {
  switch (value.kind()) {
    case platform::json::Kind::Null: return ArchiveObject::object(sharedNull());
    case platform::json::Kind::Bool: return ArchiveObject(*value.boolValue());
    case platform::json::Kind::Int64: return ArchiveObject(*value.int64());
    // The archive's integers are signed 64-bit: larger unsigned values are kept as reals.
    case platform::json::Kind::UInt64: return ArchiveObject(static_cast<double>(*value.uint64()));
    case platform::json::Kind::Double: return ArchiveObject(*value.doubleValue());
    case platform::json::Kind::String: return ArchiveObject(*value.string());
    case platform::json::Kind::Array: {
      ArchiveObject::Array elements;
      elements.reserve(value.array()->size());
      for (const auto& element : *value.array()) elements.push_back(archiveValue(element));
      return ArchiveObject(std::move(elements));
    }
    case platform::json::Kind::Object: {
      ArchiveObject::Dictionary members;
      // insert_or_assign: if the same key appears twice, the later member replaces the earlier
      // one.
      for (const auto& [key, member] : *value.object()) members.insert_or_assign(key, archiveValue(member));
      return ArchiveObject(std::move(members));
    }
  }
  // Reached only for a kind outside the listed cases; an empty string is archived.
  return ArchiveObject(std::string());
}

// The inverse of archiveValue. An empty result means the archive holds something JSON cannot
// express, and one such element anywhere fails the whole conversion. Integers come back as Int64
// values, so a UInt64 that was archived as a real comes back as a double.
std::optional<Value> jsonValue(const ArchiveObject& object) {
  switch (object.type()) {
    case ArchiveObject::Type::String: return Value(*object.asString());
    case ArchiveObject::Type::Integer: return Value(*object.asInteger());
    case ArchiveObject::Type::Real: return Value(*object.asReal());
    case ArchiveObject::Type::Boolean: return Value(*object.asBoolean());
    case ArchiveObject::Type::Array: {
      auto array = platform::json::makeArray();
      for (const auto& element : *object.asArray()) {
        auto converted = jsonValue(element);
        if (!converted) return std::nullopt;
        array->push_back(std::move(*converted));
      }
      return Value(std::move(array));
    }
    case ArchiveObject::Type::Dictionary: {
      auto dictionary = platform::json::makeObject();
      for (const auto& [key, member] : *object.asDictionary()) {
        auto converted = jsonValue(member);
        if (!converted) return std::nullopt;
        dictionary->set(key, std::move(*converted));
      }
      return Value(std::move(dictionary));
    }
    // Only an ArchivedNull becomes the JSON null; an object of any other class is rejected.
    case ArchiveObject::Type::Object:
      if (object.as<ArchivedNull>()) return Value();
      return std::nullopt;
    // Data, dates and integer-keyed dictionaries have no JSON form.
    case ArchiveObject::Type::Data:
    case ArchiveObject::Type::Date:
    case ArchiveObject::Type::IntegerKeyedDictionary: return std::nullopt;
  }
  return std::nullopt;
}

// The classes a decoder may meet inside the JSON. JRCRUnarchivedObject adds the class of the root
// object to these.
std::vector<std::string> jsonClasses() {
  return {platform::kArchiveDictionaryClass, platform::kArchiveArrayClass, platform::kArchiveStringClass,
          platform::kArchiveNumberClass, kNullClass};
}

}  // namespace

// Follows superclass() until it is null, so the root class's name is always last. JRCRMakeClass
// drops the first name and registers the rest as superclasses.
std::vector<std::string> JRCRClassChainNames(const JRCRClass& cls) {
  std::vector<std::string> names;
  for (const JRCRClass* current = &cls; current != nullptr; current = current->superclass()) {
    names.push_back(current->name());
  }
  return names;
}

// Absent JSON is encoded as an absent object under "json"; initWithCoder reads that back as
// success with no JSON.
void JRCRObject::encodeWithCoder(platform::KeyedEncoder& encoder) const {
  registerNullClass();
  if (json_.isNull()) {
    encoder.encodeObject(std::nullopt, kJSONKey);
  } else {
    encoder.encodeObject(archiveValue(json_), kJSONKey);
  }
}

// A missing key or an absent object leaves json_ untouched and counts as success. Only a
// dictionary is accepted at the top level.
bool JRCRObject::initWithCoder(platform::KeyedDecoder& decoder) {
  registerNullClass();
  if (!decoder.containsValueForKey(kJSONKey)) return true;
  auto archived = decoder.decodeObjectOfClasses(jsonClasses(), kJSONKey);
  // This is checked before the empty result, so a failed decode returns false instead of being
  // taken for JSON archived as absent.
  if (decoder.failed()) return false;
  if (!archived) return true;  // archived as absent
  if (archived->type() != ArchiveObject::Type::Dictionary) return false;
  auto json = jsonValue(*archived);
  if (!json) return false;
  // json_ is replaced only after the whole conversion has succeeded, so a failure leaves the
  // object as it was.
  json_ = std::move(*json);
  return true;
}

// The null class is registered first, so that archiving an object whose JSON contains nulls
// succeeds.
platform::Expected<platform::Bytes> JRCRArchivedData(const JRCRObject& object) {
  registerNullClass();
  return platform::archivedData(object.archiveObject());
}

// Only the JSON classes and the name of `cls` are allowed in the archive. The root's class object
// is then found by name and must be `cls` or a subclass of it; that class object converts the
// archived root into its own C++ type.
platform::Expected<std::shared_ptr<JRCRObject>> JRCRUnarchivedObject(std::span<const std::uint8_t> data,
                                                                     const JRCRClass& cls) {
  registerNullClass();
  std::vector<std::string> allowed = jsonClasses();
  allowed.push_back(cls.name());
  auto root = platform::unarchivedObject(data, allowed);
  if (!root) return root.error();
  // Every API class is archived as its own C++ type; its class object knows which.
  const JRCRClass* archivedClass = JRCRClassNamed(root->className());
  // A name that no class registered, a class outside the tree of `cls`, or a conversion that
  // yields nothing all end in the type-mismatch error below.
  if (archivedClass != nullptr && archivedClass->isSubclassOfClass(cls)) {
    if (auto object = archivedClass->unarchivedObject(*root)) return object;
  }
  return platform::Error(platform::kKeyedArchiveErrorDomain, platform::kKeyedArchiveTypeMismatchError,
                         {{platform::kLocalizedDescriptionKey,
                           std::string("The archive does not hold an object of class " + cls.name() + ".")}});
}
