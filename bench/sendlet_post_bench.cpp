// The share extension's post phase in this process: a container with one signed-in account, a shared
// web page with two images, Post pressed, until the request completes, against the stand-in servers
// on loopback HTTPS. The peer is the same HTTP exchanges (methods, targets, headers and bodies, in
// the order the servers saw them during the post phase) sent again with plain libcurl on one easy
// handle, so that each server is reached over one keep-alive connection. The replay's answers may
// differ (a refresh token used twice, an upload already closed); what counts is the network's work.
//
//   ratio: sendlet-post-vs-replay <post phase time / replay time>   (target: at most 2.5)
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "bench/sendlet_servers.h"
#include "platform/base/class_registry.h"
#include "platform/base/image.h"
#include "platform/ext/host/extension_host.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One exchange as a server saw it, with the port that tells the servers apart.
struct Exchange {
  int port = 0;
  testserver::RecordedRequest request;
};

struct Setting {
  SendletServers servers;
  std::vector<std::filesystem::path> images;
};

int runProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A photo-like JPEG of `width` x `height` written to `file`.
bool writePhoto(const std::filesystem::path& file, int width, int height, int seed) {
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = &pixels[(std::size_t(y) * width + x) * 4];
      p[0] = std::uint8_t((x * 255) / width ^ ((x * 7 + y * 13 + seed) & 15));
      p[1] = std::uint8_t((y * 255) / height);
      p[2] = std::uint8_t(((x + y + seed) * 97) & 255);
      p[3] = 255;
    }
  auto image = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels));
  if (!image) return false;
  auto jpeg = image->jpegData(0.8);
  if (!jpeg) return false;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
  return bool(out);
}

bool prepare(Setting& s) {
  s.servers.start("sendlet_post_bench");
  ::setenv("VELL_MAIN_BUNDLE", VELL_SENDLET_BUNDLE, 1);

  for (int i = 0; i < 2; ++i) {
    s.images.push_back(s.servers.folder / ("photo" + std::to_string(i) + ".jpg"));
    if (!writePhoto(s.images.back(), 800, 600, i)) return false;
  }
  return runProgram({VELL_MAINAPP, "create-store", "add-account", "1001", "ada@example.com", "--refresh-token",
                     "rt-bench", "sign-in", "1001"}) == 0;
}

// Runs the extension in this process and presses Post once the shared items have loaded; the time
// from Post to the request's end, and the window in which the servers' requests belong to it.
struct PostRun {
  bool completed = false;
  Clock::time_point posted;
  Clock::time_point ended;
};

PostRun runPost(const Setting& s) {
  platform::ClassRegistry::shared().registerClass<NTRComposeServiceViewController>("NTRComposeServiceViewController");
  platform::ExtensionItem item;
  item.attributedTitle = platform::ui::AttributedString("A page with two photos");
  auto page = platform::Url::parse("https://example.com/photos/page.html");
  if (page) item.attachments.push_back(platform::ItemProvider::withURL(*page));
  for (const auto& image : s.images) item.attachments.push_back(platform::ItemProvider::withFile(image));

  PostRun run;
  std::ostringstream hostLines;
  platform::ExtensionHostOptions options;
  options.bundlePath = std::filesystem::path(VELL_SENDLET_BUNDLE);
  options.inputItems = {std::move(item)};
  options.output = &hostLines;
  options.afterAppear = [&run](platform::ExtensionHostSession& session) {
    auto sheet = std::dynamic_pointer_cast<NTRComposeServiceViewController>(session.controller());
    if (!sheet) return;
    session.runUntil([&] { return sheet->numberOfLoadingItems() == 0; });
    run.posted = Clock::now();
    sheet->postButton()->sendAction();
    session.runUntil([&] { return session.context()->isRequestFinished(); });
    run.ended = Clock::now();
    run.completed = session.context()->requestState() == platform::RequestState::Completed;
  };
  if (platform::runExtensionHost(options) != 0) run.completed = false;
  if (!run.completed) std::fprintf(stderr, "sendlet_post_bench: the post did not complete:\n%s", hostLines.str().c_str());
  return run;
}

std::vector<Exchange> exchangesBetween(const Setting& s, Clock::time_point from, Clock::time_point to) {
  std::vector<Exchange> exchanges;
  auto take = [&](const testserver::LoopbackServer& server) {
    for (auto& request : server.requests())
      if (request.arrived >= from && request.arrived <= to) exchanges.push_back({server.port(), std::move(request)});
  };
  take(s.servers.provider->server());
  take(s.servers.notes->loopback());
  take(s.servers.eventLog->loopback());
  // The uploads' PUTs are read by a handler of their own: their bodies are the bytes the upload
  // server holds at the chunk's offset.
  auto& uploads = s.servers.notes->uploads();
  for (auto& seen : uploads.requests()) {
    if (seen.method != "PUT" || seen.arrived < from || seen.arrived > to) continue;
    testserver::RecordedRequest request;
    request.method = seen.method;
    request.path = request.target = seen.path;
    request.headers = seen.headers;
    request.arrived = seen.arrived;
    if (seen.offset >= 0 && seen.contentLength > 0) {
      auto held = uploads.receivedBytes(seen.path.substr(seen.path.rfind('/') + 1)).value_or("");
      if (std::size_t(seen.offset) < held.size()) request.body = held.substr(std::size_t(seen.offset), std::size_t(seen.contentLength));
    }
    exchanges.push_back({s.servers.notes->port(), std::move(request)});
  }
  std::stable_sort(exchanges.begin(), exchanges.end(),
                   [](const Exchange& a, const Exchange& b) { return a.request.arrived < b.request.arrived; });
  return exchanges;
}

// Headers the transfer itself sets, or the server adds to what it recorded: not replayed as such.
bool replayedHeader(const std::string& name) {
  static const char* const skipped[] = {"host", "content-length", "connection", "transfer-encoding", "expect",
                                        "remote_addr", "remote_port", "local_addr", "local_port"};
  std::string lower = name;
  for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return std::none_of(std::begin(skipped), std::end(skipped), [&](const char* skip) { return lower == skip; });
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Sends the exchanges in order on one easy handle (its connection cache keeps one connection per
// server); the seconds it took, or a negative value when a transfer failed.
double replay(const std::vector<Exchange>& exchanges, const std::string& caFile) {
  CURL* curl = curl_easy_init();
  if (!curl) return -1;
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  auto start = Clock::now();
  bool failed = false;
  for (const auto& exchange : exchanges) {
    const auto& request = exchange.request;
    std::string url = "https://localhost:" + std::to_string(exchange.port) + request.target;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    if (request.method != "GET") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request.headers)
      if (replayedHeader(name)) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (curl_easy_perform(curl) != CURLE_OK) failed = true;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  curl_easy_cleanup(curl);
  return failed ? -1 : seconds;
}

}  // namespace

int main() {
  Setting s;
  if (!prepare(s)) {
    std::fprintf(stderr, "sendlet_post_bench: could not prepare the container and the photos\n");
    return 1;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  auto post = runPost(s);
  int status = 1;
  if (post.completed) {
    auto exchanges = exchangesBetween(s, post.posted, post.ended);
    double ours = std::chrono::duration<double>(post.ended - post.posted).count();
    // The replay is cheap: its median of five runs, each on a fresh handle (new connections).
    std::vector<double> replays;
    for (int i = 0; i < 5; ++i) replays.push_back(replay(exchanges, s.servers.authority->certificateFile().string()));
    std::sort(replays.begin(), replays.end());
    std::printf("post phase: %zu exchanges\n", exchanges.size());
    for (const auto& exchange : exchanges)
      std::printf("  +%.1f ms %s %s (%zu bytes, port %d, connection %d)\n",
                  std::chrono::duration<double, std::milli>(exchange.request.arrived - post.posted).count(),
                  exchange.request.method.c_str(), exchange.request.path.c_str(), exchange.request.body.size(),
                  exchange.port, exchange.request.remotePort);
    if (replays.front() < 0) {
      std::fprintf(stderr, "sendlet_post_bench: a replayed exchange failed\n");
    } else {
      double peer = replays[replays.size() / 2];
      std::printf("post phase %.2f ms, replay %.2f ms\n", ours * 1000, peer * 1000);
      std::printf("ratio: sendlet-post-vs-replay %.3f\n", ours / peer);
      status = 0;
    }
  }
  s.servers.stop();
  curl_global_cleanup();
  return status;
}
