// The constraint solver on a chain of 1 000 required constraints (x0 = 0, then each x[i] = x[i-1]
// + gap): one gap changes per frame and every value is read, incrementally on one solver against
// building and solving the whole chain again.
//
// Prints "ratio: ui-constraints-incremental <t(incremental) / t(from scratch)>"; the target is at
// most 0.2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/ui/layout/solver.h"

namespace {

using platform::ui::ConstraintSolver;
using platform::ui::kSolverRequired;
using platform::ui::SolverRelation;

constexpr int kChain = 1000;

// The gap of constraint i in frame f: every frame edits one gap, in turn.
double gapFor(int i, std::int64_t frame) { return 10.0 + static_cast<double>((i * 7 + frame) % 5); }

struct Chain {
  ConstraintSolver solver;
  std::vector<ConstraintSolver::Variable> x;
  std::vector<ConstraintSolver::ConstraintId> gaps;

  explicit Chain(std::int64_t frame) {
    x.push_back(solver.newVariable());
    (void)solver.addConstraint({{{x[0], 1}}, 0}, SolverRelation::Equal, kSolverRequired);
    for (int i = 1; i < kChain; ++i) {
      x.push_back(solver.newVariable());
      auto id = solver.addConstraint({{{x[i], 1}, {x[i - 1], -1}}, -gapFor(i, frame)}, SolverRelation::Equal,
                                     kSolverRequired);
      gaps.push_back(id.value_or(0));
    }
  }

  double sum() const {
    double total = 0;
    for (auto v : x) total += solver.value(v);
    return total;
  }
};

void incremental(benchmark::State& state) {
  Chain chain(0);
  std::int64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    int i = 1 + static_cast<int>(frame % (kChain - 1));
    bool ok = chain.solver.setConstant(chain.gaps[i - 1], -gapFor(i, frame));
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(chain.sum());
  }
}

void fromScratch(benchmark::State& state) {
  std::int64_t frame = 0;
  for (auto _ : state) {
    Chain chain(++frame);
    benchmark::DoNotOptimize(chain.sum());
  }
}

}  // namespace

// Both run in alternating rounds; the figure is the median of the rounds' ratios.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  constexpr int kRounds = 5;
  std::vector<std::pair<std::string, std::string>> rounds;
  for (int round = 0; round < kRounds; ++round) {
    std::string ours = "constraints/incremental/round" + std::to_string(round);
    std::string peer = "constraints/from_scratch/round" + std::to_string(round);
    benchmark::RegisterBenchmark(ours.c_str(), incremental)->Unit(benchmark::kMicrosecond)->MinTime(0.05);
    benchmark::RegisterBenchmark(peer.c_str(), fromScratch)->Unit(benchmark::kMicrosecond)->MinTime(0.05);
    rounds.emplace_back(ours + "/min_time:0.050", peer + "/min_time:0.050");
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Six decimals: the incremental frame is thousands of times cheaper, which three would show as 0.
  if (double ratio = reporter.medianRatio(rounds); ratio > 0) std::printf("ratio: ui-constraints-incremental %.6f\n", ratio);
  benchmark::Shutdown();
  return 0;
}
