// The disk queue: records, files and folders, the size rule, rescans, collisions, the size cap and
// the repair of torn records.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>

#include "MetricsTestSupport.h"
#include "metrics/ZVLFellwoodWriter.h"
#include "fetcher/NFKLogger.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/date.h"
#include "platform/base/file_io.h"

namespace {

using namespace metricstest;

// The whole contents of a file as bytes.
platform::Bytes fileBytes(const fs::path& path) { return platform::readFile(path).value(); }

// An event whose serialised form is exactly `size` bytes (size >= 3).
std::shared_ptr<LogEvent> eventOfSize(std::size_t size) {
  auto event = LogEvent::message();
  // Field 6 costs one tag byte and one length byte, hence size - 2. From 128 bytes the length
  // takes two bytes, so one padding byte goes. For example, 200 gives padding 198, then 197, and 1
  // + 2 + 197 = 200.
  std::size_t padding = size - 2;
  if (padding >= 128) padding -= 1;  // a two-byte length inside the event
  event->setSourceExtension(PBData::dataWithString(std::string(padding, 'x')));
  EXPECT_EQ(event->serializedSize(), size);
  return event;
}

// Runs `work` with the process's file-size limit at `bytes` (writes past it stop short instead of
// raising SIGXFSZ).
void withFileSizeLimit(std::uint64_t bytes, const std::function<void()>& work) {
  // SIGXFSZ is ignored before the soft limit is lowered, so a write past the limit stops short
  // instead of killing the process. Both are put back afterwards. An ASSERT failure returns early
  // from this helper without running work.
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = previous;
  limited.rlim_cur = bytes;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  work();
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousHandler);
}

// Each writer test gets its own temporary folder, removed with the fixture.
class WriterTest : public ::testing::Test {
 protected:
  TemporaryFolder folder_;
};

TEST_F(WriterTest, RecordLengthIsAVarintBeforeTheEvent) {
  struct Case {
    std::size_t eventSize;
    platform::Bytes prefix;
  } cases[] = {{127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}};
  for (const Case& c : cases) {
    const fs::path path = folder_.path() / std::to_string(c.eventSize);
    ZVLFellwoodWriter writer(path);
    auto event = eventOfSize(c.eventSize);
    ASSERT_TRUE(writer.writeLogEvent(*event));
    const platform::Bytes bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.eventSize);
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.eventSize;
    EXPECT_EQ(writer.numBytes(), bytes.size());
  }
}

// The writer creates the missing "sub" folder and the file with mode 0600. A second writer on an
// existing path gets EEXIST, an fd of -1 and refuses writes, and after close the first refuses
// too.
TEST_F(WriterTest, FileIsCreatedExclusivelyForItsOwnerOnly) {
  const fs::path path = folder_.path() / "sub" / "123";
  ZVLFellwoodWriter first(path);
  ASSERT_GE(first.fd(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ZVLFellwoodWriter second(path);
  EXPECT_EQ(second.fd(), -1);
  EXPECT_EQ(second.openError(), EEXIST);
  EXPECT_FALSE(second.writeLogEvent(*eventWithCode(1)));
  first.close();
  EXPECT_EQ(first.fd(), -1);
  EXPECT_FALSE(first.writeLogEvent(*eventWithCode(1)));
}

TEST_F(WriterTest, ShortWriteCutsTheFileBackToItsLastWholeRecord) {
  const fs::path path = folder_.path() / "1";
  ZVLFellwoodWriter writer(path);
  ASSERT_TRUE(writer.writeLogEvent(*eventOfSize(100)));
  const std::uint64_t whole = writer.numBytes();

  // The file-size limit makes the next record's write stop part way.
  bool written = true;
  // The limit falls 50 bytes into the 202-byte record, so the write is partial. The writer reports
  // failure, truncates back to the last whole record and keeps numBytes there, so the next append
  // starts on a boundary.
  withFileSizeLimit(whole + 50, [&] { written = writer.writeLogEvent(*eventOfSize(200)); });

  EXPECT_FALSE(written);
  EXPECT_EQ(writer.numBytes(), whole);
  EXPECT_EQ(fileBytes(path).size(), whole);
  // Appending goes on after the cut, on a record boundary.
  ASSERT_TRUE(writer.writeLogEvent(*eventOfSize(10)));
  const platform::Bytes bytes = fileBytes(path);
  EXPECT_EQ(ZVLWholeRecordsLength(bytes), bytes.size());
}

TEST_F(WriterTest, AppendedRecordsReachTheFileTogetherAtFlushOrClose) {
  const fs::path path = folder_.path() / "1";
  ZVLFellwoodWriter writer(path);
  for (std::size_t size : {10, 200, 30}) ASSERT_TRUE(writer.appendLogEvent(*eventOfSize(size)));
  // Each size takes a one-byte length except 200, which takes two: 11 + 202 + 31 = 244. numBytes
  // counts buffered records that the file does not yet hold.
  const std::uint64_t three = 11 + 202 + 31;
  EXPECT_EQ(writer.numBytes(), three);
  EXPECT_EQ(fileBytes(path).size(), 0u);
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(fileBytes(path).size(), three);
  EXPECT_TRUE(writer.flush());  // nothing waits

  ASSERT_TRUE(writer.appendLogEvent(*eventOfSize(40)));
  writer.close();
  const platform::Bytes bytes = fileBytes(path);
  EXPECT_EQ(bytes.size(), three + 41);
  EXPECT_EQ(ZVLWholeRecordsLength(bytes), bytes.size());
}

TEST_F(WriterTest, ManyWaitingRecordsAreWrittenBeforeTheyPileUp) {
  const fs::path path = folder_.path() / "1";
  ZVLFellwoodWriter writer(path);
  // Each 1000-byte event needs a two-byte length, so a record is 1002 bytes. The buffer is written
  // out as it fills rather than only at flush.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(writer.appendLogEvent(*eventOfSize(1000)));
  // At most one buffer's worth (64 KiB) is still in memory.
  EXPECT_GE(fileBytes(path).size(), writer.numBytes() - 64 * 1024);
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(fileBytes(path).size(), 1000u * 1002);
}

TEST_F(WriterTest, AFailedFlushDropsItsRecordsAndLeavesTheFileOnItsLastWholeRecord) {
  const fs::path path = folder_.path() / "1";
  ZVLFellwoodWriter writer(path);
  ASSERT_TRUE(writer.writeLogEvent(*eventOfSize(100)));
  const std::uint64_t whole = writer.numBytes();
  for (std::size_t size : {60, 60, 60}) ASSERT_TRUE(writer.appendLogEvent(*eventOfSize(size)));

  // The file-size limit lets the first waiting record and part of the second through.
  bool flushed = true;
  // Each waiting record is 62 bytes, so the limit lets 62 and then 28 bytes through. The failed
  // flush drops all three waiting records, and the file is cut back to the last whole record
  // written before them.
  withFileSizeLimit(whole + 90, [&] { flushed = writer.flush(); });

  EXPECT_FALSE(flushed);
  EXPECT_EQ(writer.numBytes(), whole);
  EXPECT_EQ(fileBytes(path).size(), whole);
  ASSERT_TRUE(writer.writeLogEvent(*eventOfSize(10)));
  const platform::Bytes bytes = fileBytes(path);
  EXPECT_EQ(bytes.size(), whole + 11);
  EXPECT_EQ(ZVLWholeRecordsLength(bytes), bytes.size());
}

// The scan stops at the first record whose length or body is incomplete. "body cut short" declares
// 5 with one byte present, so only the first 3 bytes count. The six-byte length is refused
// outright, and zero-length records count as whole.
TEST(FellwoodRecords, WholeRecordsEndBeforeATornTail) {
  struct Case {
    const char* name;
    platform::Bytes file;
    std::size_t whole;
  } cases[] = {
      {"empty", {}, 0},
      {"one record", {0x02, 0x08, 0x01}, 3},
      {"two records", {0x02, 0x08, 0x01, 0x01, 0x08}, 5},
      {"body cut short", {0x02, 0x08, 0x01, 0x05, 0x08}, 3},
      {"length cut short", {0x02, 0x08, 0x01, 0x80}, 3},
      {"length of six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0},
      {"empty record", {0x00, 0x00}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ZVLWholeRecordsLength(c.file), c.whole) << c.name;
}

// The helpers derive where a context's events go: under logs, in the folder named by
// hashForFilePath. The context is built from the logger's client info and source 128, so the hash
// matches the one logEvent uses.
class QueueTest : public LoggerTest {
 protected:
  std::shared_ptr<const ZVLLogRequestContext> contextFor(const std::string& account) {
    auto clientInfo = onQueue<std::shared_ptr<const ClientInfo>>([&] { return logger_->createClientInfo(); });
    return ZVLLogRequestContext::make(account, 128, std::nullopt, clientInfo);
  }
  fs::path folderOf(const std::string& account) {
    return folder_.path() / "logs" / contextFor(account)->hashForFilePath();
  }
};

// The clock's milliseconds at file creation name the file, and both events share it. The context
// beside it must read back equal to the one the helpers build.
TEST_F(QueueTest, EventsGoToTheirContextsFolderWithContextFileAndMillisecondName) {
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromMillisecondsSince1970(1700000000123));
  platform::setCurrentClock(clock);
  logger_->logEvent(eventWithCode(1), 128, "a@example.com");
  logger_->logEvent(eventWithCode(2), 128, "a@example.com");
  drain(*logger_);
  platform::setCurrentClock(nullptr);

  const fs::path folder = folderOf("a@example.com");
  ASSERT_TRUE(fs::exists(folder / "context"));
  const auto files = eventFiles(folder_.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], folder / "1700000000123");
  auto stored = onQueue<std::shared_ptr<const ZVLLogRequestContext>>(
      [&] { return logger_->logRequestContextFromFile(folder / "context"); });
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->isEqual(*contextFor("a@example.com")));
}

TEST_F(QueueTest, FileClosesOnlyOnceItsBytesExceedTheLimit) {
  // A fixed clock stamps every event alike, so every record has the same size R.
  platform::setCurrentClock(std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(1e9)));
  logger_->logEvent(eventOfSize(97), 128, "a");
  drain(*logger_);
  // The size of the one-record file is R. The limit is then set to two records.
  const std::uint64_t record = fs::file_size(eventFiles(folder_.path()).at(0));
  logger_->setMaxRequestNumBytes(2 * record);
  logger_->logEvent(eventOfSize(97), 128, "a");
  drain(*logger_);
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u) << "exactly at the limit stays open";
  logger_->logEvent(eventOfSize(97), 128, "a");
  drain(*logger_);
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u) << "the record that passes the limit ends the file";
  // The check comes after each write and is strictly "greater than": 2R stays open, while 3R
  // closes the file and keeps the record that passed the limit.
  EXPECT_EQ(fs::file_size(eventFiles(folder_.path()).at(0)), 3 * record);
  logger_->logEvent(eventOfSize(97), 128, "a");
  drain(*logger_);
  platform::setCurrentClock(nullptr);
  // The fourth event opens a new file, since the previous one was closed.
  EXPECT_EQ(eventFiles(folder_.path()).size(), 2u);
}

TEST_F(QueueTest, NameTakenInTheSameMillisecondUsesTheNextOne) {
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromMillisecondsSince1970(5000));
  platform::setCurrentClock(clock);
  const fs::path folder = folderOf("a");
  fs::create_directories(folder);
  // Names are claimed exclusively, so a file already named 5000 makes the queue take the next
  // millisecond, 5001, even though the clock never moved.
  std::ofstream(folder / "5000") << "";
  logger_->logEvent(eventWithCode(1), 128, "a");
  drain(*logger_);
  platform::setCurrentClock(nullptr);
  EXPECT_TRUE(fs::exists(folder / "5001"));
  EXPECT_GT(fs::file_size(folder / "5001"), 0u);
}

TEST_F(QueueTest, ForeignContextInTheFolderDropsTheEventsAndStays) {
  const fs::path folder = folderOf("a");
  fs::create_directories(folder);
  // A context for another account sits where this account's folder is. The event is dropped rather
  // than mixed in, and the foreign context is left as it was.
  auto foreign = ZVLLogRequestContext::make("someone else", 7, std::nullopt, nullptr);
  auto archive = platform::archivedData(platform::ArchiveObject::object(foreign));
  ASSERT_TRUE(platform::writeFileAtomically(folder / "context", archive.value()).ok());

  logger_->logEvent(eventWithCode(1), 128, "a");
  drain(*logger_);
  EXPECT_TRUE(eventFiles(folder_.path()).empty());
  auto stored = onQueue<std::shared_ptr<const ZVLLogRequestContext>>(
      [&] { return logger_->logRequestContextFromFile(folder / "context"); });
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->account(), "someone else");
}

TEST_F(QueueTest, UnreadableContextIsRewrittenWhenWriting) {
  const fs::path folder = folderOf("a");
  fs::create_directories(folder);
  // An unreadable context does not block writing. It is replaced by the event's own context, and
  // the event is kept.
  std::ofstream(folder / "context") << "not an archive";
  logger_->logEvent(eventWithCode(1), 128, "a");
  drain(*logger_);
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u);
  auto stored = onQueue<std::shared_ptr<const ZVLLogRequestContext>>(
      [&] { return logger_->logRequestContextFromFile(folder / "context"); });
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->account(), "a");
}

TEST_F(QueueTest, RescanReadsBothLayoutsAndDropsFoldersWithoutContext) {
  // Old layout: a percent-encoded account folder with one subfolder per source. "128" is read as
  // source 128 and "web" as 0, and "a%20b" is decoded to "a b".
  fs::create_directories(folder_.path() / "a%20b" / "128");
  std::ofstream(folder_.path() / "a%20b" / "128" / "old") << "x";
  fs::create_directories(folder_.path() / "a%20b" / "web");
  std::ofstream(folder_.path() / "a%20b" / "web" / "old2") << "x";
  // A hash folder under logs that has an event file but no context is removed on rescan.
  fs::create_directories(folder_.path() / "logs" / "0123456789abcdef0123456789abcdef");
  std::ofstream(folder_.path() / "logs" / "0123456789abcdef0123456789abcdef" / "1") << "x";
  logger_->logEvent(eventWithCode(1), 128, "c");
  drain(*logger_);

  auto pending = onQueue<std::vector<ZVLFellwoodRequest>>([&] {
    logger_->flushWriters();
    logger_->updatePendingRequests();
    logger_->updatePendingRequests();  // a second rescan lists nothing twice
    return logger_->pendingRequests();
  });
  // The three requests are the two old files and c's file. The second rescan adds no duplicates.
  ASSERT_EQ(pending.size(), 3u);
  std::map<std::string, std::pair<std::string, std::int32_t>> byFile;
  for (const auto& request : pending) {
    byFile[request.path.filename().string()] = {request.logContext->account(), request.logContext->logSource()};
  }
  EXPECT_EQ(byFile["old"], (std::pair<std::string, std::int32_t>{"a b", 128}));
  EXPECT_EQ(byFile["old2"], (std::pair<std::string, std::int32_t>{"a b", 0}));
  EXPECT_FALSE(fs::exists(folder_.path() / "logs" / "0123456789abcdef0123456789abcdef"));
}

TEST_F(QueueTest, QueueOverItsCapDropsTheOldestClosedFiles) {
  // Each event closes its own file. The clock advances between events, and the expected last name
  // 15000 shows six files named 10000 to 15000.
  logger_->setMaxRequestNumBytes(1);  // every event ends its file
  logger_->setMaxQueueNumBytes(3000);
  auto clock = std::make_shared<platform::ManualClock>(platform::Date::fromMillisecondsSince1970(10000));
  platform::setCurrentClock(clock);
  for (int i = 0; i < 6; ++i) {
    logger_->logEvent(eventWithCode(i, 900), 128, "a");
    drain(*logger_);
    clock->advance(1);
  }
  platform::setCurrentClock(nullptr);
  const auto files = eventFiles(folder_.path());
  std::uint64_t total = 0;
  for (const auto& file : files) total += fs::file_size(file);
  // Before each new file the queue is brought back under the cap, so the newest file may pass it.
  EXPECT_LE(total, 3000u + 1000u);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.back().filename(), "15000");
  EXPECT_NE(files.front().filename(), "10000") << "the oldest went first";
}

TEST_F(QueueTest, ChangingTheFolderClosesTheOpenFiles) {
  logger_->logEvent(eventWithCode(1), 128, "a");
  drain(*logger_);
  TemporaryFolder other;
  // Changing the folder closes the open writer, so the next event starts a new file in the new
  // folder while the old file stays.
  logger_->setLogDirectory(other.path());
  EXPECT_EQ(logger_->logDirectory(), other.path());
  logger_->logEvent(eventWithCode(2), 128, "a");
  drain(*logger_);
  EXPECT_EQ(eventFiles(folder_.path()).size(), 1u);
  EXPECT_EQ(eventFiles(other.path()).size(), 1u);
}

// A folder of the queue replaced by a link to a folder outside it that holds an old event file
// (event code 9) where the queue looks for one: the file is neither sent nor dropped nor removed,
// and the queue's own files still go out.
TEST_F(UploadTest, ALinkedFolderDoesNotLeadTheQueueOutOfItsFolder) {
  // The four links cover the hash folder, the whole logs folder, an old-layout account folder and
  // an old-layout source folder.
  const std::string hash = "0123456789abcdef0123456789abcdef";
  const struct {
    std::string linked;        // below the queue's root
    std::string outsideFile;   // below the link's target
    std::string contextFile;   // beside it, when the layout has one
  } cases[] = {{"logs/" + hash, "1", "context"},
               {"logs", hash + "/1", hash + "/context"},
               {"none", "128/1", ""},
               {"none/128", "1", ""}};
  auto foreign = platform::archivedData(
      platform::ArchiveObject::object(ZVLLogRequestContext::make("none", 7, std::nullopt, nullptr)));
  ASSERT_TRUE(foreign.ok());
  // With a cap of 1, any closed file the scan reaches is eligible for dropping, so following a
  // link would delete the outside file.
  logger_->setMaxQueueNumBytes(1);  // the size cap drops every closed file it finds
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    TemporaryFolder queue;
    TemporaryFolder outside;
    logger_->setLogDirectory(queue.path());
    fs::create_directories((outside.path() / c.outsideFile).parent_path());
    ASSERT_TRUE(ZVLFellwoodWriter(outside.path() / c.outsideFile).writeLogEvent(*eventWithCode(9)));
    if (!c.contextFile.empty()) {
      ASSERT_TRUE(platform::writeFileAtomically(outside.path() / c.contextFile, foreign.value()));
    }
    const platform::Bytes before = fileBytes(outside.path() / c.outsideFile);
    fs::create_directories((queue.path() / c.linked).parent_path());
    fs::create_directory_symlink(outside.path(), queue.path() / c.linked);

    const std::size_t uploads = server_->uploadCount();
    logger_->logEvent(eventWithCode(1), 128, "none");
    ASSERT_TRUE(flushAndWait());

    const auto after = platform::readFile(outside.path() / c.outsideFile);
    EXPECT_TRUE(after.ok() && after.value() == before) << "the outside file is gone or changed";
    EXPECT_TRUE(fs::is_symlink(queue.path() / c.linked));
    const auto received = server_->uploads();
    for (std::size_t i = uploads; i < received.size(); ++i)
      for (const auto& event : received[i].events) EXPECT_NE(event->eventCode(), 9);
    // With "logs" linked the queue's own event is dropped: nothing is written through the link.
    EXPECT_EQ(received.size(), uploads + (c.linked == "logs" ? 0 : 1));
  }
}

// The shared logger's lines while the object lives.
class QueueLogLines : public NFKLogWriter {
 public:
  // Messages arrive from the logger's queue while the test reads them, so every access to lines_
  // goes through mutex_.
  QueueLogLines() = default;
  void logMessage(const std::string& message, std::int32_t) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(message);
  }
  // The lines that name the link at `path` (and not a place below it).
  int linesNamingLink(const fs::path& path) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    // A match followed by "/" names a place below the link rather than the link itself, and is not
    // counted.
    const std::string named = "symbolic link " + path.string();
    for (const auto& line : lines_) {
      const auto at = line.find(named);
      if (at != std::string::npos && line.compare(at + named.size(), 1, "/") != 0) ++count;
    }
    return count;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class ScopedQueueLog {
 public:
  // The writer is installed as the shared logger's sink for the object's lifetime, and the shared
  // logger is cleared on destruction.
  ScopedQueueLog() : lines_(std::make_shared<QueueLogLines>()) {
    NFKLogger::setSharedLogger(NFKLogger::loggerWithWriter(lines_, nullptr, nullptr));
  }
  ~ScopedQueueLog() { NFKLogger::setSharedLogger(nullptr); }
  const QueueLogLines& operator*() const { return *lines_; }

 private:
  std::shared_ptr<QueueLogLines> lines_;
};

// The paths are sorted so two snapshots of the folder compare equal whatever order the iterator
// yields.
std::vector<fs::path> everythingBelow(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// The folder a context's events go to, or the queue's "logs" folder, replaced by a link to a folder
// outside that holds, where the queue would write, a damaged context file and an event file:
// nothing there is replaced and nothing new appears, the events are dropped, and one line says why.
TEST_F(UploadTest, NothingIsWrittenThroughALinkedFolderOfTheQueue) {
  // The first event reveals the hash folder the queue uses. Its file is flushed, the whole logs
  // tree is removed, and then a link is put in its place.
  for (const bool linkedLogs : {true, false}) {
    SCOPED_TRACE(linkedLogs ? "logs linked" : "the context's folder linked");
    TemporaryFolder queue;
    TemporaryFolder outside;
    logger_->setLogDirectory(queue.path());
    // The context's folder, as the queue names it.
    logger_->logEvent(eventWithCode(1), 128, "none");
    drain(*logger_);
    const auto written = eventFiles(queue.path());
    ASSERT_EQ(written.size(), 1u);
    const std::string hash = written[0].parent_path().filename().string();
    onQueue<bool>([&] {
      logger_->flushWriters();
      return true;
    });
    fs::remove_all(queue.path() / "logs");
    const fs::path linked = linkedLogs ? queue.path() / "logs" : queue.path() / "logs" / hash;
    const fs::path target = linkedLogs ? outside.path() / hash : outside.path();
    fs::create_directories(target);
    std::ofstream(target / "context") << "not a context";
    std::ofstream(target / "1") << "not the queue's";
    fs::create_directories(linked.parent_path());
    fs::create_directory_symlink(outside.path(), linked);
    const auto before = everythingBelow(outside.path());

    const ScopedQueueLog log;
    const std::size_t uploads = server_->uploadCount();
    logger_->logEvent(eventWithCode(2), 128, "none");
    logger_->logEvent(eventWithCode(3), 128, "none");
    drain(*logger_);
    ASSERT_TRUE(flushAndWait());

    const platform::Bytes context = fileBytes(target / "context");
    EXPECT_EQ(std::string(context.begin(), context.end()), "not a context");
    EXPECT_EQ(everythingBelow(outside.path()), before) << "nothing new outside";
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(server_->uploadCount(), uploads) << "the events were dropped";
    // Two events meet the link, but exactly one line names it.
    EXPECT_EQ((*log).linesNamingLink(linked), 1);
  }
}

}  // namespace
