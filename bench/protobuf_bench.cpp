// Parses and serialises a batch of 1 000 messages of the test schema (every field kind) with our
// protocol-buffers runtime and with the C++ protocol-buffers library's generated code for the same
// schema, and prints the ratios of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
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

BENCHMARK(OursParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursSerialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerSerialize)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  std::printf("batch: %d messages, %zu bytes\n", kMessages, batch().totalBytes);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  reporter.printRatio("protobuf-parse", "OursParse", "PeerParse");
  reporter.printRatio("protobuf-serialize", "OursSerialize", "PeerSerialize");
  return 0;
}
