/*
 * These tests check the label store: blank new labels and note links; an account's live labels
 * sorted by name; merged ids that lead to the surviving label; a label's links, found in memory
 * and in saved data; lookup by id; the names of a note's labels; deletes that need the caller's
 * save; and work on a child context. The fixture builds a fresh store with two accounts. Helpers
 * make labels, notes and links. save() requires saveChanges to report no error, and
 * makeStore(false) reads back what earlier saves wrote.
 */
#include "Source/Store/NTRLabelStore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Source/Model/tests/NTRTestSupport.h"
#include "Source/Store/NTRShareeStore.h"
#include "Source/Util/NTRDate.h"

namespace {

// A fixed date given as the deletion time to records that must count as deleted.
const platform::Date kSomeTime = platform::Date::fromSecondsSince1970(1449770000);

class NTRLabelStoreTest : public ntr_test::NTRStoreTest {
 protected:
  // There are two accounts so that each query can be shown to leave out the other account's
  // records.
  void SetUp() override {
    manager_ = makeStore();
    store_ = manager_->labelStore();
    ASSERT_TRUE(store_);
    account_ = manager_->accountStore()->createAccountWithId("u1", "a@example.com").value();
    other_ = manager_->accountStore()->createAccountWithId("u2", "b@example.com").value();
  }

  // A label of the account; alive unless given a deletion time (std::nullopt leaves it unset).
  std::shared_ptr<NTRLabel> label(const std::shared_ptr<NTRAccount>& account, const std::string& id,
                                  std::optional<std::string> name,
                                  std::optional<platform::Date> timeDeleted = NTRDate::emptyDate()) {
    auto made = store_->createNewLabel();
    made->setLabelId(id);
    made->setName(std::move(name));
    made->setTimeDeleted(timeDeleted);
    made->setAccount(account);
    return made;
  }

  // The note is inserted straight into the parent context. Links reach an account only through
  // this accountId string, as the other-account cases below show.
  std::shared_ptr<NTRTopLevelNode> note(const std::string& accountId, const std::string& clientId) {
    auto made = manager_->parentContext()->insertNewObject<NTRTopLevelNode>("TopLevelNode");
    made->setAccountId(accountId);
    made->setClientId(clientId);
    return made;
  }

  // For links, the empty-date default means alive. Passing std::nullopt here, unlike for labels,
  // makes nodeLabelsForLabel skip the link.
  std::shared_ptr<NTRNodeLabel> link(const std::shared_ptr<NTRTopLevelNode>& node, const std::string& labelId,
                                     std::optional<platform::Date> timeDeleted = NTRDate::emptyDate()) {
    auto made = store_->createNewNodeLabel();
    made->setLabelId(labelId);
    made->setTimeDeleted(timeDeleted);
    made->setNode(node);
    return made;
  }

  static std::vector<std::string> namesOf(const std::vector<std::shared_ptr<NTRLabel>>& labels) {
    std::vector<std::string> names;
    for (const auto& each : labels) names.push_back(each->name().value_or("<none>"));
    return names;
  }

  // saveChanges returns an optional error, and an empty one means success. An ASSERT inside a
  // helper returns only from the helper, so the calling test goes on after a failure.
  void save() { ASSERT_FALSE(manager_->saveChanges()); }

  std::shared_ptr<NTRStoreManager> manager_;
  std::shared_ptr<NTRLabelStore> store_;
  std::shared_ptr<NTRAccount> account_;
  std::shared_ptr<NTRAccount> other_;
};

TEST_F(NTRLabelStoreTest, NewRecordsAreInsertedBlank) {
  auto newLabel = store_->createNewLabel();
  auto newLink = store_->createNewNodeLabel();
  EXPECT_TRUE(newLabel->isInserted());
  EXPECT_FALSE(newLabel->labelId());
  EXPECT_FALSE(newLabel->timeDeleted());
  EXPECT_FALSE(newLabel->account());
  EXPECT_TRUE(newLink->isInserted());
  EXPECT_FALSE(newLink->labelId());
  EXPECT_FALSE(newLink->node());
  // Inserting the two blank records is enough to leave unsaved changes in the parent context.
  EXPECT_TRUE(manager_->parentContext()->hasChanges());
}

TEST_F(NTRLabelStoreTest, AliveLabelsOfTheAccountByNameIgnoringCase) {
  label(account_, "l1", "beta");
  label(account_, "l2", "Alpha");
  label(account_, "l3", "alpha", kSomeTime);       // deleted
  label(account_, "l4", "Gamma", std::nullopt);    // never given a deletion time: alive
  label(account_, "l5", "delta", kSomeTime);       // deleted
  label(other_, "l6", "Aardvark");
  // l3 and l5 are deleted and l6 belongs to the other account. The rest come out as Alpha, beta,
  // Gamma, so case is ignored when sorting, and l4 with no deletion time counts as alive.
  EXPECT_EQ(namesOf(store_->labelsForAccount(account_)), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  save();
  auto reopened = makeStore(false);
  auto account = reopened->accountStore()->getAccountById("u1");
  // The same result after a save and reopen shows that the saved query matches the in-memory
  // filtering.
  EXPECT_EQ(namesOf(reopened->labelStore()->labelsForAccount(account)), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  EXPECT_TRUE(store_->labelsForAccount(nullptr).empty());
}

TEST_F(NTRLabelStoreTest, MergedIdsFindTheSurvivingLabel) {
  auto survivor = label(account_, "L1", "Work");
  // Merged ids are one colon-separated string. Each merged id, like the label's own id, becomes a
  // key for the label.
  survivor->setMergedLabelIds("L2:L3");
  label(account_, "L4", "Old", kSomeTime)->setMergedLabelIds("L5");
  label(other_, "L9", "Theirs");

  auto byIds = store_->labelsByIds(account_);
  // There are three keys: L1, L2 and L3. The deleted label L4, with its merged L5, and the other
  // account's L9 add none.
  EXPECT_EQ(byIds.size(), 3u);
  for (const char* id : {"L1", "L2", "L3"}) EXPECT_EQ(byIds[id], survivor) << id;

  // Alive links under any of the three ids, of notes of the account only.
  auto mine = note("u1", "n1");
  auto alsoMine = note("u1", "n2");
  auto theirs = note("u2", "n3");
  const auto viaOwnId = link(mine, "L1");
  const auto viaMergedId = link(alsoMine, "L3");
  link(mine, "L2", kSomeTime);       // deleted link
  link(alsoMine, "L2", std::nullopt);  // no deletion time: not counted as alive here
  link(theirs, "L1");                // another account's note
  link(mine, "L4");                  // another label

  // The ids are sorted before comparing, because the order of the found links is not fixed.
  auto expectFound = [&](const std::shared_ptr<NTRLabel>& label) {
    auto found = store_->nodeLabelsForLabel(label);
    ASSERT_TRUE(found);
    std::vector<std::optional<std::string>> ids;
    for (const auto& each : *found) ids.push_back(each->labelId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::optional<std::string>>{"L1", "L3"}));
  };
  expectFound(survivor);  // unsaved links, matched in memory
  save();
  auto reopened = makeStore(false);
  auto account = reopened->accountStore()->getAccountById("u1");
  store_ = reopened->labelStore();
  // The reopened survivor is found by id, so merged ids are matched in saved data too.
  expectFound(store_->labelWithId("L1", account));  // saved links, matched by the store's query
}

TEST_F(NTRLabelStoreTest, ALabelWithoutAccountHasNoLinks) {
  auto orphan = store_->createNewLabel();
  orphan->setLabelId("L1");
  link(note("u1", "n1"), "L1");
  // With no account there is no result at all, not an empty list. The same holds for a null label.
  EXPECT_FALSE(store_->nodeLabelsForLabel(orphan));
  EXPECT_FALSE(store_->nodeLabelsForLabel(nullptr));
}

TEST_F(NTRLabelStoreTest, FindingALabelById) {
  label(account_, "L1", "deleted one", kSomeTime);
  auto alive = label(account_, "L1", "alive one");
  label(other_, "L2", "theirs");
  struct Case {
    std::string id;
    std::shared_ptr<NTRAccount> account;
    std::shared_ptr<NTRLabel> expected;
  };
  const Case cases[] = {
      {"L1", account_, alive},  // the deleted label with the id is passed over
      {"l1", account_, nullptr},  // exact comparison
      {"L2", account_, nullptr},  // another account's label
      {"", account_, nullptr},
      {"L1", nullptr, nullptr},
  };
  // Streaming the id names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(store_->labelWithId(c.id, c.account), c.expected) << c.id;
}

TEST_F(NTRLabelStoreTest, NamesOfANotesLabelsEachOnceInOrder) {
  label(account_, "L1", "work");
  label(account_, "L2", "work");  // a second label with the same name
  label(account_, "L3", "Errands");
  label(account_, "L4", "zzz");
  label(account_, "L5", "Gone", kSomeTime);
  auto labelled = note("u1", "n1");
  for (const char* id : {"L1", "L2", "L3", "L5", "missing"}) link(labelled, id);
  link(labelled, "L4", kSomeTime);  // a deleted link
  // L1 and L2 share the name "work", which appears once. The deleted label L5, the "missing" id
  // with no label, and the deleted L4 link add nothing. The names come out sorted.
  EXPECT_EQ(store_->nodeLabelNamesForNode(labelled, store_->labelsByIds(account_)),
            (std::vector<std::string>{"Errands", "work"}));
  // A note with no links gives an empty list.
  EXPECT_TRUE(store_->nodeLabelNamesForNode(note("u1", "n2"), store_->labelsByIds(account_)).empty());
}

TEST_F(NTRLabelStoreTest, DeletingLeavesTheSaveToTheCaller) {
  auto doomed = label(account_, "L1", "a");
  label(account_, "L2", "b", kSomeTime);
  label(other_, "L3", "c");
  auto linked = link(note("u1", "n1"), "L1");
  save();

  store_->deleteNodeLabel(linked);
  // This removes every label of the account, including the already deleted L2, as the empty list
  // after the save shows.
  store_->deleteLabelsForAccount(account_);
  EXPECT_TRUE(account_->labels().empty());
  // A store reopened before the save still reads both saved labels of u1, so neither delete has
  // been written yet.
  EXPECT_EQ(makeStore(false)->accountStore()->getAccountById("u1")->labels().size(), 2u);  // not saved yet
  save();
  auto reopened = makeStore(false);
  EXPECT_TRUE(reopened->accountStore()->getAccountById("u1")->labels().empty());
  // The other account's label survives the account-wide delete.
  EXPECT_EQ(reopened->accountStore()->getAccountById("u2")->labels().size(), 1u);
  auto links = reopened->parentContext()->executeFetchRequest(platform::FetchRequest("NodeLabel"));
  ASSERT_TRUE(links);
  // The deleted link is gone from saved data after the save.
  EXPECT_TRUE(links->empty());
}

TEST_F(NTRLabelStoreTest, ChangesOffTheMainThreadUseALabelStoreOfTheChildContext) {
  bool done = false;
  // The work block gets five stores. The label and sharee stores share the account store's
  // context, which is the one used off the main thread.
  manager_->performChangesAsynchronously(
      [](const auto& accountStore, const auto&, const auto& labelStore, const auto& shareeStore, const auto&) {
        EXPECT_EQ(labelStore->context(), accountStore->context());
        EXPECT_EQ(shareeStore->context(), accountStore->context());
        auto made = labelStore->createNewLabel();
        made->initializeNewLabel();
        made->setName("From the sync");
        made->setAccount(accountStore->getAccountById("u1"));
      },
      [&](const std::optional<platform::Error>& error) {
        // The completion runs with an empty error when the child's changes were saved.
        EXPECT_FALSE(error);
        done = true;
      });
  // The main loop keeps running until the completion sets done, and the assert fails if it never
  // does.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return done; }));
  // The label made in the child context is visible through the main store's account and is also
  // written to storage, as the reopen shows.
  EXPECT_EQ(namesOf(store_->labelsForAccount(account_)), (std::vector<std::string>{"From the sync"}));
  auto reopened = makeStore(false);
  EXPECT_EQ(namesOf(reopened->labelStore()->labelsForAccount(reopened->accountStore()->getAccountById("u1"))),
            (std::vector<std::string>{"From the sync"}));
}

}  // namespace
