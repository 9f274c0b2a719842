// A fetch request bound to its entity: what the contexts and the store pass between them.
// Internal to the store.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/store/internal/predicate_resolved.h"
#include "platform/store/internal/row.h"

namespace platform {

class EntityDescription;
struct PropertyDescription;

struct ResolvedSort {
  const PropertyDescription* property;
  bool ascending;
};

struct FetchPlan {
  const EntityDescription* entity = nullptr;
  std::shared_ptr<const predicate::ResolvedNode> predicate;  // nullptr: every row
  std::vector<ResolvedSort> sorts;
  std::size_t limit = 0;  // 0: no limit
  // Rows in sortRows's order even without sort keys (by primary key); otherwise SQLite's order.
  bool keyOrder = false;
};

// Sorts rows as the store's ORDER BY does: by the sort keys, then by primary key, unsaved rows
// last in the order they were inserted.
void sortRows(std::vector<Row>& rows, const std::vector<ResolvedSort>& sorts);

}  // namespace platform
