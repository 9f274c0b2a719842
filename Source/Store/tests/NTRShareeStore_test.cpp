/*
 * Tests the sharee store on a store manager built by the shared fixture. Each test makes sharees
 * through a helper that ties each one to a new top-level node of a given account. It then checks
 * `distinctShareeEmails` in two places: on the manager's own context before saving, and through a
 * second manager from `makeStore(false)` after `saveChanges`, which shows only what reached the
 * file. The cases cover case-insensitive ordering, leaving out empty and null addresses, temporary
 * sharees that have no context, and deletes that need a later save.
 */
#include "Source/Store/NTRShareeStore.h"

#include <gtest/gtest.h>

#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Model/tests/NTRTestSupport.h"

namespace {

class NTRShareeStoreTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    manager_ = makeStore();
    store_ = manager_->shareeStore();
    ASSERT_TRUE(store_);
  }

  // Each call inserts a fresh `TopLevelNode`, so two sharees with the same address are still
  // separate rows. The role is fixed at "W". The sharee is returned so that a test can delete it
  // later.
  std::shared_ptr<NTRSharee> sharee(std::optional<std::string> email, const std::string& accountId = "u1") {
    auto node = manager_->parentContext()->insertNewObject<NTRTopLevelNode>("TopLevelNode");
    node->setAccountId(accountId);
    auto made = store_->createNewSharee();
    made->setEmail(std::move(email));
    made->setRole("W");
    made->setNode(node);
    return made;
  }

  std::shared_ptr<NTRStoreManager> manager_;
  std::shared_ptr<NTRShareeStore> store_;
};

TEST_F(NTRShareeStoreTest, DistinctAddressesOfAllAccountsSortedIgnoringCase) {
  sharee("Bob@example.com");
  sharee("alice@example.com", "u2");
  sharee("Bob@example.com", "u2");
  sharee("");
  sharee(std::nullopt);
  // In byte order "Bob" would come first, because uppercase letters sort before lowercase ones in
  // ASCII. The same address on two accounts appears once, and the empty and null addresses are
  // left out.
  const std::vector<std::string> expected{"alice@example.com", "Bob@example.com"};  // not byte order
  EXPECT_EQ(store_->distinctShareeEmails(), expected);  // unsaved rows
  ASSERT_FALSE(manager_->saveChanges());
  // A second manager opened on the saved file, so the result comes from the stored rows and not
  // from objects still in memory.
  EXPECT_EQ(makeStore(false)->shareeStore()->distinctShareeEmails(), expected);  // the store's distinct query
}

TEST_F(NTRShareeStoreTest, AddressesThatDifferInCaseAreBothListed) {
  sharee("Zed@example.com");
  sharee("carol@example.com");
  sharee("CAROL@example.com");
  ASSERT_FALSE(manager_->saveChanges());
  auto emails = makeStore(false)->shareeStore()->distinctShareeEmails();
  ASSERT_TRUE(emails);
  ASSERT_EQ(emails->size(), 3u);
  // The two case variants are distinct entries whose order relative to each other is not fixed;
  // the test only needs both to sort before "Zed".
  EXPECT_TRUE(((*emails)[0] == "carol@example.com" && (*emails)[1] == "CAROL@example.com") ||
              ((*emails)[0] == "CAROL@example.com" && (*emails)[1] == "carol@example.com"));
  EXPECT_EQ((*emails)[2], "Zed@example.com");
}

TEST_F(NTRShareeStoreTest, ATemporaryShareeIsNeverSaved) {
  auto temporary = store_->createTemporarySharee();
  ASSERT_TRUE(temporary);
  temporary->setEmail("temp@example.com");
  // The temporary sharee has no managed object context, so the save below has nothing of it to
  // write.
  EXPECT_EQ(temporary->managedObjectContext(), nullptr);
  EXPECT_EQ(temporary->email(), "temp@example.com");
  sharee("kept@example.com");
  ASSERT_FALSE(manager_->saveChanges());
  EXPECT_EQ(store_->distinctShareeEmails(), std::vector<std::string>{"kept@example.com"});
  // This counts raw "Sharee" rows rather than distinct addresses, so a second stored row would
  // show even if it had the same email.
  auto rows = makeStore(false)->parentContext()->executeFetchRequest(platform::FetchRequest("Sharee"));
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
}

TEST_F(NTRShareeStoreTest, DeletingLeavesTheSaveToTheCaller) {
  auto doomed = sharee("gone@example.com");
  sharee("kept@example.com");
  ASSERT_FALSE(manager_->saveChanges());
  // The delete is seen at once by the main context, but the file keeps both rows until the next
  // `saveChanges`.
  store_->deleteSharee(doomed);
  EXPECT_EQ(store_->distinctShareeEmails(), std::vector<std::string>{"kept@example.com"});
  EXPECT_EQ(makeStore(false)->shareeStore()->distinctShareeEmails()->size(), 2u);
  ASSERT_FALSE(manager_->saveChanges());
  EXPECT_EQ(makeStore(false)->shareeStore()->distinctShareeEmails(), std::vector<std::string>{"kept@example.com"});
}

}  // namespace
