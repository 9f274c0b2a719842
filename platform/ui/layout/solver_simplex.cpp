// The simplex steps of the solver: substitution, pivots, the primal optimisation that keeps the
// objective minimal and the dual one that restores feasibility after a constant changed.
//
// Both optimisations follow Bland's rule over the symbols in reverse order of making (the newest
// first, in entering and in leaving choices), which cannot cycle; a pivot limit bounds them
// anyway, so that no input hangs a layout. Newest first keeps a step near the constraint just
// added: the oldest symbols (a window's width, say) appear in many rows, and moving them first
// would rewrite much of the tableau for every constraint added.
#include <cmath>

#include "platform/ui/layout/solver.h"

namespace platform::ui {

using solver_internal::kEpsilon;
using solver_internal::kNoSymbol;

void ConstraintSolver::note(Symbol symbol, Symbol basic) {
  auto& column = columns_[symbol];
  // A full column is first rid of its stale and repeated entries, so that a symbol whose rows keep
  // losing and gaining it does not grow its column without bound.
  // What survives gets as much room again, so that compacting stays amortised constant per entry.
  if (column.size() >= 8 && column.size() == column.capacity()) {
    forEachRowWith(symbol, [](Symbol, Row&, double) {});
    column.reserve(2 * column.size());
  }
  column.push_back(basic);
}

void ConstraintSolver::adopt(Symbol basic, Row row) {
  for (const auto& cell : row.cells()) note(cell.first, basic);
  rows_.set(basic, std::move(row));
}

void ConstraintSolver::substitute(Symbol symbol, const Row& row) {
  forEachRowWith(symbol, [&](Symbol basic, Row& other, double) {
    added_.clear();
    other.substitute(symbol, row, &added_);
    for (Symbol gained : added_) note(gained, basic);
    if (isRestricted(basic) && other.constant < 0) infeasible_.push_back(basic);
  });
  // No row holds the symbol any more.
  columns_[symbol].clear();
  objective_.substitute(symbol, row);
  if (artificial_) artificial_->substitute(symbol, row);
}

void ConstraintSolver::pivot(Symbol leaving, Symbol entering) {
  Row row = rows_.take(leaving);
  row.solveFor(leaving, entering);
  substitute(entering, row);
  adopt(entering, std::move(row));
}

std::size_t ConstraintSolver::pivotLimit() const { return 1000 + 50 * (rows_.size() + 1); }

bool ConstraintSolver::optimize(Objective& objective) {
  auto notDummy = [this](Symbol symbol) { return kinds_[symbol] != Kind::Dummy; };
  for (std::size_t pivots = 0;; ++pivots) {
    if (pivots > pivotLimit()) return false;
    Symbol entering = objective.highestNegative(notDummy);
    if (entering == kNoSymbol) return true;

    Symbol leaving = kNoSymbol;
    double best = INFINITY;
    forEachRowWith(entering, [&](Symbol basic, const Row& row, double c) {
      if (!isRestricted(basic) || c >= -kEpsilon) return;
      double ratio = -row.constant / c;
      if (ratio < best || (ratio == best && basic > leaving)) best = ratio, leaving = basic;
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
    const Row* infeasible = rows_.find(leaving);
    if (!infeasible || infeasible->constant >= -kEpsilon) continue;
    if (++pivots > pivotLimit()) return false;
    // The entering symbol keeps the objective's reduced costs non-negative: the least ratio of
    // reduced cost to coefficient, compared tier by tier; ties go to the lowest symbol.
    Symbol entering = kNoSymbol;
    double enteringCoefficient = 0;
    for (const auto& [symbol, c] : infeasible->cells()) {
      if (c <= kEpsilon || kinds_[symbol] == Kind::Dummy) continue;
      if (entering == kNoSymbol || objective_.compareScaled(symbol, c, entering, enteringCoefficient) <= 0)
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
