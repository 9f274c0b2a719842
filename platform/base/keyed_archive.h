// Keyed archives: object graphs in the binary property-list layout of a keyed archiver
// ("$archiver" "NSKeyedArchiver", "$version" 100000, "$objects" with "$null" first, "$top" with the
// root under "root", UID references), so that other property-list tools can read what we write.
//
// Strings, integers, reals, booleans and data are stored as plain property-list values; dates as
// {"NS.time": seconds since 2001-01-01, "$class"} (class NSDate); arrays as {"NS.objects": [UIDs]}
// (NSArray); dictionaries as {"NS.keys", "NS.objects"} (NSDictionary), with string keys or with
// integer keys (numbers); objects of registered classes as their encoded keyed values. Every "$class" is a UID of a class dictionary
// {"$classname", "$classes": the class chain}. A registered object (the same pointer) met twice,
// even through a cycle, is written once and referenced; absent values are references to "$null".
//
// Unarchiving names the classes it allows (the contents of arrays and dictionaries included) and
// checks the type of every value. A class that is not allowed or not registered, a wrong value
// type, a UID out of range, a cycle through objects that are being decoded, nesting deeper than
// kKeyedArchiveMaxDepth, or an archive that expands beyond kKeyedArchiveMaxValues values or
// kKeyedArchiveMaxBytes of strings and data (a shared plain value counts at each place that refers
// to it) makes the whole unarchiving yield an error and no object. So does a dictionary whose keys
// are neither all strings nor all integers. An empty dictionary records no kind of key: it reads
// back as an empty string-keyed one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/date.h"
#include "platform/base/error.h"
#include "platform/base/property_list.h"

namespace platform {

inline constexpr const char* kKeyedArchiveErrorDomain = "KeyedArchiveErrorDomain";
enum KeyedArchiveErrorCode : std::int64_t {
  kKeyedArchiveCorruptError = 1,          // not a keyed archive, or a damaged one
  kKeyedArchiveClassNotAllowedError = 2,  // a class outside the allowed list, or not registered
  kKeyedArchiveTypeMismatchError = 3,     // a value of another type than the decode asks for
  kKeyedArchiveTooDeepError = 4,          // objects nested deeper than kKeyedArchiveMaxDepth
  kKeyedArchiveEncodeError = 5,           // an object whose class is not registered, or unwritable
};

inline constexpr std::size_t kKeyedArchiveMaxDepth = 100;
inline constexpr std::size_t kKeyedArchiveMaxValues = std::size_t{1} << 18;
inline constexpr std::size_t kKeyedArchiveMaxBytes = std::size_t{64} << 20;

// Class names of the values that are not registered objects.
inline constexpr const char* kArchiveStringClass = "NSString";
inline constexpr const char* kArchiveNumberClass = "NSNumber";  // integers, reals and booleans
inline constexpr const char* kArchiveDataClass = "NSData";
inline constexpr const char* kArchiveDateClass = "NSDate";
inline constexpr const char* kArchiveArrayClass = "NSArray";
inline constexpr const char* kArchiveDictionaryClass = "NSDictionary";

namespace keyed_archive_detail {
class Writer;
class Reader;
}  // namespace keyed_archive_detail

// One value of an archived object graph.
class ArchiveObject {
 public:
  enum class Type { String, Integer, Real, Boolean, Data, Date, Array, Dictionary, IntegerKeyedDictionary, Object };
  using Array = std::vector<ArchiveObject>;
  using Dictionary = std::map<std::string, ArchiveObject, std::less<>>;
  using IntegerKeyedDictionary = std::map<std::int64_t, ArchiveObject>;

  ArchiveObject(std::string value) : value_(std::move(value)) {}
  ArchiveObject(std::string_view value) : value_(std::string(value)) {}
  ArchiveObject(const char* value) : value_(std::string(value)) {}
  ArchiveObject(bool value) : value_(value) {}
  ArchiveObject(double value) : value_(value) {}
  ArchiveObject(Date value) : value_(value) {}
  ArchiveObject(Bytes value) : value_(std::move(value)) {}
  ArchiveObject(Array value) : value_(std::move(value)) {}
  ArchiveObject(Dictionary value) : value_(std::move(value)) {}
  ArchiveObject(IntegerKeyedDictionary value) : value_(std::move(value)) {}
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  ArchiveObject(T value) : value_(static_cast<std::int64_t>(value)) {}

  // An object of a class registered with registerArchivableClass<T>; identity is the pointer.
  template <class T>
  static ArchiveObject object(std::shared_ptr<T> object) {
    return ArchiveObject(Custom{std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(object)),
                                std::type_index(typeid(std::remove_const_t<T>)), {}});
  }

  Type type() const;
  // The class the archive records: the built-in names above, or the registered name of an object.
  std::string className() const;

  const std::string* asString() const { return std::get_if<std::string>(&value_); }
  std::optional<std::int64_t> asInteger() const;
  std::optional<double> asReal() const;
  std::optional<bool> asBoolean() const;
  const Bytes* asData() const { return std::get_if<Bytes>(&value_); }
  std::optional<Date> asDate() const;
  const Array* asArray() const { return std::get_if<Array>(&value_); }
  const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }
  const IntegerKeyedDictionary* asIntegerKeyedDictionary() const { return std::get_if<IntegerKeyedDictionary>(&value_); }
  // The object when it is one of type T.
  template <class T>
  std::shared_ptr<T> as() const {
    const auto* custom = std::get_if<Custom>(&value_);
    if (!custom || custom->type != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(custom->object);
  }
  // The object's identity (for registered objects), else nullptr.
  const void* identity() const;

  // Values compare by value; registered objects by identity.
  bool operator==(const ArchiveObject& other) const;

 private:
  struct Custom {
    std::shared_ptr<void> object;
    std::type_index type;
    std::string className;  // known after decoding; looked up by type otherwise
  };
  explicit ArchiveObject(Custom custom) : value_(std::move(custom)) {}
  friend class keyed_archive_detail::Reader;
  friend class keyed_archive_detail::Writer;

  std::variant<std::string, std::int64_t, double, bool, Bytes, Date, Array, Dictionary, IntegerKeyedDictionary, Custom>
      value_;
};

// Given to a class's encode function: writes the object's keyed values.
class KeyedEncoder {
 public:
  // Absent values are written as references to "$null".
  void encodeObject(const std::optional<ArchiveObject>& object, std::string_view key);
  void encodeString(const std::optional<std::string>& value, std::string_view key);
  // Stored in the object itself, not as references.
  void encodeInt64(std::int64_t value, std::string_view key);
  void encodeDouble(double value, std::string_view key);
  void encodeBool(bool value, std::string_view key);

 private:
  friend class keyed_archive_detail::Writer;
  KeyedEncoder(keyed_archive_detail::Writer& writer, PropertyList::Dictionary& values) : writer_(writer), values_(values) {}
  keyed_archive_detail::Writer& writer_;
  PropertyList::Dictionary& values_;
};

// Given to a class's decode function: reads the object's keyed values with type checks. A missing
// key gives nothing; a check that fails gives nothing and fails the whole unarchiving (failed()),
// after which every decode gives nothing.
class KeyedDecoder {
 public:
  bool containsValueForKey(std::string_view key) const;
  // The object under `key` when its class, and the classes of everything inside it, are allowed.
  std::optional<ArchiveObject> decodeObjectOfClasses(const std::vector<std::string>& allowedClasses, std::string_view key);
  // The registered object of class `className` and C++ type T under `key`.
  template <class T>
  std::shared_ptr<T> decodeObjectOfClass(std::string_view className, std::string_view key) {
    auto object = decodeObjectOfClasses({std::string(className)}, key);
    if (!object) return nullptr;
    auto typed = object->as<T>();
    if (!typed) failTypeMismatch(key);
    return typed;
  }
  std::optional<std::string> decodeStringForKey(std::string_view key);
  std::optional<Date> decodeDateForKey(std::string_view key);
  std::optional<Bytes> decodeDataForKey(std::string_view key);
  std::optional<std::int64_t> decodeInt64ForKey(std::string_view key);  // integers
  std::optional<double> decodeDoubleForKey(std::string_view key);       // reals and integers
  std::optional<bool> decodeBoolForKey(std::string_view key);           // booleans and integers
  // The dictionary with integer keys under `key`, its values of `valueClasses` (an empty
  // dictionary, whatever kind of key it was written with, reads as an empty one).
  std::optional<ArchiveObject::IntegerKeyedDictionary> decodeIntegerKeyedDictionaryForKey(
      std::string_view key, const std::vector<std::string>& valueClasses);

  bool failed() const;

 private:
  friend class keyed_archive_detail::Reader;
  KeyedDecoder(keyed_archive_detail::Reader& reader, const PropertyList::Dictionary& values)
      : reader_(reader), values_(values) {}
  const PropertyList* find(std::string_view key) const;
  void failTypeMismatch(std::string_view key);
  keyed_archive_detail::Reader& reader_;
  const PropertyList::Dictionary& values_;
};

// How a class is archived: its name, its class chain (the name first, then its superclasses, for
// "$classes" and for the allowed-classes check), and its encode and decode functions. The decode
// function returns nullptr to reject what it read.
struct ArchivableClass {
  std::string name;
  std::vector<std::string> classes;
  std::type_index type = std::type_index(typeid(void));
  std::function<void(const void* object, KeyedEncoder& encoder)> encode;
  std::function<std::shared_ptr<void>(KeyedDecoder& decoder)> decode;
};

// Registers a class for the whole process (a later registration of the same name replaces it).
void registerArchivableClass(ArchivableClass archivableClass);

template <class T>
void registerArchivableClass(std::string name, std::function<void(const T&, KeyedEncoder&)> encode,
                             std::function<std::shared_ptr<T>(KeyedDecoder&)> decode,
                             std::vector<std::string> superclasses = {"NSObject"}) {
  ArchivableClass archivable;
  archivable.classes.push_back(name);
  archivable.classes.insert(archivable.classes.end(), superclasses.begin(), superclasses.end());
  archivable.name = std::move(name);
  archivable.type = std::type_index(typeid(T));
  archivable.encode = [encode = std::move(encode)](const void* object, KeyedEncoder& encoder) {
    encode(*static_cast<const T*>(object), encoder);
  };
  archivable.decode = [decode = std::move(decode)](KeyedDecoder& decoder) -> std::shared_ptr<void> {
    return decode(decoder);
  };
  registerArchivableClass(std::move(archivable));
}

// The binary keyed archive of `root`.
Expected<Bytes> archivedData(const ArchiveObject& root);

// The root object of a keyed archive, when every class in it is allowed (see above).
Expected<ArchiveObject> unarchivedObject(std::span<const std::uint8_t> data, const std::vector<std::string>& allowedClasses);

}  // namespace platform
