// User defaults: the program's standard defaults and named suites, each a property-list file that
// several processes may read and write at the same time.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/property_list.h"

namespace platform {

class ContainedFolder;

// Posted on the writing thread, with the defaults object as sender, after each successful change.
inline constexpr const char* kUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

// Where the files are:
// - the standard defaults: `<preferences>/<bundle identifier, else executable name>.plist`, where
//   <preferences> is VELL_PREFERENCES_DIR, else ~/.local/share/vell/Preferences;
// - a suite named "group.…" whose app-group container resolves (file_manager.h):
//   `<container>/Library/Preferences/<suite>.plist`; any other suite: `<preferences>/<suite>.plist`.
//
// The container, or the preferences folder, is the trusted root of the file: it is taken as
// configured (made when missing), and everything below it is reached as a ContainedFolder
// (contained_folder.h), never through a symbolic link. A link on the way (or at the file's own
// name, or at its lock file's) makes the file read as empty and every change fail, logged once per
// place and process; nothing is read, made or written through it.
//
// Every read re-checks the file (device, inode, size, change and modification times) and reloads it
// when another process replaced it. Every write takes the file's lock (`<file>.lock`), re-reads the
// current file, applies the one change, writes the whole file atomically (binary, mode 0600) and
// releases the lock, so writers in different processes never lose each other's keys. A file that
// cannot be parsed reads as empty and is logged; the next write keeps its bytes as `<file>.corrupt`.
// A file that cannot be read for another reason (permissions, I/O) is never overwritten.
// Safe to use from any thread.
class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
 public:
  // The process's standard defaults (the same object while the file path stays the same).
  static std::shared_ptr<UserDefaults> standardUserDefaults();
  // A new object for the suite; nullptr when the name is not a safe file name.
  static std::shared_ptr<UserDefaults> makeWithSuiteName(std::string_view suiteName);
  // A new object over the given file (for tools and tests); its folder is the trusted root.
  static std::shared_ptr<UserDefaults> makeWithFile(const std::filesystem::path& file);

  const std::filesystem::path& filePath() const { return file_; }

  // The file's value, else the registered default, else nothing.
  std::optional<PropertyList> objectForKey(std::string_view key) const;
  // Strings only.
  std::optional<std::string> stringForKey(std::string_view key) const;
  // Booleans; numbers other than zero; strings whose first character after white space, a sign and
  // leading zeros is one of "YyTt1-9" ("YES", "true", "1"). False otherwise and when absent.
  bool boolForKey(std::string_view key) const;
  // Integers; reals truncated (clamped to the range); booleans as 0 or 1; strings starting with a
  // decimal integer. Zero otherwise.
  std::int64_t integerForKey(std::string_view key) const;
  // Reals, integers, booleans, and strings starting with a decimal number. Zero otherwise.
  double doubleForKey(std::string_view key) const;
  std::optional<Bytes> dataForKey(std::string_view key) const;
  std::optional<PropertyList::Array> arrayForKey(std::string_view key) const;
  std::optional<PropertyList::Dictionary> dictionaryForKey(std::string_view key) const;
  // The registered defaults overlaid with the file's values.
  PropertyList::Dictionary dictionaryRepresentation() const;

  // Writes through at once. False when the file could not be read or written (logged); the
  // notification is posted only on success.
  bool setObject(PropertyList value, std::string_view key);
  bool setBool(bool value, std::string_view key) { return setObject(PropertyList(value), key); }
  bool setInteger(std::int64_t value, std::string_view key) { return setObject(PropertyList(value), key); }
  bool setDouble(double value, std::string_view key) { return setObject(PropertyList(value), key); }
  bool removeObjectForKey(std::string_view key);

  // Adds fallback values for keys that no file holds. They live in memory, shared by every defaults
  // object of the process, and are never written.
  void registerDefaults(const PropertyList::Dictionary& defaults);

  // Writes are already through; this re-reads the file when another process changed it.
  bool synchronize();

 private:
  // What identifies one version of the file.
  struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};
    std::timespec changed{};
    int error = 0;  // errno of a look that failed for another reason than a missing file
    bool operator==(const FileStamp& other) const;
  };

  // The file at `relative` (a folder path and a file name, no "." or "..") below `root`.
  UserDefaults(std::filesystem::path root, const std::filesystem::path& relative);

  // The file's stamp as seen through its folder; the error of a failed look, if any, in `failure`.
  FileStamp stampIn(const ContainedFolder& folder, std::optional<Error>& failure) const;
  // Reloads values_ when the file's stamp differs from stamp_. Caller holds mutex_.
  void refreshLocked() const;
  // Lock, re-read, change, write, unlock; then post the notification.
  bool change(const std::function<void(PropertyList::Dictionary&)>& apply);

  const std::filesystem::path root_;
  const std::filesystem::path folder_;  // relative to root_; empty for the root itself
  const std::string name_;
  const std::filesystem::path file_;  // root_ / folder_ / name_, for messages
  mutable std::mutex mutex_;
  mutable PropertyList::Dictionary values_;
  mutable std::optional<FileStamp> stamp_;
};

}  // namespace platform
