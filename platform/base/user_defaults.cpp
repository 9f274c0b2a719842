/*
 * Stores per-application settings in a property-list dictionary file under a root folder and
 * answers typed reads with coercions. Each read stats the file under the object's mutex and
 * reloads it only when the device, inode, size, times or error recorded in the cached stamp
 * differ. A value missing from the file falls back to process-wide registered defaults, which have
 * their own mutex; no function here holds both mutexes at once. Each change takes a lock file,
 * reloads the file as it is on disk, applies the edit, writes the binary plist atomically,
 * refreshes the cache and stamp, and then posts a change notification.
 */
#include "platform/base/user_defaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/base/bundle.h"
#include "platform/base/contained_folder.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/link_reports.h"
#include "platform/base/notification_center.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

std::filesystem::path preferencesDirectory() {
  // The configured setting takes precedence; otherwise the directory is fixed below the user's
  // home.
  if (auto configured = settingText("VELL_PREFERENCES_DIR")) return *configured;
  return userHomeDirectory() / ".local/share/vell/Preferences";
}

// Defaults files are read whole, without a bound of their own.
constexpr std::uint64_t kUnboundedFile = std::numeric_limits<std::uint64_t>::max();

// A symbolic link refuses every read and change the same way: it is logged once per place.
void logProblem(const std::filesystem::path& file, const std::string& what, const Error& error) {
  // Never destroyed: defaults are read and written on any thread, also while the program exits.
  static auto& linkReports = *new LinkReports;
  // Writes to stderr only when the shared LinkReports counts this error as a first report, so a
  // repeated failure on every read does not flood the log.
  if (!linkReports.isFirstReport(error)) return;
  std::fprintf(stderr, "User defaults %s: %s: %s\n", file.c_str(), what.c_str(), error.localizedDescription().c_str());
}

// The contents of a defaults file. `readError` is set when the file exists but cannot be read,
// `corruption` when it was read but is not a property-list dictionary (its bytes then in `damaged`).
struct LoadedFile {
  PropertyList::Dictionary values;
  std::optional<Error> readError;
  std::optional<Error> corruption;
  Bytes damaged;
};

LoadedFile loadFile(const ContainedFolder& folder, const std::string& name) {
  LoadedFile loaded;
  auto bytes = folder.readFile(name, kUnboundedFile);
  if (!bytes) {
    // A missing file is the normal empty state and gets no error; any other failure is recorded
    // and leaves the values empty.
    if (!bytes.error().is(kPosixErrorDomain, ENOENT)) loaded.readError = bytes.error();
    return loaded;
  }
  // An empty file counts as empty defaults, not as damage, so no ".corrupt" copy is ever made of
  // it.
  if (bytes->empty()) return loaded;  // nothing to lose
  auto plist = readPropertyList(*bytes);
  if (!plist) {
    loaded.corruption = plist.error();
  } else if (auto* dictionary = plist->asDictionary()) {
    loaded.values = std::move(*dictionary);
  } else {
    loaded.corruption = Error::withDescription(kPropertyListErrorDomain, kPropertyListReadCorruptError,
                                               "The defaults file's root is not a dictionary.");
  }
  // The bytes are kept only for damaged files, so that change() can set them aside before
  // overwriting the file.
  if (loaded.corruption) loaded.damaged = std::move(*bytes);
  return loaded;
}

// The registered defaults, shared by every defaults object of the process.
struct Registration {
  std::mutex mutex;
  PropertyList::Dictionary values;
};

Registration& registration() {
  static auto* shared = new Registration;  // never destroyed, as the link reports above
  return *shared;
}

std::optional<PropertyList> registeredValue(std::string_view key) {
  auto& shared = registration();
  // A copy is returned so that the caller never holds a reference into the map after the lock is
  // released.
  std::lock_guard lock(shared.mutex);
  auto it = shared.values.find(key);
  if (it == shared.values.end()) return std::nullopt;
  return it->second;
}

std::string_view skipLeadingSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  return text;
}

bool stringBoolValue(std::string_view text) {
  text = skipLeadingSpace(text);
  // Skips the sign and leading zeros, then tests the first character. For example, "  -007" gives
  // true, "0" and "00" give false, "yes" gives true, "no" gives false, and "0.5" gives false
  // because '.' follows the zeros.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  return !text.empty() && std::string_view("YyTt123456789").find(text.front()) != std::string_view::npos;
}

std::int64_t clampToInteger(double value) {
  if (std::isnan(value)) return 0;
  // 9223372036854775807.0 rounds to 2^63, one above INT64_MAX, so anything at or beyond it would
  // overflow the cast. Other values truncate toward zero: -3.7 gives -3.
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int64_t stringIntegerValue(std::string_view text) {
  text = skipLeadingSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t magnitude = 0;
  // std::from_chars takes no '+', so the sign is stripped by hand first, and it stops at the first
  // non-digit. For example, "12abc" gives 12, "abc" gives 0, and "99999999999999999999" overflows
  // to the maximum and clamps to INT64_MAX below.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  (void)end;
  if (error == std::errc::result_out_of_range) magnitude = std::numeric_limits<std::uint64_t>::max();
  else if (error != std::errc()) return 0;
  // A magnitude of 2^63 is exactly INT64_MIN, which cannot be negated from a positive int64, so it
  // and anything larger return the minimum.
  if (negative) return magnitude >= (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                            : -static_cast<std::int64_t>(magnitude);
  return magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(magnitude);
}

double stringDoubleValue(std::string_view text) {
  text = skipLeadingSpace(text);
  // std::from_chars accepts a leading '-' but not '+'. Any error, including out of range as in
  // "1e999", yields 0, and the parse does not depend on the process locale.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0;
}

}  // namespace

bool UserDefaults::FileStamp::operator==(const FileStamp& other) const {
  // The error code is part of the stamp, so a change from one failure to another also counts as a
  // change.
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec && error == other.error;
}

// folder_ is relative to root_ and may be empty. file_ is the full path, used only in log
// messages.
UserDefaults::UserDefaults(std::filesystem::path root, const std::filesystem::path& relative)
    : root_(std::move(root)),
      folder_(relative.parent_path()),
      name_(relative.filename().string()),
      file_(root_ / relative) {}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  // The bundle identifier, then the executable's name, then a fixed name: each is used only if it
  // passes as a single path component.
  std::string name = Bundle::mainBundle()->bundleIdentifier().value_or("");
  if (!isSafePathComponent(name)) name = Bundle::executablePath().filename().string();
  if (!isSafePathComponent(name)) name = "defaults";
  const std::filesystem::path root = preferencesDirectory();
  const std::filesystem::path file = name + ".plist";
  static std::mutex mutex;
  static auto& standard = *new std::shared_ptr<UserDefaults>;  // never destroyed, as the link reports above
  std::lock_guard lock(mutex);
  // The path is recomputed on every call, so a changed preferences setting replaces the shared
  // object; otherwise callers get the same instance back.
  if (!standard || standard->filePath() != root / file)
    standard = std::shared_ptr<UserDefaults>(new UserDefaults(root, file));
  return standard;
}

std::shared_ptr<UserDefaults> UserDefaults::makeWithSuiteName(std::string_view suiteName) {
  // A suite name that fails the component check returns null instead of a path that could escape
  // the preferences directory.
  if (!isSafePathComponent(suiteName)) return nullptr;
  const std::string fileName = std::string(suiteName) + ".plist";
  std::filesystem::path root = preferencesDirectory();
  std::filesystem::path file = fileName;
  if (suiteName.starts_with("group.")) {
    // A "group." name without a container falls back to the ordinary preferences directory. Each
    // call creates a new, unshared object.
    if (auto container = appGroupContainer(suiteName)) {
      root = *container;
      file = std::filesystem::path("Library") / "Preferences" / fileName;
    }
  }
  return std::shared_ptr<UserDefaults>(new UserDefaults(std::move(root), file));
}

std::shared_ptr<UserDefaults> UserDefaults::makeWithFile(const std::filesystem::path& file) {
  // The whole directory becomes the root, leaving folder_ empty and the file directly in it.
  return std::shared_ptr<UserDefaults>(new UserDefaults(file.parent_path(), file.filename()));
}

UserDefaults::FileStamp UserDefaults::stampIn(const ContainedFolder& folder, std::optional<Error>& failure) const {
  FileStamp stamp;
  // Opened rather than looked up, so that what is stamped is only ever a regular file.
  auto file = folder.openFile(name_, ContainedFolder::Access::read, ContainedFolder::Creation::existing);
  struct stat status {};
  // The status comes from the opened descriptor, so it describes the same file that was checked on
  // open. A failed fstat is turned into an ordinary error.
  if (file && ::fstat(file->get(), &status) != 0) file = posixError(errno, "Cannot read", file_);
  if (!file) {
    // A missing file gives a stamp with exists false and error 0, which matches an earlier
    // missing-file stamp and so skips reloading.
    if (!file.error().is(kPosixErrorDomain, ENOENT)) {
      stamp.error = static_cast<int>(file.error().code());
      failure = file.error();
    }
    return stamp;
  }
  stamp.exists = true;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return stamp;
}

void UserDefaults::refreshLocked() const {
  // Stamp before reading: if the file is replaced in between, the newer contents are kept under the
  // older stamp and the next read loads them once more, so nothing newer is ever missed.
  std::optional<Error> failure;
  FileStamp stamp;
  // A missing folder reads like a missing file. Other folder errors go into the stamp so that a
  // later recovery differs from them.
  auto folder = ContainedFolder::open(root_, folder_);
  if (folder) {
    stamp = stampIn(*folder, failure);
  } else if (!folder.error().is(kPosixErrorDomain, ENOENT)) {
    stamp.error = static_cast<int>(folder.error().code());
    failure = folder.error();
  }
  // stamp_ is empty until the first refresh, so the first call always loads. The caller must hold
  // mutex_.
  if (stamp_ && *stamp_ == stamp) return;
  stamp_ = stamp;
  if (!stamp.exists) {
    if (failure) logProblem(file_, "cannot be read, reading it as empty", *failure);
    values_.clear();
    return;
  }
  // The folder is open here, because exists is set only through stampIn on an opened folder.
  LoadedFile loaded = loadFile(*folder, name_);
  if (loaded.readError) logProblem(file_, "cannot be read, reading it as empty", *loaded.readError);
  if (loaded.corruption) logProblem(file_, "is damaged, reading it as empty", *loaded.corruption);
  values_ = std::move(loaded.values);
}

std::optional<PropertyList> UserDefaults::objectForKey(std::string_view key) const {
  {
    std::lock_guard lock(mutex_);
    refreshLocked();
    // The file's value is copied while the lock is held. The lock is released before
    // registeredValue takes the registration mutex.
    if (auto it = values_.find(key); it != values_.end()) return it->second;
  }
  return registeredValue(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value || !value->asString()) return std::nullopt;
  return *value->asString();
}

bool UserDefaults::boolForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value) return false;
  if (auto boolean = value->asBoolean()) return *boolean;
  // For an integer above INT64_MAX, asInteger() gives nullopt, and nullopt compares unequal to 0,
  // so such a value reads as true.
  if (value->is(PropertyList::Type::Integer)) return value->asInteger() != std::int64_t{0};
  if (auto real = value->asReal()) return *real != 0;
  if (const auto* text = value->asString()) return stringBoolValue(*text);
  return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  // The order fixes precedence among coercions: integer, then oversized integer, real, boolean,
  // and finally string parsing.
  if (auto integer = value->asInteger()) return *integer;
  if (value->is(PropertyList::Type::Integer)) return std::numeric_limits<std::int64_t>::max();  // above INT64_MAX
  if (auto real = value->asReal()) return clampToInteger(*real);
  if (auto boolean = value->asBoolean()) return *boolean ? 1 : 0;
  if (const auto* text = value->asString()) return stringIntegerValue(*text);
  return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
  // Integers above INT64_MAX are reached through asUnsignedInteger and may lose precision in the
  // conversion to double.
  if (auto real = value->asReal()) return *real;
  if (auto integer = value->asInteger()) return static_cast<double>(*integer);
  if (auto large = value->asUnsignedInteger()) return static_cast<double>(*large);
  if (auto boolean = value->asBoolean()) return *boolean ? 1 : 0;
  if (const auto* text = value->asString()) return stringDoubleValue(*text);
  return 0;
}

std::optional<Bytes> UserDefaults::dataForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value || !value->asData()) return std::nullopt;
  return *value->asData();
}

std::optional<PropertyList::Array> UserDefaults::arrayForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value || !value->asArray()) return std::nullopt;
  return *value->asArray();
}

std::optional<PropertyList::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value || !value->asDictionary()) return std::nullopt;
  return *value->asDictionary();
}

PropertyList::Dictionary UserDefaults::dictionaryRepresentation() const {
  PropertyList::Dictionary merged;
  {
    auto& shared = registration();
    std::lock_guard lock(shared.mutex);
    merged = shared.values;
  }
  std::lock_guard lock(mutex_);
  refreshLocked();
  // Registered values are copied first and file values then overwrite them, matching the
  // precedence objectForKey uses.
  for (const auto& [key, value] : values_) merged.insert_or_assign(key, value);
  return merged;
}

bool UserDefaults::setObject(PropertyList value, std::string_view key) {
  // The value is moved into the map inside the callback, so setObject must not use it again after
  // change() runs.
  return change([&](PropertyList::Dictionary& values) { values.insert_or_assign(std::string(key), std::move(value)); });
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
  return change([&](PropertyList::Dictionary& values) {
    // Even when the key is absent, change() still rewrites the file and posts a notification.
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  });
}

void UserDefaults::registerDefaults(const PropertyList::Dictionary& defaults) {
  auto& shared = registration();
  std::lock_guard lock(shared.mutex);
  for (const auto& [key, value] : defaults) shared.values.insert_or_assign(key, value);
}

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  refreshLocked();
  // The file is reread on every read anyway, so this only refreshes the cache now; it always
  // reports success.
  return true;
}

bool UserDefaults::change(const std::function<void(PropertyList::Dictionary&)>& apply) {
  {
    std::lock_guard lock(mutex_);
    // The root is trusted as configured and made by its path; below it, nothing through a link.
    Expected<void> rootMade = isDirectory(root_) ? Expected<void>() : createDirectory(root_);
    // A failure at any step returns false before the file lock is taken or the file is touched.
    if (!rootMade) {
      logProblem(file_, "not changed, its folder cannot be made", rootMade.error());
      return false;
    }
    auto folder = ContainedFolder::make(root_, folder_);
    if (!folder) {
      logProblem(file_, "not changed, its folder cannot be made", folder.error());
      return false;
    }
    // The lock file sits beside the defaults file, so processes using the same file take the same
    // lock.
    auto fileLock = FileLock::acquire(*folder, name_ + ".lock");
    if (!fileLock) {
      logProblem(file_, "not changed, it cannot be locked", fileLock.error());
      return false;
    }
    // Start from what is in the file now, which another process may have just written.
    LoadedFile current = loadFile(*folder, name_);
    // An unreadable file is not overwritten, because its contents are unknown; a damaged file, by
    // contrast, continues with empty values.
    if (current.readError) {
      logProblem(file_, "not changed, it cannot be read", *current.readError);
      return false;
    }
    // apply runs while mutex_ and the file lock are held, so it must not call back into this
    // object.
    apply(current.values);
    PropertyList root(std::move(current.values));
    auto bytes = writePropertyList(root, PropertyListFormat::Binary);
    if (!bytes) {
      logProblem(file_, "not changed", bytes.error());
      return false;
    }
    // The damaged bytes are saved before the new file replaces them. If saving fails, the change
    // is abandoned and the damaged file stays.
    if (current.corruption) {
      const std::string backup = name_ + ".corrupt";
      logProblem(file_, "is damaged; keeping its bytes as " + backup + " and starting empty", *current.corruption);
      // A copy beside it, so that the damaged file stays until the new one replaces it.
      if (auto kept = folder->writeFileAtomically(backup, current.damaged, 0600); !kept) {
        logProblem(file_, "not changed, the damaged file cannot be set aside", kept.error());
        return false;
      }
    }
    if (auto written = folder->writeFileAtomically(name_, *bytes, 0600); !written) {
      logProblem(file_, "not changed", written.error());
      // The refresh brings the cache in line with whatever the file now holds, since this write
      // left it unchanged.
      refreshLocked();
      return false;
    }
    // Reuses the dictionary just written, and takes a fresh stamp so that the next read does not
    // reload this object's own write.
    values_ = std::move(*root.asDictionary());
    std::optional<Error> failure;
    stamp_ = stampIn(*folder, failure);
  }
  // The notification is posted after mutex_ is released, so an observer can read these defaults
  // without a deadlock. shared_from_this works because every factory here returns the object in a
  // shared_ptr.
  NotificationCenter::defaultCenter().post(kUserDefaultsDidChangeNotification, shared_from_this());
  return true;
}

}  // namespace platform
