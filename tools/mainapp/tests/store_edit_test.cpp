// A change of the stand-in main app that loses its save to another program's save of the same row
// is made again on the stored values, a bounded number of times.
#include "Source/Model/NTRAccount.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/store_edit.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace {

using StoreEditTest = mainapp_test::MainAppFixture;

TEST_F(StoreEditTest, AChangeThatLosesItsSaveIsMadeAgainOnTheStoredValuesAFewTimesAtMost) {
  struct Case {
    int savesOfAnotherProgram;  // one during each of the first attempts
    bool saved;
  };
  ASSERT_EQ(mainApp("add-account u1 a@example.com").status, 0);
  // Up to kStoreEditAttempts - 1 lost saves still end in a save. kStoreEditAttempts lost saves use
  // up every attempt, and nothing is saved.
  for (const Case c : {Case{0, true}, Case{1, true}, Case{mainapp::kStoreEditAttempts - 1, true},
                       Case{mainapp::kStoreEditAttempts, false}}) {
    SCOPED_TRACE(c.savesOfAnotherProgram);
    {
      // Both settings are reset and saved first so that every case starts from the same stored
      // values. saveChanges returns nothing on success.
      auto manager = openStore();
      auto account = manager->accountStore()->getAccountById("u1");
      account->setListSettingsNewItemPlacement(std::nullopt);
      account->setListSettingsCheckedItemsPolicy(std::nullopt);
      ASSERT_FALSE(manager->saveChanges());
    }
    int attempts = 0;
    // editStore gives the callback a fresh manager and saves what it changed. When another save of
    // the same row wins, the callback runs again on the values stored since.
    auto result = mainapp::editStore([&](NTRStoreManager& manager) -> platform::Expected<std::string> {
      auto account = manager.accountStore()->getAccountById("u1");
      // Each attempt reads what the other program saved last.
      EXPECT_EQ(account->listSettingsCheckedItemsPolicy(),
                attempts == 0 ? std::nullopt : std::optional<std::string>("other-" + std::to_string(attempts)));
      account->setListSettingsNewItemPlacement("TOP");
      // The post-increment compares the count before this attempt, so the first
      // savesOfAnotherProgram attempts are each overtaken. The first one writes "other-1".
      if (attempts++ < c.savesOfAnotherProgram) {
        // Another program changes the same account after this attempt read it.
        auto other = openStore();
        other->accountStore()->getAccountById("u1")->setListSettingsCheckedItemsPolicy("other-" + std::to_string(attempts));
        EXPECT_FALSE(other->saveChanges());
      }
      return std::string("changed");
    });
    // For example, with kStoreEditAttempts - 1 overtaking saves there are kStoreEditAttempts
    // attempts. With kStoreEditAttempts overtaking saves the count stops at kStoreEditAttempts.
    EXPECT_EQ(attempts, std::min(c.savesOfAnotherProgram + 1, mainapp::kStoreEditAttempts));
    EXPECT_EQ(result.ok(), c.saved);
    if (result) {
      EXPECT_EQ(*result, "changed");
    } else {
      EXPECT_NE(result.error().localizedDescription().find("3 times in a row"), std::string::npos);
    }

    auto account = openStore()->accountStore()->getAccountById("u1");
    // The other program's last value is kept even when this edit finally fails.
    EXPECT_EQ(account->listSettingsCheckedItemsPolicy(),
              c.savesOfAnotherProgram == 0 ? std::nullopt
                                           : std::optional<std::string>("other-" + std::to_string(c.savesOfAnotherProgram)))
        << "the other program's change stays";
    // "TOP" is stored only when some attempt's save went through.
    EXPECT_EQ(account->listSettingsNewItemPlacement(), c.saved ? std::optional<std::string>("TOP") : std::nullopt);
  }
}

TEST_F(StoreEditTest, AFailedEditOrAFailedSaveOtherThanALostOneEndsTheChangeAtOnce) {
  ASSERT_EQ(mainApp("add-account u1 a@example.com").status, 0);
  int attempts = 0;
  auto refused = mainapp::editStore([&](NTRStoreManager& manager) -> platform::Expected<std::string> {
    ++attempts;
    manager.accountStore()->getAccountById("u1")->setListSettingsNewItemPlacement("TOP");
    // A returned error ends the edit after one call, and its description is passed on unchanged.
    return platform::Error::withDescription("test", 1, "refused");
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().localizedDescription(), "refused");
  EXPECT_EQ(attempts, 1);
  // The change made before the error is not saved.
  EXPECT_FALSE(openStore()->accountStore()->getAccountById("u1")->listSettingsNewItemPlacement())
      << "a failed edit saves nothing";

  // The file refuses the change, as a full disk would: trying again would not help.
  runSqlOnStore("CREATE TRIGGER full_disk BEFORE UPDATE ON Account BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  attempts = 0;
  // The trigger aborts every update of Account, so the save fails in a way other than losing to
  // another save. The error is reported after a single attempt.
  auto unsaved = mainapp::editStore([&](NTRStoreManager& manager) -> platform::Expected<std::string> {
    ++attempts;
    manager.accountStore()->getAccountById("u1")->setListSettingsNewItemPlacement("TOP");
    return std::string("changed");
  });
  ASSERT_FALSE(unsaved);
  EXPECT_NE(unsaved.error().localizedDescription().find("database or disk is full"), std::string::npos)
      << unsaved.error().localizedDescription();
  EXPECT_EQ(attempts, 1);
}

}  // namespace
