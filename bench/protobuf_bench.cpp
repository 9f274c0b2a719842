// Parses and serialises a batch of 1 000 messages of the test schema (every field kind) with our
// protocol-buffers runtime and with the C++ protocol-buffers library's generated code for the same
// schema, and prints the ratios of their times. Long runs of one repeated field (empty
// sub-messages, empty byte strings) and of unknown varints show whether parsing stays linear in
// the number of elements.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ProtocolBuffers2/PBGeneratedMessage.h"
#include "bench/ratio_reporter.h"
#include "ProtocolBuffers2/tests/MessageTestSupport.h"
#include "test_messages.pb.h"
#include "test_messages.pbschema.pb.h"

namespace {

constexpr int kMessages = 1000;

struct Batch {
  std::vector<std::shared_ptr<PBTTestAllTypes>> ours;
  std::vector<std::shared_ptr<PBData>> oursBytes;
  std::vector<vell::pbtest::TestAllTypes> peer;
  std::vector<std::string> peerBytes;
  std::size_t totalBytes = 0;
};

// The same 1 000 random messages on both sides: ours filled at random, serialised, and read by
// the peer.
const Batch& batch() {
  static const Batch instance = [] {
    Batch b;
    RandomMessages random(2024);
    for (int i = 0; i < kMessages; ++i) {
      auto message = PBTTestAllTypes::message();
      random.fill(*message);
      auto data = message->data();
      vell::pbtest::TestAllTypes peer;
      if (!peer.ParseFromArray(data->data(), static_cast<int>(data->length()))) {
        std::fprintf(stderr, "the peer cannot read message %d\n", i);
        std::exit(1);
      }
      b.totalBytes += data->length();
      b.peerBytes.push_back(peer.SerializeAsString());
      b.peer.push_back(std::move(peer));
      b.ours.push_back(std::move(message));
      b.oursBytes.push_back(std::move(data));
    }
    return b;
  }();
  return instance;
}

void OursParse(benchmark::State& state) {
  const Batch& b = batch();
  for (auto _ : state) {
    for (const auto& data : b.oursBytes) {
      auto message = PBTTestAllTypes::parseFromData(data);
      benchmark::DoNotOptimize(message);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.totalBytes));
}

void PeerParse(benchmark::State& state) {
  const Batch& b = batch();
  for (auto _ : state) {
    for (const auto& data : b.oursBytes) {
      vell::pbtest::TestAllTypes message;
      benchmark::DoNotOptimize(message.ParseFromArray(data->data(), static_cast<int>(data->length())));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.totalBytes));
}

void OursSerialize(benchmark::State& state) {
  const Batch& b = batch();
  for (auto _ : state) {
    for (const auto& message : b.ours) {
      auto data = message->data();
      benchmark::DoNotOptimize(data);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.totalBytes));
}

void PeerSerialize(benchmark::State& state) {
  const Batch& b = batch();
  for (auto _ : state) {
    for (const auto& message : b.peer) {
      std::string data = message.SerializeAsString();
      benchmark::DoNotOptimize(data);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.totalBytes));
}

// One field repeated `count` times with the same encoded element: a tag of two bytes and the
// element's bytes.
std::shared_ptr<PBData> repeatedField(std::size_t count, std::uint8_t tag0, std::uint8_t tag1,
                                      std::initializer_list<std::uint8_t> element) {
  platform::Bytes bytes;
  bytes.reserve(count * (2 + element.size()));
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(tag0);
    bytes.push_back(tag1);
    bytes.insert(bytes.end(), element);
  }
  return PBData::dataWithBytes(std::move(bytes));
}

constexpr std::size_t kRepeatedCount = 400000;
constexpr std::size_t kUnknownCount = 2000000;

// Field 28 (repeated_child), each element an empty sub-message.
const std::shared_ptr<PBData>& emptyChildren() {
  static const auto data = repeatedField(kRepeatedCount, 0xE2, 0x01, {0x00});
  return data;
}
// Field 27 (repeated_bytes), each element an empty byte string.
const std::shared_ptr<PBData>& emptyByteStrings() {
  static const auto data = repeatedField(kRepeatedCount, 0xDA, 0x01, {0x00});
  return data;
}
// Field 21 as varints, which TestFewFields does not know: all of them become unknown fields.
const std::shared_ptr<PBData>& unknownVarints() {
  static const auto data = repeatedField(kUnknownCount, 0xA8, 0x01, {0x2A});
  return data;
}

// Ours and the peer parse the same input in turns (which goes first alternates), each message
// destroyed inside its own timing. On a loaded machine one pair of runs says little, so each
// printed figure is the median of the per-round ratios.
constexpr int kLongRunRounds = 9;

template <class Ours, class Peer>
void ParseInTurns(benchmark::State& state, const std::shared_ptr<PBData>& data, std::vector<double>& ratios) {
  using Clock = std::chrono::steady_clock;
  auto timed = [&](bool ours) {
    const auto start = Clock::now();
    if (ours) {
      auto message = Ours::parseFromData(data);
      benchmark::DoNotOptimize(message);
    } else {
      Peer message;
      benchmark::DoNotOptimize(message.ParseFromArray(data->data(), static_cast<int>(data->length())));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  for (auto _ : state) {
    const bool oursFirst = ratios.size() % 2 == 0;
    const double first = timed(oursFirst);
    const double second = timed(!oursFirst);
    const double ours = oursFirst ? first : second;
    const double peer = oursFirst ? second : first;
    state.counters["ours_ms"] = ours;
    state.counters["peer_ms"] = peer;
    state.counters["ratio"] = ours / peer;
    ratios.push_back(ours / peer);
  }
}

std::vector<double> repeatedChildrenRatios, repeatedBytesRatios, unknownVarintsRatios;

void ParseRepeatedChildren(benchmark::State& state) {
  ParseInTurns<PBTTestAllTypes, vell::pbtest::TestAllTypes>(state, emptyChildren(), repeatedChildrenRatios);
}
void ParseRepeatedBytes(benchmark::State& state) {
  ParseInTurns<PBTTestAllTypes, vell::pbtest::TestAllTypes>(state, emptyByteStrings(), repeatedBytesRatios);
}
void ParseUnknownVarints(benchmark::State& state) {
  ParseInTurns<PBTTestFewFields, vell::pbtest::TestFewFields>(state, unknownVarints(), unknownVarintsRatios);
}

// Fixed rounds, each one parse by either side: no repetitions, the rounds are the samples.
BENCHMARK(ParseRepeatedChildren)->Iterations(kLongRunRounds)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRepeatedBytes)->Iterations(kLongRunRounds)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseUnknownVarints)->Iterations(kLongRunRounds)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  std::printf("batch: %d messages, %zu bytes\n", kMessages, batch().totalBytes);
  // Ours and the peer in alternating rounds: under load elsewhere the two sides of one round see the
  // same machine, and each printed figure is the median of the rounds' ratios.
  const auto parseRounds = registerAlternatingRoundPairs("OursParse", OursParse, "PeerParse", PeerParse);
  const auto serializeRounds =
      registerAlternatingRoundPairs("OursSerialize", OursSerialize, "PeerSerialize", PeerSerialize);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  reporter.printMedianRatio("protobuf-parse", parseRounds);
  reporter.printMedianRatio("protobuf-serialize", serializeRounds);
  // Each long run's ratio is the median of its rounds; a run that was filtered out prints nothing.
  const std::pair<const char*, const std::vector<double>*> longRuns[] = {
      {"pb-parse-repeated-400k", &repeatedChildrenRatios},
      {"pb-parse-repeated-bytes-400k", &repeatedBytesRatios},
      {"pb-parse-unknown-varints-2m", &unknownVarintsRatios},
  };
  for (const auto& [what, ratios] : longRuns) {
    if (!ratios->empty()) std::printf("ratio: %s %.3f\n", what, RatioReporter::median(*ratios));
  }
  return 0;
}
