// Saving a context of the notes store so that one conflict does not block every later save.
//
// A save writes nothing when another context or program changed or deleted, since they were read,
// rows that it changes (optimistic locking). Left as it is, the context would keep the changes
// that conflict and fail the same way on every later save, whatever else it holds. So after a
// conflict the conflicting objects take the stored values again, their unsaved changes dropped,
// and the error says which objects lost their changes; the context's other changes stay for the
// next save. Call on the context's queue.
#pragma once

#include <optional>

#include "platform/base/error.h"
#include "platform/store/managed_object_context.h"

// Saves `context`; nothing on success, else the error. A conflict error keeps its domain, code and
// the conflicting ids (platform::kConflictingObjectsKey), and its description names the objects
// whose changes were dropped.
std::optional<platform::Error> NTRSaveContext(platform::ManagedObjectContext& context);

// Whether a save failed because rows changed underneath it (another context or program saved them
// first): the conflicting objects hold the stored values now, so the same work done again on them
// can be saved.
bool NTRIsSaveConflict(const platform::Error& error);
