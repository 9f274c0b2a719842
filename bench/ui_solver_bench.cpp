// The constraint solver on layout-like systems of 1 000 and of 10 000 constraints. Views stand in
// rows of ten, as in the cells of a table, inside a container as wide as the window; each view
// brings six constraints, a third of each kind:
//   required equalities:   its left edge 8 after its neighbour's right edge (the first at 8), its
//                          top 4 below its row's top (rows are 44 apart);
//   required inequalities: a width of at least 20, its right edge 8 inside the container;
//   preferences:           a width of 100 at 250, 500 or 750 in turn, a height of 36 at 500.
// The container's width is an edit variable that takes 500 suggested values (a window being
// resized); then a tenth of the constraints are removed.
//
// Prints "ratio: solver-10k-vs-1k <t(10 000) / t(1 000)>", the whole run at each size; work that
// grows linearly with the system gives about 10, and the target is at most 12.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/layout/solver.h"

namespace {

using platform::ui::ConstraintSolver;
using platform::ui::kSolverRequired;
using platform::ui::SolverRelation;

constexpr int kConstraintsPerView = 6;
constexpr int kViewsPerRow = 10;
constexpr int kSuggestions = 500;
constexpr double kContainerStrength = 900;

struct ViewVariables {
  ConstraintSolver::Variable x, y, width, height;
};

// Builds, edits and thins one system of about `constraints` constraints; the sum of the values
// read at the end keeps the work from being optimised away.
double run(int constraints) {
  ConstraintSolver solver;
  std::vector<ConstraintSolver::ConstraintId> ids;
  ids.reserve(static_cast<std::size_t>(constraints));
  auto add = [&](ConstraintSolver::Expression expression, SolverRelation relation, double strength) {
    if (auto id = solver.addConstraint(expression, relation, strength)) ids.push_back(*id);
  };
  const double preferenceStrengths[] = {250, 500, 750};

  auto container = solver.newVariable();
  solver.addEditVariable(container, kContainerStrength);
  solver.suggestValue(container, 1000);
  std::vector<ViewVariables> views;
  const int count = constraints / kConstraintsPerView;
  views.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ViewVariables v{solver.newVariable(), solver.newVariable(), solver.newVariable(), solver.newVariable()};
    views.push_back(v);
    if (i % kViewsPerRow == 0) {
      add({{{v.x, 1}}, -8}, SolverRelation::Equal, kSolverRequired);
    } else {
      const ViewVariables& before = views[static_cast<std::size_t>(i - 1)];
      add({{{v.x, 1}, {before.x, -1}, {before.width, -1}}, -8}, SolverRelation::Equal, kSolverRequired);
    }
    add({{{v.y, 1}}, -(44.0 * (i / kViewsPerRow) + 4)}, SolverRelation::Equal, kSolverRequired);
    add({{{v.width, 1}}, -20}, SolverRelation::GreaterOrEqual, kSolverRequired);
    add({{{v.x, 1}, {v.width, 1}, {container, -1}}, 8}, SolverRelation::LessOrEqual, kSolverRequired);
    add({{{v.width, 1}}, -100}, SolverRelation::Equal, preferenceStrengths[i % 3]);
    add({{{v.height, 1}}, -36}, SolverRelation::Equal, 500);
  }

  for (int k = 0; k < kSuggestions; ++k) solver.suggestValue(container, 700 + (k % 50) * 10);

  for (std::size_t i = 0; i < ids.size(); i += 10) solver.removeConstraint(ids[i]);

  double sum = solver.value(container);
  for (const ViewVariables& v : views)
    sum += solver.value(v.x) + solver.value(v.y) + solver.value(v.width) + solver.value(v.height);
  return sum;
}

void solve(benchmark::State& state, int constraints) {
  for (auto _ : state) benchmark::DoNotOptimize(run(constraints));
  state.SetItemsProcessed(state.iterations() * constraints);
}

}  // namespace

// The two sizes run in alternating rounds; the figure is the median of the rounds' ratios of CPU
// time. The solver runs on one thread; on a loaded machine the real time of a round counts how long
// other processes held the processor, which differs from round to round and from run to run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto rounds = registerAlternatingRounds("solver", solve, 1000, 10000);
  RatioReporter reporter(RatioClock::Cpu);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio("solver-10k-vs-1k", rounds);
  benchmark::Shutdown();
  return 0;
}
