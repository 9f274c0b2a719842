// Arithmetic on the solver's sparse rows.
#include <algorithm>

#include "platform/ui/layout/internal/solver_row.h"

namespace platform::ui::solver_internal {
namespace {

auto lowerBound(const std::vector<Row::Cell>& cells, Symbol symbol) {
  return std::lower_bound(cells.begin(), cells.end(), symbol,
                          [](const Row::Cell& cell, Symbol s) { return cell.first < s; });
}

}  // namespace

double Row::coefficient(Symbol symbol) const {
  auto it = lowerBound(cells_, symbol);
  return it != cells_.end() && it->first == symbol ? it->second : 0.0;
}

bool Row::add(Symbol symbol, double coefficient) {
  auto it = std::lower_bound(cells_.begin(), cells_.end(), symbol,
                             [](const Cell& cell, Symbol s) { return cell.first < s; });
  if (it != cells_.end() && it->first == symbol) {
    it->second += coefficient;
    if (nearZero(it->second)) cells_.erase(it);
    return false;
  }
  if (nearZero(coefficient)) return false;
  cells_.insert(it, {symbol, coefficient});
  return true;
}

void Row::addRow(const Row& other, double coefficient, std::vector<Symbol>* added) {
  constant += other.constant * coefficient;
  if (other.cells_.size() <= 2) {
    for (const auto& [symbol, c] : other.cells_)
      if (add(symbol, c * coefficient) && added) added->push_back(symbol);
    return;
  }
  // A merge of the two sorted lists: linear, where repeated insertion would be quadratic. It goes
  // into a buffer kept per thread and is copied back, so that the row keeps its own storage and
  // allocates only when it outgrows it (trading places with the buffer instead handed rows storage
  // of whatever size the buffer last had, and most merges then allocated).
  thread_local std::vector<Cell> merged;
  merged.clear();
  merged.reserve(cells_.size() + other.cells_.size());
  auto a = cells_.begin();
  auto b = other.cells_.begin();
  while (a != cells_.end() || b != other.cells_.end()) {
    if (b == other.cells_.end() || (a != cells_.end() && a->first < b->first)) {
      merged.push_back(*a++);
    } else if (a == cells_.end() || b->first < a->first) {
      double scaled = b->second * coefficient;
      if (!nearZero(scaled)) {
        merged.emplace_back(b->first, scaled);
        if (added) added->push_back(b->first);
      }
      ++b;
    } else {
      double sum = a->second + b->second * coefficient;
      if (!nearZero(sum)) merged.emplace_back(a->first, sum);
      ++a;
      ++b;
    }
  }
  cells_.assign(merged.begin(), merged.end());
}

void Row::remove(Symbol symbol) {
  auto it = lowerBound(cells_, symbol);
  if (it != cells_.end() && it->first == symbol) cells_.erase(it);
}

void Row::negate() {
  constant = -constant;
  for (auto& cell : cells_) cell.second = -cell.second;
}

void Row::solveFor(Symbol symbol) {
  double factor = -1.0 / coefficient(symbol);
  remove(symbol);
  constant *= factor;
  for (auto& cell : cells_) cell.second *= factor;
}

void Row::solveFor(Symbol lhs, Symbol rhs) {
  add(lhs, -1.0);
  solveFor(rhs);
}

bool Row::substitute(Symbol symbol, const Row& row, std::vector<Symbol>* added) {
  auto it = lowerBound(cells_, symbol);
  if (it == cells_.end() || it->first != symbol) return false;
  double c = it->second;
  cells_.erase(it);
  addRow(row, c, added);
  return true;
}

}  // namespace platform::ui::solver_internal
