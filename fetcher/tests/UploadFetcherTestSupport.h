// Shared pieces of the upload fetcher's tests: a loopback peer of the upload protocol per test, a
// temporary folder of its own per test (so chunk files can be counted), source bytes and files, and
// an upload that runs until its completion.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/dispatch/run_main_loop.h"
#include "tools/uploadserver/upload_server.h"

namespace uploadfetchertest {

using uploadserver::UploadServer;

struct Result {
  int calls = 0;
  NFKData data;
  std::optional<platform::Error> error;
};

inline platform::Bytes patternBytes(std::size_t length) {
  platform::Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 7) & 0xff);
  return bytes;
}

// Chunk files in a folder (the temporary directory unless named), finished or still being written.
inline std::size_t temporaryChunkFiles(std::optional<std::filesystem::path> folder = std::nullopt) {
  std::size_t count = 0;
  if (!folder) folder = std::filesystem::temp_directory_path();
  for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
    if (entry.path().filename().string().find("NFKUpload_temp_") != std::string::npos) ++count;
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
  std::filesystem::path temporaryDirectory_;
  std::optional<std::string> oldTemporaryDirectory_;
};

}  // namespace uploadfetchertest
