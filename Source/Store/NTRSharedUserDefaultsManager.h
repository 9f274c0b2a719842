// The settings the main app shares with the extensions in the app group's user-defaults suite
// "group.com.zantor.Vell": the signed-in user id ("SignedInUserID", text) and the widget entries
// ("PeekletEntries", a keyed archive whose root is an array of NTRPeekletEntry). Every access
// reads or writes the suite afresh. The main app writes the same suite from another process; each
// write here goes through at once.
//
// The entries are another process's data: they are decoded with the entry's class, arrays,
// strings, dates and locations only, and anything else (a damaged archive, another class, a root
// that is not an array of entries) reads as no entries. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/base/user_defaults.h"
#include "Source/Model/NTRPeekletEntry.h"

inline constexpr const char* kNTRSharedSuiteName = "group.com.zantor.Vell";
inline constexpr const char* kNTRSignedInUserIDKey = "SignedInUserID";
inline constexpr const char* kNTRPeekletEntriesKey = "PeekletEntries";

class NTRSharedUserDefaultsManager {
 public:
  using Entries = std::vector<std::shared_ptr<NTRPeekletEntry>>;

  // A new defaults object for the shared suite on every call.
  std::shared_ptr<platform::UserDefaults> sharedUserDefaults() const;

  // The signed-in user id: the suite's non-empty value, else the one in the program's standard
  // defaults (absent or empty as found there). A non-empty value found only in the standard
  // defaults moves into the suite; it leaves the standard defaults only once the suite holds it.
  std::optional<std::string> lastSignedInUserId() const;
  // Stores a non-empty id; an empty or absent one removes the key. False when the suite could not
  // be written (logged by the defaults).
  bool setLastSignedInUserId(const std::optional<std::string>& userId) const;

  // The widget entries in their stored order; absent when nothing is stored or the data is not a
  // keyed archive of entries (see above).
  std::optional<Entries> peekletEntries() const;
  // Stores the entries as a keyed archive; absent removes the key. False when the archive could
  // not be made or the suite could not be written (logged).
  bool setPeekletEntries(const std::optional<Entries>& entries) const;

  // The entries of a keyed archive as peekletEntries() reads them, or the reason they are absent.
  static platform::Expected<Entries> entriesFromArchive(std::span<const std::uint8_t> data);
  // The keyed archive of the entries, as setPeekletEntries() stores it.
  static platform::Expected<platform::Bytes> archiveOfEntries(const Entries& entries);

 private:
  // The widget reads the entries on every update, and decoding a thousand of them costs far more
  // than reading the suite's file. So the last archive read is kept with its entries: the same
  // bytes again are not decoded again. Callers get copies of the entries, never the kept ones.
  struct EntriesReadCache {
    std::mutex mutex;
    platform::Bytes archive;
    Entries entries;
  };
  std::shared_ptr<EntriesReadCache> readCache_ = std::make_shared<EntriesReadCache>();
};
