// The base of every generated message class. A generated class carries only constant tables; its
// instances keep their values in one storage area laid out by those tables: has-bit words first,
// then one value slot per field. Reading an unset sub-message or repeated field hands out an empty
// object that attaches itself to its parent on its first change (autocreation).
//
// A message is held by std::shared_ptr (the generated classes' message() makes one). It is changed
// by one thread at a time; any number of threads may read an unchanged message at once, and
// concurrent first reads of an unset sub-message or repeated field all get the same new object.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBAutocreationLock.h"
#include "ProtocolBuffers2/PBClass.h"
#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBDescriptor.h"
#include "ProtocolBuffers2/PBOutputStream.h"
#include "ProtocolBuffers2/PBRootObject.h"
#include "ProtocolBuffers2/PBSerializable.h"
#include "ProtocolBuffers2/PBString.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBUtilities.h"
#include "platform/base/error.h"
#include "platform/base/exception.h"

class PBExtensionField;
class PBExtensionRange;
class PBExtensionRegistry;
struct PBExtensionValues;

// The error of the parse entry points that report failures as values.
inline constexpr const char* PBGeneratedMessageErrorDomain = "PBGeneratedMessageErrorDomain";
inline constexpr const char* PBErrorReasonKey = "PBErrorReasonKey";  // std::string: the failure's reason
inline constexpr std::int64_t PBGeneratedMessageErrorCodeParse = -100;

// The error value of a parse failure: the domain above, code -100, the exception's reason.
platform::Error MessageErrorFromException(const platform::Exception& exception);

// One value of a field as the by-name accessors pass it. Getters answer by the type's getter
// family: bool; std::int32_t for Int32, SInt32, SFixed32 and Enum; std::uint32_t for UInt32 and
// Fixed32; the 64-bit ones alike; float; double; PBData, PBString or the message for the object
// types; PBMutableArray for repeated fields. std::monostate stands for "nothing".
using PBFieldValue =
    std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                 std::shared_ptr<PBData>, std::shared_ptr<PBString>, std::shared_ptr<PBGeneratedMessage>,
                 std::shared_ptr<PBMutableArray>>;

class PBGeneratedMessage : public PBRootObject, public PBSerializable, public PBMutableArrayDelegate {
 public:
  ~PBGeneratedMessage() override;
  PBGeneratedMessage(const PBGeneratedMessage&) = delete;
  PBGeneratedMessage& operator=(const PBGeneratedMessage&) = delete;

  // ---- class facts and creation ----

  // The class's descriptor (generated classes also answer it as a class operation).
  std::shared_ptr<PBDescriptor> descriptor() const;
  const PBDescriptor& messageDescriptor() const { return *descriptor_; }
  // A new empty message of the same class; not a copy.
  std::shared_ptr<PBGeneratedMessage> builder() const;
  // The receiver itself.
  std::shared_ptr<PBGeneratedMessage> build();
  // A new empty message of the field's message class, made as the unset value of `field` of
  // `autocreator`: it attaches itself there on its first change.
  static std::shared_ptr<PBGeneratedMessage> newMessageWithAutocreator(PBGeneratedMessage* autocreator,
                                                                       const PBFieldDescriptor& field);
  // The same for a singular message extension of `autocreator`.
  static std::shared_ptr<PBGeneratedMessage> newMessageWithAutocreator(PBGeneratedMessage* autocreator,
                                                                       std::shared_ptr<PBExtensionField> extension);
  // Drops the link to the message that made this one as an empty child.
  void clearAutocreator();
  bool wasAutocreatedBy(const PBGeneratedMessage* message) const { return autocreator_ != nullptr && autocreator_ == message; }

  // ---- accessors by name ----

  // The accessor a selector names, from the class's fields ("eventTimeMs", "setEventTimeMs:",
  // "hasEventTimeMs", "setHasEventTimeMs:"); none when no field answers.
  std::optional<PBAccessor> resolveInstanceMethod(std::string_view selector) const;
  // Calls the accessor a selector names: a getter answers the value, a has-test a bool, a setter and
  // a has-clearer take `argument` and answer std::monostate. A selector no field answers raises
  // NSInvalidArgumentException "-[<Class> <selector>]: unrecognized selector sent to instance <address>".
  PBFieldValue performSelector(std::string_view selector, const PBFieldValue& argument = {});
  // The four operations on a field of this class, as its accessors do them. A value of the wrong
  // kind raises NSInvalidArgumentException; clearing is the has-clearer with NO.
  PBFieldValue valueForField(const PBFieldDescriptor& field) const;
  void setValueForField(const PBFieldDescriptor& field, const PBFieldValue& value);
  bool hasValueForField(const PBFieldDescriptor& field) const;
  void clearValueForField(const PBFieldDescriptor& field);

  // ---- extensions: values in the form PBExtensionField describes ----
  // Every operation but getExistingExtension, hasExtension, extensionsCurrentlySet and
  // sortedExtensionsInUse raises NSInvalidArgumentException "Extension %@ used on wrong class
  // (%@ instead of %@)" for an extension of another message class.

  // The value set; else for a singular message extension an empty child that attaches itself
  // on its first change (the same one until then); else the extension's default.
  PBFieldValue getExtension(const std::shared_ptr<PBExtensionField>& extension);
  // The value set, or nothing.
  PBFieldValue getExistingExtension(const PBExtensionField& extension) const;
  bool hasExtension(const PBExtensionField& extension) const;
  // The extensions with a value: in no particular order, and by ascending field number.
  std::vector<std::shared_ptr<PBExtensionField>> extensionsCurrentlySet() const;
  std::vector<std::shared_ptr<PBExtensionField>> sortedExtensionsInUse() const;
  // Nothing clears it; a repeated extension raises "Must call addExtension() for repeated types.".
  void setExtension(const std::shared_ptr<PBExtensionField>& extension, const PBFieldValue& value);
  // Appends one value; a singular extension raises "Must call setExtension() for singular types.".
  void addExtension(const std::shared_ptr<PBExtensionField>& extension, const PBFieldValue& value);
  // Replaces one element of a repeated extension's array (nothing without an array).
  void setExtension(const std::shared_ptr<PBExtensionField>& extension, std::uint64_t index, const PBFieldValue& value);
  void clearExtension(const std::shared_ptr<PBExtensionField>& extension);

  // ---- unknown fields ----

  std::shared_ptr<const PBUnknownFieldSet> unknownFields() const { return unknownFields_; }
  // The set, made empty on first use (which attaches the message to its autocreator).
  const std::shared_ptr<PBUnknownFieldSet>& mutableUnknownFields();
  // Keeps a copy of the given set (none removes the set); attaches the message to its autocreator.
  void setUnknownFields(const PBUnknownFieldSet* unknownFields);

  // ---- parsing: input merges into the message ----

  // The whole data; it must not stop on an end-of-group tag.
  void mergeFromData(std::shared_ptr<PBData> data, const PBExtensionRegistry* extensionRegistry = nullptr);
  // Fields up to the end of the data or of the stream's current limit, or up to an end-of-group tag.
  void mergeFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry);
  // One length-prefixed message; nothing at the end of the input.
  void mergeDelimitedFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry);
  // A tag no field claimed: kept as an unknown field (or a message-set item); false for an
  // end-of-group tag, which ends the enclosing loop.
  bool parseUnknownField(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry, std::uint32_t tag);
  // One message-set item, entered after its start tag (11).
  void parseMessageSet(PBCodedInputStream& input, const PBExtensionRegistry* extensionRegistry);

  // ---- serialising ----

  std::uint64_t serializedSize() const override;
  // Exactly serializedSize() bytes.
  std::shared_ptr<PBData> data() const;
  // The size as a varint, then the message.
  std::shared_ptr<PBData> delimitedData() const;
  void writeToCodedOutputStream(PBCodedOutputStream& output) const override;
  void writeDelimitedToCodedOutputStream(PBCodedOutputStream& output) const;
  // Through a coded output stream that is flushed and closed before returning.
  void writeToOutputStream(std::shared_ptr<PBOutputStream> output) const;
  void writeDelimitedToOutputStream(std::shared_ptr<PBOutputStream> output) const;
  // One field: nothing when it is unset or an empty repeated field.
  void writeField(const PBFieldDescriptor& field, PBCodedOutputStream& output) const;
  // The extension values whose numbers lie in the range (none can be set yet: extensions plug in here).
  void writeExtensionsToCodedOutputStream(PBCodedOutputStream& output, const PBExtensionRange& range) const;
  std::uint64_t extensionsSerializedSize() const;

  // ---- merging, equality, required fields ----

  // Merges `other` (of the same class; else NSInvalidArgumentException "Classes must match %@ != %@")
  // into the receiver: set scalars overwrite, repeated fields append, sub-messages merge. Nothing
  // mutable of `other` is taken over: sub-messages and message elements are copied.
  void mergeFrom(const PBGeneratedMessage& other);
  void mergeUnknownFields(const PBUnknownFieldSet* unknownFields);
  bool isEqual(const PBObject& other) const override;
  // The class as a number: equal messages hash alike.
  std::uint64_t hash() const override;
  // Every required field set, every set sub-message initialised.
  bool isInitialized() const;

  // ---- copying and clearing ----

  // A new message of the same class with the same values that shares nothing mutable with this one:
  // sub-messages, arrays and unknown fields are copied; only immutable strings and byte strings
  // are shared. Unset sub-messages and arrays handed out before are not copied.
  std::shared_ptr<PBGeneratedMessage> copy() const;
  std::shared_ptr<PBGeneratedMessage> mutableCopy() const { return copy(); }
  // Copies the field values (not the unknown fields) into a message of the same class.
  void copyFieldsInto(PBGeneratedMessage& message) const;
  // Back to the state of a new message; children and arrays handed out before are detached.
  void clear();

  std::string className() const override;
  // "<Class 0x…>: {\n", the text format indented by four blanks, "}".
  std::string description() const override;
  PBObjectKind objectKind() const override { return PBObjectKind::Message; }

  // ---- the storage area, for the runtime's storage functions ----

  std::uint8_t* messageStorage() const { return messageStorage_; }
  const PBFieldDescriptor& fieldAt(std::size_t index) const { return *descriptor_->fieldList()[index]; }

  // The array delegate call: a repeated field's autocreated array gets its first element, so the
  // field becomes set and the message visible to its autocreator. The message is the delegate of
  // the empty arrays it hands out and relies on it: a repeated field with elements is always set.
  void pbMutableArray(PBMutableArray& array, std::uint64_t willAddElements) override;

 protected:
  // `storage` is the class's zero-filled storage area of the descriptor's storage size; it must
  // outlive this base (generated classes hold it in a base class listed before this one).
  PBGeneratedMessage(const PBDescriptor& descriptor, std::uint8_t* storage);

  // Parse helpers for the class-level entry points.
  template <class Body>
  static auto catchingParseErrors(Body body, std::optional<platform::Error>& error) -> decltype(body()) {
    try {
      auto result = body();
      error.reset();
      return result;
    } catch (const platform::Exception& exception) {
      error = MessageErrorFromException(exception);
      return nullptr;
    }
  }

 private:
  friend void PBBecomeVisibleToAutocreator(PBGeneratedMessage& message);
  friend PBObjectRef PBGetObjectIvarWithField(const PBGeneratedMessage& message, const PBFieldDescriptor& field);
  friend PBMutableArray& PBArrayIvarRef(const PBGeneratedMessage& message, const PBFieldDescriptor& field);

  void readField(const PBFieldLayout& layout, PBCodedInputStream& input, const PBExtensionRegistry* registry);
  void readPacked(const PBFieldLayout& layout, PBCodedInputStream& input);
  // An enum value: stored or appended when the field accepts it, else kept as an unknown field.
  bool readPackableElement(const PBFieldLayout& layout, PBCodedInputStream& input);
  void readEnumValue(const PBFieldLayout& layout, PBCodedInputStream& input);
  // The array a parsed value is appended to: made when missing, and in either case set.
  PBMutableArray& arrayForParsing(const PBFieldLayout& layout);
  template <class T>
  void storeParsedScalar(const PBFieldLayout& layout, T value);
  void storeParsedObject(const PBFieldLayout& layout, PBObjectRef object);
  bool hasBit(const PBFieldLayout& layout) const {
    std::uint32_t word;
    std::memcpy(&word, messageStorage_ + 4 * layout.hasWord, sizeof word);
    return (word & layout.hasMask) != 0;
  }
  void setHasBit(const PBFieldLayout& layout) {
    std::uint32_t word;
    std::memcpy(&word, messageStorage_ + 4 * layout.hasWord, sizeof word);
    word |= layout.hasMask;
    std::memcpy(messageStorage_ + 4 * layout.hasWord, &word, sizeof word);
  }
  PBObjectRef& objectSlot(const PBFieldLayout& layout) const {
    return *std::launder(reinterpret_cast<PBObjectRef*>(messageStorage_ + layout.offset));
  }
  std::uint64_t layoutSize(const PBFieldLayout& layout) const;
  // Writing into a buffer of exactly the right size, after serializedSize() has cached the size of
  // every sub-message; each answers the end of what it wrote.
  std::uint8_t* writeCachedTo(std::uint8_t* p) const;
  std::uint8_t* writeLayoutTo(const PBFieldLayout& layout, std::uint8_t* p) const;
  std::uint8_t* writeExtensionsTo(const PBExtensionRange& range, std::uint8_t* p) const;
  // Drops every field object and the unknown fields and detaches autocreated children; scalar
  // slots and has-bits stay as they are, so only clear() and destruction, which reset or drop the
  // storage next, may call it.
  void internalClear();
  // Empties one object slot the way clearing does: an array stops telling this message, a child
  // autocreated by it is detached.
  void releaseObjectSlot(const PBFieldLayout& layout);
  // releaseObjectSlot() when the slot's has-bit is clear: what a set slot holds of this message's
  // own making, the unset slot it was made for holds too, and detaches.
  void detachUnsetSlot(const PBFieldLayout& layout);
  void constructObjectSlots();
  void destroyObjectSlots();
  // Checks that the extension extends this message's class.
  void checkExtension(const PBExtensionField& extension) const;
  PBExtensionValues& extensionValues();
  // Extension parts of copying, clearing, merging, equality and the required-field check.
  void copyExtensionsInto(PBGeneratedMessage& message) const;
  void clearExtensions();
  void mergeExtensionsFrom(const PBGeneratedMessage& other);
  bool extensionsEqual(const PBGeneratedMessage& other) const;
  bool extensionsInitialized() const;

  // What every operation reads first lies together.
  const PBDescriptor* descriptor_;
  std::uint8_t* messageStorage_;
  // The size the last serializedSize() computed, for writing sub-messages without sizing them again.
  mutable std::atomic<std::uint64_t> cachedSize_{0};
  std::shared_ptr<PBUnknownFieldSet> unknownFields_;
  // The parent that made this message as an empty child and has not stored it yet (not owned:
  // the parent clears it before it lets go of the child).
  PBGeneratedMessage* autocreator_ = nullptr;
  const PBFieldDescriptor* autocreatorField_ = nullptr;
  std::shared_ptr<PBExtensionField> autocreatorExtension_;
  // Extension values and autocreated extension children; made on first need.
  std::unique_ptr<PBExtensionValues> extensions_;
  // Serialises autocreation among concurrent readers.
  mutable PBAutocreationLock readOnlyLock_;
};

// Generated classes list this base before PBGeneratedMessage, so their storage area exists before
// the message is built and after it is torn down.
template <std::size_t Size>
class PBMessageStorage {
 protected:
  alignas(8) std::uint8_t messageStorageBytes_[Size > 0 ? Size : 1] = {};
};

// The class-level operations of a generated class, typed for it.
template <class T>
class PBTypedMessage : public PBGeneratedMessage {
 public:
  // A new empty message.
  static std::shared_ptr<T> message() { return std::make_shared<T>(); }

  // Parsing into a new message. The forms without an error raise platform::Exception on malformed
  // input; the forms with one answer null and set it (domain "PBGeneratedMessageErrorDomain",
  // code -100, the reason under "PBErrorReasonKey"), or clear it on success.
  static std::shared_ptr<T> parseFromData(std::shared_ptr<PBData> data,
                                          const PBExtensionRegistry* extensionRegistry = nullptr) {
    auto result = message();
    result->mergeFromData(std::move(data), extensionRegistry);
    return result;
  }
  static std::shared_ptr<T> parseFromData(std::shared_ptr<PBData> data, std::optional<platform::Error>& error) {
    return parseFromData(std::move(data), nullptr, error);
  }
  static std::shared_ptr<T> parseFromData(std::shared_ptr<PBData> data, const PBExtensionRegistry* extensionRegistry,
                                          std::optional<platform::Error>& error) {
    return catchingParseErrors([&] { return parseFromData(data, extensionRegistry); }, error);
  }
  static std::shared_ptr<T> parseFromCodedInputStream(PBCodedInputStream& input,
                                                      const PBExtensionRegistry* extensionRegistry) {
    auto result = message();
    result->mergeFromCodedInputStream(input, extensionRegistry);
    return result;
  }
  static std::shared_ptr<T> parseFromCodedInputStream(PBCodedInputStream& input,
                                                      const PBExtensionRegistry* extensionRegistry,
                                                      std::optional<platform::Error>& error) {
    return catchingParseErrors([&] { return parseFromCodedInputStream(input, extensionRegistry); }, error);
  }
  // At the end of the input the message stays empty.
  static std::shared_ptr<T> parseDelimitedFromCodedInputStream(PBCodedInputStream& input,
                                                               const PBExtensionRegistry* extensionRegistry) {
    auto result = message();
    result->mergeDelimitedFromCodedInputStream(input, extensionRegistry);
    return result;
  }
  static std::shared_ptr<T> parseDelimitedFromCodedInputStream(PBCodedInputStream& input,
                                                               const PBExtensionRegistry* extensionRegistry,
                                                               std::optional<platform::Error>& error) {
    return catchingParseErrors([&] { return parseDelimitedFromCodedInputStream(input, extensionRegistry); }, error);
  }

  std::shared_ptr<T> copy() const { return std::static_pointer_cast<T>(PBGeneratedMessage::copy()); }
  std::shared_ptr<T> mutableCopy() const { return copy(); }

 protected:
  PBTypedMessage(const PBDescriptor& descriptor, std::uint8_t* storage) : PBGeneratedMessage(descriptor, storage) {}
};

// ---- storage functions: has-bits and value slots ----

inline bool PBGetHasIvar(const PBGeneratedMessage& message, std::uint32_t hasIndex) {
  const std::uint8_t* storage = message.messageStorage();
  if (storage == nullptr) return false;
  std::uint32_t word;
  std::memcpy(&word, storage + 4 * (hasIndex / 32), sizeof word);
  return (word >> (hasIndex % 32)) & 1u;
}

inline void PBSetHasIvar(PBGeneratedMessage& message, std::uint32_t hasIndex, bool value) {
  std::uint8_t* word = message.messageStorage() + 4 * (hasIndex / 32);
  std::uint32_t bits;
  std::memcpy(&bits, word, sizeof bits);
  const std::uint32_t mask = 1u << (hasIndex % 32);
  bits = value ? (bits | mask) : (bits & ~mask);
  std::memcpy(word, &bits, sizeof bits);
}

// The value slot of a field.
inline std::uint8_t* PBFieldSlot(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  return message.messageStorage() + field.offset();
}
// The shared reference in the slot of an object or repeated field.
inline PBObjectRef& PBObjectSlot(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  return *std::launder(reinterpret_cast<PBObjectRef*>(PBFieldSlot(message, field)));
}

// Scalar getters: the slot's value when the has-bit is set, else the field's default.
template <class T>
inline T PBGetScalarIvarWithField(const PBGeneratedMessage& message, const PBFieldDescriptor& field,
                                  T PBValue::*member) {
  if (!PBGetHasIvar(message, field.hasIndex())) return field.preparedDefaultValue().*member;
  T value;
  std::memcpy(&value, PBFieldSlot(message, field), sizeof value);
  return value;
}

inline bool PBGetBoolIvarWithField(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  if (!PBGetHasIvar(message, field.hasIndex())) return field.preparedDefaultValue().valueBool;
  return *PBFieldSlot(message, field) != 0;
}
inline std::int32_t PBGetInt32IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetScalarIvarWithField(m, f, &PBValue::valueInt32);
}
inline std::uint32_t PBGetUInt32IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetScalarIvarWithField(m, f, &PBValue::valueUInt32);
}
inline std::int64_t PBGetInt64IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetScalarIvarWithField(m, f, &PBValue::valueInt64);
}
inline std::uint64_t PBGetUInt64IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetScalarIvarWithField(m, f, &PBValue::valueUInt64);
}
inline float PBGetFloatIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetScalarIvarWithField(m, f, &PBValue::valueFloat);
}
inline double PBGetDoubleIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetScalarIvarWithField(m, f, &PBValue::valueDouble);
}
// The same getters under the types' own names.
inline std::uint32_t PBGetFixed32IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetUInt32IvarWithField(m, f);
}
inline std::int32_t PBGetSFixed32IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetInt32IvarWithField(m, f);
}
inline std::int32_t PBGetSInt32IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetInt32IvarWithField(m, f);
}
inline std::int32_t PBGetEnumIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetInt32IvarWithField(m, f);
}
inline std::uint64_t PBGetFixed64IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetUInt64IvarWithField(m, f);
}
inline std::int64_t PBGetSFixed64IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetInt64IvarWithField(m, f);
}
inline std::int64_t PBGetSInt64IvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetInt64IvarWithField(m, f);
}

// The slot's object when the has-bit is set; else, for a singular message field, the autocreated
// child (made on the first read); else the field's default (declared, or the empty string or byte
// string).
PBObjectRef PBGetObjectIvarWithField(const PBGeneratedMessage& message, const PBFieldDescriptor& field);
inline PBObjectRef PBGetDataIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetObjectIvarWithField(m, f);
}
inline PBObjectRef PBGetStringIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetObjectIvarWithField(m, f);
}
inline PBObjectRef PBGetMessageIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetObjectIvarWithField(m, f);
}
inline PBObjectRef PBGetGroupIvarWithField(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBGetObjectIvarWithField(m, f);
}
// The slot's content as it is, set or not; never creates anything.
inline const PBObjectRef& PBGetObjectIvarWithFieldNoAutocreate(const PBGeneratedMessage& m, const PBFieldDescriptor& f) {
  return PBObjectSlot(m, f);
}
// A string field's text without taking a reference: the set value, else the default.
inline const std::string& PBGetStringValueWithField(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  if (PBGetHasIvar(message, field.hasIndex())) return static_cast<const PBString&>(*PBObjectSlot(message, field)).value();
  const PBString* text = field.preparedDefaultValue().valueString;
  return text != nullptr ? text->value() : PBEmptyString()->value();
}

// A repeated field's array, made empty (with the message as its delegate) when the slot is empty.
std::shared_ptr<PBMutableArray> PBGetArrayIvarWithField(const PBGeneratedMessage& message,
                                                        const PBFieldDescriptor& field);
// The same array without taking a reference, for the runtime's own loops.
PBMutableArray& PBArrayIvarRef(const PBGeneratedMessage& message, const PBFieldDescriptor& field);
// The setter of a repeated field: the array is stored as given, not copied (none clears the field);
// an array of another value type raises PBArrayTypeMismatchException.
void PBSetArrayIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                             std::shared_ptr<PBMutableArray> array);
// The has-clearer as an accessor: YES raises NSInvalidArgumentException "has fields can only be set
// to NO"; NO clears the field.
void PBSetHasAccessor(PBGeneratedMessage& message, const PBFieldDescriptor& field, bool value);
// With the has-bit clear: empties the slot and detaches the autocreated child that was there.
void PBClearAutocreatedMessageIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
// Stores an object by the object-setter rule.
void PBSetObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, PBObjectRef object);
// The has-clearer of object and repeated fields.
void PBSetHasObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field);
// Stores the message in the field (or extension) of its autocreator and clears the link, up the
// chain of autocreating parents. Nothing when the message has no autocreator.
void PBBecomeVisibleToAutocreator(PBGeneratedMessage& message);
