// A URL session delegate for tests: records every event on the main queue and lets a test script
// its answers to responses, redirects, challenges and body-stream requests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/url_session.h"
#include "platform/net/internal/engine.h"

namespace platform::testing {

// The parse result is dereferenced without a check, so callers must pass text that parses as a
// Url.
inline Url url(const std::string& text) { return *Url::parse(text); }

// Each delegate callback is written into the public fields for a test to read after
// waitForCompletion. When a scripting hook is unset, the callbacks that expect an answer give the
// default at once: allow the response, follow the redirect, use default challenge handling, or
// give no stream.
class Recorder : public UrlSessionDelegate {
 public:
  // One didSendBodyData call, in call order: the bytes sent in that call, the running total, and
  // the expected total.
  struct SentReport {
    std::int64_t bytes, total, expected;
  };

  // Holds entries such as "response", "redirect 302", "challenge <method>", "stream", "data" and
  // "complete". Back-to-back data chunks share one "data" entry. Sent-body, written-data, resume
  // and cache callbacks add no entry.
  std::vector<std::string> events;
  std::shared_ptr<const UrlResponse> response;
  Bytes data;
  // Overwritten by every completion, so after several tasks it holds the last task's error.
  std::optional<Error> error;
  // waitForCompletion waits for this to go above zero, so a test that reuses the recorder must
  // reset it to 0 before the next task.
  int completions = 0;
  bool invalidated = false;
  std::vector<SentReport> sent;
  // The running total from each didWriteData call. lastExpectedToWrite keeps only the latest
  // expected size.
  std::vector<std::int64_t> writtenTotals;
  std::int64_t lastExpectedToWrite = 0;
  // Empty until didResumeAtOffset runs; after that it holds the latest (offset, expected) pair.
  std::optional<std::pair<std::int64_t, std::int64_t>> resumedAt;
  Bytes downloaded;
  std::vector<UrlAuthenticationChallenge> challenges;
  // Every proposed redirect is kept, including those that onRedirect refuses.
  std::vector<UrlRequest> proposedRedirects;
  bool cached = false;
  Bytes cachedBody;  // the body willCacheResponse was offered

  // Each hook is handed the completion and must call it itself, either at once or later.
  std::function<void(const std::shared_ptr<const UrlResponse>&, std::function<void(UrlSessionResponseDisposition)>)>
      onResponse;
  std::function<void(const UrlRequest&, std::function<void(std::optional<UrlRequest>)>)> onRedirect;
  std::function<void(const UrlAuthenticationChallenge&, ChallengeCompletion)> onChallenge;
  // Its result goes straight to the completion; when it is unset, the completion gets nullptr.
  std::function<std::shared_ptr<InputStream>()> onNeedStream;

  void didBecomeInvalid(const SessionPtr&, const std::optional<Error>&) override {
    events.push_back("invalid");
    invalidated = true;
  }
  // The event carries the status of the redirect response, for example "redirect 302", before the
  // request is passed on to the hook or followed.
  void willPerformHttpRedirection(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const HttpUrlResponse>& r,
                                  UrlRequest newRequest, std::function<void(std::optional<UrlRequest>)> completion) override {
    events.push_back("redirect " + std::to_string(r->statusCode()));
    proposedRedirects.push_back(newRequest);
    if (onRedirect) {
      onRedirect(newRequest, std::move(completion));
    } else {
      completion(std::move(newRequest));
    }
  }
  void didReceiveChallenge(const SessionPtr&, const TaskPtr&, const UrlAuthenticationChallenge& challenge,
                           ChallengeCompletion completion) override {
    events.push_back("challenge " + challenge.protectionSpace().authenticationMethod());
    challenges.push_back(challenge);
    if (onChallenge) {
      onChallenge(challenge, std::move(completion));
    } else {
      completion(UrlSessionAuthChallengeDisposition::PerformDefaultHandling, std::nullopt);
    }
  }
  void needNewBodyStream(const SessionPtr&, const TaskPtr&,
                         std::function<void(std::shared_ptr<InputStream>)> completion) override {
    events.push_back("stream");
    completion(onNeedStream ? onNeedStream() : nullptr);
  }
  void didSendBodyData(const SessionPtr&, const TaskPtr&, std::int64_t bytes, std::int64_t total,
                       std::int64_t expected) override {
    sent.push_back({bytes, total, expected});
  }
  // Counts every completion, so a second completion of the same task would also be counted.
  void didCompleteWithError(const SessionPtr&, const TaskPtr&, const std::optional<Error>& e) override {
    events.push_back("complete");
    error = e;
    ++completions;
  }
  void didReceiveResponse(const SessionPtr&, const TaskPtr&, const std::shared_ptr<const UrlResponse>& r,
                          std::function<void(UrlSessionResponseDisposition)> completion) override {
    events.push_back("response");
    response = r;
    if (onResponse) {
      onResponse(r, std::move(completion));
    } else {
      completion(UrlSessionResponseDisposition::Allow);
    }
  }
  // Example: after "response", the chunks "ab" and "cd" leave events as [response, data] and data
  // as "abcd".
  void didReceiveData(const SessionPtr&, const TaskPtr&, const Bytes& chunk) override {
    if (events.empty() || events.back() != "data") events.push_back("data");
    data.insert(data.end(), chunk.begin(), chunk.end());
  }
  // The proposed response is always accepted unchanged. If it carries no data, cachedBody keeps
  // its earlier value.
  void willCacheResponse(const SessionPtr&, const TaskPtr&, const CachedUrlResponse& proposed,
                         std::function<void(std::optional<CachedUrlResponse>)> completion) override {
    cached = true;
    if (proposed.data) cachedBody = *proposed.data;
    completion(proposed);
  }
  void didWriteData(const SessionPtr&, const DownloadTaskPtr&, std::int64_t, std::int64_t total,
                    std::int64_t expected) override {
    writtenTotals.push_back(total);
    lastExpectedToWrite = expected;
  }
  void didResumeAtOffset(const SessionPtr&, const DownloadTaskPtr&, std::int64_t offset, std::int64_t expected) override {
    resumedAt = std::make_pair(offset, expected);
  }
  // The file is read inside the callback, 64 KiB at a time. If it cannot be opened, the event is
  // still recorded and downloaded keeps its earlier contents.
  void didFinishDownloadingToURL(const SessionPtr&, const DownloadTaskPtr& task,
                                 const std::filesystem::path& location) override {
    events.push_back("finished download");
    FILE* file = std::fopen(location.c_str(), "rb");
    if (!file) return;
    downloaded.clear();
    std::uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) downloaded.insert(downloaded.end(), buffer, buffer + n);
    std::fclose(file);
    (void)task;
  }

  // Runs the main loop until a completion arrives or timeout seconds pass, and returns
  // runMainLoopUntil's result. Sessions from makeSession deliver on the main queue, so callbacks
  // arrive only while this runs.
  bool waitForCompletion(double timeout = 20) {
    return runMainLoopUntil([this] { return completions > 0; }, timeout);
  }
  std::string body() const { return std::string(data.begin(), data.end()); }
  int status() const { return statusCodeOf(response); }
};

// The recorder is passed as the delegate and the main queue as the delegate queue. The
// configuration defaults to an ephemeral one.
inline std::shared_ptr<UrlSession> makeSession(const std::shared_ptr<Recorder>& recorder,
                                               UrlSessionConfiguration configuration =
                                                   UrlSessionConfiguration::ephemeralSessionConfiguration()) {
  return UrlSession::make(std::move(configuration), recorder, DispatchQueue::main());
}

// The two hosts of a main-queue session's transfers: the main run loop, and the network thread
// (which sessions with any other delegate queue use). Suites parametrised on it run each case on
// both; sessions keep the host they were made with.
enum class SessionHost { MainLoop, NetworkThread };

// Gives each parameterised instance a readable suffix.
inline std::string sessionHostName(const ::testing::TestParamInfo<SessionHost>& info) {
  return info.param == SessionHost::MainLoop ? "MainLoop" : "NetworkThread";
}

// Sessions made while it lives use `host`.
class ScopedSessionHost {
 public:
  // The destructor always sets the flag back to true, whatever it was before, so NetworkThread
  // hosting lasts only for this object's scope. Copying is deleted so the reset happens once.
  explicit ScopedSessionHost(SessionHost host) {
    detail::Engine::setMainLoopHostAllowed(host == SessionHost::MainLoop);
  }
  ~ScopedSessionHost() { detail::Engine::setMainLoopHostAllowed(true); }
  ScopedSessionHost(const ScopedSessionHost&) = delete;
  ScopedSessionHost& operator=(const ScopedSessionHost&) = delete;
};

}  // namespace platform::testing
