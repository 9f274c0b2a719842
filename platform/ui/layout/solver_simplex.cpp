// The simplex steps of the solver: substitution, pivots, the primal optimisation that keeps the
// objective minimal and the dual one that restores feasibility after a constant changed.
//
// Both optimisations follow Bland's rule (lowest symbol first, in entering and in leaving
// choices), which cannot cycle; a pivot limit bounds them anyway, so that no input hangs a layout.
#include <cmath>

#include "platform/ui/layout/solver.h"

namespace platform::ui {

using solver_internal::kEpsilon;
using solver_internal::kNoSymbol;

void ConstraintSolver::substitute(Symbol symbol, const Row& row) {
  for (auto& [basic, other] : rows_) {
    if (!other.substitute(symbol, row)) continue;
    if (isRestricted(basic) && other.constant < 0) infeasible_.push_back(basic);
  }
  objective_.substitute(symbol, row);
  if (artificial_) artificial_->substitute(symbol, row);
}

void ConstraintSolver::pivot(Symbol leaving, Symbol entering) {
  auto it = rows_.find(leaving);
  Row row = std::move(it->second);
  rows_.erase(it);
  row.solveFor(leaving, entering);
  substitute(entering, row);
  rows_[entering] = std::move(row);
}

std::size_t ConstraintSolver::pivotLimit() const { return 1000 + 50 * (rows_.size() + 1); }

bool ConstraintSolver::optimize(Row& objective) {
  for (std::size_t pivots = 0;; ++pivots) {
    if (pivots > pivotLimit()) return false;
    Symbol entering = kNoSymbol;
    for (const auto& [symbol, c] : objective.cells())
      if (kinds_[symbol] != Kind::Dummy && c < -kEpsilon) {
        entering = symbol;
        break;
      }
    if (entering == kNoSymbol) return true;

    Symbol leaving = kNoSymbol;
    double best = INFINITY;
    for (const auto& [basic, row] : rows_) {
      if (!isRestricted(basic)) continue;
      double c = row.coefficient(entering);
      if (c >= -kEpsilon) continue;
      double ratio = -row.constant / c;
      if (ratio < best || (ratio == best && basic < leaving)) best = ratio, leaving = basic;
    }
    if (leaving == kNoSymbol) return false;  // unbounded: cannot happen with error weights >= 0
    pivot(leaving, entering);
  }
}

bool ConstraintSolver::dualOptimize() {
  std::size_t pivots = 0;
  while (!infeasible_.empty()) {
    Symbol leaving = infeasible_.back();
    infeasible_.pop_back();
    auto it = rows_.find(leaving);
    if (it == rows_.end() || it->second.constant >= -kEpsilon) continue;
    if (++pivots > pivotLimit()) return false;
    Symbol entering = kNoSymbol;
    double best = INFINITY;
    for (const auto& [symbol, c] : it->second.cells()) {
      if (c <= kEpsilon || kinds_[symbol] == Kind::Dummy) continue;
      double ratio = objective_.coefficient(symbol) / c;
      if (ratio < best || (ratio == best && symbol < entering)) best = ratio, entering = symbol;
    }
    if (entering == kNoSymbol) {
      infeasible_.clear();
      return false;  // no way to restore the row: the required constraints conflict
    }
    pivot(leaving, entering);
  }
  return true;
}

}  // namespace platform::ui
