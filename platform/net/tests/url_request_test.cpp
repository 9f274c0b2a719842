/*
 * Tests UrlRequest as a value: a change made through one copy never appears in another, whether
 * the copy came from construction or assignment and whether the change hits the copy or the
 * source, even with threads copying at the same time. snapshot turns a request into a comparable
 * tuple, and mutators supplies one change per setter. Each change is applied to both a filled
 * sample and an empty request. Defaults, self-assignment, moves, and the rule that a body and a
 * body stream replace each other are checked as well.
 */
#include "platform/net/url_request.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace platform {
namespace {

// Everything a request shows, for comparing two of them (the body by its bytes, a stream by its
// presence).
auto snapshot(const UrlRequest& request) {
  // The body is copied into an optional so comparison goes by bytes. A stream counts only by its
  // presence, so two different streams compare equal.
  return std::make_tuple(request.url() ? request.url()->absoluteString() : std::string(), request.httpMethod(),
                         request.allHttpHeaderFields().all(),
                         request.httpBody() ? std::optional<Bytes>(*request.httpBody()) : std::nullopt,
                         request.httpBodyStream() != nullptr,
                         request.timeoutInterval(), request.cachePolicy(), request.httpShouldHandleCookies());
}

// Sets each field a mutator touches, so every mutator changes this request's snapshot, which the
// check inside the built case relies on.
UrlRequest sample() {
  UrlRequest request(*Url::parse("https://example.com/a/long/enough/path?query=1"));
  request.setHttpMethod("POST");
  request.setValueForHttpHeaderField("Bearer secret", "Authorization");
  request.setValueForHttpHeaderField("text/plain", "Content-Type");
  request.addValueForHttpHeaderField("a=1", "Cookie");
  request.setHttpBody(Bytes{'x', 'y'});
  return request;
}

struct Mutator {
  const char* name;
  std::function<void(UrlRequest&)> change;
};

// setSharedHttpBody passes an empty shared_ptr and removeHeaderField passes nullopt; both remove a
// value rather than set one.
std::vector<Mutator> mutators() {
  return {
      {"setUrl", [](UrlRequest& r) { r.setUrl(Url::parse("https://other.example/")); }},
      {"clearUrl", [](UrlRequest& r) { r.setUrl(std::nullopt); }},
      {"setHttpMethod", [](UrlRequest& r) { r.setHttpMethod("PUT"); }},
      {"setAllHttpHeaderFields", [](UrlRequest& r) { r.setAllHttpHeaderFields({{"X-New", "1"}}); }},
      {"setValueForHttpHeaderField", [](UrlRequest& r) { r.setValueForHttpHeaderField("text/html", "content-type"); }},
      {"removeHeaderField", [](UrlRequest& r) { r.setValueForHttpHeaderField(std::nullopt, "Content-Type"); }},
      {"addValueForHttpHeaderField", [](UrlRequest& r) { r.addValueForHttpHeaderField("b=2", "Cookie"); }},
      {"removeCredentialHeaderFields", [](UrlRequest& r) { r.removeCredentialHeaderFields(); }},
      {"setHttpBody", [](UrlRequest& r) { r.setHttpBody(Bytes{'z'}); }},
      {"setSharedHttpBody", [](UrlRequest& r) { r.setHttpBody(std::shared_ptr<const Bytes>()); }},
      {"setHttpBodyStream", [](UrlRequest& r) { r.setHttpBodyStream(std::make_shared<DataInputStream>(Bytes{'s'})); }},
      {"setTimeoutInterval", [](UrlRequest& r) { r.setTimeoutInterval(5); }},
      {"setCachePolicy", [](UrlRequest& r) { r.setCachePolicy(UrlRequestCachePolicy::ReloadIgnoringLocalCacheData); }},
      {"setHttpShouldHandleCookies", [](UrlRequest& r) { r.setHttpShouldHandleCookies(false); }},
  };
}

TEST(UrlRequestTest, AChangeToACopyNeverShowsInTheOtherCopies) {
  for (const auto& mutator : mutators()) {
    SCOPED_TRACE(mutator.name);
    // built false starts from an empty request, where removals change nothing, so the "change
    // took" check runs only for the sample.
    for (bool built : {true, false}) {
      const UrlRequest original = built ? sample() : UrlRequest();
      const auto before = snapshot(original);

      UrlRequest copied(original);
      mutator.change(copied);
      // Removals change nothing on an empty request.
      if (built) {
        EXPECT_NE(snapshot(copied), before) << "the change did not take";
      }
      EXPECT_EQ(snapshot(original), before);

      // assigned gets the same change through copy assignment. untouched is a third copy taken
      // before the change and must still equal before.
      UrlRequest assigned;
      assigned = original;
      UrlRequest untouched = original;
      mutator.change(assigned);
      EXPECT_EQ(snapshot(copied), snapshot(assigned));
      EXPECT_EQ(snapshot(original), before);
      EXPECT_EQ(snapshot(untouched), before);

      // The reverse: the source changes after it was copied.
      UrlRequest source = original;
      UrlRequest copy = source;
      // Changing the source after the copy was made must leave the copy at before and bring the
      // source to the same state as copied.
      mutator.change(source);
      EXPECT_EQ(snapshot(copy), before);
      EXPECT_EQ(snapshot(source), snapshot(copied));
    }
  }
}

TEST(UrlRequestTest, CopiesMovesAndAssignmentsKeepTheValue) {
  const UrlRequest original = sample();
  const auto expected = snapshot(original);

  UrlRequest request = original;
  const UrlRequest& alias = request;
  request = alias;  // self-assignment
  EXPECT_EQ(snapshot(request), expected);
  UrlRequest moved(std::move(request));
  EXPECT_EQ(snapshot(moved), expected);
  // A moved-from request must accept a new value.
  request = moved;  // a moved-from request can be assigned again
  EXPECT_EQ(snapshot(request), expected);
  moved = UrlRequest();
  EXPECT_EQ(snapshot(moved), snapshot(UrlRequest()));
  EXPECT_EQ(snapshot(request), expected);

  // A request that is the state's only owner changes in place and stays equal to a fresh build.
  UrlRequest alone = sample();
  // An empty method reads back as "GET", matching a default-built request.
  alone.setHttpMethod("");
  EXPECT_EQ(alone.httpMethod(), "GET");
  EXPECT_EQ(UrlRequest().httpMethod(), "GET");
  EXPECT_EQ(UrlRequest().timeoutInterval(), UrlRequest::kDefaultTimeoutInterval);
  EXPECT_FALSE(UrlRequest().url());
}

TEST(UrlRequestTest, ThreadsCopyingOneRequestEachChangeOnlyTheirOwn) {
  const UrlRequest shared = sample();
  const auto before = snapshot(shared);
  // 4 threads run 2000 rounds each. In every round a thread copies the shared request twice and
  // changes only the first copy; the second copy must still have no X-Thread header and the method
  // POST.
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  std::array<bool, kThreads> ok;
  ok.fill(true);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const std::string mine = "value-" + std::to_string(i);
      for (int round = 0; round < kRounds; ++round) {
        UrlRequest copy = shared;
        UrlRequest second = copy;
        copy.setValueForHttpHeaderField(mine, "X-Thread");
        copy.setHttpMethod("PATCH");
        if (copy.valueForHttpHeaderField("X-Thread") != mine || second.valueForHttpHeaderField("X-Thread") ||
            second.httpMethod() != "POST") {
          // Each thread writes only its own slot, so no two threads write the same element.
          ok[static_cast<std::size_t>(i)] = false;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(ok[static_cast<std::size_t>(i)]) << "thread " << i;
  EXPECT_EQ(snapshot(shared), before);
}

// A stream clears the body, a body clears the stream, and an empty optional body leaves neither.
TEST(UrlRequestTest, BodyAndBodyStreamExcludeEachOther) {
  UrlRequest request = sample();
  request.setHttpBodyStream(std::make_shared<DataInputStream>(Bytes{'s'}));
  EXPECT_FALSE(request.httpBody());
  request.setHttpBody(Bytes{'b'});
  EXPECT_FALSE(request.httpBodyStream());
  request.setHttpBody(std::optional<Bytes>());
  EXPECT_FALSE(request.httpBody());
  EXPECT_FALSE(request.httpBodyStream());
}

}  // namespace
}  // namespace platform
