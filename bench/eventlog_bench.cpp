// Logs 100 000 events into the event-log disk queue with our logger (stamping, the logger's queue,
// the request context and its folder, length-prefixed records, files closed past 1 MiB), against
// the C++ protocol-buffers library's generated code serialising the same events, stamped alike,
// and appending the length-prefixed records to one file with plain write(2); prints the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/ratio_reporter.h"
#include "event_log.pb.h"
#include "event_log.pbschema.pb.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 100000;
const std::string kPayload(120, 'i');  // about the size of one impression batch

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vell-eventlog-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

void OursAppend(benchmark::State& state) {
  Folder folder;
  ZVLFellwoodLoggerEnvironment environment;
  environment.logDirectory = folder.path / "0";
  environment.application = std::make_shared<platform::Application>();
  environment.scheduleAfter = [](std::int64_t, std::function<void()>) {};  // no uploads while measuring
  auto logger = ZVLFellwoodLogger::make(environment);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    logger->setLogDirectory(folder.path / std::to_string(++round));
    state.ResumeTiming();
    for (int i = 0; i < kEvents; ++i) {
      auto event = LogEvent::message();
      event->setEventCode(i);
      event->setSourceExtension(PBData::dataWithString(kPayload));
      logger->logEvent(event, 128, "someone@example.com");
    }
    logger->queue()->sync([] {});  // every event is on disk
  }
}

// The peer: each event made, stamped like ours (wall-clock ms, uptime, zone offset), serialised,
// its length written as a varint and both appended with write(2).
void PeerAppend(benchmark::State& state) {
  Folder folder;
  int round = 0;
  std::string record;
  for (auto _ : state) {
    const int fd = ::open((folder.path / std::to_string(++round)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    for (int i = 0; i < kEvents; ++i) {
      vell::eventlog::LogEvent event;
      event.set_event_code(i);
      event.set_source_extension(kPayload);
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
}

BENCHMARK(OursAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerAppend)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  std::printf("events: %d of %zu payload bytes\n", kEvents, kPayload.size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("eventlog-append", "OursAppend", "PeerAppend");
  return 0;
}
