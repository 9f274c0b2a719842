// Errors of the object store: one domain, one code per kind of failure.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/error.h"

namespace platform {

inline constexpr const char* kStoreErrorDomain = "platform.store";

// User-info keys of store errors.
inline constexpr const char* kSQLiteErrorCodeKey = "SQLiteErrorCode";        // int (extended result code)
inline constexpr const char* kSQLiteErrorMessageKey = "SQLiteErrorMessage";  // std::string
inline constexpr const char* kStorePathKey = "StorePath";                    // std::string
// Objects whose rows changed or vanished underneath a failed save (std::vector<platform::ObjectId>).
inline constexpr const char* kConflictingObjectsKey = "ConflictingObjects";

enum class StoreErrorCode : std::int64_t {
  InvalidModel = 1,      // a model folder or file is missing or malformed
  StoreMissing = 2,      // no file where a store was to be read
  StoreCorrupt = 3,      // the file is not an SQLite database
  ForeignStore = 4,      // an SQLite database that is not a store of ours
  IncompatibleModel = 5, // the store was made with another model and migration was not asked for
  MigrationFailed = 6,   // the store cannot be migrated to the model
  StoreFailed = 7,       // SQLite failed on a store that opened fine
  SaveConflict = 8,      // rows changed underneath the save (optimistic locking)
  ValidationFailed = 9,  // a delete rule or a relationship forbids the save
  ObjectNotFound = 10,   // the object's row no longer exists
  InvalidPredicate = 11, // a predicate's format is malformed or does not fit the entity
  InvalidFetch = 12,     // a fetch request names an unknown entity or property
  NoStore = 13,          // the coordinator has no store
};

// An error of the store domain whose user info holds `description`.
Error storeError(StoreErrorCode code, std::string description);

}  // namespace platform
