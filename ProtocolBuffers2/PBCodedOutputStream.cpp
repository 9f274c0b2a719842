/*
 * Implements the coded output stream in two layers. The plain PB* writers work on a
 * PBOutputBufferState and send every byte through PBWriteRawByte. When the buffer is full,
 * PBWriteRawByte calls PBRefreshBuffer, which hands the buffer to the output stream or raises when
 * there is none. The class methods share the single state_ with those writers: each tagged writer
 * writes its tag and then its untagged form, and the repeated writers loop over a PBArray, either
 * directly or through writeRepeated. The constructors open the output stream, and the destructor
 * flushes the remaining bytes and then closes it.
 */
#include "ProtocolBuffers2/PBCodedOutputStream.h"

#include <unistd.h>

#include <cstring>

#include "ProtocolBuffers2/PBString.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBUnknownFieldSet.h"
#include "ProtocolBuffers2/PBWireFormat.h"
#include "ProtocolBuffers2/PBWireSizes.h"
#include "platform/base/assert.h"

namespace {

// Wire types passed as the format to writeTag, which puts them in the low three bits of a tag.
constexpr std::int32_t kWireTypeVarint = 0;
constexpr std::int32_t kWireTypeFixed64 = 1;
constexpr std::int32_t kWireTypeLengthDelimited = 2;
constexpr std::int32_t kWireTypeStartGroup = 3;
constexpr std::int32_t kWireTypeEndGroup = 4;
constexpr std::int32_t kWireTypeFixed32 = 5;

// sysconf returns -1 on failure, and a zero result is just as unusable, so either case falls back
// to 4096 bytes.
std::uint64_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

// Hands `length` bytes to the output stream in one write, which must take all of them.
void writeToOutput(PBOutputBufferState& state, const std::uint8_t* bytes, std::uint64_t length) {
  // A short write is not retried: a negative count or any count other than `length` raises
  // "WriteFailed" at once.
  const std::int64_t written = state.output->write(bytes, length);
  if (written < 0 || static_cast<std::uint64_t>(written) != length) PBRaise("WriteFailed", "");
}

// The element block of a scalar array, after checking its value type.
template <class Stored>
const Stored* elementsOf(const PBArray& values, PBArrayValueType type) {
  // The check runs before anything is written, so a mismatched array raises even when it is empty.
  if (values.valueType() != type) {
    PBRaise("PBArrayTypeMismatchException",
            PBStringWithFormat("array value type mismatch (expected '%s')", PBValueTypes[type].name));
  }
  return static_cast<const Stored*>(values.data());
}

// T is the type the writers take and Stored is the type held in the array's element block; only
// bools differ, being stored as one byte each. In the packed form the untagged sizes are summed
// first because the length prefix must come before the elements. For example, int32s {1, 300} give
// a payload of 1 + 2 = 3 bytes: the tag, then 03, then 01 AC 02.
template <class T, class Stored = T>
void writeRepeated(PBCodedOutputStream& stream, std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag,
                   PBArrayValueType type, std::uint64_t (*sizeNoTag)(T), void (PBCodedOutputStream::*writeNoTag)(T),
                   void (PBCodedOutputStream::*writeTagged)(std::int32_t, T)) {
  const Stored* elements = elementsOf<Stored>(values, type);
  const std::uint64_t count = values.count();
  if (count == 0) return;
  if (tag == 0) {
    for (std::uint64_t i = 0; i < count; ++i) (stream.*writeTagged)(fieldNumber, static_cast<T>(elements[i]));
    return;
  }
  std::uint64_t payload = 0;
  for (std::uint64_t i = 0; i < count; ++i) payload += sizeNoTag(static_cast<T>(elements[i]));
  // The packed tag is written exactly as the caller passed it; it is not rebuilt from fieldNumber.
  stream.writeRawVarint32(static_cast<std::int32_t>(tag));
  stream.writeRawVarint32(static_cast<std::int32_t>(payload));
  for (std::uint64_t i = 0; i < count; ++i) (stream.*writeNoTag)(static_cast<T>(elements[i]));
}

// Each element of an object array as the given class; another class is a programming error.
template <class T>
const T& elementAs(const PBArray& values, std::uint64_t index, const char* what) {
  // dynamic_cast gives null for an element of any other class, which trips the assertion instead
  // of being written.
  const T* element = dynamic_cast<const T*>(values.objectAtIndex(index).get());
  PLATFORM_ASSERT(element != nullptr, std::string("Array element is not ") + what);
  return *element;
}

}  // namespace

// ---- plain writers ----

void PBRefreshBuffer(PBOutputBufferState& state) {
  // The missing-output check comes first, so a stream over a fixed buffer raises "OutOfSpace"
  // whenever a refresh is needed, even with nothing buffered. The position is reset only after the
  // write has succeeded.
  if (!state.output) PBRaise("OutOfSpace", "");
  if (state.position == 0) return;
  writeToOutput(state, state.bytes, state.position);
  state.position = 0;
}

// The buffer is emptied only when one more byte would not fit, so a fixed buffer of N bytes
// accepts exactly N and raises on byte N + 1.
void PBWriteRawByte(PBOutputBufferState& state, std::uint8_t value) {
  if (state.position == state.size) PBRefreshBuffer(state);
  state.bytes[state.position++] = value;
}

// Seven bits per byte, lowest first, with the high bit set on every byte except the last. For
// example, 300 is written as AC 02, and a 32-bit value never takes more than 5 bytes.
void PBWriteRawVarint32(PBOutputBufferState& state, std::uint32_t value) {
  while (value >= 0x80) {
    PBWriteRawByte(state, static_cast<std::uint8_t>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  PBWriteRawByte(state, static_cast<std::uint8_t>(value));
}

// The same encoding over 64 bits, so a value takes at most 10 bytes.
void PBWriteRawVarint64(PBOutputBufferState& state, std::uint64_t value) {
  while (value >= 0x80) {
    PBWriteRawByte(state, static_cast<std::uint8_t>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  PBWriteRawByte(state, static_cast<std::uint8_t>(value));
}

// The lowest byte goes first: 0x01020304 is written as 04 03 02 01.
void PBWriteRawLittleEndian32(PBOutputBufferState& state, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) PBWriteRawByte(state, static_cast<std::uint8_t>(bits >> shift));
}

void PBWriteRawLittleEndian64(PBOutputBufferState& state, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8) PBWriteRawByte(state, static_cast<std::uint8_t>(bits >> shift));
}

// A negative value is sign-extended to 64 bits, so a reader that takes the varint as a 64-bit
// value gets the same number. For example, -1 becomes nine FF bytes followed by 01.
void PBWriteInt32NoTag(PBOutputBufferState& state, std::int32_t value) {
  if (value < 0) {
    PBWriteRawVarint64(state, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
  } else {
    PBWriteRawVarint32(state, static_cast<std::uint32_t>(value));
  }
}

// ---- construction ----

PBCodedOutputStream::PBCodedOutputStream(std::shared_ptr<PBOutputStream> output, std::shared_ptr<platform::Bytes> data)
    : buffer_(std::move(data)) {
  // When there is an output stream the buffer must hold at least 1 byte, because PBWriteRawByte
  // stores a byte straight after each refresh.
  PLATFORM_ASSERT(buffer_ != nullptr, "A coded output stream needs a buffer");
  // state_ points into buffer_'s storage, and buffer_ keeps that storage alive for the life of the
  // stream.
  state_ = {buffer_->data(), buffer_->size(), 0, std::move(output)};
  if (state_.output) {
    PLATFORM_ASSERT(state_.size >= 1, "A coded output stream with an output stream needs a buffer of 1 byte or more");
    state_.output->open();
  }
}

PBCodedOutputStream::PBCodedOutputStream(std::shared_ptr<platform::Bytes> data)
    : PBCodedOutputStream(nullptr, std::move(data)) {}

// No output stream is attached, so writing past `size` bytes raises "OutOfSpace". A null pointer
// is accepted only together with a size of 0.
PBCodedOutputStream::PBCodedOutputStream(std::uint8_t* bytes, std::uint64_t size) {
  PLATFORM_ASSERT(bytes != nullptr || size == 0, "A coded output stream needs a buffer");
  state_ = {bytes, size, 0, nullptr};
}

PBCodedOutputStream::PBCodedOutputStream(std::shared_ptr<PBOutputStream> output)
    : PBCodedOutputStream(std::move(output), pageSize()) {}

PBCodedOutputStream::PBCodedOutputStream(std::shared_ptr<PBOutputStream> output, std::uint64_t bufferSize)
    : PBCodedOutputStream(std::move(output), std::make_shared<platform::Bytes>(bufferSize)) {}

// A stream without an output stream has nothing to flush or close. The output stream is closed
// even when the flush failed.
PBCodedOutputStream::~PBCodedOutputStream() {
  if (!state_.output) return;
  try {
    flush();
  } catch (...) {
    // A destructor cannot raise; flush() reports the failure to callers that ask.
  }
  state_.output->close();
}

// ---- raw writers ----

void PBCodedOutputStream::writeRawByte(std::uint8_t value) { PBWriteRawByte(state_, value); }

void PBCodedOutputStream::writeRawData(const PBData& data) { writeRawPtr(data.data(), 0, data.length()); }

// A null pointer or a zero length writes nothing. `offset` is added to `data` before anything is
// copied. When the bytes fit in the free room they are only copied into the buffer.
void PBCodedOutputStream::writeRawPtr(const void* data, std::uint64_t offset, std::uint64_t length) {
  if (data == nullptr || length == 0) return;
  const auto* source = static_cast<const std::uint8_t*>(data) + offset;
  const std::uint64_t room = state_.size - state_.position;
  if (room >= length) {
    std::memcpy(state_.bytes + state_.position, source, length);
    state_.position += length;
    return;
  }
  // Fill the buffer, hand it on (a stream without output fails here), then buffer the rest or,
  // when it is larger than the whole buffer, hand it on directly.
  std::memcpy(state_.bytes + state_.position, source, room);
  // Marking the buffer full makes PBRefreshBuffer hand on all `size` bytes. For example, with size
  // 8, position 6 and length 20: 2 bytes fill the buffer, 8 bytes are handed on, and the remaining
  // 18 exceed 8, so they are written directly. With length 10 the remaining 8 are buffered,
  // leaving the buffer exactly full.
  state_.position = state_.size;
  PBRefreshBuffer(state_);
  const std::uint64_t rest = length - room;
  if (rest <= state_.size) {
    std::memcpy(state_.bytes, source + room, rest);
    state_.position = rest;
  } else {
    writeToOutput(state_, source + room, rest);
  }
}

void PBCodedOutputStream::writeTag(std::uint32_t fieldNumber, std::int32_t format) {
  // The tag is built from the field number and the wire type and written as an unsigned varint.
  PBWriteRawVarint32(state_, PBWireFormatMakeTag(fieldNumber, format));
}

void PBCodedOutputStream::writeRawVarint32(std::int32_t value) {
  PBWriteRawVarint32(state_, static_cast<std::uint32_t>(value));
}

// Only the low 32 bits of the value are written.
void PBCodedOutputStream::writeRawVarintSizeTAs32(std::uint64_t value) {
  PBWriteRawVarint32(state_, static_cast<std::uint32_t>(value));
}

// The bits are reinterpreted as unsigned, so a negative value always takes 10 bytes.
void PBCodedOutputStream::writeRawVarint64(std::int64_t value) {
  PBWriteRawVarint64(state_, static_cast<std::uint64_t>(value));
}

void PBCodedOutputStream::writeRawLittleEndian32(std::int32_t value) { PBWriteRawLittleEndian32(state_, value); }

void PBCodedOutputStream::writeRawLittleEndian64(std::int64_t value) { PBWriteRawLittleEndian64(state_, value); }

void PBCodedOutputStream::flush() {
  // Unlike PBRefreshBuffer, a stream without an output stream does nothing here and does not
  // raise.
  if (state_.output) PBRefreshBuffer(state_);
}

// ---- field writers ----

#define PB_TAGGED_WRITER(Name, Type, WireType)                              \
  void PBCodedOutputStream::write##Name(std::int32_t fieldNumber, Type value) { \
    writeTag(static_cast<std::uint32_t>(fieldNumber), WireType);            \
    write##Name##NoTag(value);                                              \
  }

void PBCodedOutputStream::writeDoubleNoTag(double value) {
  // The double's bit pattern is written as 8 little-endian bytes.
  PBWriteRawLittleEndian64(state_, PBConvertDoubleToInt64(value));
}
// Each tagged writer writes its tag with the given wire type and then the untagged value.
PB_TAGGED_WRITER(Double, double, kWireTypeFixed64)

void PBCodedOutputStream::writeFloatNoTag(float value) { PBWriteRawLittleEndian32(state_, PBConvertFloatToInt32(value)); }
PB_TAGGED_WRITER(Float, float, kWireTypeFixed32)

void PBCodedOutputStream::writeUInt64NoTag(std::uint64_t value) { PBWriteRawVarint64(state_, value); }
PB_TAGGED_WRITER(UInt64, std::uint64_t, kWireTypeVarint)

void PBCodedOutputStream::writeInt64NoTag(std::int64_t value) {
  PBWriteRawVarint64(state_, static_cast<std::uint64_t>(value));
}
PB_TAGGED_WRITER(Int64, std::int64_t, kWireTypeVarint)

void PBCodedOutputStream::writeInt32NoTag(std::int32_t value) { PBWriteInt32NoTag(state_, value); }
PB_TAGGED_WRITER(Int32, std::int32_t, kWireTypeVarint)

void PBCodedOutputStream::writeFixed64NoTag(std::uint64_t value) {
  PBWriteRawLittleEndian64(state_, static_cast<std::int64_t>(value));
}
PB_TAGGED_WRITER(Fixed64, std::uint64_t, kWireTypeFixed64)

void PBCodedOutputStream::writeFixed32NoTag(std::uint32_t value) {
  PBWriteRawLittleEndian32(state_, static_cast<std::int32_t>(value));
}
PB_TAGGED_WRITER(Fixed32, std::uint32_t, kWireTypeFixed32)

void PBCodedOutputStream::writeBoolNoTag(bool value) { PBWriteRawByte(state_, value ? 1 : 0); }
// The untagged bool is a single byte, 0 or 1, which is also a valid one-byte varint.
PB_TAGGED_WRITER(Bool, bool, kWireTypeVarint)

void PBCodedOutputStream::writeStringNoTag(std::string_view value) {
  // The length prefix keeps only the low 32 bits of the size. The bytes are copied as they are,
  // with no UTF-8 check at this point.
  const std::uint64_t length = value.size();
  PBWriteRawVarint32(state_, static_cast<std::uint32_t>(length));
  if (length == 0) return;
  // The prefix may have refreshed the buffer, so the free room is measured after it has been
  // written.
  if (length <= state_.size - state_.position) {
    std::memcpy(state_.bytes + state_.position, value.data(), length);
    state_.position += length;
  } else {
    writeRawPtr(value.data(), 0, length);
  }
}
PB_TAGGED_WRITER(String, std::string_view, kWireTypeLengthDelimited)

void PBCodedOutputStream::writeGroupNoTag(std::int32_t fieldNumber, const PBSerializable& value) {
  // A group has no length prefix. The body is ended by an end-group tag for the same field number,
  // and writeGroup writes the matching start tag.
  value.writeToCodedOutputStream(*this);
  writeTag(static_cast<std::uint32_t>(fieldNumber), kWireTypeEndGroup);
}

void PBCodedOutputStream::writeGroup(std::int32_t fieldNumber, const PBSerializable& value) {
  writeTag(static_cast<std::uint32_t>(fieldNumber), kWireTypeStartGroup);
  writeGroupNoTag(fieldNumber, value);
}

void PBCodedOutputStream::writeUnknownGroupNoTag(std::int32_t fieldNumber, const PBUnknownFieldSet& value) {
  value.writeToCodedOutputStream(*this);
  writeTag(static_cast<std::uint32_t>(fieldNumber), kWireTypeEndGroup);
}

void PBCodedOutputStream::writeUnknownGroup(std::int32_t fieldNumber, const PBUnknownFieldSet& value) {
  writeTag(static_cast<std::uint32_t>(fieldNumber), kWireTypeStartGroup);
  writeUnknownGroupNoTag(fieldNumber, value);
}

void PBCodedOutputStream::writeMessageNoTag(const PBSerializable& value) {
  // The prefix is the size the message reports, so a reader's limit ends where
  // writeToCodedOutputStream stops only when the two agree.
  PBWriteRawVarint32(state_, static_cast<std::uint32_t>(value.serializedSize()));
  value.writeToCodedOutputStream(*this);
}

void PBCodedOutputStream::writeMessage(std::int32_t fieldNumber, const PBSerializable& value) {
  writeTag(static_cast<std::uint32_t>(fieldNumber), kWireTypeLengthDelimited);
  writeMessageNoTag(value);
}

void PBCodedOutputStream::writeDataNoTag(const PBData& value) {
  // The length prefix keeps only the low 32 bits of the byte count, which is followed by the raw
  // bytes.
  PBWriteRawVarint32(state_, static_cast<std::uint32_t>(value.length()));
  writeRawData(value);
}
PB_TAGGED_WRITER(Data, const PBData&, kWireTypeLengthDelimited)

void PBCodedOutputStream::writeUInt32NoTag(std::uint32_t value) { PBWriteRawVarint32(state_, value); }
PB_TAGGED_WRITER(UInt32, std::uint32_t, kWireTypeVarint)

void PBCodedOutputStream::writeEnumNoTag(std::int32_t value) {
  PBWriteRawVarint32(state_, static_cast<std::uint32_t>(value));
}
PB_TAGGED_WRITER(Enum, std::int32_t, kWireTypeVarint)

void PBCodedOutputStream::writeSFixed32NoTag(std::int32_t value) { PBWriteRawLittleEndian32(state_, value); }
PB_TAGGED_WRITER(SFixed32, std::int32_t, kWireTypeFixed32)

void PBCodedOutputStream::writeSFixed64NoTag(std::int64_t value) { PBWriteRawLittleEndian64(state_, value); }
PB_TAGGED_WRITER(SFixed64, std::int64_t, kWireTypeFixed64)

void PBCodedOutputStream::writeSInt32NoTag(std::int32_t value) { PBWriteRawVarint32(state_, PBEncodeZigZag32(value)); }
// Zig-zag encoding keeps small negative numbers short: -1 maps to 1 and 1 maps to 2, each taking
// one byte.
PB_TAGGED_WRITER(SInt32, std::int32_t, kWireTypeVarint)

void PBCodedOutputStream::writeSInt64NoTag(std::int64_t value) { PBWriteRawVarint64(state_, PBEncodeZigZag64(value)); }
PB_TAGGED_WRITER(SInt64, std::int64_t, kWireTypeVarint)

#undef PB_TAGGED_WRITER

// ---- repeated writers ----

void PBCodedOutputStream::writeDoubles(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<double>(*this, n, values, tag, PBArrayValueTypeDouble, PBComputeDoubleSizeNoTag,
                        &PBCodedOutputStream::writeDoubleNoTag, &PBCodedOutputStream::writeDouble);
}
void PBCodedOutputStream::writeFloats(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<float>(*this, n, values, tag, PBArrayValueTypeFloat, PBComputeFloatSizeNoTag,
                       &PBCodedOutputStream::writeFloatNoTag, &PBCodedOutputStream::writeFloat);
}
void PBCodedOutputStream::writeUInt64s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::uint64_t>(*this, n, values, tag, PBArrayValueTypeUInt64, PBComputeUInt64SizeNoTag,
                               &PBCodedOutputStream::writeUInt64NoTag, &PBCodedOutputStream::writeUInt64);
}
void PBCodedOutputStream::writeInt64s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int64_t>(*this, n, values, tag, PBArrayValueTypeInt64, PBComputeInt64SizeNoTag,
                              &PBCodedOutputStream::writeInt64NoTag, &PBCodedOutputStream::writeInt64);
}
void PBCodedOutputStream::writeInt32s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int32_t>(*this, n, values, tag, PBArrayValueTypeInt32, PBComputeInt32SizeNoTag,
                              &PBCodedOutputStream::writeInt32NoTag, &PBCodedOutputStream::writeInt32);
}
void PBCodedOutputStream::writeUInt32s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::uint32_t>(*this, n, values, tag, PBArrayValueTypeUInt32, PBComputeUInt32SizeNoTag,
                               &PBCodedOutputStream::writeUInt32NoTag, &PBCodedOutputStream::writeUInt32);
}
void PBCodedOutputStream::writeFixed64s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  // Fixed64 arrays use the same UInt64 value type as UInt64s, Fixed32s use UInt32, and the SFixed
  // writers use Int32 and Int64. Only the wire form differs.
  writeRepeated<std::uint64_t>(*this, n, values, tag, PBArrayValueTypeUInt64, PBComputeFixed64SizeNoTag,
                               &PBCodedOutputStream::writeFixed64NoTag, &PBCodedOutputStream::writeFixed64);
}
void PBCodedOutputStream::writeFixed32s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::uint32_t>(*this, n, values, tag, PBArrayValueTypeUInt32, PBComputeFixed32SizeNoTag,
                               &PBCodedOutputStream::writeFixed32NoTag, &PBCodedOutputStream::writeFixed32);
}
void PBCodedOutputStream::writeSInt32s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int32_t>(*this, n, values, tag, PBArrayValueTypeInt32, PBComputeSInt32SizeNoTag,
                              &PBCodedOutputStream::writeSInt32NoTag, &PBCodedOutputStream::writeSInt32);
}
void PBCodedOutputStream::writeSInt64s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int64_t>(*this, n, values, tag, PBArrayValueTypeInt64, PBComputeSInt64SizeNoTag,
                              &PBCodedOutputStream::writeSInt64NoTag, &PBCodedOutputStream::writeSInt64);
}
void PBCodedOutputStream::writeSFixed64s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int64_t>(*this, n, values, tag, PBArrayValueTypeInt64, PBComputeSFixed64SizeNoTag,
                              &PBCodedOutputStream::writeSFixed64NoTag, &PBCodedOutputStream::writeSFixed64);
}
void PBCodedOutputStream::writeSFixed32s(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int32_t>(*this, n, values, tag, PBArrayValueTypeInt32, PBComputeSFixed32SizeNoTag,
                              &PBCodedOutputStream::writeSFixed32NoTag, &PBCodedOutputStream::writeSFixed32);
}
void PBCodedOutputStream::writeBools(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  // Bools are read from the array as bytes and passed as bool, so any nonzero stored byte is
  // written as 1.
  writeRepeated<bool, std::uint8_t>(*this, n, values, tag, PBArrayValueTypeBool, PBComputeBoolSizeNoTag,
                                    &PBCodedOutputStream::writeBoolNoTag, &PBCodedOutputStream::writeBool);
}
void PBCodedOutputStream::writeEnums(std::int32_t n, const PBArray& values, std::uint32_t tag) {
  writeRepeated<std::int32_t>(*this, n, values, tag, PBArrayValueTypeInt32, PBComputeEnumSizeNoTag,
                              &PBCodedOutputStream::writeEnumNoTag, &PBCodedOutputStream::writeEnum);
}

// Length-delimited elements have no packed form, so each string is written with its own tag.
void PBCodedOutputStream::writeStrings(std::int32_t fieldNumber, const PBArray& values) {
  for (std::uint64_t i = 0; i < values.count(); ++i)
    writeString(fieldNumber, elementAs<PBString>(values, i, "a string").value());
}

void PBCodedOutputStream::writeMessages(std::int32_t fieldNumber, const PBArray& values) {
  for (std::uint64_t i = 0; i < values.count(); ++i)
    writeMessage(fieldNumber, elementAs<PBSerializable>(values, i, "a message"));
}

void PBCodedOutputStream::writeDatas(std::int32_t fieldNumber, const PBArray& values) {
  for (std::uint64_t i = 0; i < values.count(); ++i)
    writeData(fieldNumber, elementAs<PBData>(values, i, "a byte string"));
}

void PBCodedOutputStream::writeGroups(std::int32_t fieldNumber, const PBArray& values) {
  for (std::uint64_t i = 0; i < values.count(); ++i)
    writeGroup(fieldNumber, elementAs<PBSerializable>(values, i, "a message"));
}

void PBCodedOutputStream::writeUnknownGroups(std::int32_t fieldNumber, const PBArray& values) {
  for (std::uint64_t i = 0; i < values.count(); ++i)
    writeUnknownGroup(fieldNumber, elementAs<PBUnknownFieldSet>(values, i, "an unknown-field set"));
}

// ---- message sets ----

void PBCodedOutputStream::writeMessageSetExtension(std::int32_t fieldNumber, const PBSerializable& value) {
  // For example, a type id of 5 gives 0B, then 10 05, then 1A followed by the message's length and
  // bytes, then 0C.
  writeTag(1, kWireTypeStartGroup);
  writeUInt32(2, static_cast<std::uint32_t>(fieldNumber));
  writeMessage(3, value);
  writeTag(1, kWireTypeEndGroup);
}

void PBCodedOutputStream::writeRawMessageSetExtension(std::int32_t fieldNumber, const PBData& value) {
  // The same item as writeMessageSetExtension, except that the message is already serialised and
  // is written as a length-prefixed byte string in field 3.
  writeTag(1, kWireTypeStartGroup);
  writeUInt32(2, static_cast<std::uint32_t>(fieldNumber));
  writeData(3, value);
  writeTag(1, kWireTypeEndGroup);
}
