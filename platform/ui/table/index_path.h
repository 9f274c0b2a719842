// Index paths: a row (or item) within a section of a table or collection view.
//
// Plain values, any thread. Ordered by section, then row.
#pragma once

#include <compare>
#include <iosfwd>

namespace platform::ui {

struct IndexPath {
  int section = 0;
  int row = 0;

  // The row under the name collections give it.
  int item() const { return row; }
  static IndexPath forRow(int row, int section) { return {section, row}; }
  static IndexPath forItem(int item, int section) { return {section, item}; }

  auto operator<=>(const IndexPath&) const = default;
};

// "[section, row]", for diagnostics and test failures.
std::ostream& operator<<(std::ostream& out, IndexPath path);

}  // namespace platform::ui
