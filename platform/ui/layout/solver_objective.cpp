// The solver's objective in tiers of strength.
#include "platform/ui/layout/internal/solver_objective.h"

#include <algorithm>

namespace platform::ui::solver_internal {

// Builds one tier at strength 0 with a single user, holding the row's constant and cells; addTo
// drops cells whose coefficient is near zero.
Objective Objective::single(const Row& row) {
  Objective objective;
  Tier& tier = objective.find(0);
  tier.users = 1;
  tier.constant = row.constant;
  for (const auto& [symbol, c] : row.cells()) objective.addTo(tier, symbol, c);
  return objective;
}

// tiers_ stays sorted from strongest to weakest, so lower_bound stops at the first tier not
// stronger than strength. A missing strength is inserted there with no users, no cells and
// constant 0, so with tiers 1000 and 1, find(500) goes between them. The reference lasts only
// until tiers_ next grows.
Objective::Tier& Objective::find(double strength) {
  auto it = std::lower_bound(tiers_.begin(), tiers_.end(), strength,
                             [](const Tier& tier, double s) { return tier.strength > s; });
  if (it == tiers_.end() || it->strength != strength) it = tiers_.insert(it, Tier{strength, {}, 0, 0});
  return *it;
}

void Objective::use(double strength) { ++find(strength).users; }

// Only a tier of exactly this strength is touched; at zero users it is erased with all its cells,
// and an unknown strength does nothing.
void Objective::release(double strength) {
  for (auto it = tiers_.begin(); it != tiers_.end(); ++it) {
    if (it->strength != strength) continue;
    if (it->users > 0) --it->users;
    if (it->users == 0) tiers_.erase(it);
    return;
  }
}

// A sum that cancels to near zero erases the cell. A symbol reaching this point is pushed onto
// candidates_ once, with isCandidate_ grown to cover its index, even when its cell was just
// erased.
void Objective::addTo(Tier& tier, Symbol symbol, double coefficient) {
  if (nearZero(coefficient)) return;
  auto [it, inserted] = tier.cells.try_emplace(symbol, coefficient);
  if (!inserted) {
    it->second += coefficient;
    if (nearZero(it->second)) tier.cells.erase(it);
  }
  if (symbol >= isCandidate_.size()) isCandidate_.resize(symbol + 1, false);
  if (!isCandidate_[symbol]) {
    isCandidate_[symbol] = true;
    candidates_.push_back(symbol);
  }
}

void Objective::add(double strength, Symbol symbol, double coefficient) { addTo(find(strength), symbol, coefficient); }

void Objective::addRow(double strength, const Row& row, double coefficient) {
  Tier& tier = find(strength);
  tier.constant += row.constant * coefficient;
  for (const auto& [symbol, c] : row.cells()) addTo(tier, symbol, c * coefficient);
}

// In every tier holding symbol, c times symbol becomes c times the row, and the row's constant
// folds into the tier's.
void Objective::substitute(Symbol symbol, const Row& row) {
  for (Tier& tier : tiers_) {
    auto it = tier.cells.find(symbol);
    if (it == tier.cells.end()) continue;
    double c = it->second;
    tier.cells.erase(it);
    tier.constant += row.constant * c;
    for (const auto& [other, value] : row.cells()) addTo(tier, other, value * c);
  }
}

void Objective::remove(Symbol symbol) {
  for (Tier& tier : tiers_) tier.cells.erase(symbol);
}

double Objective::coefficient(const Tier& tier, Symbol symbol) const {
  auto it = tier.cells.find(symbol);
  return it == tier.cells.end() ? 0.0 : it->second;
}

// The strongest tier with a nonzero coefficient decides; 0 when no tier has one.
int Objective::sign(Symbol symbol) const {
  for (const Tier& tier : tiers_) {
    double c = coefficient(tier, symbol);
    if (!nearZero(c)) return c < 0 ? -1 : 1;
  }
  return 0;
}

// Compares a's coefficient over ca with b's over cb, strongest tier first. With 2 and 3 in a tier,
// ca 1 and cb 2 give 2 - 1.5 = 0.5, so 1. ca and cb must be nonzero.
int Objective::compareScaled(Symbol a, double ca, Symbol b, double cb) const {
  for (const Tier& tier : tiers_) {
    double difference = coefficient(tier, a) / ca - coefficient(tier, b) / cb;
    if (!nearZero(difference)) return difference < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace platform::ui::solver_internal
