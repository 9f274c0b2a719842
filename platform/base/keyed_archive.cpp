/*
 * Implements keyed archiving: a process-wide registry of archivable classes, the ArchiveObject
 * value type, per-object KeyedEncoder and KeyedDecoder, and whole-archive entry points.
 * KeyedEncoder stores scalars inline under escaped keys and hands objects to the archive writer,
 * keeping only the reference it returns. KeyedDecoder looks up the same escaped keys and passes
 * object references to the reader, together with the classes the caller allows. A failure recorded
 * on the reader sticks: every later decode returns nullopt, so callers can decode several fields
 * and check failed() once.
 */
#include "platform/base/keyed_archive.h"

#include <mutex>

#include "platform/base/internal/keyed_archive_internal.h"

namespace platform {
namespace keyed_archive_detail {
namespace {

struct Registry {
  std::mutex mutex;
  // std::less<> makes the map transparent, so classNamed can look up a string_view without
  // building a string.
  std::map<std::string, ArchivableClass, std::less<>> byName;
  // Maps a C++ type to its registered name; the ArchivableClass itself is stored only in byName.
  std::map<std::type_index, std::string> nameByType;
};

Registry& registry() {
  // Never destroyed: archives are decoded on any thread, also while the program exits.
  static auto* shared = new Registry;
  return *shared;
}

}  // namespace

std::optional<ArchivableClass> classNamed(std::string_view name) {
  auto& shared = registry();
  // Lookups take the same mutex as registration. They return a copy, so the caller can use it
  // after the lock is released.
  std::lock_guard lock(shared.mutex);
  auto it = shared.byName.find(name);
  if (it == shared.byName.end()) return std::nullopt;
  return it->second;
}

std::optional<ArchivableClass> classOfType(std::type_index type) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  auto name = shared.nameByType.find(type);
  if (name == shared.nameByType.end()) return std::nullopt;
  auto it = shared.byName.find(name->second);
  if (it == shared.byName.end()) return std::nullopt;
  return it->second;
}

std::string escapedKey(std::string_view key) {
  // A key that starts with '$' gets one more: "$x" is stored as "$$x", while "x" stays "x". The
  // encoder and decoder both escape, so no stored caller key begins with exactly one '$', the form
  // of archive keys such as those unarchivedObject reads.
  if (key.starts_with('$')) return "$" + std::string(key);
  return std::string(key);
}

Error archiveError(std::int64_t code, std::string description) {
  return Error::withDescription(kKeyedArchiveErrorDomain, code, std::move(description));
}

}  // namespace keyed_archive_detail

using keyed_archive_detail::escapedKey;

// ArchiveObject

ArchiveObject::Type ArchiveObject::type() const {
  // The cases follow the order of the variant's alternatives; every index past 8 is a custom
  // object.
  switch (value_.index()) {
    case 0: return Type::String;
    case 1: return Type::Integer;
    case 2: return Type::Real;
    case 3: return Type::Boolean;
    case 4: return Type::Data;
    case 5: return Type::Date;
    case 6: return Type::Array;
    case 7: return Type::Dictionary;
    case 8: return Type::IntegerKeyedDictionary;
    default: return Type::Object;
  }
}

std::string ArchiveObject::className() const {
  switch (type()) {
    case Type::String: return kArchiveStringClass;
    case Type::Integer:
    case Type::Real:
    // Integer, Real and Boolean share the number class, and both dictionary types share the
    // dictionary class.
    case Type::Boolean: return kArchiveNumberClass;
    case Type::Data: return kArchiveDataClass;
    case Type::Date: return kArchiveDateClass;
    case Type::Array: return kArchiveArrayClass;
    case Type::Dictionary:
    case Type::IntegerKeyedDictionary: return kArchiveDictionaryClass;
    case Type::Object: break;
  }
  const auto& custom = std::get<Custom>(value_);
  // An explicit class name takes precedence. Otherwise the class registered for the object's C++
  // type is used, and an unregistered type gives an empty name.
  if (!custom.className.empty()) return custom.className;
  auto registered = keyed_archive_detail::classOfType(custom.type);
  return registered ? registered->name : std::string();
}

std::optional<std::int64_t> ArchiveObject::asInteger() const {
  if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
  return std::nullopt;
}

std::optional<double> ArchiveObject::asReal() const {
  if (const auto* value = std::get_if<double>(&value_)) return *value;
  return std::nullopt;
}

std::optional<bool> ArchiveObject::asBoolean() const {
  if (const auto* value = std::get_if<bool>(&value_)) return *value;
  return std::nullopt;
}

std::optional<Date> ArchiveObject::asDate() const {
  if (const auto* value = std::get_if<Date>(&value_)) return *value;
  return std::nullopt;
}

const void* ArchiveObject::identity() const {
  const auto* custom = std::get_if<Custom>(&value_);
  return custom ? custom->object.get() : nullptr;
}

bool ArchiveObject::operator==(const ArchiveObject& other) const {
  // Different alternatives are never equal, so an Integer 1 and a Real 1.0 differ.
  if (value_.index() != other.value_.index()) return false;
  // Custom objects are equal only when they hold the same object, not when their contents match.
  if (type() == Type::Object) return identity() == other.identity();
  return std::visit(
      [&](const auto& mine) -> bool {
        using T = std::decay_t<decltype(mine)>;
        if constexpr (std::is_same_v<T, Custom>) {
          return false;  // handled above
        } else {
          return mine == std::get<T>(other.value_);
        }
      },
      value_);
}

// Registration

void registerArchivableClass(ArchivableClass archivableClass) {
  PLATFORM_ASSERT(!archivableClass.name.empty(), "An archivable class needs a name.");
  PLATFORM_ASSERT(archivableClass.encode && archivableClass.decode, "An archivable class needs encode and decode functions.");
  // The class's own name is put first in its classes list unless it is already there: name "A"
  // with classes {"B"} becomes {"A","B"}.
  if (archivableClass.classes.empty() || archivableClass.classes.front() != archivableClass.name)
    archivableClass.classes.insert(archivableClass.classes.begin(), archivableClass.name);
  auto& shared = keyed_archive_detail::registry();
  std::lock_guard lock(shared.mutex);
  // Registering the same type again points it at the new name, and the same name replaces the
  // earlier entry. A type re-registered under a new name leaves the old name's entry in byName.
  shared.nameByType[archivableClass.type] = archivableClass.name;
  std::string name = archivableClass.name;
  shared.byName.insert_or_assign(std::move(name), std::move(archivableClass));
}

// KeyedEncoder

void KeyedEncoder::encodeObject(const std::optional<ArchiveObject>& object, std::string_view key) {
  // An absent object is encoded as reference 0. Otherwise the writer encodes the object, and only
  // its reference is stored under the key.
  PropertyList::Uid reference = object ? writer_.encode(*object) : PropertyList::Uid{0};
  // insert_or_assign means encoding the same key twice keeps the last value.
  values_.insert_or_assign(escapedKey(key), PropertyList(reference));
}

void KeyedEncoder::encodeString(const std::optional<std::string>& value, std::string_view key) {
  encodeObject(value ? std::optional<ArchiveObject>(ArchiveObject(*value)) : std::nullopt, key);
}

void KeyedEncoder::encodeInt64(std::int64_t value, std::string_view key) {
  values_.insert_or_assign(escapedKey(key), PropertyList(value));
}

void KeyedEncoder::encodeDouble(double value, std::string_view key) {
  values_.insert_or_assign(escapedKey(key), PropertyList(value));
}

void KeyedEncoder::encodeBool(bool value, std::string_view key) {
  values_.insert_or_assign(escapedKey(key), PropertyList(value));
}

// KeyedDecoder

const PropertyList* KeyedDecoder::find(std::string_view key) const {
  // The key is escaped the same way as by the encoder, so "$x" finds the value encoded under "$x".
  auto it = values_.find(escapedKey(key));
  return it == values_.end() ? nullptr : &it->second;
}

void KeyedDecoder::failTypeMismatch(std::string_view key) {
  // The failure is recorded on the reader, which every later decode consults, so it ends decoding
  // for all following keys.
  reader_.fail(kKeyedArchiveTypeMismatchError, "The archived value for \"" + std::string(key) + "\" has another type.");
}

bool KeyedDecoder::containsValueForKey(std::string_view key) const { return find(key) != nullptr; }

bool KeyedDecoder::failed() const { return reader_.failed(); }

std::optional<ArchiveObject> KeyedDecoder::decodeObjectOfClasses(const std::vector<std::string>& allowedClasses,
                                                                 std::string_view key) {
  // After an earlier failure, or when the key is absent, the result is nullopt. Only a failure
  // leaves failed() true, which is how callers tell the two cases apart.
  if (reader_.failed()) return std::nullopt;
  const PropertyList* value = find(key);
  if (!value) return std::nullopt;
  return reader_.decode(*value, allowedClasses);
}

std::optional<std::string> KeyedDecoder::decodeStringForKey(std::string_view key) {
  auto object = decodeObjectOfClasses({kArchiveStringClass}, key);
  if (!object) return std::nullopt;
  // A decoded value of another kind records a mismatch, and nullopt is returned.
  if (!object->asString()) failTypeMismatch(key);
  return object->asString() ? std::optional<std::string>(*object->asString()) : std::nullopt;
}

std::optional<Date> KeyedDecoder::decodeDateForKey(std::string_view key) {
  auto object = decodeObjectOfClasses({kArchiveDateClass}, key);
  if (!object) return std::nullopt;
  if (!object->asDate()) failTypeMismatch(key);
  return object->asDate();
}

std::optional<Bytes> KeyedDecoder::decodeDataForKey(std::string_view key) {
  auto object = decodeObjectOfClasses({kArchiveDataClass}, key);
  if (!object) return std::nullopt;
  if (!object->asData()) failTypeMismatch(key);
  return object->asData() ? std::optional<Bytes>(*object->asData()) : std::nullopt;
}

std::optional<std::int64_t> KeyedDecoder::decodeInt64ForKey(std::string_view key) {
  if (reader_.failed()) return std::nullopt;
  const PropertyList* value = find(key);
  if (!value) return std::nullopt;
  if (auto integer = value->asInteger()) return integer;
  failTypeMismatch(key);
  return std::nullopt;
}

std::optional<double> KeyedDecoder::decodeDoubleForKey(std::string_view key) {
  if (reader_.failed()) return std::nullopt;
  const PropertyList* value = find(key);
  if (!value) return std::nullopt;
  if (auto real = value->asReal()) return real;
  if (auto integer = value->asInteger()) return static_cast<double>(*integer);
  failTypeMismatch(key);
  return std::nullopt;
}

std::optional<bool> KeyedDecoder::decodeBoolForKey(std::string_view key) {
  if (reader_.failed()) return std::nullopt;
  const PropertyList* value = find(key);
  if (!value) return std::nullopt;
  if (auto boolean = value->asBoolean()) return boolean;
  // An integer is accepted as a boolean: 0 is false, and any other value is true.
  if (auto integer = value->asInteger()) return *integer != 0;
  failTypeMismatch(key);
  return std::nullopt;
}

std::optional<ArchiveObject::IntegerKeyedDictionary> KeyedDecoder::decodeIntegerKeyedDictionaryForKey(
    std::string_view key, const std::vector<std::string>& valueClasses) {
  // The caller's value classes are extended with the dictionary and number classes before
  // decoding.
  std::vector<std::string> allowed = valueClasses;
  allowed.push_back(kArchiveDictionaryClass);
  allowed.push_back(kArchiveNumberClass);
  auto object = decodeObjectOfClasses(allowed, key);
  if (!object) return std::nullopt;
  if (const auto* dictionary = object->asIntegerKeyedDictionary()) return *dictionary;
  // An empty plain dictionary yields an empty result; a non-empty one is a type mismatch.
  if (const auto* empty = object->asDictionary(); empty && empty->empty()) return ArchiveObject::IntegerKeyedDictionary{};
  failTypeMismatch(key);
  return std::nullopt;
}

// Whole archives

Expected<Bytes> archivedData(const ArchiveObject& root) {
  keyed_archive_detail::Writer writer;
  // The root is encoded first, and finish then receives the root's reference.
  PropertyList::Uid reference = writer.encode(root);
  return writer.finish(reference);
}

Expected<ArchiveObject> unarchivedObject(std::span<const std::uint8_t> data, const std::vector<std::string>& allowedClasses) {
  using keyed_archive_detail::archiveError;
  auto plist = readPropertyList(data);
  if (!plist) {
    Error error = archiveError(kKeyedArchiveCorruptError, "The data is not a property list.");
    // The property-list error is kept under kUnderlyingErrorKey, so callers can see why reading
    // failed.
    error.mutableUserInfo()[kUnderlyingErrorKey] = plist.error();
    return error;
  }
  const PropertyList* archiver = plist->find("$archiver");
  const PropertyList* version = plist->find("$version");
  const PropertyList* objects = plist->find("$objects");
  const PropertyList* top = plist->find("$top");
  // All four top-level entries must be present with the expected types and values, and $objects
  // must be non-empty. A missing $version, or one that is not an integer, also fails the
  // comparison.
  if (!archiver || !archiver->asString() || *archiver->asString() != "NSKeyedArchiver" || !version ||
      version->asInteger() != std::int64_t{100000} || !objects || !objects->asArray() || objects->asArray()->empty() ||
      !top || !top->asDictionary())
    return archiveError(kKeyedArchiveCorruptError, "The data is not a keyed archive.");

  keyed_archive_detail::Reader reader(*objects->asArray());
  const PropertyList* rootReference = top->find("root");
  std::optional<ArchiveObject> root;
  if (rootReference) root = reader.decode(*rootReference, allowedClasses);
  // A reader failure takes precedence over the missing-root error, which also covers a $top
  // without a "root" entry.
  if (reader.failed()) return *reader.error();
  if (!root) return archiveError(kKeyedArchiveCorruptError, "The keyed archive has no root object.");
  return std::move(*root);
}

}  // namespace platform
