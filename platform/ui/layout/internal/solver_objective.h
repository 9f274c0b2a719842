// The solver's objective: one row per strength, minimised strictly in order, the strongest first.
// A symbol's reduced cost is the vector of its coefficients in the tiers, compared
// lexicographically, so that no number of weaker errors and no coefficient ever outweighs a
// stronger one (a single row weighted by strength would let four weak errors beat one strong).
// Within a tier every error counts with weight 1.
//
// The tiers are hashed rather than sorted (they hold an error of every unmet constraint, so they
// grow with the system), and the objective remembers which symbols' reduced costs changed since it
// was last asked for a negative one: a simplex step looks at those, not at every symbol.
//
// A plain value type; no thread rules of its own.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/ui/layout/internal/solver_row.h"

namespace platform::ui::solver_internal {

class Objective {
 public:
  // A one-tier objective over a plain row (the artificial objective of a constraint insertion).
  static Objective single(const Row& row);

  // The constant of the strongest tier (the artificial objective's value).
  double leadingConstant() const { return tiers_.empty() ? 0.0 : tiers_.front().constant; }

  // One more constraint with errors in the strength's tier (made when missing); one fewer (the
  // tier goes with the last).
  void use(double strength);
  void release(double strength);

  // Adds coefficient × symbol, or coefficient × row, to the strength's tier.
  void add(double strength, Symbol symbol, double coefficient);
  void addRow(double strength, const Row& row, double coefficient);
  // Replaces symbol by the row's right-hand side in every tier.
  void substitute(Symbol symbol, const Row& row);
  void remove(Symbol symbol);

  // -1, 0 or 1: the sign of the symbol's first coefficient that is not near zero, strongest tier
  // first.
  int sign(Symbol symbol) const;
  // The highest symbol whose reduced cost is negative and that `allowed` accepts; kNoSymbol when
  // the objective is optimal. Forgets the symbols it found not negative until they change again.
  template <typename Allowed>
  Symbol highestNegative(Allowed allowed);
  // Compares a/ca with b/cb lexicographically (ca, cb > 0): negative, zero or positive.
  int compareScaled(Symbol a, double ca, Symbol b, double cb) const;

 private:
  struct Tier {
    double strength;
    std::unordered_map<Symbol, double> cells;
    double constant = 0;
    // Constraints that put errors into this tier.
    std::size_t users = 0;
  };
  Tier& find(double strength);
  void addTo(Tier& tier, Symbol symbol, double coefficient);
  double coefficient(const Tier& tier, Symbol symbol) const;

  std::vector<Tier> tiers_;  // by strength, strongest first
  // Symbols whose reduced cost may be negative: every one changed since the last look.
  std::vector<Symbol> candidates_;
  std::vector<bool> isCandidate_;  // by symbol
};

template <typename Allowed>
Symbol Objective::highestNegative(Allowed allowed) {
  Symbol best = kNoSymbol;
  std::size_t kept = 0;
  for (Symbol symbol : candidates_) {
    if (allowed(symbol) && sign(symbol) < 0) {
      candidates_[kept++] = symbol;
      if (best == kNoSymbol || symbol > best) best = symbol;
    } else {
      isCandidate_[symbol] = false;
    }
  }
  candidates_.resize(kept);
  return best;
}

}  // namespace platform::ui::solver_internal
