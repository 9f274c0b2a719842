// The share extension's program end to end over loopback: the road of one share request from the
// loaded items to the completed request, and its failures (offline, no account, a failed first
// sync, a dropped upload connection, an upload answered with other media, a large photo beside a
// damaged image file, a JPEG that ends before its rows).
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/tests/SendletTestSupport.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Sync/tests/NTRServerAgreement.h"
#include "impressions.pb.h"
#include "platform/base/file_io.h"
#include "platform/base/image.h"
#include "platform/dispatch/run_main_loop.h"
#include "tools/testserver/killable_program.h"

extern char** environ;

namespace {

using sendlettest::kAccount;
using sendlettest::quoted;

class SendletRoadTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override { prepareContainer(); }

  // A picture of noise, which JPEG cannot shrink much: about 1.7 MB at 1400 x 1400.
  std::filesystem::path noisyPhoto(const std::string& name, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      state = state * 1664525u + 1013904223u;
      pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(state >> 24);
    }
    auto image = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
    EXPECT_TRUE(image);
    auto jpeg = image->jpegData(0.9);
    EXPECT_TRUE(jpeg);
    auto path = file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                static_cast<std::streamsize>(jpeg->size()));
    return path;
  }

  // The regular files under a folder of the container, by their paths relative to it.
  std::vector<std::string> filesUnder(const std::string& folder) const {
    std::vector<std::string> found;
    const auto root = folder_ / "group" / folder;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      if (it->is_regular_file()) found.push_back(std::filesystem::relative(it->path(), root).string());
    return found;
  }

  std::shared_ptr<NTRTopLevelNode> onlyNote(NTRStoreManager& store) {
    auto found = notes(store);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : found.front();
  }

  // The image of the store's only note, which is synced while its one image is not uploaded; null
  // (with a failure) when the store holds anything else.
  std::shared_ptr<NTRBlob> imageOfSyncedNoteNotUploaded(NTRStoreManager& store) {
    auto note = onlyNote(store);
    if (!note) return nullptr;
    EXPECT_FALSE(note->isDirty().value_or(true));
    const auto images = note->blobs();
    EXPECT_EQ(images.size(), 1u);
    if (images.size() != 1) return nullptr;
    EXPECT_FALSE(images[0]->mediaId());
    return images[0];
  }
};

TEST_F(SendletRoadTest, ASharedPageWithTextAndTwoImagesReachesTheServerAndTheRequestCompletes) {
  auto first = photo("first.jpg", 64, 48);
  auto second = photo("second.jpg", 40, 40);
  auto run = sendlet("--url https://example.com/harbour --title 'A walk' --image " + quoted(first.string()) +
                     " --image " + quoted(second.string()) + " --account ada@example.com --label Travel" +
                     " --type 'Worth it.' --post --picture " + quoted(file("pictures").string()));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("host: completed items=0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("share: note saved, synced, 2 images uploaded\n"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(file("pictures") / "message.png")) << run.output;

  // The note as the store holds it: sent, its images uploaded, the label kept.
  auto store = openStore();
  auto note = onlyNote(*store);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->title(), "A walk");
  EXPECT_EQ(note->type(), "NOTE");
  EXPECT_FALSE(note->isDirty().value_or(true));
  EXPECT_TRUE(note->serverId());
  ASSERT_EQ(note->listItems().size(), 1u);
  EXPECT_EQ(note->listItems()[0]->text(), "https://example.com/harbour\n\nWorth it.");
  ASSERT_EQ(note->nodeLabels().size(), 1u);
  EXPECT_EQ(note->nodeLabels()[0]->labelId(), "label-travel");
  ASSERT_EQ(note->blobs().size(), 2u);
  for (const auto& blob : note->blobs()) {
    EXPECT_EQ(blob->uploadState(), 2);
    ASSERT_TRUE(blob->mediaId());
    // The server holds exactly the stored JPEG, declared as one.
    auto media = notes_->media(*blob->mediaId());
    ASSERT_TRUE(media);
    EXPECT_EQ(media->contentType, "image/jpeg");
    auto content = store->blobStore()->contentForBlob(blob);
    ASSERT_TRUE(content);
    EXPECT_EQ(media->bytes, std::string(content->begin(), content->end()));
  }

  // One up-sync with the new nodes, one more with the media ids.
  auto syncs = notes_->syncs();
  ASSERT_EQ(syncs.size(), 2u);
  for (const auto& sync : syncs) EXPECT_EQ(sync.status, 200) << (sync.problems.empty() ? "" : sync.problems[0]);

  // The sent-note impression reached the event log, under the account's authorisation.
  ASSERT_GE(eventLog_->uploadCount(), 1u);
  bool sentNote = false;
  for (const auto& upload : eventLog_->uploads()) {
    EXPECT_FALSE(upload.authorization.empty());
    for (const auto& event : upload.events) {
      auto batch = YRSImpressionBatch::parseFromData(event->sourceExtension());
      if (!batch) continue;
      for (std::size_t i = 0; i < batch->impressionsArray()->count(); ++i) {
        auto impression = std::static_pointer_cast<YRSImpression>(batch->impressionsArray()->objectAtIndex(i));
        if (impression->eventCode() == 9065) sentNote = true;
      }
    }
  }
  EXPECT_TRUE(sentNote);
}

// A share behind more than one request's worth of changes: the main app made 40 notes of two items
// each (120 nodes due to be sent; a request carries 100), so the share's note goes in the second
// request of its sync. The share is judged on its sync as a whole: it uploads its images once the
// note has its server id, and ends synced.
TEST_F(SendletRoadTest, AShareWhoseNoteGoesInALaterRequestOfItsSyncEndsSyncedWithItsImages) {
  struct Case {
    const char* text;
    int images;
    const char* line;
  };
  const Case cases[] = {{"Behind, text only", 0, "share: note saved, synced\n"},
                        {"Behind, two images", 2, "share: note saved, synced, 2 images uploaded\n"}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    addNotesWithTwoItems("bulk-" + std::to_string(round++), 40);
    std::string images;
    for (int i = 0; i < c.images; ++i)
      images += " --image " + quoted(photo("behind-" + std::to_string(round) + "-" + std::to_string(i) + ".jpg",
                                           50 + 10 * i, 40).string());
    const auto syncsBefore = notes_->syncs().size();
    auto run = sendlet("--text '" + std::string(c.text) + "'" + images + " --post");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_GE(notes_->syncs().size() - syncsBefore, 2u) << "the changes fit one request";

    auto store = openStore();
    std::shared_ptr<NTRTopLevelNode> shared;
    for (const auto& note : notes(*store))
      if (note->listItems().size() == 1 && note->listItems()[0]->text() == c.text) shared = note;
    ASSERT_TRUE(shared);
    EXPECT_FALSE(shared->isDirty().value_or(true));
    ASSERT_EQ(shared->blobs().size(), static_cast<std::size_t>(c.images));
    for (const auto& blob : shared->blobs()) {
      ASSERT_TRUE(blob->mediaId() && blob->serverId());
      EXPECT_EQ(notes_->mediaIdsOfNode(*blob->serverId()), std::vector<std::string>{*blob->mediaId()});
    }
    ntr_sync_test::expectStoreAgreesWithServer(*store, notes_->account(kAccount), kAccount,
                                               ntr_sync_test::DirtyNodes::refused);
  }
}

TEST_F(SendletRoadTest, TwoSharesInARowReachTheSameAccountOnTheServer) {
  for (const char* text : {"First", "Second"}) {
    auto run = sendlet(std::string("--text ") + text + " --account ada@example.com --post");
    ASSERT_EQ(run.status, 0) << run.output;
  }
  // Each share signs in with a token of its own; both act on the one account.
  auto syncs = notes_->syncs();
  ASSERT_GE(syncs.size(), 2u);
  for (const auto& sync : syncs) {
    EXPECT_EQ(sync.status, 200) << (sync.problems.empty() ? "" : sync.problems[0]);
    EXPECT_EQ(sync.account, kAccount);
  }
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), 2u);
  for (const auto& note : found) EXPECT_FALSE(note->isDirty().value_or(true));
}

// Whether a share's line tells that another program beside it kept it from finishing whole: its
// sync's save lost to another program's save of the same rows (the store names the rows that
// changed, in the store or in the main context, since they were read), or another program's sync
// changed the note or an image as each of its syncs ran.
bool toldAnotherProgramInTheWay(const std::string& output) {
  const auto start = output.find("share: note saved");
  if (start == std::string::npos) return false;
  const auto end = output.find('\n', start);
  const auto line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const bool lostSave = line.find("The save failed: ") != std::string::npos &&
                        line.find("changed or were deleted") != std::string::npos &&
                        line.find("since they were read") != std::string::npos;
  return lostSave ||
         line.find("Another program's sync changed the note or an image as this share's last sync ran.") != std::string::npos;
}

// Four programs share one container at once. Each note reaches the server once, and no image is
// finished twice: a program that ends while it uploads another share's image leaves that upload
// unfinished, and the image's own program continues it. Their syncs save the same account row and
// send what the others changed, so a share whose saves keep losing to the others', or whose note
// or image the others' syncs keep changing, gives up: it says so and leaves its note for the main
// app (exit 4). Every other share finishes whole (exit 0) with its image on the server.
TEST_F(SendletRoadTest, FourSharesAtOnceSendEachNoteAndImageOnceAndOnlyAnotherProgramInTheWayLeavesOneIncomplete) {
  constexpr int kShares = 4;
  std::vector<std::filesystem::path> images;
  for (int i = 0; i < kShares; ++i) images.push_back(photo("at-once-" + std::to_string(i) + ".jpg", 120 + i * 10, 90));
  std::vector<std::string> shares;
  for (int i = 0; i < kShares; ++i)
    shares.push_back("--text 'Share " + std::to_string(i) + "' --image " + quoted(images[i].string()) + " --post");
  const auto runs = sendletsAtOnce(shares);
  for (int i = 0; i < kShares; ++i) {
    SCOPED_TRACE("share " + std::to_string(i));
    EXPECT_NE(runs[i].output.find("host: completed"), std::string::npos) << runs[i].output;
    if (runs[i].status == 0) {
      EXPECT_NE(runs[i].output.find("share: note saved, synced, 1 image uploaded\n"), std::string::npos) << runs[i].output;
    } else {
      EXPECT_EQ(runs[i].status, 4) << runs[i].output;
      EXPECT_TRUE(toldAnotherProgramInTheWay(runs[i].output)) << runs[i].output;
    }
  }

  // Each note reached the server once, with its text: the up-sync is sent before any save of its
  // answer can lose.
  std::size_t serverNotes = 0;
  std::map<std::string, int> serverTexts;
  const auto serverAccount = notes_->account(kAccount);
  for (const auto& [id, node] : serverAccount.nodes()) {
    const auto* type = node.json->find("type");
    const auto* text = node.json->find("text");
    if (type && type->string() && *type->string() == "NOTE") ++serverNotes;
    if (text && text->string()) ++serverTexts[*text->string()];
  }
  EXPECT_EQ(serverNotes, static_cast<std::size_t>(kShares));
  for (int i = 0; i < kShares; ++i) EXPECT_EQ(serverTexts["Share " + std::to_string(i)], 1) << "share " << i;

  // No image was finished twice...
  std::set<std::string> finishedImages;
  std::size_t finished = 0;
  for (const auto& id : notes_->uploads().uploadIDs()) {
    auto upload = notes_->uploads().upload(id);
    if (!upload || upload->status != uploadserver::UploadState::Status::Final) continue;
    ++finished;
    finishedImages.insert(notes_->uploads().receivedSHA256(id).value_or(""));
  }
  EXPECT_EQ(finishedImages.size(), finished) << "an image uploaded twice";
  EXPECT_LE(finished, static_cast<std::size_t>(kShares));
  // ...and the image of every share that finished whole is on the server as its note's one media.
  auto store = openStore();
  auto found = notes(*store);
  ASSERT_EQ(found.size(), static_cast<std::size_t>(kShares));
  for (const auto& note : found) {
    ASSERT_EQ(note->listItems().size(), 1u);
    const auto text = note->listItems()[0]->text().value_or("");
    ASSERT_TRUE(text.starts_with("Share ")) << text;
    const auto& run = runs.at(static_cast<std::size_t>(std::stoi(text.substr(6))));
    ASSERT_EQ(note->blobs().size(), 1u) << text;
    if (run.status != 0) continue;
    SCOPED_TRACE(text);
    EXPECT_FALSE(note->isDirty().value_or(true));
    const auto blob = note->blobs()[0];
    ASSERT_TRUE(blob->mediaId() && blob->serverId());
    EXPECT_EQ(notes_->mediaIdsOfNode(*blob->serverId()), std::vector<std::string>{*blob->mediaId()});
    auto media = notes_->media(*blob->mediaId());
    auto content = store->blobStore()->contentForBlob(blob);
    ASSERT_TRUE(media && content);
    EXPECT_EQ(media->bytes, std::string(content->begin(), content->end()));
  }

  // Once one more share has run alone, the store and the server agree on every node: none is stored
  // twice, and none is clean while it differs from the server's copy (an image's media id lost on
  // the server, say); what is left over is due to be sent.
  auto alone = sendlet("--text 'Alone' --post");
  EXPECT_EQ(alone.status, 0) << alone.output;
  auto after = openStore();
  ntr_sync_test::expectStoreAgreesWithServer(*after, notes_->account(kAccount), kAccount,
                                             ntr_sync_test::DirtyNodes::allowed);
}

// The sync after the uploads fails: the note and the image's bytes are on the server, but the note
// there does not have the image's media id. The line says so, and why it waits for the next sync.
TEST_F(SendletRoadTest, ASyncAfterTheUploadsThatFailsIsNamedInTheShareLine) {
  const auto image = photo("later.jpg", 80, 60);
  // The upload's answer waits until the syncs after it are set to fail.
  notes_->uploads().queueFault({uploadserver::Fault::Kind::HoldAnswer, 0});
  auto share = std::async(std::launch::async, [this, image] {
    return sendlet("--text 'Later sync' --image " + quoted(image.string()) + " --post");
  });
  const bool held = platform::runMainLoopUntil([&] { return notes_->uploads().heldRequests() == 1; }, 60);
  if (held) notes_->queueStatuses({400, 400, 400});
  notes_->uploads().releaseHeld();
  const auto run = share.get();
  ASSERT_TRUE(held) << "the image's upload never reached the server\n" << run.output;
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("share: note saved, synced, 1 image uploaded, its media id to be sent by the next sync (The "
                            "operation couldn't be completed. (com.zantor.JRCRErrorObjectDomain error 400.))\n"),
            std::string::npos)
      << run.output;
  ASSERT_EQ(notes_->syncs().size(), 2u);
  EXPECT_EQ(notes_->syncs()[1].status, 400);
}

// A share killed while its image's chunk is under way leaves a half-sent upload. The next share's
// program takes the image up and continues that same upload, so the server finishes it once.
TEST_F(SendletRoadTest, AShareKilledMidChunkHasThatUploadFinishedOnceByTheNextProgram) {
  auto killedImage = photo("killed.jpg", 300, 200);
  notes_->uploads().queueFault({uploadserver::Fault::Kind::HoldMidChunk, 500});
  {
    testserver::KillableProgram share(VELL_SENDLET, {"--text", "Killed", "--image", killedImage.string(), "--post"},
                                      file("killed.log"), true);
    ASSERT_TRUE(share.started());
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return notes_->uploads().heldRequests() == 1; }, 60))
        << "the image's chunk never reached the server";
    share.kill();
  }
  notes_->uploads().releaseHeld();
  ASSERT_EQ(notes_->uploads().uploadIDs().size(), 1u);
  const auto killedUpload = notes_->uploads().uploadIDs().front();

  // A share closes once its own note is sent: the image it took up may still be on its way when
  // the program ends, and the share after it goes on with the same upload.
  std::shared_ptr<NTRStoreManager> store;
  std::shared_ptr<NTRBlob> blob;
  for (int share = 0; share < 3; ++share) {
    auto next = photo("next-" + std::to_string(share) + ".jpg", 80, 60);
    auto run = sendlet("--text 'Next " + std::to_string(share) + "' --image " + quoted(next.string()) + " --post");
    ASSERT_EQ(run.status, 0) << run.output;
    store = openStore();
    for (const auto& note : notes(*store))
      if (note->listItems().size() == 1 && note->listItems()[0]->text() == "Killed" && note->blobs().size() == 1)
        blob = note->blobs()[0];
    ASSERT_TRUE(blob) << "the killed share's note is in the store";
    if (blob->mediaId()) break;
  }
  ASSERT_TRUE(blob->mediaId()) << "no later share finished the image";
  const auto nodeId = blob->serverId().value_or("");
  EXPECT_EQ(notes_->mediaIdsOfNode(nodeId), std::vector<std::string>{*blob->mediaId()}) << "the server holds one copy";
  std::vector<std::string> uploadsOfImage;
  for (const auto& id : notes_->uploads().uploadIDs())
    if (auto upload = notes_->uploads().upload(id); upload && upload->startPath.ends_with("/" + nodeId))
      uploadsOfImage.push_back(id);
  EXPECT_EQ(uploadsOfImage, std::vector<std::string>{killedUpload}) << "the killed share's upload, begun once";
  EXPECT_EQ(notes_->uploads().upload(killedUpload)->status, uploadserver::UploadState::Status::Final);
  auto content = store->blobStore()->contentForBlob(blob);
  ASSERT_TRUE(content);
  EXPECT_EQ(notes_->media(*blob->mediaId())->bytes, std::string(content->begin(), content->end()));
}

TEST_F(SendletRoadTest, OfflineTheRequestCompletesAtOnceAndTheNoteStaysDirty) {
  setenv("VELL_FORCE_OFFLINE", "1");
  auto run = sendlet("--url https://example.com/a --account ada@example.com --post");
  ::unsetenv("VELL_FORCE_OFFLINE");
  // Saved, not sent: the share is incomplete until the main app sends it.
  ASSERT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("host: completed"), std::string::npos);
  EXPECT_NE(run.output.find("share: note saved, to be sent later by the main app (offline)\n"), std::string::npos)
      << run.output;
  EXPECT_TRUE(notes_->syncs().empty());
  EXPECT_EQ(eventLog_->uploadCount(), 0u);
  auto store = openStore();
  auto note = onlyNote(*store);
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->isDirty().value_or(false));
  EXPECT_FALSE(note->serverId());
}

TEST_F(SendletRoadTest, AFailedFirstSyncClosesTheRequestAndLeavesTheNoteForTheMainApp) {
  notes_->queueStatuses({400, 400, 400});
  auto image = photo("one.jpg", 32, 32);
  auto run = sendlet("--text 'Shared text' --image " + quoted(image.string()) + " --post");
  ASSERT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("The note could not be sent"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("share: note saved, 1 image, to be sent later by the main app ("), std::string::npos)
      << run.output;
  auto store = openStore();
  auto note = onlyNote(*store);
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->isDirty().value_or(false));
  ASSERT_EQ(note->blobs().size(), 1u);
  EXPECT_FALSE(note->blobs()[0]->mediaId());
  EXPECT_EQ(note->listItems().at(0)->text(), "Shared text");
}

TEST_F(SendletRoadTest, AnUploadConnectionDroppedOnceResumesAndTheImageArrivesWhole) {
  notes_->uploads().queueFault({uploadserver::Fault::Kind::DropMidChunk, 1000});
  auto image = photo("big.jpg", 400, 300);
  auto run = sendlet("--image " + quoted(image.string()) + " --post");
  ASSERT_EQ(run.status, 0) << run.output;
  auto store = openStore();
  auto note = onlyNote(*store);
  ASSERT_TRUE(note);
  ASSERT_EQ(note->blobs().size(), 1u);
  auto blob = note->blobs()[0];
  ASSERT_TRUE(blob->mediaId()) << run.output;
  auto media = notes_->media(*blob->mediaId());
  auto content = store->blobStore()->contentForBlob(blob);
  ASSERT_TRUE(media && content);
  EXPECT_EQ(media->bytes, std::string(content->begin(), content->end()));
  EXPECT_FALSE(note->isDirty().value_or(true));
}

// The server answers the image's upload with a size that is not the image's: sending the same bytes
// again would be answered the same. The share stops waiting for the image, still sends the note
// (the second sync included) and says why the image waits for the main app. The image was sent
// once, and it is still due in the store.
TEST_F(SendletRoadTest, AnImageTheServersAnswerDoesNotDescribeIsLeftForLaterAndTheShareEnds) {
  notes_->setMisstatesMediaSizes(true);
  auto image = photo("misdescribed.jpg", 64, 48);
  auto run = sendlet("--text 'One image' --image " + quoted(image.string()) + " --post");
  ASSERT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("host: completed"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("share: note saved, synced, 0 of 1 image uploaded, the rest to be sent later by the main "
                            "app (The server's answer to an image's upload did not describe the image.)\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(notes_->uploads().uploadIDs().size(), 1u) << "the image was sent once";
  EXPECT_EQ(notes_->syncs().size(), 2u) << "the second sync still ran";

  auto store = openStore();
  const auto stored = imageOfSyncedNoteNotUploaded(*store);
  ASSERT_TRUE(stored);
  const auto due = store->blobStore()->blobsNeedingUpload(std::string_view(kAccount)).value_or(NTRBlobStore::Blobs{});
  ASSERT_EQ(due.size(), 1u) << "left for the main app";
  EXPECT_EQ(due[0]->clientId(), stored->clientId());
}

// The share's own image: once the note is saved (its first sync held at the server meanwhile), its
// content file is replaced by a link to a file outside the container. The upload reads nothing
// through the link: the share says the image was left out at once (not at its deadline), still
// sends the note, and no byte of the outside file reaches the server.
TEST_F(SendletRoadTest, AnImageWhoseContentFileBecomesALinkIsLeftOutAndNothingOutsideIsSent) {
  const auto image = photo("own.jpg", 64, 48);
  const auto outside = file("outside.bin");
  ASSERT_TRUE(platform::writeFileAtomically(outside, platform::Bytes(56, 0x5A)));
  auto hold = notes_->holdNextSync(notesserver::SyncHold::Point::beforeApplying);
  auto share = std::async(std::launch::async, [this, image] {
    return sendlet("--text 'Own image' --image " + quoted(image.string()) + " --post");
  });
  const bool held = platform::runMainLoopUntil([&] { return hold->isHeld(); }, 60);
  const auto saved = filesUnder(kAccount);
  if (held && saved.size() == 1) {
    const auto content = folder_ / "group" / kAccount / saved[0];
    std::filesystem::remove(content);
    std::filesystem::create_symlink(outside, content);
  }
  hold->release();
  const auto run = share.get();
  ASSERT_TRUE(held) << "the share's first sync never reached the server\n" << run.output;
  ASSERT_EQ(saved.size(), 1u) << "the image's content file, before the upload";

  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("share: note saved, synced, 0 of 1 image uploaded, 1 image left out (An image's content "
                            "file could not be read: Not following the symbolic link "),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(notes_->uploads().uploadIDs().empty()) << "nothing was sent";
  EXPECT_EQ(notes_->syncs().size(), 2u) << "the second sync still ran";

  auto store = openStore();
  const auto stored = imageOfSyncedNoteNotUploaded(*store);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->uploadState(), 2);
}

// The image of an offline share waits for its upload; its content file is then replaced by a link
// to a file outside the container. The next share, online, uploads its own image and not the
// outside file, and the waiting image is not taken as uploaded.
TEST_F(SendletRoadTest, AWaitingImageWhoseContentFileIsALinkIsNotUploadedByTheNextShare) {
  const auto outside = file("outside.bin");
  const platform::Bytes outsideBytes(56, 0x5A);
  ASSERT_TRUE(platform::writeFileAtomically(outside, outsideBytes));
  setenv("VELL_FORCE_OFFLINE", "1");
  auto offline = sendlet("--text 'Offline' --image " + quoted(photo("waiting.jpg", 40, 30).string()) + " --post");
  ::unsetenv("VELL_FORCE_OFFLINE");
  ASSERT_EQ(offline.status, 4) << offline.output;
  const auto saved = filesUnder(kAccount);
  ASSERT_EQ(saved.size(), 1u);
  const auto waiting = folder_ / "group" / kAccount / saved[0];
  std::filesystem::remove(waiting);
  std::filesystem::create_symlink(outside, waiting);

  auto online = sendlet("--text 'Online' --image " + quoted(photo("own.jpg", 64, 48).string()) + " --post");
  ASSERT_EQ(online.status, 0) << online.output;
  EXPECT_NE(online.output.find("share: note saved, synced, 1 image uploaded\n"), std::string::npos) << online.output;

  auto store = openStore();
  std::size_t uploaded = 0;
  for (const auto& note : notes(*store)) {
    ASSERT_EQ(note->blobs().size(), 1u);
    const auto blob = note->blobs()[0];
    const auto text = note->listItems().at(0)->text().value_or("");
    SCOPED_TRACE(text);
    if (text == "Offline") {
      EXPECT_FALSE(blob->mediaId());
      EXPECT_NE(blob->uploadState(), 2);
    } else {
      ASSERT_TRUE(blob->mediaId());
      ++uploaded;
    }
  }
  EXPECT_EQ(uploaded, 1u);
  for (const auto& id : notes_->uploads().uploadIDs())
    EXPECT_NE(notes_->uploads().receivedBytes(id), std::string(outsideBytes.begin(), outsideBytes.end()));
  // The main app's listing does not read the file either.
  auto listing = mainApp(std::string("show-notes ") + kAccount);
  ASSERT_EQ(listing.status, 0) << listing.output;
  EXPECT_NE(listing.output.find("content file unreadable, not uploaded, media id (none)"), std::string::npos)
      << listing.output;
  EXPECT_EQ(listing.output.find("56 bytes"), std::string::npos) << listing.output;
}

TEST_F(SendletRoadTest, ALargePhotoArrivesWholeWithAReducedCopyAndADamagedImageIsLeftOut) {
  auto large = photo("large.jpg", 4000, 3000);
  auto damaged = file("damaged.jpg");
  std::ofstream(damaged, std::ios::binary) << "\xff\xd8\xff\xe0 this is not a picture";
  auto run = sendlet("--title 'Two pictures' --image " + quoted(damaged.string()) + " --image " +
                     quoted(large.string()) + " --post");
  ASSERT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("Sendlet: image " + damaged.string() + " left out: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("share: note saved, synced, 1 image uploaded, 1 image left out\n"), std::string::npos)
      << run.output;

  auto store = openStore();
  auto note = onlyNote(*store);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->listItems().at(0)->text(), "Two pictures");
  ASSERT_EQ(note->blobs().size(), 1u);
  auto blob = note->blobs()[0];
  ASSERT_TRUE(blob->mediaId()) << run.output;
  // The server gets the photo at its full size; the container keeps a reduced copy with its
  // shorter side at 600 points of the screen's scale (2).
  auto media = notes_->media(*blob->mediaId());
  ASSERT_TRUE(media);
  auto sent = platform::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(media->bytes.data()), media->bytes.size()));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->pixelSize(), (platform::PixelSize{4000, 3000}));
  auto reduced = platform::Image::decodeFile(std::filesystem::path(store->blobStore()->compressedImagesDirectory()) /
                                             *blob->localPath());
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->pixelSize(), (platform::PixelSize{1600, 1200}));
}

// Files no image comes from (a FIFO nobody writes to, a link to an endless device, a sparse file of
// 6 GB) are left out at once: the note is saved without them and the request completes.
TEST_F(SendletRoadTest, AFifoADeviceLinkAndAHugeSparseFileAreLeftOutAtOnce) {
  ASSERT_EQ(::mkfifo(file("fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", file("zero.jpg"));
  { std::ofstream create(file("sparse.jpg")); }
  std::filesystem::resize_file(file("sparse.jpg"), std::uintmax_t{6} << 30);
  const auto started = std::chrono::steady_clock::now();
  auto run = sendlet("--title 'Odd files' --image " + quoted(file("fifo.jpg").string()) + " --image " +
                     quoted(file("zero.jpg").string()) + " --image " + quoted(file("sparse.jpg").string()) + " --post");
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(run.status, 4) << run.output;
  for (const char* name : {"fifo.jpg", "zero.jpg", "sparse.jpg"})
    EXPECT_NE(run.output.find("Sendlet: image " + file(name).string() + " left out: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("host: completed"), std::string::npos) << run.output;
  // At once: a file whose load never ends would be left out only at the post deadline.
  EXPECT_LT(took, std::chrono::duration<double>(kNTRSendletDefaultPostDeadline)) << run.output;

  auto store = openStore();
  auto note = onlyNote(*store);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->listItems().at(0)->text(), "Odd files");
  EXPECT_TRUE(note->blobs().empty());
}

// A JPEG whose data ends before its last rows, cut short or with more rows in its header than its
// data holds, is left out as a damaged image is: named on standard error, and nothing of it stored
// or sent.
TEST_F(SendletRoadTest, AJpegWhoseDataEndsBeforeItsRowsIsLeftOutAndNothingOfItIsKept) {
  const auto whole = photo("whole.jpg", 400, 300);
  auto bytes = platform::readFile(whole);
  ASSERT_TRUE(bytes);
  const platform::Bytes jpeg = *bytes;
  platform::Bytes taller = jpeg;
  for (std::size_t i = 2; i + 8 < taller.size(); ++i)
    if (taller[i] == 0xFF && taller[i + 1] == 0xC0) {
      taller[i + 5] = 900 >> 8, taller[i + 6] = 900 & 0xFF;  // 900 rows, the data holds 300
      break;
    }
  struct Case {
    const char* name;
    platform::Bytes data;
  };
  const Case cases[] = {
      {"cut.jpg", platform::Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 3))},
      {"taller.jpg", taller},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = file(c.name);
    ASSERT_TRUE(platform::writeFileAtomically(path, c.data));
    // Standard error through the pipe, standard output to a file.
    auto run = command("(" + quoted(VELL_SENDLET) + " --title 'Cut short' --image " + quoted(path.string()) +
                       " --post 2>&1 >" + quoted(file("stdout").string()) + ")");
    auto out = platform::readFile(file("stdout"));
    ASSERT_TRUE(out);
    const std::string output(out->begin(), out->end());
    ASSERT_EQ(run.status, 4) << run.output << output;
    EXPECT_NE(run.output.find("Sendlet: image " + path.string() + " left out: "), std::string::npos) << run.output;
    EXPECT_NE(output.find("share: note saved, synced, 1 image left out\n"), std::string::npos) << output;
  }

  auto store = openStore();
  const auto saved = notes(*store);
  EXPECT_EQ(saved.size(), 2u);
  for (const auto& note : saved) EXPECT_TRUE(note->blobs().empty());
  EXPECT_EQ(filesUnder(kAccount), std::vector<std::string>{}) << "no image file stored";
  EXPECT_EQ(filesUnder(std::string("compressed/") + kAccount), std::vector<std::string>{});
  EXPECT_TRUE(notes_->uploads().uploadIDs().empty()) << "nothing sent";
}

TEST_F(SendletRoadTest, AnImageThatDoesNotFitOnTheDiskCancelsTheRequestAndKeepsNothingOfTheNote) {
  auto image = noisyPhoto("noise.jpg", 1400, 1400);
  ASSERT_GT(std::filesystem::file_size(image), 1024u * 1024u);
  // No file may grow past 1 MB (2048 blocks of 512 bytes), as on a nearly full disk: the store's
  // pages still fit, the image does not. A write past the limit fails instead of ending the program.
  auto run = command("(trap '' XFSZ; ulimit -f 2048; exec " + quoted(VELL_SENDLET) + " --text 'Full disk' --image " +
                     quoted(image.string()) + " --post)");
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("host: cancelled"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("host: completed"), std::string::npos) << run.output;
  auto store = openStore();
  EXPECT_TRUE(notes(*store).empty()) << "nothing half-saved";
  EXPECT_TRUE(notes_->syncs().empty());
  EXPECT_EQ(filesUnder(kAccount), std::vector<std::string>{}) << "no image file left behind";
  EXPECT_EQ(filesUnder(std::string("compressed/") + kAccount), std::vector<std::string>{});
}

TEST_F(SendletRoadTest, AStoreThatCannotBeOpenedIsNamedWithItsErrorAndTheRequestFails) {
  // The notes file is damaged: the store cannot be opened.
  const auto group = folder_ / "group";
  for (const char* companion : {"VellStore.sqlite-wal", "VellStore.sqlite-shm"}) std::filesystem::remove(group / companion);
  std::ofstream(group / "VellStore.sqlite", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
  auto run = sendlet("--text 'No store' --account ada@example.com --post");
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("host: cancelled"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The notes could not be opened: "), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Sign into"), std::string::npos) << run.output;
  EXPECT_TRUE(notes_->syncs().empty());
}

class SendletWithoutAccountTest : public sendlettest::SendletEndToEndTest {};

TEST_F(SendletWithoutAccountTest, WithoutASignedInAccountTheMessageShowsAndNothingIsSaved) {
  // The store knows the account, but no login for it is shared on the device.
  ASSERT_EQ(mainApp(std::string("create-store add-account ") + kAccount + " ada@example.com").status, 0);
  std::filesystem::remove_all(folder_ / "keychains");
  auto run = sendlet("--url https://example.com/a --post");
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("host: completed"), std::string::npos);
  EXPECT_NE(run.output.find("share: nothing saved (no account is signed in on this device to share to)\n"),
            std::string::npos)
      << run.output;
  auto store = openStore();
  EXPECT_TRUE(notes(*store).empty());
  EXPECT_TRUE(notes_->syncs().empty());
}

}  // namespace
