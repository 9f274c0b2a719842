// The solver's tableau rows by basic symbol. Symbols are small dense numbers, so the rows sit in a
// vector indexed by symbol: a lookup, the solver's most frequent step, is an index, not a hash.
//
// A plain value type; no thread rules of its own.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/ui/layout/internal/solver_row.h"

namespace platform::ui::solver_internal {

class RowTable {
 public:
  // The row of a basic symbol; nullptr when the symbol is not basic.
  Row* find(Symbol basic) { return has(basic) ? &rows_[basic] : nullptr; }
  const Row* find(Symbol basic) const { return has(basic) ? &rows_[basic] : nullptr; }
  void set(Symbol basic, Row row) {
    if (basic >= rows_.size()) {
      rows_.resize(basic + 1);
      present_.resize(basic + 1, false);
    }
    if (!present_[basic]) ++count_;
    present_[basic] = true;
    rows_[basic] = std::move(row);
  }
  // Removes the row and gives it.
  Row take(Symbol basic) {
    Row row = std::move(rows_[basic]);
    erase(basic);
    return row;
  }
  void erase(Symbol basic) {
    if (!has(basic)) return;
    present_[basic] = false;
    rows_[basic] = Row{};
    --count_;
  }
  std::size_t size() const { return count_; }
  void clear() {
    rows_.clear();
    present_.clear();
    count_ = 0;
  }

 private:
  bool has(Symbol basic) const { return basic < present_.size() && present_[basic]; }

  std::vector<Row> rows_;
  std::vector<bool> present_;
  std::size_t count_ = 0;
};

}  // namespace platform::ui::solver_internal
