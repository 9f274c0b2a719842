// Queries through the REST service against the session fetcher plus a plain Boost.JSON parse: 2 000
// GETs of a 10 KiB JSON answer over one loopback connection, one after the other. Ours builds the
// request from a query, parses on the service's parse queue into an API object and calls back on
// the main queue; the peer makes a fetcher for the same URL from a fetcher service and parses the
// body with Boost.JSON in its completion. Prints the ratio of time per query.
//
// The two take turns over several rounds, and the printed figure is the median of the per-round
// ratios, so that a change in the machine's load falls on both alike.
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fetcher/NFKSessionFetcherService.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "rest_client/queries/JRCRQuery.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "tools/testserver/loopback_server.h"

namespace {

constexpr int kQueries = 2000;
constexpr int kRounds = 5;

// About 10 KiB of JSON: a collection of items with a few fields each.
std::string answerText() {
  std::string text = R"({"kind":"bench#list","nextPageToken":null,"items":[)";
  for (int i = 0; text.size() < 10 * 1024 - 120; ++i) {
    if (i > 0) text += ",";
    text += R"({"id":")" + std::to_string(1000 + i) + R"(","title":"Item number )" + std::to_string(i) +
            R"(","done":false,"rank":)" + std::to_string(i * 7) + "}";
  }
  return text + "]}";
}

testserver::LoopbackServer& server() {
  static auto instance = [] {
    auto s = testserver::LoopbackServer::http();
    s->on("GET", "/api/v1/lists", testserver::respond::json(200, answerText()));
    return s;
  }();
  return *instance;
}

void OursService(benchmark::State& state) {
  auto service = JRCRService::make();
  service->setRootURLString(server().url("/"));
  service->setServicePath("api/v1/");
  service->setAllowInsecureQueries(true);
  service->setPrettyPrintQueryParameterNames(std::vector<std::string>{"prettyPrint"});
  for (auto _ : state) {
    int done = 0;
    bool failed = false;
    std::function<void()> next = [&] {
      auto query = JRCRQuery::make("lists");
      query->setExpectedObjectClass(&JRCRObject::staticClass());
      service->executeQuery(query, [&](const auto&, const std::shared_ptr<JRCRObject>& object, const auto& error) {
        failed = failed || error.has_value() || !object;
        if (++done < kQueries && !failed) next();
      });
    };
    next();
    platform::runMainLoopUntil([&] { return done >= kQueries || failed; }, 600);
    if (failed) state.SkipWithError("a query failed");
  }
}

void PeerFetcherAndBoostJSON(benchmark::State& state) {
  auto fetchers = NFKSessionFetcherService::make();
  fetchers->setAllowLocalhostRequest(true);
  fetchers->setAllowedInsecureSchemes(std::vector<std::string>{"http"});
  const platform::Url url = *platform::Url::parse(server().url("/api/v1/lists?prettyPrint=false"));
  for (auto _ : state) {
    int done = 0;
    bool failed = false;
    std::function<void()> next = [&] {
      platform::UrlRequest request(url);
      request.setValueForHttpHeaderField("application/json", "Accept");
      auto fetcher = fetchers->fetcherWithRequest(request);
      fetcher->beginFetchWithCompletionHandler([&](NFKData data, std::optional<platform::Error> error) {
        boost::system::error_code parseError;
        if (!error && data) {
          auto value = boost::json::parse(
              std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), parseError);
          benchmark::DoNotOptimize(value);
        }
        failed = failed || error.has_value() || !data || parseError;
        if (++done < kQueries && !failed) next();
      });
    };
    next();
    platform::runMainLoopUntil([&] { return done >= kQueries || failed; }, 600);
    if (failed) state.SkipWithError("a fetch failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("answer: %zu bytes, %d queries per run\n", answerText().size(), kQueries);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "OursService").c_str(), OursService)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(roundName(round, "PeerFetcherAndBoostJSON").c_str(), PeerFetcherAndBoostJSON)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    // A fixed iteration count becomes part of the run's name.
    rounds.emplace_back(roundName(round, "OursService") + "/iterations:1",
                        roundName(round, "PeerFetcherAndBoostJSON") + "/iterations:1");
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printMedianRatio("rest-query", rounds);
  std::printf("connections: %zu for %zu requests\n", server().connectionCount(), server().requestCount());
  return 0;
}
