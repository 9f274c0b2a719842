// Tags, zig-zag coding and the bit patterns of floating-point values in the wire format.
#pragma once

#include <bit>
#include <cstdint>

// The field number shifted left by 3, or-ed with the wire type.
inline std::uint32_t PBWireFormatMakeTag(std::uint32_t fieldNumber, std::int32_t wireType) {
  return (fieldNumber << 3) | static_cast<std::uint32_t>(wireType);
}

inline std::int32_t PBWireFormatGetTagWireType(std::int32_t tag) { return tag & 0x7; }

inline std::int32_t PBWireFormatGetTagFieldNumber(std::int32_t tag) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(tag) >> 3);
}

inline std::int32_t PBLogicalRightShift32(std::int32_t value, std::int32_t shift) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) >> (shift & 31));
}

inline std::int64_t PBLogicalRightShift64(std::int64_t value, std::int32_t shift) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) >> (shift & 63));
}

// Zig-zag maps signed numbers to unsigned ones of small magnitude: 0, -1, 1, -2 … become 0, 1, 2, 3 ….
inline std::int32_t PBDecodeZigZag32(std::uint32_t n) {
  return static_cast<std::int32_t>((n >> 1) ^ (~(n & 1) + 1));
}

inline std::int64_t PBDecodeZigZag64(std::uint64_t n) {
  return static_cast<std::int64_t>((n >> 1) ^ (~(n & 1) + 1));
}

inline std::uint32_t PBEncodeZigZag32(std::int32_t n) {
  const auto bits = static_cast<std::uint32_t>(n);
  return (bits << 1) ^ static_cast<std::uint32_t>(n >> 31);
}

inline std::uint64_t PBEncodeZigZag64(std::int64_t n) {
  const auto bits = static_cast<std::uint64_t>(n);
  return (bits << 1) ^ static_cast<std::uint64_t>(n >> 63);
}

inline float PBConvertInt32ToFloat(std::int32_t bits) { return std::bit_cast<float>(bits); }
inline double PBConvertInt64ToDouble(std::int64_t bits) { return std::bit_cast<double>(bits); }
inline std::int32_t PBConvertFloatToInt32(float value) { return std::bit_cast<std::int32_t>(value); }
inline std::int64_t PBConvertDoubleToInt64(double value) { return std::bit_cast<std::int64_t>(value); }
