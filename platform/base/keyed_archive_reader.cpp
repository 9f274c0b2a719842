/*
 * Turns the "$objects" table of a keyed archive back into ArchiveObject values by following UID
 * references from the root. decode and decodeIndex resolve a reference and guard against cycles
 * and depth. They then hand the stored value to decodeStored, which turns plain property-list
 * values into strings, numbers and data, and dispatches dictionaries by their "$class" name to
 * date, array, dictionary or registered-class decoding. Registered classes read their fields
 * through a KeyedDecoder that calls back into this Reader. Every value is checked against the
 * allowed classes and charged to the value and byte budgets, and the first failure makes every
 * later step return nothing.
 */
#include <algorithm>

#include "platform/base/internal/keyed_archive_internal.h"

namespace platform::keyed_archive_detail {
namespace {

// These are decoded as their immutable counterparts, so allowing NSArray or NSDictionary also
// allows them.
constexpr const char* kMutableArrayClass = "NSMutableArray";
constexpr const char* kMutableDictionaryClass = "NSMutableDictionary";

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Only the first failure is kept, so the error describes the first check that failed rather than a
// later one hit while callers unwind.
void Reader::fail(std::int64_t code, std::string description) {
  if (!error_) error_ = archiveError(code, std::move(description));
}

// A class is allowed when it is named, when it is a mutable collection whose immutable class is
// named, or when it is registered and its registered chain holds a named class.
bool Reader::checkAllowed(const std::vector<std::string>& allowed, const std::string& className) {
  bool ok = contains(allowed, className);
  if (!ok && className == kMutableArrayClass) ok = contains(allowed, kArchiveArrayClass);
  if (!ok && className == kMutableDictionaryClass) ok = contains(allowed, kArchiveDictionaryClass);
  if (!ok) {
    if (auto registered = classNamed(className)) {
      // Example: a class registered with the chain {name, "NSObject"} passes whenever "NSObject"
      // is allowed.
      for (const auto& name : registered->classes) ok = ok || contains(allowed, name);
    }
  }
  if (!ok) fail(kKeyedArchiveClassNotAllowedError, "The archive holds an object of class \"" + className + "\", which is not allowed here.");
  return ok;
}

// Each produced value costs one count plus its string or data bytes. The byte test subtracts from
// the limit instead of adding to the total, so a huge size cannot overflow; producedBytes_ never
// exceeds kKeyedArchiveMaxBytes, so the subtraction cannot wrap. Plain values are not cached, so a
// large string reached through many references is charged again each time.
bool Reader::charge(std::size_t bytes) {
  if (producedValues_ >= kKeyedArchiveMaxValues || bytes > kKeyedArchiveMaxBytes - producedBytes_) {
    fail(kKeyedArchiveCorruptError, "The archive expands to too many objects.");
    return false;
  }
  ++producedValues_;
  producedBytes_ += bytes;
  return true;
}

// A field of a stored object must hold a UID; anything else is a type mismatch, not a null.
std::optional<ArchiveObject> Reader::decode(const PropertyList& reference, const std::vector<std::string>& allowed) {
  if (failed()) return std::nullopt;
  auto uid = reference.asUid();
  if (!uid) {
    fail(kKeyedArchiveTypeMismatchError, "An archived value that should be an object is not a reference.");
    return std::nullopt;
  }
  return decodeIndex(uid->value, allowed);
}

std::optional<ArchiveObject> Reader::decodeIndex(std::uint64_t index, const std::vector<std::string>& allowed) {
  if (failed()) return std::nullopt;
  // UIDs come from the archive, so each one is range-checked before indexing.
  if (index >= objects_.size()) {
    fail(kKeyedArchiveCorruptError, "The archive refers to an object that is not in it.");
    return std::nullopt;
  }
  const PropertyList& stored = objects_[index];
  // The null marker stands for an absent value. Nothing is returned, but nothing fails either, so
  // each caller decides whether null is acceptable; arrays and dictionaries reject it.
  if (const auto* text = stored.asString(); text && *text == kNullObject) return std::nullopt;
  // Only registered objects are cached, so every reference yields the same pointer and shared
  // objects keep their identity. A cached object is still checked against this call's allowed
  // list, which may differ from the one it was first decoded under, and it counts as one more
  // value.
  if (auto it = decodedObjects_.find(index); it != decodedObjects_.end()) {
    if (!checkAllowed(allowed, it->second.className()) || !charge(0)) return std::nullopt;
    return it->second;
  }
  // An index that is still being decoded can only be reached again through a cycle. A registered
  // object is cached only after its decode function returns, so a cycle cannot be resolved to a
  // reference and is rejected.
  if (inProgress_.contains(index)) {
    fail(kKeyedArchiveCorruptError, "The archive holds an object that contains itself.");
    return std::nullopt;
  }
  if (depth_ >= kKeyedArchiveMaxDepth) {
    fail(kKeyedArchiveTooDeepError, "The archived objects nest too deeply.");
    return std::nullopt;
  }
  // The increments here and the decrements after decodeStored must pair up. Otherwise a later
  // sibling that refers to the same index would be mistaken for a cycle, or depth would drift.
  ++depth_;
  inProgress_.insert(index);
  auto decoded = decodeStored(stored, allowed);
  inProgress_.erase(index);
  --depth_;
  // A value is dropped whenever any failure was recorded while it was decoded.
  if (!decoded || failed()) return std::nullopt;
  if (decoded->type() == ArchiveObject::Type::Object) decodedObjects_.emplace(index, *decoded);
  return decoded;
}

// The "$class" entry must be a UID into the table whose target has a string "$classname".
// "$classes" is not read, so the allowed check relies on the name and the local registry.
std::optional<std::string> Reader::classNameOf(const PropertyList::Dictionary& stored) {
  auto classEntry = stored.find(kClassKey);
  std::optional<PropertyList::Uid> uid;
  if (classEntry != stored.end()) uid = classEntry->second.asUid();
  if (!uid || uid->value >= objects_.size()) {
    fail(kKeyedArchiveCorruptError, "An archived object has no valid class reference.");
    return std::nullopt;
  }
  const PropertyList* name = objects_[uid->value].find("$classname");
  if (!name || !name->asString()) {
    fail(kKeyedArchiveCorruptError, "An archived class has no name.");
    return std::nullopt;
  }
  return *name->asString();
}

std::optional<ArchiveObject> Reader::decodeStored(const PropertyList& stored, const std::vector<std::string>& allowed) {
  // Plain values carry no "$class": their class for the allowed check is the built-in name passed
  // in, and their charge is their string or data length, or zero for numbers.
  auto plain = [&](ArchiveObject object, const char* className) -> std::optional<ArchiveObject> {
    if (!checkAllowed(allowed, className)) return std::nullopt;
    std::size_t bytes = 0;
    if (const auto* text = object.asString()) bytes = text->size();
    if (const auto* data = object.asData()) bytes = data->size();
    if (!charge(bytes)) return std::nullopt;
    return object;
  };
  switch (stored.type()) {
    case PropertyList::Type::String:
      return plain(ArchiveObject(*stored.asString()), kArchiveStringClass);
    case PropertyList::Type::Integer:
      if (auto integer = stored.asInteger()) return plain(ArchiveObject(*integer), kArchiveNumberClass);
      // An integer that cannot be given as a signed 64-bit value is a mismatch rather than being
      // truncated.
      fail(kKeyedArchiveTypeMismatchError, "The archive holds an integer above the signed 64-bit range.");
      return std::nullopt;
    case PropertyList::Type::Real:
      return plain(ArchiveObject(*stored.asReal()), kArchiveNumberClass);
    case PropertyList::Type::Boolean:
      return plain(ArchiveObject(*stored.asBoolean()), kArchiveNumberClass);
    case PropertyList::Type::Data:
      return plain(ArchiveObject(*stored.asData()), kArchiveDataClass);
    case PropertyList::Type::Dictionary:
      break;
    default:
      fail(kKeyedArchiveCorruptError, "The archive holds a value that is not an archived object.");
      return std::nullopt;
  }

  auto className = classNameOf(*stored.asDictionary());
  // The class is checked and charged before its contents are read, so a disallowed container fails
  // without decoding its elements.
  if (!className || !checkAllowed(allowed, *className) || !charge(0)) return std::nullopt;
  if (*className == kArchiveDateClass) {
    // NS.time may be stored as a real or as an integer. Example: NS.time 0 reads back as
    // kSecondsFrom1970To2001 seconds since 1970.
    const PropertyList* time = stored.find("NS.time");
    std::optional<double> seconds;
    if (time && time->asReal()) seconds = time->asReal();
    if (time && time->asInteger()) seconds = static_cast<double>(*time->asInteger());
    if (!seconds) {
      fail(kKeyedArchiveTypeMismatchError, "An archived date has no time.");
      return std::nullopt;
    }
    return ArchiveObject(Date::fromSecondsSince1970(*seconds + kSecondsFrom1970To2001));
  }
  // Mutable variants decode into the same ArchiveObject kinds, so they are archived again under
  // the immutable class names.
  if (*className == kArchiveArrayClass || *className == kMutableArrayClass) return decodeArray(stored, allowed);
  if (*className == kArchiveDictionaryClass || *className == kMutableDictionaryClass)
    return decodeDictionary(stored, allowed);
  // Any other name must belong to a registered class; checkAllowed has already accepted it.
  return decodeRegistered(*stored.asDictionary(), *className);
}

std::optional<ArchiveObject> Reader::decodeArray(const PropertyList& stored, const std::vector<std::string>& allowed) {
  const PropertyList* references = stored.find("NS.objects");
  if (!references || !references->asArray()) {
    fail(kKeyedArchiveCorruptError, "An archived array has no elements list.");
    return std::nullopt;
  }
  ArchiveObject::Array elements;
  // Elements are decoded under the array's own allowed list, which is how the allowed classes
  // extend to the contents.
  for (const PropertyList& reference : *references->asArray()) {
    auto uid = reference.asUid();
    if (!uid) {
      fail(kKeyedArchiveCorruptError, "An archived array holds an element that is not a reference.");
      return std::nullopt;
    }
    auto element = decodeIndex(uid->value, allowed);
    // A failed element and a null element both end the array; a null element is one that comes
    // back empty with no recorded failure.
    if (failed()) return std::nullopt;
    if (!element) {
      fail(kKeyedArchiveCorruptError, "An archived array holds a null element.");
      return std::nullopt;
    }
    elements.push_back(std::move(*element));
  }
  return ArchiveObject(std::move(elements));
}

// Keys are all strings or all integers; the first key decides which.
std::optional<ArchiveObject> Reader::decodeDictionary(const PropertyList& stored, const std::vector<std::string>& allowed) {
  const PropertyList* keys = stored.find("NS.keys");
  const PropertyList* values = stored.find("NS.objects");
  // Keys and values are paired by position, so the two lists must be the same length.
  if (!keys || !keys->asArray() || !values || !values->asArray() || keys->asArray()->size() != values->asArray()->size()) {
    fail(kKeyedArchiveCorruptError, "An archived dictionary has no matching keys and values.");
    return std::nullopt;
  }
  ArchiveObject::Dictionary entries;
  ArchiveObject::IntegerKeyedDictionary integerEntries;
  for (std::size_t i = 0; i < keys->asArray()->size(); ++i) {
    auto keyUid = (*keys->asArray())[i].asUid();
    auto valueUid = (*values->asArray())[i].asUid();
    if (!keyUid || !valueUid) {
      fail(kKeyedArchiveCorruptError, "An archived dictionary holds an entry that is not a reference.");
      return std::nullopt;
    }
    auto key = decodeIndex(keyUid->value, allowed);
    if (failed()) return std::nullopt;
    const bool stringKey = key && key->asString();
    const bool integerKey = key && key->asInteger();
    // Example: with keys "a" then 7, at i = 1 the key is an integer while entries already holds
    // "a", so the dictionary fails. A key decoded as a date or an array is in neither form and
    // fails at once.
    if ((!stringKey && !integerKey) || (i > 0 && (stringKey ? !integerEntries.empty() : !entries.empty()))) {
      fail(kKeyedArchiveTypeMismatchError, "An archived dictionary has a key that is neither a string nor an integer like the others.");
      return std::nullopt;
    }
    auto value = decodeIndex(valueUid->value, allowed);
    if (failed()) return std::nullopt;
    if (!value) {
      fail(kKeyedArchiveCorruptError, "An archived dictionary holds a null value.");
      return std::nullopt;
    }
    // A repeated key keeps the last value.
    if (stringKey)
      entries.insert_or_assign(*key->asString(), std::move(*value));
    else
      integerEntries.insert_or_assign(*key->asInteger(), std::move(*value));
  }
  // With no entries both maps are empty and the string-keyed form is returned.
  if (!integerEntries.empty()) return ArchiveObject(std::move(integerEntries));
  return ArchiveObject(std::move(entries));
}

std::optional<ArchiveObject> Reader::decodeRegistered(const PropertyList::Dictionary& stored, const std::string& className) {
  auto archivable = classNamed(className);
  if (!archivable) {
    fail(kKeyedArchiveClassNotAllowedError, "The archive holds an object of class \"" + className + "\", which is not registered.");
    return std::nullopt;
  }
  // The decoder reads this stored dictionary and calls back into this Reader, so nested objects
  // share its cache, budgets, depth and error.
  KeyedDecoder decoder(*this, stored);
  std::shared_ptr<void> object = archivable->decode(decoder);
  // A failure recorded inside the decode function outweighs whatever object it returned.
  if (failed()) return std::nullopt;
  if (!object) {
    fail(kKeyedArchiveCorruptError, "The archived \"" + className + "\" object was rejected by its class.");
    return std::nullopt;
  }
  // The archived class name is kept with the object, so className() reports what the archive held.
  return ArchiveObject(ArchiveObject::Custom{std::move(object), archivable->type, className});
}

}  // namespace platform::keyed_archive_detail
