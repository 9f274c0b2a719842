/*
 * Writes field values into a message's raw storage by descriptor. Scalar setters copy the value
 * into the field's slot at the slot's own width, set the has-bit and then make the message visible
 * to its autocreator. Scalar has-clearers copy the prepared default back and clear the bit,
 * without that last step. Every object setter funnels into one routine that swaps the slot's
 * reference and detaches the previous array or autocreated child from this message; autocreated
 * objects are instead placed once into an empty slot, leaving the has-bit alone. The two
 * text-format quoting routines share one six-entry escape table.
 */
#include "ProtocolBuffers2/PBUtilities.h"

#include <cstring>
#include <utility>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "platform/base/assert.h"

namespace {

// The escape of one of the six characters both quoting forms escape, or null.
const char* escapeFor(std::uint8_t c) {
  // Both quoting routines consult this first, so these six always take their two-character escape
  // even when printable: the quote byte 0x22 comes out as a backslash and a quote, never bare.
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\'': return "\\'";
    case '\\': return "\\\\";
    default: return nullptr;
  }
}

}  // namespace

// The empty values are never destroyed: descriptors, which also live for the whole process, hold
// them as the defaults of unset fields, read on any thread also while the program exits.
const std::shared_ptr<PBData>& PBEmptyNSData() {
  // A function-local static is initialized once even when several threads make the first call
  // together, and the heap pointer is never deleted, so no destructor runs at exit.
  static const auto* empty = new std::shared_ptr<PBData>(std::make_shared<PBData>(platform::Bytes{}));
  return *empty;
}

const std::shared_ptr<PBString>& PBEmptyString() {
  static const auto* empty = new std::shared_ptr<PBString>(std::make_shared<PBString>(std::string{}));
  return *empty;
}

// ---- value setters ----

namespace {

// Copies exactly sizeof(T) bytes, so T must be the width the slot was laid out with; memcpy
// through the slot pointer puts no alignment demand on it.
template <class T>
void storeScalar(PBGeneratedMessage& message, const PBFieldDescriptor& field, T value) {
  std::memcpy(PBFieldSlot(message, field), &value, sizeof value);
  PBSetHasIvar(message, field.hasIndex(), true);
  // Runs only after the value and has-bit are written; the has-clearers leave this call out.
  PBBecomeVisibleToAutocreator(message);
}

// The has-clearer of a scalar: the default at the slot's width, the bit cleared; the message is
// not made visible.
template <class T>
void clearScalar(PBGeneratedMessage& message, const PBFieldDescriptor& field, T PBValue::*member) {
  // The member pointer picks the PBValue member of the slot's type, so &PBValue::valueInt64
  // restores the field's 8-byte prepared default, which need not be zero.
  const T value = field.preparedDefaultValue().*member;
  std::memcpy(PBFieldSlot(message, field), &value, sizeof value);
  PBSetHasIvar(message, field.hasIndex(), false);
}

}  // namespace

void PBSetBoolIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, bool value) {
  // The bool slot is one byte; true and false are stored as 1 and 0, which the bool has-clearer
  // reproduces.
  storeScalar<std::uint8_t>(message, field, value ? 1 : 0);
}
void PBSetInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::int32_t value) {
  storeScalar(message, field, value);
}
void PBSetUInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::uint32_t value) {
  storeScalar(message, field, value);
}
void PBSetInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::int64_t value) {
  storeScalar(message, field, value);
}
void PBSetUInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::uint64_t value) {
  storeScalar(message, field, value);
}
void PBSetFloatIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, float value) {
  storeScalar(message, field, value);
}
void PBSetDoubleIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, double value) {
  storeScalar(message, field, value);
}

void PBSetStringIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                              std::shared_ptr<PBString> value) {
  PBSetRetainedObjectIvarWithField(message, field, std::move(value));
}
void PBSetDataIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field, std::shared_ptr<PBData> value) {
  PBSetRetainedObjectIvarWithField(message, field, std::move(value));
}
void PBSetMessageIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                               std::shared_ptr<PBGeneratedMessage> value) {
  PBSetRetainedObjectIvarWithField(message, field, std::move(value));
}
void PBSetGroupIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                             std::shared_ptr<PBGeneratedMessage> value) {
  PBSetRetainedObjectIvarWithField(message, field, std::move(value));
}

void PBSetHasBoolIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  *PBFieldSlot(message, field) = field.preparedDefaultValue().valueBool ? 1 : 0;
  PBSetHasIvar(message, field.hasIndex(), false);
}
void PBSetHasInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  clearScalar(message, field, &PBValue::valueInt32);
}
void PBSetHasUInt32IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  clearScalar(message, field, &PBValue::valueUInt32);
}
void PBSetHasInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  clearScalar(message, field, &PBValue::valueInt64);
}
void PBSetHasUInt64IvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  clearScalar(message, field, &PBValue::valueUInt64);
}
void PBSetHasFloatIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  clearScalar(message, field, &PBValue::valueFloat);
}
void PBSetHasDoubleIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  clearScalar(message, field, &PBValue::valueDouble);
}
void PBSetHasStringIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PBSetHasObjectIvarWithField(message, field);
}
void PBSetHasDataIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PBSetHasObjectIvarWithField(message, field);
}
void PBSetHasMessageIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PBSetHasObjectIvarWithField(message, field);
}
void PBSetHasGroupIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field) {
  PBSetHasObjectIvarWithField(message, field);
}

// ---- object storage ----

void PBSetRetainedObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                                      std::shared_ptr<PBObject> object) {
  const bool objectField = field.isRepeated() || PBTypeIsObject(field.type());
  // For a repeated or object-typed field the has-bit follows presence, so passing null clears it;
  // for any other field the bit is set even when object is null.
  PBSetHasIvar(message, field.hasIndex(), object != nullptr || !objectField);
  PBObjectRef& slot = PBObjectSlot(message, field);
  // The new object is in the slot before the old one is detached, and old keeps the previous
  // object alive through the checks below.
  PBObjectRef old = std::exchange(slot, std::move(object));
  if (old != nullptr) {
    if (field.isRepeated()) {
      auto& array = static_cast<PBMutableArray&>(*old);
      // An array whose delegate is some other message keeps that delegate.
      if (array.delegate() == &message) array.setDelegate(nullptr);
    } else if (field.isMessage()) {
      // Also when the child is stored again in its own slot: that is how an autocreated child attaches.
      auto& child = static_cast<PBGeneratedMessage&>(*old);
      if (child.wasAutocreatedBy(&message)) child.clearAutocreator();
    }
  }
  // If the slot held the last reference, the old object is destroyed here, before the message
  // becomes visible.
  old.reset();
  PBBecomeVisibleToAutocreator(message);
}

void PBSetAutocreatedRetainedObjectIvarWithField(PBGeneratedMessage& message, const PBFieldDescriptor& field,
                                                 std::shared_ptr<PBObject> object) {
  PBObjectRef& slot = PBObjectSlot(message, field);
  // Autocreated objects skip the object-setter rule: no has-bit, no detaching, no visibility
  // change.
  PLATFORM_ASSERT(slot == nullptr, "Can't set autocreated object more than once.");
  slot = std::move(object);
}

void AppendBufferAsString(const PBData& buffer, std::string& output) {
  output += '"';
  for (std::uint8_t byte : buffer.bytes()) {
    if (const char* escape = escapeFor(byte)) {
      output += escape;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      output += static_cast<char>(byte);
    } else {
      output += '\\';
      // Three octal digits of the byte, high first: 200 gives 3, 1, 0, so \310; the top digit is
      // at most 3 since a byte is at most 255.
      output += static_cast<char>('0' + (byte >> 6));
      output += static_cast<char>('0' + ((byte >> 3) & 7));
      output += static_cast<char>('0' + (byte & 7));
    }
  }
  output += '"';
}

void AppendStringEscaped(std::string_view string, std::string& output) {
  output += '"';
  for (char c : string) {
    // The cast keeps chars above 0x7F from matching; they and control bytes such as 0x01 pass
    // through unchanged, unlike in AppendBufferAsString.
    if (const char* escape = escapeFor(static_cast<std::uint8_t>(c))) {
      output += escape;
    } else {
      output += c;
    }
  }
  output += '"';
}
