// Generated messages against protoc on the same schema: random messages round-trip through our
// runtime, protoc's encoding of them parses equal with ours, and protoc decodes our bytes to the
// same text as its own.
#include <gtest/gtest.h>

#include <vector>

#include "MessageTestSupport.h"
#include "ProtocPeer.h"
#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "TestSupport.h"
#include "test_messages.pb.h"

namespace {

constexpr const char* kSchema = "test_messages.pbschema";
constexpr int kMessages = 10000;
constexpr int kBatch = 2500;  // messages per protoc run

std::vector<std::shared_ptr<PBTTestAllTypes>> randomMessages(int count, std::uint64_t seed) {
  RandomMessages random(seed);
  std::vector<std::shared_ptr<PBTTestAllTypes>> messages;
  for (int i = 0; i < count; ++i) {
    auto message = PBTTestAllTypes::message();
    random.fill(*message);
    messages.push_back(std::move(message));
  }
  return messages;
}

// Whether a message holds an enum value that our runtime writes in five bytes and protoc in ten.
bool hasNegativeEnum(const PBTTestAllTypes& message) {
  if (message.hasColour() && message.colour() < 0) return true;
  for (const auto& array : {message.repeatedColourArray(), message.packedColourArray()}) {
    for (std::uint64_t i = 0; i < array->count(); ++i)
      if (array->int32AtIndex(i) < 0) return true;
  }
  return false;
}

TEST(PBMessageProtoc, RandomMessagesRoundTrip) {
  const auto messages = randomMessages(kMessages, 1);
  for (const auto& message : messages) {
    const auto data = message->data();
    ASSERT_EQ(data->length(), message->serializedSize());
    const auto parsed = PBTTestAllTypes::parseFromData(data);
    ASSERT_TRUE(parsed->isEqual(*message));
    ASSERT_EQ(parsed->data()->bytes(), data->bytes());
    ASSERT_TRUE(message->copy()->isEqual(*message));
  }
}

TEST(PBMessageProtoc, ProtocAndOurRuntimeAgreeOnRandomMessages) {
  const auto messages = randomMessages(kMessages, 1);
  int identical = 0;
  for (int start = 0; start < kMessages; start += kBatch) {
    auto batch = PBTTestBatch::message();
    std::string text;
    for (int i = start; i < start + kBatch; ++i) {
      batch->messagesArray()->addObject(messages[i]);
      text += "messages { ";
      AppendProtocText(*messages[i], text);
      text += "}\n";
    }

    // protoc's encoding parses equal with ours, message by message.
    const platform::Bytes encoded = ProtocEncode("vell.pbtest.TestBatch", text, kSchema);
    const auto parsed = PBTTestBatch::parseFromData(PBData::dataWithBytes(encoded));
    ASSERT_EQ(parsed->messagesArray()->count(), static_cast<std::uint64_t>(kBatch));
    for (int i = 0; i < kBatch; ++i) {
      ASSERT_TRUE(parsed->messagesArray()->objectAtIndex(i)->isEqual(*messages[start + i])) << "message " << start + i;
    }

    // protoc decodes our bytes to the text it decodes its own bytes to.
    const auto ours = batch->data();
    ASSERT_EQ(ProtocDecode("vell.pbtest.TestBatch", ours->bytes(), kSchema),
              ProtocDecode("vell.pbtest.TestBatch", encoded, kSchema));

    // Byte for byte, but for negative enum values (five bytes here, ten in protoc).
    PBUnknownFieldSet raw;
    raw.mergeFromData(PBData::dataWithBytes(encoded));
    const PBArray& protocMessages = *raw.getField(1)->lengthDelimitedList();
    for (int i = 0; i < kBatch; ++i) {
      if (hasNegativeEnum(*messages[start + i])) continue;
      ASSERT_EQ(static_cast<const PBData&>(*protocMessages.objectAtIndex(i)).bytes(), messages[start + i]->data()->bytes())
          << "message " << start + i;
      ++identical;
    }
  }
  EXPECT_GT(identical, kMessages / 2);
}

TEST(PBMessageProtoc, AnOlderReaderPassesFieldsItDoesNotKnowThrough) {
  const auto messages = randomMessages(50, 7);
  auto batch = PBTTestBatch::message();
  auto older = PBMutableArray::arrayWithValueType(PBArrayValueTypeObject);
  for (const auto& message : messages) {
    batch->messagesArray()->addObject(message);
    // Read by a message that knows only fields 1 and 19, then written again.
    const auto few = PBTTestFewFields::parseFromData(message->data());
    older->addObject(PBData::dataWithBytes(few->data()->bytes()));
  }
  // The rewritten bytes, as a batch: field 1 of TestBatch, one message each.
  PBUnknownFieldSet rewritten;
  auto field = std::make_shared<PBMutableField>(1);
  for (std::uint64_t i = 0; i < older->count(); ++i)
    field->addLengthDelimited(std::static_pointer_cast<PBData>(older->objectAtIndex(i)));
  rewritten.addField(field);
  EXPECT_EQ(ProtocDecode("vell.pbtest.TestBatch", rewritten.data()->bytes(), kSchema),
            ProtocDecode("vell.pbtest.TestBatch", batch->data()->bytes(), kSchema));
}

TEST(PBMessageProtoc, ProtocReadsOurMessageSetItems) {
  const auto set = PBTTestMessageSet::parseFromData(HexData("0b 10 96 01 1a 03 08 96 01 0c  0b 1a 00 10 05 0c"));
  EXPECT_EQ(ProtocDecodeRaw(set->data()->bytes()), "1 {\n  2: 5\n  3: \"\"\n}\n1 {\n  2: 150\n  3 {\n    1: 150\n  }\n}\n");
}

}  // namespace
