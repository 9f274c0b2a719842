/*
 * Tests the account store against a real store file. Creating an account lowercases its name,
 * builds a session id from the container's vendor identifier and the clock, and saves at once.
 * Lookups match exactly. A deletion waits for the caller's save. A failed save or fetch is logged
 * and leaves nothing behind. Each test opens the store through the shared fixture; accountInFile
 * opens a second manager so a test sees what reached the file, not what the first context holds in
 * memory.
 */
#include "Source/Store/NTRAccountStore.h"

#include <gtest/gtest.h>

#include "platform/base/vendor_identifier.h"
#include "platform/store/store_error.h"
#include "Source/Model/tests/NTRTestSupport.h"

namespace {

class NTRAccountStoreTest : public ntr_test::NTRStoreTest {
 protected:
  void SetUp() override {
    manager_ = makeStore();
    store_ = manager_->accountStore();
  }
  // The account as a new store manager reads it from the file.
  std::shared_ptr<NTRAccount> accountInFile(const std::string& accountId) {
    // Each call replaces other_, dropping the manager the previous call made.
    other_ = makeStore(false);
    return other_->accountStore()->getAccountById(accountId);
  }

  std::shared_ptr<NTRStoreManager> manager_;
  std::shared_ptr<NTRStoreManager> other_;
  std::shared_ptr<NTRAccountStore> store_;
};

TEST_F(NTRAccountStoreTest, CreatingStoresTheNameInLowerCaseAndSavesAtOnce) {
  fixClock(1449770000.5);
  auto account = store_->createAccountWithId("u1", "Ada.Lovelace@Example.COM").value();
  ASSERT_TRUE(account);
  EXPECT_EQ(account->accountId(), "u1");
  EXPECT_EQ(account->accountName(), "ada.lovelace@example.com");
  // The session id is the container's vendor identifier, a dot, then the fixed clock's seconds
  // with six decimals, so the half second reads as .500000.
  EXPECT_EQ(account->clientSessionId(), *platform::vendorIdentifierInContainer(container()) + ".1449770000.500000");
  EXPECT_FALSE(account->timeCreated());
  EXPECT_FALSE(account->lastSyncVersion());
  // The creation was saved at once, so no change is pending, and the second manager below finds
  // the row on disk.
  EXPECT_FALSE(manager_->parentContext()->hasChanges());

  auto saved = accountInFile("u1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->accountName(), "ada.lovelace@example.com");

  // Names are matched exactly: the mixed-case name given at creation no longer finds the account.
  // Ids are case-sensitive too, and an empty id finds nothing.
  EXPECT_EQ(store_->getAccountByName("Ada.Lovelace@Example.COM"), nullptr);
  EXPECT_EQ(store_->getAccountByName("ada.lovelace@example.com"), account);
  EXPECT_EQ(store_->getAccountById("u1"), account);
  EXPECT_EQ(store_->getAccountById("U1"), nullptr);
  EXPECT_EQ(store_->getAccountById(""), nullptr);
}

TEST_F(NTRAccountStoreTest, ListingAndTheFirstOfTwoWithOneId) {
  EXPECT_TRUE(store_->getAccounts()->empty());
  auto first = store_->createAccountWithId("u1", "a@example.com").value();
  // A duplicate id is not refused: three rows are listed, and a lookup by id gives the first
  // created, both in memory and in the file.
  auto second = store_->createAccountWithId("u1", "b@example.com").value();
  store_->createAccountWithId("u2", "c@example.com").value();
  EXPECT_EQ(store_->getAccounts()->size(), 3u);
  EXPECT_EQ(store_->getAccountById("u1"), first);
  EXPECT_EQ(accountInFile("u1")->accountName(), "a@example.com");
}

TEST_F(NTRAccountStoreTest, DeletingLeavesTheSaveToTheCaller) {
  store_->createAccountWithId("u1", "a@example.com").value();
  // An unknown id deletes nothing and leaves the context without changes.
  store_->deleteAccountWithId("nobody");
  EXPECT_FALSE(manager_->parentContext()->hasChanges());
  store_->deleteAccountWithId("u1");
  EXPECT_EQ(store_->getAccountById("u1"), nullptr);
  EXPECT_EQ(manager_->parentContext()->deletedObjects().size(), 1u);
  EXPECT_TRUE(accountInFile("u1"));
  EXPECT_FALSE(manager_->saveChanges());
  EXPECT_FALSE(accountInFile("u1"));
}

TEST_F(NTRAccountStoreTest, AFailedSaveGivesTheErrorAndNoAccount) {
  auto account = store_->createAccountWithId("u1", "a@example.com").value();
  account->setLastSyncVersion("mine");
  {
    // Another program changes the row underneath: the next save of this context conflicts.
    auto other = makeStore(false);
    other->accountStore()->getAccountById("u1")->setLastSyncVersion("theirs");
    // The other manager's save must succeed first, so that this context's copy of u1 is stale.
    ASSERT_FALSE(other->saveChanges());
  }
  // Creating saves the whole context, so the pending change to u1 conflicts and the creation fails
  // with SaveConflict.
  auto created = store_->createAccountWithId("u2", "b@example.com");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code(), static_cast<std::int64_t>(platform::StoreErrorCode::SaveConflict));
  EXPECT_TRUE(log().contains("-[NTRAccountStore createAccountWithId:withName:]", "Failed to create account with error"));
  // The account that was not created is not left behind for a later save.
  EXPECT_EQ(store_->getAccountById("u2"), nullptr);
  EXPECT_FALSE(manager_->saveChanges());
  EXPECT_FALSE(accountInFile("u2"));

  // The conflict cost the one change that conflicted, not the next creation.
  EXPECT_EQ(account->lastSyncVersion(), "theirs");
  auto again = store_->createAccountWithId("u2", "b@example.com");
  ASSERT_TRUE(again) << again.error().description();
  EXPECT_TRUE(accountInFile("u2"));
}

TEST_F(NTRAccountStoreTest, AFailedFetchIsLoggedAndGivesNothing) {
  // A context whose coordinator has no store cannot fetch.
  auto coordinator = platform::PersistentStoreCoordinator::make(manager_->parentContext()->model());
  NTRAccountStore store(
      platform::ManagedObjectContext::make(platform::ManagedObjectContext::ConcurrencyType::MainQueue, coordinator));
  EXPECT_FALSE(store.getAccounts().has_value());
  EXPECT_EQ(store.getAccountById("u1"), nullptr);
  EXPECT_EQ(store.getAccountByName("a@example.com"), nullptr);
  EXPECT_TRUE(log().contains("-[NTRAccountStore getAccounts]", "Failed to fetch account with error"));
  EXPECT_TRUE(log().contains("-[NTRAccountStore getAccountById:]", "Failed to fetch account with error"));
  EXPECT_TRUE(log().contains("-[NTRAccountStore getAccountByName:]", "Failed to fetch account with error"));
  // Giving the store a working context is enough for its fetches to succeed again.
  store.setContext(manager_->parentContext());
  EXPECT_EQ(store.context(), manager_->parentContext());
  EXPECT_TRUE(store.getAccounts().has_value());
}

}  // namespace
