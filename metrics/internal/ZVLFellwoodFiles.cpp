#include "metrics/internal/ZVLFellwoodFiles.h"

#include <cmath>

#include "fetcher/NFKLogger.h"
#include "platform/base/date.h"
#include "platform/base/file_manager.h"

void EnsureDirectory(const std::filesystem::path& path) {
  if (platform::isDirectory(path)) return;
  platform::Expected<void> made = platform::createDirectory(path, true);
  if (!made.ok()) {
    NFKLogger::sharedLogger()->logFuncError("EnsureDirectory", "Failed to create directory: %@",
                                            made.error().description());
  }
}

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
    for (int shift = 0; shift < 35 && cursor < file.size(); shift += 7) {
      const std::uint8_t byte = file[cursor++];
      length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) {
        complete = true;
        break;
      }
    }
    if (!complete || length > file.size() - cursor) break;
    position = cursor + static_cast<std::size_t>(length);
  }
  return position;
}

std::int64_t ZVLCurrentTimeMillis() {
  return static_cast<std::int64_t>(std::trunc(platform::Date::now().millisecondsSince1970()));
}
