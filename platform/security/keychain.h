// The keychain: generic-password items kept encrypted on disk, one file per access group.
//
// Items are added, found, updated and deleted with typed queries, and every operation answers with
// one of the status codes below. Storage (see keychain_file.h): the folder of KeychainSettings holds
// one owner-only file per access group, named by the SHA-256 of the group's name, encrypted with
// AES-256-GCM under a random key kept in its own owner-only file beside them. Every change takes an
// exclusive lock on the folder's lock file, re-reads the group's file, changes it and replaces it
// atomically, so writers in different processes never lose each other's items. A file that cannot be
// decrypted or read is reported as kKeychainDecode and is never overwritten.
//
// Access groups are names, not a boundary: every program of the user may use every group.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/bytes.h"

namespace platform {

using KeychainStatus = std::int32_t;
inline constexpr KeychainStatus kKeychainSuccess = 0;
inline constexpr KeychainStatus kKeychainItemNotFound = -25300;
inline constexpr KeychainStatus kKeychainDuplicateItem = -25299;
inline constexpr KeychainStatus kKeychainParam = -50;
// A keychain file or its key cannot be decrypted or parsed (damaged, tampered with, or another key).
inline constexpr KeychainStatus kKeychainDecode = -26275;
// The file system refused a read or write.
inline constexpr KeychainStatus kKeychainIO = -36;
// Named for callers that tell it apart; this keychain never asks for authentication.
inline constexpr KeychainStatus kKeychainAuthFailed = -25293;

enum class KeychainItemClass { GenericPassword };

// When an item may be read. Recorded and matched; on this platform every item is always readable.
enum class KeychainAccessibility : std::uint8_t {
  WhenUnlocked = 1,
  AfterFirstUnlock = 2,
  Always = 3,
  WhenPasscodeSetThisDeviceOnly = 4,
  WhenUnlockedThisDeviceOnly = 5,
  AfterFirstUnlockThisDeviceOnly = 6,
  AlwaysThisDeviceOnly = 7,
};

enum class KeychainMatchLimit { One, All };

// An item's attributes and data. As an item to add, absent service and account mean "", an absent
// access group the default group, an absent accessibility WhenUnlocked. As the changes of an update,
// absent fields stay as they are. As a result, service, account, access group and accessibility are
// always present (when attributes were asked for), and data when it was asked for and the item has
// some.
struct KeychainItem {
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<std::string> accessGroup;
  std::optional<KeychainAccessibility> accessible;
  std::optional<std::string> generic;  // the generic attribute: free-form bytes
  std::optional<Bytes> data;           // the secret

  bool operator==(const KeychainItem&) const = default;
};

// Which items an operation concerns: every present attribute must be equal. Without an access group
// every group is searched.
struct KeychainQuery {
  KeychainItemClass itemClass = KeychainItemClass::GenericPassword;
  std::optional<std::string> service;
  std::optional<std::string> account;
  std::optional<std::string> accessGroup;
  std::optional<KeychainAccessibility> accessible;
  std::optional<std::string> generic;
  // For copyMatching only.
  KeychainMatchLimit matchLimit = KeychainMatchLimit::One;
  bool returnAttributes = false;
  bool returnData = false;
};

// The access group of items added without one. Its part before the first "." stands for the
// program's team prefix.
inline constexpr const char* kDefaultKeychainAccessGroup = "ZANTORTEAM.com.zantor.vell";

struct KeychainSettings {
  std::filesystem::path directory;
  std::string defaultAccessGroup = kDefaultKeychainAccessGroup;

  // VELL_KEYCHAIN_DIR (default ~/.local/share/vell/Keychains) and VELL_KEYCHAIN_ACCESS_GROUP (default
  // kDefaultKeychainAccessGroup).
  static KeychainSettings fromEnvironment();
};

class Keychain {
 public:
  explicit Keychain(KeychainSettings settings);

  // The process's keychain, made from the environment on first use unless a test set one.
  static std::shared_ptr<Keychain> shared();
  // Replaces the process's keychain (tests); nullptr makes the next shared() read the environment.
  static void setShared(std::shared_ptr<Keychain> keychain);

  const KeychainSettings& settings() const { return settings_; }

  // Adds an item. kKeychainDuplicateItem when its group already holds an item with the same service
  // and account. `stored`, when given, receives the item as stored, attributes and data.
  KeychainStatus add(const KeychainItem& item, KeychainItem* stored = nullptr);

  // Finds the matching items, in the order of their groups' names and, within a group, the order
  // they were added. Each result carries the attributes and/or the data as asked; with neither, the
  // results stay empty. kKeychainItemNotFound when nothing matches.
  KeychainStatus copyMatching(const KeychainQuery& query, std::vector<KeychainItem>* results = nullptr);

  // Applies `changes` to every matching item. kKeychainItemNotFound when nothing matches;
  // kKeychainDuplicateItem, changing nothing, when two items of a group would get the same service and
  // account; kKeychainParam when `changes` changes nothing or would move an item to another group.
  KeychainStatus update(const KeychainQuery& query, const KeychainItem& changes);

  // Deletes every matching item. kKeychainItemNotFound when nothing matches.
  KeychainStatus remove(const KeychainQuery& query);

 private:
  KeychainSettings settings_;
};

}  // namespace platform
