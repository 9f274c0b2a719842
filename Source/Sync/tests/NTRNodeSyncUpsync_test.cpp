// The up-sync request: which dirty nodes one request carries, and the exact wire form of notes,
// lists, list items, media entries, share requests and the account's user info.
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Util/NTRDate.h"
#include "Source/Sync/tests/NTRSyncTestSupport.h"
#include "platform/base/json_writer.h"

namespace {

using ntr_sync_test::kAccountId;
using platform::json::Object;
using platform::json::Value;

const platform::Date kCreated = platform::Date::fromSecondsSince1970(1714558830);  // 2024-05-01T10:20:30Z

// Fixture whose helpers build an up-sync body from the store the way a pass does, then read single
// wire nodes back out as JSON so each test can check exact keys and values.
class NTRNodeSyncUpsyncTest : public ntr_sync_test::NTRSyncTest {
 protected:
  // Builds a body from the store as the pass does.
  std::shared_ptr<JRCRNotes_UpSync> build(NTRNodeClientVersions* versions = nullptr,
                                          std::vector<NTRNodeSyncManager::SentShareRequest>* sent = nullptr) {
    auto body = JRCRNotes_UpSync::object();
    // The manager fills the body in place and returns the client-version map. The map is copied
    // out only when the caller asks for it, and `sent` is passed through so the share requests
    // placed in the body are reported.
    auto map = manager_->populateDirtyNodesToUpsync(*body, kAccountId, sent);
    if (versions) *versions = map;
    return body;
  }
  // The wire node with this client id as JSON.
  static const Object& wire(const JRCRNotes_UpSync& body, const std::string& id) {
    // Linear search by client id. A node without an identifier compares as the empty string, so it
    // never matches a real id.
    for (const auto& node : JRCRNotesElements<JRCRNotes_Node>(body.nodes()))
      if (node->identifier().value_or("") == id) return *node->JSONObject();
    // On a miss the test is marked failed but keeps running, and gets a static empty object so the
    // caller still holds a valid reference.
    ADD_FAILURE() << "no wire node " << id;
    static const Object none;
    return none;
  }
  static std::string text(const Object& object, std::string_view key) {
    const Value* value = object.find(key);
    // A missing or non-string member yields a marker naming the key, so a failed expectation shows
    // which key went wrong instead of a bare empty string.
    return value && value->string() ? *value->string() : "<" + std::string(key) + " not a string>";
  }
};

TEST_F(NTRNodeSyncUpsyncTest, ARequestCarriesAtMostAHundredNodes) {
  struct Case {
    int notes;
    std::size_t sent;
    bool pending;
  };
  int made = 0;
  // The cases sit around the hundred-node cap: 99 notes fit with nothing left; exactly 100 fill
  // the request and still report a pending batch; 101 send 100 and leave one. `made` carries over
  // between cases, so each step only adds the difference (99, then one more, then one more).
  for (const Case c : {Case{99, 99, false}, Case{100, 100, true}, Case{101, 100, true}}) {
    SCOPED_TRACE(c.notes);
    while (made < c.notes) addNote(std::string("n").append(std::to_string(made++)));
    save();
    auto body = build();
    EXPECT_EQ(body->nodes().value()->size(), c.sent);
    EXPECT_EQ(manager_->hasPendingBatch(), c.pending);
  }
}

TEST_F(NTRNodeSyncUpsyncTest, GroupsSendNotesWithTheirChildrenAndOrphansLast) {
  auto note = addNote("note");
  // The note is dirty and is sent, but with no local client version it gets no entry in the
  // versions map.
  note->setLocalClientVersion(std::nullopt);  // sent, but not in the versions map
  auto clean = addNote("clean");
  // Clean itself is not sent, yet its dirty child is, and carries both the parent's client id and
  // its server id.
  clean->setIsDirty(false);
  clean->setServerId("srv-clean");
  auto childOfClean = addListItem("item-of-clean", "clean");
  childOfClean->setParentServerId("srv-clean");
  addListItem("orphan", std::nullopt);
  addListItem("item-of-note", "note");
  addBlob("blob-of-note", "note", kBlobTypeImage);
  auto nameless = addNote("");
  // With no client id the note cannot be placed in the body, so it is skipped.
  nameless->setClientId(std::nullopt);
  save();

  NTRNodeClientVersions versions;
  auto body = build(&versions);
  const auto ids = sentIds(*body);
  // The five traced: note, item-of-note, blob-of-note, item-of-clean, orphan; clean is not dirty
  // and the nameless note has no id.
  ASSERT_EQ(ids.size(), 5u) << "a note without client id is neither sent nor counted";
  EXPECT_EQ(ids.back(), "orphan");
  // Gives the id's index, or ids.size() when it is absent, which then fails the adjacency checks.
  auto position = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_EQ(position("item-of-note"), position("note") + 1);
  EXPECT_EQ(position("blob-of-note"), position("note") + 2);
  EXPECT_EQ(text(wire(*body, "item-of-clean"), "parentId"), "clean");
  EXPECT_EQ(text(wire(*body, "item-of-clean"), "parentServerId"), "srv-clean");
  EXPECT_FALSE(versions.contains("note"));
  EXPECT_EQ(versions.at("orphan"), 1);
  // Five nodes are well under the hundred cap, so no batch is left pending.
  EXPECT_FALSE(manager_->hasPendingBatch());
}

TEST_F(NTRNodeSyncUpsyncTest, NodesTakeTheirExactWireForm) {
  auto note = addNote("note", "Groceries");
  note->setTimeCreated(kCreated);
  // Empty dates are not dropped: the trashed one appears on the wire as the epoch timestamp
  // checked below.
  note->setTimeTrashed(NTRDate::emptyDate());
  note->setTimeDeleted(NTRDate::emptyDate());
  // An unset archived flag still goes out, as the string "false".
  note->setIsArchived(std::nullopt);
  note->setColor("RED");
  note->setMergeConflictToken("tok");
  auto labels = store_->labelStore();
  auto link = labels->createNewNodeLabel();
  link->setLabelId("L1");
  link->setTimeDeleted(NTRDate::emptyDate());
  // The label link is attached only to the note, so the list's labelIds is present but empty.
  link->setNode(note);

  auto list = addNote("list");
  list->setType(std::string(kNodeTypeList));
  list->setIsArchived(true);
  // Even with its checked-items policy cleared, the list's wire nodeSettings carries GRAVEYARD and
  // BOTTOM.
  list->setListSettingsCheckedItemsPolicy(std::nullopt);
  auto item = addListItem("item", "list");
  item->setChecked(true);

  auto image = addBlob("image", "note", kBlobTypeImage);
  image->setMediaId("media-1");
  image->setMimetype("image/jpeg");
  image->setByteSize(2048);
  image->setWidth(640);
  image->setHeight(480);
  // An image length is set here but not sent; likewise the audio width below is set and left out.
  image->setLength(9);
  auto audio = addBlob("audio", "note", kBlobTypeAudio);
  audio->setMediaId("media-2");
  audio->setLength(12);
  audio->setWidth(1);
  // With no media id, this blob goes out as a BLOB node without any blob object.
  addBlob("pending", "note", kBlobTypeImage);
  save();

  auto body = build();
  const auto& wireNote = wire(*body, "note");
  EXPECT_EQ(text(wireNote, "kind"), "notes#node");
  EXPECT_EQ(text(wireNote, "type"), "NOTE");
  // Booleans travel as strings on the wire, not as JSON true/false.
  EXPECT_EQ(text(wireNote, "isArchived"), "false");
  EXPECT_EQ(text(wireNote, "title"), "Groceries");
  EXPECT_EQ(text(*wireNote.find("mergeConflict")->object(), "token"), "tok");
  EXPECT_FALSE(wireNote.contains("text"));
  EXPECT_FALSE(wireNote.contains("nodeSettings"));
  const auto& stamps = *wireNote.find("timestamps")->object();
  EXPECT_EQ(text(stamps, "kind"), "notes#timestamp");
  EXPECT_EQ(text(stamps, "created"), "2024-05-01T10:20:30Z");
  EXPECT_EQ(text(stamps, "trashed"), "1970-01-01T00:00:00Z");
  const auto& labelIds = *wireNote.find("labelIds")->array();
  ASSERT_EQ(labelIds.size(), 1u);
  EXPECT_EQ(text(*labelIds[0].object(), "labelId"), "L1");
  EXPECT_TRUE(wire(*body, "list").find("labelIds")->array()->empty());

  const auto& wireList = wire(*body, "list");
  EXPECT_EQ(text(wireList, "isArchived"), "true");
  EXPECT_EQ(text(*wireList.find("nodeSettings")->object(), "checkedListItemsPolicy"), "GRAVEYARD");
  EXPECT_EQ(text(*wireList.find("nodeSettings")->object(), "newListItemPlacement"), "BOTTOM");
  EXPECT_EQ(text(wire(*body, "item"), "checked"), "true");
  EXPECT_EQ(text(wire(*body, "item"), "type"), "LIST_ITEM");

  const auto& wireImage = wire(*body, "image");
  EXPECT_EQ(text(wireImage, "type"), "BLOB");
  const auto& media = *wireImage.find("blob")->object();
  EXPECT_EQ(text(media, "kind"), "notes#blob");
  // The one media id is written under both blob_id and media_id.
  EXPECT_EQ(text(media, "blob_id"), "media-1");
  EXPECT_EQ(text(media, "media_id"), "media-1");
  EXPECT_EQ(text(media, "type"), "IMAGE");
  EXPECT_EQ(media.find("byte_size")->int64(), 2048);
  EXPECT_EQ(media.find("width")->int64(), 640);
  EXPECT_FALSE(media.contains("length"));
  const auto& audioMedia = *wire(*body, "audio").find("blob")->object();
  EXPECT_EQ(audioMedia.find("length")->int64(), 12);
  EXPECT_FALSE(audioMedia.contains("width"));
  EXPECT_FALSE(audioMedia.contains("height"));
  EXPECT_FALSE(wire(*body, "pending").contains("blob"));
  EXPECT_EQ(text(wire(*body, "pending"), "type"), "BLOB");
}

TEST_F(NTRNodeSyncUpsyncTest, ShareRequestsGoOutOnlyForNotesTheServerKnows) {
  auto shared = addNote("shared");
  shared->setServerId("srv-1");
  // Only this note has a server id, so only its sharees produce share requests; the local note's
  // sharee keeps waiting.
  shared->setRealtimeDataServerVersion("r1");
  auto local = addNote("local");
  auto sharees = store_->shareeStore();
  auto addSharee = [&](const std::shared_ptr<NTRTopLevelNode>& note, const std::string& email, const std::string& state) {
    auto sharee = sharees->createNewSharee();
    sharee->setEmail(email);
    sharee->setRole(std::string(kShareeRoleWriter));
    sharee->setRequestType(state);
    sharee->setNode(note);
    return sharee;
  };
  auto adding = addSharee(shared, "b@x.test", kShareeRequestWritePendingUpsync);
  auto removing = addSharee(shared, "c@x.test", kShareeRequestRemovePendingUpsync);
  auto waiting = addSharee(local, "d@x.test", kShareeRequestWritePendingUpsync);
  save();

  std::vector<NTRNodeSyncManager::SentShareRequest> sent;
  auto body = build(nullptr, &sent);
  std::map<std::string, std::string> requests;
  for (const auto& request : *wire(*body, "shared").find("shareRequests")->array())
    requests[text(*request.object(), "email")] = text(*request.object(), "type");
  // A pending write goes out as "WR" and a pending removal as "RM", keyed here by email.
  EXPECT_EQ(requests, (std::map<std::string, std::string>{{"b@x.test", "WR"}, {"c@x.test", "RM"}}));
  EXPECT_FALSE(wire(*body, "local").contains("shareRequests"));
  // Both requests placed in the body are listed; the local note's waiting sharee is not.
  EXPECT_EQ(sent.size(), 2u);
  // Building the request changes no sharee: that waits for the server's answer.
  EXPECT_EQ(adding->requestType(), kShareeRequestWritePendingUpsync);
  EXPECT_EQ(removing->requestType(), kShareeRequestRemovePendingUpsync);
  EXPECT_EQ(waiting->requestType(), kShareeRequestWritePendingUpsync);
}

TEST_F(NTRNodeSyncUpsyncTest, UserInfoCarriesSettingsLabelsAndTimes) {
  auto account = makeAccount();
  account->setTimeCreated(kCreated);
  // Empty strings count as no setting, so the whole settings object is left out.
  account->setListSettingsCheckedItemsPolicy("");
  account->setListSettingsNewItemPlacement("");
  auto label = store_->labelStore()->createNewLabel();
  label->setLabelId("L1");
  label->setName("Home");
  label->setBaseVersion(4);
  // The colon-separated merged ids reach the wire as a two-element array.
  label->setMergedLabelIds("a:b");
  // The label's last-used time is sent as its "updated" timestamp.
  label->setTimeLastUsed(kCreated);
  label->setAccount(account);
  save();

  auto userInfo = NTRNodeSyncManager::serverUserInfoFromAccount(*account)->JSONObject();
  EXPECT_FALSE(userInfo->contains("settings")) << "empty settings are not sent";
  EXPECT_EQ(text(*userInfo->find("timestamps")->object(), "created"), "2024-05-01T10:20:30Z");
  const auto& labels = *userInfo->find("labels")->array();
  ASSERT_EQ(labels.size(), 1u);
  const auto& item = *labels[0].object();
  EXPECT_EQ(text(item, "mainId"), "L1");
  EXPECT_EQ(item.find("revision")->int64(), 4);
  EXPECT_EQ(item.find("mergedIds")->array()->size(), 2u);
  EXPECT_EQ(text(*item.find("timestamps")->object(), "updated"), "2024-05-01T10:20:30Z");

  // Setting only the placement gives one single-setting entry; the still-empty checked-items
  // policy stays out.
  account->setListSettingsNewItemPlacement("TOP");
  userInfo = NTRNodeSyncManager::serverUserInfoFromAccount(*account)->JSONObject();
  const auto& settings = *userInfo->find("settings")->object()->find("singleSettings")->array();
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(text(*settings[0].object(), "type"), "GLOBAL_NEW_LIST_ITEM_PLACEMENT");
  EXPECT_EQ(text(*settings[0].object(), "globalNewListItemPlacementValue"), "TOP");
}

}  // namespace
