// Writing a generated message in the wire format: set fields in row order with the extension
// ranges interleaved, then the unknown fields.
//
// serializedSize() walks the fields and caches the size of every message on the way; writing then
// goes straight into a buffer of exactly that size, giving each sub-message its length prefix
// from the cache. A coded output stream receives the bytes in its own buffer when they fit, else
// through a buffer of their own.
#include <bit>
#include <cstring>
#include <new>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "ProtocolBuffers2/PBExtensionRegistry.h"
#include "ProtocolBuffers2/PBExtensionValues.h"
#include "ProtocolBuffers2/PBSupport.h"
#include "ProtocolBuffers2/PBWireSizes.h"
#include "platform/base/assert.h"

namespace {

// ---- sizes ----

inline std::uint64_t varint32Size(std::uint32_t value) {
  // Seven bits fit in each byte. OR-ing in 1 makes 0 count as one bit, so 0 takes one byte. Worked
  // examples: 127 has bit width 7, giving (7+6)/7 = 1 byte; 300 has width 9, giving (9+6)/7 = 2
  // bytes.
  return static_cast<std::uint64_t>(std::bit_width(value | 1u) + 6) / 7;
}
inline std::uint64_t varint64Size(std::uint64_t value) {
  // This is the same rule for 64 bits, so the largest values take (64+6)/7 = 10 bytes.
  return static_cast<std::uint64_t>(std::bit_width(value | 1u) + 6) / 7;
}
// A negative int32 is written sign-extended, in ten bytes.
inline std::uint64_t int32Size(std::int32_t value) {
  // This matches putInt32, which widens negatives to 64 bits. For example, -1 takes 10 bytes while
  // 300 takes 2.
  return value < 0 ? 10 : varint32Size(static_cast<std::uint32_t>(value));
}
// Lengths are written as 32-bit varints.
inline std::uint64_t lengthSize(std::uint64_t length) { return varint32Size(static_cast<std::uint32_t>(length)); }

// Field storage is read at arbitrary offsets through memcpy rather than a typed pointer, so no
// alignment or aliasing rules are needed.
template <class T>
inline T load(const std::uint8_t* slot) {
  T value;
  std::memcpy(&value, slot, sizeof value);
  return value;
}

// ---- writing into a buffer known to be large enough ----

inline std::uint8_t* putVarint32(std::uint8_t* p, std::uint32_t value) {
  // Little-endian base 128: low seven bits first, with the high bit marking that more follows. For
  // example, 300 is written as 0xAC 0x02.
  while (value >= 0x80) {
    *p++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(value);
  return p;
}

inline std::uint8_t* putVarint64(std::uint8_t* p, std::uint64_t value) {
  while (value >= 0x80) {
    *p++ = static_cast<std::uint8_t>(value | 0x80);
    value >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(value);
  return p;
}

inline std::uint8_t* putInt32(std::uint8_t* p, std::int32_t value) {
  // Negatives are sign-extended to 64 bits, giving the ten bytes that int32Size counts.
  return value < 0 ? putVarint64(p, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)))
                   : putVarint32(p, static_cast<std::uint32_t>(value));
}

inline std::uint8_t* putFixed32(std::uint8_t* p, std::uint32_t value) {
  // Bytes are written least significant first, whatever the host byte order.
  for (int shift = 0; shift < 32; shift += 8) *p++ = static_cast<std::uint8_t>(value >> shift);
  return p;
}

inline std::uint8_t* putFixed64(std::uint8_t* p, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) *p++ = static_cast<std::uint8_t>(value >> shift);
  return p;
}

inline std::uint8_t* putBytes(std::uint8_t* p, const void* bytes, std::uint64_t length) {
  // The byte count comes first as a varint. memcpy is skipped for zero length, so an empty value's
  // pointer is never passed to it.
  p = putVarint32(p, static_cast<std::uint32_t>(length));
  if (length != 0) std::memcpy(p, bytes, length);
  return p + length;
}

// The shared reference in an object slot.
inline const PBObjectRef& objectAt(const std::uint8_t* storage, const PBFieldLayout& layout) {
  // The slot bytes at the layout's offset hold a PBObjectRef object, which launder lets this
  // pointer reach.
  return *std::launder(reinterpret_cast<const PBObjectRef*>(storage + layout.offset));
}

// The programming errors of sizing, kept out of the loops.
[[noreturn, gnu::cold, gnu::noinline]] void wrongElement(const PBFieldLayout& layout) {
  platform::assertionFailed({__func__, __FILE__, __LINE__}, "An element of " + layout.field->name() + " has the wrong class");
}

[[noreturn, gnu::cold, gnu::noinline]] void wrongArray(const PBFieldLayout& layout) {
  platform::assertionFailed({__func__, __FILE__, __LINE__}, "array value type mismatch in " + layout.field->name());
}

[[noreturn, gnu::cold, gnu::noinline]] void unknownType() {
  platform::assertionFailed({__func__, __FILE__, __LINE__}, "Unknown field type");
}

[[noreturn, gnu::cold, gnu::noinline]] void changedWhileWritten() {
  platform::assertionFailed({__func__, __FILE__, __LINE__}, "A message changed while it was written");
}

// Element `index` of an object array as T, whose kind it must have (else a programming error).
template <class T>
inline const T& elementAt(const PBObjectRef* elements, std::uint64_t index, PBObjectKind kind,
                          const PBFieldLayout& layout) {
  // A wrong kind stops through wrongElement instead of a cast to the wrong class.
  const PBObject& element = *elements[index];
  if (element.objectKind() != kind) wrongElement(layout);
  return static_cast<const T&>(element);
}

// The payload of a packed or repeated scalar field: the elements without tags.
std::uint64_t scalarPayload(const PBFieldLayout& layout, const PBArray& array) {
  // Fixed-width kinds multiply the count; varint kinds sum each element's size. For an Int32 array
  // {1, -1, 300}, that is 1 + 10 + 2 = 13 bytes.
  const std::uint64_t count = array.count();
  const void* data = array.data();
  std::uint64_t size = 0;
  switch (layout.type) {
    case PBTypeBool: return count;
    case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return 4 * count;
    case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return 8 * count;
    case PBTypeInt32:
      for (std::uint64_t i = 0; i < count; ++i) size += int32Size(static_cast<const std::int32_t*>(data)[i]);
      return size;
    case PBTypeSInt32:
      for (std::uint64_t i = 0; i < count; ++i) size += varint32Size(PBEncodeZigZag32(static_cast<const std::int32_t*>(data)[i]));
      return size;
    case PBTypeUInt32: case PBTypeEnum:  // an enum takes its unsigned 32-bit pattern
      for (std::uint64_t i = 0; i < count; ++i) size += varint32Size(static_cast<const std::uint32_t*>(data)[i]);
      return size;
    // Int64 and UInt64 share the bit pattern, so a negative int64 has its top bit set and takes 10
    // bytes.
    case PBTypeInt64: case PBTypeUInt64:
      for (std::uint64_t i = 0; i < count; ++i) size += varint64Size(static_cast<const std::uint64_t*>(data)[i]);
      return size;
    case PBTypeSInt64:
      for (std::uint64_t i = 0; i < count; ++i) size += varint64Size(PBEncodeZigZag64(static_cast<const std::int64_t*>(data)[i]));
      return size;
    default: unknownType();
  }
  return 0;
}

// The elements of a scalar array, each after `tag` unless the tag is 0, by the element writer `put`.
template <class T, class Put>
inline std::uint8_t* putElements(std::uint8_t* p, std::uint32_t tag, const void* data, std::uint64_t count, Put put) {
  // Tag 0 means no tag per element, as in a packed run where one tag precedes the whole run.
  const T* elements = static_cast<const T*>(data);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (tag != 0) p = putVarint32(p, tag);
    p = put(p, elements[i]);
  }
  return p;
}

// Each case must write exactly the bytes scalarPayload counts for the same type. Any difference
// shows up as a size mismatch in the changedWhileWritten checks.
std::uint8_t* putScalars(std::uint8_t* p, std::int32_t type, std::uint32_t tag, const void* data, std::uint64_t count) {
  switch (type) {
    case PBTypeBool:
      // Any nonzero stored byte is written as 1, keeping every bool at the one byte that was
      // counted for it.
      return putElements<std::uint8_t>(p, tag, data, count, [](std::uint8_t* q, std::uint8_t v) {
        *q++ = v != 0 ? 1 : 0;
        return q;
      });
    // Floats and doubles go out as their raw bit patterns, read as unsigned integers of the same
    // width.
    case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat:
      return putElements<std::uint32_t>(p, tag, data, count, putFixed32);
    case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble:
      return putElements<std::uint64_t>(p, tag, data, count, putFixed64);
    case PBTypeInt32: return putElements<std::int32_t>(p, tag, data, count, putInt32);
    case PBTypeSInt32:
      return putElements<std::int32_t>(p, tag, data, count,
                                       [](std::uint8_t* q, std::int32_t v) { return putVarint32(q, PBEncodeZigZag32(v)); });
    case PBTypeUInt32: case PBTypeEnum: return putElements<std::uint32_t>(p, tag, data, count, putVarint32);
    case PBTypeInt64: case PBTypeUInt64: return putElements<std::uint64_t>(p, tag, data, count, putVarint64);
    case PBTypeSInt64:
      return putElements<std::int64_t>(p, tag, data, count,
                                       [](std::uint8_t* q, std::int64_t v) { return putVarint64(q, PBEncodeZigZag64(v)); });
    default: unknownType();
  }
  return p;
}

}  // namespace

// ---- sizes ----

[[gnu::always_inline]] inline std::uint64_t PBGeneratedMessage::layoutSize(const PBFieldLayout& layout) const {
  const std::uint8_t* storage = messageStorage_;
  const std::uint8_t* slot = storage + layout.offset;
  if (!layout.repeated) {
    // hasWord picks the 32-bit has word and hasMask its bit. An unset singular field takes no
    // bytes.
    if ((load<std::uint32_t>(storage + 4 * layout.hasWord) & layout.hasMask) == 0) return 0;
    const std::uint64_t tagSize = layout.tagSize;
    switch (layout.type) {
      case PBTypeBool: return tagSize + 1;
      case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return tagSize + 4;
      case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return tagSize + 8;
      case PBTypeInt32: return tagSize + int32Size(load<std::int32_t>(slot));
      case PBTypeSInt32: return tagSize + varint32Size(PBEncodeZigZag32(load<std::int32_t>(slot)));
      case PBTypeUInt32: case PBTypeEnum: return tagSize + varint32Size(load<std::uint32_t>(slot));
      case PBTypeInt64: case PBTypeUInt64: return tagSize + varint64Size(load<std::uint64_t>(slot));
      case PBTypeSInt64: return tagSize + varint64Size(PBEncodeZigZag64(load<std::int64_t>(slot)));
      case PBTypeData: {
        const std::uint64_t length = static_cast<const PBData&>(*objectAt(storage, layout)).length();
        return tagSize + lengthSize(length) + length;
      }
      case PBTypeString: {
        const std::uint64_t length = static_cast<const PBString&>(*objectAt(storage, layout)).value().size();
        return tagSize + lengthSize(length) + length;
      }
      case PBTypeMessage: {
        // The child's serializedSize also stores the child's own cached size, which writeLayoutTo
        // later uses as its length prefix.
        const std::uint64_t size = static_cast<const PBGeneratedMessage&>(*objectAt(storage, layout)).serializedSize();
        return tagSize + lengthSize(size) + size;
      }
      case PBTypeGroup:
        // A group has a start tag and an end tag. They differ only in the wire type held in the
        // low three bits, so both take tagSize bytes: for field 1, 11 and 12 take one byte each.
        return 2 * tagSize + static_cast<const PBGeneratedMessage&>(*objectAt(storage, layout)).serializedSize();
      default: unknownType();
    }
    return 0;
  }
  const PBObjectRef& arraySlot = objectAt(storage, layout);
  // Repeated fields are sized from the array alone. A null slot or an empty array adds nothing.
  if (arraySlot == nullptr) return 0;
  const auto& array = static_cast<const PBArray&>(*arraySlot);
  const std::uint64_t count = array.count();
  if (count == 0) return 0;
  const std::uint64_t tagSize = layout.tagSize;
  const auto* elements = static_cast<const PBObjectRef*>(array.data());
  std::uint64_t payload = 0;
  switch (layout.type) {
    case PBTypeData:
      for (std::uint64_t i = 0; i < count; ++i)
        payload += PBComputeDataSizeNoTag(elementAt<PBData>(elements, i, PBObjectKind::Data, layout));
      // Every element carries its own tag.
      return payload + tagSize * count;
    case PBTypeString:
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t length = elementAt<PBString>(elements, i, PBObjectKind::String, layout).value().size();
        payload += lengthSize(length) + length;
      }
      return payload + tagSize * count;
    case PBTypeMessage:
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t size =
            elementAt<PBGeneratedMessage>(elements, i, PBObjectKind::Message, layout).serializedSize();
        payload += lengthSize(size) + size;
      }
      return payload + tagSize * count;
    case PBTypeGroup:
      for (std::uint64_t i = 0; i < count; ++i)
        payload += elementAt<PBGeneratedMessage>(elements, i, PBObjectKind::Message, layout).serializedSize();
      // Every group element carries its own start and end tag.
      return payload + 2 * tagSize * count;
    default:
      // The array's value type must match the layout before its raw data is read as that type.
      if (array.valueType() != layout.valueType) wrongArray(layout);
      payload = scalarPayload(layout, array);
      // A packed field has one tag, the payload length, then the payload. Three fixed32 values
      // under a one-byte tag take 1 + 1 + 12 = 14 bytes packed, against 3 × (1 + 4) = 15 unpacked.
      if (layout.packable) return tagSize + PBComputeSizeTSizeAsInt32NoTag(payload) + payload;
      return payload + tagSize * count;
  }
}

namespace {

// Calls `visit` with the layout of every field whose has-bit is set, in row order. Only for
// descriptors whose has indexes follow the rows. A repeated field with elements is always set: the
// first element added to its array sets it.
template <class Visit>
void forEachSetField(const PBDescriptor& descriptor, const std::uint8_t* storage, Visit visit) {
  // rowOfHasIndex maps each has index to a field row. Bits mapped to kNoRow are skipped.
  const std::vector<PBFieldLayout>& layouts = descriptor.fieldLayouts();
  const std::vector<std::uint16_t>& rows = descriptor.rowOfHasIndex();
  for (std::uint64_t w = 0; w < descriptor.hasWordCount(); ++w) {
    std::uint32_t bits = load<std::uint32_t>(storage + 4 * w);
    while (bits != 0) {
      // countr_zero finds the lowest set bit and `bits &= bits - 1` clears it. Has indexes are
      // therefore visited in ascending order, which is row order under this function's
      // precondition.
      const std::uint16_t row = rows[32 * w + static_cast<std::uint64_t>(std::countr_zero(bits))];
      bits &= bits - 1;
      if (row != PBDescriptor::kNoRow) visit(layouts[row]);
    }
  }
}

}  // namespace

std::uint64_t PBGeneratedMessage::serializedSize() const {
  const PBDescriptor& descriptor = *descriptor_;
  const std::uint8_t* storage = messageStorage_;
  std::uint64_t size = 0;
  // When has indexes follow rows, only set fields are visited. Otherwise all layouts are walked,
  // and layoutSize gives 0 for unset fields.
  if (descriptor.hasIndexesFollowRows()) {
    // Start fetching the set arrays, strings and children before they are read, all at once.
    forEachSetField(descriptor, storage, [&](const PBFieldLayout& layout) {
      if (layout.objectSlot) __builtin_prefetch(objectAt(storage, layout).get());
    });
    forEachSetField(descriptor, storage, [&](const PBFieldLayout& layout) { size += layoutSize(layout); });
  } else {
    for (const PBFieldLayout& layout : descriptor.fieldLayouts()) size += layoutSize(layout);
  }
  if (unknownFields_ != nullptr) {
    // In the message-set wire format, unknown fields are sized in that format.
    size += descriptor_->isWireFormat() ? unknownFields_->serializedSizeAsMessageSet() : unknownFields_->serializedSize();
  }
  size += extensionsSerializedSize();
  // The cached total is the length prefix that a parent's writeLayoutTo writes for this message.
  // It stays right only if nothing changes between sizing and writing.
  cachedSize_.store(size, std::memory_order_relaxed);
  return size;
}

std::uint64_t PBGeneratedMessage::extensionsSerializedSize() const {
  if (extensions_ == nullptr) return 0;
  std::uint64_t size = 0;
  // Each extension's size includes its tags.
  for (const auto& [key, entry] : extensions_->values) size += entry.extension->computeSerializedSizeIncludingTag(entry.value);
  return size;
}

// ---- writing ----

[[gnu::always_inline]] inline std::uint8_t* PBGeneratedMessage::writeLayoutTo(const PBFieldLayout& layout,
                                                                             std::uint8_t* p) const {
  const std::uint8_t* storage = messageStorage_;
  const std::uint8_t* slot = storage + layout.offset;
  const std::uint32_t number = layout.number;
  if (!layout.repeated) {
    if ((load<std::uint32_t>(storage + 4 * layout.hasWord) & layout.hasMask) == 0) return p;
    if (layout.type == PBTypeGroup) {
      p = putVarint32(p, PBWireFormatMakeTag(number, 3));
      // The child is written from the sizes cached during sizing, without sizing it again.
      p = static_cast<const PBGeneratedMessage&>(*objectAt(storage, layout)).writeCachedTo(p);
      return putVarint32(p, PBWireFormatMakeTag(number, 4));
    }
    p = putVarint32(p, layout.tag);
    switch (layout.type) {
      case PBTypeBool: *p++ = *slot != 0 ? 1 : 0; return p;
      case PBTypeFixed32: case PBTypeSFixed32: case PBTypeFloat: return putFixed32(p, load<std::uint32_t>(slot));
      case PBTypeFixed64: case PBTypeSFixed64: case PBTypeDouble: return putFixed64(p, load<std::uint64_t>(slot));
      case PBTypeInt32: return putInt32(p, load<std::int32_t>(slot));
      case PBTypeSInt32: return putVarint32(p, PBEncodeZigZag32(load<std::int32_t>(slot)));
      case PBTypeUInt32: case PBTypeEnum: return putVarint32(p, load<std::uint32_t>(slot));
      case PBTypeInt64: case PBTypeUInt64: return putVarint64(p, load<std::uint64_t>(slot));
      case PBTypeSInt64: return putVarint64(p, PBEncodeZigZag64(load<std::int64_t>(slot)));
      case PBTypeData: {
        const auto& data = static_cast<const PBData&>(*objectAt(storage, layout));
        return putBytes(p, data.data(), data.length());
      }
      case PBTypeString: {
        const std::string& text = static_cast<const PBString&>(*objectAt(storage, layout)).value();
        return putBytes(p, text.data(), text.size());
      }
      case PBTypeMessage: {
        const auto& child = static_cast<const PBGeneratedMessage&>(*objectAt(storage, layout));
        // The length prefix is the child's size cached by the preceding serializedSize walk.
        // Writing without that walk would use a stale prefix.
        p = putVarint32(p, static_cast<std::uint32_t>(child.cachedSize_.load(std::memory_order_relaxed)));
        return child.writeCachedTo(p);
      }
      default: unknownType();
    }
    return p;
  }
  const PBObjectRef& arraySlot = objectAt(storage, layout);
  if (arraySlot == nullptr) return p;
  const auto& array = static_cast<const PBArray&>(*arraySlot);
  const std::uint64_t count = array.count();
  if (count == 0) return p;
  const void* data = array.data();
  const auto* elements = static_cast<const PBObjectRef*>(data);
  switch (layout.type) {
    case PBTypeData:
      for (std::uint64_t i = 0; i < count; ++i) {
        const auto& element = static_cast<const PBData&>(*elements[i]);
        p = putBytes(putVarint32(p, layout.tag), element.data(), element.length());
      }
      return p;
    case PBTypeString:
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::string& text = static_cast<const PBString&>(*elements[i]).value();
        p = putBytes(putVarint32(p, layout.tag), text.data(), text.size());
      }
      return p;
    case PBTypeMessage:
      for (std::uint64_t i = 0; i < count; ++i) {
        const auto& child = static_cast<const PBGeneratedMessage&>(*elements[i]);
        p = putVarint32(p, layout.tag);
        p = putVarint32(p, static_cast<std::uint32_t>(child.cachedSize_.load(std::memory_order_relaxed)));
        p = child.writeCachedTo(p);
      }
      return p;
    case PBTypeGroup:
      for (std::uint64_t i = 0; i < count; ++i) {
        p = putVarint32(p, PBWireFormatMakeTag(number, 3));
        p = static_cast<const PBGeneratedMessage&>(*elements[i]).writeCachedTo(p);
        p = putVarint32(p, PBWireFormatMakeTag(number, 4));
      }
      return p;
    default:
      // Without packing, every element is preceded by the field's tag.
      if (!layout.packable) return putScalars(p, layout.type, layout.tag, data, count);
      p = putVarint32(p, layout.tag);
      // The packed length is recomputed from the array rather than cached, and the elements follow
      // with tag 0.
      p = putVarint32(p, static_cast<std::uint32_t>(scalarPayload(layout, array)));
      return putScalars(p, layout.type, 0, data, count);
  }
}

std::uint8_t* PBGeneratedMessage::writeCachedTo(std::uint8_t* p) const {
  const PBDescriptor& descriptor = *descriptor_;
  const auto& ranges = descriptor.rangeList();
  std::size_t r = 0;
  // Fields in row order, each range's extensions before the first field at or above its start.
  auto writeField = [&](const PBFieldLayout& layout) {
    while (r < ranges.size() && ranges[r]->start() <= layout.number) p = writeExtensionsTo(*ranges[r++], p);
    p = writeLayoutTo(layout, p);
  };
  if (descriptor.hasIndexesFollowRows()) {
    forEachSetField(descriptor, messageStorage_, writeField);  // unset fields write nothing
  } else {
    for (const PBFieldLayout& layout : descriptor.fieldLayouts()) writeField(layout);
  }
  while (r < ranges.size()) p = writeExtensionsTo(*ranges[r++], p);
  if (unknownFields_ != nullptr) {
    const bool messageSet = descriptor_->isWireFormat();
    // The unknown fields are written through a stream limited to exactly their size at `p`. `p`
    // then moves forward by the stream's final position.
    const std::uint64_t size = messageSet ? unknownFields_->serializedSizeAsMessageSet() : unknownFields_->serializedSize();
    PBCodedOutputStream output(p, size);
    if (messageSet) {
      unknownFields_->writeAsMessageSetTo(output);
    } else {
      unknownFields_->writeToCodedOutputStream(output);
    }
    p += output.state().position;
  }
  return p;
}

namespace {

bool inRange(const PBExtensionField& extension, const PBExtensionRange& range) {
  const auto number = static_cast<std::uint32_t>(extension.fieldNumber());
  // Ranges are half open: `start` is included and `end` is not.
  return range.start() <= number && number < range.end();
}

}  // namespace

// Into the exactly sized buffer: the range's extensions by ascending field number.
std::uint8_t* PBGeneratedMessage::writeExtensionsTo(const PBExtensionRange& range, std::uint8_t* p) const {
  if (extensions_ == nullptr || extensions_->values.empty()) return p;
  std::uint64_t size = 0;
  // The range's size is summed first, so the stream below is bounded to exactly those bytes.
  const auto extensions = sortedExtensionsInUse();
  for (const auto& extension : extensions)
    if (inRange(*extension, range)) size += extension->computeSerializedSizeIncludingTag(getExistingExtension(*extension));
  // A range with none of the extensions in use writes nothing and builds no stream.
  if (size == 0) return p;
  PBCodedOutputStream output(p, size);
  writeExtensionsToCodedOutputStream(output, range);
  return p + output.state().position;
}

void PBGeneratedMessage::writeExtensionsToCodedOutputStream(PBCodedOutputStream& output,
                                                            const PBExtensionRange& range) const {
  if (extensions_ == nullptr || extensions_->values.empty()) return;
  for (const auto& extension : sortedExtensionsInUse())
    if (inRange(*extension, range)) extension->writeValue(getExistingExtension(*extension), output);
}

// Hands `size` bytes made by `write` to the stream: straight into its buffer when they fit, else
// through a buffer of their own (which also hands them to its output stream, or runs out of space).
template <class Write>
void writeSized(PBCodedOutputStream& output, std::uint64_t size, Write write) {
  PBOutputBufferState& state = output.state();
  // When the bytes fit in the stream's buffer, they are written in place and the position moves
  // forward. Otherwise they go through a temporary buffer handed over with writeRawPtr.
  if (state.size - state.position >= size) {
    std::uint8_t* end = write(state.bytes + state.position);
    // The writer must end exactly `size` bytes on. Any other end means the message changed after
    // sizing, which is fatal.
    if (end != state.bytes + state.position + size) changedWhileWritten();
    state.position += size;
    return;
  }
  platform::Bytes buffer(size);
  std::uint8_t* end = write(buffer.data());
  if (end != buffer.data() + size) changedWhileWritten();
  output.writeRawPtr(buffer.data(), 0, size);
}

void PBGeneratedMessage::writeToCodedOutputStream(PBCodedOutputStream& output) const {
  // serializedSize runs first, filling every nested cache that writeCachedTo then reads.
  writeSized(output, serializedSize(), [this](std::uint8_t* p) { return writeCachedTo(p); });
}

void PBGeneratedMessage::writeDelimitedToCodedOutputStream(PBCodedOutputStream& output) const {
  const std::uint64_t size = serializedSize();
  // The varint length comes before the message bytes, both computed from the same sizing pass.
  output.writeRawVarintSizeTAs32(size);
  writeSized(output, size, [this](std::uint8_t* p) { return writeCachedTo(p); });
}

void PBGeneratedMessage::writeToOutputStream(std::shared_ptr<PBOutputStream> output) const {
  PBCodedOutputStream stream(std::move(output));
  writeToCodedOutputStream(stream);
  stream.flush();  // here, where a failed write can still raise
}

void PBGeneratedMessage::writeDelimitedToOutputStream(std::shared_ptr<PBOutputStream> output) const {
  PBCodedOutputStream stream(std::move(output));
  writeDelimitedToCodedOutputStream(stream);
  stream.flush();
}

std::shared_ptr<PBData> PBGeneratedMessage::data() const {
  const std::uint64_t size = serializedSize();
  platform::Bytes bytes(size);
  // The buffer is exactly the computed size, and the end check confirms that every byte was
  // written.
  std::uint8_t* end = writeCachedTo(bytes.data());
  if (end != bytes.data() + size) changedWhileWritten();
  return std::make_shared<PBData>(std::move(bytes));
}

std::shared_ptr<PBData> PBGeneratedMessage::delimitedData() const {
  const std::uint64_t size = serializedSize();
  // The buffer holds the prefix plus the message, so a 200-byte message takes 2 + 200 = 202 bytes.
  platform::Bytes bytes(size + lengthSize(size));
  std::uint8_t* end = writeCachedTo(putVarint32(bytes.data(), static_cast<std::uint32_t>(size)));
  if (end != bytes.data() + bytes.size()) changedWhileWritten();
  return std::make_shared<PBData>(std::move(bytes));
}

void PBGeneratedMessage::writeField(const PBFieldDescriptor& field, PBCodedOutputStream& output) const {
  // The field's layout is found by a linear search matching the descriptor pointer. A field not in
  // this message's layouts hits the assertion below.
  for (const PBFieldLayout& layout : descriptor_->fieldLayouts()) {
    if (layout.field != &field) continue;
    // layoutSize for this field also caches sub-message sizes, which writeLayoutTo needs for its
    // length prefixes.
    writeSized(output, layoutSize(layout), [&](std::uint8_t* p) { return writeLayoutTo(layout, p); });
    return;
  }
  PLATFORM_ASSERT(false, "Field " + field.name() + " is not a field of " + className());
}
