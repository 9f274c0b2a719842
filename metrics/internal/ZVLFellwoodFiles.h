// The event-log queue's file helpers: folders made on demand, the record format's length prefix,
// finding where the whole records of a file end, and the clock in milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// Makes the folder with its missing parents; a failure is logged and otherwise ignored.
void EnsureDirectory(const std::filesystem::path& path);

// Appends `length` as a base-128 varint of its low 32 bits (1 to 5 bytes).
void ZVLAppendRecordLength(std::vector<std::uint8_t>& out, std::size_t length);

// The length of the longest prefix of `file` made of whole records. A record cut short (a process
// killed while appending) or a length prefix longer than 5 bytes ends the prefix.
std::size_t ZVLWholeRecordsLength(std::span<const std::uint8_t> file);

// The process clock's wall time in milliseconds since 1970, truncated toward zero.
std::int64_t ZVLCurrentTimeMillis();
