// One row of the solver's tableau: a constant plus a sparse sum of symbol terms. As a row of the
// tableau it reads "basic symbol = constant + terms"; while a constraint is being turned into a
// row it reads "0 = constant + terms".
//
// A plain value type; no thread rules of its own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace platform::ui::solver_internal {

using Symbol = std::uint32_t;
inline constexpr Symbol kNoSymbol = 0;
// Coefficients and constants closer to zero than this count as zero.
inline constexpr double kEpsilon = 1e-8;

inline bool nearZero(double value) { return value < kEpsilon && value > -kEpsilon; }

class Row {
 public:
  using Cell = std::pair<Symbol, double>;

  double constant = 0;

  // Sorted by symbol, without zero coefficients.
  const std::vector<Cell>& cells() const { return cells_; }
  bool empty() const { return cells_.empty(); }
  double coefficient(Symbol symbol) const;

  // Adds coefficient × symbol; a term that cancels out disappears. True when the symbol is new here.
  bool add(Symbol symbol, double coefficient);
  // Adds coefficient × other, constant included; the symbols this row did not hold before are
  // appended to `added` when given.
  void addRow(const Row& other, double coefficient, std::vector<Symbol>* added = nullptr);
  void remove(Symbol symbol);
  void negate();
  // Turns "0 = this" into "symbol = ...", dropping the symbol's own term.
  void solveFor(Symbol symbol);
  // Turns "lhs = this" into "rhs = ...".
  void solveFor(Symbol lhs, Symbol rhs);
  // Replaces symbol by row's right-hand side; false when the symbol was not in this row. The
  // symbols this row did not hold before are appended to `added` when given.
  bool substitute(Symbol symbol, const Row& row, std::vector<Symbol>* added = nullptr);

 private:
  std::vector<Cell> cells_;
};

}  // namespace platform::ui::solver_internal
