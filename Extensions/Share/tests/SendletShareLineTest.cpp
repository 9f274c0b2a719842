// What a share tells of a note it saved: how the store's state of the note's images reads (uploaded,
// media id still to be sent, due again), and the line the program prints for each mix of them.
#include <optional>
#include <set>
#include <string>

#include "Extensions/Share/NTRSentNote.h"
#include "Extensions/Share/program/SendletShareLine.h"
#include "Extensions/Share/tests/SendletTestSupport.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Store/NTRBlobStore.h"

namespace {

NTRSentNote syncedNote(std::size_t images, std::size_t uploaded, std::size_t mediaIdsToSend) {
  NTRSentNote note;
  note.sent = true;
  note.images = images;
  note.uploaded = uploaded;
  note.mediaIdsToSend = mediaIdsToSend;
  return note;
}

// The forms with an image whose media id is left for the next sync beside other kinds of image, or
// beside an answer not taken in; the end-to-end and sheet tests show a single kind at a time.
TEST(SendletShareLineTest, AnImageWhoseMediaIdIsLeftIsToldApartInEveryMix) {
  const std::string why = " (REASON)";
  NTRSentNote awaited = syncedNote(2, 0, 2);
  awaited.awaitingAnswer = true;
  const struct {
    const char* name;
    SendletSavedNote saved;
    std::string line;
  } cases[] = {
      {"one of the uploaded left", {syncedNote(3, 1, 2), 0, "", 0, why},
       "share: note saved, synced, 3 images uploaded, the media ids of 2 of them to be sent by the next sync (REASON)"},
      {"each kind", {syncedNote(3, 1, 1), 0, "", 0, why},
       "share: note saved, synced, 2 of 3 images uploaded, the media id of 1 of them to be sent by the next sync, the "
       "rest to be sent later by the main app (REASON)"},
      {"unreadable beside a media id left", {syncedNote(2, 0, 1), 1, " (WHY)", 1, why},
       "share: note saved, synced, 1 of 2 images uploaded, its media id to be sent by the next sync (REASON), 1 image "
       "left out (WHY)"},
      {"answer awaited", {awaited, 0, "", 0, why},
       "share: note saved, sent, 2 images uploaded, their media ids to be sent by the next sync, the server's answer to "
       "be taken in by the next sync (REASON)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sendletSavedNoteLine(c.saved), c.line);
    EXPECT_FALSE(sendletSavedNoteIsWhole(c.saved)) << "the program exits 4";
  }
}

class SendletSentNoteReadingTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override { prepareContainer(); }
};

// A synced note with one image in each state the store can hold it in after uploads and syncs. An
// image with a media id that is due to be sent has its bytes on the server and its media id for the
// next sync, and it still counts as due again (what makes a share sync once more after a merge kept
// this device's copy).
TEST_F(SendletSentNoteReadingTest, AnImagesMediaIdDueToBeSentIsToldApartFromAnImageNotUploaded) {
  const struct {
    const char* name;
    std::optional<std::string> mediaId;
    bool dirty;
    bool sentAwaitingAnswer;
    std::size_t uploaded;
    std::size_t mediaIdsToSend;
    bool sendAgain;
    bool whole;
  } cases[] = {
      {"not uploaded", std::nullopt, true, false, 0, 0, false, false},
      {"media id to be sent", "media-1", true, false, 0, 1, true, false},
      {"synced", "media-1", false, false, 1, 0, false, true},
      {"sent, its answer not taken in", "media-1", true, true, 1, 0, true, false},
  };
  auto store = openStore();
  ASSERT_TRUE(store->nodeStore() && store->blobStore());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto note = store->nodeStore()->createNewNode();
    note->initializeNewNode();
    note->setAccountId(std::string(sendlettest::kAccount));
    note->setServerId(std::string("server-note"));
    note->setIsDirty(false);
    auto item = store->nodeStore()->createNewListItem();
    item->initializeNewNode();
    note->addListItem(item);
    item->setServerId(std::string("server-item"));
    item->setIsDirty(false);
    auto blob = store->blobStore()->createNewBlob();
    blob->initializeNewNode();
    note->addBlob(blob);
    blob->setServerId(std::string("server-blob"));
    blob->setMediaId(c.mediaId);
    blob->setIsDirty(c.dirty);
    std::set<std::string> awaiting;
    if (c.sentAwaitingAnswer) awaiting.insert(blob->clientId().value_or(""));

    const auto read = NTRSentNote::of(*note, awaiting);
    EXPECT_TRUE(read.sent);
    EXPECT_EQ(read.images, 1u);
    EXPECT_EQ(read.uploaded, c.uploaded);
    EXPECT_EQ(read.mediaIdsToSend, c.mediaIdsToSend);
    EXPECT_EQ(read.sendAgain, c.sendAgain);
    EXPECT_EQ(read.isWhole(), c.whole);
  }
}

}  // namespace
