// A blob's media is finished once on the server however the programs that uploaded it ended: a
// program ended (its deadline, a kill) while its upload hung, another ended after the server had
// finished the upload but before the answer reached it, one was killed while its chunk ran in a
// background session that the next program's start rebuilds. The programs are this test program
// run again as children on the same container and server, each ended while the server holds its
// request, so every ordering is fixed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Source/Store/NTRBlobUploadRecord.h"
#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/base/class_registry.h"
#include "platform/base/optional_text.h"
#include "platform/base/tests/test_support.h"
#include "tools/testserver/killable_program.h"

extern char** environ;

namespace {

using ntr_sync_test::kAccountId;
using uploadserver::Fault;

constexpr const char* kChildSetting = "VELL_TEST_MEDIA_SYNC_CHILD";

// The child's part, run only when a test below starts this program as its child: one program's
// media sync, which uploads what the account's blobs lack and runs until it is ended.
TEST(NTRMediaSyncChildProgram, UploadsTheAccountsMediaUntilEnded) {
  if (!std::getenv(kChildSetting)) GTEST_SKIP() << "runs only as the child of NTRBlobUploadAcrossProgramsTest";
  NTRRegisterModelClasses();
  auto store = std::make_shared<NTRStoreManager>();
  std::optional<platform::Error> error;
  store->setupStore(false, error);
  if (error) ::_exit(3);
  auto sync = NTRBlobSyncManager::make(store);
  sync->setAuthorizer(std::make_shared<ntr_sync_test::TokenAuthorization>(
      ntr_sync_test::kToken, ntr_sync_test::makeIdentity(kAccountId, ntr_sync_test::kEmail)));
  sync->uploadBlobsForAccount(kAccountId);
  platform::runMainLoopUntil([] { return false; }, 60);
  ::_exit(4);
}

// This test program run as one more program on the same container and servers.
class ChildProgram {
 public:
  explicit ChildProgram(const std::filesystem::path& caFile) : program_(start(caFile)) {}
  bool started() const { return program_.started(); }
  // Ends the program at once, whatever it is doing, and waits until it is gone.
  void end() { program_.kill(); }

 private:
  static testserver::KillableProgram start(const std::filesystem::path& caFile) {
    platform::test_support::ScopedEnvironment child(kChildSetting, std::string("1"));
    platform::test_support::ScopedEnvironment trusted("VELL_CA_FILE", caFile.string());
    platform::test_support::ScopedNoTestShards unsharded;
    return testserver::KillableProgram(std::filesystem::read_symlink("/proc/self/exe").string(),
                                       {"--gtest_filter=NTRMediaSyncChildProgram.*"}, "/dev/null", false);
  }
  testserver::KillableProgram program_;
};

class NTRBlobUploadAcrossProgramsTest : public ntr_sync_test::NTRSyncTest {
 protected:
  void SetUp() override {
    makeAccount();
    addNote("note");
    save();
  }
  // Runs one more program until the server holds its upload request, then ends it there.
  void runProgramEndedWhileTheServerHoldsItsUpload() {
    ChildProgram program(authority_.certificateFile());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return server_->uploads().heldRequests() == 1; }, 60))
        << "the program's upload never reached the server";
    program.end();
    server_->uploads().releaseHeld();
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return server_->uploads().heldRequests() == 0; }, 10));
  }
  // This program's own media sync.
  std::shared_ptr<NTRBlobSyncManager> mediaSync() {
    auto sync = NTRBlobSyncManager::make(store_);
    sync->setDelegate(delegate_);
    sync->setAuthorizer(manager_->authorizer());
    return sync;
  }
  int requestsWithCommand(const std::string& command) const {
    int count = 0;
    for (const auto& request : server_->uploads().requests()) count += request.command == command ? 1 : 0;
    return count;
  }

  std::shared_ptr<ntr_sync_test::RecordingBlobDelegate> delegate_ = std::make_shared<ntr_sync_test::RecordingBlobDelegate>();
};

// The case: the first program's upload hangs until its deadline ends it; the second gets the
// upload finished on the server but ends before the answer arrives; the third must not upload the
// image a second time.
TEST_F(NTRBlobUploadAcrossProgramsTest, AnImageWhoseUploadHungUntilTheDeadlineIsFinishedOnce) {
  auto blob = syncedImage("srv8", ntr_sync_test::imageBytes(8, true, 64, 48));
  const auto nodeId = *blob->serverId();

  server_->uploads().queueFault({Fault::Kind::HoldMidChunk, 0});
  runProgramEndedWhileTheServerHoldsItsUpload();
  server_->uploads().queueFault({Fault::Kind::HoldAnswer});
  runProgramEndedWhileTheServerHoldsItsUpload();
  ASSERT_EQ(server_->mediaIdsOfNode(nodeId).size(), 1u) << "the second program's upload was finished on the server";

  auto sync = mediaSync();
  sync->uploadBlobsForAccount(kAccountId);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return delegate_->uploaded.size() == 1; }, 30));
  ASSERT_TRUE(blob->mediaId());
  EXPECT_EQ(server_->mediaIdsOfNode(nodeId), std::vector<std::string>{*blob->mediaId()}) << "uploaded once";
  EXPECT_EQ(requestsWithCommand("start"), 1) << "the later programs continued the first one's upload";
  EXPECT_FALSE(NTRBlobUploadRecord::read(kAccountId, "srv8")) << "forgotten once the media id is saved";
  auto content = store_->blobStore()->contentForBlob(blob);
  ASSERT_TRUE(content);
  EXPECT_EQ(server_->media(*blob->mediaId())->bytes, std::string(content->begin(), content->end()));
}

// The first program is killed mid-chunk; the second continues its upload from the content file,
// with its chunk in a background session, and is killed mid-chunk too. This program's start (the
// classes' load functions, as the extension host runs them) rebuilds that upload, and the media
// sync adopts it instead of asking the server a second time.
TEST_F(NTRBlobUploadAcrossProgramsTest, AnUploadRebuiltAtStartIsAdoptedAndTheImageFinishedOnce) {
  // Content that does not compress: the programs end after 1 000 and 3 000 of its bytes.
  std::string bytes(20000, '\0');
  std::uint32_t state = 99;
  for (auto& byte : bytes) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
  auto blob = syncedImage("rebuilt", bytes);
  const auto nodeId = *blob->serverId();
  auto content = store_->blobStore()->contentForBlob(blob);
  ASSERT_TRUE(content);

  server_->uploads().queueFault({Fault::Kind::HoldMidChunk, 1000});
  runProgramEndedWhileTheServerHoldsItsUpload();
  server_->uploads().queueFault({Fault::Kind::HoldMidChunk, 2000});
  runProgramEndedWhileTheServerHoldsItsUpload();
  ASSERT_EQ(server_->uploads().uploadIDs().size(), 1u);
  const auto uploadId = server_->uploads().uploadIDs().front();
  EXPECT_EQ(server_->uploads().upload(uploadId)->received, 3000);
  const int queriesBefore = requestsWithCommand("query");

  platform::ClassRegistry::shared().runLoadFunctions();
  const auto record = NTRBlobUploadRecord::read(kAccountId, "rebuilt");
  ASSERT_TRUE(record);
  std::shared_ptr<NFKSessionUploadFetcher> rebuilt;
  for (auto& upload : NFKSessionUploadFetcher::uploadFetcherPointerArrayForBackgroundSessions())
    if (upload->uploadLocationURL() == record->location) rebuilt = upload;
  ASSERT_TRUE(rebuilt) << "the program's start rebuilt the killed program's upload";

  auto sync = mediaSync();
  sync->uploadBlobsForAccount(kAccountId);
  EXPECT_TRUE(sync->blobsUploading().contains(nodeId));
  EXPECT_TRUE(rebuilt->delegateCompletionHandler()) << "adopted";
  std::weak_ptr<NFKSessionUploadFetcher> whenDone = rebuilt;
  rebuilt.reset();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return delegate_->uploaded.size() == 1; }, 30));
  // The rebuilt upload is let go once it has ended.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return whenDone.expired(); }, 10));
  ASSERT_TRUE(blob->mediaId());
  EXPECT_EQ(server_->mediaIdsOfNode(nodeId), std::vector<std::string>{*blob->mediaId()});
  EXPECT_EQ(server_->uploads().uploadIDs(), std::vector<std::string>{uploadId}) << "one upload, begun once";
  EXPECT_EQ(requestsWithCommand("query") - queriesBefore, 1) << "only the rebuilt upload asked for its offset";
  EXPECT_EQ(server_->media(*blob->mediaId())->bytes, std::string(content->begin(), content->end()));
}

}  // namespace
