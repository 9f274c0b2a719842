// Shared pieces of the metrics tests: a temporary queue folder, a logger wired to a test's own
// application, notification centre and timer, and the stand-in event-log service on HTTPS with a
// trusted test CA.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/ZVLPseudonymousIDStore.h"
#include "platform/base/file_manager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "tools/eventlogserver/event_log_server.h"
#include "tools/testserver/test_ca.h"

namespace metricstest {

namespace fs = std::filesystem;

// A folder under the temporary directory, removed with its content.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "vell-metrics-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The timer's requests: the delays asked for and the blocks to fire.
struct RecordedTimer {
  std::mutex mutex;
  std::vector<std::int64_t> delays;
  std::vector<std::function<void()>> blocks;

  std::optional<std::int64_t> lastDelay() {
    std::lock_guard lock(mutex);
    if (delays.empty()) return std::nullopt;
    return delays.back();
  }
  // Fires the most recent armed block.
  void fireLast() {
    std::function<void()> block;
    {
      std::lock_guard lock(mutex);
      block = blocks.back();
    }
    block();
  }
};

// Every event file under <folder>/logs.
inline std::vector<fs::path> eventFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::exists(folder / "logs")) return files;
  for (const auto& directory : fs::directory_iterator(folder / "logs", error)) {
    for (const auto& file : fs::directory_iterator(directory.path(), error)) {
      if (file.path().filename() != "context") files.push_back(file.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::shared_ptr<LogEvent> eventWithCode(std::int32_t code, std::size_t padding = 0) {
  auto event = LogEvent::message();
  event->setEventCode(code);
  if (padding > 0) event->setSourceExtension(PBData::dataWithString(std::string(padding, 'p')));
  return event;
}

// A logger of the test's own on a temporary folder.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = std::make_shared<platform::Application>(center_);
    logger_ = makeLogger();
  }

  // Work still queued or in flight (an upload's last steps) may hold the logger for a moment; it
  // must be gone before the notification centre it was given is destroyed. The last hold may end in
  // a block on the logger's queue, which then runs the destructor: the queue is drained after the
  // logger has expired, so that the destructor has also finished.
  ~LoggerTest() override { dispose(logger_); }

  static void dispose(std::shared_ptr<ZVLFellwoodLogger>& logger) {
    if (!logger) return;
    std::weak_ptr<ZVLFellwoodLogger> last = logger;
    const auto queue = logger->queue();
    logger.reset();
    platform::runMainLoopUntil([&] { return last.expired(); }, 10);
    queue->sync([] {});
  }

  // A logger on the test's folder; `folderSetupHook` as the environment's.
  std::shared_ptr<ZVLFellwoodLogger> makeLogger(
      std::function<void(ZVLFellwoodFolderSetupStep, const fs::path&)> folderSetupHook = nullptr) {
    ZVLFellwoodLoggerEnvironment environment;
    environment.folderSetupHook = std::move(folderSetupHook);
    environment.logDirectory = folder_.path();
    environment.application = application_;
    environment.notificationCenter = &center_;
    auto timer = timer_;
    environment.scheduleAfter = [timer](std::int64_t millis, std::function<void()> block) {
      std::lock_guard lock(timer->mutex);
      timer->delays.push_back(millis);
      timer->blocks.push_back(std::move(block));
    };
    auto logger = ZVLFellwoodLogger::make(environment);
    drain(*logger);
    return logger;
  }

  static void drain(ZVLFellwoodLogger& logger) { logger.queue()->sync([] {}); }

  template <class T>
  T onQueue(const std::function<T()>& body) {
    T result{};
    logger_->queue()->sync([&] { result = body(); });
    return result;
  }

  TemporaryFolder folder_;
  platform::NotificationCenter center_;
  std::shared_ptr<platform::Application> application_;
  std::shared_ptr<RecordedTimer> timer_ = std::make_shared<RecordedTimer>();
  std::shared_ptr<ZVLFellwoodLogger> logger_;
};

// The same with the stand-in service on HTTPS, trusted for the test's length.
class UploadTest : public LoggerTest {
 protected:
  void SetUp() override {
    LoggerTest::SetUp();
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    server_ = eventlogserver::EventLogServer::https(authority_.issueLoopback());
    logger_->setServerURL(*platform::Url::parse(server_->logURL()));
  }
  void TearDown() override { platform::setTrustedCAFile(previousCA_); }

  // Flushes and turns the main run loop until the flush's completion ran.
  bool flushAndWait(double timeout = 20) { return flushAndWait(*logger_, timeout); }
  static bool flushAndWait(ZVLFellwoodLogger& logger, double timeout = 20) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    logger.flushWithCompletionHandler([done] { *done = true; });
    return platform::runMainLoopUntil([&] { return done->load(); }, timeout);
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<fs::path> previousCA_;
  std::unique_ptr<eventlogserver::EventLogServer> server_;
};

}  // namespace metricstest
