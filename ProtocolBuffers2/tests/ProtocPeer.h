// Debian's protoc as an outside oracle of the wire format: it decodes our bytes and encodes text
// for our reader. Only the command-line program is used. A missing or failing protoc throws
// std::runtime_error with a clear text, so the calling test fails instead of passing silently.
#pragma once

#include <string>

#include "platform/base/bytes.h"

// `protoc --decode_raw` of the bytes: the fields as protoc sees them, without a schema.
std::string ProtocDecodeRaw(const platform::Bytes& bytes);
// `protoc --decode=<messageType> <schema>` of the bytes, the schema in tests/data (or at an absolute path).
std::string ProtocDecode(const std::string& messageType, const platform::Bytes& bytes,
                         const std::string& schema = "peer.proto");
// `protoc --encode=<messageType> <schema>` of the text.
platform::Bytes ProtocEncode(const std::string& messageType, const std::string& text,
                             const std::string& schema = "peer.proto");
