// Shares beside other programs of the same container: the stand-in main app linking labels to notes
// it makes while shares run at once, and another program keeping the notes store's turn while a
// share's sync merges its answer. What a program reported saved is never lost, and a share's line
// says what is true of its note.
#include <atomic>
#include <thread>
#include <vector>

#include "Extensions/Share/tests/SendletTestSupport.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Store/NTRWorkClaim.h"
#include "Source/Sync/tests/NTRServerAgreement.h"

namespace {

using sendlettest::kAccount;
using sendlettest::quoted;

constexpr const char* kLabel = "label-ideas";

class SendletBesideOtherProgramsTest : public sendlettest::SendletEndToEndTest {
 protected:
  void SetUp() override { prepareContainer(); }

  // Whether the server's copy of the note links the label.
  bool serverLinks(const notesserver::AccountState& server, const std::string& noteId) {
    const auto* node = server.findNode(noteId);
    const auto* labels = node ? node->json->find("labelIds") : nullptr;
    if (!labels || !labels->array()) return false;
    for (const auto& item : *labels->array()) {
      if (item.object() && ntr_sync_test::serverText(*item.object(), "labelId") == kLabel) return true;
    }
    return false;
  }
};

// While four image shares run at once, the main app adds a note and links a label to it, pair after
// pair. Every link it reported made is, once one more share has run alone, in the store and on the
// server: no share's sync sent a copy of the note read before the link after the link was sent.
TEST_F(SendletBesideOtherProgramsTest, LinksTheMainAppMadeWhileSharesRanAtOnceAreInTheStoreAndOnTheServer) {
  constexpr int kShares = 4;
  std::vector<std::filesystem::path> images;
  for (int i = 0; i < kShares; ++i) images.push_back(photo("beside-" + std::to_string(i) + ".jpg", 100 + i * 10, 80));

  std::atomic<bool> sharesDone{false};
  std::vector<std::string> linked;
  std::thread appEdits([&] {
    for (int n = 0; !sharesDone; ++n) {
      const auto id = "app-" + std::to_string(n);
      // The main app's own saves may lose to a share's: only what it reported done counts.
      if (mainApp(std::string("add-note ") + kAccount + " " + id + " 'App note'").status != 0) continue;
      const auto run = mainApp(std::string("label-note ") + kAccount + " " + id + " " + kLabel);
      if (run.status == 0 && run.output.find("Labelled note " + id + " with " + kLabel) != std::string::npos)
        linked.push_back(id);
    }
  });
  std::vector<std::string> shares;
  for (int i = 0; i < kShares; ++i)
    shares.push_back("--text 'Beside " + std::to_string(i) + "' --image " + quoted(images[i].string()) + " --post");
  const auto runs = sendletsAtOnce(shares);
  sharesDone = true;
  appEdits.join();
  for (const auto& run : runs) {
    EXPECT_NE(run.output.find("host: completed"), std::string::npos) << run.output;
    EXPECT_TRUE(run.status == 0 || run.status == 4) << run.output;
  }
  ASSERT_FALSE(linked.empty()) << "the main app linked no label while the shares ran";

  auto alone = sendlet("--text 'Alone' --post");
  EXPECT_EQ(alone.status, 0) << alone.output;
  const auto server = notes_->account(kAccount);
  auto store = openStore();
  for (const auto& id : linked) {
    SCOPED_TRACE(id);
    auto found = store->nodeStore()->nodesForIds(std::vector<std::string>{id}, std::string(kAccount));
    ASSERT_TRUE(found && found->size() == 1);
    bool storeLinks = false;
    for (const auto& link : found->front()->nodeLabels()) storeLinks = storeLinks || link->labelId() == kLabel;
    EXPECT_TRUE(storeLinks) << "the link is lost in the store";
    EXPECT_TRUE(serverLinks(server, id)) << "the link is lost on the server";
  }
  ntr_sync_test::expectStoreAgreesWithServer(*store, server, kAccount, ntr_sync_test::DirtyNodes::allowed);
}

// Another program keeps the notes store's turn while the share's first sync would merge its answer,
// past the wait for it: the server took the note, and the store could not take in the answer. The
// line says so, not that the main app sends the note later, and the next share's sync takes the
// answer in: the note is stored once, synced.
TEST_F(SendletBesideOtherProgramsTest, AnAnswerTheStoreCouldNotTakeInIsToldAsSentAndTheNextSyncTakesItIn) {
  auto held = NTRWorkClaim::waitForStoreChanges(0);
  ASSERT_TRUE(held);
  const auto run = sendlet("--text 'Sent, not taken in' --post");
  held.reset();
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_NE(run.output.find("share: note saved, sent, the server's answer to be taken in by the next sync (The notes "
                            "store could not be changed: another program kept changing it, or its turn could not "
                            "be claimed.)\n"),
            std::string::npos)
      << run.output;
  std::size_t onServer = 0;
  const auto server = notes_->account(kAccount);
  for (const auto& [serverId, node] : server.nodes())
    if (ntr_sync_test::serverText(*node.json, "text") == "Sent, not taken in") ++onServer;
  EXPECT_EQ(onServer, 1u);

  const auto next = sendlet("--text 'Next' --post");
  EXPECT_EQ(next.status, 0) << next.output;
  auto store = openStore();
  std::size_t stored = 0;
  for (const auto& note : notes(*store)) {
    if (note->listItems().size() != 1 || note->listItems()[0]->text() != "Sent, not taken in") continue;
    ++stored;
    EXPECT_FALSE(note->isDirty().value_or(true));
  }
  EXPECT_EQ(stored, 1u);
  ntr_sync_test::expectStoreAgreesWithServer(*store, notes_->account(kAccount), kAccount,
                                             ntr_sync_test::DirtyNodes::refused);
}

}  // namespace
