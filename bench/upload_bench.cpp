// The resumable upload fetcher against plain libcurl: 64 MiB from a file in 4 MiB chunks to the
// loopback upload peer. Reports throughput and the process's peak-memory growth, which must stay
// below two chunks plus a constant (chunks are slices read from the file, not copies of it).
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fetcher/NFKSessionUploadFetcher.h"
#include "platform/dispatch/run_main_loop.h"
#include "tools/uploadserver/upload_server.h"

namespace {

constexpr std::int64_t kChunk = 4 * 1024 * 1024;
constexpr std::int64_t kTotal = 64 * 1024 * 1024;

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Fixture {
  std::unique_ptr<uploadserver::UploadServer> server = uploadserver::UploadServer::http();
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

void FetcherUpload(benchmark::State& state) {
  auto& f = fixture();
  long before = peakKiB();
  for (auto _ : state) {
    platform::UrlRequest request(*platform::Url::parse(f.server->url(uploadserver::UploadServer::kStartPath)));
    auto upload = NFKSessionUploadFetcher::uploadFetcherWithRequest(request, "application/octet-stream", kChunk, nullptr);
    upload->setAllowLocalhostRequest(true);
    upload->setUploadFileURL(platform::Url::fileUrl(f.file));
    bool done = false;
    bool failed = false;
    upload->beginFetchWithCompletionHandler([&](NFKData, std::optional<platform::Error> error) {
      done = true;
      failed = error.has_value();
    });
    if (!platform::runMainLoopUntil([&] { return done; }, 120) || failed) state.SkipWithError("upload failed");
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
  state.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - before) / 1024.0;
  state.counters["limit_MiB"] = 2.0 * kChunk / (1024 * 1024) + 16;
}

// The peer: the same chunked protocol over plain libcurl, each chunk read into one buffer.
void CurlUpload(benchmark::State& state) {
  auto& f = fixture();
  CURL* curl = curl_easy_init();
  std::vector<char> buffer(kChunk);
  for (auto _ : state) {
    std::string location;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "X-Zant-Upload-Protocol: resumable");
    headers = curl_slist_append(headers, "X-Zant-Upload-Command: start");
    headers = curl_slist_append(headers, ("X-Zant-Upload-Content-Length: " + std::to_string(kTotal)).c_str());
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, f.server->url(uploadserver::UploadServer::kStartPath).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
      std::string line(data, size * count);
      const std::string name = "X-Zant-Upload-URL: ";
      if (line.rfind(name, 0) == 0) *static_cast<std::string*>(user) = line.substr(name.size(), line.find('\r') - name.size());
      return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &location);
    curl_easy_perform(curl);
    curl_slist_free_all(headers);
    std::FILE* in = std::fopen(f.file.c_str(), "rb");
    for (std::int64_t offset = 0; offset < kTotal; offset += kChunk) {
      std::size_t count = std::fread(buffer.data(), 1, kChunk, in);
      curl_slist* chunkHeaders = nullptr;
      chunkHeaders = curl_slist_append(chunkHeaders, offset + kChunk >= kTotal ? "X-Zant-Upload-Command: upload, finalize"
                                                                               : "X-Zant-Upload-Command: upload");
      chunkHeaders = curl_slist_append(chunkHeaders, ("X-Zant-Upload-Offset: " + std::to_string(offset)).c_str());
      chunkHeaders = curl_slist_append(chunkHeaders, "Expect:");
      curl_easy_reset(curl);
      curl_easy_setopt(curl, CURLOPT_URL, location.c_str());
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, chunkHeaders);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(count));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, buffer.data());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
      curl_easy_perform(curl);
      curl_slist_free_all(chunkHeaders);
    }
    std::fclose(in);
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kTotal);
}

BENCHMARK(FetcherUpload)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(CurlUpload)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  fixture();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("upload-64MiB-4MiB-chunks", "FetcherUpload/iterations:3", "CurlUpload/iterations:3");
  benchmark::Shutdown();
  return 0;
}
