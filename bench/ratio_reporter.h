// A console reporter that also keeps each benchmark's time per iteration (the median of the
// repetitions when there are several), so that a program can end with its
// "ratio: <what> <ours divided by peer>" lines. For a noisy comparison a program may run ours and
// the peer alternately in rounds and print the median of the per-round ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Initialises Google Benchmark with five repetitions reported by their median (so that a ratio does
// not hang on one noisy run), unless the command line says otherwise. False when the command line
// holds arguments the library does not know.
inline bool initializeWithMedianOfFive(int argc, char** argv) {
  static std::vector<char*> arguments;
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  arguments.assign(argv, argv + argc);
  arguments.insert(arguments.begin() + 1, {repetitions, aggregatesOnly});
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

// Registers `rounds` pairs of runs of `body` at two sizes, the larger first in each pair's name list
// as "ours" and the smaller as the peer, each run at least 0.05 s, named "<family>/<size>/round<i>".
// Returns the pairs for RatioReporter::printMedianRatio.
template <class Body>
std::vector<std::pair<std::string, std::string>> registerAlternatingRounds(const std::string& family, Body body,
                                                                           int small, int large, int rounds = 7) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int round = 0; round < rounds; ++round) {
    std::string smallName = family + "/" + std::to_string(small) + "/round" + std::to_string(round);
    std::string largeName = family + "/" + std::to_string(large) + "/round" + std::to_string(round);
    benchmark::RegisterBenchmark(smallName.c_str(), body, small)->Unit(benchmark::kMicrosecond)->MinTime(0.05);
    benchmark::RegisterBenchmark(largeName.c_str(), body, large)->Unit(benchmark::kMicrosecond)->MinTime(0.05);
    // The reporter knows a run by its full name, which carries the minimum time.
    pairs.emplace_back(largeName + "/min_time:0.050", smallName + "/min_time:0.050");
  }
  return pairs;
}

// Benchmarks that run in turns for several rounds are named "round<N>/<name>"; the pairs of one
// comparison over `rounds` rounds feed medianRatio().
inline std::string roundName(int round, const char* name) { return "round" + std::to_string(round) + "/" + name; }
inline std::vector<std::pair<std::string, std::string>> roundPairs(int rounds, const char* ours, const char* peer) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int round = 0; round < rounds; ++round) pairs.emplace_back(roundName(round, ours), roundName(round, peer));
  return pairs;
}

// The time a ratio compares: the real time, or the CPU time of the thread that runs the benchmark.
// The CPU time suits single-threaded work on a loaded machine, where the real time of a run counts
// whatever time the scheduler gave other processes, differently for each run.
enum class RatioClock { Real, Cpu };

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(RatioClock clock = RatioClock::Real) : ConsoleReporter(OO_Tabular), clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = timeOf(run);
        medians_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians_.contains(name)) {
        times_[name] = timeOf(run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "ratio: <what> <ours/peer>" when both benchmarks ran; returns whether it printed.
  bool printRatio(const char* what, const std::string& ours, const std::string& peer) const {
    auto a = times_.find(ours), b = times_.find(peer);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return false;
    std::printf("ratio: %s %.3f\n", what, a->second / b->second);
    return true;
  }

  // The median of ours/peer over the rounds, each round being one pair of benchmarks (ours, peer)
  // that ran one after the other; rounds where either is missing are left out. 0 when none ran.
  double medianRatio(const std::vector<std::pair<std::string, std::string>>& rounds) const {
    std::vector<double> ratios;
    for (const auto& [ours, peer] : rounds) {
      auto a = times_.find(ours), b = times_.find(peer);
      if (a != times_.end() && b != times_.end() && b->second > 0) ratios.push_back(a->second / b->second);
    }
    return median(std::move(ratios));
  }

  // The median of `values`; 0 when there are none.
  static double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  // Prints "ratio: <what> <medianRatio(rounds)>"; returns whether any round ran.
  bool printMedianRatio(const char* what, const std::vector<std::pair<std::string, std::string>>& rounds) const {
    const double median = medianRatio(rounds);
    if (median <= 0) return false;
    std::printf("ratio: %s %.3f\n", what, median);
    return true;
  }

 private:
  double timeOf(const Run& run) const {
    return clock_ == RatioClock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
  }

  RatioClock clock_;
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

// Registers `rounds` rounds of `ours` then `peer` (named "round<N>/<oursName>" and
// "round<N>/<peerName>"), each run once for at least 0.2 s and reported in milliseconds: the rounds
// are the samples, so a burst of load elsewhere spoils one round's pair instead of one side. Returns
// the pairs for RatioReporter::printMedianRatio.
template <class Ours, class Peer>
std::vector<std::pair<std::string, std::string>> registerAlternatingRoundPairs(const char* oursName, Ours ours,
                                                                               const char* peerName, Peer peer,
                                                                               int rounds = 5) {
  for (int round = 0; round < rounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, oursName).c_str(), ours)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2)
        ->Repetitions(1);
    benchmark::RegisterBenchmark(roundName(round, peerName).c_str(), peer)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.2)
        ->Repetitions(1);
  }
  // The reporter knows a run by its full name, which carries the minimum time (and the repetitions
  // when they are set).
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [a, b] : roundPairs(rounds, oursName, peerName))
    pairs.emplace_back(a + "/min_time:0.200/repeats:1", b + "/min_time:0.200/repeats:1");
  return pairs;
}

// registerAlternatingRoundPairs, then runs them and prints "ratio: <what> <median of ours/peer over
// the rounds>".
template <class Ours, class Peer>
void runAlternatingRoundsAndPrintRatio(const char* what, const char* oursName, Ours ours, const char* peerName, Peer peer,
                                       int rounds = 5) {
  const auto pairs = registerAlternatingRoundPairs(oursName, ours, peerName, peer, rounds);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printMedianRatio(what, pairs);
}
