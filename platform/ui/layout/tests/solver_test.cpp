/*
 * Tests ConstraintSolver through its public calls only. Each test builds a fresh solver, makes
 * variables with newVariable, adds expressions that the relation compares with zero, and reads
 * values back. A term list plus a constant stands for the sum of coefficient × variable, plus the
 * constant, so expr({{x, 1}}, -10) with Rel::Equal asks for x = 10. Strengths below
 * kSolverRequired act as strict tiers of preference. addConstraint returns an empty optional when
 * a required constraint cannot hold. The tests cover tiers, refusal of contradictions, removal,
 * setConstant, edit variables and stays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/ui/layout/solver.h"

namespace platform::ui {
namespace {

using Rel = SolverRelation;
using Expr = ConstraintSolver::Expression;

// "a*x + b*y + c" in the solver's terms.
Expr expr(std::vector<ConstraintSolver::Term> terms, double constant) { return {std::move(terms), constant}; }

// right = left + width, with left fixed at 20 and right capped at 300, leaves width at most 300 −
// 20 = 280; the weak pull toward 500 takes all of it.
TEST(Solver, RequiredEqualitiesAndInequalitiesHold) {
  ConstraintSolver s;
  auto left = s.newVariable(), width = s.newVariable(), right = s.newVariable();
  // right − left − width = 0, that is, right = left + width.
  ASSERT_TRUE(s.addConstraint(expr({{right, 1}, {left, -1}, {width, -1}}, 0), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{left, 1}}, -20), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{right, 1}}, -300), Rel::LessOrEqual, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{width, 1}}, -500), Rel::Equal, 250));  // wants 500, may have 280
  EXPECT_DOUBLE_EQ(s.value(left), 20);
  EXPECT_DOUBLE_EQ(s.value(width), 280);
  EXPECT_DOUBLE_EQ(s.value(right), 300);
}

// Two pulls on one variable, toward 10 and toward 40: the stronger one decides the value outright,
// with no compromise, so even 999 against 1 gives exactly 10.
TEST(Solver, StrongerPreferenceWinsOverWeaker) {
  struct Case {
    double strengthA, strengthB, expected;
  } cases[] = {{750, 250, 10}, {250, 750, 40}, {999, 1, 10}};
  for (const auto& c : cases) {
    ConstraintSolver s;
    auto x = s.newVariable();
    ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -10), Rel::Equal, c.strengthA));
    ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -40), Rel::Equal, c.strengthB));
    // The strengths are streamed so that a failure names its case.
    EXPECT_NEAR(s.value(x), c.expected, 1e-9) << c.strengthA << " vs " << c.strengthB;
  }
}

// The value of an expression under the solver's current solution.
double evaluate(const ConstraintSolver& s, const Expr& e) {
  // This is the residual of e under the current values; zero means an equality built from e holds.
  double sum = e.constant;
  for (const auto& term : e.terms) sum += term.coefficient * s.value(term.variable);
  return sum;
}

// A stronger constraint beats any number of weaker ones, and scaling a weaker one's coefficients,
// which scales its error, does not let it win; only constraints of one strength trade errors with
// each other.
TEST(Solver, PrioritiesAreStrictlyOrderedWhateverTheCountOrCoefficient) {
  struct Competitor {
    double coefficient, target, strength;
    int count;
  };
  struct Case {
    const char* what;
    Rel relation;
    double strongTarget, strongStrength;
    Competitor weaker;
    double expected;
  } cases[] = {
      {"one at 750 against four at 250", Rel::Equal, 10, 750, {1, 20, 250, 4}, 10},
      {"999 against two at 500", Rel::Equal, 10, 999, {1, 20, 500, 2}, 10},
      {"a multiplier does not scale a weaker pull", Rel::Equal, 10, 750, {100, 20, 250, 1}, 10},
      {"251 against a hundred at 250", Rel::Equal, 10, 251, {1, 20, 250, 100}, 10},
      {"2 against fifty at 1", Rel::Equal, 10, 2, {1, 20, 1, 50}, 10},
      {"an inequality against three at one below", Rel::LessOrEqual, 10, 500, {1, 30, 499, 3}, 10},
      {"within one priority the errors add up", Rel::Equal, 10, 500, {1, 20, 500, 2}, 20},
  };
  // In the last case all three pulls have strength 500, and the expected 20 is where |x − 10| +
  // 2·|x − 20| is least.
  for (const auto& c : cases) {
    ConstraintSolver s;
    auto x = s.newVariable();
    ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -c.strongTarget), c.relation, c.strongStrength));
    // Each copy is coefficient·x − coefficient·target = 0: the same solution x = target, but its
    // error is multiplied by the coefficient.
    for (int i = 0; i < c.weaker.count; ++i)
      ASSERT_TRUE(s.addConstraint(expr({{x, c.weaker.coefficient}}, -c.weaker.coefficient * c.weaker.target),
                                  Rel::Equal, c.weaker.strength));
    EXPECT_NEAR(s.value(x), c.expected, 1e-9) << c.what;
  }
}

// Three tiers pull x toward 10, 20 and 30; each removal hands control to the strongest tier that
// is left.
TEST(Solver, RemovingAStrongerConstraintHandsOverToTheNextTier) {
  ConstraintSolver s;
  auto x = s.newVariable();
  auto top = s.addConstraint(expr({{x, 1}}, -10), Rel::Equal, 900);
  auto middle = s.addConstraint(expr({{x, 1}}, -20), Rel::Equal, 500);
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -30), Rel::Equal, 100));
  ASSERT_TRUE(top && middle);
  EXPECT_NEAR(s.value(x), 10, 1e-9);
  s.removeConstraint(*top);
  EXPECT_NEAR(s.value(x), 20, 1e-9);
  s.removeConstraint(*middle);
  EXPECT_NEAR(s.value(x), 30, 1e-9);
}

TEST(Solver, RepeatedRequiredConstraintsHoldAfterAnyRemovalAndRefuseContradictions) {
  // Sets of required equalities in which some repeat or imply others. Every order of adding and
  // every order of removing: what is left must hold and must refuse a contradicting copy of
  // itself, and re-adding what was removed must succeed.
  struct Case {
    const char* what;
    int variables;
    std::vector<Expr> constraints;
  };
  auto w = 1u, a = 1u, b = 2u, c = 3u;  // variables are numbered from 1 in a new solver
  std::vector<Case> cases = {
      {"two identical", 1, {expr({{w, 1}}, -100), expr({{w, 1}}, -100)}},
      {"identical and scaled", 1, {expr({{w, 1}}, -100), expr({{w, 2}}, -200), expr({{w, 1}}, -100)}},
      {"a sum implied by its parts", 2, {expr({{a, 1}, {b, 1}}, -100), expr({{a, 1}}, -40), expr({{b, 1}}, -60)}},
      {"a cycle of equal variables", 3,
       {expr({{a, 1}, {b, -1}}, 0), expr({{b, 1}, {c, -1}}, 0), expr({{c, 1}, {a, -1}}, 0), expr({{a, 1}}, -10)}},
  };
  for (const auto& k : cases) {
    // Every permutation of adding is paired with every permutation of removing; for the
    // four-constraint cycle that is 24 × 24 = 576 solvers.
    const std::size_t n = k.constraints.size();
    std::vector<std::size_t> adding(n);
    std::iota(adding.begin(), adding.end(), 0);
    // next_permutation starting from the sorted iota order visits every permutation once and
    // returns false after the last one.
    do {
      std::vector<std::size_t> removing(n);
      std::iota(removing.begin(), removing.end(), 0);
      do {
        ConstraintSolver s;
        // The variables are only created so that the numbering 1, 2, 3 used in the cases exists.
        for (int v = 0; v < k.variables; ++v) s.newVariable();
        std::vector<std::optional<ConstraintSolver::ConstraintId>> ids(n);
        for (auto i : adding) {
          ids[i] = s.addConstraint(k.constraints[i], Rel::Equal, kSolverRequired);
          ASSERT_TRUE(ids[i]) << k.what;
        }
        // For each live constraint, the residual must be zero, and a copy with its constant
        // shifted by 7 (same expression, different value) must be refused.
        auto checkLive = [&](const char* when) {
          for (std::size_t i = 0; i < n; ++i) {
            if (!ids[i]) continue;
            EXPECT_NEAR(evaluate(s, k.constraints[i]), 0, 1e-9) << k.what << ", constraint " << i << " " << when;
            Expr contradiction = k.constraints[i];
            contradiction.constant += 7;
            EXPECT_FALSE(s.addConstraint(contradiction, Rel::Equal, kSolverRequired))
                << k.what << ", a contradiction of constraint " << i << " " << when;
          }
        };
        for (auto i : removing) {
          s.removeConstraint(*ids[i]);
          // Resetting the id marks the constraint as gone, so that checkLive skips it.
          ids[i].reset();
          checkLive("after a removal");
        }
        // Re-adding happens in the removal order; each must succeed, because the live set is
        // always part of the consistent set that was first added.
        for (auto i : removing) {
          ids[i] = s.addConstraint(k.constraints[i], Rel::Equal, kSolverRequired);
          ASSERT_TRUE(ids[i]) << k.what;
          checkLive("after re-adding");
        }
      } while (std::next_permutation(removing.begin(), removing.end()));
    } while (std::next_permutation(adding.begin(), adding.end()));
  }
}

// The constant moves both below (x = 80) and above (x = 120) the repeated x = 100; either way the
// other copy makes the change contradictory.
TEST(Solver, ChangingTheConstantOfARepeatedConstraintEitherWayIsRefused) {
  for (double changed : {-80.0, -120.0}) {
    ConstraintSolver s;
    auto x = s.newVariable();
    auto first = s.addConstraint(expr({{x, 1}}, -100), Rel::Equal, kSolverRequired);
    auto second = s.addConstraint(expr({{x, 1}}, -100), Rel::Equal, kSolverRequired);
    ASSERT_TRUE(first && second);
    // A refused setConstant also drops the constraint it was called on.
    EXPECT_FALSE(s.setConstant(*first, changed)) << changed;
    EXPECT_FALSE(s.contains(*first));
    EXPECT_DOUBLE_EQ(s.value(x), 100) << "the repeat still holds x";
    // The surviving copy still refuses a contradiction on its own.
    EXPECT_FALSE(s.addConstraint(expr({{x, 1}}, -7), Rel::Equal, kSolverRequired));
  }
}

// x = 10, y = x + 5 and y ≥ 0 hold together; the two later required additions contradict them and
// must leave the count and the values untouched.
TEST(Solver, ConflictingRequiredConstraintIsRefusedAndTheRestStillHolds) {
  ConstraintSolver s;
  auto x = s.newVariable(), y = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -10), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{y, 1}, {x, -1}}, -5), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{y, 1}}, 0), Rel::GreaterOrEqual, kSolverRequired));
  // x = 10 and x <= 3 cannot both hold; neither can y = x + 5 and y = 100.
  EXPECT_FALSE(s.addConstraint(expr({{x, 1}}, -3), Rel::LessOrEqual, kSolverRequired));
  EXPECT_FALSE(s.addConstraint(expr({{y, 1}}, -100), Rel::Equal, kSolverRequired));
  EXPECT_EQ(s.constraintCount(), 3u);
  EXPECT_DOUBLE_EQ(s.value(x), 10);
  // y = x + 5 = 15.
  EXPECT_DOUBLE_EQ(s.value(y), 15);
  // The same constraint, weaker, is accepted and does its best.
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -3), Rel::LessOrEqual, 999));
  EXPECT_DOUBLE_EQ(s.value(x), 10);
}

// 2x − 20 = 0 is x = 10 scaled by 2, so it is accepted as redundant, and it becomes contradictory
// once its constant changes.
TEST(Solver, RedundantRequiredEqualityIsAcceptedAndCanLaterConflict) {
  ConstraintSolver s;
  auto x = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -10), Rel::Equal, kSolverRequired));
  auto again = s.addConstraint(expr({{x, 2}}, -20), Rel::Equal, kSolverRequired);
  ASSERT_TRUE(again);
  EXPECT_FALSE(s.setConstant(*again, -30));  // 2x = 30 contradicts x = 10
  EXPECT_FALSE(s.contains(*again));
  EXPECT_DOUBLE_EQ(s.value(x), 10);
}

// This is a chain with x[0] = 0 and x[i] = x[i − 1] + 10, so x[i] = 10i and x[49] = 490, under the
// cap of 1000.
TEST(Solver, SetConstantMovesTheSolutionIncrementally) {
  ConstraintSolver s;
  std::vector<ConstraintSolver::Variable> x;
  std::vector<ConstraintSolver::ConstraintId> gaps;
  x.push_back(s.newVariable());
  ASSERT_TRUE(s.addConstraint(expr({{x[0], 1}}, 0), Rel::Equal, kSolverRequired));
  for (int i = 1; i < 50; ++i) {
    x.push_back(s.newVariable());
    auto id = s.addConstraint(expr({{x[i], 1}, {x[i - 1], -1}}, -10), Rel::Equal, kSolverRequired);
    ASSERT_TRUE(id);
    // gaps[i − 1] is the constraint that ties x[i] to x[i − 1].
    gaps.push_back(*id);
  }
  auto bound = s.addConstraint(expr({{x[49], 1}}, -1000), Rel::LessOrEqual, kSolverRequired);
  ASSERT_TRUE(bound);
  EXPECT_DOUBLE_EQ(s.value(x[49]), 490);
  // Widening gaps[10] (x[11] − x[10]) from 10 to 30 shifts x[11] through x[49] by 20: x[11] = 130,
  // x[49] = 510, and x[10] stays at 100.
  ASSERT_TRUE(s.setConstant(gaps[10], -30));
  EXPECT_DOUBLE_EQ(s.value(x[10]), 100);
  EXPECT_DOUBLE_EQ(s.value(x[11]), 130);
  EXPECT_DOUBLE_EQ(s.value(x[49]), 510);
  // A gap that would push the end past its bound is refused; the old gap is gone with it, as a
  // removed constraint would be, and the chain holds without it.
  EXPECT_FALSE(s.setConstant(gaps[20], -600));
  EXPECT_FALSE(s.contains(gaps[20]));
  // Keeping the new gap would make x[49] 510 − 10 + 600 = 1100, past the cap.
  EXPECT_LE(s.value(x[49]), 1000 + 1e-9);
  // x[i] = 10i + 20 for i ≥ 11 after the earlier change, so x[20] = 220.
  EXPECT_DOUBLE_EQ(s.value(x[20]), 220);  // gaps[20] tied x[21] to x[20]
  EXPECT_DOUBLE_EQ(s.value(x[22]) - s.value(x[21]), 10);
}

// A weak pull toward 100 is held at 50 by a required cap, and it comes back to 100 when the cap
// goes.
TEST(Solver, RemovingAConstraintReleasesWhatItHeld) {
  ConstraintSolver s;
  auto x = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -100), Rel::Equal, 10));
  auto cap = s.addConstraint(expr({{x, 1}}, -50), Rel::LessOrEqual, kSolverRequired);
  ASSERT_TRUE(cap);
  EXPECT_DOUBLE_EQ(s.value(x), 50);
  s.removeConstraint(*cap);
  EXPECT_DOUBLE_EQ(s.value(x), 100);
  s.removeConstraint(*cap);  // twice does nothing
  EXPECT_EQ(s.constraintCount(), 1u);
}

// The required constraints are y = 2x and x ≤ 100. The edit strength 999 is below required, so
// suggestions above 100 are clipped, and −5 passes because nothing bounds x from below.
TEST(Solver, EditVariableFollowsSuggestionsWithinRequiredBounds) {
  ConstraintSolver s;
  auto x = s.newVariable(), y = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{y, 1}, {x, -2}}, 0), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -100), Rel::LessOrEqual, kSolverRequired));
  s.addEditVariable(x, 999);
  for (double v : {10.0, 60.0, 250.0, -5.0}) {
    s.suggestValue(x, v);
    double expected = std::min(v, 100.0);
    EXPECT_DOUBLE_EQ(s.value(x), expected);
    EXPECT_DOUBLE_EQ(s.value(y), 2 * expected);
  }
  s.removeEditVariable(x);
  EXPECT_FALSE(s.hasEditVariable(x));
}

// x + y = 100 ties the two, so a suggestion for x decides y while the edit is present.
TEST(Solver, StayKeepsAVariableWhereItWasUntilReset) {
  ConstraintSolver s;
  auto x = s.newVariable(), y = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}, {y, 1}}, -100), Rel::Equal, kSolverRequired));
  s.addEditVariable(x, 500);
  s.suggestValue(x, 30);
  // The stay's strength of 1 is below the edit's 500, so the edit wins while it exists; the stay
  // takes over once the edit is removed.
  s.addStay(y, 1);
  EXPECT_DOUBLE_EQ(s.value(y), 70);
  s.removeEditVariable(x);
  EXPECT_DOUBLE_EQ(s.value(y), 70);  // the stay holds it where it was
  s.addEditVariable(x, 500);
  s.suggestValue(x, 10);
  // After the suggestion of 10, y is 90; resetStays anchors the stay there, so removing the edit
  // leaves 90 instead of going back to 70.
  s.resetStays();
  s.removeEditVariable(x);
  EXPECT_DOUBLE_EQ(s.value(y), 90);
}

// 30 variables give 870 ordered pairs, with the relation chosen by (i + j) % 3, required strength
// when i·j is a multiple of 4, and otherwise a strength from 1 to 998. Each pair gives v[i] − (1 +
// i % 3)·v[j] − (j − i) compared with 0.
TEST(Solver, ManyConflictingConstraintsNeverHang) {
  ConstraintSolver s;
  std::vector<ConstraintSolver::Variable> v;
  for (int i = 0; i < 30; ++i) v.push_back(s.newVariable());
  int refused = 0;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      if (i == j) continue;
      auto rel = (i + j) % 3 == 0 ? Rel::Equal : (i + j) % 3 == 1 ? Rel::LessOrEqual : Rel::GreaterOrEqual;
      double strength = (i * j) % 4 == 0 ? kSolverRequired : 1 + (i * 31 + j) % 998;
      auto id = s.addConstraint(expr({{v[i], 1}, {v[j], -1.0 - (i % 3)}}, -double(j - i)), rel, strength);
      if (!id) ++refused;
    }
  // Some of them must be refused, some kept, and every value must stay finite.
  EXPECT_GT(refused, 0);
  EXPECT_GT(s.constraintCount(), 0u);
  for (auto x : v) EXPECT_TRUE(std::isfinite(s.value(x)));
}

}  // namespace
}  // namespace platform::ui
