// Typed arrays to and from the platform's collections: boxing numbers, taking objects as they are,
// and key-value coding over message elements through the messages' accessors by name.
#include "ProtocolBuffers2/PBArray.h"

#include <cstring>
#include <type_traits>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBType.h"

namespace {

// Names a JSON kind for error messages; every kind without its own case here is reported as
// "Number".
const char* kindName(platform::json::Kind kind) {
  switch (kind) {
    case platform::json::Kind::Null:
      return "Null";
    case platform::json::Kind::String:
      return "String";
    case platform::json::Kind::Array:
      return "Array";
    case platform::json::Kind::Object:
      return "Object";
    default:
      return "Number";
  }
}

// The class of a platform element, as the errors name it.
std::string classNameOf(const PBPlatformValue& element) {
  // An object reference reports its own class name, and a null reference reports "Null"; any other
  // element is a JSON value named by its kind, so a JSON string element reads as "String".
  if (const auto* object = std::get_if<PBObjectRef>(&element)) return *object ? (*object)->className() : "Null";
  return kindName(std::get<platform::json::Value>(element).kind());
}

// The message an element of an object array is, or "UndefinedKeyException".
PBGeneratedMessage& messageFor(const PBObjectRef& element, std::string_view key) {
  // Only elements whose objectKind is Message can answer a key; any other object raises the same
  // undefined-key error that a message without the field would, naming the element's class.
  if (element->objectKind() != PBObjectKind::Message) {
    PBRaise("UndefinedKeyException",
            PBStringWithFormat("[<%s> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %.*s.",
                               element->className().c_str(), static_cast<int>(key.size()), key.data()));
  }
  return static_cast<PBGeneratedMessage&>(*element);
}

// Looks the key up by field name in the message's descriptor; a key that names no field raises
// UndefinedKeyException with the message's class and the key.
const PBFieldDescriptor& fieldFor(const PBGeneratedMessage& message, std::string_view key) {
  auto field = message.messageDescriptor().fieldWithName(key);
  if (!field) {
    PBRaise("UndefinedKeyException",
            PBStringWithFormat("[<%s> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %.*s.",
                               message.className().c_str(), static_cast<int>(key.size()), key.data()));
  }
  return *field;
}

// Turns a field's value into a platform element: an empty value or a null object becomes a JSON
// null, a number or bool becomes a JSON value, and a non-null object is passed on as an object
// reference.
PBPlatformValue platformValueOf(const PBFieldValue& value) {
  return std::visit(
      [](const auto& v) -> PBPlatformValue {
        using T = std::decay_t<decltype(v)>;
        // Built in place: GCC's optimiser warns falsely about moving a null Value into the variant.
        if constexpr (std::is_same_v<T, std::monostate>)
          return PBPlatformValue(std::in_place_index<0>);
        else if constexpr (std::is_arithmetic_v<T>)
          return PBPlatformValue(std::in_place_index<0>, v);
        else if (v)
          return PBPlatformValue(std::in_place_index<1>, v);
        else
          return PBPlatformValue(std::in_place_index<0>);
      },
      value);
}

[[noreturn]] void raiseValueMismatch(const PBPlatformValue& value, const PBFieldDescriptor& field,
                                     const char* className) {
  PBRaise("NSInvalidArgumentException",
          PBStringWithFormat("%s: a value of class %s cannot be set on the field %s", className,
                             classNameOf(value).c_str(), field.name().c_str()));
}

// The platform value as a value of the field's getter family.
PBFieldValue fieldValueOf(const PBPlatformValue& value, const PBFieldDescriptor& field, const char* className) {
  // Every refused value raises NSInvalidArgumentException naming the value's class, the field and
  // the message class; a null object reference is refused too, since a JSON null is handled by the
  // caller as clearing.
  const auto mismatch = [&] { raiseValueMismatch(value, field, className); };
  if (const auto* object = std::get_if<PBObjectRef>(&value)) {
    if (!*object) mismatch();
    // A repeated field takes only a mutable array object, whatever the field's element type; the
    // array's contents are not checked here.
    if (field.isRepeated()) {
      if (auto array = std::dynamic_pointer_cast<PBMutableArray>(*object)) return array;
      raiseValueMismatch(value, field, className);
    }
    // A singular field takes an object only when its type is bytes, string, message or group and
    // the object is of the matching class; every other field type refuses objects.
    switch (field.type()) {
      case PBTypeData:
        if (auto data = std::dynamic_pointer_cast<PBData>(*object)) return data;
        break;
      case PBTypeString:
        if (auto string = std::dynamic_pointer_cast<PBString>(*object)) return string;
        break;
      case PBTypeMessage:
      case PBTypeGroup:
        if (auto message = std::dynamic_pointer_cast<PBGeneratedMessage>(*object)) return message;
        break;
      default:
        break;
    }
    raiseValueMismatch(value, field, className);
  }
  const auto& number = std::get<platform::json::Value>(value);
  const PBArrayValueType valueType = PBArrayValueTypeForPBType(field.type());
  // Numbers go only to singular scalar fields: a repeated field, a field stored as objects, or a
  // JSON value that is neither number nor bool is refused.
  if (field.isRepeated() || valueType == PBArrayValueTypeObject || !(number.isNumber() || number.isBool())) mismatch();
  // The value type's unbox writes the scalar into this zeroed, 8-aligned scratch space, wide
  // enough for any scalar; its bytes are then copied out as the field's C++ type, e.g. Int32 reads
  // the first four bytes as std::int32_t.
  alignas(8) std::uint8_t element[8] = {};
  PBValueTypes[valueType].unbox(number, element);
  const auto read = [&]<class T>() {
    T result;
    std::memcpy(&result, element, sizeof result);
    return PBFieldValue(result);
  };
  switch (valueType) {
    case PBArrayValueTypeBool:
      // A bool is read from the first byte only, any non-zero byte meaning true.
      return PBFieldValue(element[0] != 0);
    case PBArrayValueTypeInt32:
      return read.template operator()<std::int32_t>();
    case PBArrayValueTypeUInt32:
      return read.template operator()<std::uint32_t>();
    case PBArrayValueTypeInt64:
      return read.template operator()<std::int64_t>();
    case PBArrayValueTypeUInt64:
      return read.template operator()<std::uint64_t>();
    case PBArrayValueTypeFloat:
      return read.template operator()<float>();
    default:
      // Any value type not listed above reads the eight bytes as a double.
      return read.template operator()<double>();
  }
}

}  // namespace

// Builds an array of the given value type from platform elements in order, reserving room for all
// of them first. An object array takes only non-null object references; a numeric array takes only
// JSON numbers or bools, unboxed straight into the next slot. The first refused element raises:
// e.g. [1, "a"] for Int32 raises PBArrayNumberExpectedException naming "String".
PBArray::PBArray(const PBPlatformArray& array, PBArrayValueType valueType) : PBArray(valueType) {
  if (array.empty()) return;
  growTo(array.size());
  if (valueType == PBArrayValueTypeObject) {
    for (const auto& element : array) {
      const auto* object = std::get_if<PBObjectRef>(&element);
      if (object == nullptr || !*object) {
        PBRaise("PBArrayTypeMismatchException",
                PBStringWithFormat("array value type mismatch (expected '%s')", PBValueTypes[valueType].name));
      }
      storeValues(object, 1);
    }
    return;
  }
  const PBValueTypeInfo& info = PBValueTypes[valueType];
  for (const auto& element : array) {
    const auto* number = std::get_if<platform::json::Value>(&element);
    if (number == nullptr || !(number->isNumber() || number->isBool())) {
      PBRaise("PBArrayNumberExpectedException",
              PBStringWithFormat("NSNumber expected (got '%s')", classNameOf(element).c_str()));
    }
    // Unboxes into the slot just past the stored elements, so _count counts only elements already
    // written.
    info.unbox(*number, numberSlot(_count));
    ++_count;
  }
}

std::shared_ptr<PBArray> PBArray::arrayWithArray(const PBPlatformArray& array, PBArrayValueType valueType) {
  return std::make_shared<PBArray>(array, valueType);
}

std::shared_ptr<PBMutableArray> PBMutableArray::arrayWithArray(const PBPlatformArray& array,
                                                               PBArrayValueType valueType) {
  return std::make_shared<PBMutableArray>(array, valueType);
}

// Copies out as platform elements in index order: object arrays hand out their references, numeric
// arrays box each slot through the value type's box.
PBPlatformArray PBArray::array() const {
  PBPlatformArray result;
  result.reserve(_count);
  if (_valueType == PBArrayValueTypeObject) {
    for (std::uint64_t i = 0; i < _count; ++i) result.emplace_back(_objects[i]);
  } else {
    const PBValueTypeInfo& info = PBValueTypes[_valueType];
    for (std::uint64_t i = 0; i < _count; ++i) result.emplace_back(info.box(numberSlot(i)));
  }
  return result;
}

// Converts every element of array() in order and keeps only those for which the conversion returns
// a value, so the result can be shorter; the full copy is built first.
PBPlatformArray PBArray::arrayWithConversion(
    const std::function<std::optional<PBPlatformValue>(const PBPlatformValue& element)>& conversion) const {
  PBPlatformArray result;
  for (const auto& element : array()) {
    if (auto converted = conversion(element)) result.push_back(std::move(*converted));
  }
  return result;
}

// Key-value coding over an object array: for each element, in order, the message's value for the
// field named key, with an unset value becoming a JSON null. Numeric arrays are refused by
// checkValueType, and one non-message element or unknown key raises for the whole call.
PBPlatformArray PBArray::valueForKey(std::string_view key) const {
  checkValueType(PBArrayValueTypeObject);
  PBPlatformArray result;
  result.reserve(_count);
  for (std::uint64_t i = 0; i < _count; ++i) {
    const PBGeneratedMessage& message = messageFor(_objects[i], key);
    result.push_back(platformValueOf(message.valueForField(fieldFor(message, key))));
  }
  return result;
}

// Sets, or on a JSON null clears, the field named forKey on every message element. The method is
// const because it changes the messages, not the array.
void PBArray::setValue(const PBPlatformValue& value, std::string_view forKey) const {
  checkValueType(PBArrayValueTypeObject);
  // Every element is checked before any changes, so a refused value changes nothing.
  std::vector<std::pair<PBGeneratedMessage*, PBFieldValue>> changes;
  const auto* marker = std::get_if<platform::json::Value>(&value);
  const bool clears = marker != nullptr && marker->isNull();
  for (std::uint64_t i = 0; i < _count; ++i) {
    PBGeneratedMessage& message = messageFor(_objects[i], forKey);
    const PBFieldDescriptor& field = fieldFor(message, forKey);
    // Converting here, in the first pass, means a value of the wrong class raises before the first
    // message is touched.
    changes.emplace_back(&message, clears ? PBFieldValue() : fieldValueOf(value, field, message.className().c_str()));
  }
  for (auto& [message, fieldValue] : changes) {
    // The field is looked up again by name; it was already found for this message in the first
    // pass.
    const PBFieldDescriptor& field = fieldFor(*message, forKey);
    if (clears)
      message->clearValueForField(field);
    else
      message->setValueForField(field, fieldValue);
  }
}
