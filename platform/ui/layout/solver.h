// An incremental solver for linear equalities and inequalities with strengths: the Cassowary
// method (a simplex tableau kept optimal across changes). Required constraints always hold;
// weaker ones are met as far as the required ones allow, strictly in order of strength: no number
// of weaker constraints, whatever their coefficients, outweighs a stronger one.
//
// Constraints can be added and removed one at a time, and a constraint's constant changed in
// place, without solving from scratch. Edit variables take suggested values; stays hold a variable
// where it is unless something stronger moves it. A required constraint that cannot hold with the
// others is refused (the solver is left as it was before the attempt), never a hang: every
// optimisation is bounded. A required constraint that repeats others keeps its own place in the
// tableau, so that it still holds, and still refuses contradictions, once they are removed.
//
// Not thread-safe: one thread uses a solver at a time. Values are current after every call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/layout/internal/solver_objective.h"
#include "platform/ui/layout/internal/solver_row.h"
#include "platform/ui/layout/internal/solver_rows.h"

namespace platform::ui {

// Strengths run from just above 0 to kSolverRequired. Below required, each distinct strength is a
// tier of its own: the unmet parts of a tier's constraints are summed, and a tier is minimised
// before every weaker one.
inline constexpr double kSolverRequired = 1000;

enum class SolverRelation { LessOrEqual, Equal, GreaterOrEqual };

class ConstraintSolver {
 public:
  using Variable = std::uint32_t;
  using ConstraintId = std::uint64_t;

  struct Term {
    Variable variable;
    double coefficient;
  };
  // sum(coefficient × variable) + constant.
  struct Expression {
    std::vector<Term> terms;
    double constant = 0;
  };

  ConstraintSolver() = default;
  ConstraintSolver(const ConstraintSolver&) = delete;
  ConstraintSolver& operator=(const ConstraintSolver&) = delete;

  // A new variable, valued 0 until constraints move it.
  Variable newVariable();
  double value(Variable variable) const;

  // Adds "expression <relation> 0" with a strength in (0, kSolverRequired]. Nothing when the
  // constraint is required and cannot hold with the required constraints already there; the
  // solver is then unchanged.
  [[nodiscard]] std::optional<ConstraintId> addConstraint(const Expression& expression, SolverRelation relation,
                                                          double strength);
  void removeConstraint(ConstraintId id);
  bool contains(ConstraintId id) const { return constraints_.count(id) != 0; }
  std::size_t constraintCount() const { return constraints_.size(); }

  // Replaces the constant of a constraint's expression, incrementally. False when the constraint
  // is required and cannot hold with the new constant: it is then removed and the rest holds as
  // before.
  [[nodiscard]] bool setConstant(ConstraintId id, double constant);
  double constant(ConstraintId id) const;

  // Edit variables: a non-required constraint "variable == suggested value".
  void addEditVariable(Variable variable, double strength);
  void removeEditVariable(Variable variable);
  bool hasEditVariable(Variable variable) const { return edits_.count(variable) != 0; }
  void suggestValue(Variable variable, double value);

  // Stays: a non-required constraint holding a variable at its value when the stay was made or
  // last reset.
  void addStay(Variable variable, double strength);
  void removeStay(Variable variable);
  // Anchors every stay at its variable's current value.
  void resetStays();

 private:
  using Symbol = solver_internal::Symbol;
  using Row = solver_internal::Row;
  using Objective = solver_internal::Objective;
  enum class Kind : std::uint8_t { External, Slack, Error, Dummy };

  struct Tag {
    Symbol marker = solver_internal::kNoSymbol;
    Symbol other = solver_internal::kNoSymbol;
    // The marker's coefficient in the constraint as written (before the row was solved).
    double markerCoefficient = 1;
  };
  struct Definition {
    Expression expression;
    SolverRelation relation;
    double strength;
    Tag tag;
  };

  Symbol newSymbol(Kind kind);
  bool isRestricted(Symbol symbol) const { return kinds_[symbol] != Kind::External; }
  bool isPivotable(Symbol symbol) const {
    return kinds_[symbol] == Kind::Slack || kinds_[symbol] == Kind::Error;
  }

  // Adds a definition to the tableau. Refused: it cannot hold and the tableau is as before.
  // Failed: it cannot hold and the tableau must be rebuilt (a conflict is rare; keeping a copy of
  // the tableau for every required constraint to go back to would cost more than rebuilding).
  enum class Insertion { Done, Refused, Failed };
  Insertion insert(Definition& definition);
  Row makeRow(Definition& definition);
  Symbol chooseSubject(const Row& row, const Tag& tag) const;
  bool insertWithArtificialVariable(const Row& row);
  void removeErrorWeight(Symbol symbol, double strength);
  Symbol markerLeavingRow(Symbol marker);
  // A row whose basic symbol is a dummy: a required equality the others implied when it came.
  bool isRedundantRow(Symbol basic) const { return kinds_[basic] == Kind::Dummy; }
  // Changes a constraint's constant on the tableau; false when the result is infeasible.
  bool shiftConstant(Definition& definition, double constant);
  // Rebuilds the tableau from the definitions, leaving out `skip`.
  void rebuild(ConstraintId skip);
  // Drops a constraint's definition and any edit or stay made of it.
  void forget(ConstraintId id);
  // Adds or removes the weaker "variable == value" of an edit or stay table.
  void hold(std::unordered_map<Variable, ConstraintId>& table, Variable variable, double strength);
  void release(std::unordered_map<Variable, ConstraintId>& table, Variable variable);

  // Simplex steps.
  // Puts a row into the tableau with `basic` as its basic symbol, and into the column index.
  void adopt(Symbol basic, Row row);
  // Records in the column index that the row of `basic` holds `symbol`.
  void note(Symbol symbol, Symbol basic);
  // Visits (basic symbol, row, the symbol's coefficient there) for each row that holds `symbol`,
  // pruning the column of stale and repeated entries on the way.
  template <typename Visit>
  void forEachRowWith(Symbol symbol, Visit visit);
  void substitute(Symbol symbol, const Row& row);
  void pivot(Symbol leaving, Symbol entering);
  bool optimize(Objective& objective);
  bool dualOptimize();
  std::size_t pivotLimit() const;

  std::vector<Kind> kinds_{Kind::Dummy};  // indexed by symbol; 0 is no symbol
  solver_internal::RowTable rows_;
  // By symbol: the basic symbols whose rows may hold it. An entry may be stale (the row lost the
  // symbol or went) or repeated; readers skip and drop those. Substitutions and ratio tests visit
  // these rows only, so that a step costs what it changes, not the size of the tableau.
  std::vector<std::vector<Symbol>> columns_{1};
  // By symbol: the visit in which forEachRowWith last met it as a basic symbol (to drop repeats).
  std::vector<std::uint64_t> visited_{0};
  std::uint64_t visit_ = 0;
  std::vector<Symbol> added_;  // scratch for substitute
  Objective objective_;
  Objective* artificial_ = nullptr;
  std::vector<Symbol> infeasible_;
  std::map<ConstraintId, Definition> constraints_;  // in the order they were added
  ConstraintId nextId_ = 1;
  std::unordered_map<Variable, ConstraintId> edits_;
  std::unordered_map<Variable, ConstraintId> stays_;
};

template <typename Visit>
void ConstraintSolver::forEachRowWith(Symbol symbol, Visit visit) {
  const std::uint64_t stamp = ++visit_;
  auto& column = columns_[symbol];
  for (std::size_t i = 0; i < column.size();) {
    Symbol basic = column[i];
    Row* row = rows_.find(basic);
    double c = row && visited_[basic] != stamp ? row->coefficient(symbol) : 0.0;
    if (c == 0.0) {
      column[i] = column.back();
      column.pop_back();
      continue;
    }
    visited_[basic] = stamp;
    visit(basic, *row, c);
    ++i;
  }
}

}  // namespace platform::ui
