// The queue folder shared by programs: one program sets up a context's folder (its context file,
// then a new event file) while another rescans, cleans up or sends the queue. No event is lost to
// the other program, and an atomic write's temporary file is neither sent nor removed while its
// writer may still be at work. Two loggers on one folder stand for the two programs; a setup hook
// stops the first at the moment the other acts.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>

#include "MetricsTestSupport.h"

namespace {

using namespace metricstest;

// Stops a logger's folder setup the first time it reaches `step` once armed, until the test lets it
// go on.
class SetupPause {
 public:
  explicit SetupPause(ZVLFellwoodFolderSetupStep step) : step_(step) {}
  ~SetupPause() { release(); }

  void arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  std::function<void(ZVLFellwoodFolderSetupStep, const fs::path&)> hook() {
    return [this](ZVLFellwoodFolderSetupStep step, const fs::path& folder) {
      std::unique_lock lock(mutex_);
      if (step != step_ || !armed_ || reached_) return;
      folder_ = folder;
      reached_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_; });
    };
  }
  // The folder being set up, once the setup stands at the step; nothing when it does not get there.
  std::optional<fs::path> waitUntilReached() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return reached_; })) return std::nullopt;
    return folder_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const ZVLFellwoodFolderSetupStep step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool reached_ = false;
  bool released_ = false;
  fs::path folder_;
};

// logger_ is the other program; setter_, on the same folder, sets a folder up and stops as told.
class SharedQueueTest : public UploadTest {
 protected:
  ~SharedQueueTest() override {
    if (pause_) pause_->release();
    dispose(setter_);
  }

  void startSetter(ZVLFellwoodFolderSetupStep pausedAt) {
    pause_ = std::make_unique<SetupPause>(pausedAt);
    setter_ = makeLogger(pause_->hook());
    setter_->setServerURL(*platform::Url::parse(server_->logURL()));
  }
  SetupPause& pause() { return *pause_; }
  // Has the setter log event `code` and waits until setting up its folder stands at the step it
  // stops at; that folder, or nothing when it never gets there.
  std::optional<fs::path> logAndStopSetup(std::int32_t code) {
    pause().arm();
    setter_->logEvent(eventWithCode(code), 128, "none");
    return pause().waitUntilReached();
  }

  // The event codes the service received, in order.
  std::vector<std::int32_t> receivedCodes() const {
    std::vector<std::int32_t> codes;
    for (const auto& upload : server_->uploads())
      for (const auto& event : upload.events) codes.push_back(event->eventCode());
    return codes;
  }

  static std::vector<std::int32_t> sorted(std::vector<std::int32_t> codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  void onQueueOf(ZVLFellwoodLogger& logger, const std::function<void()>& work) { logger.queue()->sync(work); }

  std::unique_ptr<SetupPause> pause_;
  std::shared_ptr<ZVLFellwoodLogger> setter_;
};

// The other program rescans (and, without a readable context file, would drop the folder) while
// the first has made the folder and not yet written its context file.
TEST_F(SharedQueueTest, AFolderWhoseContextFileIsStillToComeIsNotDroppedByAnotherProgramsRescan) {
  startSetter(ZVLFellwoodFolderSetupStep::locked);
  const auto reached = logAndStopSetup(1);
  ASSERT_TRUE(reached) << "the setup never reached its step";
  const fs::path folder = *reached;
  ASSERT_FALSE(fs::exists(folder / "context"));

  std::size_t listed = 0;
  onQueueOf(*logger_, [&] {
    logger_->updatePendingRequests();
    listed = logger_->pendingRequests().size();
  });
  EXPECT_TRUE(fs::is_directory(folder)) << "another program's rescan dropped the folder being set up";
  EXPECT_EQ(listed, 0u);

  pause().release();
  drain(*setter_);
  ASSERT_TRUE(flushAndWait(*setter_));
  EXPECT_EQ(receivedCodes(), std::vector<std::int32_t>{1});
  EXPECT_TRUE(server_->problems().empty());
}

// The other program cleans up while the first has written its context file and not yet made the
// event file: the folder holds its context file alone, as an emptied one does.
TEST_F(SharedQueueTest, AFolderAboutToGetItsEventFileIsNotRemovedByAnotherProgramsCleanup) {
  startSetter(ZVLFellwoodFolderSetupStep::contextWritten);
  const auto reached = logAndStopSetup(1);
  ASSERT_TRUE(reached) << "the setup never reached its step";
  const fs::path folder = *reached;
  ASSERT_TRUE(fs::exists(folder / "context"));

  onQueueOf(*logger_, [&] { logger_->cleanupEmptyDirectories(); });
  EXPECT_TRUE(fs::exists(folder / "context")) << "another program's cleanup removed the folder being set up";

  pause().release();
  setter_->logEvent(eventWithCode(2), 128, "none");
  drain(*setter_);
  ASSERT_TRUE(flushAndWait(*setter_));
  EXPECT_EQ(receivedCodes(), (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(server_->problems().empty());
}

// While the first program sets its folder up again (its earlier file queued), a temporary file of
// an atomic write stands in the folder, as a context file on its way leaves it. The other
// program's whole cycle sends the queued files, and neither sends nor removes the temporary one,
// nor does its size cap; a leftover goes with its emptied folder once it is old.
TEST_F(SharedQueueTest, AnAtomicWritesTemporaryFileIsNeitherSentNorRemovedWhileItsWriterWorks) {
  startSetter(ZVLFellwoodFolderSetupStep::locked);
  setter_->logEvent(eventWithCode(1), 128, "none");
  drain(*setter_);
  onQueueOf(*setter_, [&] { setter_->flushWriters(); });

  const auto reached = logAndStopSetup(2);
  ASSERT_TRUE(reached) << "the setup never reached its step";
  const fs::path folder = *reached;
  const fs::path temporary = folder / ".tmp-0123456789abcdef";
  const std::string partial = "bplist00\xd4\x01\x02\x03\x04\x05\x06\x07\x0a";
  ASSERT_EQ(partial.size(), 17u);
  std::ofstream(temporary, std::ios::binary) << partial;

  logger_->logEvent(eventWithCode(3), 128, "none");
  ASSERT_TRUE(flushAndWait());
  logger_->setMaxQueueNumBytes(1);  // the size cap drops every closed file it takes for an event file
  logger_->logEvent(eventWithCode(4), 128, "none");
  ASSERT_TRUE(flushAndWait());
  EXPECT_TRUE(server_->problems().empty()) << server_->problems().front();
  EXPECT_EQ(sorted(receivedCodes()), (std::vector<std::int32_t>{1, 3, 4}));
  ASSERT_TRUE(fs::exists(temporary)) << "the other program removed the temporary file";
  EXPECT_EQ(fs::file_size(temporary), partial.size());

  pause().release();
  drain(*setter_);
  ASSERT_TRUE(flushAndWait(*setter_));
  EXPECT_EQ(sorted(receivedCodes()), (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(server_->uploadCount(), 4u);
  // With no program setting the folder up, a temporary file written a moment ago may still be a
  // write under way of a program that takes no lock: the emptied folder stays with it. Once it is
  // old, it is a leftover and goes with the folder.
  EXPECT_TRUE(fs::exists(temporary));
  fs::last_write_time(temporary, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(flushAndWait());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(server_->uploadCount(), 4u);
}

}  // namespace
