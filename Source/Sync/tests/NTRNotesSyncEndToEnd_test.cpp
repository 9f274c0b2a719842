// A note made by the stand-in main app travels to the stand-in notes server as the share sheet sends
// it: one node sync, the uploads of its images, and a second node sync that carries the media ids.
#include <cstdio>
#include <fstream>
#include <map>

#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/dispatch/run_main_loop.h"

namespace {

using ntr_sync_test::kAccountId;
using platform::json::Object;

// Missing or non-string members give an empty string, so comparisons fail on the value instead of
// dereferencing null.
std::string stringMember(const Object& object, const char* key) {
  const auto* value = object.find(key);
  return value && value->string() ? *value->string() : std::string();
}

class NTRNotesSyncEndToEndTest : public ntr_sync_test::NTRSyncTest {
 protected:
  void SetUp() override {
    makeAccount();
    save();
    // Two distinct images, whose exact bytes are later compared with what the server stored.
    images_ = {ntr_sync_test::imageBytes(1, false, 120, 80), ntr_sync_test::imageBytes(2, true, 160, 120)};
    const auto png = container().parent_path() / "first.png";
    const auto jpeg = container().parent_path() / "second.jpg";
    // The files are written next to the container rather than inside it.
    std::ofstream(png, std::ios::binary) << images_[0];
    std::ofstream(jpeg, std::ios::binary) << images_[1];

    // Runs the main app binary named by VELL_MAINAPP to add note-1 with one list item and both
    // images; stderr is merged so that failure output is captured.
    const std::string command = std::string("'") + VELL_MAINAPP + "' --container '" + container().string() +
                                "' add-note " + kAccountId + " note-1 'Shared page' --item 'https://example.com/a' " +
                                "--image '" + png.string() + "' --image '" + jpeg.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    std::string output;
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose returns the command's exit status; a non-zero status fails the test and prints what
    // the command wrote.
    ASSERT_EQ(::pclose(pipe), 0) << output;

    // The blob manager shares the store and authorizer of the node sync manager; the short retry
    // interval keeps retried uploads fast.
    blobs_ = NTRBlobSyncManager::make(store_);
    blobs_->setDelegate(blobDelegate_);
    blobs_->setAuthorizer(manager_->authorizer());
    blobs_->setUploadRetryInterval(0.05);
  }

  // The share sheet's road: a sync, the uploads of the images, a second sync.
  void sendNote() {
    syncAndWait();
    // Any finish event recorded after the first sync stops the test before the uploads start.
    ASSERT_EQ(eventsText().find("finish "), std::string::npos) << eventsText();
    blobs_->uploadBlobsForAccount(kAccountId);
    // Waits until the delegate has seen both images uploaded, with a limit of 60.
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return blobDelegate_->uploaded.size() == 2; }, 60))
        << "uploaded " << blobDelegate_->uploaded.size();
    // The second sync carries the media ids onto the blob nodes on the server.
    syncAndWait();
  }

  void expectNoteOnServerAndStoreClean() {
    const auto state = server_->account(kAccountId);
    const auto* note = state.findNode("note-1");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(stringMember(*note->json, "title"), "Shared page");
    std::vector<std::string> itemTexts;
    std::vector<std::string> mediaBytes;
    for (const auto& [serverId, node] : state.nodes()) {
      // Only children of note-1 are checked, and each must point at the note's server id.
      if (stringMember(*node.json, "parentId") != "note-1") continue;
      EXPECT_EQ(stringMember(*node.json, "parentServerId"), note->serverId);
      const auto type = stringMember(*node.json, "type");
      if (type == "LIST_ITEM") itemTexts.push_back(stringMember(*node.json, "text"));
      if (type != "BLOB") continue;
      const auto* media = node.json->find("blob");
      ASSERT_TRUE(media && media->object()) << "the second sync carries the media id";
      const auto stored = server_->media(stringMember(*media->object(), "media_id"));
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->nodeServerId, serverId);
      mediaBytes.push_back(stored->bytes);
    }
    EXPECT_EQ(itemTexts, std::vector<std::string>{"https://example.com/a"});
    // Both lists are sorted, so the comparison ignores the order of server nodes.
    std::sort(mediaBytes.begin(), mediaBytes.end());
    auto expected = images_;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(mediaBytes, expected) << "the images' exact bytes";

    // On the store side the note holds the server's id, both blobs are uploaded with ids that
    // match the server's media, and nothing dirty remains.
    auto nodes = store_->nodeStore()->nodesForIds(std::vector<std::string>{"note-1"}, kAccountId);
    ASSERT_TRUE(nodes && nodes->size() == 1);
    EXPECT_EQ((*nodes)[0]->serverId(), note->serverId);
    auto blobs = store_->blobStore()->blobsForParentIds(std::vector<std::string>{"note-1"}, kAccountId);
    ASSERT_TRUE(blobs && blobs->size() == 2);
    for (const auto& blob : *blobs) {
      EXPECT_TRUE(blob->serverId().has_value());
      EXPECT_TRUE(blob->mediaId().has_value());
      EXPECT_EQ(blob->uploadState(), NTRBlobUploadStateUploaded);
      EXPECT_EQ(server_->media(*blob->mediaId())->nodeServerId, blob->serverId());
    }
    EXPECT_TRUE(store_->nodeStore()->dirtyTopLevelNodesForAccount(kAccountId)->empty());
    EXPECT_TRUE(store_->nodeStore()->dirtyListItemsForAccount(kAccountId)->empty());
    EXPECT_TRUE(store_->blobStore()->dirtyBlobsForAccount(kAccountId)->empty());
  }

  std::vector<std::string> images_;
  std::shared_ptr<ntr_sync_test::RecordingBlobDelegate> blobDelegate_ = std::make_shared<ntr_sync_test::RecordingBlobDelegate>();
  std::shared_ptr<NTRBlobSyncManager> blobs_;
};

TEST_F(NTRNotesSyncEndToEndTest, ANoteWithItsImagesReachesTheServer) {
  sendNote();
  expectNoteOnServerAndStoreClean();
}

// The media sync's uploads run with retries off; a dropped connection still goes on within the same
// upload, from the bytes the server kept, and no second upload of the image is started.
TEST_F(NTRNotesSyncEndToEndTest, AnUploadWhoseConnectionDropsGoesOnWithinTheSameUpload) {
  // One upload has its connection dropped mid-chunk after 100 bytes.
  server_->uploads().queueFault({uploadserver::Fault::Kind::DropMidChunk, 100});
  sendNote();
  expectNoteOnServerAndStoreClean();

  auto& uploads = server_->uploads();
  ASSERT_EQ(uploads.uploadIDs().size(), 2u) << "one upload per image";
  std::map<std::string, std::vector<uploadserver::SeenRequest>> putsByUpload;
  int starts = 0;
  for (const auto& request : uploads.requests()) {
    if (request.command == "start") ++starts;
    if (request.method == "PUT") putsByUpload[request.path].push_back(request);
  }
  // Two starts for two images means the drop did not start a new upload.
  EXPECT_EQ(starts, 2);
  ASSERT_EQ(putsByUpload.size(), 2u);
  for (const auto& id : uploads.uploadIDs()) {
    EXPECT_EQ(uploads.upload(id)->status, uploadserver::UploadState::Status::Final);
  }
  // The dropped upload: its chunk, the query, and the rest from the 100 bytes the server kept.
  bool resumed = false;
  for (const auto& [path, puts] : putsByUpload) {
    // The resumed upload shows three PUTs: the first chunk from offset 0, a query, then
    // upload-and-finalize from offset 100.
    if (puts.size() != 3) continue;
    EXPECT_EQ(puts[0].offset, 0);
    EXPECT_EQ(puts[1].command, "query");
    EXPECT_EQ(puts[2].offset, 100);
    EXPECT_EQ(puts[2].command, "upload, finalize");
    resumed = true;
  }
  EXPECT_TRUE(resumed);
}

TEST_F(NTRNotesSyncEndToEndTest, AFirstSyncAnswered503IsRetried) {
  // The first sync is answered 503 once; the note still arrives, and the recorded first sync shows
  // that status.
  server_->queueStatuses({503});
  sendNote();
  expectNoteOnServerAndStoreClean();
  EXPECT_EQ(server_->syncs().front().status, 503);
}

}  // namespace
