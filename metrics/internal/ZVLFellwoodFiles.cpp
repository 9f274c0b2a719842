/*
 * Helpers for the event-log queue: opening queue folders below a root without leaving it, logging
 * places left alone once per place, writing and scanning the length prefixes of records, and
 * reading the wall clock in milliseconds. The folder functions return errors instead of asserting.
 * ZVLOpenQueueFolderOf reduces a path to its folder relative to the root and hands that to
 * ZVLOpenQueueFolder without making anything. The record functions pair up: a writer puts a
 * ZVLAppendRecordLength prefix before each record, and a reader keeps only the first
 * ZVLWholeRecordsLength bytes of a file.
 */
#include "metrics/internal/ZVLFellwoodFiles.h"

#include <cerrno>
#include <cmath>
#include <string>

#include "fetcher/NFKLogger.h"
#include "platform/base/date.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"

platform::Expected<platform::ContainedFolder> ZVLOpenQueueFolder(const std::filesystem::path& root,
                                                                 const std::filesystem::path& relative, bool make) {
  // Absolute paths and paths whose first component is ".." are turned away before any folder is
  // opened, so "../x" gives EINVAL.
  if (relative.is_absolute() || (!relative.empty() && *relative.begin() == ".."))
    return platform::posixError(EINVAL, "Not in the event-log queue:", root / relative);
  if (!make) return platform::ContainedFolder::open(root, relative);
  // Only the root is created here, with parents. The folders below it are left to
  // ContainedFolder::make.
  if (!platform::isDirectory(root)) {
    if (platform::Expected<void> made = platform::createDirectory(root, true); !made.ok()) return made.error();
  }
  return platform::ContainedFolder::make(root, relative);
}

platform::Expected<platform::ContainedFolder> ZVLOpenQueueFolderOf(const std::filesystem::path& root,
                                                                   const std::filesystem::path& path) {
  const std::filesystem::path relative = path.lexically_relative(root);
  // A path equal to the root becomes "." and is refused here. A path outside the root begins with
  // "..", which ZVLOpenQueueFolder refuses.
  if (relative.empty() || relative == ".") return platform::posixError(EINVAL, "Not in the event-log queue:", path);
  return ZVLOpenQueueFolder(root, relative.parent_path(), false);
}

platform::LinkReports& ZVLQueueLinkReports() {
  // Never destroyed: the queue's thread reports on it also while the program exits.
  static auto* reports = new platform::LinkReports;
  return *reports;
}

void ZVLLogQueuePlaceLeftAlone(const char* function, const platform::Error& error) {
  if (!ZVLQueueLinkReports().isFirstReport(error)) return;
  NFKLogger::sharedLogger()->logFuncError(function, "Left out of the event-log queue: %@", error.description());
}

// Seven bits are written per byte, lowest first, and the high bit marks that more bytes follow.
// For example, 300 becomes 0xAC 0x02.
void ZVLAppendRecordLength(std::vector<std::uint8_t>& out, std::size_t length) {
  auto value = static_cast<std::uint32_t>(length);
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

std::size_t ZVLWholeRecordsLength(std::span<const std::uint8_t> file) {
  std::size_t position = 0;
  while (position < file.size()) {
    std::uint64_t length = 0;
    std::size_t cursor = position;
    bool complete = false;
    // Shifts 0, 7, 14, 21 and 28 allow at most 5 bytes. If the fifth byte still has its high bit
    // set, or the file ends first, `complete` stays false.
    for (int shift = 0; shift < 35 && cursor < file.size(); shift += 7) {
      const std::uint8_t byte = file[cursor++];
      length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) {
        complete = true;
        break;
      }
    }
    // Comparing against the bytes left avoids overflowing cursor + length. Breaking leaves
    // position at the start of the cut record. For example, 0x03 followed by only 2 bytes returns
    // the offset of that 0x03.
    if (!complete || length > file.size() - cursor) break;
    position = cursor + static_cast<std::size_t>(length);
  }
  return position;
}

std::int64_t ZVLCurrentTimeMillis() {
  // Truncating means 1999.9 ms gives 1999, and a time before 1970 rounds toward zero.
  return static_cast<std::int64_t>(std::trunc(platform::Date::now().millisecondsSince1970()));
}
