// The accessors a message answers by name: each field answers its getter, setter, has-test and
// has-clearer, found through the class's descriptor, with values passed as PBFieldValue.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

namespace {

// Marked noreturn so that valueAs needs no return statement after this call. It raises an
// NSInvalidArgumentException that names the field's setter selector.
[[noreturn]] void raiseWrongValue(const PBFieldDescriptor& field) {
  PBRaise("NSInvalidArgumentException", PBStringWithFormat("Value of the wrong type for %s", field.setSel().c_str()));
}

// Takes only the exact alternative T, with no conversion between alternatives. For example,
// setting a UInt32 field from a value holding std::int32_t 5 raises instead of storing 5.
template <class T>
T valueAs(const PBFieldValue& value, const PBFieldDescriptor& field) {
  if (const T* typed = std::get_if<T>(&value)) return *typed;
  raiseWrongValue(field);
}

// An object value: the alternative of its class, or std::monostate for none.
template <class T>
std::shared_ptr<T> objectAs(const PBFieldValue& value, const PBFieldDescriptor& field) {
  // Maps std::monostate to nullptr, so "none" empties an object slot. Any other alternative that
  // is not shared_ptr<T> still raises through valueAs.
  if (std::holds_alternative<std::monostate>(value)) return nullptr;
  return valueAs<std::shared_ptr<T>>(value, field);
}

}  // namespace

// A nullptr array skips the check and empties the slot. Otherwise the array's value type must
// equal the one derived from the field type, so an Int32 field needs an Int32 array.
void PBSetArrayIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                             std::shared_ptr<PBMutableArray> array) {
  const PBArrayValueType expected = PBArrayValueTypeForPBType(field.type());
  if (array != nullptr && array->valueType() != expected) {
    PBRaise("PBArrayTypeMismatchException",
            PBStringWithFormat("array value type mismatch (expected '%s')", PBValueTypes[expected].name));
  }
  PBSetRetainedObjectIvarWithField(message, field, std::move(array));
}

// Only false is accepted. It clears the field's value through clearValueForField, and true raises
// because the has bit cannot be set on its own.
void PBSetHasAccessor(PBGeneratedMessage& message, const PBFieldDescriptor& field, bool value) {
  if (value) PBRaise("NSInvalidArgumentException", "has fields can only be set to NO");
  message.clearValueForField(field);
}

// Looks the selector up in the class descriptor; it yields nullopt for a selector that is not one
// of this class's field accessors.
std::optional<PBAccessor> PBGeneratedMessage::resolveInstanceMethod(std::string_view selector) const {
  return descriptor_->accessorForSelector(selector);
}

// Getter and Has ignore the argument. Setter and SetHas return an empty value.
PBFieldValue PBGeneratedMessage::performSelector(std::string_view selector, const PBFieldValue& argument) {
  const std::optional<PBAccessor> accessor = resolveInstanceMethod(selector);
  if (!accessor) {
    // The message carries the class name, the selector and this instance's address.
    PBRaise("NSInvalidArgumentException",
            PBStringWithFormat("-[%s %.*s]: unrecognized selector sent to instance %s", className().c_str(),
                               static_cast<int>(selector.size()), selector.data(), PBAddressString(this).c_str()));
  }
  const PBFieldDescriptor& field = *accessor->field;
  switch (accessor->kind) {
    case PBAccessorKind::Getter: return valueForField(field);
    case PBAccessorKind::Has: return hasValueForField(field);
    case PBAccessorKind::Setter:
      // At this point a repeated field accepts only a mutable array or std::monostate. The array's
      // element type is checked later, in PBSetArrayIvarWithField.
      if (field.isRepeated() && !std::holds_alternative<std::shared_ptr<PBMutableArray>>(argument) &&
          !std::holds_alternative<std::monostate>(argument)) {
        PBRaise("NSInvalidArgumentException",
                PBStringWithFormat("Trying to set array %s to non mutable array", field.setSel().c_str()));
      }
      setValueForField(field, argument);
      return {};
    case PBAccessorKind::SetHas:
      // The argument must hold bool exactly, or valueAs raises.
      PBSetHasAccessor(*this, field, valueAs<bool>(argument, field));
      return {};
  }
  // Reached only when the accessor kind lies outside the handled enumerators.
  return {};
}

PBFieldValue PBGeneratedMessage::valueForField(const PBFieldDescriptor& field) const {
  // A repeated field returns its array whatever the element type, before the scalar switch runs.
  if (field.isRepeated()) return PBGetArrayIvarWithField(*this, field);
  switch (field.type()) {
    case PBTypeBool: return PBGetBoolIvarWithField(*this, field);
    // Several protobuf types share one getter per C++ width and signedness. For example, Enum and
    // SInt32 both read an int32 slot.
    case PBTypeFixed32: case PBTypeUInt32: return PBGetUInt32IvarWithField(*this, field);
    case PBTypeSFixed32: case PBTypeInt32: case PBTypeSInt32: case PBTypeEnum: return PBGetInt32IvarWithField(*this, field);
    case PBTypeFixed64: case PBTypeUInt64: return PBGetUInt64IvarWithField(*this, field);
    case PBTypeSFixed64: case PBTypeInt64: case PBTypeSInt64: return PBGetInt64IvarWithField(*this, field);
    case PBTypeFloat: return PBGetFloatIvarWithField(*this, field);
    case PBTypeDouble: return PBGetDoubleIvarWithField(*this, field);
    // The typed pointer is cast so that it matches the variant's alternative for that object kind.
    case PBTypeData: return std::static_pointer_cast<PBData>(PBGetDataIvarWithField(*this, field));
    case PBTypeString: return std::static_pointer_cast<PBString>(PBGetStringIvarWithField(*this, field));
    case PBTypeMessage:
    case PBTypeGroup: return std::static_pointer_cast<PBGeneratedMessage>(PBGetMessageIvarWithField(*this, field));
    // If the assertion returns, the empty value at the end of the function is returned.
    default: PLATFORM_ASSERT(false, "Unknown field type");
  }
  return {};
}

void PBGeneratedMessage::setValueForField(const PBFieldDescriptor& field, const PBFieldValue& value) {
  if (field.isRepeated()) {
    // A std::monostate value becomes nullptr and empties the array slot.
    PBSetArrayIvarWithField(*this, field, objectAs<PBMutableArray>(value, field));
    return;
  }
  switch (field.type()) {
    // Each scalar setter needs the exact alternative, so a double given for a Float field raises.
    case PBTypeBool: PBSetBoolIvarWithField(*this, field, valueAs<bool>(value, field)); break;
    case PBTypeFixed32:
    case PBTypeUInt32: PBSetUInt32IvarWithField(*this, field, valueAs<std::uint32_t>(value, field)); break;
    case PBTypeSFixed32:
    case PBTypeInt32:
    case PBTypeSInt32:
    case PBTypeEnum: PBSetInt32IvarWithField(*this, field, valueAs<std::int32_t>(value, field)); break;
    case PBTypeFixed64:
    case PBTypeUInt64: PBSetUInt64IvarWithField(*this, field, valueAs<std::uint64_t>(value, field)); break;
    case PBTypeSFixed64:
    case PBTypeInt64:
    case PBTypeSInt64: PBSetInt64IvarWithField(*this, field, valueAs<std::int64_t>(value, field)); break;
    case PBTypeFloat: PBSetFloatIvarWithField(*this, field, valueAs<float>(value, field)); break;
    case PBTypeDouble: PBSetDoubleIvarWithField(*this, field, valueAs<double>(value, field)); break;
    case PBTypeData: PBSetDataIvarWithField(*this, field, objectAs<PBData>(value, field)); break;
    case PBTypeString: PBSetStringIvarWithField(*this, field, objectAs<PBString>(value, field)); break;
    case PBTypeMessage:
    case PBTypeGroup: {
      auto child = objectAs<PBGeneratedMessage>(value, field);
      // A child must be of exactly the field's message class. A nullptr child skips the check and
      // empties the slot.
      if (child != nullptr && child->messageDescriptor().messageClass() != field.msgClass()) raiseWrongValue(field);
      PBSetRetainedObjectIvarWithField(*this, field, std::move(child));
      break;
    }
    default: PLATFORM_ASSERT(false, "Unknown field type");
  }
}

bool PBGeneratedMessage::hasValueForField(const PBFieldDescriptor& field) const {
  // Reads the has bit at the field's hasIndex, so a set field that holds a default value still
  // answers true.
  return PBGetHasIvar(*this, field.hasIndex());
}

void PBGeneratedMessage::clearValueForField(const PBFieldDescriptor& field) {
  // Repeated and object fields share one clearer. Scalars pick their clearer by the array value
  // type of their type, so an SInt64 field uses the Int64 clearer.
  if (field.isRepeated() || PBTypeIsObject(field.type())) {
    PBSetHasObjectIvarWithField(*this, field);
    return;
  }
  switch (PBArrayValueTypeForPBType(field.type())) {
    case PBArrayValueTypeBool: PBSetHasBoolIvarWithField(*this, field); break;
    case PBArrayValueTypeInt32: PBSetHasInt32IvarWithField(*this, field); break;
    case PBArrayValueTypeUInt32: PBSetHasUInt32IvarWithField(*this, field); break;
    case PBArrayValueTypeInt64: PBSetHasInt64IvarWithField(*this, field); break;
    case PBArrayValueTypeUInt64: PBSetHasUInt64IvarWithField(*this, field); break;
    case PBArrayValueTypeFloat: PBSetHasFloatIvarWithField(*this, field); break;
    case PBArrayValueTypeDouble: PBSetHasDoubleIvarWithField(*this, field); break;
    // Types that have no scalar slot are left untouched.
    default: break;
  }
}
