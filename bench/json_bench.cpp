// Parses and writes a ~1 MB JSON document through our shared-container model and through
// Boost.JSON's own DOM, and prints the ratios of their times.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/base/json.h"

namespace {

// A deterministic document: records with nested objects, arrays, integers of every size, doubles,
// booleans, nulls and strings with escapes and non-ASCII text.
std::string makeDocument(std::size_t targetSize) {
  // A 64-bit linear congruential generator seeded with a fixed value, so every run builds the same
  // document; unsigned overflow wraps the state, and the shift keeps only its top 31 bits, so
  // next() is always below 2^31.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  // The words are inserted verbatim between quotes, so their backslash sequences are already JSON
  // escapes for both parsers to decode.
  static const char* const kWords[] = {"note", "list", "reminder", "label", "caf\xC3\xA9", "\xE2\x9C\x93 done",
                                       "quote \\\"x\\\"", "tab\\there", "line\\nbreak", "path\\/to", "\\u00e9t\\u00e9"};
  auto word = [&] { return std::string(kWords[next() % (sizeof kWords / sizeof *kWords)]); };

  std::string out = "{\"version\":3,\"generator\":\"bench\",\"records\":[";
  // Records are added until the text reaches targetSize, so the last record overshoots it a
  // little.
  for (std::size_t i = 0; out.size() < targetSize; ++i) {
    if (i) out += ',';
    out += "{\"id\":" + std::to_string(i);
    out += ",\"serverId\":\"" + std::to_string(next()) + "-" + word() + "\"";
    out += ",\"title\":\"" + word() + " " + word() + " " + std::to_string(i) + "\"";
    // next() below 2^31 times 2^20 stays below 2^51; subtracting 2^50 gives signed values on both
    // sides of zero (next() = 0 gives -1125899906842624).
    out += ",\"sortValue\":" + std::to_string(static_cast<std::int64_t>(next() * 1048576) - (1ll << 50));
    // The largest uint64 minus a 31-bit value stays above the int64 range, so both models must
    // keep unsigned 64-bit integers.
    out += ",\"big\":" + std::to_string(18446744073709551615ull - next());
    out += ",\"score\":" + std::to_string(static_cast<double>(next() % 100000) / 1000.0);
    // The divisor runs from 3 to 999, never zero.
    out += ",\"ratio\":" + std::to_string(1.0 / static_cast<double>(next() % 997 + 3));
    out += ",\"checked\":" + std::string(next() % 2 ? "true" : "false");
    out += ",\"deleted\":null";
    out += ",\"labels\":[";
    // n runs from 0 to 4, so some label arrays are empty.
    for (std::uint64_t k = 0, n = next() % 5; k < n; ++k) out += std::string(k ? "," : "") + "\"" + word() + "\"";
    out += "],\"location\":{\"lat\":" + std::to_string(static_cast<double>(next() % 180000) / 1000.0 - 90.0) +
           ",\"lng\":" + std::to_string(static_cast<double>(next() % 360000) / 1000.0 - 180.0) +
           ",\"radius\":" + std::to_string(next() % 5000) + ",\"name\":\"" + word() + "\"}";
    out += ",\"items\":[";
    for (std::uint64_t k = 0, n = next() % 4; k < n; ++k)
      out += std::string(k ? "," : "") + "{\"text\":\"" + word() + " " + word() + "\",\"done\":" +
             (next() % 2 ? "true" : "false") + ",\"order\":" + std::to_string(k) + "}";
    out += "]}";
  }
  out += "]}";
  return out;
}

const std::string& document() {
  // Built on first use; main calls document() before running the benchmarks, so building it is
  // never timed.
  static const std::string text = makeDocument(1 << 20);
  return text;
}

void OursParse(benchmark::State& state) {
  for (auto _ : state) {
    auto value = platform::json::parse(document());
    // A failed parse marks the run as an error, not as a fast one.
    if (!value) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(value);
  }
  // Reports throughput: document bytes times iterations.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void BoostParse(benchmark::State& state) {
  for (auto _ : state) {
    auto value = boost::json::parse(document());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}

void OursWrite(benchmark::State& state) {
  // Parsed once before the loop, so only writing is timed.
  auto value = platform::json::parse(document()).value();
  for (auto _ : state) {
    auto text = platform::json::write(value);
    if (!text) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(text);
  }
}

void BoostWrite(benchmark::State& state) {
  // As in OursWrite, only serialisation is inside the loop.
  auto value = boost::json::parse(document());
  for (auto _ : state) {
    auto text = boost::json::serialize(value);
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(OursParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("document: %zu bytes\n", document().size());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Each ratio divides our time by Boost.JSON's for the same work.
  reporter.printRatio("json-parse", "OursParse", "BoostParse");
  reporter.printRatio("json-write", "OursWrite", "BoostWrite");
  return 0;
}
