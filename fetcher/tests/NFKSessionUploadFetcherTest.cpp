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

#include "fetcher/tests/FetcherTestSupport.h"
#include "fetcher/tests/UploadFetcherTestSupport.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/security/digest.h"
#include "tools/uploadserver/upload_server.h"

namespace {

using uploadserver::Fault;
using uploadserver::UploadServer;
using uploadfetchertest::NFKSessionUploadFetcherTest;
using uploadfetchertest::patternBytes;
using uploadfetchertest::Result;
using uploadfetchertest::temporaryChunkFiles;

// What a chunk of the upload is sent from, seen while the chunk is in flight.
struct ChunkBodies {
  std::vector<std::filesystem::path> files;  // distinct body files, in order
  bool allExisted = true;                    // each body file existed while its chunk was in flight
  int fromMemory = 0;                        // observations of chunks without a body file
  std::size_t mostChunkFiles = 0;            // most chunk files present at one time
};

// Records the current chunk's body on every progress report of the upload. Reports run on the
// main queue, where chunk fetchers are also destroyed: a chunk fetcher seen there is not yet gone.
void watchChunkBodies(const std::shared_ptr<NFKSessionUploadFetcher>& upload, const std::shared_ptr<ChunkBodies>& seen) {
  // The block is stored on the upload itself, so holding it weakly keeps the block from keeping
  // its own upload alive.
  std::weak_ptr<NFKSessionUploadFetcher> weak = upload;
  // The folder is read once, here, so a later change of TMPDIR does not move where chunk files are
  // counted; the fallback test relies on this.
  auto folder = std::filesystem::temp_directory_path();
  upload->setSendProgressBlock([weak, seen, folder](std::int64_t, std::int64_t, std::int64_t) {
    auto strong = weak.lock();
    // Reports with no chunk fetcher are skipped; they say nothing about a chunk body.
    auto chunk = strong ? strong->chunkFetcher() : nullptr;
    if (!chunk) return;
    // Counting happens before the body is read, so the figure covers files present while this
    // chunk is in flight.
    seen->mostChunkFiles = std::max(seen->mostChunkFiles, temporaryChunkFiles(folder));
    auto body = chunk->bodyFileURL();
    if (!body) {
      ++seen->fromMemory;
      return;
    }
    auto path = *body->filePath();
    // Once one body file is missing, the flag stays false for the rest of the upload.
    seen->allExisted = seen->allExisted && std::filesystem::exists(path);
    // A path is added only when it differs from the last one recorded, so many reports for one
    // chunk record its file once.
    if (seen->files.empty() || seen->files.back() != path) seen->files.push_back(path);
  });
}

// Each case traces one call to chunkForOffset. For example, 20 MiB into 25 MiB leaves 5 MiB, which
// is the final chunk. A granularity of 262144 turns 1000000 into 786432 (3 × 262144); it also
// moves offset 1000000 down to 786432 and raises a size of 100 up to 262144. A file at offset 0
// goes whole, while one at a later offset is capped at 10 MiB. An offset at the end gives an empty
// finalize.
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
    // The streamed values name the failing case, since the cases have no labels.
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
  int chunksFromMemory = 0;
  // The reported total must never go down, and the last whole-upload figure must equal the data's
  // length.
  upload->setSendProgressBlock([&](std::int64_t, std::int64_t total, std::int64_t whole) {
    EXPECT_GE(total, lastTotal);
    lastTotal = total;
    expected = whole;
    // Chunks of data are sent from memory, never through chunk files.
    if (auto chunk = upload->chunkFetcher()) {
      EXPECT_FALSE(chunk->bodyFileURL());
      ++chunksFromMemory;
    }
    // With data in memory, no chunk file may appear at any point during the upload, not only at
    // its end.
    EXPECT_EQ(temporaryChunkFiles(), 0u);
  });
  // run drives the upload to completion; result->calls counts how often the completion handler
  // ran.
  auto result = run(upload);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(result->calls, 1);
  std::string body(result->data->begin(), result->data->end());
  // The server's reply carries the SHA-256 of what it received, so finding it in the body proves
  // the bytes arrived intact.
  EXPECT_NE(body.find(platform::lowercaseHex(platform::sha256(bytes))), std::string::npos);
  EXPECT_EQ(upload->statusCode(), 200);
  // The location is empty after a successful upload, unlike after a lost session, where it is
  // kept.
  EXPECT_FALSE(upload->uploadLocationURL());
  EXPECT_EQ(lastTotal, 92000);
  EXPECT_EQ(expected, 92000);
  EXPECT_GT(chunksFromMemory, 0);

  auto chunks = chunkRequests();
  // After 60000 bytes, 32000 remain; a third chunk of 30000 would leave 2000, so the test expects
  // one chunk of 32000 with the finalize command.
  ASSERT_EQ(chunks.size(), 3u);  // 30000, 30000, then 32000 with the small tail folded in
  EXPECT_EQ(chunks[0].offset, 0);
  EXPECT_EQ(chunks[1].offset, 30000);
  EXPECT_EQ(chunks[2].offset, 60000);
  EXPECT_EQ(chunks[2].contentLength, 32000);
  EXPECT_EQ(chunks[2].command, "upload, finalize");
  // The first request the server saw is the one that starts the upload.
  auto start = server_->requests().front();
  EXPECT_EQ(start.method, "POST");
  auto mark = start.userAgent.find("(NFKSUF/1)");
  ASSERT_NE(mark, std::string::npos);
  // Searching again past the first match must fail, which shows the mark is present once.
  EXPECT_EQ(start.userAgent.find("(NFKSUF/1)", mark + 1), std::string::npos);
  EXPECT_EQ(chunks[0].userAgent, start.userAgent);
  EXPECT_EQ(server_->upload(server_->uploadIDs().front())->contentType, "image/png");
}

TEST_F(NFKSessionUploadFetcherTest, FileUploadResumesAfterDroppedConnectionAtReportedOffset) {
  auto bytes = patternBytes(300000);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setRetryEnabled(true);
  upload->setMinRetryInterval(0.01);  // the second query in a row waits this long
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  // The server keeps 1000 bytes of the first chunk, then drops the connection; the next request
  // then gets a 503, so the query must be retried.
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
    // Only an upload at offset 1000 after a query counts, which shows the offset came from the
    // server's answer and not from what the client had sent.
    if (queried && seen.command == "upload" && seen.offset == 1000) resumedAtReported = true;
  }
  EXPECT_TRUE(resumedAtReported);
  EXPECT_EQ(temporaryChunkFiles(), 0u);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, FileChunksAreReadOnceAndTheirBuffersLetGoOnceWritten) {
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
    // The deleter holds a copy of the real buffer, so the bytes live exactly as long as the
    // returned handle; its release only decrements the count.
    NFKData inner = *read;
    return NFKData(inner.get(), [buffers, inner](const platform::Bytes*) {
      std::lock_guard lock(buffers->mutex);
      --buffers->alive;
    });
  });
  auto result = run(upload);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));
  // Releases can happen after completion, so the main loop runs for up to 5 seconds until every
  // handed-out buffer is gone.
  EXPECT_TRUE(platform::runMainLoopUntil(
      [&] {
        std::lock_guard lock(buffers->mutex);
        return buffers->alive == 0;
      },
      5))
      << "chunk buffers outlive the upload";
  // The lock is held for the remaining checks so no late release can race with them.
  std::lock_guard lock(buffers->mutex);
  // A chunk's buffer goes as soon as its file is written, before the next chunk is read ahead.
  EXPECT_EQ(buffers->mostAlive, 1);
  std::vector<std::int64_t> expected;
  // The expected offsets are 0, 65536, … up to 9 × 65536, which is ten reads and none repeated.
  for (std::int64_t offset = 0; offset < 10 * 65536; offset += 65536) expected.push_back(offset);
  EXPECT_EQ(buffers->offsets, expected);  // each chunk read once, in order
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, FileChunksGoThroughTemporaryFilesUnlessTheWholeFileFits) {
  const std::int64_t MiB = 1024 * 1024;
  // 12 MiB + 1000 bytes in total.
  auto bytes = patternBytes(12 * MiB + 1000);  // above the 10 MiB cap on chunks made in memory
  auto path = writeSourceFile(bytes);
  struct Case {
    std::int64_t chunkSize;
    std::size_t chunks;
    bool throughChunkFiles;
  } cases[] = {
      {kNFKSessionUploadFetcherStandardChunkSize, 1, false},  // the file itself is the body
      {MiB, 12, true},  // the last chunk takes the 1000-byte tail
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunkSize);
    // A fresh server for each case keeps chunkRequests and uploadIDs limited to this case.
    server_ = UploadServer::http();  // a server of its own: its requests are this case's
    auto upload = makeUpload(c.chunkSize);
    upload->setUploadFileURL(platform::Url::fileUrl(path));
    auto seen = std::make_shared<ChunkBodies>();
    watchChunkBodies(upload, seen);
    auto result = run(upload);
    ASSERT_FALSE(result->error) << result->error->description();
    EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));
    auto chunks = chunkRequests();
    ASSERT_EQ(chunks.size(), c.chunks);
    EXPECT_EQ(chunks.back().command, "upload, finalize");
    EXPECT_EQ(seen->fromMemory, 0);
    ASSERT_FALSE(seen->files.empty());
    EXPECT_TRUE(seen->allExisted);
    if (c.throughChunkFiles) {
      // Several chunks seen, each from a new chunk file of its own in the temporary directory.
      EXPECT_GE(seen->files.size(), 2u);
      EXPECT_GE(seen->mostChunkFiles, 1u);
      for (const auto& file : seen->files) {
        EXPECT_EQ(file.parent_path(), std::filesystem::temp_directory_path());
        // rfind with a start position of 0 matches only at the beginning, so this checks that the
        // name starts with the prefix.
        EXPECT_EQ(file.filename().string().rfind("NFKUpload_temp_", 0), 0u) << file;
        // After the prefix come exactly 36 more characters.
        EXPECT_EQ(file.filename().string().size(), std::string("NFKUpload_temp_").size() + 36) << file;
      }
    } else {
      // The single body recorded must be the source path itself.
      EXPECT_EQ(seen->files, std::vector<std::filesystem::path>{path});
      EXPECT_EQ(seen->mostChunkFiles, 0u);
    }
    // Each chunk file is gone after its chunk; the source stays.
    EXPECT_EQ(temporaryChunkFiles(), 0u);
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, ChunkFileThatCannotBeWrittenIsSentFromMemory) {
  auto bytes = patternBytes(5 * 65536 + 100);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  auto seen = std::make_shared<ChunkBodies>();
  watchChunkBodies(upload, seen);
  // A temporary directory that does not exist: no chunk file can be written there.
  auto missing = temporaryDirectory_ / "missing";
  ::setenv("TMPDIR", missing.c_str(), 1);
  auto result = run(upload);
  ::setenv("TMPDIR", temporaryDirectory_.c_str(), 1);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));
  // No report saw a body file; every chunk went from memory instead.
  EXPECT_TRUE(seen->files.empty());
  EXPECT_GT(seen->fromMemory, 0);
  // The fetcher must not create the missing folder to make room for its chunk files.
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(temporaryChunkFiles(), 0u);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, FailedOrAbandonedFileUploadLeavesNoChunkFile) {
  auto bytes = patternBytes(400000);
  auto path = writeSourceFile(bytes);
  {  // the server loses the upload: the chunk ends with 404
    auto upload = makeUpload(65536);
    upload->setUploadFileURL(platform::Url::fileUrl(path));
    server_->queueFault({Fault::Kind::LoseSession});
    auto result = run(upload);
    ASSERT_TRUE(result->error);
    EXPECT_TRUE(result->error->is(kNFKSessionFetcherStatusDomain, 404));
    EXPECT_EQ(temporaryChunkFiles(), 0u);
  }
  {  // the client lets go of the upload while a chunk is in flight
    auto upload = makeUpload(65536);
    upload->setUploadFileURL(platform::Url::fileUrl(path));
    // The handler is left empty; this case ends by dropping the upload, not by waiting for
    // completion.
    upload->beginFetchWithCompletionHandler([](NFKData, std::optional<platform::Error>) {});
    ASSERT_TRUE(platform::runMainLoopUntil(
        [&] {
          auto chunk = upload->chunkFetcher();
          return chunk && chunk->bodyFileURL();
        },
        20));
    EXPECT_EQ(temporaryChunkFiles(), 1u);
    std::weak_ptr<NFKSessionUploadFetcher> weak = upload;
    // This drops the test's only reference; the file must then go with the upload, with no call to
    // stop.
    upload.reset();
    // Waiting for the weak pointer to expire shows that the upload object itself was destroyed,
    // not only that the file disappeared.
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return weak.expired() && temporaryChunkFiles() == 0; }, 10));
  }
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, WholeFileGoesAsOneStreamedChunk) {
  auto bytes = patternBytes(50000);
  auto path = writeSourceFile(bytes);
  // 50000 bytes are under the standard size, so a single finalizing chunk is expected.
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
    // Resetting the flag gives the next block a server that returns an upload URL again.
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

// A start request that the base fetcher sends again (a 503 with retries on, or a 401 that the
// authoriser refreshes with retries off) still uploads once and calls the caller back once.
TEST_F(NFKSessionUploadFetcherTest, RetriedStartUploadsOnceAndCompletesOnce) {
  struct Case {
    int status;
    bool retryEnabled;
    bool refreshingAuthorizer;
  } cases[] = {{503, true, false}, {401, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server_ = UploadServer::http();
    // failNextStarts makes the start request fail with the case's status, so the base fetcher has
    // to send it a second time.
    server_->failNextStarts({c.status});
    auto bytes = patternBytes(5000);
    auto upload = makeUpload(2000);
    upload->setUploadData(std::make_shared<const platform::Bytes>(bytes));
    upload->setRetryEnabled(c.retryEnabled);
    upload->setMinRetryInterval(0.01);
    if (c.refreshingAuthorizer) {
      // With retries off, only the authoriser's refresh sends the 401 start again.
      auto authorizer = std::make_shared<fetchertest::TestAuthorizer>();
      authorizer->offersRefresh = true;
      authorizer->nextToken = "second-token";
      upload->setAuthorizer(authorizer);
    }
    auto result = run(upload);
    ASSERT_EQ(result->calls, 1);
    ASSERT_FALSE(result->error) << result->error->description();
    EXPECT_FALSE(upload->uploadLocationURL());
    EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));

    // Nothing follows the final chunk: no second run of the start's completion.
    platform::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(result->calls, 1);
    auto seen = server_->requests();
    // Exactly two start requests are expected, the failed one and the one sent again, and nothing
    // after the final chunk.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& r) { return r.command == "start"; }), 2);
    EXPECT_EQ(seen.back().command, "upload, finalize");
  }
}

TEST_F(NFKSessionUploadFetcherTest, FileThatShrinksGivesAnError) {
  auto bytes = patternBytes(200000);
  auto path = writeSourceFile(bytes);
  auto upload = makeUpload(65536);
  upload->setUploadFileURL(platform::Url::fileUrl(path));
  // The declared length is longer than the file, so a read past the real end fails and the upload
  // ends with UploadChunkUnavailable.
  upload->setUploadFileLength(400000);  // longer than the file is
  auto result = run(upload);
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable));
  EXPECT_EQ(temporaryChunkFiles(), 0u);
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, OpenFileHandleUploadsInChunksFromMemoryAndResumes) {
  auto bytes = patternBytes(300000);
  auto path = writeSourceFile(bytes);
  auto handle = platform::FileHandle::fileHandleForReadingAtPath(path);
  ASSERT_TRUE(handle);
  auto upload = makeUpload(65536);
  upload->setRetryEnabled(true);
  upload->setUploadFileHandle(*handle);
  // The length is taken from the handle as soon as it is set.
  EXPECT_EQ(upload->fullUploadLength(), 300000);
  server_->queueFault({Fault::Kind::DropMidChunk, 1000});
  auto result = run(upload);
  ASSERT_FALSE(result->error) << result->error->description();
  EXPECT_EQ(server_->receivedSHA256(server_->uploadIDs().front()), platform::lowercaseHex(platform::sha256(bytes)));
  // Besides the regular chunks, the count includes the chunk that was sent again after the dropped
  // connection.
  EXPECT_GE(chunkRequests().size(), 5u);
  EXPECT_EQ(temporaryChunkFiles(), 0u);  // only a file named by URL goes through chunk files
  std::filesystem::remove(path);
}

TEST_F(NFKSessionUploadFetcherTest, OpenFileHandleThatShrinksGivesAnError) {
  auto bytes = patternBytes(200000);
  auto path = writeSourceFile(bytes);
  auto handle = platform::FileHandle::fileHandleForReadingAtPath(path);
  ASSERT_TRUE(handle);
  auto upload = makeUpload(65536);
  upload->setUploadFileHandle(*handle);
  EXPECT_EQ(upload->fullUploadLength(), 200000);
  // The file is shrunk after the length was recorded, so the shortfall only shows when a chunk is
  // read.
  ASSERT_EQ(::truncate(path.c_str(), 100000), 0);  // after the length was taken
  auto result = run(upload);
  ASSERT_TRUE(result->error);
  EXPECT_TRUE(result->error->is(kNFKSessionFetcherErrorDomain, NFKSessionFetcherErrorUploadChunkUnavailable));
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
  // stopFetching clears the location at once, before the cancel reaches the server.
  upload->stopFetching();
  EXPECT_FALSE(upload->uploadLocationURL());
  ASSERT_TRUE(platform::runMainLoopUntil(
      [&] {
        auto id = server_->uploadIDs().front();
        auto state = server_->upload(id);
        return state && state->status == uploadserver::UploadState::Status::Cancelled && !upload->isFetching();
      },
      20));
  // The main loop runs a further 0.1 seconds so that a late completion would have time to set
  // called.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_FALSE(called);
  EXPECT_EQ(temporaryChunkFiles(), 0u);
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
  // Resuming must ask the server for its offset before continuing, so at least one query request
  // has to appear.
  for (const auto& seen : server_->requests()) queried = queried || seen.command == "query";
  EXPECT_TRUE(queried);
}

TEST(NFKSessionUploadFetcherRebuild, MetadataRebuildsHttpsUploadsOnly) {
  platform::json::Object metadata{{"_upChunk", true},
                                  {"_upFileURL", platform::Url::fileUrl(std::filesystem::temp_directory_path() / "x").absoluteString()},
                                  {"_upFileLen", std::int64_t{100}},
                                  {"_upLocURL", "https://example.test/upload/1"},
                                  {"_upChSize", std::int64_t{0}},
                                  {"_upOffset", std::int64_t{40}}};
  auto upload = NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(metadata);
  ASSERT_TRUE(upload);
  EXPECT_TRUE(upload->isRestartedUpload());
  // A stored chunk size of 0 gives the standard size.
  EXPECT_EQ(upload->chunkSize(), kNFKSessionUploadFetcherStandardChunkSize);
  EXPECT_EQ(upload->currentOffset(), 40);
  EXPECT_EQ(upload->fullUploadLength(), 100);
  auto past = metadata;
  past.set("_upOffset", std::int64_t{101});
  // An offset past the stored length of 100 is rejected.
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(past));
  auto plain = metadata;
  plain.set("_upLocURL", "http://example.test/upload/1");
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(plain));
  auto noFile = metadata;
  noFile.erase("_upFileURL");
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(noFile));
  // The metadata is stored data: a file outside the program's folders is never read for an upload.
  for (const char* outside : {"file:///etc/passwd", "file:///proc/self/environ"}) {
    auto elsewhere = metadata;
    elsewhere.set("_upFileURL", outside);
    EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(elsewhere)) << outside;
  }
  std::filesystem::path climb = std::filesystem::temp_directory_path();
  // Twenty ".." components climb past the root however deep the temporary folder is, so the path
  // resolves outside the program's folders.
  for (int i = 0; i < 20; ++i) climb /= "..";  // past the root, whatever the temporary folder's depth
  auto climbing = metadata;
  climbing.set("_upFileURL", platform::Url::fileUrl(climb / "etc" / "passwd").absoluteString());
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifierMetadata(climbing));
}

}  // namespace
