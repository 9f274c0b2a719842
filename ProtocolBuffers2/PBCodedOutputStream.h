// Writes the protocol-buffers wire format into a caller's fixed-size byte buffer, or into a work
// buffer that is handed to an output stream whenever it is full and on flush. A buffer without an
// output stream that runs full raises "OutOfSpace"; an output stream that takes fewer bytes than
// handed raises "WriteFailed".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ProtocolBuffers2/PBArray.h"
#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBOutputStream.h"
#include "ProtocolBuffers2/PBSerializable.h"
#include "platform/base/bytes.h"

class PBUnknownFieldSet;

struct PBOutputBufferState {
  std::uint8_t* bytes;
  std::uint64_t size;      // capacity: the buffer's length when the stream was made
  std::uint64_t position;  // bytes in the buffer not yet handed on
  std::shared_ptr<PBOutputStream> output;
};

// The plain writers over the state, used by the methods and by the message serialiser.
void PBRefreshBuffer(PBOutputBufferState& state);
void PBWriteRawByte(PBOutputBufferState& state, std::uint8_t value);
void PBWriteRawVarint32(PBOutputBufferState& state, std::uint32_t value);
void PBWriteRawVarint64(PBOutputBufferState& state, std::uint64_t value);
void PBWriteRawLittleEndian32(PBOutputBufferState& state, std::int32_t value);
void PBWriteRawLittleEndian64(PBOutputBufferState& state, std::int64_t value);
// A negative value is sign-extended and written as a ten-byte varint.
void PBWriteInt32NoTag(PBOutputBufferState& state, std::int32_t value);

class PBCodedOutputStream {
 public:
  // Writes into `data` (its current length is the capacity) and, when `output` is given, hands full
  // buffers to it; the output stream is opened here. The caller must not resize `data` meanwhile.
  PBCodedOutputStream(std::shared_ptr<PBOutputStream> output, std::shared_ptr<platform::Bytes> data);
  explicit PBCodedOutputStream(std::shared_ptr<platform::Bytes> data);
  // Writes into `size` bytes at `bytes`, which the caller keeps alive and does not move meanwhile.
  PBCodedOutputStream(std::uint8_t* bytes, std::uint64_t size);
  // A zero-filled work buffer of one memory page, or of `bufferSize` bytes (at least 1).
  explicit PBCodedOutputStream(std::shared_ptr<PBOutputStream> output);
  PBCodedOutputStream(std::shared_ptr<PBOutputStream> output, std::uint64_t bufferSize);
  // Flushes and closes the output stream. A flush that fails here cannot raise and is dropped:
  // callers that must know call flush() first.
  ~PBCodedOutputStream();
  PBCodedOutputStream(const PBCodedOutputStream&) = delete;
  PBCodedOutputStream& operator=(const PBCodedOutputStream&) = delete;

  static PBCodedOutputStream streamWithData(std::shared_ptr<platform::Bytes> data) {
    return PBCodedOutputStream(std::move(data));
  }
  static PBCodedOutputStream streamWithOutputStream(std::shared_ptr<PBOutputStream> output) {
    return PBCodedOutputStream(std::move(output));
  }
  static PBCodedOutputStream streamWithOutputStream(std::shared_ptr<PBOutputStream> output,
                                                    std::uint64_t bufferSize) {
    return PBCodedOutputStream(std::move(output), bufferSize);
  }

  PBOutputBufferState& state() { return state_; }

  // Raw writers.
  void writeRawByte(std::uint8_t value);
  void writeRawData(const PBData& data);
  void writeRawPtr(const void* data, std::uint64_t offset, std::uint64_t length);
  void writeTag(std::uint32_t fieldNumber, std::int32_t format);
  void writeRawVarint32(std::int32_t value);
  void writeRawVarintSizeTAs32(std::uint64_t value);
  void writeRawVarint64(std::int64_t value);
  void writeRawLittleEndian32(std::int32_t value);
  void writeRawLittleEndian64(std::int64_t value);
  // Hands the buffered bytes to the output stream; nothing without one.
  void flush();

  // Untagged and tagged writers, one pair per field type.
  void writeDoubleNoTag(double value);
  void writeDouble(std::int32_t fieldNumber, double value);
  void writeFloatNoTag(float value);
  void writeFloat(std::int32_t fieldNumber, float value);
  void writeUInt64NoTag(std::uint64_t value);
  void writeUInt64(std::int32_t fieldNumber, std::uint64_t value);
  void writeInt64NoTag(std::int64_t value);
  void writeInt64(std::int32_t fieldNumber, std::int64_t value);
  void writeInt32NoTag(std::int32_t value);
  void writeInt32(std::int32_t fieldNumber, std::int32_t value);
  void writeFixed64NoTag(std::uint64_t value);
  void writeFixed64(std::int32_t fieldNumber, std::uint64_t value);
  void writeFixed32NoTag(std::uint32_t value);
  void writeFixed32(std::int32_t fieldNumber, std::uint32_t value);
  void writeBoolNoTag(bool value);
  void writeBool(std::int32_t fieldNumber, bool value);
  void writeStringNoTag(std::string_view value);
  void writeString(std::int32_t fieldNumber, std::string_view value);
  void writeGroupNoTag(std::int32_t fieldNumber, const PBSerializable& value);
  void writeGroup(std::int32_t fieldNumber, const PBSerializable& value);
  void writeUnknownGroupNoTag(std::int32_t fieldNumber, const PBUnknownFieldSet& value);
  void writeUnknownGroup(std::int32_t fieldNumber, const PBUnknownFieldSet& value);
  void writeMessageNoTag(const PBSerializable& value);
  void writeMessage(std::int32_t fieldNumber, const PBSerializable& value);
  void writeDataNoTag(const PBData& value);
  void writeData(std::int32_t fieldNumber, const PBData& value);
  void writeUInt32NoTag(std::uint32_t value);
  void writeUInt32(std::int32_t fieldNumber, std::uint32_t value);
  // The unsigned 32-bit pattern: a negative value takes 5 bytes, not 10.
  void writeEnumNoTag(std::int32_t value);
  void writeEnum(std::int32_t fieldNumber, std::int32_t value);
  void writeSFixed32NoTag(std::int32_t value);
  void writeSFixed32(std::int32_t fieldNumber, std::int32_t value);
  void writeSFixed64NoTag(std::int64_t value);
  void writeSFixed64(std::int32_t fieldNumber, std::int64_t value);
  void writeSInt32NoTag(std::int32_t value);
  void writeSInt32(std::int32_t fieldNumber, std::int32_t value);
  void writeSInt64NoTag(std::int64_t value);
  void writeSInt64(std::int32_t fieldNumber, std::int64_t value);

  // Repeated scalar writers. Packed tag 0 writes each element tagged; any other packed tag (the
  // field number shifted left by 3, or-ed with 2) writes one run: the tag, the payload length and
  // the untagged elements. An empty array writes nothing in either form.
  void writeDoubles(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeFloats(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeUInt64s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeInt64s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeInt32s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeUInt32s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeFixed64s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeFixed32s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeSInt32s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeSInt64s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeSFixed64s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeSFixed32s(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeBools(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);
  void writeEnums(std::int32_t fieldNumber, const PBArray& values, std::uint32_t tag);

  // Repeated object writers: each element tagged, in order.
  void writeStrings(std::int32_t fieldNumber, const PBArray& values);
  void writeMessages(std::int32_t fieldNumber, const PBArray& values);
  void writeDatas(std::int32_t fieldNumber, const PBArray& values);
  void writeGroups(std::int32_t fieldNumber, const PBArray& values);
  void writeUnknownGroups(std::int32_t fieldNumber, const PBArray& values);

  // One message-set item (group 1 holding the type id as field 2 and the message as field 3).
  void writeMessageSetExtension(std::int32_t fieldNumber, const PBSerializable& value);
  void writeRawMessageSetExtension(std::int32_t fieldNumber, const PBData& value);

 private:
  PBOutputBufferState state_;
  std::shared_ptr<platform::Bytes> buffer_;
};
