// The share extension's whole program, from its start to the completed request, sharing one
// 12-megapixel JPEG against the stand-in servers on loopback: its peak memory (the child's maximum
// resident set) against the size of the decoded picture (4000 x 3000 RGBA). The picture is made at
// run time; nothing large is kept in the tree.
//
//   ratio: sendlet-peak-memory <peak resident set / decoded picture size>   (target: at most 1.5)
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/sendlet_servers.h"
#include "platform/base/image.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kDecodedBytes = double(kWidth) * kHeight * 4;

struct Setting {
  SendletServers servers;
  std::filesystem::path photo;
  double peakBytes = 0;
  bool completed = false;
};

Setting& setting() {
  static Setting value;
  return value;
}

// Runs a program to its end; its exit status and maximum resident set in bytes.
std::pair<int, double> run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {-1, 0};
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return {-1, 0};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, double(usage.ru_maxrss) * 1024};
}

// Writes a photo-like picture of 4000 x 3000 pixels as a JPEG: smooth gradients with fine texture,
// so the file is of a photo's size. Runs in a child process (see prepare()).
int writePhoto(const std::filesystem::path& file) {
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      auto* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
      p[0] = std::uint8_t((x * 255) / kWidth ^ ((x * 7 + y * 13) & 15));
      p[1] = std::uint8_t((y * 255) / kHeight);
      p[2] = std::uint8_t(((x + y) * 97) & 255);
      p[3] = 255;
    }
  auto image = platform::Image::fromPremultipliedRGBA({kWidth, kHeight}, std::move(pixels));
  if (!image) return 1;
  auto jpeg = image->jpegData(0.9);
  if (!jpeg) return 1;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
  return out.good() ? 0 : 1;
}

bool prepare() {
  auto& s = setting();
  s.servers.start("sendlet_bench");

  // The picture is made in a child process. A program started with posix_spawn counts, in its
  // maximum resident set, the peak of the process that started it (the two share their memory
  // until the exec): made here, the picture's pixels would set a floor under Sendlet's figure.
  s.photo = s.servers.folder / "photo.jpg";
  const pid_t child = ::fork();
  if (child == 0) ::_exit(writePhoto(s.photo));
  int childStatus = 0;
  if (child < 0 || ::waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) ||
      WEXITSTATUS(childStatus) != 0)
    return false;

  auto [status, ignored] = run({VELL_MAINAPP, "create-store", "add-account", "1001", "ada@example.com",
                                "--refresh-token", "rt-bench", "sign-in", "1001"});
  return status == 0;
}

void SendletShareOnePhoto(benchmark::State& state) {
  auto& s = setting();
  for (auto _ : state) {
    auto [status, peak] = run({VELL_SENDLET, "--title", "Photo", "--image", s.photo.string(), "--post"});
    if (status != 0) {
      state.SkipWithError("Sendlet did not complete its request");
      return;
    }
    s.peakBytes = std::max(s.peakBytes, peak);
    s.completed = true;
  }
  state.counters["peak_MiB"] = s.peakBytes / (1024 * 1024);
}

BENCHMARK(SendletShareOnePhoto)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!prepare()) {
    std::fprintf(stderr, "sendlet_bench: could not prepare the container and the photo\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto& s = setting();
  if (s.completed) {
    std::printf("sendlet peak memory: %.1f MiB for a decoded picture of %.1f MiB\n", s.peakBytes / (1024 * 1024),
                kDecodedBytes / (1024 * 1024));
    std::printf("ratio: sendlet-peak-memory %.3f\n", s.peakBytes / kDecodedBytes);
  }
  s.servers.stop();
  benchmark::Shutdown();
  return 0;
}
