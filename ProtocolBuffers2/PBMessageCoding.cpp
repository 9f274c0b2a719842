/*
 * Archives a message as its serialised bytes under the coder's data key and merges them back,
 * reporting a missing key or a platform exception raised while parsing as false instead of letting
 * it propagate.
 */
#include "ProtocolBuffers2/PBMessageCoding.h"

#include "ProtocolBuffers2/PBData.h"
#include "platform/base/exception.h"

void PBEncodeMessageWithCoder(const PBGeneratedMessage& message, platform::KeyedEncoder& encoder) {
  encoder.encodeObject(platform::ArchiveObject(message.data()->bytes()), kPBCoderDataObjectKey);
}

bool PBMergeMessageFromCoder(PBGeneratedMessage& message, platform::KeyedDecoder& decoder) {
  std::optional<platform::Bytes> bytes = decoder.decodeDataForKey(kPBCoderDataObjectKey);
  if (!bytes) return false;
  try {
    message.mergeFromData(PBData::dataWithBytes(std::move(*bytes)), nullptr);
  } catch (const platform::Exception&) {
    return false;
  }
  return true;
}
