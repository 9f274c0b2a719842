// Logs 100 000 impressions through the extensions' analytics adapter into the event-log disk queue
// (an impression builder per code, the session's numbering, the one-impression batch, its LogEvent,
// the logger's stamping and length-prefixed records), against the event-log append peer for the
// same bytes: the C++ protocol-buffers library serialising LogEvents that carry a batch of the same
// size, stamped alike, appended as length-prefixed records with plain write(2); prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Extensions/NTRAnalyticsLogger.h"
#include "bench/eventlog_peer.h"
#include "bench/ratio_reporter.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImpressions = 100000;
constexpr const char* kAccount = "someone@example.com";

std::shared_ptr<ZVLFellwoodLogger> makeEventLogger(const fs::path& directory) {
  ZVLFellwoodLoggerEnvironment environment;
  environment.logDirectory = directory;
  environment.application = std::make_shared<platform::Application>();
  environment.scheduleAfter = [](std::int64_t, std::function<void()>) {};  // no uploads while measuring
  return ZVLFellwoodLogger::make(environment);
}

// The batch bytes one logged impression carries (the peer sends a payload of this size).
std::string impressionBatchBytes() {
  struct Keeping : YRSImpressionTransport {
    std::string last;
    void sendBatch(const std::shared_ptr<YRSImpressionBatch>& batch) override {
      const auto bytes = batch->data()->bytes();
      last.assign(bytes.begin(), bytes.end());
    }
  };
  auto transport = std::make_shared<Keeping>();
  auto logger = YRSImpressionLoggerBuilder(transport, YRSSessionInvariants(34)).logger();
  logger->startSession();
  YRSImpressionBuilder builder;
  builder.setImpressionCode(9098);
  builder.setInstantTimingInfoToSystemTime();
  logger->logImpression(builder);
  return transport->last;
}

void OursImpressionLog(benchmark::State& state) {
  BenchFolder folder("vell-impressions-bench");
  platform::NotificationCenter center;
  auto eventLogger = makeEventLogger(folder.path / "0");
  NTRAnalyticsLogger adapter(center, eventLogger);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    eventLogger->setLogDirectory(folder.path / std::to_string(++round));
    adapter.startImpressionsSessionForUser(kAccount, nullptr);
    eventLogger->queue()->sync([] {});
    state.ResumeTiming();
    for (int i = 0; i < kImpressions; ++i) adapter.logImpression(9098 + i % 7);
    eventLogger->queue()->sync([] {});  // every impression is on disk
  }
}

// The event-log append peer, with each event carrying a batch of the same size as ours.
void PeerAppend(benchmark::State& state) {
  BenchFolder folder("vell-impressions-bench");
  const std::string payload = impressionBatchBytes();
  int round = 0;
  for (auto _ : state) {
    appendPeerEvents(folder.path / std::to_string(++round), kImpressions,
                     [&](vell::eventlog::LogEvent& event, int) { event.set_source_extension(payload); });
  }
}

BENCHMARK(OursImpressionLog)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerAppend)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  std::printf("impressions: %d, each a batch of %zu bytes\n", kImpressions, impressionBatchBytes().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printRatio("impression-log", "OursImpressionLog", "PeerAppend");
  return 0;
}
