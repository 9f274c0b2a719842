/*
 * Sorts fetched rows in memory in the same order as the store's ORDER BY. The sort is stable and
 * compares rows key by key with value_order::compare, then by object key, then by insertion
 * sequence when neither row is saved.
 */
#include "platform/store/internal/fetch_plan.h"

#include <algorithm>

#include "platform/store/model.h"
#include "platform/store/internal/row.h"
#include "platform/store/internal/value_order.h"

namespace platform {

void sortRows(std::vector<Row>& rows, const std::vector<ResolvedSort>& sorts) {
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    for (const auto& sort : sorts) {
      const auto slot = static_cast<std::size_t>(sort.property->slot);
      const int order = value_order::compare(a.values[slot], b.values[slot]);
      if (order != 0) return sort.ascending ? order < 0 : order > 0;
    }
    const auto ka = detail::ObjectIdAccess::key(a.id);
    const auto kb = detail::ObjectIdAccess::key(b.id);
    // A nonzero key marks a saved row; two saved rows compare by key, so keys 4 and 9 put 4 first.
    if (ka != 0 && kb != 0) return ka < kb;
    if (ka != 0 || kb != 0) return ka != 0;  // saved rows before unsaved ones
    return detail::ObjectIdAccess::state(a.id)->sequence < detail::ObjectIdAccess::state(b.id)->sequence;
  });
}

}  // namespace platform
