// The solver's constraints, edit variables and stays: adding, removing and changing them on the
// tableau. The simplex steps themselves are in solver_simplex.cpp.
#include "platform/ui/layout/solver.h"

#include <cmath>

#include "platform/base/assert.h"

namespace platform::ui {

using solver_internal::kNoSymbol;
using solver_internal::nearZero;

ConstraintSolver::Variable ConstraintSolver::newVariable() { return newSymbol(Kind::External); }

ConstraintSolver::Symbol ConstraintSolver::newSymbol(Kind kind) {
  kinds_.push_back(kind);
  columns_.emplace_back();
  visited_.push_back(0);
  return static_cast<Symbol>(kinds_.size() - 1);
}

double ConstraintSolver::value(Variable variable) const {
  const Row* row = rows_.find(variable);
  return row ? row->constant : 0.0;
}

std::optional<ConstraintSolver::ConstraintId> ConstraintSolver::addConstraint(const Expression& expression,
                                                                             SolverRelation relation,
                                                                             double strength) {
  PLATFORM_ASSERT(strength > 0 && strength <= kSolverRequired && std::isfinite(expression.constant),
                  "a constraint needs a strength in (0, 1000] and a finite constant");
  for (const Term& term : expression.terms)
    PLATFORM_ASSERT(term.variable < kinds_.size() && kinds_[term.variable] == Kind::External &&
                        std::isfinite(term.coefficient),
                    "a constraint's terms need variables of this solver and finite coefficients");
  ConstraintId id = nextId_++;
  Definition definition{expression, relation, strength, {}};
  switch (insert(definition)) {
    case Insertion::Done:
      break;
    case Insertion::Refused:
      return std::nullopt;
    case Insertion::Failed:
      rebuild(id);
      return std::nullopt;
  }
  constraints_.emplace(id, std::move(definition));
  return id;
}

ConstraintSolver::Insertion ConstraintSolver::insert(Definition& definition) {
  Row row = makeRow(definition);
  const Tag& tag = definition.tag;
  Symbol subject = chooseSubject(row, tag);
  if (subject == kNoSymbol) {
    bool onlyDummies = true;
    for (const auto& cell : row.cells()) onlyDummies = onlyDummies && kinds_[cell.first] == Kind::Dummy;
    if (onlyDummies) {
      // A required equality over what is already fixed: it either repeats the others or
      // contradicts them. One that repeats them keeps a row with its marker as the basic symbol,
      // so that it takes over when what implied it is removed.
      if (!nearZero(row.constant)) return Insertion::Refused;
      Symbol marker = tag.marker;
      row.solveFor(marker);
      adopt(marker, std::move(row));
      return Insertion::Done;
    }
    // Only a required constraint can fail here (a weaker one's errors absorb what the others
    // leave); the tableau is then rebuilt without it.
    if (!insertWithArtificialVariable(row)) return Insertion::Failed;
  } else {
    row.solveFor(subject);
    substitute(subject, row);
    adopt(subject, std::move(row));
  }
  return optimize(objective_) ? Insertion::Done : Insertion::Failed;
}

ConstraintSolver::Row ConstraintSolver::makeRow(Definition& definition) {
  Row row;
  row.constant = definition.expression.constant;
  for (const Term& term : definition.expression.terms) {
    if (nearZero(term.coefficient)) continue;
    if (const Row* basic = rows_.find(term.variable))
      row.addRow(*basic, term.coefficient);
    else
      row.add(term.variable, term.coefficient);
  }
  Tag& tag = definition.tag;
  tag = Tag{};
  bool required = definition.strength >= kSolverRequired;
  if (definition.relation != SolverRelation::Equal) {
    // expression + slack = 0 for <=, expression - slack = 0 for >=, slack >= 0; a weaker one may
    // miss by its error.
    double sign = definition.relation == SolverRelation::LessOrEqual ? 1.0 : -1.0;
    tag.marker = newSymbol(Kind::Slack);
    tag.markerCoefficient = sign;
    row.add(tag.marker, sign);
    if (!required) {
      tag.other = newSymbol(Kind::Error);
      row.add(tag.other, -sign);
      objective_.use(definition.strength);
      objective_.add(definition.strength, tag.other, 1.0);
    }
  } else if (!required) {
    // expression = plus - minus, both errors weighed in the objective.
    tag.marker = newSymbol(Kind::Error);
    tag.other = newSymbol(Kind::Error);
    tag.markerCoefficient = -1;
    row.add(tag.marker, -1);
    row.add(tag.other, 1);
    objective_.use(definition.strength);
    objective_.add(definition.strength, tag.marker, 1.0);
    objective_.add(definition.strength, tag.other, 1.0);
  } else {
    // A required equality: the dummy only marks the row, it never enters the basis.
    tag.marker = newSymbol(Kind::Dummy);
    row.add(tag.marker, 1);
  }
  if (row.constant < 0) row.negate();
  return row;
}

ConstraintSolver::Symbol ConstraintSolver::chooseSubject(const Row& row, const Tag& tag) const {
  for (const auto& cell : row.cells())
    if (kinds_[cell.first] == Kind::External) return cell.first;
  if (isPivotable(tag.marker) && row.coefficient(tag.marker) < 0) return tag.marker;
  if (tag.other != kNoSymbol && isPivotable(tag.other) && row.coefficient(tag.other) < 0) return tag.other;
  return kNoSymbol;
}

bool ConstraintSolver::insertWithArtificialVariable(const Row& row) {
  // Minimise an artificial variable standing for the row; the row can hold exactly when that
  // minimum is zero.
  Symbol artificial = newSymbol(Kind::Slack);
  adopt(artificial, row);
  Objective objective = Objective::single(row);
  artificial_ = &objective;
  bool optimal = optimize(objective);
  artificial_ = nullptr;
  bool satisfied = optimal && nearZero(objective.leadingConstant());

  if (rows_.find(artificial)) {
    Row basic = rows_.take(artificial);
    if (basic.empty()) return satisfied;
    Symbol entering = kNoSymbol;
    for (const auto& cell : basic.cells())
      if (isPivotable(cell.first)) {
        entering = cell.first;
        break;
      }
    if (entering == kNoSymbol) return false;
    basic.solveFor(artificial, entering);
    substitute(entering, basic);
    adopt(entering, std::move(basic));
  }
  forEachRowWith(artificial, [artificial](Symbol, Row& other, double) { other.remove(artificial); });
  columns_[artificial].clear();
  objective_.remove(artificial);
  return satisfied;
}

void ConstraintSolver::removeConstraint(ConstraintId id) {
  auto it = constraints_.find(id);
  if (it == constraints_.end()) return;
  Definition definition = std::move(it->second);
  constraints_.erase(it);
  const Tag& tag = definition.tag;
  removeErrorWeight(tag.marker, definition.strength);
  removeErrorWeight(tag.other, definition.strength);
  if (definition.strength < kSolverRequired) objective_.release(definition.strength);

  // Drop the marker's row: it is basic already, or is made basic first.
  if (rows_.find(tag.marker)) {
    rows_.erase(tag.marker);
  } else if (Symbol leaving = markerLeavingRow(tag.marker); leaving != kNoSymbol) {
    Row basic = rows_.take(leaving);
    basic.solveFor(leaving, tag.marker);
    substitute(tag.marker, basic);
  }
  columns_[tag.marker].clear();
  if (!optimize(objective_)) rebuild(0);
}

void ConstraintSolver::removeErrorWeight(Symbol symbol, double strength) {
  if (symbol == kNoSymbol || kinds_[symbol] != Kind::Error) return;
  if (const Row* row = rows_.find(symbol))
    objective_.addRow(strength, *row, -1.0);
  else
    objective_.add(strength, symbol, -1.0);
}

ConstraintSolver::Symbol ConstraintSolver::markerLeavingRow(Symbol marker) {
  // A required equality's marker leaves through a repeating twin's row when there is one: that
  // row holds only dummies, so the twin takes over without anything else moving. Otherwise prefer
  // the restricted row that limits the marker most, then any restricted row, then an
  // unrestricted one; ties go to the lowest symbol so that the choice does not depend on hashing.
  Symbol redundant = kNoSymbol, first = kNoSymbol, second = kNoSymbol, third = kNoSymbol;
  double r1 = INFINITY, r2 = INFINITY;
  forEachRowWith(marker, [&](Symbol basic, const Row& row, double c) {
    if (isRedundantRow(basic)) {
      if (redundant == kNoSymbol || basic < redundant) redundant = basic;
    } else if (!isRestricted(basic)) {
      if (third == kNoSymbol || basic < third) third = basic;
    } else if (c < 0) {
      double r = -row.constant / c;
      if (r < r1 || (r == r1 && basic < first)) r1 = r, first = basic;
    } else {
      double r = row.constant / c;
      if (r < r2 || (r == r2 && basic < second)) r2 = r, second = basic;
    }
  });
  if (redundant != kNoSymbol) return redundant;
  return first != kNoSymbol ? first : second != kNoSymbol ? second : third;
}

bool ConstraintSolver::setConstant(ConstraintId id, double constant) {
  PLATFORM_ASSERT(std::isfinite(constant), "a constraint's constant must be finite");
  auto it = constraints_.find(id);
  if (it == constraints_.end()) return false;
  Definition& definition = it->second;
  double delta = constant - definition.expression.constant;
  if (delta == 0.0) return true;
  double old = definition.expression.constant;
  if (shiftConstant(definition, constant)) return true;
  // The required constraints conflict with the new constant: go back to the old one, which held,
  // and take the constraint out.
  if (shiftConstant(definition, old)) {
    removeConstraint(id);
  } else {
    rebuild(id);
  }
  return false;
}

bool ConstraintSolver::shiftConstant(Definition& definition, double constant) {
  double delta = constant - definition.expression.constant;
  definition.expression.constant = constant;
  // The new constant is absorbed by the marker: marker(old) = marker(new) + delta / coefficient.
  // A redundant row holds only dummies, all zero: once its constant is not zero, the required
  // equalities contradict each other and no pivot can help.
  const Symbol marker = definition.tag.marker;
  const double shift = delta / definition.tag.markerCoefficient;
  bool contradiction = false;
  if (Row* row = rows_.find(marker)) {
    row->constant -= shift;
    if (isRedundantRow(marker)) contradiction = !nearZero(row->constant);
    else if (row->constant < 0) infeasible_.push_back(marker);
  } else {
    forEachRowWith(marker, [&](Symbol basic, Row& row, double c) {
      row.constant += c * shift;
      if (isRedundantRow(basic)) contradiction = contradiction || !nearZero(row.constant);
      else if (isRestricted(basic) && row.constant < 0) infeasible_.push_back(basic);
    });
  }
  if (contradiction) {
    infeasible_.clear();
    return false;
  }
  return dualOptimize();
}

double ConstraintSolver::constant(ConstraintId id) const {
  auto it = constraints_.find(id);
  return it == constraints_.end() ? 0.0 : it->second.expression.constant;
}

void ConstraintSolver::rebuild(ConstraintId skip) {
  rows_.clear();
  for (auto& column : columns_) column.clear();
  objective_ = Objective{};
  infeasible_.clear();
  forget(skip);
  for (auto it = constraints_.begin(); it != constraints_.end(); ++it) {
    // Each of these held together before, so none should fail; one that does (rounding) is
    // dropped rather than left half in the tableau.
    if (insert(it->second) != Insertion::Done) return rebuild(it->first);
  }
}

void ConstraintSolver::forget(ConstraintId id) {
  constraints_.erase(id);
  for (auto* table : {&edits_, &stays_})
    for (auto e = table->begin(); e != table->end(); ++e)
      if (e->second == id) {
        table->erase(e);
        break;
      }
}

// --- Edit variables and stays ------------------------------------------------------------------
// Both are weaker constraints "variable == value", held by variable in their own table.

void ConstraintSolver::hold(std::unordered_map<Variable, ConstraintId>& table, Variable variable, double strength) {
  PLATFORM_ASSERT(strength < kSolverRequired, "an edit variable or a stay cannot be required");
  if (table.count(variable)) return;
  auto id = addConstraint({{{variable, 1.0}}, -value(variable)}, SolverRelation::Equal, strength);
  if (id) table[variable] = *id;
}

void ConstraintSolver::release(std::unordered_map<Variable, ConstraintId>& table, Variable variable) {
  auto it = table.find(variable);
  if (it == table.end()) return;
  ConstraintId id = it->second;
  table.erase(it);
  removeConstraint(id);
}

void ConstraintSolver::addEditVariable(Variable variable, double strength) { hold(edits_, variable, strength); }
void ConstraintSolver::removeEditVariable(Variable variable) { release(edits_, variable); }
void ConstraintSolver::addStay(Variable variable, double strength) { hold(stays_, variable, strength); }
void ConstraintSolver::removeStay(Variable variable) { release(stays_, variable); }

void ConstraintSolver::suggestValue(Variable variable, double value) {
  auto it = edits_.find(variable);
  PLATFORM_ASSERT(it != edits_.end(), "a value can only be suggested for an edit variable");
  (void)setConstant(it->second, -value);  // never refused: the edit is not required
}

void ConstraintSolver::resetStays() {
  for (const auto& [variable, id] : stays_) (void)setConstant(id, -value(variable));
}

}  // namespace platform::ui
