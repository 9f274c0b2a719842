// A console reporter that also keeps each benchmark's real time per iteration (the median of the
// repetitions when there are several), so that a program can end with its
// "ratio: <what> <ours divided by peer>" lines.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times_[name] = run.GetAdjustedRealTime();
        medians_.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians_.contains(name)) {
        times_[name] = run.GetAdjustedRealTime();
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

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};
