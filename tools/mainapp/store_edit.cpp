/*
 * Runs one store edit on a freshly set-up store and saves it, and repeats the whole read, change
 * and save only when the save loses a conflict to another program's save.
 */
#include "tools/mainapp/store_edit.h"

#include <memory>
#include <optional>

#include "Source/Store/NTRContextSave.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

platform::Expected<std::string> editStore(const StoreEdit& edit) {
  std::optional<platform::Error> lost;
  for (int attempt = 0; attempt < kStoreEditAttempts; ++attempt) {
    auto manager = setUpStore(false);
    if (!manager) return manager.error();
    auto line = edit(**manager);
    if (!line) return line.error();
    auto error = (*manager)->saveChanges();
    if (!error) return line;
    if (!NTRIsSaveConflict(*error)) return *error;
    lost = std::move(error);
  }
  // Reached only after every attempt's save lost a conflict, so lost holds the last loss; with
  // kStoreEditAttempts at 3 the message reads "3 times in a row".
  return platform::Error::withDescription(
      "mainapp", 30,
      "The change was not saved: other programs saved the same notes store rows first, " +
          std::to_string(kStoreEditAttempts) + " times in a row (" + lost->localizedDescription() + ").");
}

}  // namespace mainapp
