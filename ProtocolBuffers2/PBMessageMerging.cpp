// Whole-message operations that walk the descriptor's fields: merging one message into another,
// equality with its class hash, and the required-field check.
#include "ProtocolBuffers2/PBGeneratedMessage.h"

#include "ProtocolBuffers2/PBSupport.h"
#include "platform/base/assert.h"

namespace {

// Returns the object in the field's slot as a message. It dereferences that slot, so callers use
// it only where the slot holds a message, which here means the field's has-bit is set.
const PBGeneratedMessage& childIn(const PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  return static_cast<const PBGeneratedMessage&>(*PBObjectSlot(message, field));
}

// A new array of copies of the messages of `array`.
std::shared_ptr<PBMutableArray> copiedMessages(const PBArray& array) {
  // Room for every element is reserved from the count up front. Each element is a fresh copy, so
  // the returned array shares no sub-message with `array`.
  auto copies = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject, array.count());
  for (std::uint64_t i = 0; i < array.count(); ++i)
    copies->addObject(static_cast<const PBGeneratedMessage&>(*array.objectAtIndex(i)).copy());
  return copies;
}

// Singular scalar fields of two messages whose has-bits are both set.
bool scalarsEqual(const PBGeneratedMessage& a, const PBGeneratedMessage& b, const PBFieldDescriptor& field) {
  // The field type picks the comparison. The seven number kinds compare by value; every other kind
  // falls through to comparing objects.
  switch (PBArrayValueTypeForPBType(field.type())) {
    case PBArrayValueTypeBool: return PBGetBoolIvarWithField(a, field) == PBGetBoolIvarWithField(b, field);
    case PBArrayValueTypeInt32: return PBGetInt32IvarWithField(a, field) == PBGetInt32IvarWithField(b, field);
    case PBArrayValueTypeUInt32: return PBGetUInt32IvarWithField(a, field) == PBGetUInt32IvarWithField(b, field);
    case PBArrayValueTypeInt64: return PBGetInt64IvarWithField(a, field) == PBGetInt64IvarWithField(b, field);
    case PBArrayValueTypeUInt64: return PBGetUInt64IvarWithField(a, field) == PBGetUInt64IvarWithField(b, field);
    // Floating-point equality: NaN is never equal, 0 equals -0.
    case PBArrayValueTypeFloat: return PBGetFloatIvarWithField(a, field) == PBGetFloatIvarWithField(b, field);
    case PBArrayValueTypeDouble: return PBGetDoubleIvarWithField(a, field) == PBGetDoubleIvarWithField(b, field);
    default: break;
  }
  // Strings, byte strings and sub-messages: the same reference is equal without a call, and
  // otherwise isEqual decides.
  const PBObjectRef& x = PBObjectSlot(a, field);
  const PBObjectRef& y = PBObjectSlot(b, field);
  return x == y || x->isEqual(*y);
}

// No set and an empty set count alike, so a message holding an empty unknown-field set still
// equals one that holds none.
bool hasNoUnknownFields(const std::shared_ptr<const PBUnknownFieldSet>& set) {
  return set == nullptr || set->countOfFields() == 0;
}

}  // namespace

// Repeated fields of `other` are appended to this message's arrays. Set singular fields overwrite
// this message's values, except sub-messages present on both sides, which are merged. Unknown
// fields and extensions come last. Messages with different descriptors raise instead of merging.
void PBGeneratedMessage::mergeFrom(const PBGeneratedMessage& other) {
  if (other.descriptor_ != descriptor_) {
    PBRaise("NSInvalidArgumentException",
            PBStringWithFormat("Classes must match %s != %s", className().c_str(), other.className().c_str()));
  }
  if (&other == this) {
    // Merging a message into itself: merge a copy, so that the walk reads values it does not change.
    mergeFrom(*copy());
    return;
  }
  // `other` may be held only by this message (a sub-message of it): keep it alive while fields change.
  const auto keepAlive = other.shared_from_this();
  // Every field of the descriptor is visited in list order, whether or not it is set.
  for (const PBFieldDescriptor* fieldPointer : descriptor_->fieldList()) {
    const PBFieldDescriptor& field = *fieldPointer;
    if (field.isRepeated()) {
      // A null array slot means `other` never held this repeated field, so nothing is appended.
      const auto* source = static_cast<const PBArray*>(PBObjectSlot(other, field).get());
      if (source == nullptr) continue;
      // An empty source array skips building an array of copies.
      if (field.isMessage()) {
        // Elements are copied: the two messages share no sub-message afterwards.
        if (source->count() != 0) PBArrayIvarRef(*this, field).appendArray(copiedMessages(*source).get());
      } else {
        // The source array itself is handed to appendArray, with no copy of its elements made
        // here.
        PBArrayIvarRef(*this, field).appendArray(source);
      }
      continue;
    }
    // Fields unset in `other` keep this message's value. For example, if `other` sets only field
    // 2, only field 2 changes here.
    if (!PBGetHasIvar(other, field.hasIndex())) continue;
    // For number kinds the value of `other` replaces this message's value through the field's
    // setter.
    switch (PBArrayValueTypeForPBType(field.type())) {
      case PBArrayValueTypeBool: PBSetBoolIvarWithField(*this, field, PBGetBoolIvarWithField(other, field)); break;
      case PBArrayValueTypeInt32: PBSetInt32IvarWithField(*this, field, PBGetInt32IvarWithField(other, field)); break;
      case PBArrayValueTypeUInt32: PBSetUInt32IvarWithField(*this, field, PBGetUInt32IvarWithField(other, field)); break;
      case PBArrayValueTypeInt64: PBSetInt64IvarWithField(*this, field, PBGetInt64IvarWithField(other, field)); break;
      case PBArrayValueTypeUInt64: PBSetUInt64IvarWithField(*this, field, PBGetUInt64IvarWithField(other, field)); break;
      case PBArrayValueTypeFloat: PBSetFloatIvarWithField(*this, field, PBGetFloatIvarWithField(other, field)); break;
      case PBArrayValueTypeDouble: PBSetDoubleIvarWithField(*this, field, PBGetDoubleIvarWithField(other, field)); break;
      case PBArrayValueTypeObject:
        if (!field.isMessage()) {
          // Strings and byte strings are immutable and shared.
          PBSetRetainedObjectIvarWithField(*this, field, PBObjectSlot(other, field));
        } else if (PBGetHasIvar(*this, field.hasIndex())) {
          // The present sub-message may be shared: merge into a copy of it.
          auto merged = childIn(*this, field).copy();
          // This recursive call checks descriptors again, and merges the child of `other` into the
          // fresh copy, never into the possibly shared original.
          merged->mergeFrom(childIn(other, field));
          PBSetRetainedObjectIvarWithField(*this, field, std::move(merged));
        } else {
          // The field is absent here, so a copy of the child of `other` is stored, leaving the two
          // messages sharing no child.
          PBSetRetainedObjectIvarWithField(*this, field, childIn(other, field).copy());
        }
        break;
    }
  }
  // The unknown fields of `other` are merged after the known fields; its extensions are merged
  // last.
  mergeUnknownFields(other.unknownFields_.get());
  mergeExtensionsFrom(other);
}

// With no set yet, this message takes a copy of the given set, and a null argument leaves it
// without one. Otherwise the given set is merged into the existing one. The autocreator is told in
// either case, even when nothing changed.
void PBGeneratedMessage::mergeUnknownFields(const PBUnknownFieldSet* unknownFields) {
  if (unknownFields_ == nullptr) {
    if (unknownFields != nullptr) unknownFields_ = unknownFields->copy();
  } else {
    unknownFields_->mergeUnknownFields(unknownFields);
  }
  PBBecomeVisibleToAutocreator(*this);
}

bool PBGeneratedMessage::isEqual(const PBObject& object) const {
  if (&object == this) return true;
  const auto* other = dynamic_cast<const PBGeneratedMessage*>(&object);
  // dynamic_cast rejects objects that are not generated messages. Messages with different
  // descriptors are never equal.
  if (other == nullptr || other->descriptor_ != descriptor_) return false;
  for (const PBFieldDescriptor* field : descriptor_->fieldList()) {
    if (field->isRepeated()) {
      const auto* a = static_cast<const PBArray*>(PBObjectSlot(*this, *field).get());
      const auto* b = static_cast<const PBArray*>(PBObjectSlot(*other, *field).get());
      // A repeated field that is empty or absent on both sides matches. Otherwise both arrays must
      // exist and be equal element by element.
      if (PBArrayCount(a) == 0 && PBArrayCount(b) == 0) continue;
      if (a == nullptr || b == nullptr || !a->isEqual(*b)) return false;
      continue;
    }
    // Has-bits must agree. A field set to 0 on one side and unset on the other makes the messages
    // unequal.
    const bool hasA = PBGetHasIvar(*this, field->hasIndex());
    if (hasA != PBGetHasIvar(*other, field->hasIndex())) return false;
    if (hasA && !scalarsEqual(*this, *other, *field)) return false;
  }
  if (!extensionsEqual(*other)) return false;
  // Unknown fields match when both sides have none or only empty sets. Otherwise both sets must
  // exist and be equal, so one empty side against a non-empty one gives false.
  if (hasNoUnknownFields(unknownFields_) && hasNoUnknownFields(other->unknownFields_)) return true;
  return unknownFields_ != nullptr && other->unknownFields_ != nullptr && unknownFields_->isEqual(*other->unknownFields_);
}

// The hash comes only from the message class pointer. Equal messages share a descriptor and so
// hash alike, while field contents never change the hash.
std::uint64_t PBGeneratedMessage::hash() const {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(descriptor_->messageClass()));
}

// A message is initialized when every required field is set, every set message field is
// initialized in turn (singular or each array element), and its extensions are initialized.
bool PBGeneratedMessage::isInitialized() const {
  for (const PBFieldDescriptor* field : descriptor_->fieldList()) {
    const bool has = PBGetHasIvar(*this, field->hasIndex());
    if (field->isRequired() && !has) return false;
    if (!field->isMessage() || !has) continue;
    if (field->isRepeated()) {
      // The has-bit is set here, which for a repeated field means its array exists and has had an
      // element added, so the slot is dereferenced without a null check.
      const auto& array = static_cast<const PBArray&>(*PBObjectSlot(*this, *field));
      for (std::uint64_t i = 0; i < array.count(); ++i) {
        if (!static_cast<const PBGeneratedMessage&>(*array.objectAtIndex(i)).isInitialized()) return false;
      }
    } else if (!childIn(*this, *field).isInitialized()) {
      return false;
    }
  }
  return extensionsInitialized();
}
