// Logs 100 000 events into the event-log disk queue with our logger (stamping, the logger's queue,
// the request context and its folder, length-prefixed records, files closed past 1 MiB), against
// the C++ protocol-buffers library's generated code serialising the same events, stamped alike,
// and appending the length-prefixed records to one file with plain write(2); prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/eventlog_peer.h"
#include "bench/ratio_reporter.h"
#include "event_log.pb.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 100000;
const std::string kPayload(120, 'i');  // about the size of one impression batch

void OursAppend(benchmark::State& state) {
  BenchFolder folder("vell-eventlog-bench");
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

// The peer: the same events made, stamped and appended with the C++ protocol-buffers library.
void PeerAppend(benchmark::State& state) {
  BenchFolder folder("vell-eventlog-bench");
  int round = 0;
  for (auto _ : state) {
    appendPeerEvents(folder.path / std::to_string(++round), kEvents, [](vell::eventlog::LogEvent& event, int i) {
      event.set_event_code(i);
      event.set_source_extension(kPayload);
    });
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
