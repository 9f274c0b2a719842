#include "platform/base/user_defaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/base/bundle.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/notification_center.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

std::filesystem::path preferencesDirectory() {
  if (auto configured = settingText("VELL_PREFERENCES_DIR")) return *configured;
  return userHomeDirectory() / ".local/share/vell/Preferences";
}

void logProblem(const std::filesystem::path& file, const std::string& what, const Error& error) {
  std::fprintf(stderr, "User defaults %s: %s: %s\n", file.c_str(), what.c_str(), error.localizedDescription().c_str());
}

// The contents of a defaults file. `readError` is set when the file exists but cannot be read,
// `corruption` when it was read but is not a property-list dictionary.
struct LoadedFile {
  PropertyList::Dictionary values;
  std::optional<Error> readError;
  std::optional<Error> corruption;
};

LoadedFile loadFile(const std::filesystem::path& file) {
  LoadedFile loaded;
  auto bytes = readFile(file);
  if (!bytes) {
    if (!bytes.error().is(kPosixErrorDomain, ENOENT)) loaded.readError = bytes.error();
    return loaded;
  }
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
  return loaded;
}

// The registered defaults, shared by every defaults object of the process.
struct Registration {
  std::mutex mutex;
  PropertyList::Dictionary values;
};

Registration& registration() {
  static Registration shared;
  return shared;
}

std::optional<PropertyList> registeredValue(std::string_view key) {
  auto& shared = registration();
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
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  return !text.empty() && std::string_view("YyTt123456789").find(text.front()) != std::string_view::npos;
}

std::int64_t clampToInteger(double value) {
  if (std::isnan(value)) return 0;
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
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  (void)end;
  if (error == std::errc::result_out_of_range) magnitude = std::numeric_limits<std::uint64_t>::max();
  else if (error != std::errc()) return 0;
  if (negative) return magnitude >= (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                            : -static_cast<std::int64_t>(magnitude);
  return magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(magnitude);
}

double stringDoubleValue(std::string_view text) {
  text = skipLeadingSpace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0;
}

}  // namespace

bool UserDefaults::FileStamp::operator==(const FileStamp& other) const {
  return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
  std::string name = Bundle::mainBundle()->bundleIdentifier().value_or("");
  if (!isSafePathComponent(name)) name = Bundle::executablePath().filename().string();
  if (!isSafePathComponent(name)) name = "defaults";
  auto file = preferencesDirectory() / (name + ".plist");
  static std::mutex mutex;
  static std::shared_ptr<UserDefaults> standard;
  std::lock_guard lock(mutex);
  if (!standard || standard->filePath() != file) standard = makeWithFile(file);
  return standard;
}

std::shared_ptr<UserDefaults> UserDefaults::makeWithSuiteName(std::string_view suiteName) {
  if (!isSafePathComponent(suiteName)) return nullptr;
  const std::string fileName = std::string(suiteName) + ".plist";
  if (suiteName.starts_with("group.")) {
    if (auto container = appGroupContainer(suiteName)) return makeWithFile(*container / "Library" / "Preferences" / fileName);
  }
  return makeWithFile(preferencesDirectory() / fileName);
}

std::shared_ptr<UserDefaults> UserDefaults::makeWithFile(std::filesystem::path file) {
  return std::shared_ptr<UserDefaults>(new UserDefaults(std::move(file)));
}

UserDefaults::FileStamp UserDefaults::stampOf(const std::filesystem::path& file) {
  struct stat status {};
  FileStamp stamp;
  if (::stat(file.c_str(), &status) != 0) return stamp;
  stamp.exists = true;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return stamp;
}

void UserDefaults::refreshLocked() const {
  // Stat before reading: if the file is replaced in between, the newer contents are kept under the
  // older stamp and the next read loads them once more, so nothing newer is ever missed.
  FileStamp stamp = stampOf(file_);
  if (stamp_ && *stamp_ == stamp) return;
  stamp_ = stamp;
  if (!stamp.exists) {
    values_.clear();
    return;
  }
  LoadedFile loaded = loadFile(file_);
  if (loaded.readError) logProblem(file_, "cannot be read, reading it as empty", *loaded.readError);
  if (loaded.corruption) logProblem(file_, "is damaged, reading it as empty", *loaded.corruption);
  values_ = std::move(loaded.values);
}

std::optional<PropertyList> UserDefaults::objectForKey(std::string_view key) const {
  {
    std::lock_guard lock(mutex_);
    refreshLocked();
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
  if (value->is(PropertyList::Type::Integer)) return value->asInteger() != std::int64_t{0};
  if (auto real = value->asReal()) return *real != 0;
  if (const auto* text = value->asString()) return stringBoolValue(*text);
  return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  auto value = objectForKey(key);
  if (!value) return 0;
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
  for (const auto& [key, value] : values_) merged.insert_or_assign(key, value);
  return merged;
}

bool UserDefaults::setObject(PropertyList value, std::string_view key) {
  return change([&](PropertyList::Dictionary& values) { values.insert_or_assign(std::string(key), std::move(value)); });
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
  return change([&](PropertyList::Dictionary& values) {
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
  return true;
}

bool UserDefaults::change(const std::function<void(PropertyList::Dictionary&)>& apply) {
  {
    std::lock_guard lock(mutex_);
    if (auto made = createDirectory(file_.parent_path()); !made) {
      logProblem(file_, "not changed, its folder cannot be made", made.error());
      return false;
    }
    std::filesystem::path lockPath = file_;
    lockPath += ".lock";
    auto fileLock = FileLock::acquire(lockPath);
    if (!fileLock) {
      logProblem(file_, "not changed, it cannot be locked", fileLock.error());
      return false;
    }
    // Start from what is in the file now, which another process may have just written.
    LoadedFile current = loadFile(file_);
    if (current.readError) {
      logProblem(file_, "not changed, it cannot be read", *current.readError);
      return false;
    }
    apply(current.values);
    PropertyList root(std::move(current.values));
    auto bytes = writePropertyList(root, PropertyListFormat::Binary);
    if (!bytes) {
      logProblem(file_, "not changed", bytes.error());
      return false;
    }
    if (current.corruption) {
      std::filesystem::path backup = file_;
      backup += ".corrupt";
      logProblem(file_, "is damaged; keeping its bytes as " + backup.filename().string() + " and starting empty",
                 *current.corruption);
      if (std::rename(file_.c_str(), backup.c_str()) != 0) {
        logProblem(file_, "not changed, the damaged file cannot be set aside", posixError(errno, "Cannot rename", file_));
        return false;
      }
    }
    if (auto written = writeFileAtomically(file_, *bytes, 0600); !written) {
      logProblem(file_, "not changed", written.error());
      refreshLocked();
      return false;
    }
    values_ = std::move(*root.asDictionary());
    stamp_ = stampOf(file_);
  }
  NotificationCenter::defaultCenter().post(kUserDefaultsDidChangeNotification, shared_from_this());
  return true;
}

}  // namespace platform
