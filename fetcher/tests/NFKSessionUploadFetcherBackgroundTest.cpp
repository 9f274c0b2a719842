// Uploads whose chunks run in background sessions, across the end of a process: a child process
// begins an upload over HTTPS and ends while a chunk is in flight; this process then finds the
// upload among the background sessions it inherited and finishes it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fetcher/NFKSessionUploadFetcher.h"
#include "fetcher/tests/UploadFetcherTestSupport.h"
#include "platform/base/tests/test_support.h"
#include "platform/base/user_defaults.h"
#include "platform/net/server_trust.h"
#include "platform/security/digest.h"
#include "tools/testserver/test_ca.h"

extern char** environ;

namespace {

using platform::Url;
using platform::test_support::ScopedEnvironment;
using uploadfetchertest::UploadServer;

constexpr std::int64_t kChunkSize = 256 * 1024;
constexpr const char* kChildStartURL = "VELL_TEST_UPLOAD_CHILD_START_URL";
constexpr const char* kChildFile = "VELL_TEST_UPLOAD_CHILD_FILE";
constexpr const char* kPersistedTransfersKey = "com.zantor.NFKSessionFetcher.downloads";

std::vector<std::string> persistedSessions() {
  std::vector<std::string> identifiers;
  if (auto array = NFKSessionFetcher::fetcherUserDefaults()->arrayForKey(kPersistedTransfersKey))
    for (const auto& entry : *array)
      if (const auto* text = entry.asString()) identifiers.push_back(*text);
  return identifiers;
}

// The child's part, run only when the test below starts this program as its child: begins the
// upload and ends the process from the progress of its second chunk, so that chunk's background
// session is left behind with the process.
TEST(UploadInterruptedChildProcess, BeginsTheUploadAndEndsWithAChunkInFlight) {
  const char* start = std::getenv(kChildStartURL);
  const char* file = std::getenv(kChildFile);
  if (!start || !file) GTEST_SKIP() << "runs only as the child of UploadAcrossProcessesTest";
  auto upload = NFKSessionUploadFetcher::uploadFetcherWithRequest(platform::UrlRequest(*Url::parse(start)),
                                                                  "image/jpeg", kChunkSize, nullptr);
  upload->setUploadFileURL(Url::fileUrl(file));
  upload->setSendProgressBlock([](std::int64_t, std::int64_t totalSent, std::int64_t) {
    if (totalSent > kChunkSize + kChunkSize / 2) ::_exit(0);
  });
  upload->beginFetchWithCompletionHandler([](NFKData, std::optional<platform::Error>) { ::_exit(3); });
  platform::runMainLoopUntil([] { return false; }, 30);
  ::_exit(4);
}

class UploadAcrossProcessesTest : public uploadfetchertest::NFKSessionUploadFetcherTest {
 protected:
  void SetUp() override {
    NFKSessionUploadFetcherTest::SetUp();
    previousCA_ = platform::trustedCAFile();
    platform::setTrustedCAFile(authority_.certificateFile());
    secure_ = UploadServer::https(authority_.issueLoopback());
  }
  void TearDown() override {
    secure_.reset();
    platform::setTrustedCAFile(previousCA_);
    NFKSessionUploadFetcherTest::TearDown();
  }

  // Runs this program as the child with `file` to upload; its exit status.
  int runChild(const std::filesystem::path& file) {
    ScopedEnvironment startURL(kChildStartURL, secure_->url(UploadServer::kStartPath));
    ScopedEnvironment fileName(kChildFile, file.string());
    ScopedEnvironment trusted("VELL_CA_FILE", authority_.certificateFile().string());
    platform::test_support::ScopedNoTestShards unsharded;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=UploadInterruptedChildProcess.*";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    // The child's report would mix with this one's: it goes nowhere.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<UploadServer> secure_;
  platform::test_support::TempFolder preferences_;
  ScopedEnvironment preferencesSetting_{"VELL_PREFERENCES_DIR", preferences_.path().string()};
};

TEST_F(UploadAcrossProcessesTest, AnUploadLeftByAnEndedProcessIsRebuiltAndFinishedByTheNext) {
  const auto bytes = uploadfetchertest::patternBytes(3 * kChunkSize + 1000);
  const auto file = writeSourceFile(bytes);
  ASSERT_EQ(runChild(file), 0);

  // The child left one chunk session and a partial upload behind.
  ASSERT_EQ(persistedSessions().size(), 1u);
  const std::string identifier = persistedSessions().front();
  ASSERT_EQ(secure_->uploadIDs().size(), 1u);
  const std::string id = secure_->uploadIDs().front();
  ASSERT_LT(secure_->upload(id)->received, static_cast<std::int64_t>(bytes.size()));

  auto uploads = NFKSessionUploadFetcher::uploadFetchersForBackgroundSessions();
  ASSERT_EQ(uploads.size(), 1u);
  auto upload = uploads.front();
  EXPECT_EQ(upload->uploadFileURL(), Url::fileUrl(file));
  EXPECT_EQ(upload->fullUploadLength(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(upload->chunkSize(), kChunkSize);
  ASSERT_TRUE(upload->chunkFetcher());
  EXPECT_EQ(upload->chunkFetcher()->sessionIdentifier(), identifier);
  EXPECT_EQ(parentUploadFetcher(*upload->chunkFetcher()), upload);
  EXPECT_EQ(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifier(identifier), upload);
  EXPECT_EQ(NFKSessionUploadFetcher::uploadFetchersForBackgroundSessions(), uploads) << "rebuilt once";
  EXPECT_FALSE(NFKSessionUploadFetcher::uploadFetcherForSessionIdentifier("com.zantor.NFKSessionFetcher_other"));

  // Nobody else holds the rebuilt upload: it finishes on its own and reports to a late client.
  uploadfetchertest::Result result;
  upload->setCompletionHandler([&result](NFKData data, std::optional<platform::Error> error) {
    ++result.calls;
    result.data = data;
    result.error = error;
  });
  std::weak_ptr<NFKSessionUploadFetcher> weak = upload;
  uploads.clear();
  upload.reset();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return result.calls > 0; }, 30));
  ASSERT_FALSE(result.error) << result.error->description();
  EXPECT_EQ(secure_->upload(id)->status, uploadserver::UploadState::Status::Final);
  EXPECT_EQ(secure_->receivedSHA256(id), platform::lowercaseHex(platform::sha256(bytes)));
  EXPECT_EQ(secure_->uploadIDs().size(), 1u) << "the same upload, not a new one";
  bool queried = false;
  for (const auto& seen : secure_->requests()) queried = queried || seen.command == "query";
  EXPECT_TRUE(queried);
  EXPECT_TRUE(platform::runMainLoopUntil([&] { return weak.expired() && persistedSessions().empty(); }, 5));
  EXPECT_EQ(result.calls, 1);
}

}  // namespace
