// The resumable upload fetcher against plain libcurl: 64 MiB from a file in 4 MiB chunks to the
// upload peer on loopback. The peer (vell-uploadserver) runs as a process of its own, so the
// figures are the client's alone: throughput from real time, and the growth of the process's peak
// resident memory over each benchmark, which for our fetcher must stay below two chunks plus a
// constant (each chunk is read into one of two reused buffers, written to a temporary chunk file
// and streamed from that file; the whole upload is never held).
//
// Besides the time ratio the program prints a memory ratio: our peak growth divided by plain
// libcurl's, whose client holds exactly one chunk buffer. Each side's peak for it is taken in a
// process of its own (this program run again for one upload by that side), as each client runs in
// its own program: in one process the side that runs first would also pay for the first use of
// the code both share (libcurl's and the C library's pages), and the other would not.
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
#include <optional>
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
    // The counters the kernel reads lag by a few pages: a reset peak sits within a little of the size.
    resetWorked_ = statusKiB("VmHWM") <= baselineKiB_ + 256;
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

// One upload of the fixture file by our fetcher; whether the server received all of it.
bool uploadWithFetcher(const std::string& startURL, const std::filesystem::path& file) {
  platform::UrlRequest request(*platform::Url::parse(startURL));
  auto upload = NFKSessionUploadFetcher::uploadFetcherWithRequest(request, "application/octet-stream", kChunk, nullptr);
  upload->setAllowLocalhostRequest(true);
  upload->setUploadFileURL(platform::Url::fileUrl(file));
  bool done = false;
  bool complete = false;
  upload->beginFetchWithCompletionHandler([&](NFKData data, std::optional<platform::Error> error) {
    done = true;
    complete = !error && data && completeAnswer(std::string(data->begin(), data->end()));
  });
  return platform::runMainLoopUntil([&] { return done; }, 120) && complete;
}

// The peer: the same chunked protocol over plain libcurl on one easy handle (one connection), each
// chunk read into one buffer that libcurl sends from.
class CurlUploader {
 public:
  CurlUploader() : curl_(curl_easy_init()), buffer_(kChunk) {}
  ~CurlUploader() { curl_easy_cleanup(curl_); }
  CurlUploader(const CurlUploader&) = delete;
  CurlUploader& operator=(const CurlUploader&) = delete;

  // One upload of the fixture file; whether the server received all of it.
  bool upload(const std::string& startURL, const std::filesystem::path& file) {
    auto keepBody = +[](char* data, size_t size, size_t count, void* user) {
      static_cast<std::string*>(user)->append(data, size * count);
      return size * count;
    };
    std::string location;
    std::string answer;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "X-Zant-Upload-Protocol: resumable");
    headers = curl_slist_append(headers, "X-Zant-Upload-Command: start");
    headers = curl_slist_append(headers, ("X-Zant-Upload-Content-Length: " + std::to_string(kTotal)).c_str());
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, startURL.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
      std::string line(data, size * count);
      const std::string name = "X-Zant-Upload-URL: ";
      if (line.rfind(name, 0) == 0) *static_cast<std::string*>(user) = line.substr(name.size(), line.find('\r') - name.size());
      return size * count;
    });
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &location);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keepBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer);
    curl_easy_perform(curl_);
    curl_slist_free_all(headers);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    for (std::int64_t offset = 0; offset < kTotal; offset += kChunk) {
      ssize_t count = ::pread(fd, buffer_.data(), kChunk, offset);
      if (count < 0) count = 0;
      curl_slist* chunkHeaders = nullptr;
      chunkHeaders = curl_slist_append(chunkHeaders, offset + kChunk >= kTotal ? "X-Zant-Upload-Command: upload, finalize"
                                                                               : "X-Zant-Upload-Command: upload");
      chunkHeaders = curl_slist_append(chunkHeaders, ("X-Zant-Upload-Offset: " + std::to_string(offset)).c_str());
      chunkHeaders = curl_slist_append(chunkHeaders, "Expect:");
      answer.clear();
      curl_easy_reset(curl_);
      curl_easy_setopt(curl_, CURLOPT_URL, location.c_str());
      curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "PUT");
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, chunkHeaders);
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(count));
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, buffer_.data());
      curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, keepBody);
      curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer);
      curl_easy_perform(curl_);
      curl_slist_free_all(chunkHeaders);
    }
    if (fd >= 0) ::close(fd);
    return completeAnswer(answer);
  }

 private:
  CURL* curl_;
  std::vector<char> buffer_;
};

void FetcherUpload(benchmark::State& state) {
  auto& f = fixture();
  PeakMemory memory;
  memory.start();
  auto began = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!uploadWithFetcher(f.peer.startURL(), f.file)) state.SkipWithError("upload failed");
  }
  record("ours", state, memory, began);
}

void CurlUpload(benchmark::State& state) {
  auto& f = fixture();
  PeakMemory memory;
  memory.start();
  auto began = std::chrono::steady_clock::now();
  {
    CurlUploader uploader;
    for (auto _ : state) {
      if (!uploader.upload(f.peer.startURL(), f.file)) state.SkipWithError("upload failed");
    }
  }
  record("peer", state, memory, began);
}

constexpr const char* kPeakOption = "--peak-memory-of";

// In a process of this program's own: one upload by `side` ("ours" or "peer"), then its peak
// growth in MiB on standard output. 1 when the upload failed or the peak could not be reset.
int printPeakOfOneUpload(const std::string& side, const std::string& startURL, const std::filesystem::path& file) {
  PeakMemory memory;
  memory.start();
  bool uploaded = false;
  if (side == "ours") {
    uploaded = uploadWithFetcher(startURL, file);
  } else {
    CurlUploader uploader;
    uploaded = uploader.upload(startURL, file);
  }
  if (!uploaded || !memory.resetWorked()) return 1;
  std::printf("%.3f\n", memory.growthMiB());
  return 0;
}

// Runs this program again for one upload by `side` and reads the peak it prints; nothing when it
// failed.
std::optional<double> peakInOwnProcess(const char* side) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string startURL = fixture().peer.startURL();
  const std::string file = fixture().file.string();
  char self[] = "/proc/self/exe";
  char* argv[] = {self, const_cast<char*>(kPeakOption), const_cast<char*>(side), const_cast<char*>(startURL.c_str()),
                  const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (failed == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  int status = 0;
  if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || line.empty())
    return std::nullopt;
  return std::strtod(line.c_str(), nullptr);
}

BENCHMARK(FetcherUpload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CurlUpload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  if (argc == 5 && std::string(argv[1]) == kPeakOption) return printPeakOfOneUpload(argv[2], argv[3], argv[4]);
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
    std::printf("upload peak-memory growth over three uploads in this process: ours %.1f MiB, plain libcurl %.1f MiB\n",
                ours.peakGrowthMiB, peer.peakGrowthMiB);
  }
  // Memory: our peak growth divided by plain libcurl's, whose client holds one chunk buffer, each
  // over one upload in a process of its own.
  const auto oursPeak = peakInOwnProcess("ours");
  const auto peerPeak = peakInOwnProcess("peer");
  if (oursPeak && peerPeak && *peerPeak > 0) {
    std::printf("upload peak-memory growth, one upload per process: ours %.1f MiB, plain libcurl %.1f MiB (budget: %.0f MiB + a constant)\n",
                *oursPeak, *peerPeak, kBudgetMiB);
    std::printf("ratio: upload-64MiB-4MiB-chunks-peak-memory %.3f\n", *oursPeak / *peerPeak);
  } else {
    std::printf("upload peak memory: a measuring process failed\n");
  }
  benchmark::Shutdown();
  return 0;
}
