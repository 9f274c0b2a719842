// Reads the protocol-buffers wire format from one in-memory byte string: tags, varints, zig-zag
// values, fixed-width numbers, strings, byte strings, nested messages and groups, under length
// limits and a nesting limit of 64. Malformed input raises platform::Exception
// ("NSParseErrorException", or "NSInvalidArgumentException" for a section that claims to run past
// its enclosing one); a read never goes outside the data and the position never moves backwards.
#pragma once

#include <cstdint>
#include <memory>

#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBString.h"
#include "ProtocolBuffers2/PBWireFormat.h"

class PBExtensionRegistry;
class PBUnknownFieldSet;

struct PBInputBufferState {
  const std::uint8_t* bytes;
  std::uint64_t bufferSize;
  std::uint64_t bufferPos;
  std::uint64_t currentLimit;  // end of the current length-delimited section; all ones: no limit
};

class PBCodedInputStream {
 public:
  static constexpr std::uint64_t kNoLimit = UINT64_MAX;
  static constexpr std::uint64_t kRecursionLimit = 64;

  explicit PBCodedInputStream(std::shared_ptr<PBData> data);
  static PBCodedInputStream streamWithData(std::shared_ptr<PBData> data) {
    return PBCodedInputStream(std::move(data));
  }

  // The next tag; 0 at the end of the data or of the current limit.
  std::int32_t readTag();
  // Raises "Last tag: %d should be %d" unless the last tag read equals `value`.
  void checkLastTagWas(std::int32_t value);
  // Skips the field the tag starts; false only for an end-of-group tag.
  bool skipField(std::int32_t tag);
  // Skips fields up to the end, an end-of-group tag or tag 0.
  void skipMessage();

  double readDouble();
  float readFloat();
  std::uint64_t readUInt64() { return readRawVarint64(); }
  std::int64_t readInt64() { return static_cast<std::int64_t>(readRawVarint64()); }
  std::int32_t readInt32() { return static_cast<std::int32_t>(readRawVarint32()); }
  std::uint64_t readFixed64();
  std::uint32_t readFixed32();
  bool readBool() { return readRawVarint32() != 0; }
  std::shared_ptr<PBString> readString();
  std::shared_ptr<PBData> readData();
  std::uint32_t readUInt32() { return readRawVarint32(); }
  std::int32_t readEnum() { return static_cast<std::int32_t>(readRawVarint32()); }
  std::int32_t readSFixed32();
  std::int64_t readSFixed64();
  std::int32_t readSInt32() { return PBDecodeZigZag32(readRawVarint32()); }
  std::int64_t readSInt64() { return PBDecodeZigZag64(readRawVarint64()); }

  // A length-prefixed nested message: the message merges its fields from this stream
  // (`mergeFromCodedInputStream(stream, registry)`) and must end exactly at the length.
  template <class Message>
  void readMessage(Message& message, const PBExtensionRegistry* extensionRegistry) {
    const std::uint64_t oldLimit = beginMessage();
    message.mergeFromCodedInputStream(*this, extensionRegistry);
    endMessage(oldLimit);
  }

  // A group of the given field number: the message merges fields up to the matching end-of-group tag.
  template <class Message>
  void readGroup(std::int32_t fieldNumber, Message& builder, const PBExtensionRegistry* extensionRegistry) {
    beginGroup();
    builder.mergeFromCodedInputStream(*this, extensionRegistry);
    endGroup(fieldNumber);
  }

  // The same for an unknown-field set, which reads without a registry.
  void readUnknownGroup(std::int32_t fieldNumber, PBUnknownFieldSet& builder);

  // Sets a limit `byteLimit` bytes ahead and returns the previous one.
  std::uint64_t pushLimit(std::int64_t byteLimit);
  void popLimit(std::uint64_t oldLimit);
  // Bytes left before the current limit; all ones without one.
  std::uint64_t bytesUntilLimit() const;
  std::uint64_t position() const { return state_.bufferPos; }
  bool isAtEnd() const;

  std::int32_t lastTag() const { return lastTag_; }
  std::uint64_t recursionDepth() const { return recursionDepth_; }
  // A stream over bytes nested in another stream's message (a message-set item) starts one level
  // below it, so that nesting through such streams meets the same limit.
  void enterNestedStreamOf(const PBCodedInputStream& outer) {
    recursionDepth_ = outer.recursionDepth_;
    checkRecursionDepth();
    ++recursionDepth_;
  }

 private:
  std::uint8_t readRawByte();
  std::uint64_t bytesAvailable() const;
  // A one-byte varint is read here; longer ones, and every failure, by the out-of-line readers.
  std::uint32_t readRawVarint32() {
    const std::uint64_t pos = state_.bufferPos;
    if (pos < state_.bufferSize && pos < state_.currentLimit && state_.bytes[pos] < 0x80) {
      state_.bufferPos = pos + 1;
      return state_.bytes[pos];
    }
    return readRawVarint32Slow();
  }
  std::uint64_t readRawVarint64() {
    const std::uint64_t pos = state_.bufferPos;
    if (pos < state_.bufferSize && pos < state_.currentLimit && state_.bytes[pos] < 0x80) {
      state_.bufferPos = pos + 1;
      return state_.bytes[pos];
    }
    return readRawVarint64Slow();
  }
  std::uint32_t readRawVarint32Slow();
  std::uint64_t readRawVarint64Slow();
  [[noreturn]] static void raiseInvalidTag();
  std::uint32_t readRawLittleEndian32();
  std::uint64_t readRawLittleEndian64();
  // A length prefix; a negative one is malformed input.
  std::uint64_t readLength();
  // Makes sure `count` bytes can be taken at the position (see the .cpp for the two limits).
  void checkSpan(std::uint64_t count);
  void checkRecursionDepth() const;
  std::uint64_t beginMessage();
  void endMessage(std::uint64_t oldLimit);
  void beginGroup();
  void endGroup(std::int32_t fieldNumber);

  std::shared_ptr<PBData> buffer_;
  PBInputBufferState state_;
  std::int32_t lastTag_ = 0;
  std::uint64_t recursionDepth_ = 0;

  friend std::int32_t PBReadTag(PBCodedInputStream& stream);
  friend bool PBIsAtEnd(const PBCodedInputStream& stream);
  friend std::shared_ptr<PBString> PBReadRetainedString(PBCodedInputStream& stream);
  friend std::shared_ptr<PBData> PBReadRetainedData(PBCodedInputStream& stream);
  friend std::uint64_t PBPushLimit(PBCodedInputStream& stream, std::int64_t byteLimit);
  friend void PBPopLimit(PBCodedInputStream& stream, std::uint64_t oldLimit);
};

// The plain functions the message parser calls directly.
inline bool PBIsAtEnd(const PBCodedInputStream& stream) {
  return stream.state_.bufferPos == stream.state_.bufferSize || stream.state_.bufferPos == stream.state_.currentLimit;
}
inline std::int32_t PBReadTag(PBCodedInputStream& stream) {
  if (PBIsAtEnd(stream)) {
    stream.lastTag_ = 0;
    return 0;
  }
  stream.lastTag_ = static_cast<std::int32_t>(stream.readRawVarint32());
  if (stream.lastTag_ == 0) PBCodedInputStream::raiseInvalidTag();
  return stream.lastTag_;
}
// A length-prefixed UTF-8 string; bytes that are not valid UTF-8 raise NSParseErrorException
// "String is not valid UTF-8", with the position left after the length.
std::shared_ptr<PBString> PBReadRetainedString(PBCodedInputStream& stream);
// A length-prefixed byte string, copied out of the input.
std::shared_ptr<PBData> PBReadRetainedData(PBCodedInputStream& stream);
// A negative limit, or one past the end of the data, is malformed input ("NSParseErrorException");
// one past the enclosing limit raises "NSInvalidArgumentException".
std::uint64_t PBPushLimit(PBCodedInputStream& stream, std::int64_t byteLimit);
void PBPopLimit(PBCodedInputStream& stream, std::uint64_t oldLimit);
