// The event-log append peer shared by the event-log and impressions benchmarks: events made with
// the C++ protocol-buffers library, stamped like ours (wall-clock ms, uptime, zone offset),
// serialised, each length written as a varint and both appended to one file with plain write(2).
// Also the temporary folder both benchmarks write into.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "event_log.pbschema.pb.h"

// A folder under the temporary directory, removed with its content.
struct BenchFolder {
  explicit BenchFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// Appends `count` events to a new file; `fill(event, i)` sets each event's content.
template <class Fill>
void appendPeerEvents(const std::filesystem::path& file, int count, Fill fill) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) std::abort();
  std::string record;
  for (int i = 0; i < count; ++i) {
    vell::eventlog::LogEvent event;
    fill(event, i);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    event.set_event_time_ms(millis);
    event.set_event_uptime_ms(millis - 1);
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    event.set_timezone_offset_seconds(local.tm_gmtoff);
    record.clear();
    auto length = static_cast<std::uint32_t>(event.ByteSizeLong());
    while (length >= 0x80) {
      record.push_back(static_cast<char>(length | 0x80));
      length >>= 7;
    }
    record.push_back(static_cast<char>(length));
    event.AppendToString(&record);
    if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) std::abort();
  }
  ::close(fd);
}
