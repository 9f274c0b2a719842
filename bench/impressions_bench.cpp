// Logs 100 000 impressions through the extensions' analytics adapter into the event-log disk queue
// (an impression builder per code, the session's numbering, the one-impression batch, its LogEvent,
// the logger's stamping and length-prefixed records), against the event-log append peer for the
// same bytes: the C++ protocol-buffers library serialising LogEvents that carry a batch of the same
// size, stamped alike, appended as length-prefixed records with plain write(2); prints the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "Extensions/NTRAnalyticsLogger.h"
#include "bench/ratio_reporter.h"
#include "event_log.pbschema.pb.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImpressions = 100000;
constexpr const char* kAccount = "someone@example.com";

struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vell-impressions-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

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
  Folder folder;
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
  Folder folder;
  const std::string payload = impressionBatchBytes();
  int round = 0;
  std::string record;
  for (auto _ : state) {
    const int fd = ::open((folder.path / std::to_string(++round)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    for (int i = 0; i < kImpressions; ++i) {
      vell::eventlog::LogEvent event;
      event.set_source_extension(payload);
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
