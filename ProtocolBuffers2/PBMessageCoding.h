// Secure coding of generated messages in keyed archives: a message encodes itself as its
// serialised bytes (the coder's data object) and decodes by parsing them into a new, empty message.
// Bytes that do not parse make the decode yield nothing, so the unarchiving fails as a whole.
//
// Register a class once (any thread; a later registration of the same class replaces it) before
// archiving or unarchiving it; allow it on unarchiving by its class name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "platform/base/keyed_archive.h"

// The key under which the coder keeps its data object.
inline constexpr const char* kPBCoderDataObjectKey = "NS.data";

// encodeWithCoder: the message's bytes as the coder's data object.
void PBEncodeMessageWithCoder(const PBGeneratedMessage& message, platform::KeyedEncoder& encoder);
// initWithCoder: merges the coder's data object into `message`; false when it is missing or does
// not parse (the message may then hold part of it and must be dropped).
bool PBMergeMessageFromCoder(PBGeneratedMessage& message, platform::KeyedDecoder& decoder);

// Makes the generated class T archivable under its class name.
template <class T>
void PBRegisterArchivableMessageClass() {
  platform::registerArchivableClass<T>(
      T::message()->className(),
      [](const T& message, platform::KeyedEncoder& encoder) { PBEncodeMessageWithCoder(message, encoder); },
      [](platform::KeyedDecoder& decoder) -> std::shared_ptr<T> {
        auto message = T::message();
        if (!PBMergeMessageFromCoder(*message, decoder)) return nullptr;
        return message;
      },
      {"PBGeneratedMessage", "PBRootObject", "NSObject"});
}
