/*
 * Reads protocol-buffer wire data from one in-memory PBData: varints, little-endian fixed-width
 * values, length-prefixed strings and bytes, and skipped fields. All reads share state_, a
 * position within the data bounded by a current limit. pushLimit or beginMessage narrows that
 * limit to a nested section and returns the old one, which popLimit or endMessage must restore,
 * innermost first. recursionDepth_ counts open messages and groups and stops parsing at
 * kRecursionLimit. Short, over-long or malformed input raises NSParseErrorException, and the free
 * functions reach into state_ directly for the same checks.
 */
#include "ProtocolBuffers2/PBCodedInputStream.h"

#include <string_view>

#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBUtilities.h"
#include "platform/base/assert.h"

namespace {

// Input that ends early, or a section that claims bytes it does not have.
[[noreturn]] void raiseTruncated() { PBRaise("NSParseErrorException", ""); }

}  // namespace

PBCodedInputStream::PBCodedInputStream(std::shared_ptr<PBData> data) : buffer_(std::move(data)) {
  PLATFORM_ASSERT(buffer_ != nullptr, "A coded input stream needs data");
  // The whole data is in memory from the start: the position is 0 and there is no limit until a
  // section pushes one.
  state_ = {buffer_->data(), buffer_->length(), 0, kNoLimit};
}

// Before `count` bytes are taken: past the end of the data fails with the position unchanged; past
// the current limit (but inside the data) first moves the position to the limit, then fails. The
// position is never above the limit, so neither subtraction can wrap.
void PBCodedInputStream::checkSpan(std::uint64_t count) {
  // Written as subtractions from the remaining space, not position plus count, so a huge count
  // cannot overflow. With 10 bytes, position 8 and limit 9, a count of 3 fails here with the
  // position still 8, while a count of 2 passes, moves the position to 9 and fails on the limit.
  if (count > state_.bufferSize - state_.bufferPos) raiseTruncated();
  if (state_.currentLimit < state_.bufferPos) raiseTruncated();  // a limit restored out of order
  if (count > state_.currentLimit - state_.bufferPos) {
    state_.bufferPos = state_.currentLimit;
    raiseTruncated();
  }
}

std::uint8_t PBCodedInputStream::readRawByte() {
  checkSpan(1);
  return state_.bytes[state_.bufferPos++];
}

// Bytes that can be taken without a span check: up to the end of the data and of the limit.
std::uint64_t PBCodedInputStream::bytesAvailable() const {
  const std::uint64_t end = state_.currentLimit < state_.bufferSize ? state_.currentLimit : state_.bufferSize;
  return end > state_.bufferPos ? end - state_.bufferPos : 0;
}

std::uint32_t PBCodedInputStream::readRawVarint32Slow() {
  // Ten bytes is the longest varint, so with that many in reach no byte needs its own span check;
  // otherwise the byte-by-byte path below checks each one.
  if (bytesAvailable() >= 10) {
    // Ten bytes are there: the same decoding without a check per byte.
    const std::uint8_t* p = state_.bytes + state_.bufferPos;
    std::uint32_t result = p[0];
    if (result < 0x80) {
      state_.bufferPos += 1;
      return result;
    }
    result &= 0x7F;
    for (int i = 1; i < 5; ++i) {
      const std::uint32_t byte = p[i];
      // Bytes one to three add seven bits each; the fifth byte (i = 4) lands at bit 28, and its
      // bits above 31 fall off the 32-bit result. For example 0xAC 0x02 gives 0x2C | 2 << 7 = 300
      // and moves the position by two.
      result |= (byte & (i < 4 ? 0x7Fu : 0xFFu)) << (7 * i);
      if (byte < 0x80) {
        state_.bufferPos += static_cast<std::uint64_t>(i) + 1;
        return result;
      }
    }
    // Bytes five to nine add nothing to a 32-bit value, but they are still consumed up to the
    // first one without its high bit.
    for (int i = 5; i < 10; ++i) {
      if (p[i] < 0x80) {
        state_.bufferPos += static_cast<std::uint64_t>(i) + 1;
        return result;
      }
    }
    // Ten bytes with the high bit set: the position moves past them before the error.
    state_.bufferPos += 10;
    PBRaise("NSParseErrorException", "Unable to read varint32");
  }
  // Fewer than ten bytes are in reach: the same decoding, with each byte taken through readRawByte
  // so that a short input raises at the missing byte.
  std::uint32_t byte = readRawByte();
  if (byte < 0x80) return byte;
  std::uint32_t result = byte & 0x7F;
  byte = readRawByte();
  if (byte < 0x80) return result | (byte << 7);
  result |= (byte & 0x7F) << 7;
  byte = readRawByte();
  if (byte < 0x80) return result | (byte << 14);
  result |= (byte & 0x7F) << 14;
  byte = readRawByte();
  if (byte < 0x80) return result | (byte << 21);
  result |= (byte & 0x7F) << 21;
  byte = readRawByte();
  result |= byte << 28;  // bits 28 to 31; the rest of this byte is dropped
  if (byte < 0x80) return result;
  // A negative value written as a ten-byte 64-bit varint: drop the upper bytes.
  for (int i = 0; i < 5; ++i) {
    if (readRawByte() < 0x80) return result;
  }
  PBRaise("NSParseErrorException", "Unable to read varint32");
}

std::uint64_t PBCodedInputStream::readRawVarint64Slow() {
  if (bytesAvailable() >= 10) {
    const std::uint8_t* p = state_.bytes + state_.bufferPos;
    std::uint64_t result = 0;
    for (int i = 0; i < 10; ++i) {
      const std::uint8_t byte = p[i];
      // At i = 9 the shift is 63, so only the lowest bit of the tenth byte survives.
      result |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
      if (byte < 0x80) {
        state_.bufferPos += static_cast<std::uint64_t>(i) + 1;
        return result;
      }
    }
    state_.bufferPos += 10;
    PBRaise("NSParseErrorException", "Unable to read varint64");
  }
  std::uint64_t result = 0;
  // Shifts 0, 7, ..., 63 allow ten bytes at most, as in the fast path.
  for (int shift = 0; shift < 64; shift += 7) {
    const std::uint8_t byte = readRawByte();
    result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return result;
  }
  PBRaise("NSParseErrorException", "Unable to read varint64");
}

std::uint32_t PBCodedInputStream::readRawLittleEndian32() {
  checkSpan(4);
  const std::uint8_t* p = state_.bytes + state_.bufferPos;
  state_.bufferPos += 4;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint64_t PBCodedInputStream::readRawLittleEndian64() {
  checkSpan(8);
  const std::uint8_t* p = state_.bytes + state_.bufferPos;
  state_.bufferPos += 8;
  std::uint64_t value = 0;
  // Built from the last byte down, so p[0] ends in the lowest eight bits; bytes 01 00 00 00 00 00
  // 00 00 give 1.
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::uint64_t PBCodedInputStream::readLength() {
  // Read as signed: a varint of 2^31 or more turns negative and is refused as truncated input
  // rather than taken as a huge length.
  const auto length = static_cast<std::int32_t>(readRawVarint32());
  if (length < 0) raiseTruncated();
  return static_cast<std::uint64_t>(length);
}

// ---- plain functions ----

void PBCodedInputStream::raiseInvalidTag() { PBRaise("NSParseErrorException", PBStringWithFormat("Invalid last tag %d", 0)); }

std::shared_ptr<PBString> PBReadRetainedString(PBCodedInputStream& stream) {
  const std::uint64_t length = stream.readLength();
  // A zero length touches no bytes and returns the shared empty string.
  if (length == 0) return PBEmptyString();
  stream.checkSpan(length);
  const std::string_view bytes(reinterpret_cast<const char*>(stream.state_.bytes + stream.state_.bufferPos),
                               length);
  // Reading such bytes as "" would lose them and still count the field as set.
  if (!PBIsValidUTF8(bytes)) PBRaise("NSParseErrorException", "String is not valid UTF-8");
  // The position moves only after the UTF-8 check, so a refused string leaves it at the start of
  // its bytes.
  stream.state_.bufferPos += length;
  return std::make_shared<PBString>(std::string(bytes));
}

std::shared_ptr<PBData> PBReadRetainedData(PBCodedInputStream& stream) {
  const std::uint64_t length = stream.readLength();
  // A zero length passes the span check and yields empty data.
  stream.checkSpan(length);
  const std::uint8_t* start = stream.state_.bytes + stream.state_.bufferPos;
  stream.state_.bufferPos += length;
  return std::make_shared<PBData>(platform::Bytes(start, start + length));
}

std::uint64_t PBPushLimit(PBCodedInputStream& stream, std::int64_t byteLimit) {
  if (byteLimit < 0) raiseTruncated();
  PBInputBufferState& state = stream.state_;
  const std::uint64_t oldLimit = state.currentLimit;
  // The new limit is absolute: position plus the section's length. With position 5, no limit and
  // 20 bytes of data, a byteLimit of 10 gives 15 and returns the no-limit value for the caller to
  // restore. A negative length counts as malformed input, while a limit past the enclosing one
  // raises NSInvalidArgumentException.
  const std::uint64_t newLimit = state.bufferPos + static_cast<std::uint64_t>(byteLimit);
  if (newLimit > oldLimit) {
    PBRaise("NSInvalidArgumentException", PBStringWithFormat("byteLimit > oldLimit: %ld > %ld",
                                                             static_cast<long>(newLimit), static_cast<long>(oldLimit)));
  }
  // A section that claims to run past the end of the data is malformed, not read up to the end.
  if (newLimit > state.bufferSize) raiseTruncated();
  state.currentLimit = newLimit;
  return oldLimit;
}

// Restores without checks, so the value must come from the matching push, innermost first; a limit
// below the position is caught by checkSpan's second test.
void PBPopLimit(PBCodedInputStream& stream, std::uint64_t oldLimit) { stream.state_.currentLimit = oldLimit; }

// ---- methods ----

std::int32_t PBCodedInputStream::readTag() { return PBReadTag(*this); }

void PBCodedInputStream::checkLastTagWas(std::int32_t value) {
  // lastTag_ must equal the expected tag exactly, e.g. 0 at the end of a message or an end-group
  // tag for a group.
  if (lastTag_ != value) {
    PBRaise("NSParseErrorException", PBStringWithFormat("Last tag: %d should be %d", lastTag_, value));
  }
}

void PBCodedInputStream::checkRecursionDepth() const {
  // Checked before each increment, so nesting stops once kRecursionLimit levels are open.
  if (recursionDepth_ >= kRecursionLimit) {
    PBRaise("NSParseErrorException", PBStringWithFormat("recursionDepth(%ld) >= %ld", static_cast<long>(recursionDepth_),
                                                        static_cast<long>(kRecursionLimit)));
  }
}

bool PBCodedInputStream::skipField(std::int32_t tag) {
  // Wire types are 0 varint, 1 eight fixed bytes, 2 length-prefixed, 3 group start, 4 group end
  // and 5 four fixed bytes; 6 and 7 raise.
  switch (PBWireFormatGetTagWireType(tag)) {
    case 0:
      // readRawVarint32 consumes up to ten bytes, so a 64-bit varint is skipped whole.
      readRawVarint32();
      return true;
    case 1:
      checkSpan(8);
      state_.bufferPos += 8;
      return true;
    case 2: {
      const std::uint64_t length = readLength();
      checkSpan(length);
      state_.bufferPos += length;
      return true;
    }
    case 3:
      checkRecursionDepth();
      ++recursionDepth_;
      skipMessage();
      // The group must close with the same field number and wire type 4: a start tag 0x1B (field
      // 3, type 3) expects 0x1C.
      checkLastTagWas(static_cast<std::int32_t>((static_cast<std::uint32_t>(tag) & ~7u) | 4u));
      --recursionDepth_;
      return true;
    case 4:
      // An end-group tag ends the enclosing group; returning false stops skipMessage there,
      // leaving that tag for the caller to check.
      return false;
    case 5:
      checkSpan(4);
      state_.bufferPos += 4;
      return true;
    default:
      PBRaise("NSParseErrorException", PBStringWithFormat("Invalid tag %d", tag));
  }
}

void PBCodedInputStream::skipMessage() {
  while (true) {
    const std::int32_t tag = readTag();
    if (tag == 0 || !skipField(tag)) return;
  }
}

double PBCodedInputStream::readDouble() {
  return PBConvertInt64ToDouble(static_cast<std::int64_t>(readRawLittleEndian64()));
}
float PBCodedInputStream::readFloat() {
  return PBConvertInt32ToFloat(static_cast<std::int32_t>(readRawLittleEndian32()));
}
std::uint64_t PBCodedInputStream::readFixed64() { return readRawLittleEndian64(); }
std::uint32_t PBCodedInputStream::readFixed32() { return readRawLittleEndian32(); }
std::shared_ptr<PBString> PBCodedInputStream::readString() { return PBReadRetainedString(*this); }
std::shared_ptr<PBData> PBCodedInputStream::readData() { return PBReadRetainedData(*this); }
std::int32_t PBCodedInputStream::readSFixed32() { return static_cast<std::int32_t>(readRawLittleEndian32()); }
std::int64_t PBCodedInputStream::readSFixed64() { return static_cast<std::int64_t>(readRawLittleEndian64()); }

std::uint64_t PBCodedInputStream::beginMessage() {
  // The depth is checked before the limit is pushed, so a refusal leaves both unchanged, and a
  // negative length is refused by PBPushLimit. The returned old limit must be handed to
  // endMessage.
  const auto length = static_cast<std::int32_t>(readRawVarint32());
  checkRecursionDepth();
  const std::uint64_t oldLimit = PBPushLimit(*this, length);
  ++recursionDepth_;
  return oldLimit;
}

void PBCodedInputStream::endMessage(std::uint64_t oldLimit) {
  // The message must have ended with last tag 0, not on an end-group tag; the depth and limit are
  // restored only after that check passes.
  checkLastTagWas(0);
  --recursionDepth_;
  PBPopLimit(*this, oldLimit);
}

// Groups carry no length, so no limit is pushed; their end is found by the end-group tag that
// endGroup checks.
void PBCodedInputStream::beginGroup() {
  checkRecursionDepth();
  ++recursionDepth_;
}

void PBCodedInputStream::endGroup(std::int32_t fieldNumber) {
  checkLastTagWas(static_cast<std::int32_t>(PBWireFormatMakeTag(static_cast<std::uint32_t>(fieldNumber), 4)));
  --recursionDepth_;
}

// builder reads the group's fields, then endGroup requires the last tag to be this field number's
// end-group tag.
void PBCodedInputStream::readUnknownGroup(std::int32_t fieldNumber, PBUnknownFieldSet& builder) {
  beginGroup();
  builder.mergeFromCodedInputStream(*this);
  endGroup(fieldNumber);
}

std::uint64_t PBCodedInputStream::pushLimit(std::int64_t byteLimit) { return PBPushLimit(*this, byteLimit); }
void PBCodedInputStream::popLimit(std::uint64_t oldLimit) { PBPopLimit(*this, oldLimit); }

std::uint64_t PBCodedInputStream::bytesUntilLimit() const {
  // With no limit, the no-limit value itself comes back rather than the count of bytes left in the
  // data.
  if (state_.currentLimit == kNoLimit) return kNoLimit;
  return state_.currentLimit - state_.bufferPos;
}

bool PBCodedInputStream::isAtEnd() const { return PBIsAtEnd(*this); }
