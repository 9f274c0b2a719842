// The event-log queue's file helpers: the folders of the queue reached without following a link,
// the reports of places left alone, the record format's length prefix, finding where the whole
// records of a file end, and the clock in milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/base/contained_folder.h"
#include "platform/base/link_reports.h"

// The folder at `relative` below the queue's root `root`, opened without following a link below
// the root; with `make`, each missing folder is made on the way (and the root too, which is trusted
// as configured). EINVAL for a path that leads out of the root.
platform::Expected<platform::ContainedFolder> ZVLOpenQueueFolder(const std::filesystem::path& root,
                                                                 const std::filesystem::path& relative, bool make);

// The folder that holds `path`, a path below the queue's root `root`, opened as above.
platform::Expected<platform::ContainedFolder> ZVLOpenQueueFolderOf(const std::filesystem::path& root,
                                                                   const std::filesystem::path& path);

// Logs a place of the queue left alone, as `function`. A symbolic link is met again on every event
// and every cycle: it is logged the first time only, once per place and process.
void ZVLLogQueuePlaceLeftAlone(const char* function, const platform::Error& error);

// The queue's record of the links it has logged (see above).
platform::LinkReports& ZVLQueueLinkReports();

// Appends `length` as a base-128 varint of its low 32 bits (1 to 5 bytes).
void ZVLAppendRecordLength(std::vector<std::uint8_t>& out, std::size_t length);

// The length of the longest prefix of `file` made of whole records. A record cut short (a process
// killed while appending) or a length prefix longer than 5 bytes ends the prefix.
std::size_t ZVLWholeRecordsLength(std::span<const std::uint8_t> file);

// The process clock's wall time in milliseconds since 1970, truncated toward zero.
std::int64_t ZVLCurrentTimeMillis();
