// Decoding of the compact text-format name tables that generated code emits for names the default
// rules would not produce.
//
// Layout: a varint entry count, then per entry a varint key (field number, or index of an
// enumeration value) and either a byte 0 followed by the literal NUL-terminated name, or operation
// bytes ended by a byte 0. Each operation byte consumes N = (byte & 0x1F) characters of the input
// name: bit 0x80 first appends "_"; bits 0x60 say 0x00 copy, 0x20 lower-case the first and copy
// the rest, 0x40 upper-case the first and copy the rest, 0x60 upper-case all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The name the entry for `key` makes of `inputName`; none without a table, a name or an entry.
// A varint longer than ten bytes raises NSParseErrorException "Unable to read varint32".
std::optional<std::string> PBDecodeTextFormatName(const std::uint8_t* extraTextFormatInfo, std::int32_t key,
                                                  std::optional<std::string_view> inputName);
