// What to fetch: an entity, an optional predicate, sort descriptors and a limit; for dictionary
// results also the properties to return and whether to drop duplicate rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/predicate.h"

namespace platform {

// Sorts by an attribute. Absent values sort first in ascending order and last in descending order;
// strings sort byte by byte (UTF-8), numbers and dates by value. Objects that are equal under every
// descriptor keep the order of their rows, unsaved objects last in the order they were inserted.
struct SortDescriptor {
  std::string key;
  bool ascending = true;
};

struct FetchRequest {
  FetchRequest() = default;
  explicit FetchRequest(std::string entity) : entityName(std::move(entity)) {}

  std::string entityName;
  std::optional<Predicate> predicate;
  std::vector<SortDescriptor> sortDescriptors;
  std::size_t fetchLimit = 0;  // 0: no limit
  // Dictionary results: the attributes and to-one relationships to return (empty: all of them),
  // and whether rows with equal values collapse into one.
  std::vector<std::string> propertiesToFetch;
  bool returnsDistinctResults = false;
};

}  // namespace platform
