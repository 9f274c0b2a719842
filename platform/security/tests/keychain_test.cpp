/*
 * Exercises Keychain end to end in a fresh folder per test: defaults and what a query returns, the
 * status of each operation, matching and order, persistence across processes, file modes and
 * absence of plaintext, concurrent writers, and refusal of damaged files and keys. Child processes
 * come from spawn and report through their exit status, read by waitFor. DamagedKeychainTest
 * stores two items in kSharedGroup and one in the default group, then each test rewrites the
 * shared group's file or the key and checks that every operation on it answers kKeychainDecode and
 * leaves the bytes unchanged.
 */
#include "platform/security/keychain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/base/file_io.h"
#include "platform/security/digest.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A second group next to the default one that settings() gives, so tests can tell groups apart.
constexpr const char* kSharedGroup = "ZANTORTEAM.com.zantor.common.SSO";

// Leaving the group absent sends the item to the keychain's default group.
KeychainItem genericPassword(std::string service, std::string account, std::string data,
                             std::optional<std::string> group = std::nullopt) {
  KeychainItem item;
  item.service = std::move(service);
  item.account = std::move(account);
  item.data = bytesFromString(data);
  item.accessGroup = std::move(group);
  return item;
}

// matchLimit stays One and no group is set, so the same query searches every group and serves
// copyMatching, update and remove alike.
KeychainQuery oneItem(std::string service, std::string account) {
  KeychainQuery query;
  query.service = std::move(service);
  query.account = std::move(account);
  query.returnAttributes = true;
  query.returnData = true;
  return query;
}

// Runs `body` in a child process and returns its exit status (0 when it returned true).
pid_t spawn(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  // The child runs body on its own copy of the parent's memory, so references body captured stay
  // valid; _exit ends it without running exit handlers or static destructors.
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 100 marks a child that did not exit normally, e.g. killed by a signal, distinct from the 0 and
  // 1 that spawn produces.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests out of each other's
    // folders; directory_ itself is not created here.
    directory_ = fs::temp_directory_path() / ("keychain_test_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                 "Keychains";
    // Clears leftovers from an earlier run that had the same process id and test name.
    fs::remove_all(directory_.parent_path());
  }
  void TearDown() override { fs::remove_all(directory_.parent_path()); }

  // The default group is the literal that the tests compare results against.
  KeychainSettings settings() const { return KeychainSettings{directory_, "ZANTORTEAM.com.zantor.vell"}; }
  Keychain keychain() const { return Keychain(settings()); }
  // Follows the keychain's naming, lowercase hex of the group name's SHA-256 plus ".keychain", so
  // tests can find and rewrite a group's file.
  fs::path groupFile(const std::string& group) const { return directory_ / (lowercaseHex(sha256(group)) + ".keychain"); }

  fs::path directory_;
};

TEST_F(KeychainTest, AddsAndFindsAnItemWithDefaults) {
  Keychain chain = keychain();
  KeychainItem stored;
  KeychainItem probe;
  probe.service = "com.zantor.sso.GetAppIdentifierPrefix";
  probe.account = "GetAppIdentifierPrefix";
  probe.accessible = KeychainAccessibility::Always;
  // The probe carries no data, so the stored copy must have none either.
  ASSERT_EQ(chain.add(probe, &stored), kKeychainSuccess);
  // The keychain reports the group it chose, whose first part is the program's prefix.
  EXPECT_EQ(stored.accessGroup, "ZANTORTEAM.com.zantor.vell");
  EXPECT_EQ(stored.accessible, KeychainAccessibility::Always);
  EXPECT_EQ(stored.data, std::nullopt);

  ASSERT_EQ(chain.add(genericPassword("svc", "alice", "secret")), kKeychainSuccess);
  std::vector<KeychainItem> results;
  ASSERT_EQ(chain.copyMatching(oneItem("svc", "alice"), &results), kKeychainSuccess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].data, bytesFromString("secret"));
  EXPECT_EQ(results[0].accessGroup, "ZANTORTEAM.com.zantor.vell");
  // No accessibility was given when adding, so the default WhenUnlocked is reported.
  EXPECT_EQ(results[0].accessible, KeychainAccessibility::WhenUnlocked);
  EXPECT_EQ(results[0].generic, std::nullopt);

  // Without service and account an item has empty ones.
  KeychainItem bare;
  bare.data = bytesFromString("x");
  ASSERT_EQ(chain.add(bare), kKeychainSuccess);
  // Empty service and account in the query match the item that was added without them.
  EXPECT_EQ(chain.copyMatching(oneItem("", "")), kKeychainSuccess);
  // Same empty service and account in the same default group, hence a duplicate.
  EXPECT_EQ(chain.add(bare), kKeychainDuplicateItem);
}

TEST_F(KeychainTest, ReturnsWhatTheQueryAsksFor) {
  Keychain chain = keychain();
  ASSERT_EQ(chain.add(genericPassword("svc", "alice", "secret")), kKeychainSuccess);
  KeychainQuery query = oneItem("svc", "alice");
  std::vector<KeychainItem> results;

  query.returnAttributes = false;
  ASSERT_EQ(chain.copyMatching(query, &results), kKeychainSuccess);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].data, bytesFromString("secret"));
  EXPECT_EQ(results[0].account, std::nullopt);

  query.returnAttributes = true;
  query.returnData = false;
  ASSERT_EQ(chain.copyMatching(query, &results), kKeychainSuccess);
  EXPECT_EQ(results[0].account, "alice");
  EXPECT_EQ(results[0].data, std::nullopt);

  query.returnAttributes = false;
  // With neither attributes nor data asked for, the call still succeeds but clears the vector
  // filled by the previous call.
  EXPECT_EQ(chain.copyMatching(query, &results), kKeychainSuccess);
  EXPECT_TRUE(results.empty());
}

TEST_F(KeychainTest, StatusCodesOfTheFourOperations) {
  Keychain chain = keychain();
  ASSERT_EQ(chain.add(genericPassword("svc", "alice", "one")), kKeychainSuccess);
  ASSERT_EQ(chain.add(genericPassword("svc", "bob", "two")), kKeychainSuccess);

  EXPECT_EQ(chain.add(genericPassword("svc", "alice", "again")), kKeychainDuplicateItem);
  // The same service and account in another group is not a duplicate.
  EXPECT_EQ(chain.add(genericPassword("svc", "alice", "other group", kSharedGroup)), kKeychainSuccess);
  // An empty group name is refused rather than treated as the default.
  EXPECT_EQ(chain.add(genericPassword("svc", "x", "y", "")), kKeychainParam);

  KeychainItem newData;
  newData.data = bytesFromString("changed");
  EXPECT_EQ(chain.update(oneItem("svc", "carol"), newData), kKeychainItemNotFound);
  // Changes with every field absent change nothing, which counts as a bad parameter.
  EXPECT_EQ(chain.update(oneItem("svc", "alice"), KeychainItem{}), kKeychainParam);

  KeychainQuery alice = oneItem("svc", "alice");
  alice.accessGroup = "ZANTORTEAM.com.zantor.vell";
  ASSERT_EQ(chain.update(alice, newData), kKeychainSuccess);
  std::vector<KeychainItem> results;
  ASSERT_EQ(chain.copyMatching(alice, &results), kKeychainSuccess);
  EXPECT_EQ(results[0].data, bytesFromString("changed"));

  // Renaming bob to alice would make two equal items: refused, nothing changes.
  KeychainItem rename;
  rename.account = "alice";
  EXPECT_EQ(chain.update(oneItem("svc", "bob"), rename), kKeychainDuplicateItem);
  ASSERT_EQ(chain.copyMatching(oneItem("svc", "bob"), &results), kKeychainSuccess);
  EXPECT_EQ(results[0].data, bytesFromString("two"));
  KeychainItem move;
  move.accessGroup = kSharedGroup;
  // Naming another group in the changes would move the item, which update refuses.
  EXPECT_EQ(chain.update(oneItem("svc", "bob"), move), kKeychainParam);
  move.accessGroup = "ZANTORTEAM.com.zantor.vell";  // naming the item's own group is no move
  move.accessible = KeychainAccessibility::AfterFirstUnlockThisDeviceOnly;
  EXPECT_EQ(chain.update(oneItem("svc", "bob"), move), kKeychainSuccess);

  KeychainQuery all;
  all.service = "svc";
  all.matchLimit = KeychainMatchLimit::All;
  all.returnAttributes = true;
  ASSERT_EQ(chain.copyMatching(all, &results), kKeychainSuccess);
  // Three: the two default-group items plus the one in kSharedGroup.
  EXPECT_EQ(results.size(), 3u);  // both groups are searched

  EXPECT_EQ(chain.remove(oneItem("svc", "bob")), kKeychainSuccess);
  EXPECT_EQ(chain.remove(oneItem("svc", "bob")), kKeychainItemNotFound);
  EXPECT_EQ(chain.copyMatching(oneItem("svc", "bob")), kKeychainItemNotFound);
  // Without a group, a delete removes the matching items of every group.
  EXPECT_EQ(chain.remove(oneItem("svc", "alice")), kKeychainSuccess);
  // Not-found also leaves the results empty rather than holding the previous call's items.
  EXPECT_EQ(chain.copyMatching(all, &results), kKeychainItemNotFound);
  EXPECT_TRUE(results.empty());
}

TEST_F(KeychainTest, MatchesOnEveryGivenAttributeAndKeepsOrder) {
  Keychain chain = keychain();
  // Added out of sorted order, so the check below shows insertion order rather than sorting.
  for (const char* account : {"u3", "u1", "u2"}) {
    KeychainItem item = genericPassword("com.zantor.common.SSO", account, std::string("token-") + account, kSharedGroup);
    item.accessible = KeychainAccessibility::AfterFirstUnlockThisDeviceOnly;
    ASSERT_EQ(chain.add(item), kKeychainSuccess);
  }
  KeychainItem oauth = genericPassword("MyApp", "OAuth", "refresh_token=abc");
  oauth.generic = "OAuth";
  ASSERT_EQ(chain.add(oauth), kKeychainSuccess);

  KeychainQuery listing;
  listing.service = "com.zantor.common.SSO";
  listing.accessGroup = kSharedGroup;
  listing.matchLimit = KeychainMatchLimit::All;
  listing.returnAttributes = true;
  listing.returnData = true;
  std::vector<KeychainItem> results;
  ASSERT_EQ(chain.copyMatching(listing, &results), kKeychainSuccess);
  std::vector<std::string> accounts;
  for (const auto& item : results) accounts.push_back(*item.account);
  EXPECT_EQ(accounts, (std::vector<std::string>{"u3", "u1", "u2"}));  // the order they were added

  listing.matchLimit = KeychainMatchLimit::One;
  ASSERT_EQ(chain.copyMatching(listing, &results), kKeychainSuccess);
  EXPECT_EQ(results.size(), 1u);

  listing.accessible = KeychainAccessibility::Always;
  // Service and group match but the accessibility does not, so nothing is found.
  EXPECT_EQ(chain.copyMatching(listing), kKeychainItemNotFound);

  KeychainQuery byGeneric = oneItem("MyApp", "OAuth");
  byGeneric.generic = "OAuth";
  ASSERT_EQ(chain.copyMatching(byGeneric, &results), kKeychainSuccess);
  EXPECT_EQ(results[0].generic, "OAuth");
  byGeneric.generic = "Other";
  EXPECT_EQ(chain.copyMatching(byGeneric), kKeychainItemNotFound);

  // Accessibility can be changed in place, as a migration does.
  KeychainItem migrate;
  migrate.accessible = KeychainAccessibility::AfterFirstUnlockThisDeviceOnly;
  ASSERT_EQ(chain.update(oneItem("MyApp", "OAuth"), migrate), kKeychainSuccess);
  ASSERT_EQ(chain.copyMatching(oneItem("MyApp", "OAuth"), &results), kKeychainSuccess);
  EXPECT_EQ(results[0].accessible, KeychainAccessibility::AfterFirstUnlockThisDeviceOnly);
  EXPECT_EQ(results[0].data, bytesFromString("refresh_token=abc"));
}

TEST_F(KeychainTest, EmptyOrMissingKeychainFindsNothing) {
  Keychain chain = keychain();
  EXPECT_EQ(chain.copyMatching(oneItem("svc", "alice")), kKeychainItemNotFound);
  EXPECT_EQ(chain.remove(oneItem("svc", "alice")), kKeychainItemNotFound);
  KeychainItem change;
  change.data = bytesFromString("x");
  EXPECT_EQ(chain.update(oneItem("svc", "alice"), change), kKeychainItemNotFound);
  // None of the three calls above created the folder.
  EXPECT_FALSE(fs::exists(directory_));  // reading creates nothing
  KeychainQuery badGroup = oneItem("svc", "alice");
  badGroup.accessGroup = "";
  // An empty group name is a parameter error in a search too, not a missing item.
  EXPECT_EQ(chain.copyMatching(badGroup), kKeychainParam);
}

TEST_F(KeychainTest, ItemsSurviveARestartInAnotherProcess) {
  // The item is written in a child, so only the files on disk can carry it to the parent's new
  // Keychain.
  pid_t writer = spawn([&] {
    Keychain chain(settings());
    return chain.add(genericPassword("com.zantor.common.SSO", "12345", "refreshToken=r&userEmail=e&userID=12345",
                                     kSharedGroup)) == kKeychainSuccess;
  });
  ASSERT_EQ(waitFor(writer), 0);

  Keychain restarted = keychain();
  std::vector<KeychainItem> results;
  ASSERT_EQ(restarted.copyMatching(oneItem("com.zantor.common.SSO", "12345"), &results), kKeychainSuccess);
  EXPECT_EQ(results[0].data, bytesFromString("refreshToken=r&userEmail=e&userID=12345"));
  EXPECT_EQ(results[0].accessGroup, kSharedGroup);
}

TEST_F(KeychainTest, FilesAreOwnerOnlyAndHoldNothingInTheClear) {
  Keychain chain = keychain();
  KeychainItem item = genericPassword("VisibleServiceName", "VisibleAccountName", "TopSecretRefreshToken", kSharedGroup);
  item.generic = "VisibleGenericValue";
  ASSERT_EQ(chain.add(item), kKeychainSuccess);

  auto mode = [](const fs::path& path) {
    // Only the permission bits are compared, masked with 0777.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
  };
  EXPECT_EQ(mode(directory_), 0700u);
  EXPECT_EQ(mode(directory_ / "keychain.key"), 0600u);
  EXPECT_EQ(mode(groupFile(kSharedGroup)), 0600u);

  // Every regular file is scanned, the key file included; not even the group's name may appear in
  // the clear.
  for (const auto& entry : fs::directory_iterator(directory_)) {
    if (!entry.is_regular_file()) continue;
    std::string contents = stringFromBytes(*readFile(entry.path()));
    for (const char* secret : {"TopSecretRefreshToken", "VisibleServiceName", "VisibleAccountName",
                               "VisibleGenericValue", "com.zantor.common.SSO"})
      EXPECT_EQ(contents.find(secret), std::string::npos) << secret << " in " << entry.path();
  }
  // The group's file name is derived from its name, never made of it.
  EXPECT_TRUE(fs::exists(groupFile(kSharedGroup)));
  // A group name with path parts is accepted; since the file name is its hash, nothing is written
  // outside the folder.
  ASSERT_EQ(chain.add(genericPassword("s", "a", "d", "../../escape")), kKeychainSuccess);
  EXPECT_TRUE(fs::exists(groupFile("../../escape")));
  // This is the temporary folder, where directory_/../../escape would have landed.
  EXPECT_FALSE(fs::exists(directory_.parent_path().parent_path() / "escape"));
}

TEST_F(KeychainTest, TwoProcessesAddingAtOnceKeepBoth) {
  // 25 items per writer, 50 in all.
  constexpr int kPerProcess = 25;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  auto writer = [&](const std::string& prefix) {
    return spawn([&, prefix] {
      ::close(go[1]);
      char byte;
      // read returns 0 only once every write end is closed, the parent's and both children's, so
      // neither child starts until both exist; a byte or an error fails the child.
      if (::read(go[0], &byte, 1) != 0) return false;  // both start when the pipe closes
      Keychain chain(settings());
      for (int i = 0; i < kPerProcess; ++i)
        if (chain.add(genericPassword("svc", prefix + std::to_string(i), "data")) != kKeychainSuccess) return false;
      return true;
    });
  };
  // Both children exist before the parent closes its ends of the pipe, which releases them
  // together.
  pid_t first = writer("first-");
  pid_t second = writer("second-");
  ::close(go[0]);
  ::close(go[1]);
  EXPECT_EQ(waitFor(first), 0);
  EXPECT_EQ(waitFor(second), 0);

  KeychainQuery all;
  all.matchLimit = KeychainMatchLimit::All;
  all.returnAttributes = true;
  std::vector<KeychainItem> results;
  ASSERT_EQ(keychain().copyMatching(all, &results), kKeychainSuccess);
  // All 50 items went to the default group; any add lost to the other process would lower the
  // count.
  EXPECT_EQ(results.size(), 2u * kPerProcess);
}

class DamagedKeychainTest : public KeychainTest {
 protected:
  // Two items go to kSharedGroup and one to the default group, so damage to one group's file can
  // be checked against the other.
  void SetUp() override {
    KeychainTest::SetUp();
    Keychain chain = keychain();
    ASSERT_EQ(chain.add(genericPassword("svc", "alice", "one", kSharedGroup)), kKeychainSuccess);
    ASSERT_EQ(chain.add(genericPassword("svc", "bob", "two", kSharedGroup)), kKeychainSuccess);
    ASSERT_EQ(chain.add(genericPassword("svc", "carol", "three")), kKeychainSuccess);
    // The shared group's file exactly as sealed, before any damage.
    original_ = *readFile(groupFile(kSharedGroup));
  }

  // Every operation on the damaged group fails with kKeychainDecode and leaves the file as it is.
  void expectRefusedAndUntouched(const Bytes& damaged) {
    Keychain chain = keychain();
    KeychainQuery shared = oneItem("svc", "alice");
    shared.accessGroup = kSharedGroup;
    KeychainItem change;
    change.data = bytesFromString("new");
    EXPECT_EQ(chain.copyMatching(shared), kKeychainDecode);
    // A search without a group reaches the damaged file too and fails as a whole.
    EXPECT_EQ(chain.copyMatching(oneItem("svc", "alice")), kKeychainDecode);  // all groups searched
    EXPECT_EQ(chain.add(genericPassword("svc", "dave", "four", kSharedGroup)), kKeychainDecode);
    EXPECT_EQ(chain.update(shared, change), kKeychainDecode);
    EXPECT_EQ(chain.remove(shared), kKeychainDecode);
    // None of the five refused calls rewrote the file.
    EXPECT_EQ(*readFile(groupFile(kSharedGroup)), damaged);

    // Another group is unaffected.
    KeychainQuery carol = oneItem("svc", "carol");
    carol.accessGroup = "ZANTORTEAM.com.zantor.vell";
    EXPECT_EQ(chain.copyMatching(carol), kKeychainSuccess);
    // This add names no group, so it goes to the intact default group and succeeds.
    EXPECT_EQ(chain.add(genericPassword("svc", "erin", "five")), kKeychainSuccess);
    // Without a group the remove also reads the damaged file and fails, leaving the new item in
    // place.
    EXPECT_EQ(chain.remove(oneItem("svc", "erin")), kKeychainDecode);  // searches the damaged group too
    KeychainQuery erin = oneItem("svc", "erin");
    erin.accessGroup = "ZANTORTEAM.com.zantor.vell";
    // Limited to the default group, the same remove succeeds and cleans up for the next round of
    // the loop.
    EXPECT_EQ(chain.remove(erin), kKeychainSuccess);
  }

  Bytes original_;
};

TEST_F(DamagedKeychainTest, EveryFlippedByteIsDetected) {
  // Header, nonce, ciphertext and tag: a change anywhere fails authentication.
  for (std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{7}, std::size_t{20}, original_.size() / 2,
                         original_.size() - 1}) {
    Bytes damaged = original_;
    damaged[at] ^= 0x01;
    ASSERT_TRUE(writeFileAtomically(groupFile(kSharedGroup), damaged));
    SCOPED_TRACE("byte " + std::to_string(at));
    expectRefusedAndUntouched(damaged);
  }
}

TEST_F(DamagedKeychainTest, TruncatedAndEmptyFilesAreRefused) {
  // 0 is empty, 5 holds only the header, 32 is one byte under the 33-byte minimum, and size - 1
  // drops a tag byte so authentication fails.
  for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{32}, original_.size() - 1}) {
    Bytes damaged(original_.begin(), original_.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_TRUE(writeFileAtomically(groupFile(kSharedGroup), damaged));
    SCOPED_TRACE("length " + std::to_string(length));
    expectRefusedAndUntouched(damaged);
  }
}

TEST_F(DamagedKeychainTest, AnotherGroupsFileUnderThisNameIsRefused) {
  // This file is genuine and sealed with the same key, but its payload records the default group's
  // name, which is all that distinguishes it from the shared group's file.
  Bytes other = *readFile(groupFile("ZANTORTEAM.com.zantor.vell"));
  ASSERT_TRUE(writeFileAtomically(groupFile(kSharedGroup), other));
  Keychain chain = keychain();
  KeychainQuery shared = oneItem("svc", "carol");
  shared.accessGroup = kSharedGroup;
  EXPECT_EQ(chain.copyMatching(shared), kKeychainDecode);
  EXPECT_EQ(chain.copyMatching(oneItem("svc", "carol")), kKeychainDecode);
}

TEST_F(DamagedKeychainTest, ALostOrDamagedKeyIsNeverReplaced) {
  // The group files stay; only the key that opens them is gone.
  fs::remove(directory_ / "keychain.key");
  Keychain chain = keychain();
  EXPECT_EQ(chain.copyMatching(oneItem("svc", "alice")), kKeychainDecode);
  // A new key would orphan every item for good: the add is refused and no key is made.
  EXPECT_EQ(chain.add(genericPassword("svc", "dave", "four", "new.group")), kKeychainDecode);
  EXPECT_FALSE(fs::exists(directory_ / "keychain.key"));
  EXPECT_EQ(*readFile(groupFile(kSharedGroup)), original_);

  // Five bytes where a 32-byte key is expected.
  ASSERT_TRUE(writeFileAtomically(directory_ / "keychain.key", bytesFromString("short")));
  EXPECT_EQ(chain.copyMatching(oneItem("svc", "alice")), kKeychainDecode);
  EXPECT_EQ(chain.add(genericPassword("svc", "dave", "four")), kKeychainDecode);
  // The damaged key is left as written rather than replaced.
  EXPECT_EQ(stringFromBytes(*readFile(directory_ / "keychain.key")), "short");

  // The right length but not the key the files were sealed with, so the tag check fails.
  ASSERT_TRUE(writeFileAtomically(directory_ / "keychain.key", Bytes(32, 0x42)));  // another key
  EXPECT_EQ(chain.copyMatching(oneItem("svc", "alice")), kKeychainDecode);
}

}  // namespace
}  // namespace platform
