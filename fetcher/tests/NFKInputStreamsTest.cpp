/*
 * Tests two stream wrappers. A gather stream reads a list of byte buffers back to back as one
 * stream. A read monitor passes every chunk read from an inner stream to a delegate. The gather
 * tests cover reads that cross buffer and region boundaries, when the stream reaches its end, and
 * clamping of the current-offset property. The monitor tests check three things: reports made on
 * another thread are delivered on the main thread once its run loop is pumped, a zero-byte read
 * gives no report, and the delegate is not kept alive by the monitor.
 */
#include <gtest/gtest.h>

#include <thread>

#include "fetcher/NFKGatherInputStream.h"
#include "fetcher/NFKReadMonitorInputStream.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/run_main_loop.h"

namespace {

using platform::DispatchData;
using platform::StreamStatus;

// Each text becomes a one-region buffer, and an empty text gives an empty buffer, so the gather
// stream's handling of empty entries can be tested.
std::vector<DispatchData> strings(const std::vector<std::string>& texts) {
  std::vector<DispatchData> result;
  for (const auto& t : texts) result.emplace_back(std::string_view(t));
  return result;
}

std::string readSome(platform::InputStream& stream, std::size_t capacity) {
  std::string buffer(capacity, '\0');
  auto count = stream.read(reinterpret_cast<std::uint8_t*>(buffer.data()), capacity);
  // A negative count, meaning an error, is read as nothing read. The loops below treat an empty
  // result as the end.
  return buffer.substr(0, count < 0 ? 0 : static_cast<std::size_t>(count));
}

TEST(NFKGatherInputStreamTest, ReadsTheStringsInOrderSteppingOverEmptyOnes) {
  auto stream = NFKGatherInputStream::streamWithArray(strings({"abc", "", "de"}));
  stream->open();
  // One read of 4 takes "abc", steps over the empty buffer and takes "d" from "de", so a single
  // read spans buffers.
  EXPECT_EQ(readSome(*stream, 4), "abcd");
  EXPECT_EQ(stream->streamStatus(), StreamStatus::Open);
  EXPECT_EQ(readSome(*stream, 4), "e");
  // The last byte has just been read, and the status is already AtEnd without another read being
  // needed.
  EXPECT_EQ(stream->streamStatus(), StreamStatus::AtEnd);
  EXPECT_EQ(readSome(*stream, 4), "");
  // Even at the end the stream answers true here, so callers must rely on a zero-byte read or on
  // the status to detect the end.
  EXPECT_TRUE(stream->hasBytesAvailable());
  EXPECT_EQ(readSome(*stream, 0), "");
}

TEST(NFKGatherInputStreamTest, ReadsNonContiguousStringsInSmallSteps) {
  // One buffer made of two regions, "hel" and "lo ". Reads of 2 force one read to cross the region
  // join inside a single buffer: "he", then "ll".
  DispatchData split = DispatchData::concat(DispatchData(std::string_view("hel")), DispatchData(std::string_view("lo ")));
  auto stream = NFKGatherInputStream::streamWithArray({split, DispatchData(std::string_view("world"))});
  stream->open();
  std::string all;
  for (std::string chunk; !(chunk = readSome(*stream, 2)).empty();) all += chunk;
  EXPECT_EQ(all, "hello world");
}

TEST(NFKGatherInputStreamTest, OffsetMovesAndReadsBack) {
  auto stream = NFKGatherInputStream::streamWithArray(strings({"abc", "", "de"}));
  stream->open();
  struct Case {
    std::int64_t moveTo;
    std::int64_t readsBack;
    std::string next;
  };
  // The offset is set absolutely for each case, so the reads do not carry over. The empty middle
  // buffer takes no position, so 3 lands on "de". A value of -5 is clamped to 0, and 99 to the
  // total length 5. Setting still returns true when it clamps.
  for (const Case& c : std::vector<Case>{{1, 1, "bcd"}, {3, 3, "de"}, {-5, 0, "abc"}, {5, 5, ""}, {99, 5, ""}}) {
    SCOPED_TRACE(c.moveTo);
    EXPECT_TRUE(stream->setProperty(c.moveTo, platform::kStreamFileCurrentOffsetKey));
    auto offset = stream->propertyForKey(platform::kStreamFileCurrentOffsetKey);
    ASSERT_TRUE(offset);
    EXPECT_EQ(std::any_cast<std::int64_t>(*offset), c.readsBack);
    EXPECT_EQ(readSome(*stream, 3), c.next);
  }
  // Only the current-offset key is supported. Any other key reads as absent, and setting it fails.
  EXPECT_FALSE(stream->propertyForKey("NSStreamDataWrittenToMemoryStreamKey"));
  EXPECT_FALSE(stream->setProperty(std::int64_t{0}, "NSStreamDataWrittenToMemoryStreamKey"));
}

// Records what a monitor reports, and on which thread.
struct ReadRecorder {
  std::string bytes;
  int calls = 0;
  bool allOnMainThread = true;
  // Keeps every reported byte in order and counts the calls. allOnMainThread turns false for good
  // after a single call off the main thread.
  void inputStream(NFKReadMonitorInputStream&, const std::uint8_t* buffer, std::size_t length) {
    bytes.append(reinterpret_cast<const char*>(buffer), length);
    ++calls;
    allOnMainThread = allOnMainThread && platform::isMainThread();
  }
};

TEST(NFKReadMonitorInputStreamTest, ReportsEachChunkOnTheMakingThread) {
  auto inner = std::make_shared<platform::DataInputStream>(platform::bytesFromString("monitored body"));
  auto monitor = NFKReadMonitorInputStream::inputStreamWithStream(inner);
  auto recorder = std::make_shared<ReadRecorder>();
  monitor->setReadDelegate(recorder, &ReadRecorder::inputStream);
  monitor->open();
  EXPECT_EQ(readSome(*monitor, 5), "monit");
  // A read on the main thread is reported synchronously, before read returns.
  EXPECT_EQ(recorder->bytes, "monit");  // at once, on this thread

  // Read on another thread: reported through this thread's run loop, in order.
  std::thread reader([&] {
    while (!readSome(*monitor, 3).empty()) {
    }
  });
  reader.join();
  // The reports from the reader thread arrive only through the main run loop, so it is pumped
  // until all bytes are in or the limit of 5 passes. Comparing the whole text also checks that the
  // reports came in order.
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return recorder->bytes == "monitored body"; }, 5));
  EXPECT_TRUE(recorder->allOnMainThread);
  EXPECT_EQ(monitor->streamStatus(), StreamStatus::AtEnd);
}

TEST(NFKReadMonitorInputStreamTest, NoReportsWithoutDelegateOrBytes) {
  auto recorder = std::make_shared<ReadRecorder>();
  auto monitor = NFKReadMonitorInputStream::inputStreamWithStream(
      std::make_shared<platform::DataInputStream>(platform::bytesFromString("ab")));
  monitor->setReadDelegate(recorder, &ReadRecorder::inputStream);
  monitor->open();
  EXPECT_EQ(readSome(*monitor, 2), "ab");
  // The zero-byte read at the end produces no report, so the call count stays at the one chunk
  // "ab".
  EXPECT_EQ(readSome(*monitor, 2), "");  // the end: nothing to report
  EXPECT_EQ(recorder->calls, 1);

  auto gone = NFKReadMonitorInputStream::inputStreamWithStream(
      std::make_shared<platform::DataInputStream>(platform::bytesFromString("cd")));
  {
    auto shortLived = std::make_shared<ReadRecorder>();
    gone->setReadDelegate(shortLived, &ReadRecorder::inputStream);
  }
  gone->open();
  EXPECT_EQ(readSome(*gone, 2), "cd");
  // The recorder was destroyed at the end of the inner block. The monitor holds the delegate
  // weakly, so it now has none, and reads still succeed.
  EXPECT_FALSE(gone->readDelegate());
}

}  // namespace
