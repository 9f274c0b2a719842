/*
 * Saves a context; after a failed save the context discards its conflicting changes, and the
 * error's description gains the count and ids of the objects that lost them.
 */
#include "Source/Store/NTRContextSave.h"

#include <string>

#include "platform/store/store_error.h"

std::optional<platform::Error> NTRSaveContext(platform::ManagedObjectContext& context) {
  auto saved = context.save();
  if (saved) return std::nullopt;
  auto error = saved.error();
  const auto discarded = context.discardConflictingChanges(error);
  // Nothing discarded: the error goes back unchanged; otherwise two ids a and b append "2
  // object(s) ... values: a, b".
  if (discarded.empty()) return error;
  std::string names;
  for (const auto& id : discarded) names += (names.empty() ? "" : ", ") + id.description();
  error.mutableUserInfo()[platform::kLocalizedDescriptionKey] =
      error.localizedDescription() + "; the unsaved changes of " + std::to_string(discarded.size()) +
      " object(s) were dropped for the stored values: " + names;
  return error;
}

bool NTRIsSaveConflict(const platform::Error& error) {
  return error.domain() == platform::kStoreErrorDomain &&
         error.code() == static_cast<std::int64_t>(platform::StoreErrorCode::SaveConflict);
}
