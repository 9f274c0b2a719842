/*
 * Exercises SSOKeychain against a file-backed test keychain supplied by the KeychainTest fixture.
 * It covers how the shared access group is found through a probe item, how identity items are
 * written, refused, listed and rewritten, optional data kept per user id or for all, and the
 * generated device identifier with its copy in user defaults. Foreign items are added straight
 * into the shared group through the raw keychain, and allItems reads back what was actually
 * stored, so each test checks keychain state and not only return values. One test runs several
 * threads at once against a fresh keychain each round.
 */
#include "SSOAuth/SSOKeychain.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "SSOAuth/SSOError.h"
#include "SSOAuth/SSOPasscodeStatus.h"
#include "SSOAuth/tests/SSOTestSupport.h"
#include "platform/base/file_io.h"
#include "platform/base/notification_center.h"
#include "platform/base/user_defaults.h"
#include "platform/security/digest.h"
#include "platform/base/vendor_identifier.h"

namespace {

using ssotest::bytes;
using ssotest::text;

// Expected shared access group: SSOKeychain's answers are compared with it, addForeignItem writes
// into it, and the lowercase hex of its SHA-256 digest names the group's keychain file in the
// damaged-file test.
constexpr const char* kSharedGroup = "ZANTORTEAM.com.zantor.common.SSO";

// The helpers use ASSERT inside void methods, so a failure there returns from the helper and the
// calling test goes on with whatever state the keychain is in.
class SSOKeychainTest : public ssotest::KeychainTest {
 protected:
  // An item written by another program straight into the shared group.
  void addForeignItem(const std::string& service, const std::string& account, std::optional<platform::Bytes> data,
                      platform::KeychainAccessibility accessible = platform::KeychainAccessibility::AfterFirstUnlockThisDeviceOnly) {
    // Built by hand and added through keychain() so group, accessibility and data are exactly what
    // the test chooses, including contents SSOKeychain itself would not write.
    platform::KeychainItem item;
    item.service = service;
    item.account = account;
    item.accessGroup = kSharedGroup;
    item.accessible = accessible;
    // nullopt stores an item with no data at all, which the no-data case relies on.
    item.data = std::move(data);
    ASSERT_EQ(keychain().add(item), platform::kKeychainSuccess);
  }

  void write(const SSOIdentityPrivate& identity) {
    std::optional<platform::Error> error;
    // error is only dereferenced inside the failure message, which gtest evaluates only when the
    // assertion fails, so this relies on writeIdentity setting error whenever it returns false.
    ASSERT_TRUE(SSOKeychain::writeIdentity(identity, error)) << error->description();
  }

  SSOIdentityMap list() {
    std::optional<platform::Error> error;
    auto identities = SSOKeychain::identitiesForConfiguration(configuration_, error);
    // EXPECT rather than ASSERT because the helper returns a value; on failure the test carries on
    // with an empty map.
    EXPECT_TRUE(identities) << error->description();
    return identities.value_or(SSOIdentityMap{});
  }
};

// After the first lookup exactly one probe item exists, stored in the default group with Always
// accessibility, while the group reported is the shared one.
TEST_F(SSOKeychainTest, TheSharedGroupComesFromTheProbeOfTheDefaultGroup) {
  EXPECT_EQ(SSOKeychain::accessGroup(), kSharedGroup);
  auto probes = allItems(std::string(kSSOAppIdentifierPrefixServiceName));
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].accessGroup, platform::kDefaultKeychainAccessGroup);
  EXPECT_EQ(probes[0].accessible, platform::KeychainAccessibility::Always);
  // The next lookups find the probe instead of adding another.
  SSOKeychain::resetAccessGroupCache();
  EXPECT_EQ(SSOKeychain::sharedAccessGroup(), kSharedGroup);
  EXPECT_EQ(allItems(std::string(kSSOAppIdentifierPrefixServiceName)).size(), 1u);
}

// The same user id written twice gives one item holding the latest fields, form-encoded in key
// order with @ escaped as %40.
TEST_F(SSOKeychainTest, WritingAnIdentityAgainUpdatesItsOneItem) {
  write(*signedIn("u1", "a@zmail.com", "first"));
  write(*signedIn("u1", "a@zmail.com", "second"));
  auto items = allItems(std::string(kSSOKeychainServiceName));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(text(*items[0].data), "refreshToken=second&userEmail=a%40zmail.com&userID=u1");
  EXPECT_EQ(items[0].accessGroup, kSharedGroup);
}

// An empty refresh token is refused with code -201 in the SSO domain, and nothing reaches the
// keychain.
TEST_F(SSOKeychainTest, AnIdentityWithoutTokensIsRefused) {
  std::optional<platform::Error> error;
  EXPECT_FALSE(SSOKeychain::writeIdentity(*signedIn("u1", "a@zmail.com", ""), error));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(kSSOErrorDomain, -201));
  EXPECT_EQ(*platform::infoValue<std::string>(error->userInfo(), kSSOErrorDebugDescriptionKey),
            "Attempted to write an identity with no auth token.");
  EXPECT_TRUE(allItems(std::string(kSSOKeychainServiceName)).empty());
}

// With no identity items, listing yields no map at all and an error, not an empty map.
TEST_F(SSOKeychainTest, ListingWithoutIdentitiesFailsWithNotFound) {
  std::optional<platform::Error> error;
  EXPECT_FALSE(SSOKeychain::identitiesForConfiguration(configuration_, error));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(kSSOErrorKeychainDomain, -25300));
}

// Four raw items (invalid UTF-8, no data, a bad percent escape, non-text bytes) sit between two
// good ones; listing must still succeed and return both good identities.
TEST_F(SSOKeychainTest, DamagedItemsAreSkippedAndTheOthersStillRead) {
  write(*signedIn("u1", "a@zmail.com", "rt1"));
  addForeignItem(kSSOKeychainServiceName, "bad-utf8", bytes("refreshToken=x&userEmail=\xff\xfe&userID=bad"));
  addForeignItem(kSSOKeychainServiceName, "no-data", std::nullopt);
  addForeignItem(kSSOKeychainServiceName, "bad-escape", bytes("refreshToken=%zz&userEmail=b%40x&userID=u9"));
  addForeignItem(kSSOKeychainServiceName, "garbage", platform::Bytes{0x00, 0x01, 0x02, 0xff});
  write(*signedIn("u2", "b@zmail.com", "rt2"));

  auto identities = list();
  ASSERT_EQ(identities.count("u1"), 1u);
  ASSERT_EQ(identities.count("u2"), 1u);
  EXPECT_TRUE(identities.at("u1")->hasValidAuth());
  EXPECT_TRUE(identities.at("u2")->hasValidAuth());
  // u2 was the sixth item stored (u1, four raw items, then u2), so index 5 counts from zero over
  // all six, damaged ones included.
  EXPECT_EQ(identities.at("u2")->displayIndex(), 5);  // keychain order counts every item
  // An item whose form lacks a usable field loads without credentials.
  for (const auto& [userID, identity] : identities) {
    // Only entries other than u1 and u2 are checked, so a damaged item may either be dropped or
    // appear under whatever id it yielded, as long as it carries no valid auth.
    if (userID != "u1" && userID != "u2") {
      EXPECT_FALSE(identity->hasValidAuth()) << userID;
    }
  }
}

// Both the identity item and its fullName optional-data item start as Always; listing reads them
// and leaves every non-probe item AfterFirstUnlockThisDeviceOnly.
TEST_F(SSOKeychainTest, ItemsMetWithAnotherAccessibilityAreRewritten) {
  addForeignItem(kSSOKeychainServiceName, "u1", bytes("refreshToken=rt&userEmail=a%40zmail.com&userID=u1"),
                 platform::KeychainAccessibility::Always);
  addForeignItem(SSOKeychain::optionalDataServiceNameForKey("fullName"), "u1", bytes("Ada"),
                 platform::KeychainAccessibility::Always);
  auto identities = list();
  ASSERT_EQ(identities.size(), 1u);
  EXPECT_EQ(identities.at("u1")->userFullName(), "Ada");
  for (const auto& item : allItems()) {
    // The probe is skipped because it keeps Always accessibility, as the first test checks.
    if (item.service == kSSOAppIdentifierPrefixServiceName) continue;
    EXPECT_EQ(item.accessible, platform::KeychainAccessibility::AfterFirstUnlockThisDeviceOnly) << *item.service;
  }
}

// The same key is set once for the identity and once with nullptr; reading each back gets its own
// value, so neither overwrites the other.
TEST_F(SSOKeychainTest, OptionalDataBelongsToTheUserIDOrToAll) {
  auto identity = signedIn("u1", "a@zmail.com", "rt");
  std::optional<platform::Error> error;
  ASSERT_TRUE(SSOKeychain::setOptionalData(bytes("mine"), "lastUsed", identity.get(), error));
  ASSERT_TRUE(SSOKeychain::setOptionalData(bytes("everyone's"), "lastUsed", nullptr, error));
  EXPECT_EQ(SSOKeychain::optionalDataForKey("lastUsed", identity.get()), bytes("mine"));
  EXPECT_EQ(SSOKeychain::optionalDataForKey("lastUsed", nullptr), bytes("everyone's"));
  // Both entries share the one service named for the key and differ only in account: the user id
  // or All.
  auto items = allItems(std::string("com.zantor.sso.optional.1.lastUsed"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE((items[0].account == "u1" && items[1].account == "All") ||
              (items[0].account == "All" && items[1].account == "u1"));

  // Removing the All entry leaves the per-user entry for the same key untouched.
  SSOKeychain::removeOptionalDataForKey("lastUsed", nullptr);
  EXPECT_FALSE(SSOKeychain::optionalDataForKey("lastUsed", nullptr));
  EXPECT_TRUE(SSOKeychain::optionalDataForKey("lastUsed", identity.get()));
}

// Removal for an identity deletes that user's items under every optional-data service, whatever
// number the service name carries, and keeps other services and other accounts.
TEST_F(SSOKeychainTest, RemovingAllOptionalDataSparesOtherAccounts) {
  auto identity = signedIn("u1", "a@zmail.com", "rt");
  addForeignItem("com.zantor.sso.optional.1.fullName", "u1", bytes("Ada"));
  addForeignItem("com.zantor.sso.optional.2.otherAppKey", "u1", bytes("x"));
  addForeignItem("com.zantor.other.service", "u1", bytes("kept"));
  addForeignItem("com.zantor.sso.optional.1.fullName", "u2", bytes("Bo"));
  SSOKeychain::removeAllOptionalDataForIdentity(identity.get());
  std::vector<std::string> left;
  for (const auto& item : allItems()) {
    // service/account pairs are sorted so the comparison does not depend on keychain order.
    if (item.service != kSSOAppIdentifierPrefixServiceName) left.push_back(*item.service + "/" + *item.account);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"com.zantor.other.service/u1", "com.zantor.sso.optional.1.fullName/u2"}));
}

// The identifier equals the vendor identifier, is stored as one item, is mirrored into user
// defaults, and is deleted only when the last stored identity is removed.
TEST_F(SSOKeychainTest, TheDeviceIdentifierIsTheVendorsUntilTheLastIdentityGoes) {
  auto vendor = platform::vendorIdentifier();
  ASSERT_TRUE(vendor);
  EXPECT_EQ(SSOKeychain::generatedDeviceIdentifier(), *vendor);
  EXPECT_EQ(allItems(std::string(kSSOGeneratedDeviceIdentifierServiceName)).size(), 1u);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(kSSOGeneratedDeviceIdentifierDefaultsKey),
            *vendor);

  auto first = signedIn("u1", "a@zmail.com", "rt1");
  auto second = signedIn("u2", "b@zmail.com", "rt2");
  write(*first);
  write(*second);
  std::optional<platform::Error> error;
  ASSERT_TRUE(SSOKeychain::removeIdentity(*first, error));
  // u2 is still stored, so the identifier item remains.
  EXPECT_EQ(allItems(std::string(kSSOGeneratedDeviceIdentifierServiceName)).size(), 1u);
  ASSERT_TRUE(SSOKeychain::removeIdentity(*second, error));
  EXPECT_TRUE(allItems(std::string(kSSOGeneratedDeviceIdentifierServiceName)).empty());
  // Removing it again reports the keychain's not-found.
  EXPECT_FALSE(SSOKeychain::removeIdentity(*second, error));
  EXPECT_TRUE(error->is(kSSOErrorKeychainDomain, -25300));
  // The next request makes it again.
  EXPECT_EQ(SSOKeychain::generatedDeviceIdentifier(), *vendor);
  EXPECT_EQ(allItems(std::string(kSSOGeneratedDeviceIdentifierServiceName)).size(), 1u);
}

// Each user-defaults change notification counts as one write of the copy.
TEST_F(SSOKeychainTest, TheDefaultsCopyOfTheDeviceIdentifierIsWrittenOnlyWhenItDiffers) {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  int writes = 0;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto token = center.addObserver(platform::kUserDefaultsDidChangeNotification, nullptr, nullptr,
                                  [&](const platform::Notification&) { ++writes; });
  const auto identifier = SSOKeychain::generatedDeviceIdentifier();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SSOKeychain::generatedDeviceIdentifier(), identifier);
  // Four calls produce one write: the first stores the copy, the next three find it equal and skip
  // the write.
  EXPECT_EQ(writes, 1);
  // A copy that went stale (another program wrote it) is put right.
  ASSERT_TRUE(defaults->setObject(platform::PropertyList(std::string("stale")), kSSOGeneratedDeviceIdentifierDefaultsKey));
  EXPECT_EQ(SSOKeychain::generatedDeviceIdentifier(), identifier);
  center.removeObserver(token);
  // 3 = the first call's write, the test's own setObject of "stale", and the write that put the
  // identifier back.
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(defaults->stringForKey(kSSOGeneratedDeviceIdentifierDefaultsKey), identifier);
}

TEST_F(SSOKeychainTest, AnUnreadableKeychainFallsBackToTheDefaultsCopy) {
  // This call creates the shared group's keychain file that is damaged below.
  ASSERT_FALSE(SSOKeychain::generatedDeviceIdentifier().empty());
  ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->setObject(platform::PropertyList(std::string("from-defaults")),
                                                                        kSSOGeneratedDeviceIdentifierDefaultsKey));
  // Another program left the shared group's file damaged.
  const auto file = folder_.path() / "keychains" /
                    (platform::lowercaseHex(platform::sha256(std::string(kSharedGroup))) + ".keychain");
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string damaged = "damaged";
  ASSERT_TRUE(platform::writeFileAtomically(file, bytes(damaged)));

  // With the file undecodable, the identifier comes from the defaults copy and the file is left as
  // it was.
  EXPECT_EQ(SSOKeychain::generatedDeviceIdentifier(), "from-defaults");
  EXPECT_EQ(text(*platform::readFile(file)), damaged) << "nothing is written over it";
  std::optional<platform::Error> error;
  EXPECT_FALSE(SSOKeychain::identitiesForConfiguration(configuration_, error));
  // Listing reports the decode failure in the keychain error domain instead of treating the group
  // as empty.
  EXPECT_TRUE(error->is(kSSOErrorKeychainDomain, platform::kKeychainDecode));
}

TEST_F(SSOKeychainTest, AnEmptyDeviceIdentifierItemCountsAsMissing) {
  // Resolves the shared group first, so the probe is in place before the empty item is added into
  // it.
  ASSERT_TRUE(SSOKeychain::accessGroup());
  addForeignItem(kSSOGeneratedDeviceIdentifierServiceName, kSSOGeneratedDeviceIdentifierAccount, bytes(""));
  // An item with empty data counts as missing, so a new non-empty identifier is made and the
  // single item ends up holding it.
  auto identifier = SSOKeychain::generatedDeviceIdentifier();
  EXPECT_FALSE(identifier.empty());
  auto items = allItems(std::string(kSSOGeneratedDeviceIdentifierServiceName));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(text(*items[0].data), identifier);
}

// Programs started at once each find an item missing and add it; the adds after the first meet the
// item another program added. Each still gets what it asked for: the shared group, through the
// probe another program added, and its write, made as an update of the item another program added.
TEST_F(SSOKeychainTest, ProgramsAddingTheSameMissingItemsAtOnceAllSucceed) {
  // 25 rounds of 4 threads; each round uses a new keychain folder, so every round starts with
  // neither probe nor race item.
  constexpr int kRounds = 25;
  constexpr int kPrograms = 4;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    platform::Keychain::setShared(std::make_shared<platform::Keychain>(
        platform::KeychainSettings{folder_ / ("race-" + std::to_string(round)), platform::kDefaultKeychainAccessGroup}));
    // Without the reset, a group cached in an earlier round would skip the probe step that the
    // threads are meant to race on.
    SSOKeychain::resetAccessGroupCache();
    std::vector<std::optional<std::string>> groups(kPrograms);
    // Slots start at kKeychainIO so a thread that never stores its result fails the check below.
    std::vector<platform::KeychainStatus> writes(kPrograms, platform::kKeychainIO);
    // The latch releases all four threads together, so their lookups and adds overlap.
    std::latch start(kPrograms);
    std::vector<std::thread> programs;
    for (int i = 0; i < kPrograms; ++i) {
      programs.emplace_back([&, i] {
        start.arrive_and_wait();
        groups[i] = SSOSharedKeychain::sharedAccessGroup();
        writes[i] = SSOSharedKeychain::writeItem({"acct", "com.zantor.sso.race", bytes("from " + std::to_string(i))});
      });
    }
    for (auto& program : programs) program.join();
    for (int i = 0; i < kPrograms; ++i) {
      EXPECT_EQ(groups[i], kSharedGroup) << "program " << i;
      EXPECT_EQ(writes[i], platform::kKeychainSuccess) << "program " << i;
    }
    // One probe and one race item remain: the adds that came second did not create duplicates.
    EXPECT_EQ(allItems(std::string(kSSOAppIdentifierPrefixServiceName)).size(), 1u);
    const auto written = allItems(std::string("com.zantor.sso.race"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].accessGroup, kSharedGroup);
  }
}

// The state starts unset; setting it a second time replaces the first value instead of failing on
// the existing item.
TEST_F(SSOKeychainTest, TheAdviceStateIsKeptForAllPrograms) {
  EXPECT_FALSE(SSOKeychain::authAdviceState());
  std::optional<platform::Error> error;
  ASSERT_TRUE(SSOKeychain::setAuthAdviceState("state-1", error));
  ASSERT_TRUE(SSOKeychain::setAuthAdviceState("state-2", error));
  EXPECT_EQ(SSOKeychain::authAdviceState(), "state-2");
}

TEST_F(SSOKeychainTest, APasscodeProbeLeftBehindIsRemovedAndReportedUnchecked) {
  EXPECT_EQ(SSOPasscodeStatus::passcodeStatus(), "YES");  // this keychain accepts the probe
  platform::KeychainItem leftover;
  leftover.service = "SSOPasscodeStatus_KeychainService";
  leftover.account = "SSOPasscodeStatus_KeychainAccount";
  ASSERT_EQ(keychain().add(leftover), platform::kKeychainSuccess);
  // A probe item already present makes the check report UNCHECKED; the leftover is removed, so the
  // next check gives YES again.
  EXPECT_EQ(SSOPasscodeStatus::passcodeStatus(), "UNCHECKED");
  EXPECT_EQ(SSOPasscodeStatus::passcodeStatus(), "YES");
  EXPECT_EQ(SSOPasscodeStatus::passcodeStatusString(2), "NO");
}

}  // namespace
