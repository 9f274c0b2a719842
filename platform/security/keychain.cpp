#include "platform/security/keychain.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/process_info.h"
#include "platform/base/random.h"
#include "platform/base/settings.h"
#include "platform/security/digest.h"
#include "platform/security/keychain_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using keychain_file::GroupContents;
using keychain_file::Key;

constexpr const char* kKeyFileName = "keychain.key";
constexpr const char* kLockFileName = "keychain.lock";
constexpr const char* kGroupFileExtension = ".keychain";

// A group's file name: the SHA-256 of its name in hex, so that no name can form a path.
std::string groupFileName(const std::string& group) { return lowercaseHex(sha256(group)) + kGroupFileExtension; }

bool isGroupFileName(const std::string& name) {
  const std::string extension = kGroupFileExtension;
  if (name.size() != 64 + extension.size() || !name.ends_with(extension)) return false;
  return std::all_of(name.begin(), name.begin() + 64, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The keychain's key, read from its file at most once per operation, and wiped afterwards.
class KeyHolder {
 public:
  explicit KeyHolder(fs::path directory) : path_(std::move(directory) / kKeyFileName) {}
  ~KeyHolder() { OPENSSL_cleanse(key_.data(), key_.size()); }
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;

  // The key, or the status that prevents reading it: kKeychainDecode when the file is missing or not
  // a key (existing group files cannot be opened without it).
  KeychainStatus load(const Key*& key) {
    if (state_ == State::Unread) state_ = read();
    switch (state_) {
      case State::Loaded: key = &key_; return kKeychainSuccess;
      case State::Failed: return kKeychainIO;
      default: return kKeychainDecode;
    }
  }

  bool missing() {
    if (state_ == State::Unread) state_ = read();
    return state_ == State::Missing;
  }

  // Makes a new random key file. Only under the folder's lock, and only while no group file exists,
  // so two writers never make two keys and no existing item is orphaned.
  KeychainStatus create() {
    secureRandomBytes(key_.data(), key_.size());
    Bytes bytes(key_.begin(), key_.end());
    auto created = createFileExclusively(path_, bytes, 0600);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (!created) return kKeychainIO;
    // The key must reach the disk before any file encrypted with it does.
    if (!syncPath(path_) || !syncPath(path_.parent_path())) return kKeychainIO;
    state_ = State::Loaded;
    return kKeychainSuccess;
  }

 private:
  enum class State { Unread, Loaded, Missing, Malformed, Failed };

  static bool syncPath(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
  }

  State read() {
    auto bytes = readFile(path_);
    if (!bytes) return bytes.error().is(kPosixErrorDomain, ENOENT) ? State::Missing : State::Failed;
    State state = State::Malformed;
    if (bytes->size() == key_.size()) {
      std::copy(bytes->begin(), bytes->end(), key_.begin());
      state = State::Loaded;
    }
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return state;
  }

  fs::path path_;
  Key key_{};
  State state_ = State::Unread;
};

bool attributeMatches(const std::optional<std::string>& wanted, const std::optional<std::string>& actual) {
  return !wanted || wanted == actual;
}

bool matches(const KeychainQuery& query, const KeychainItem& item) {
  return attributeMatches(query.service, item.service) && attributeMatches(query.account, item.account) &&
         attributeMatches(query.generic, item.generic) && (!query.accessible || query.accessible == item.accessible);
}

bool hasEmptyGroup(const std::optional<std::string>& group) { return group && group->empty(); }

// The items of one group's file, and where they came from.
struct GroupFile {
  fs::path path;
  GroupContents contents;
};

// Reads and checks every group file that `group` names (all files when it names none). A file that
// is absent counts as an empty group. With no key, existing files cannot be read.
class GroupReader {
 public:
  GroupReader(const fs::path& directory, KeyHolder& key) : directory_(directory), key_(key) {}

  KeychainStatus read(const std::optional<std::string>& group, std::vector<GroupFile>& files) {
    if (group) {
      GroupFile file{directory_ / groupFileName(*group), {*group, {}}};
      KeychainStatus status = readOne(file, group);
      if (status == kKeychainSuccess) files.push_back(std::move(file));
      return status;
    }
    std::error_code error;
    fs::directory_iterator it(directory_, error);
    if (error) return error == std::errc::no_such_file_or_directory ? kKeychainSuccess : kKeychainIO;
    std::vector<fs::path> paths;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) return kKeychainIO;
      if (isGroupFileName(it->path().filename().string())) paths.push_back(it->path());
    }
    if (error) return kKeychainIO;
    for (const auto& path : paths) {
      GroupFile file{path, {}};
      KeychainStatus status = readOne(file, std::nullopt);
      if (status != kKeychainSuccess) return status;
      if (!file.contents.accessGroup.empty()) files.push_back(std::move(file));  // empty: vanished meanwhile
    }
    std::sort(files.begin(), files.end(),
              [](const GroupFile& a, const GroupFile& b) { return a.contents.accessGroup < b.contents.accessGroup; });
    return kKeychainSuccess;
  }

 private:
  KeychainStatus readOne(GroupFile& file, const std::optional<std::string>& expectedGroup) {
    std::error_code error;
    auto size = fs::file_size(file.path, error);
    if (!error && size > keychain_file::kMaxFileSize) return kKeychainDecode;  // not ours: not read at all
    auto bytes = readFile(file.path);
    if (!bytes) return bytes.error().is(kPosixErrorDomain, ENOENT) ? kKeychainSuccess : kKeychainIO;
    // The key is read only once a group file exists: a group file is written only after its key, so
    // an unlocked reader never sees a key half written.
    const Key* key = nullptr;
    if (KeychainStatus status = key_.load(key); status != kKeychainSuccess) return status;
    auto contents = keychain_file::open(*bytes, *key);
    // The group inside must be the one the file is named for, so that a file copied over another
    // group's cannot pass for it.
    if (!contents || file.path.filename().string() != groupFileName(contents->accessGroup) ||
        (expectedGroup && contents->accessGroup != *expectedGroup))
      return kKeychainDecode;
    file.contents = std::move(*contents);
    return kKeychainSuccess;
  }

  fs::path directory_;
  KeyHolder& key_;
};

// True when the folder holds any group file (or cannot be listed).
bool anyGroupFile(const fs::path& directory) {
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return true;
    if (isGroupFileName(it->path().filename().string())) return true;
  }
  return static_cast<bool>(error);
}

KeychainStatus ensureDirectory(const fs::path& directory) {
  std::error_code error;
  if (fs::is_directory(directory, error)) return kKeychainSuccess;
  fs::create_directories(directory, error);
  if (error) return kKeychainIO;
  ::chmod(directory.c_str(), 0700);  // the folder we made is the owner's alone
  return kKeychainSuccess;
}

KeychainStatus writeGroup(const GroupFile& file, KeyHolder& holder) {
  const Key* key = nullptr;
  if (KeychainStatus status = holder.load(key); status != kKeychainSuccess) return status;
  Bytes sealed = keychain_file::seal(file.contents, *key);
  return writeFileAtomically(file.path, sealed, 0600) ? kKeychainSuccess : kKeychainIO;
}

void cleanse(KeychainItem& item) {
  if (item.data) OPENSSL_cleanse(item.data->data(), item.data->size());
}

// The decrypted group files of one operation; their item data is wiped when it ends.
struct GroupFiles : std::vector<GroupFile> {
  GroupFiles() = default;
  GroupFiles(const GroupFiles&) = delete;
  GroupFiles& operator=(const GroupFiles&) = delete;
  ~GroupFiles() {
    for (auto& file : *this)
      for (auto& item : file.contents.items) cleanse(item);
  }
};

// True when two items of one group share service and account.
bool hasDuplicateKeys(const GroupContents& contents) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& item : contents.items)
    if (!seen.emplace(item.service.value_or(""), item.account.value_or("")).second) return true;
  return false;
}

fs::path defaultDirectory() {
  return userHomeDirectory() / ".local/share/vell/Keychains";
}

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Keychain>& sharedSlot() {
  // Never destroyed: items are read and stored on any thread, also while the program exits.
  static auto* keychain = new std::shared_ptr<Keychain>;
  return *keychain;
}

}  // namespace

KeychainSettings KeychainSettings::fromEnvironment() {
  KeychainSettings settings;
  auto directory = settingText("VELL_KEYCHAIN_DIR");
  settings.directory = directory ? fs::path(*directory) : defaultDirectory();
  if (auto group = settingText("VELL_KEYCHAIN_ACCESS_GROUP")) settings.defaultAccessGroup = *group;
  return settings;
}

Keychain::Keychain(KeychainSettings settings) : settings_(std::move(settings)) {
  PLATFORM_ASSERT(!settings_.defaultAccessGroup.empty(), "The keychain needs a default access group.");
}

std::shared_ptr<Keychain> Keychain::shared() {
  std::lock_guard lock(sharedMutex());
  if (!sharedSlot()) sharedSlot() = std::make_shared<Keychain>(KeychainSettings::fromEnvironment());
  return sharedSlot();
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = std::move(keychain);
}

KeychainStatus Keychain::add(const KeychainItem& item, KeychainItem* stored) {
  if (hasEmptyGroup(item.accessGroup)) return kKeychainParam;
  KeychainItem entry = item;
  entry.service = item.service.value_or("");
  entry.account = item.account.value_or("");
  entry.accessGroup = item.accessGroup.value_or(settings_.defaultAccessGroup);
  entry.accessible = item.accessible.value_or(KeychainAccessibility::WhenUnlocked);

  if (KeychainStatus status = ensureDirectory(settings_.directory); status != kKeychainSuccess) return status;
  auto lock = FileLock::acquire(settings_.directory / kLockFileName);
  if (!lock) return kKeychainIO;
  KeyHolder key(settings_.directory);
  if (key.missing()) {
    // Group files without a key cannot be read; a new key would orphan their items for good.
    if (anyGroupFile(settings_.directory)) return kKeychainDecode;
    if (KeychainStatus status = key.create(); status != kKeychainSuccess) return status;
  }

  GroupFiles files;
  GroupReader reader(settings_.directory, key);
  if (KeychainStatus status = reader.read(entry.accessGroup, files); status != kKeychainSuccess) return status;
  GroupFile& file = files.front();
  for (const auto& existing : file.contents.items) {
    if (existing.service == entry.service && existing.account == entry.account) {
          return kKeychainDuplicateItem;
    }
  }
  file.contents.items.push_back(entry);
  KeychainStatus status = writeGroup(file, key);
  if (status == kKeychainSuccess && stored != nullptr) *stored = std::move(entry);
  return status;
}

KeychainStatus Keychain::copyMatching(const KeychainQuery& query, std::vector<KeychainItem>* results) {
  if (hasEmptyGroup(query.accessGroup)) return kKeychainParam;
  if (results != nullptr) results->clear();
  // No lock: files are replaced whole, so a reader sees one version or the next.
  KeyHolder key(settings_.directory);
  GroupFiles files;
  GroupReader reader(settings_.directory, key);
  if (KeychainStatus status = reader.read(query.accessGroup, files); status != kKeychainSuccess) return status;

  bool found = false;
  for (auto& file : files) {
    for (auto& item : file.contents.items) {
      if (!matches(query, item)) continue;
      found = true;
      if (results != nullptr && (query.returnAttributes || query.returnData)) {
        // Start from the whole item and drop what was not asked for.
        KeychainItem result = item;
        if (!query.returnData) result.data.reset();
        if (!query.returnAttributes) {
          KeychainItem dataOnly;
          dataOnly.data = std::move(result.data);
          result = std::move(dataOnly);
        }
        results->push_back(std::move(result));
      }
      if (query.matchLimit == KeychainMatchLimit::One) break;
    }
    if (found && query.matchLimit == KeychainMatchLimit::One) break;
  }
  return found ? kKeychainSuccess : kKeychainItemNotFound;
}

KeychainStatus Keychain::update(const KeychainQuery& query, const KeychainItem& changes) {
  if (hasEmptyGroup(query.accessGroup) || hasEmptyGroup(changes.accessGroup)) return kKeychainParam;
  if (!changes.service && !changes.account && !changes.accessGroup && !changes.accessible && !changes.generic &&
      !changes.data)
    return kKeychainParam;

  std::error_code error;
  if (!fs::is_directory(settings_.directory, error)) return kKeychainItemNotFound;
  auto lock = FileLock::acquire(settings_.directory / kLockFileName);
  if (!lock) return kKeychainIO;
  KeyHolder key(settings_.directory);
  GroupFiles files;
  GroupReader reader(settings_.directory, key);
  if (KeychainStatus status = reader.read(query.accessGroup, files); status != kKeychainSuccess) return status;

  // Change everything in memory first, so that a refused change writes nothing.
  std::vector<GroupFile*> changed;
  KeychainStatus status = kKeychainItemNotFound;
  for (auto& file : files) {
    bool touched = false;
    for (auto& item : file.contents.items) {
      if (!matches(query, item)) continue;
      if (changes.accessGroup && *changes.accessGroup != file.contents.accessGroup) {
        status = kKeychainParam;  // items do not move between groups
        break;
      }
      if (changes.service) item.service = changes.service;
      if (changes.account) item.account = changes.account;
      if (changes.accessible) item.accessible = changes.accessible;
      if (changes.generic) item.generic = changes.generic;
      if (changes.data) {
        cleanse(item);
        item.data = changes.data;
      }
      touched = true;
    }
    if (status == kKeychainParam) break;
    if (!touched) continue;
    if (hasDuplicateKeys(file.contents)) {
      status = kKeychainDuplicateItem;
      break;
    }
    changed.push_back(&file);
    status = kKeychainSuccess;
  }
  if (status == kKeychainSuccess) {
    for (GroupFile* file : changed) {
      status = writeGroup(*file, key);
      if (status != kKeychainSuccess) break;
    }
  }
  return status;
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
  if (hasEmptyGroup(query.accessGroup)) return kKeychainParam;
  std::error_code error;
  if (!fs::is_directory(settings_.directory, error)) return kKeychainItemNotFound;
  auto lock = FileLock::acquire(settings_.directory / kLockFileName);
  if (!lock) return kKeychainIO;
  KeyHolder key(settings_.directory);
  GroupFiles files;
  GroupReader reader(settings_.directory, key);
  if (KeychainStatus status = reader.read(query.accessGroup, files); status != kKeychainSuccess) return status;

  KeychainStatus status = kKeychainItemNotFound;
  for (auto& file : files) {
    auto& items = file.contents.items;
    auto kept = std::stable_partition(items.begin(), items.end(), [&](const KeychainItem& item) { return !matches(query, item); });
    if (kept == items.end()) continue;
    std::for_each(kept, items.end(), [](KeychainItem& item) { cleanse(item); });
    items.erase(kept, items.end());
    status = writeGroup(file, key);
    if (status != kKeychainSuccess) break;
  }
  return status;
}

}  // namespace platform
