// The media sync against the stand-in notes server: uploads (at most three at a time, their results,
// failures and retries) and downloads (filing, refusals, overlapping passes).
#include <algorithm>
#include <filesystem>
#include <map>

#include "Source/Service/Notes/JRCRNotesQuery.h"
#include "Source/Store/NTRBlobUploadRecord.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "Source/Sync/tests/NTRMediaTestSupport.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/base/file_io.h"
#include "platform/dispatch/run_main_loop.h"

namespace {

using ntr_sync_test::kAccountId;

class NTRBlobSyncManagerTest : public ntr_sync_test::NTRBlobSyncTest {
 protected:
  void SetUp() override {
    NTRBlobSyncTest::SetUp();
    blobs_->setUploadRetryInterval(0.01);
  }
  // A media entry of the note with content, made on the device.
  std::shared_ptr<NTRBlob> addMedia(const std::string& clientId, const std::string& type, const std::string& bytes) {
    auto blob = addBlob(clientId, "note", type);
    blob->setUploadState(NTRBlobUploadStateNotUploaded);
    EXPECT_TRUE(store_->blobStore()->saveContents(platform::Bytes(bytes.begin(), bytes.end()), blob));
    return blob;
  }
  int uploadStarts() const {
    int starts = 0;
    for (const auto& request : server_->uploads().requests()) starts += request.command == "start" ? 1 : 0;
    return starts;
  }
};

TEST_F(NTRBlobSyncManagerTest, AtMostThreeUploadsRunAndTheFourthFollowsTheFirstCompletion) {
  for (int i = 0; i < 4; ++i) addMedia(ntr_sync_test::numberedId("b", i), kBlobTypeImage, ntr_sync_test::imageBytes(i, false));
  auto unsent = addMedia("unsent", kBlobTypeImage, ntr_sync_test::imageBytes(9, false));
  save();
  syncAndWait();
  unsent->setServerId(std::nullopt);  // as if the node sync had not reached it yet
  save();

  blobs_->uploadBlobsForAccount(kAccountId);
  EXPECT_EQ(blobs_->blobsUploading().size(), 3u);
  blobs_->uploadBlobsForAccount(kAccountId);  // a second pass while they run starts nothing more
  ASSERT_TRUE(waitFor([&] { return delegate_->uploaded.size() == 4; })) << delegate_->uploaded.size();
  EXPECT_EQ(uploadStarts(), 4) << "each blob once; none without a server id";
  EXPECT_EQ(unsent->uploadState(), NTRBlobUploadStateNotUploaded);
}

TEST_F(NTRBlobSyncManagerTest, ASuccessfulUploadAppliesTheServersDescriptionAndSaves) {
  const auto bytes = ntr_sync_test::imageBytes(3, true);
  auto blob = addMedia("jpeg", kBlobTypeImage, bytes);
  blob->setLength(42);
  blob->setWidth(48);
  save();
  syncAndWait();
  const auto updated = blob->timeUpdated();
  const auto version = blob->localClientVersion().value_or(0);

  blobs_->uploadBlob(blob);
  EXPECT_EQ(blobs_->blobsUploading().size(), 1u);
  EXPECT_EQ(blob->uploadState(), NTRBlobUploadStateNotUploaded) << "in flight in this process only";
  ASSERT_TRUE(waitFor([&] { return delegate_->uploaded.size() == 1; }));
  EXPECT_EQ(blob->uploadState(), NTRBlobUploadStateUploaded);
  ASSERT_TRUE(blob->mediaId());
  EXPECT_EQ(blob->mimetype(), "image/jpeg") << "JPEG content is declared as JPEG";
  EXPECT_EQ(blob->byteSize(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(blob->width(), std::nullopt) << "copied as the server sent it, absent included";
  EXPECT_EQ(blob->length(), 42) << "no length from the server leaves it";
  EXPECT_EQ(blob->isDirty(), true);
  EXPECT_EQ(blob->localClientVersion(), version + 1);
  EXPECT_EQ(blob->timeUpdated(), updated);
  EXPECT_FALSE(blob->hasChanges()) << "saved";
  EXPECT_EQ(server_->media(*blob->mediaId())->bytes, bytes);
}

TEST_F(NTRBlobSyncManagerTest, TheDeclaredMediaTypeFollowsTheKindAndContent) {
  const auto png = ntr_sync_test::imageBytes(1, false);
  const auto jpeg = ntr_sync_test::imageBytes(1, true);
  struct Case {
    std::optional<std::string> type;
    std::string content;
    const char* expected;
  };
  for (const auto& c : {Case{std::string(kBlobTypeAudio), jpeg, "audio/aac"}, Case{std::string(kBlobTypeImage), jpeg, "image/jpeg"},
                        Case{std::string(kBlobTypeImage), png, "image/png"}, Case{std::nullopt, "abc", "image/png"}}) {
    EXPECT_EQ(NTRBlobSyncManager::uploadMIMEType(c.type, platform::Bytes(c.content.begin(), c.content.end())),
              c.expected);
  }
}

TEST_F(NTRBlobSyncManagerTest, AFailedUploadIsRetriedAfterAPauseAndGivenUpAfterItsCap) {
  auto blob = addMedia("flaky", kBlobTypeImage, ntr_sync_test::imageBytes(4, false));
  save();
  syncAndWait();

  // A long pause, on a clock the test moves: the failed state stays until the test lets time pass.
  auto clock = fixClock(1714558830);
  blobs_->setUploadRetryInterval(30);
  server_->uploads().failNextStarts({503});
  blobs_->uploadBlob(blob);
  ASSERT_TRUE(waitFor([&] { return blob->uploadState() == NTRBlobUploadStateFailed; }));
  EXPECT_TRUE(delegate_->uploaded.empty());
  blobs_->uploadBlobsForAccount(kAccountId);
  EXPECT_TRUE(blobs_->blobsUploading().empty()) << "not again before its pause ended";
  clock->advance(31);
  blobs_->uploadBlobsForAccount(kAccountId);
  ASSERT_TRUE(waitFor([&] { return delegate_->uploaded.size() == 1; }));
  EXPECT_EQ(uploadStarts(), 2);
  platform::setCurrentClock(nullptr);
  blobs_->setUploadRetryInterval(0.01);

  auto stubborn = addMedia("stubborn", kBlobTypeImage, ntr_sync_test::imageBytes(5, false));
  save();
  syncAndWait();
  server_->uploads().failNextStarts(std::vector<int>(20, 503));
  // Counted before the upload begins: its first start may reach the server at once.
  const int before = uploadStarts();
  blobs_->uploadBlob(stubborn);
  ASSERT_TRUE(waitFor([&] { return uploadStarts() - before == NTRBlobSyncManager::kMaxUploadAttempts; }));
  // The owner hears once that the manager gave up, with the last failure.
  ASSERT_TRUE(waitFor([&] { return !delegate_->gaveUp.empty(); }));
  ASSERT_EQ(delegate_->gaveUp.size(), 1u);
  EXPECT_EQ(delegate_->gaveUp[0].first, "stubborn");
  EXPECT_EQ(delegate_->gaveUp[0].second.code(), 503);
  // Turn the loop past every pause the cap allows: no further attempt comes.
  platform::runMainLoopUntil([] { return false; }, 0.5);
  EXPECT_EQ(uploadStarts() - before, NTRBlobSyncManager::kMaxUploadAttempts);
  EXPECT_EQ(stubborn->uploadState(), NTRBlobUploadStateFailed);
  EXPECT_TRUE(blobs_->blobsUploading().empty());
  EXPECT_EQ(delegate_->gaveUp.size(), 1u);
}

// The answer that completes an upload begun afresh is taken only when it describes the content
// sent. Without a description, or with a size that is not the content's, the same bytes would be
// answered the same way again: the manager leaves the blob at once and tells why, and the blob stays
// due in the store for a later sync.
TEST_F(NTRBlobSyncManagerTest, AnUploadIsTakenOnlyWhenItsAnswerDescribesTheContentSent) {
  const auto bytes = ntr_sync_test::imageBytes(6, false);
  const auto size = std::to_string(bytes.size());
  struct Case {
    const char* name;
    bool described;
    std::optional<std::string> mediaId;  // nothing: none named; "@": "media-<server id>"
    JRCRAPIValue byteSize;  // nothing: no size stated
    std::optional<NTRBlobSyncError> refusal;  // nothing: taken
  };
  const std::vector<Case> cases = {
      {"no description", false, "@", {}, NTRBlobSyncErrorNoMediaDescription},
      {"no size stated", true, "@", {}, std::nullopt},
      {"the content's size as text", true, "@", size, std::nullopt},
      {"another size", true, "@", platform::json::Value(std::int64_t{75489}), NTRBlobSyncErrorOtherMedia},
      {"another size as text", true, "@", "75489", NTRBlobSyncErrorOtherMedia},
      {"a size that is no number", true, "@", "large", NTRBlobSyncErrorOtherMedia},
      // Media the server names no id for cannot be told to the notes, nor fetched again.
      {"no media id", true, std::nullopt, size, NTRBlobSyncErrorNoMediaDescription},
      {"an empty media id", true, "", size, NTRBlobSyncErrorNoMediaDescription},
  };
  // Answered by the blob's server id. The block owns what it reads: it outlives the test body with
  // the fixture's manager.
  struct Answers {
    std::map<std::string, Case> caseOfNode;
    std::map<std::string, int> count;
  };
  auto answers = std::make_shared<Answers>();
  blobs_->notesService()->setTestBlock([answers](const std::shared_ptr<JRCRServiceTicket>& ticket, JRCRServiceTestResponse respond) {
    auto query = std::dynamic_pointer_cast<JRCRNotesQuery_ChangesInsertmedia>(ticket->originalQuery());
    ASSERT_TRUE(query);
    const auto nodeId = query->nodeId().value_or("");
    ++answers->count[nodeId];
    const auto known = answers->caseOfNode.find(nodeId);
    ASSERT_NE(known, answers->caseOfNode.end()) << nodeId;
    if (!known->second.described) return respond(nullptr, std::nullopt);
    auto media = JRCRNotes_Blob::object();
    if (const auto& named = known->second.mediaId) media->setMediaId(*named == "@" ? "media-" + nodeId : *named);
    media->setByteSize(known->second.byteSize);
    respond(media, std::nullopt);
  });
  int n = 0;
  std::vector<std::string> refused;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clientId = ntr_sync_test::numberedId("answer", n++);
    auto blob = addMedia(clientId, kBlobTypeImage, bytes);
    blob->setServerId("srv-" + clientId);
    save();
    answers->caseOfNode.emplace("srv-" + clientId, c);
    blobs_->uploadBlob(blob);
    if (!c.refusal) {
      ASSERT_TRUE(waitFor([&] { return blob->mediaId().has_value(); }));
      EXPECT_EQ(blob->mediaId(), "media-srv-" + clientId);
      EXPECT_EQ(std::count(delegate_->uploaded.begin(), delegate_->uploaded.end(), clientId), 1);
      continue;
    }
    ASSERT_TRUE(waitFor([&] { return delegate_->gaveUp.size() == refused.size() + 1; }));
    EXPECT_EQ(delegate_->gaveUp.back().first, clientId);
    EXPECT_EQ(delegate_->gaveUp.back().second.domain(), kNTRBlobSyncErrorDomain);
    EXPECT_EQ(delegate_->gaveUp.back().second.code(), *c.refusal);
    EXPECT_EQ(blob->uploadState(), NTRBlobUploadStateFailed);
    EXPECT_FALSE(blob->mediaId());
    EXPECT_EQ(std::count(delegate_->uploaded.begin(), delegate_->uploaded.end(), clientId), 0);
    // The manager's next pass leaves it alone.
    blobs_->uploadBlobsForAccount(kAccountId);
    EXPECT_FALSE(blobs_->blobsUploading().contains("srv-" + clientId));
    refused.push_back(clientId);
  }
  // Each refused blob was sent once, and is still due in the store for a later sync or the main app.
  save();
  const auto due = makeStore()->blobStore()->blobsNeedingUpload(std::string_view(kAccountId)).value_or(NTRBlobStore::Blobs{});
  std::vector<std::string> dueIds;
  for (const auto& blob : due) dueIds.push_back(blob->clientId().value_or(""));
  for (const auto& clientId : refused) {
    EXPECT_EQ(answers->count["srv-" + clientId], 1) << clientId;
    EXPECT_EQ(std::count(dueIds.begin(), dueIds.end(), clientId), 1) << clientId;
  }
}

TEST_F(NTRBlobSyncManagerTest, AnImageWhoseUploadHungWhenTheProcessEndedIsUploadedByALaterPass) {
  auto done = addMedia("done", kBlobTypeImage, ntr_sync_test::imageBytes(11, true));
  auto hung = addMedia("hung", kBlobTypeImage, ntr_sync_test::imageBytes(12, true));
  save();
  syncAndWait();
  const auto hungServerId = hung->serverId().value_or("");
  ASSERT_FALSE(hungServerId.empty());

  // One upload is answered at once, the other hangs; the answered one saves the store meanwhile.
  std::vector<JRCRServiceTestResponse> unanswered;
  blobs_->notesService()->setTestBlock([&](const std::shared_ptr<JRCRServiceTicket>& ticket, JRCRServiceTestResponse respond) {
    auto query = std::dynamic_pointer_cast<JRCRNotesQuery_ChangesInsertmedia>(ticket->originalQuery());
    ASSERT_TRUE(query);
    if (query->nodeId().value_or("") == hungServerId) {
      unanswered.push_back(std::move(respond));
      return;
    }
    auto media = JRCRNotes_Blob::object();
    media->setMediaId(std::string("media-done"));
    respond(media, std::nullopt);
  });
  blobs_->uploadBlobsForAccount(kAccountId);
  ASSERT_TRUE(waitFor([&] { return delegate_->uploaded.size() == 1 && unanswered.size() == 1; }));
  EXPECT_EQ(done->mediaId(), "media-done");

  // The process ends (the deadline, a kill) with the upload still hanging.
  unanswered.clear();
  blobs_.reset();
  store_.reset();
  manager_.reset();

  // A later process finds the image still waiting and uploads it.
  auto later = makeStore();
  auto waiting = later->blobStore()->blobsNeedingUpload(std::string_view(kAccountId)).value_or(NTRBlobStore::Blobs{});
  ASSERT_EQ(waiting.size(), 1u) << "the hung image is still due";
  EXPECT_EQ(waiting[0]->clientId(), "hung");
  auto sync = NTRBlobSyncManager::make(later);
  auto delegate = std::make_shared<ntr_sync_test::RecordingBlobDelegate>();
  sync->setDelegate(delegate);
  sync->setAuthorizer(std::make_shared<ntr_sync_test::TokenAuthorization>(
      ntr_sync_test::kToken, ntr_sync_test::makeIdentity(kAccountId, ntr_sync_test::kEmail)));
  sync->uploadBlobsForAccount(kAccountId);
  ASSERT_TRUE(waitFor([&] { return delegate->uploaded.size() == 1; }));
  EXPECT_EQ(delegate->uploaded[0], "hung");
  ASSERT_TRUE(waiting[0]->mediaId());
  EXPECT_TRUE(server_->media(*waiting[0]->mediaId()));
}

TEST_F(NTRBlobSyncManagerTest, TwoProgramsSharingTheContainerUploadEachPendingImageOnce) {
  for (int i = 0; i < 3; ++i) addMedia("shared" + std::to_string(i), kBlobTypeImage, ntr_sync_test::imageBytes(20 + i, true));
  save();
  syncAndWait();

  // A second program on the same container: its own store stack and media sync.
  auto otherStore = makeStore();
  auto other = NTRBlobSyncManager::make(otherStore);
  auto otherDelegate = std::make_shared<ntr_sync_test::RecordingBlobDelegate>();
  other->setDelegate(otherDelegate);
  other->setAuthorizer(std::make_shared<ntr_sync_test::TokenAuthorization>(
      ntr_sync_test::kToken, ntr_sync_test::makeIdentity(kAccountId, ntr_sync_test::kEmail)));
  // Its view of the blobs is read before either uploads anything.
  auto stale = otherStore->blobStore()->blobsNeedingUpload(std::string_view(kAccountId)).value_or(NTRBlobStore::Blobs{});
  ASSERT_EQ(stale.size(), 3u);

  blobs_->uploadBlobsForAccount(kAccountId);
  other->uploadBlobsForAccount(kAccountId);
  EXPECT_EQ(blobs_->blobsUploading().size() + other->blobsUploading().size(), 3u) << "each image claimed once";
  ASSERT_TRUE(waitFor([&] {
    return delegate_->uploaded.size() + otherDelegate->uploaded.size() == 3 && blobs_->blobsUploading().empty() &&
           other->blobsUploading().empty();
  }));
  // Once they are done, the other program's stale blobs are not sent again.
  for (const auto& blob : stale) other->uploadBlob(blob);
  other->uploadBlobsForAccount(kAccountId);
  platform::runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(uploadStarts(), 3) << "one upload per image";
  EXPECT_TRUE(other->blobsUploading().empty());
  EXPECT_TRUE(makeStore()->blobStore()->blobsNeedingUpload(std::string_view(kAccountId))->empty());
}

// A record left by an earlier program that cannot be continued: the server no longer knows the
// upload (it is asked once, then the record goes and a new upload finishes the image), or the
// record is not this blob's, not at the notes server's origin or not a record at all (a new upload
// at once, and nothing goes where the record points).
TEST_F(NTRBlobSyncManagerTest, ARecordedUploadThatCannotGoOnGivesWayToANewUpload) {
  const auto lost = server_->uploads().url("/upload/session/u999");
  // Another loopback server of the upload protocol: another origin than the notes server's.
  auto other = uploadserver::UploadServer::https(authority_.issueLoopback());
  const auto elsewhere = other->url("/upload/session/u1", "localhost");
  const auto withUser = "https://user:secret@" + server_->host() + "/upload/session/u999";
  struct Case {
    const char* name;
    std::string record;  // the file's content
    int queriesOfTheLostUpload;
  };
  const std::vector<Case> cases = {
      {"an upload the server does not know", "", 1},
      {"another server id", R"({"location": ")" + lost + R"(", "serverId": "other", "length": LENGTH})", 0},
      {"other bytes", R"({"location": ")" + lost + R"(", "serverId": "SERVERID", "length": 1})", 0},
      {"not https", R"({"location": "http://127.0.0.1:1/x", "serverId": "SERVERID", "length": LENGTH})", 0},
      {"another origin", R"({"location": ")" + elsewhere + R"(", "serverId": "SERVERID", "length": LENGTH})", 0},
      {"a user part", R"({"location": ")" + withUser + R"(", "serverId": "SERVERID", "length": LENGTH})", 0},
      {"not a record", "{\"location\": 12", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clientId = "recorded-" + std::to_string(n++);
    const auto bytes = ntr_sync_test::imageBytes(30 + n, true);
    auto blob = addMedia(clientId, kBlobTypeImage, bytes);
    save();
    syncAndWait();
    const auto serverId = *blob->serverId();
    if (c.record.empty()) {
      ASSERT_TRUE(NTRBlobUploadRecord::write(kAccountId, clientId,
                                             {*platform::Url::parse(lost), serverId, static_cast<std::int64_t>(bytes.size())}));
    } else {
      std::string text = c.record;
      for (auto [key, value] : {std::pair<std::string, std::string>{"LENGTH", std::to_string(bytes.size())},
                                {"SERVERID", serverId}})
        if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
      const auto file = *NTRBlobUploadRecord::recordsDirectory() / kAccountId / clientId;
      std::filesystem::create_directories(file.parent_path());
      ASSERT_TRUE(platform::writeFileAtomically(file, platform::Bytes(text.begin(), text.end())));
    }
    auto queriesOfTheLostUpload = [&] {
      int queries = 0;
      for (const auto& request : server_->uploads().requests())
        queries += request.path == "/upload/session/u999" && request.command == "query" ? 1 : 0;
      return queries;
    };
    const int queriesBefore = queriesOfTheLostUpload();
    const int startsBefore = uploadStarts();
    const std::size_t uploadedBefore = delegate_->uploaded.size();
    blobs_->uploadBlob(blob);
    ASSERT_TRUE(waitFor([&] { return delegate_->uploaded.size() == uploadedBefore + 1; }));
    EXPECT_EQ(uploadStarts() - startsBefore, 1);
    EXPECT_EQ(queriesOfTheLostUpload() - queriesBefore, c.queriesOfTheLostUpload);
    EXPECT_TRUE(other->requests().empty()) << "nothing reached the other origin";
    ASSERT_TRUE(blob->mediaId());
    EXPECT_EQ(server_->mediaIdsOfNode(serverId), std::vector<std::string>{*blob->mediaId()});
    const auto stored = server_->media(*blob->mediaId());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->bytes == bytes) << "its own bytes";
    EXPECT_FALSE(NTRBlobUploadRecord::read(kAccountId, clientId)) << "forgotten once the media id is saved";
  }
  EXPECT_FALSE(log().contains("-[NTRBlobSyncManager uploadBlob:]", "secret")) << "a recorded password is not logged";
}

// Where a recorded upload is continued: only at the origin (scheme, host in any case, port with
// https's default) of the notes service's upload endpoint, and without a user. Any other record is
// dropped with a log line and a new upload begins.
TEST_F(NTRBlobSyncManagerTest, ARecordedUploadIsContinuedOnlyAtTheNotesServicesUploadOrigin) {
  struct Case {
    const char* apiHost;
    const char* location;
    bool continued;
  };
  const std::vector<Case> cases = {
      {"localhost:8443", "https://localhost:8443/upload/session/1", true},
      {"localhost:8443", "https://LocalHost:8443/upload/session/1", true},
      {"notes.test", "https://notes.test:443/upload/session/1", true},
      {"notes.test:443", "https://notes.test/upload/session/1", true},
      {"localhost:8443", "https://localhost:8444/upload/session/1", false},
      {"localhost:8443", "https://127.0.0.1:8443/upload/session/1", false},
      {"notes.test", "https://notes.test:8443/upload/session/1", false},
      {"notes.test", "https://upload.notes.test/upload/session/1", false},
      {"localhost:8443", "https://user:secret@localhost:8443/upload/session/1", false},
      {"localhost:8443", "https://user@localhost:8443/upload/session/1", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.apiHost) + " " + c.location);
    const auto clientId = ntr_sync_test::numberedId("origin", n++);
    const std::string bytes = "content of " + clientId;
    auto blob = addMedia(clientId, kBlobTypeImage, bytes);
    blob->setServerId("srv-" + clientId);
    save();
    ASSERT_TRUE(NTRBlobUploadRecord::write(
        kAccountId, clientId, {*platform::Url::parse(c.location), "srv-" + clientId, static_cast<std::int64_t>(bytes.size())}));

    ntr_test::ScopedEnv apiHost("VELL_NOTES_API_HOST", std::string(c.apiHost));
    auto sync = NTRBlobSyncManager::make(store_);
    // The query says where the upload goes on: the recorded location, or none for a new upload.
    std::optional<std::string> continuedAt;
    sync->notesService()->setTestBlock([&](const std::shared_ptr<JRCRServiceTicket>& ticket, JRCRServiceTestResponse respond) {
      auto query = std::dynamic_pointer_cast<JRCRNotesQuery_ChangesInsertmedia>(ticket->originalQuery());
      ASSERT_TRUE(query && query->uploadParameters());
      if (auto location = query->uploadParameters()->uploadLocationURL()) continuedAt = location->absoluteString();
      auto media = JRCRNotes_Blob::object();
      media->setMediaId("media-" + clientId);
      respond(media, std::nullopt);
    });
    sync->uploadBlob(blob);
    ASSERT_TRUE(waitFor([&] { return blob->mediaId().has_value(); }));
    EXPECT_EQ(continuedAt, c.continued ? std::optional<std::string>(c.location) : std::nullopt);
    EXPECT_FALSE(NTRBlobUploadRecord::read(kAccountId, clientId));
    EXPECT_EQ(log().contains("-[NTRBlobSyncManager uploadBlob:]", "Dropped the recorded upload of blob " + clientId),
              !c.continued);
  }
  EXPECT_FALSE(log().contains("-[NTRBlobSyncManager uploadBlob:]", "secret"));
}

// A record naming another blob's finished upload: continuing it, or adopting a live upload at that
// location, answers the other blob's media. Whether that media is of another size or of the same
// size (its media id then held by the other blob), the blob does not take it, its record goes, and
// a new upload sends its own bytes at once; the other blob keeps its media.
TEST_F(NTRBlobSyncManagerTest, ARecordOfAnotherBlobsFinishedUploadDoesNotMakeTheBlobThatMedia) {
  struct Case {
    const char* name;
    bool adopted;
    bool sameLength;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"continued, another size", false, false, "another size than the blob's content"},
      {"continued, the same size", false, true, "media another blob holds"},
      {"adopted, another size", true, false, "another size than the blob's content"},
      {"adopted, the same size", true, true, "media another blob holds"},
  };
  auto queriesOf = [&](const std::string& path) {
    int queries = 0;
    for (const auto& request : server_->uploads().requests())
      queries += request.path == path && request.command == "query" ? 1 : 0;
    return queries;
  };
  auto uploadPathOfNode = [&](const std::string& nodeId) {
    for (const auto& id : server_->uploads().uploadIDs())
      if (auto upload = server_->uploads().upload(id); upload && upload->startPath.ends_with("/" + nodeId))
        return "/upload/session/" + id;
    return std::string();
  };
  // A long pause on a clock the test never moves: only an upload begun anew at once, not one that
  // waits out the pause, can give the blob its media.
  auto clock = fixClock(1714558830);
  blobs_->setUploadRetryInterval(30);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto firstId = ntr_sync_test::numberedId("holder", n);
    const auto secondId = ntr_sync_test::numberedId("planted", n++);
    const std::string firstBytes = "the first image's bytes " + firstId;
    const std::string secondBytes = std::string(c.sameLength ? "the other image's bytes " : "another image's bytes ") + firstId;
    ASSERT_EQ(firstBytes.size() == secondBytes.size(), c.sameLength);
    auto first = addMedia(firstId, kBlobTypeImage, firstBytes);
    save();
    syncAndWait();
    blobs_->uploadBlob(first);
    ASSERT_TRUE(waitFor([&] { return first->mediaId().has_value(); }));
    const auto firstMedia = *first->mediaId();
    const auto finished = uploadPathOfNode(*first->serverId());
    ASSERT_FALSE(finished.empty());

    auto second = addMedia(secondId, kBlobTypeImage, secondBytes);
    save();
    syncAndWait();
    const auto serverId = second->serverId().value_or("");
    ASSERT_FALSE(serverId.empty());
    const auto location = platform::Url::parse(server_->uploads().url(finished));
    ASSERT_TRUE(NTRBlobUploadRecord::write(kAccountId, secondId,
                                           {*location, serverId, static_cast<std::int64_t>(secondBytes.size())}));
    const int queriesBefore = queriesOf(finished);
    const int startsBefore = uploadStarts();
    std::shared_ptr<NFKSessionUploadFetcher> live;
    if (c.adopted) {
      // Running at the recorded location with no client, as an upload this program's start rebuilt.
      live = NFKSessionUploadFetcher::uploadFetcherWithLocation(location, "image/png",
                                                                 kNFKSessionUploadFetcherStandardChunkSize, nullptr);
      live->setUploadFileURL(platform::Url::fileUrl(std::filesystem::path(store_->blobStore()->blobContentsDirectory()) /
                                                    second->localPath().value_or("")));
      live->beginFetchWithCompletionHandler(nullptr);
    }
    blobs_->uploadBlob(second);
    if (live) {
      EXPECT_TRUE(live->delegateCompletionHandler()) << "adopted";
    }
    ASSERT_TRUE(waitFor([&] { return second->mediaId().has_value(); }));
    EXPECT_TRUE(log().contains("-[NTRBlobSyncManager uploadBlob:]", c.logged));
    EXPECT_NE(second->mediaId(), firstMedia);
    EXPECT_EQ(queriesOf(finished) - queriesBefore, 1) << "the recorded upload was asked once";
    EXPECT_EQ(uploadStarts() - startsBefore, 1) << "a new upload of its own";
    EXPECT_EQ(server_->mediaIdsOfNode(serverId), std::vector<std::string>{*second->mediaId()});
    const auto stored = server_->media(*second->mediaId());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->bytes == secondBytes) << "its own bytes";
    EXPECT_EQ(std::count(delegate_->uploaded.begin(), delegate_->uploaded.end(), secondId), 1);
    EXPECT_FALSE(NTRBlobUploadRecord::read(kAccountId, secondId));
    // The other blob and its media are untouched.
    EXPECT_EQ(first->mediaId(), firstMedia);
    EXPECT_EQ(server_->mediaIdsOfNode(*first->serverId()), std::vector<std::string>{firstMedia});
    EXPECT_TRUE(server_->media(firstMedia)->bytes == firstBytes);
  }
  EXPECT_TRUE(delegate_->gaveUp.empty());
}

// Media another blob holds, of any account, is refused only to an upload continued from its record:
// the answer to an upload begun afresh is taken, as a server may give equal content one media id.
TEST_F(NTRBlobSyncManagerTest, OnlyAContinuedUploadIsRefusedMediaThatABlobOfAnyAccountHolds) {
  auto holder = store_->blobStore()->createNewBlob();
  holder->initializeNewNode();
  holder->setClientId(std::string("holder"));
  holder->setAccountId(std::string("another-account"));
  holder->setMediaId(std::string("held-media"));
  save();
  struct Case {
    const char* name;
    bool recorded;
    std::string expectedMedia;
  };
  const std::vector<Case> cases = {
      {"begun afresh", false, "held-media"},
      {"continued", true, "own-media"},
  };
  // A continued upload is answered with the held media, a new one with `freshMedia`. The block owns
  // what it reads: it outlives the test body with the fixture's manager.
  struct Answers {
    std::string freshMedia;
    int continued = 0;
    int fresh = 0;
  };
  auto answers = std::make_shared<Answers>();
  blobs_->notesService()->setTestBlock([answers](const std::shared_ptr<JRCRServiceTicket>& ticket, JRCRServiceTestResponse respond) {
    auto query = std::dynamic_pointer_cast<JRCRNotesQuery_ChangesInsertmedia>(ticket->originalQuery());
    ASSERT_TRUE(query && query->uploadParameters());
    const bool continued = query->uploadParameters()->uploadLocationURL().has_value();
    ++(continued ? answers->continued : answers->fresh);
    auto media = JRCRNotes_Blob::object();
    media->setMediaId(continued ? std::string("held-media") : answers->freshMedia);
    respond(media, std::nullopt);
  });
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clientId = ntr_sync_test::numberedId("asked", n++);
    const std::string bytes = "content of " + clientId;
    auto blob = addMedia(clientId, kBlobTypeImage, bytes);
    blob->setServerId("srv-" + clientId);
    save();
    if (c.recorded) {
      const auto location = platform::Url::parse("https://" + server_->host() + "/upload/session/planted");
      ASSERT_TRUE(NTRBlobUploadRecord::write(kAccountId, clientId,
                                             {*location, "srv-" + clientId, static_cast<std::int64_t>(bytes.size())}));
    }
    *answers = Answers{c.expectedMedia, 0, 0};
    blobs_->uploadBlob(blob);
    ASSERT_TRUE(waitFor([&] { return blob->mediaId().has_value(); }));
    EXPECT_EQ(blob->mediaId(), c.expectedMedia);
    EXPECT_EQ(answers->continued, c.recorded ? 1 : 0);
    EXPECT_EQ(answers->fresh, 1);
    EXPECT_EQ(std::count(delegate_->uploaded.begin(), delegate_->uploaded.end(), clientId), 1);
    EXPECT_FALSE(NTRBlobUploadRecord::read(kAccountId, clientId));
    EXPECT_EQ(holder->mediaId(), "held-media");
  }
  EXPECT_TRUE(delegate_->gaveUp.empty());
}

TEST_F(NTRBlobSyncManagerTest, ABlobDeletedDuringItsUploadIsNotReported) {
  auto blob = addMedia("deleted", kBlobTypeImage, ntr_sync_test::imageBytes(7, false));
  save();
  syncAndWait();
  blobs_->uploadBlob(blob);
  store_->blobStore()->deleteBlob(blob);
  save();
  ASSERT_TRUE(waitFor([&] { return blobs_->blobsUploading().empty(); }));
  EXPECT_TRUE(delegate_->uploaded.empty());
}

// ---- Downloads

class NTRBlobDownloadTest : public NTRBlobSyncManagerTest {
 protected:
  // Uploads the bytes as a blob's media and returns its media id.
  std::string uploaded(const std::string& clientId, const std::string& type, const std::string& bytes) {
    auto blob = addMedia(clientId, type, bytes);
    save();
    syncAndWait();
    blobs_->uploadBlob(blob);
    EXPECT_TRUE(waitFor([&] { return blob->mediaId().has_value(); }));
    return blob->mediaId().value_or("");
  }
  // A blob of another note of the account that knows the media but has no file.
  std::shared_ptr<NTRBlob> remote(const std::string& clientId, const std::string& type, const std::string& mediaId) {
    auto blob = addBlob(clientId, "note", type);
    blob->setMediaId(mediaId);
    blob->setIsDirty(false);
    save();
    return blob;
  }
};

TEST_F(NTRBlobDownloadTest, MediaIsDownloadedAndFiledOncePerBlob) {
  const auto bytes = ntr_sync_test::imageBytes(8, false);
  auto blob = remote("copy", kBlobTypeImage, uploaded("original", kBlobTypeImage, bytes));
  delegate_->downloaded.clear();
  blobs_->downloadBlobsForAccount(kAccountId);
  blobs_->downloadBlobsForAccount(kAccountId);  // overlapping passes
  ASSERT_TRUE(waitFor([&] { return !delegate_->downloaded.empty(); }));
  platform::runMainLoopUntil([] { return false; }, 0.3);
  EXPECT_EQ(delegate_->downloaded, std::vector<std::string>{"copy"});
  EXPECT_EQ(blob->localPath(), std::string(kAccountId) + "/copy");
  EXPECT_FALSE(blob->hasChanges()) << "saved";
  auto content = store_->blobStore()->contentForBlob(blob);
  ASSERT_TRUE(content);
  EXPECT_EQ(std::string(content->begin(), content->end()), bytes);
}

TEST_F(NTRBlobDownloadTest, WhatIsFiledDependsOnTheKindAndTheData) {
  auto audio = remote("audio", kBlobTypeAudio, uploaded("audio-src", kBlobTypeAudio, "not an image"));
  auto broken = remote("broken", kBlobTypeImage, uploaded("broken-src", kBlobTypeImage, "not an image"));
  auto unknown = remote("unknown", kBlobTypeImage, "no-such-media");
  auto noMedia = remote("no-media", kBlobTypeImage, "");
  noMedia->setMediaId(std::nullopt);
  save();
  blobs_->downloadBlob(audio);
  ASSERT_TRUE(waitFor([&] { return !delegate_->downloaded.empty(); }));
  for (const auto& blob : {broken, unknown, noMedia}) blobs_->downloadBlob(blob);
  platform::runMainLoopUntil([] { return false; }, 0.5);
  EXPECT_EQ(delegate_->downloaded, std::vector<std::string>{"audio"}) << "audio is filed whatever its data";
  EXPECT_TRUE(audio->localPath());
  for (const auto& blob : {broken, unknown, noMedia}) EXPECT_FALSE(blob->localPath()) << *blob->clientId();
}

TEST(NTRBlobDownloadURLTest, TheMediaIdIsOnePercentEncodedPathSegment) {
  ntr_test::ScopedEnv host("VELL_NOTES_WEB_HOST", std::string("media.test:8443"));
  EXPECT_EQ(NTRBlobSyncManager::downloadURLString("m-1_a.b~c"),
            "https://media.test:8443/media/m-1_a.b~c?accept=audio/aac,image/jpeg,image/jpg,image/gif,image/png");
  EXPECT_EQ(NTRBlobSyncManager::downloadURLString("../x?y#z"),
            "https://media.test:8443/media/..%2Fx%3Fy%23z?accept=audio/aac,image/jpeg,image/jpg,image/gif,image/png");
}

}  // namespace
