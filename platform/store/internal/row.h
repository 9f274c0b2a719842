// One row as the contexts and the store pass it between them. Internal to the store.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/store/object_id.h"
#include "platform/store/value.h"

namespace platform {

struct Row {
  ObjectId id;
  // The row version the values were read at; unsaved objects carry 1, the version their insert writes.
  std::int64_t version = 0;
  std::vector<Value> values;  // by slot
};

}  // namespace platform
