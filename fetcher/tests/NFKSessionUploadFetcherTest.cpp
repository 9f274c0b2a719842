// The upload fetcher against the loopback peer of the resumable upload protocol.
#include "fetcher/NFKSessionUploadFetcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/dispatch/run_main_loop.h"
#include "platform/security/digest.h"
#include "tools/uploadserver/upload_server.h"

namespace {

using uploadserver::Fault;
using uploadserver::UploadServer;

struct Result {
  int calls = 0;
  NFKData data;
  std::optional<platform::Error> error;
};

platform::Bytes patternBytes(std::size_t length) {
  platform::Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 7) & 0xff);
  return bytes;
}

std::size_t temporaryChunkFiles() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    if (entry.path().filename().string().rfind("NFKUpload_temp_", 0) == 0) ++count;
  }
  return count;
}

class NFKSessionUploadFetcherTest : public ::testing::Test {
 protected:
  // Each test gets a temporary folder of its own, so that uploads of tests running in parallel
  // processes do not change the count of chunk files.
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) oldTemporaryDirectory_ = old;
    temporaryDirectory_ = std::filesystem::temp_directory_path() /
                          ("upload_test_" + std::to_string(::getpid()) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(temporaryDirectory_);
    ::setenv("TMPDIR", temporaryDirectory_.c_str(), 1);
    server_ = UploadServer::http();
    tempFilesBefore_ = temporaryChunkFiles();
  }

  void TearDown() override {
    server_.reset();
    if (oldTemporaryDirectory_)
      ::setenv("TMPDIR", oldTemporaryDirectory_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::filesystem::remove_all(temporaryDirectory_);
  }

  std::shared_ptr<NFKSessionUploadFetcher> makeUpload(std::int64_t chunkSize) {
    platform::UrlRequest request(*platform::Url::parse(server_->url(UploadServer::kStartPath)));
    auto upload = NFKSessionUploadFetcher::uploadFetcherWithRequest(request, "image/png", chunkSize, nullptr);
    upload->setAllowLocalhostRequest(true);
    return upload;
  }

  std::shared_ptr<Result> run(const std::shared_ptr<NFKSessionUploadFetcher>& upload) {
    auto result = std::make_shared<Result>();
    upload->beginFetchWithCompletionHandler([result](NFKData data, std::optional<platform::Error> error) {
      ++result->calls;
      result->data = data;
      result->error = error;
    });
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 30));
    return result;
  }

  std::filesystem::path writeSourceFile(const platform::Bytes& bytes) {
    auto path = std::filesystem::temp_directory_path() / ("upload_source_" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  std::vector<uploadserver::SeenRequest> chunkRequests() {
    std::vector<uploadserver::SeenRequest> chunks;
    for (const auto& seen : server_->requests()) {
      if (seen.command.rfind("upload", 0) == 0 || seen.command == "finalize") chunks.push_back(seen);
    }
    return chunks;
  }

  std::unique_ptr<UploadServer> server_;
  std::size_t tempFilesBefore_ = 0;
  std::filesystem::path temporaryDirectory_;
  std::optional<std::string> oldTemporaryDirectory_;
};

TEST(NFKSessionUploadChunkPlan, SizesCapsGranularityAndSmallTails) {
  const std::int64_t MiB = 1024 * 1024;
  const std::int64_t standard = kNFKSessionUploadFetcherStandardChunkSize;
  struct Case {
    std::int64_t offset, chunkSize, length, granularity;
    bool file;
    NFKSessionUploadChunk expected;
  } cases[] = {
      {0, standard, 25 * MiB, 0, false, {0, 10 * MiB, "upload"}},
      {20 * MiB, standard, 25 * MiB, 0, false, {20 * MiB, 5 * MiB, "upload, finalize"}},
      {0, standard, 10 * MiB + 2000, 0, false, {0, 10 * MiB + 2000, "upload, finalize"}},
      {0, standard, 50 * MiB, 0, true, {0, 50 * MiB, "upload, finalize"}},
      {MiB, standard, 50 * MiB, 0, true, {MiB, 10 * MiB, "upload"}},
      {0, 1000000, 5 * MiB, 262144, false, {0, 786432, "upload"}},
      {1000000, 1000000, 5 * MiB, 262144, false, {786432, 786432, "upload"}},
      {0, 100, 5 * MiB, 262144, false, {0, 262144, "upload"}},
      {10, 4, 10, 0, false, {10, 0, "finalize"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NFKSessionUploadFetcher::chunkForOffset(c.offset, c.chunkSize, c.length, c.granularity, c.file), c.expected)
        << c.offset << " " << c.chunkSize << " " << c.length;
  }
}

TEST_F(NFKSessionUploadFetcherTest, UploadsDataInChunksWithProgressAndResult) {
  auto bytes = patternBytes(92000);
  auto upload = makeUpload(30000);
  upload->setUploadData(std::make_shared<const platform::Bytes>(bytes));
  upload->setUploadData(std::make_shared<const platform::Bytes>(bytes));  // the mark goes in once
  std::int64_t lastTotal = 0, expected = 0;
  upload->setSendProgressBlock([&](std::int64_t, std::int64_t total, std::int64_t whole) {
    EXPECT_GE(total, lastTotal);
    lastTotal = total;
    expected = whole;
  });
  auto result = run(upload);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(result->calls, 1);
  std::string body(result->data->begin(), result->data->end());
  EXPECT_NE(body.find(platform::lowercaseHex(platform::sha256(bytes))), std::string::npos);
  EXPECT_EQ(upload->statusCode(), 200);
  EXPECT_FALSE(upload->uploadLocationURL());
  EXPECT_EQ(lastTotal, 92000);
  EXPECT_EQ(expected, 92000);

  auto chunks = chunkRequests();
  ASSERT_EQ(chunks.size(), 3u);  // 30000, 30000, then 32000 with the small tail folded in
  EXPECT_EQ(chunks[0].offset, 0);
  EXPECT_EQ(chunks[1].offset, 30000);
  EXPECT_EQ(chunks[2].offset, 60000);
  EXPECT_EQ(chunks[2].contentLength, 32000);
  EXPECT_EQ(chunks[2].command, "upload, finalize");
  auto start = server_->requests().front();
  EXPECT_EQ(start.method, "POST");
  auto mark = start.userAgent.find("(NFKSUF/1)");
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(start.userAgent.find("(NFKSUF/1)", mark + 1), std::string::npos);
  EXPECT_EQ(chunks[0].userAgent, start.userAgent);
  EXPECT_EQ(server_->upload(server_->uploadIDs().front())->contentType, "image/png");
}

TEST_F(NFKSessionUploadFetcherTest, FileUploadResumesAfterDroppedConnectionAtReportedOffset) {
  auto bytes = patternBytes(300000);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setRetryEnabled(true);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  server_->queueFault({Fault::Kind::DropMidChunk, 1000});  // first chunk: 1000 bytes kept
  server_->queueFault({Fault::Kind::Answer503});
  auto result = run(upload);
  ASSERT_FALSE(result->error) << result->error->description();
  auto id = server_->uploadIDs().front();
  EXPECT_EQ(server_->receivedSHA256(id), platform::lowercaseHex(platform::sha256(bytes)));
  bool queried = false;
  bool resumedAtReported = false;
  for (const auto& seen : server_->requests()) {
    if (seen.command == "query") queried = true;
    if (queried && seen.command == "upload" && seen.offset == 1000) resumedAtReported = true;
  }
  EXPECT_TRUE(resumedAtReported);
  EXPECT_EQ(temporaryChunkFiles(), tempFilesBefore_);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, FileChunksAreReadOnceWithAtMostTwoBuffersAlive) {
  // Ten chunks of 64 KiB, the last with a small tail folded in.
  auto bytes = patternBytes(10 * 65536 + 100);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  struct Buffers {
    std::mutex mutex;
    int alive = 0;
    int mostAlive = 0;
    std::vector<std::int64_t> offsets;
  };
  auto buffers = std::make_shared<Buffers>();
  // The real reader, with each buffer it gives out counted until its last holder lets it go.
  upload->setFileChunkReader([buffers](const std::filesystem::path& file, std::int64_t offset,
                                       std::int64_t length) -> platform::Expected<NFKData> {
    auto read = NFKSessionUploadFetcher::readFileChunk(file, offset, length);
    if (!read) return read;
    std::lock_guard lock(buffers->mutex);
    buffers->offsets.push_back(offset);
    buffers->mostAlive = std::max(buffers->mostAlive, ++buffers->alive);
    NFKData inner = *read;
    return NFKData(inner.get(), [buffers, inner](const platform::Bytes*) {
      std::lock_guard lock(buffers->mutex);
      --buffers->alive;
    });
  });
  auto result = run(upload);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));
  EXPECT_TRUE(platform::runMainLoopUntil(
      [&] {
        std::lock_guard lock(buffers->mutex);
        return buffers->alive == 0;
      },
      5))
      << "chunk buffers outlive the upload";
  std::lock_guard lock(buffers->mutex);
  EXPECT_LE(buffers->mostAlive, 2);
  std::vector<std::int64_t> expected;
  for (std::int64_t offset = 0; offset < 10 * 65536; offset += 65536) expected.push_back(offset);
  EXPECT_EQ(buffers->offsets, expected);  // each chunk read once, in order
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, WholeFileGoesAsOneStreamedChunk) {
  auto bytes = patternBytes(50000);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(kNFKSessionUploadFetcherStandardChunkSize);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  auto result = run(upload);
  ASSERT_FALSE(result->error);
  auto chunks = chunkRequests();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].command, "upload, finalize");
  EXPECT_EQ(chunks[0].contentLength, 50000);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, FailuresEndTheUpload) {
  {  // no upload URL: 501 and no chunk
    server_->setOmitUploadURL(true);
    auto upload = makeUpload(1000);
    upload->setUploadData(std::make_shared<const platform::Bytes>(patternBytes(10)));
    auto result = run(upload);
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->is(kNFKSessionFetcherStatusDomain, 501));
    EXPECT_TRUE(chunkRequests().empty());
    server_->setOmitUploadURL(false);
  }
  {  // a lost session (404) ends with that error, the location kept for a later attempt
    auto upload = makeUpload(1000);
    upload->setUploadData(std::make_shared<const platform::Bytes>(patternBytes(5000)));
    server_->queueFault({Fault::Kind::LoseSession});
    auto result = run(upload);
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->is(kNFKSessionFetcherStatusDomain, 404));
    EXPECT_TRUE(upload->uploadLocationURL());
  }
}

TEST_F(NFKSessionUploadFetcherTest, FileThatShrinksGivesAnError) {
  auto bytes = patternBytes(200000);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  upload->setUploadFileLength(400000);  // longer than the file is
  auto result = run(upload);
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable));
  EXPECT_EQ(temporaryChunkFiles(), tempFilesBefore_);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, StopSendsCancelAndLeavesNoTemporaryFile) {
  auto bytes = patternBytes(400000);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  bool called = false;
  upload->beginFetchWithCompletionHandler([&](NFKData, std::optional<platform::Error>) { called = true; });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return upload->chunkFetcher() != nullptr; }, 20));
  upload->stopFetching();
  EXPECT_FALSE(upload->uploadLocationURL());
  ASSERT_TRUE(platform::runMainLoopUntil(
      [&] {
        auto id = server_->uploadIDs().front();
        auto state = server_->upload(id);
        return state && state->status == uploadserver::UploadState::Status::Cancelled && !upload->isFetching();
      },
      20));
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_FALSE(called);
  EXPECT_EQ(temporaryChunkFiles(), tempFilesBefore_);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, PauseStopsTheChunkAndResumeQueries) {
  auto bytes = patternBytes(400000);
  auto upload = makeUpload(65536);
  upload->setUploadData(std::make_shared<const platform::Bytes>(bytes));
  auto result = std::make_shared<Result>();
  upload->beginFetchWithCompletionHandler([result](NFKData data, std::optional<platform::Error> error) {
    ++result->calls;
    result->data = data;
    result->error = error;
  });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return upload->chunkFetcher() != nullptr; }, 20));
  upload->pauseFetching();
  EXPECT_TRUE(upload->isPaused());
  EXPECT_FALSE(upload->chunkFetcher());
  upload->resumeFetching();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result->calls > 0; }, 30));
  ASSERT_FALSE(result->error);
  EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));
  bool queried = false;
  for (const auto& seen : server_->requests()) queried = queried || seen.command == "query";
  EXPECT_TRUE(queried);
}

TEST(NFKSessionUploadFetcherRebuild, MetadataRebuildsHttpsUploadsOnly) {
  platform::json::Object metadata{{"_upChunk", true},
                                  {"_upFileURL", "file:///tmp/x"},
                                  {"_upFileLen", std::int64_t{100}},
                                  {"_upLocURL", "https://example.test/upload/1"},
                                  {"_upChSize", std::int64_t{0}},
                                  {"_upOffset", std::int64_t{40}}};
  auto upload = NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(metadata);
  ASSERT_TRUE(upload);
  EXPECT_TRUE(upload->isRestartedUpload());
  EXPECT_EQ(upload->chunkSize(), kNFKSessionUploadFetcherStandardChunkSize);
  EXPECT_EQ(upload->currentOffset(), 40);
  EXPECT_EQ(upload->fullUploadLength(), 100);
  auto past = metadata;
  past.set("_upOffset", std::int64_t{101});
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(past));
  auto plain = metadata;
  plain.set("_upLocURL", "http://example.test/upload/1");
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(plain));
  auto noFile = metadata;
  noFile.erase("_upFileURL");
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(noFile));
}

}  // namespace
