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

void ConstraintSolver::adopt(Symbol basic, Row row) {
  for (const auto& cell : row.cells()) columns_[cell.first].insert(basic);
  rows_[basic] = std::move(row);
}

void ConstraintSolver::substitute(Symbol symbol, const Row& row) {
  forEachRowWith(symbol, [&](Symbol basic, Row& other) {
    other.substitute(symbol, row);
    for (const auto& cell : row.cells()) columns_[cell.first].insert(basic);
    if (isRestricted(basic) && other.constant < 0) infeasible_.push_back(basic);
  });
  // No row holds the symbol any more.
  columns_[symbol].clear();
  objective_.substitute(symbol, row);
  if (artificial_) artificial_->substitute(symbol, row);
}

void ConstraintSolver::pivot(Symbol leaving, Symbol entering) {
  auto it = rows_.find(leaving);
  Row row = std::move(it->second);
  rows_.erase(it);
  row.solveFor(leaving, entering);
  substitute(entering, row);
  adopt(entering, std::move(row));
}

std::size_t ConstraintSolver::pivotLimit() const { return 1000 + 50 * (rows_.size() + 1); }

bool ConstraintSolver::optimize(Objective& objective) {
  auto notDummy = [this](Symbol symbol) { return kinds_[symbol] != Kind::Dummy; };
  for (std::size_t pivots = 0;; ++pivots) {
    if (pivots > pivotLimit()) return false;
    Symbol entering = objective.lowestNegative(notDummy);
    if (entering == kNoSymbol) return true;

    Symbol leaving = kNoSymbol;
    double best = INFINITY;
    forEachRowWith(entering, [&](Symbol basic, const Row& row) {
      if (!isRestricted(basic)) return;
      double c = row.coefficient(entering);
      if (c >= -kEpsilon) return;
      double ratio = -row.constant / c;
      if (ratio < best || (ratio == best && basic < leaving)) best = ratio, leaving = basic;
    });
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
    // The entering symbol keeps the objective's reduced costs non-negative: the least ratio of
    // reduced cost to coefficient, compared tier by tier; ties go to the lowest symbol.
    Symbol entering = kNoSymbol;
    double enteringCoefficient = 0;
    for (const auto& [symbol, c] : it->second.cells()) {
      if (c <= kEpsilon || kinds_[symbol] == Kind::Dummy) continue;
      if (entering == kNoSymbol || objective_.compareScaled(symbol, c, entering, enteringCoefficient) < 0)
        entering = symbol, enteringCoefficient = c;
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
