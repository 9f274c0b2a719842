/*
 * Reads and writes one widget reminder entry through the platform's keyed archive, and registers
 * the entry's class there. Decoding fills all five fields before checking the decoder once, and
 * encoding writes the same keys. Registration binds both directions to the class name under a
 * once-guard.
 */
#include "Source/Model/NTRPeekletEntry.h"

#include <mutex>

namespace {

constexpr const char* kAccountIdKey = "vellTodayAccountId";
constexpr const char* kDueDateKey = "vellTodayDueDate";
constexpr const char* kLocationKey = "vellTodayLocation";
constexpr const char* kLocationNameKey = "vellTodayLocationName";
constexpr const char* kNodeIdKey = "vellTodayNodeId";

}  // namespace

std::shared_ptr<NTRPeekletEntry> NTRPeekletEntry::makeWithCoder(platform::KeyedDecoder& coder) {
  auto entry = std::make_shared<NTRPeekletEntry>();
  entry->accountId_ = coder.decodeStringForKey(kAccountIdKey);
  entry->dueDate_ = coder.decodeDateForKey(kDueDateKey);
  // The archive yields a shared location object, and the entry keeps its own copy. A missing or
  // null location leaves the field absent.
  if (auto location = coder.decodeObjectOfClass<platform::Location>(platform::kLocationArchiveClass, kLocationKey))
    entry->location_ = *location;
  entry->locationName_ = coder.decodeStringForKey(kLocationNameKey);
  entry->nodeId_ = coder.decodeStringForKey(kNodeIdKey);
  // A type mismatch on any key discards the partly filled entry.
  if (coder.failed()) return nullptr;
  return entry;
}

void NTRPeekletEntry::encodeWithCoder(platform::KeyedEncoder& coder) const {
  coder.encodeString(accountId_, kAccountIdKey);
  coder.encodeObject(dueDate_ ? std::optional<platform::ArchiveObject>(*dueDate_) : std::nullopt, kDueDateKey);
  coder.encodeObject(location_ ? std::optional(platform::ArchiveObject::object(std::make_shared<platform::Location>(*location_)))
                               : std::nullopt,
                     kLocationKey);
  coder.encodeString(locationName_, kLocationNameKey);
  coder.encodeString(nodeId_, kNodeIdKey);
}

void NTRPeekletEntry::registerArchivableClass() {
  // The location class is registered on every call, before the once-guarded block, so the location
  // inside an entry can be decoded.
  platform::Location::registerArchivableClass();
  static std::once_flag once;
  std::call_once(once, [] {
    platform::registerArchivableClass<NTRPeekletEntry>(
        kNTRPeekletEntryClassName,
        [](const NTRPeekletEntry& entry, platform::KeyedEncoder& coder) { entry.encodeWithCoder(coder); },
        [](platform::KeyedDecoder& coder) { return makeWithCoder(coder); });
  });
}
