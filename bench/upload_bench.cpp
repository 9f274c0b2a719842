// The resumable upload fetcher against plain libcurl: 64 MiB from a file in 4 MiB chunks to the
// upload peer on loopback. The peer (vell-uploadserver) runs as a process of its own, so the
// figures are the client's alone: throughput from real time, and the growth of the process's peak
// resident memory over each benchmark, which for our fetcher must stay below two chunks plus a
// constant (each chunk is read into one of two reused buffers, written to a temporary chunk file
// and streamed from that file; the whole upload is never held).
//
// Besides the time ratio the program prints a memory ratio: our peak growth divided by plain
// libcurl's, whose client holds exactly one chunk buffer.
#include <curl/curl.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/dispatch/run_main_loop.h"

extern char** environ;

namespace {

constexpr std::int64_t kChunk = 4 * 1024 * 1024;
constexpr std::int64_t kTotal = 64 * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;
// Two chunks; the target allows a few MiB of constant on top.
constexpr double kBudgetMiB = 2.0 * kChunk / kMiB;

// A "VmRSS"/"VmHWM" line of /proc/self/status in KiB; -1 when absent.
long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

// Peak resident memory over a stretch of work: the kernel's high-water mark is reset to the current
// resident size at the start, so each benchmark sees only its own peak. Freed heap memory is given
// back to the system first: a benchmark that allocated into memory an earlier one freed but the
// allocator kept resident would otherwise show no growth for it.
class PeakMemory {
 public:
  void start() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    baselineKiB_ = statusKiB("VmRSS");
    resetWorked_ = statusKiB("VmHWM") <= baselineKiB_ + 64;
  }
  double growthMiB() const { return static_cast<double>(statusKiB("VmHWM") - baselineKiB_) / 1024.0; }
  bool resetWorked() const { return resetWorked_; }

 private:
  long baselineKiB_ = 0;
  bool resetWorked_ = false;
};

// The upload peer in its own process: started once, stopped by closing its standard input.
class Peer {
 public:
  Peer() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(VELL_UPLOADSERVER_PROGRAM), nullptr};
    int failed = posix_spawn(&pid_, VELL_UPLOADSERVER_PROGRAM, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    if (failed != 0) throw std::runtime_error(std::string("cannot start the upload peer: ") + std::strerror(failed));
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) throw std::runtime_error("the upload peer printed no port");
  }
  ~Peer() {
    ::close(stdin_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string startURL() const { return url("/upload/start"); }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

struct Fixture {
  Peer peer;
  std::filesystem::path file = std::filesystem::temp_directory_path() / ("upload_bench_" + std::to_string(::getpid()));
  Fixture() {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::int64_t written = 0; written < kTotal; written += block.size()) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((written + i) * 131);
      out.write(block.data(), block.size());
    }
  }
  ~Fixture() { std::filesystem::remove(file); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Whether a final answer reports the whole upload as received.
bool completeAnswer(const std::string& body) {
  return body.find("\"size\":" + std::to_string(kTotal)) != std::string::npos;
}

// Per-benchmark figures for the summary: peak-memory growth in MiB and seconds per upload.
struct Figures {
  double peakGrowthMiB = 0;
  double secondsPerUpload = 0;
};
std::map<std::string, Figures>& figures() {
  static std::map<std::string, Figures> all;
  return all;
}

void record(const std::string& who, benchmark::State& state, const PeakMemory& memory,
            std::chrono::steady_clock::time_point began) {
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;
  Figures& f = figures()[who];
  f.peakGrowthMiB = memory.growthMiB();
  f.secondsPerUpload = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
  state.SetBytesProcessed(state.iterations() * kTotal);
  state.counters["peak_growth_MiB"] = f.peakGrowthMiB;
  if (!memory.resetWorked()) state.SetLabel("peak not reset: growth over the earlier peak only");
}

void FetcherUpload(benchmark::State& state) {
  auto& f = fixture();
  PeakMemory memory;
  memory.start();
  auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    platform::UrlRequest request(*platform::Url::parse(f.peer.startURL()));
    auto upload = NFKSessionUploadFetcher::uploadFetcherWithRequest(request, "application/octet-stream", kChunk, nullptr);
    upload->setAllowLocalhostRequest(true);
    upload->setUploadFileURL(platform::Url::fileUrl(f.file));
    bool done = false;
    bool complete = false;
    upload->beginFetchWithCompletionHandler([&](NFKData data, std::optional<platform::Error> error) {
      done = true;
      complete = !error && data && completeAnswer(std::string(data->begin(), data->end()));
    });
    if (!platform::runMainLoopUntil([&] { return done; }, 120) || !complete) state.SkipWithError("upload failed");
  }
  record("ours", state, memory, began);
}

// The peer: the same chunked protocol over plain libcurl on one easy handle (one connection), each
// chunk read into one buffer that libcurl sends from.
void CurlUpload(benchmark::State& state) {
  auto& f = fixture();
  PeakMemory memory;
  memory.start();
  auto began = std::chrono::steady_clock::now();
  CURL* curl = curl_easy_init();
  std::vector<char> buffer(kChunk);
  auto keepBody = +[](char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
  };
  for (auto _ : state) {
    std::string location;
    std::string answer;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "X-Zant-Upload-Protocol: resumable");
    headers = curl_slist_append(headers, "X-Zant-Upload-Command: start");
    headers = curl_slist_append(headers, ("X-Zant-Upload-Content-Length: " + std::to_string(kTotal)).c_str());
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, f.peer.startURL().c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
      std::string line(data, size * count);
      const std::string name = "X-Zant-Upload-URL: ";
      if (line.rfind(name, 0) == 0) *static_cast<std::string*>(user) = line.substr(name.size(), line.find('\r') - name.size());
      return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &location);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_perform(curl);
    curl_slist_free_all(headers);
    int fd = ::open(f.file.c_str(), O_RDONLY | O_CLOEXEC);
    for (std::int64_t offset = 0; offset < kTotal; offset += kChunk) {
      ssize_t count = ::pread(fd, buffer.data(), kChunk, offset);
      if (count < 0) count = 0;
      curl_slist* chunkHeaders = nullptr;
      chunkHeaders = curl_slist_append(chunkHeaders, offset + kChunk >= kTotal ? "X-Zant-Upload-Command: upload, finalize"
                                                                               : "X-Zant-Upload-Command: upload");
      chunkHeaders = curl_slist_append(chunkHeaders, ("X-Zant-Upload-Offset: " + std::to_string(offset)).c_str());
      chunkHeaders = curl_slist_append(chunkHeaders, "Expect:");
      answer.clear();
      curl_easy_reset(curl);
      curl_easy_setopt(curl, CURLOPT_URL, location.c_str());
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, chunkHeaders);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(count));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, buffer.data());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepBody);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
      curl_easy_perform(curl);
      curl_slist_free_all(chunkHeaders);
    }
    ::close(fd);
    if (!completeAnswer(answer)) state.SkipWithError("upload failed");
  }
  curl_easy_cleanup(curl);
  record("peer", state, memory, began);
}

BENCHMARK(FetcherUpload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CurlUpload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  fixture();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("upload-64MiB-4MiB-chunks", "FetcherUpload/iterations:3/real_time",
                      "CurlUpload/iterations:3/real_time");
  auto& all = figures();
  if (all.contains("ours") && all.contains("peer")) {
    const Figures& ours = all["ours"];
    const Figures& peer = all["peer"];
    auto throughput = [](const Figures& f) { return f.secondsPerUpload > 0 ? kTotal / kMiB / f.secondsPerUpload : 0.0; };
    std::printf("upload throughput: ours %.0f MiB/s, plain libcurl %.0f MiB/s\n", throughput(ours), throughput(peer));
    std::printf("upload peak-memory growth: ours %.1f MiB, plain libcurl %.1f MiB (budget: %.0f MiB + a constant)\n",
                ours.peakGrowthMiB, peer.peakGrowthMiB, kBudgetMiB);
    // Memory: our peak growth divided by plain libcurl's, whose client holds one chunk buffer.
    if (peer.peakGrowthMiB > 0) {
      std::printf("ratio: upload-64MiB-4MiB-chunks-peak-memory %.3f\n", ours.peakGrowthMiB / peer.peakGrowthMiB);
    }
  }
  benchmark::Shutdown();
  return 0;
}
