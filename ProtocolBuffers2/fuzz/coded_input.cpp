// Feeds arbitrary bytes to the coded input stream's readers and to the unknown-field parser.
//
// The whole input is parsed as unknown fields; whatever was read (also before a failure) must write
// out at its computed size and read back equal. Then the input drives the readers: byte 0 gives the
// number n of operation bytes that follow (mod 32), the rest is the stream's data, and the
// operations run in turn until one fails or a fixed budget is spent. The position must never move
// backwards or past the data. Failures of malformed input are platform::Exception and expected;
// anything else (another exception, a sanitizer report, a trap) is a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ProtocolBuffers2/PBCodedInputStream.h"
#include "ProtocolBuffers2/PBCodedOutputStream.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "platform/base/exception.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// A message that nests: odd length-delimited fields are nested messages, groups are nested groups,
// everything else is skipped.
struct NestingMessage {
  void mergeFromCodedInputStream(PBCodedInputStream& input, const PBExtensionRegistry*) {
    while (std::int32_t tag = input.readTag()) {
      const std::int32_t wireType = PBWireFormatGetTagWireType(tag);
      const std::int32_t number = PBWireFormatGetTagFieldNumber(tag);
      if (wireType == 2 && (number & 1)) {
        NestingMessage child;
        input.readMessage(child, nullptr);
      } else if (wireType == 3) {
        NestingMessage child;
        input.readGroup(number, child, nullptr);
      } else if (!input.skipField(tag)) {
        return;
      }
    }
  }
};

void parseUnknownFields(std::span<const std::uint8_t> bytes) {
  PBUnknownFieldSet set;
  try {
    set.mergeFromData(PBData::dataWithBytes(bytes));
  } catch (const platform::Exception&) {
    // Malformed input; what was read before stays and is checked below.
  }
  const auto written = set.data();
  require(written->length() == set.serializedSize());
  PBUnknownFieldSet again;
  again.mergeFromData(written);
  require(again.isEqual(set));
  require(set.copy()->isEqual(set));
  (void)PBTextFormatForUnknownFieldSet(&set, "");

  auto messageSet = std::make_shared<platform::Bytes>(set.serializedSizeAsMessageSet());
  PBCodedOutputStream output(messageSet);
  set.writeAsMessageSetTo(output);
  require(output.state().position == messageSet->size());
}

// One reader operation, chosen by the byte.
void runOperation(PBCodedInputStream& input, std::uint8_t operation, std::vector<std::uint64_t>& limits) {
  switch (operation % 27) {
    case 0: input.readTag(); break;
    case 1: if (input.lastTag() != 0) input.skipField(input.lastTag()); break;
    case 2: input.skipMessage(); break;
    case 3: input.readInt32(); break;
    case 4: input.readInt64(); break;
    case 5: input.readUInt32(); break;
    case 6: input.readUInt64(); break;
    case 7: input.readSInt32(); break;
    case 8: input.readSInt64(); break;
    case 9: input.readBool(); break;
    case 10: input.readEnum(); break;
    case 11: input.readFixed32(); break;
    case 12: input.readFixed64(); break;
    case 13: input.readSFixed32(); break;
    case 14: input.readSFixed64(); break;
    case 15: input.readFloat(); break;
    case 16: input.readDouble(); break;
    case 17: input.readString(); break;
    case 18: input.readData(); break;
    case 19: limits.push_back(input.pushLimit(input.readInt32())); break;
    case 20:
      if (!limits.empty()) {
        input.popLimit(limits.back());
        limits.pop_back();
      }
      break;
    case 21: {
      NestingMessage message;
      input.readMessage(message, nullptr);
      break;
    }
    case 22: {
      NestingMessage message;
      input.readGroup(PBWireFormatGetTagFieldNumber(input.lastTag()), message, nullptr);
      break;
    }
    case 23: {
      PBUnknownFieldSet set;
      input.readUnknownGroup(PBWireFormatGetTagFieldNumber(input.lastTag()), set);
      break;
    }
    case 24: PBReadRetainedString(input); break;
    case 25: PBReadRetainedData(input); break;
    default: input.checkLastTagWas(0); break;
  }
}

void runReaders(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::size_t count = std::min<std::size_t>(bytes[0] % 32, bytes.size() - 1);
  const auto operations = bytes.subspan(1, count);
  const auto data = bytes.subspan(1 + count);
  PBCodedInputStream input(PBData::dataWithBytes(data));
  std::vector<std::uint64_t> limits;
  std::uint64_t position = 0;
  const std::size_t budget = 64 + 4 * data.size();
  for (std::size_t step = 0; step < budget; ++step) {
    const std::uint8_t operation = operations.empty() ? static_cast<std::uint8_t>(step & 1) : operations[step % count];
    try {
      runOperation(input, operation, limits);
    } catch (const platform::Exception&) {
      require(input.position() >= position && input.position() <= data.size());
      return;
    }
    require(input.position() >= position && input.position() <= data.size());
    require(input.bytesUntilLimit() == PBCodedInputStream::kNoLimit ||
            input.position() + input.bytesUntilLimit() <= data.size());
    position = input.position();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  parseUnknownFields(bytes);
  runReaders(bytes);
  return 0;
}
