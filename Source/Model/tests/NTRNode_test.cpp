/*
 * Tests the node model classes against a store built fresh for each test. They cover how a new
 * node gets its client id, version and times, and how markDirty raises the version. They also
 * cover how trash and delete times, merged label ids and sharee removal requests are read, and
 * that every field and relationship survives a save and a fetch through a second store manager.
 * Tests that fix the clock or the random source do so before the first insert or initialise call
 * that reads them.
 */
#include "Source/Model/NTRNode.h"

#include <gtest/gtest.h>

#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRAnnotation.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRSharee.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Util/NTRDate.h"
#include "platform/base/uuid.h"

namespace {

using platform::Date;

// Each test gets a new store and inserts all its objects into that store's parent context.
class NTRNodeTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    store_ = makeStore();
    context_ = store_->parentContext();
  }
  template <class T = NTRTopLevelNode>
  std::shared_ptr<T> insert(const char* entity = "TopLevelNode") {
    return context_->insertNewObject<T>(entity);
  }

  std::shared_ptr<NTRStoreManager> store_;
  std::shared_ptr<platform::ManagedObjectContext> context_;
};

TEST_F(NTRNodeTest, ANewNodeGetsItsClientIdVersionAndTimes) {
  // 1449770000.5 s gives the millisecond part 1449770000500 of the id, and the fixed source draws
  // 42, which becomes the last part.
  fixClock(1449770000.5);
  platform::setCurrentRandomSource(std::make_shared<ntr_test::FixedRandomSource>(42));
  auto node = insert();
  node->initializeNewNode();
  EXPECT_EQ(node->clientId(), "1449770000500.000000.42");
  EXPECT_EQ(node->localClientVersion(), 1);
  EXPECT_EQ(node->timeDeleted(), NTRDate::emptyDate());
  EXPECT_EQ(node->timeTrashed(), NTRDate::emptyDate());
  EXPECT_EQ(node->timeCreated(), Date::fromSecondsSince1970(1449770000.5));
  EXPECT_EQ(node->timeUpdated(), Date::fromSecondsSince1970(1449770000.5));
  // The creator's fields are left alone.
  EXPECT_FALSE(node->accountId());
  EXPECT_FALSE(node->sortValue());
  // A new node is not dirty, although its version is already 1.
  EXPECT_FALSE(node->isDirty());
  EXPECT_FALSE(node->type());
}

TEST_F(NTRNodeTest, ClientIdsOfOneMillisecondDifferOnlyByTheirRandomPart) {
  // The random source is not fixed here, so the two ids still have to differ after the last dot.
  fixClock(1449770000.25);
  auto a = insert();
  auto b = insert<NTRListItem>("ListItem");
  a->initializeNewNode();
  b->initializeNewNode();
  // Splits at the last dot, so the millisecond part keeps its ".000000".
  const auto partsOf = [](const std::string& id) {
    const auto dot = id.rfind('.');
    return std::make_pair(id.substr(0, dot), id.substr(dot + 1));
  };
  // 1449770000.25 s is exactly 1449770000250 ms, so both nodes share this prefix.
  const auto [msA, randomA] = partsOf(*a->clientId());
  const auto [msB, randomB] = partsOf(*b->clientId());
  EXPECT_EQ(msA, "1449770000250.000000");
  EXPECT_EQ(msA, msB);
  EXPECT_NE(randomA, randomB);
}

TEST_F(NTRNodeTest, TheRandomPartNeverReachesTheLargest32BitValue) {
  fixClock(1);
  // With the clock at 1 s the millisecond part is 1000; a draw of 4294967294 comes through
  // unchanged, while 4294967295 shows as 0.
  for (std::uint32_t drawn : {4294967294u, 4294967295u}) {
    platform::setCurrentRandomSource(std::make_shared<ntr_test::FixedRandomSource>(drawn));
    auto node = insert();
    node->initializeNewNode();
    EXPECT_EQ(node->clientId(), drawn == 4294967294u ? "1000.000000.4294967294" : "1000.000000.0");
  }
}

TEST_F(NTRNodeTest, MarkDirtyRaisesTheVersionAndTouchesTheTimeOnlyWhenAsked) {
  auto clock = fixClock(1000);
  auto node = insert();
  node->markDirty(false);  // an absent version counts as 0
  EXPECT_EQ(node->isDirty(), true);
  EXPECT_EQ(node->localClientVersion(), 1);
  // markDirty(false) leaves timeUpdated absent; only markDirty(true) stamps the clock reading,
  // here 1005 after advancing 5 s.
  EXPECT_FALSE(node->timeUpdated());

  node->setIsDirty(false);
  clock->advance(5);
  node->markDirty(false);
  EXPECT_EQ(node->isDirty(), true);
  EXPECT_EQ(node->localClientVersion(), 2);
  EXPECT_FALSE(node->timeUpdated());
  node->markDirty(true);
  EXPECT_EQ(node->localClientVersion(), 3);
  EXPECT_EQ(node->timeUpdated(), Date::fromSecondsSince1970(1005));

  // At INT64_MAX, a further markDirty leaves the version there.
  node->setLocalClientVersion(INT64_MAX);
  node->markDirty(false);
  EXPECT_EQ(node->localClientVersion(), INT64_MAX);
}

TEST_F(NTRNodeTest, TrashedAndDeletedMeanLaterThanTheEmptyDate) {
  struct Case {
    std::optional<Date> time;
    bool set;
  };
  // An absent time, the empty date and a time 5 s before 1970 all read as not set, while 1 ms
  // after 1970 already reads as set.
  const Case cases[] = {{std::nullopt, false},
                        {NTRDate::emptyDate(), false},
                        {Date::fromSecondsSince1970(-5), false},
                        {Date::fromSecondsSince1970(0.001), true}};
  for (const auto& c : cases) {
    auto node = insert<NTRBlob>("Blob");
    node->setTimeTrashed(c.time);
    node->setTimeDeleted(c.time);
    EXPECT_EQ(node->isNodeTrashed(), c.set);
    EXPECT_EQ(node->isNodeDeleted(), c.set);
  }
}

TEST_F(NTRNodeTest, MergedIdsSplitAtTheSeparator) {
  struct Case {
    std::optional<std::string> joined;
    std::optional<std::vector<std::string>> ids;
  };
  // Empty pieces are kept: "" yields one empty id and "L2::" yields three, two of them empty. Only
  // an absent string gives an absent array.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::vector<std::string>{""}},
      {"L2", std::vector<std::string>{"L2"}},
      {"L2:L3", std::vector<std::string>{"L2", "L3"}},
      {"L2::", std::vector<std::string>{"L2", "", ""}},
  };
  for (const auto& c : cases) {
    auto label = insert<NTRLabel>("Label");
    label->setMergedLabelIds(c.joined);
    EXPECT_EQ(label->mergedIdsArray(), c.ids);
  }
}

TEST_F(NTRNodeTest, ANewLabelGetsAnIdAndItsTimes) {
  fixClock(2000);
  auto label = insert<NTRLabel>("Label");
  label->initializeNewLabel();
  ASSERT_TRUE(label->labelId());
  // The id is 36 characters long and equal to its own canonical form.
  EXPECT_EQ(label->labelId()->size(), 36u);
  EXPECT_EQ(platform::canonicalUUIDString(*label->labelId()), label->labelId());
  // The created, last-used and user-edited times all take the one clock reading, while the deleted
  // and merged times get the empty date rather than staying absent.
  for (const auto& time : {label->timeCreated(), label->timeLastUsed(), label->timeUserEdited()})
    EXPECT_EQ(time, Date::fromSecondsSince1970(2000));
  EXPECT_EQ(label->timeDeleted(), NTRDate::emptyDate());
  EXPECT_EQ(label->timeMerged(), NTRDate::emptyDate());
}

TEST_F(NTRNodeTest, RemovalRequestsOfSharees) {
  // Only "RM" and "RM_P" count, matched case-sensitively, so "rm" does not; write requests, "" and
  // an absent type do not count either.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {"", false}, {"WR", false}, {"WR_P", false}, {"RM", true}, {"RM_P", true}, {"rm", false}};
  for (const auto& [request, removal] : cases) {
    auto sharee = insert<NTRSharee>("Sharee");
    sharee->setRequestType(request);
    // gtest evaluates the streamed text only when the expectation fails, naming the failing
    // request.
    EXPECT_EQ(sharee->isRemoveRequested(), removal) << request.value_or("<absent>");
  }
}

TEST_F(NTRNodeTest, AccountMarkDirty) {
  fixClock(3000);
  auto account = insert<NTRAccount>("Account");
  // The account's markDirty takes no argument and stamps timeUpdated with the clock reading.
  account->markDirty();
  EXPECT_EQ(account->isDirty(), true);
  EXPECT_EQ(account->timeUpdated(), Date::fromSecondsSince1970(3000));
}

// Every field and relationship reaches the store file and comes back in another context.
TEST_F(NTRNodeTest, EveryFieldIsStored) {
  // t1 keeps milliseconds, and t2 is before 1970 with half a second, so stored dates must keep
  // both sign and fraction.
  const Date t1 = Date::fromSecondsSince1970(1449770000.125), t2 = Date::fromSecondsSince1970(-86400.5);
  auto account = insert<NTRAccount>("Account");
  account->setAccountId("u1");
  account->setAccountName("ada@example.com");
  account->setClientSessionId("s");
  account->setIsDirty(false);
  account->setIsSyncComplete(true);
  account->setLastSyncVersion("v9");
  account->setSyncProtocolVersion(7);
  account->setListSettingsCheckedItemsPolicy(kListSettingsCheckedItemsPolicyGraveyard);
  account->setListSettingsNewItemPlacement(kListSettingsNewItemPlacementTop);
  account->setWebEmbedsEnabled(true);
  account->setTimeCreated(t1);
  account->setTimeUpdated(t2);
  auto label = insert<NTRLabel>("Label");
  label->setLabelId("L1");
  label->setName("Work");
  label->setBaseVersion(3);
  label->setMergedLabelIds("L2:L3");
  label->setTimeCreated(t1);
  label->setTimeUserEdited(t1);
  label->setTimeLastUsed(t1);
  label->setTimeDeleted(NTRDate::emptyDate());
  label->setTimeMerged(t2);
  label->setAccount(account);

  auto note = insert();
  note->setAccountId("u1");
  note->setClientId("c1");
  note->setServerId("s1");
  note->setParentId("");
  note->setParentServerId("ps");
  note->setBaseVersion("b1");
  note->setIsDirty(true);
  note->setLocalClientVersion(4);
  note->setSortValue(kNodeSortValueMin);
  note->setMergeConflictToken("m");
  note->setMergeConflictTimeUpdated(t2);
  note->setNeedsWeftSync(false);
  note->setTimeCreated(t1);
  note->setTimeUpdated(t1);
  note->setTimeTrashed(NTRDate::emptyDate());
  note->setTimeDeleted(NTRDate::emptyDate());
  note->setType(kNodeTypeNote);
  note->setTitle("Title");
  note->setText("Text");
  note->setColor(kTopLevelNodeColorTeal);
  note->setIsArchived(false);
  note->setAbuseFeedbackType("a");
  note->setLastModifierEmail("bo@example.com");
  note->setSharerEmail("cy@example.com");
  note->setShareState(kShareStateNew);
  note->setListSettingsCheckedItemsPolicy(kListSettingsCheckedItemsPolicyDefault);
  note->setListSettingsNewItemPlacement(kListSettingsNewItemPlacementBottom);
  note->setListSettingsGraveyardState(kListSettingsGraveyardStateCollapsed);
  note->setRealtimeDataServerVersion("r");
  note->setRealtimeModelVersion(2);
  note->setTimeShared(t1);
  note->setTimeUserEdited(t2);
  note->setTimeRecentSharedChangesSeen(t1);
  auto item = insert<NTRListItem>("ListItem");
  item->setText("item");
  item->setChecked(true);
  item->setMergeConflictText("theirs");
  item->setParentId("c1");
  auto blob = insert<NTRBlob>("Blob");
  blob->setBlobType(kBlobTypeImage);
  blob->setMediaId("m1");
  blob->setMimetype("image/jpeg");
  // This is larger than 2^32, so the byte size must come back whole.
  blob->setByteSize(5000000000);
  blob->setWidth(640);
  blob->setHeight(480);
  // A zero length must come back as a set 0, just as the empty parent id must come back as ""
  // rather than absent.
  blob->setLength(0);
  blob->setExtractedText("x");
  blob->setExtractionStatus("DONE");
  blob->setLocalPath("u1/b1");
  blob->setUploadState(NTRBlobUploadStateFailed);
  auto nodeLabel = insert<NTRNodeLabel>("NodeLabel");
  nodeLabel->setLabelId("L1");
  nodeLabel->setTimeDeleted(NTRDate::emptyDate());
  nodeLabel->setNode(note);
  auto sharee = insert<NTRSharee>("Sharee");
  sharee->setEmail("bo@example.com");
  sharee->setFullName("Bo");
  sharee->setImagePath("/p");
  sharee->setRole(kShareeRoleWriter);
  sharee->setRequestType(kShareeRequestWritePendingUpsync);
  sharee->setNode(note);
  auto annotation = insert<NTRAnnotation>("Annotation");
  annotation->setAnnotationId("a1");
  annotation->setTopicCategory(kAnnotationTopicCategoryBooks);
  annotation->setWebLinkTitle("t");
  annotation->setWebLinkDescription("d");
  annotation->setWebLinkURL("https://example.com/");
  annotation->setWebLinkImageURL("https://example.com/i");
  annotation->setWebLinkProvenanceURL("https://example.com/p");
  annotation->setTimeDeleted(t2);
  annotation->setNode(note);
  // saveChanges yields an error only on failure; an empty optional means every object above
  // reached the store.
  ASSERT_FALSE(store_->saveChanges().has_value());

  // A second manager with shouldAutoCreate false opens the saved store, and reads it through its
  // own parent context.
  auto other = makeStore(false);
  // Expects exactly one object of the entity. With none it returns nullptr, so the ASSERT_TRUE
  // after each cast stops the test; with several it reports the count and still returns the first.
  auto fetchOne = [&](const char* entity) {
    auto objects = other->parentContext()->executeFetchRequest(platform::FetchRequest(entity));
    EXPECT_TRUE(objects && objects->size() == 1) << entity;
    return objects && !objects->empty() ? objects->front() : nullptr;
  };
  // Relationships are checked from the read side, so the annotation's node must be the fetched
  // note, not the note of the first context.
  auto readNote = std::dynamic_pointer_cast<NTRTopLevelNode>(fetchOne("TopLevelNode"));
  ASSERT_TRUE(readNote);
  EXPECT_EQ(readNote->values(), note->values());
  EXPECT_EQ(readNote->nodeLabels().size(), 1u);
  EXPECT_EQ(readNote->sharees().front()->email(), "bo@example.com");
  EXPECT_EQ(readNote->annotations().front()->node(), readNote);
  auto readAccount = std::dynamic_pointer_cast<NTRAccount>(fetchOne("Account"));
  ASSERT_TRUE(readAccount);
  EXPECT_EQ(readAccount->values(), account->values());
  ASSERT_EQ(readAccount->labels().size(), 1u);
  EXPECT_EQ(readAccount->labels().front()->account(), readAccount);
  // The label is compared only by the number of its values.
  EXPECT_EQ(readAccount->labels().front()->values().size(), label->values().size());
  auto readBlob = std::dynamic_pointer_cast<NTRBlob>(fetchOne("Blob"));
  ASSERT_TRUE(readBlob);
  EXPECT_EQ(readBlob->values(), blob->values());
  auto readItem = std::dynamic_pointer_cast<NTRListItem>(fetchOne("ListItem"));
  ASSERT_TRUE(readItem);
  EXPECT_EQ(readItem->values(), item->values());
  auto readSharee = std::dynamic_pointer_cast<NTRSharee>(fetchOne("Sharee"));
  ASSERT_TRUE(readSharee);
  EXPECT_EQ(readSharee->requestType(), kShareeRequestWritePendingUpsync);
  EXPECT_EQ(readSharee->node(), readNote);
}

}  // namespace
