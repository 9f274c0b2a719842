// Helpers for the generated-message tests: random messages of any class, filled through the
// accessors by name, and the protobuf text format of a message for `protoc --encode`.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "ProtocolBuffers2/PBSupport.h"

// Every choice is drawn from the one 64-bit Mersenne Twister seeded here, in a fixed order, so the
// same seed and the same sequence of calls give the same messages.
class RandomMessages {
 public:
  explicit RandomMessages(std::uint64_t seed) : random_(seed) {}

  // Sets each field with a chance of one in two; repeated fields get up to four elements and
  // sub-messages nest up to three levels. Floating-point values are never NaN (NaN is unequal to
  // itself), but may be infinite or -0.
  void fill(PBGeneratedMessage& message, int depth = 0) {
    for (const PBFieldDescriptor* field : message.messageDescriptor().fieldList()) {
      // The coin is tossed for every field, including message fields that the depth check then
      // skips, so the order of the field list fixes the sequence of draws.
      if (random_() % 2 != 0) continue;
      // The top message is filled at depth 0 and each child at depth + 1, so a message filled at
      // depth 3 gets no message fields at all.
      if (field->isMessage() && depth >= 3) continue;
      if (!field->isRepeated()) {
        message.setValueForField(*field, value(*field, depth));
        continue;
      }
      // The element type comes from the field type, e.g. sint32 gives Int32 and string or message
      // gives Object. This matches the variant alternative that value() returns, so append reaches
      // the right typed add.
      auto array = PBMutableArray::arrayWithValueType(PBArrayValueTypeForPBType(field->type()));
      // The count is 1 + draw % 4, from 1 to 4, so a repeated field that is set is never empty.
      const auto count = 1 + random_() % 4;
      for (std::uint64_t i = 0; i < count; ++i) append(*array, value(*field, depth));
      message.setValueForField(*field, array);
    }
  }

  // A full 64-bit draw is shifted right by 0 to 63 bits, so magnitudes are spread out. A shift of
  // 60 leaves at most 4 significant bits, while a shift of 0 keeps all 64, so small numbers come
  // up often.
  std::uint64_t bits() { return random_() >> (random_() % 64); }

 private:
  PBFieldValue value(const PBFieldDescriptor& field, int depth) {
    switch (field.type()) {
      case PBTypeBool: return random_() % 2 == 0;
      // Narrower integer kinds keep only the low bits through static_cast, e.g. bits() of
      // 4294967301 gives 5 for int32 and uint32.
      case PBTypeFixed32: case PBTypeUInt32: return static_cast<std::uint32_t>(bits());
      case PBTypeSFixed32: case PBTypeInt32: case PBTypeSInt32: return static_cast<std::int32_t>(bits());
      case PBTypeFixed64: case PBTypeUInt64: return bits();
      case PBTypeSFixed64: case PBTypeInt64: case PBTypeSInt64: return static_cast<std::int64_t>(bits());
      case PBTypeFloat: return static_cast<float>(floating());
      case PBTypeDouble: return floating();
      case PBTypeEnum: {
        // The index is drawn over the enum's declared values and that value's number is returned,
        // so only numbers the enum defines are produced.
        const auto& values = *field.enumDescriptor()->values();
        return static_cast<const PBEnumValueDescriptor&>(*values.objectAtIndex(random_() % values.count())).number();
      }
      case PBTypeString: return PBString::stringWithString(text());
      case PBTypeData: {
        // The data is 0 to 23 bytes long, with one draw per byte keeping its low 8 bits.
        platform::Bytes bytes(random_() % 24);
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random_());
        return PBData::dataWithBytes(std::move(bytes));
      }
      // Every other field type is built as a new instance of the field's message class. It is
      // filled one level deeper, which is where the depth check in fill stops the recursion.
      default: {
        auto child = field.msgClass()->newMessage();
        fill(*child, depth + 1);
        return child;
      }
    }
  }

  double floating() {
    // With one draw mod 8: 0 gives positive infinity, 1 gives -0.0, 2 gives a random int32 as a
    // double, and the other five cases give a random bit pattern.
    switch (random_() % 8) {
      case 0: return INFINITY;
      case 1: return -0.0;
      case 2: return static_cast<double>(static_cast<std::int32_t>(bits()));
      default: {
        double value;
        do {
          const std::uint64_t pattern = random_();
          std::memcpy(&value, &pattern, sizeof value);
        } while (std::isnan(value) || std::isnan(static_cast<float>(value)));
        // Half of these are rounded through float first, so double fields also get values that a
        // float holds exactly.
        return random_() % 2 ? value : static_cast<double>(static_cast<float>(value));
      }
    }
  }

  // The text is 0 to 11 pieces long, mixing plain characters with quote, apostrophe, backslash,
  // control bytes and escaped multi-byte sequences, so that the escaping in AppendProtocText is
  // exercised.
  std::string text() {
    static const char* const pieces[] = {"a", "Z", " ", "\"", "'", "\\", "\n", "\t", "\xC3\xA9", "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80", "~", "0", "\x01"};
    std::string result;
    const auto length = random_() % 12;
    for (std::uint64_t i = 0; i < length; ++i) result += pieces[random_() % std::size(pieces)];
    return result;
  }

  // This dispatches on the variant's held type to the matching typed add; every object pointer
  // goes to addObject. A monostate or a nested array adds nothing, and value() never produces
  // either.
  static void append(PBMutableArray& array, const PBFieldValue& value) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) array.addBool(v);
          else if constexpr (std::is_same_v<T, std::int32_t>) array.addInt32(v);
          else if constexpr (std::is_same_v<T, std::uint32_t>) array.addUInt32(v);
          else if constexpr (std::is_same_v<T, std::int64_t>) array.addInt64(v);
          else if constexpr (std::is_same_v<T, std::uint64_t>) array.addUInt64(v);
          else if constexpr (std::is_same_v<T, float>) array.addFloat(v);
          else if constexpr (std::is_same_v<T, double>) array.addDouble(v);
          else if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, std::shared_ptr<PBMutableArray>>)
            array.addObject(v);
        },
        value);
  }

  std::mt19937_64 random_;
};

// The protobuf text format of a message, as `protoc --encode` reads it.
inline void AppendProtocText(const PBGeneratedMessage& message, std::string& out) {
  // Quote, backslash, apostrophe, bytes below 0x20 and every byte from 0x7F up become three-digit
  // octal escapes, so the output is plain printable ASCII; e.g. a newline becomes \012 and byte
  // 0xC3 becomes \303.
  auto quoted = [&](const std::string& bytes) {
    out += '"';
    for (unsigned char c : bytes) {
      if (c == '"' || c == '\\' || c == '\'' || c < 0x20 || c >= 0x7F) {
        out += PBStringWithFormat("\\%03o", c);
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
  };
  // Infinities are spelled inf and -inf. Other values use 9 significant digits for float and 17
  // for double, enough for the text to read back to the same bits, e.g. the double 0.1 prints as
  // 0.10000000000000001.
  auto number = [&](double value, bool isFloat) {
    if (std::isinf(value)) {
      out += value < 0 ? "-inf" : "inf";
    } else {
      out += PBStringWithFormat(isFloat ? "%.9g" : "%.17g", value);
    }
  };
  // This writes one name and value followed by a space, and recurses into a brace block for
  // messages. Every other kind reads the variant alternative matching the field type with
  // std::get, which throws bad_variant_access if the value holds another alternative.
  auto element = [&](const PBFieldDescriptor& field, const PBFieldValue& value) {
    const std::string name = field.textFormatName().value_or("?");
    if (field.isMessage()) {
      out += name + " { ";
      AppendProtocText(*std::get<std::shared_ptr<PBGeneratedMessage>>(value), out);
      out += "} ";
      return;
    }
    out += name + ": ";
    switch (field.type()) {
      case PBTypeBool: out += std::get<bool>(value) ? "true" : "false"; break;
      case PBTypeFixed32: case PBTypeUInt32: out += std::to_string(std::get<std::uint32_t>(value)); break;
      case PBTypeSFixed32: case PBTypeInt32: case PBTypeSInt32: out += std::to_string(std::get<std::int32_t>(value)); break;
      case PBTypeFixed64: case PBTypeUInt64: out += std::to_string(std::get<std::uint64_t>(value)); break;
      case PBTypeSFixed64: case PBTypeInt64: case PBTypeSInt64: out += std::to_string(std::get<std::int64_t>(value)); break;
      case PBTypeFloat: number(std::get<float>(value), true); break;
      case PBTypeDouble: number(std::get<double>(value), false); break;
      case PBTypeEnum: out += *field.enumDescriptor()->textFormatNameForEnumValue(std::get<std::int32_t>(value)); break;
      case PBTypeString: quoted(std::get<std::shared_ptr<PBString>>(value)->value()); break;
      case PBTypeData: quoted(platform::stringFromBytes(std::get<std::shared_ptr<PBData>>(value)->bytes())); break;
      default: break;
    }
    out += " ";
  };
  for (const PBFieldDescriptor* field : message.messageDescriptor().fieldList()) {
    // Fields that report no value are left out entirely.
    if (!message.hasValueForField(*field)) continue;
    if (!field->isRepeated()) {
      element(*field, message.valueForField(*field));
      continue;
    }
    // A repeated field's value holds a PBMutableArray, and each element is written as its own
    // name: value pair.
    const auto& array = *std::get<std::shared_ptr<PBMutableArray>>(message.valueForField(*field));
    for (std::uint64_t i = 0; i < array.count(); ++i) {
      switch (array.valueType()) {
        // Object arrays hold messages, strings or data, and the field decides the cast; any object
        // field that is neither a message nor a string is taken as data.
        case PBArrayValueTypeObject: {
          const PBObjectRef& object = array.objectAtIndex(i);
          if (field->isMessage()) element(*field, std::static_pointer_cast<PBGeneratedMessage>(object));
          else if (field->type() == PBTypeString) element(*field, std::static_pointer_cast<PBString>(object));
          else element(*field, std::static_pointer_cast<PBData>(object));
          break;
        }
        case PBArrayValueTypeBool: element(*field, array.boolAtIndex(i)); break;
        case PBArrayValueTypeInt32: element(*field, array.int32AtIndex(i)); break;
        case PBArrayValueTypeUInt32: element(*field, array.uint32AtIndex(i)); break;
        case PBArrayValueTypeInt64: element(*field, array.int64AtIndex(i)); break;
        case PBArrayValueTypeUInt64: element(*field, array.uint64AtIndex(i)); break;
        case PBArrayValueTypeFloat: element(*field, array.floatAtIndex(i)); break;
        case PBArrayValueTypeDouble: element(*field, array.doubleAtIndex(i)); break;
      }
    }
  }
}
