#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/layout/solver.h"

namespace platform::ui {
namespace {

using Rel = SolverRelation;
using Expr = ConstraintSolver::Expression;

// "a*x + b*y + c" in the solver's terms.
Expr expr(std::vector<ConstraintSolver::Term> terms, double constant) { return {std::move(terms), constant}; }

TEST(Solver, RequiredEqualitiesAndInequalitiesHold) {
  ConstraintSolver s;
  auto left = s.newVariable(), width = s.newVariable(), right = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{right, 1}, {left, -1}, {width, -1}}, 0), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{left, 1}}, -20), Rel::Equal, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{right, 1}}, -300), Rel::LessOrEqual, kSolverRequired));
  ASSERT_TRUE(s.addConstraint(expr({{width, 1}}, -500), Rel::Equal, 250));  // wants 500, may have 280
  EXPECT_DOUBLE_EQ(s.value(left), 20);
  EXPECT_DOUBLE_EQ(s.value(width), 280);
  EXPECT_DOUBLE_EQ(s.value(right), 300);
}

TEST(Solver, StrongerPreferenceWinsOverWeaker) {
  struct Case {
    double strengthA, strengthB, expected;
  } cases[] = {{750, 250, 10}, {250, 750, 40}, {999, 1, 10}};
  for (const auto& c : cases) {
    ConstraintSolver s;
    auto x = s.newVariable();
    ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -10), Rel::Equal, c.strengthA));
    ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -40), Rel::Equal, c.strengthB));
    EXPECT_NEAR(s.value(x), c.expected, 1e-9) << c.strengthA << " vs " << c.strengthB;
  }
}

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
  EXPECT_DOUBLE_EQ(s.value(y), 15);
  // The same constraint, weaker, is accepted and does its best.
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}}, -3), Rel::LessOrEqual, 999));
  EXPECT_DOUBLE_EQ(s.value(x), 10);
}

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
    gaps.push_back(*id);
  }
  auto bound = s.addConstraint(expr({{x[49], 1}}, -1000), Rel::LessOrEqual, kSolverRequired);
  ASSERT_TRUE(bound);
  EXPECT_DOUBLE_EQ(s.value(x[49]), 490);
  ASSERT_TRUE(s.setConstant(gaps[10], -30));
  EXPECT_DOUBLE_EQ(s.value(x[10]), 100);
  EXPECT_DOUBLE_EQ(s.value(x[11]), 130);
  EXPECT_DOUBLE_EQ(s.value(x[49]), 510);
  // A gap that would push the end past its bound is refused; the old gap is gone with it, as a
  // removed constraint would be, and the chain holds without it.
  EXPECT_FALSE(s.setConstant(gaps[20], -600));
  EXPECT_FALSE(s.contains(gaps[20]));
  EXPECT_LE(s.value(x[49]), 1000 + 1e-9);
  EXPECT_DOUBLE_EQ(s.value(x[20]), 220);  // gaps[20] tied x[21] to x[20]
  EXPECT_DOUBLE_EQ(s.value(x[22]) - s.value(x[21]), 10);
}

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

TEST(Solver, StayKeepsAVariableWhereItWasUntilReset) {
  ConstraintSolver s;
  auto x = s.newVariable(), y = s.newVariable();
  ASSERT_TRUE(s.addConstraint(expr({{x, 1}, {y, 1}}, -100), Rel::Equal, kSolverRequired));
  s.addEditVariable(x, 500);
  s.suggestValue(x, 30);
  s.addStay(y, 1);
  EXPECT_DOUBLE_EQ(s.value(y), 70);
  s.removeEditVariable(x);
  EXPECT_DOUBLE_EQ(s.value(y), 70);  // the stay holds it where it was
  s.addEditVariable(x, 500);
  s.suggestValue(x, 10);
  s.resetStays();
  s.removeEditVariable(x);
  EXPECT_DOUBLE_EQ(s.value(y), 90);
}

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
  EXPECT_GT(refused, 0);
  EXPECT_GT(s.constraintCount(), 0u);
  for (auto x : v) EXPECT_TRUE(std::isfinite(s.value(x)));
}

}  // namespace
}  // namespace platform::ui
