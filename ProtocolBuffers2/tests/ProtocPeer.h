// Debian's protoc as an outside oracle of the wire format: it decodes our bytes and encodes text
// for our reader. Only the command-line program is used. A missing or failing protoc throws
// std::runtime_error with a clear text, so the calling test fails instead of passing silently.
#pragma once

#include <string>

#include "platform/base/bytes.h"

// `protoc --decode_raw` of the bytes: the fields as protoc sees them, without a schema.
std::string ProtocDecodeRaw(const platform::Bytes& bytes);
// `protoc --decode=<messageType> peer.proto` of the bytes.
std::string ProtocDecode(const std::string& messageType, const platform::Bytes& bytes);
// `protoc --encode=<messageType> peer.proto` of the text.
platform::Bytes ProtocEncode(const std::string& messageType, const std::string& text);
