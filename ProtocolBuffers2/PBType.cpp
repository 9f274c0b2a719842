#include "ProtocolBuffers2/PBType.h"

#include "platform/base/assert.h"

std::int32_t PBWireFormatForType(std::int32_t type, bool isPacked) {
  // Indexed by PBType: 0 varint, 1 fixed 64-bit, 2 length-delimited, 3 start group, 5 fixed 32-bit.
  static constexpr std::int32_t kWireTypes[PBTypeCount] = {0, 5, 5, 5, 1, 1, 1, 0, 0,
                                                           0, 0, 0, 0, 2, 2, 2, 3, 0};
  PLATFORM_ASSERT(type >= 0 && type < PBTypeCount, "Unknown field type");
  return isPacked ? 2 : kWireTypes[type];
}
