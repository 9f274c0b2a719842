/*
 * Reads and writes the signed-in user id and the widget entries in the shared defaults suite,
 * opening a fresh suite object on every call. Reading the user id moves a value left only in the
 * standard defaults into the suite. Entries pass through entriesFromArchive and archiveOfEntries,
 * which accept only a fixed set of classes and reject any element that is not an entry.
 * peekletEntries keeps the last archive and its decoded entries under a mutex, decodes again only
 * when the stored bytes differ, and hands out fresh copies.
 */
#include "Source/Store/NTRSharedUserDefaultsManager.h"

#include "fetcher/NFKLogger.h"
#include "platform/base/keyed_archive.h"
#include "platform/base/location.h"
#include "Source/Util/NTRError.h"

namespace {

// What a widget-entries archive may hold.
const std::vector<std::string>& allowedEntryClasses() {
  // Never destroyed: entries may be read on any thread, also while the program exits.
  static const auto* classes = new std::vector<std::string>{platform::kArchiveArrayClass, kNTRPeekletEntryClassName,
                                                            platform::kArchiveStringClass, platform::kArchiveDateClass,
                                                            platform::kLocationArchiveClass};
  return *classes;
}

// Every shape error of the entries archive uses the keyed-archive domain's type-mismatch code;
// only the message differs.
platform::Error entriesError(const std::string& message) {
  return platform::Error::withDescription(platform::kKeyedArchiveErrorDomain, platform::kKeyedArchiveTypeMismatchError,
                                          message);
}

}  // namespace

std::shared_ptr<platform::UserDefaults> NTRSharedUserDefaultsManager::sharedUserDefaults() const {
  return platform::UserDefaults::makeWithSuiteName(kNTRSharedSuiteName);
}

std::optional<std::string> NTRSharedUserDefaultsManager::lastSignedInUserId() const {
  auto shared = sharedUserDefaults();
  // A stored empty string counts as no value, so the standard defaults are consulted next.
  if (auto userId = shared->stringForKey(kNTRSignedInUserIDKey); userId && !userId->empty()) return userId;

  auto standard = platform::UserDefaults::standardUserDefaults();
  auto userId = standard->stringForKey(kNTRSignedInUserIDKey);
  if (userId && !userId->empty()) {
    // Moved, not copied: but only once the suite holds it, so a failed write loses nothing.
    if (shared->setObject(*userId, kNTRSignedInUserIDKey)) {
      shared->synchronize();
      standard->removeObjectForKey(kNTRSignedInUserIDKey);
      standard->synchronize();
    }
  }
  // Returned even when the move into the suite failed, so the caller still gets the id that was
  // found; an empty string found there is returned as it is.
  return userId;
}

bool NTRSharedUserDefaultsManager::setLastSignedInUserId(const std::optional<std::string>& userId) const {
  auto shared = sharedUserDefaults();
  // An id of "" removes the key rather than storing an empty string. synchronize runs in both
  // cases, but its result is not part of the return value.
  const bool written = userId && !userId->empty() ? shared->setObject(*userId, kNTRSignedInUserIDKey)
                                                  : shared->removeObjectForKey(kNTRSignedInUserIDKey);
  shared->synchronize();
  return written;
}

platform::Expected<NTRSharedUserDefaultsManager::Entries> NTRSharedUserDefaultsManager::entriesFromArchive(
    std::span<const std::uint8_t> data) {
  // Registered before each decode and each encode, so the entry class is registered whichever of
  // the two runs first.
  NTRPeekletEntry::registerArchivableClass();
  auto root = platform::unarchivedObject(data, allowedEntryClasses());
  if (!root) return root.error();
  const auto* array = root->asArray();
  if (!array) return entriesError("The widget entries' archive does not hold an array.");
  Entries entries;
  entries.reserve(array->size());
  for (const auto& element : *array) {
    auto entry = element.as<NTRPeekletEntry>();
    // One element of another class fails the whole archive, and no partial list is returned. For
    // example, two entries followed by a string yield an error that names the string's class.
    if (!entry) return entriesError("The widget entries' array holds a " + element.className() + ", not an entry.");
    entries.push_back(std::move(entry));
  }
  return entries;
}

platform::Expected<platform::Bytes> NTRSharedUserDefaultsManager::archiveOfEntries(const Entries& entries) {
  NTRPeekletEntry::registerArchivableClass();
  platform::ArchiveObject::Array array;
  array.reserve(entries.size());
  for (const auto& entry : entries) {
    // A null pointer anywhere fails the whole archive instead of being skipped.
    if (!entry) return entriesError("An absent widget entry cannot be archived.");
    array.push_back(platform::ArchiveObject::object(entry));
  }
  return platform::archivedData(platform::ArchiveObject(std::move(array)));
}

std::optional<NTRSharedUserDefaultsManager::Entries> NTRSharedUserDefaultsManager::peekletEntries() const {
  auto data = sharedUserDefaults()->dataForKey(kNTRPeekletEntriesKey);
  if (!data) return std::nullopt;
  auto& cache = *readCache_;
  std::lock_guard lock(cache.mutex);
  // An empty cache always decodes again. That covers a cache never filled and also one holding an
  // archive of zero entries, so a stored empty list is decoded on every read.
  if (cache.entries.empty() || *data != cache.archive) {
    auto entries = entriesFromArchive(*data);
    if (!entries) {
      NFKLogger::sharedLogger()->logFuncError("-[NTRSharedUserDefaultsManager peekletEntries]",
                                              "Ignoring unreadable widget entries: %@", entries.error());
      // Emptied after a failure, so the same unreadable bytes are decoded and logged again on the
      // next read.
      cache.archive.clear();
      cache.entries.clear();
      return std::nullopt;
    }
    // The bytes are kept only after a successful decode, so the archive and its entries always
    // match.
    cache.archive = std::move(*data);
    cache.entries = std::move(*entries);
  }
  Entries copies;
  copies.reserve(cache.entries.size());
  // Each entry is copy-constructed, so callers may change what they get without touching the kept
  // entries. A cache hit still costs one copy per entry.
  for (const auto& entry : cache.entries) copies.push_back(std::make_shared<NTRPeekletEntry>(*entry));
  return copies;
}

bool NTRSharedUserDefaultsManager::setPeekletEntries(const std::optional<Entries>& entries) const {
  auto shared = sharedUserDefaults();
  bool written = false;
  if (!entries) {
    written = shared->removeObjectForKey(kNTRPeekletEntriesKey);
  } else {
    // An empty vector is still archived and stored, whereas an absent one removes the key.
    auto data = archiveOfEntries(*entries);
    if (!data) {
      NFKLogger::sharedLogger()->logFuncError("-[NTRSharedUserDefaultsManager setPeekletEntries:]",
                                              "Failed to archive widget entries with error %@, %@.", data.error(),
                                              NTRUserInfoDescription(data.error()));
      // Returns before synchronize and leaves the stored value as it was.
      return false;
    }
    written = shared->setObject(std::move(*data), kNTRPeekletEntriesKey);
  }
  // Flushed whether or not the write succeeded; the return value reflects only the write.
  shared->synchronize();
  return written;
}
