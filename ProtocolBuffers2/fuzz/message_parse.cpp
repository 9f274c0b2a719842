// Feeds arbitrary bytes to the generated-message parser (a message of every field kind, a
// message-set message and one with required fields).
//
// Whatever was read, also before a failure, must serialise at its computed size; reading those
// bytes again must give the same bytes; a copy and a merge into an empty message must write the
// same bytes; reading every field (which hands out empty children and arrays) must change nothing
// that is written. Failures of malformed input are platform::Exception and expected; anything
// else (another exception, a sanitizer report, a trap) is a fault.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "platform/base/exception.h"
#include "test_messages.pb.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

template <class Message>
void check(std::span<const std::uint8_t> bytes) {
  auto message = Message::message();
  try {
    message->mergeFromData(PBData::dataWithBytes(bytes));
  } catch (const platform::Exception&) {
    // Malformed input; what was read before stays and is checked below.
  }
  std::optional<platform::Error> error;
  const auto parsed = Message::parseFromData(PBData::dataWithBytes(bytes), error);
  require((parsed == nullptr) == error.has_value());

  const auto written = message->data();
  require(written->length() == message->serializedSize());
  const auto again = Message::parseFromData(written);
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
  check<PBTTestAllTypes>(bytes);
  check<PBTTestMessageSet>(bytes);
  check<PBTTestRequired>(bytes);
  return 0;
}
