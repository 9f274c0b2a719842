// Feeds arbitrary bytes to the generated-message parser (a message of every field kind, a
// message-set message and one with required fields), without and with a registry of extensions.
//
// Whatever was read, also before a failure, must serialise at its computed size; reading those
// bytes again must give the same bytes; a copy and a merge into an empty message must write the
// same bytes; reading every field (which hands out empty children and arrays) must change nothing
// that is written. Failures of malformed input are platform::Exception and expected; anything
// else (another exception, a sanitizer report, a trap) is a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ProtocolBuffers2/PBExtensionField.h"
#include "ProtocolBuffers2/PBExtensionRegistry.h"
#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "ProtocolBuffers2/PBTextFormat.h"
#include "platform/base/exception.h"
#include "test_messages.pb.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Extensions of every kind on the message of every field kind and on the message-set message.
const PBExtensionDescription kExtensionRows[] = {
    {"Fuzz_int32", PBTypeInt32, "PBTTestAllTypes", 100, PBValueZero(), nullptr, 0, nullptr},
    {"Fuzz_string", PBTypeString, "PBTTestAllTypes", 101, PBValueZero(), nullptr, 0, nullptr},
    {"Fuzz_repeated", PBTypeFixed64, "PBTTestAllTypes", 102, PBValueZero(), nullptr, PBExtensionOptionRepeated, nullptr},
    {"Fuzz_packed", PBTypeSInt32, "PBTTestAllTypes", 103, PBValueZero(), nullptr,
     PBExtensionOptionRepeated | PBExtensionOptionPackable, nullptr},
    {"Fuzz_child", PBTypeMessage, "PBTTestAllTypes", 104, PBValueZero(), "PBTTestAllTypes", 0, nullptr},
    {"Fuzz_children", PBTypeMessage, "PBTTestAllTypes", 105, PBValueZero(), "PBTTestAllTypes_Child",
     PBExtensionOptionRepeated, nullptr},
    {"Fuzz_enum", PBTypeEnum, "PBTTestAllTypes", 106, PBValueZero(), nullptr, 0, "PBTColour"},
    {"Fuzz_item", PBTypeMessage, "PBTTestMessageSet", 4, PBValueZero(), "PBTTestAllTypes_Child",
     PBExtensionOptionMessageSetWireFormat, nullptr},
    {"Fuzz_nestedSet", PBTypeMessage, "PBTTestMessageSet", 5, PBValueZero(), "PBTTestMessageSet",
     PBExtensionOptionMessageSetWireFormat, nullptr},
};

const PBExtensionRegistry* fuzzRegistry() {
  static const std::shared_ptr<PBExtensionRegistry> registry = [] {
    PBTTestMessagesRoot::registerClasses();
    auto made = std::make_shared<PBExtensionRegistry>();
    for (const auto& row : kExtensionRows) made->addExtension(std::make_shared<PBExtensionField>(&row));
    return made;
  }();
  return registry.get();
}

template <class Message>
void check(std::span<const std::uint8_t> bytes, const PBExtensionRegistry* registry) {
  auto message = Message::message();
  try {
    message->mergeFromData(PBData::dataWithBytes(bytes), registry);
  } catch (const platform::Exception&) {
    // Malformed input; what was read before stays and is checked below.
  }
  std::optional<platform::Error> error;
  const auto parsed = Message::parseFromData(PBData::dataWithBytes(bytes), registry, error);
  require((parsed == nullptr) == error.has_value());
  (void)PBTextFormatForMessage(message.get());

  const auto written = message->data();
  require(written->length() == message->serializedSize());
  const auto again = Message::parseFromData(written, registry);
  require(again->data()->bytes() == written->bytes());
  require(message->copy()->data()->bytes() == written->bytes());
  auto merged = Message::message();
  merged->mergeFrom(*message);
  require(merged->data()->bytes() == written->bytes());
  (void)message->isInitialized();
  (void)message->isEqual(*again);

  for (const PBFieldDescriptor* field : message->messageDescriptor().fieldList()) (void)message->valueForField(*field);
  require(message->data()->bytes() == written->bytes());
  message->clear();
  require(message->data()->length() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check<PBTTestAllTypes>(bytes, nullptr);
  check<PBTTestMessageSet>(bytes, nullptr);
  check<PBTTestRequired>(bytes, nullptr);
  check<PBTTestAllTypes>(bytes, fuzzRegistry());
  check<PBTTestMessageSet>(bytes, fuzzRegistry());
  return 0;
}
