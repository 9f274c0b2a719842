// How a call runs: the order and threads of its callbacks, delivery through the run loop in the
// service's modes, cancelling, paging, retries, simulated calls, tickets and waiting on them.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "jsonrpc_client/tests/JRCTestSupport.h"
#include "platform/base/notification_center.h"
#include "platform/base/process_info.h"
#include "platform/dispatch/run_loop.h"
#include "tools/testserver/gate.h"

namespace {

using Reply = testserver::JsonRpcEndpoint::Reply;

// Counts the ticket notifications posted while it lives.
class NotificationCounter {
 public:
  // Observes both parsing notifications from any sender. The counter bumps under the mutex so
  // count() can read while observers run on whichever thread posts.
  NotificationCounter() {
    for (const char* name : {kJRCServiceTicketParsingStartedNotification, kJRCServiceTicketParsingStoppedNotification}) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, nullptr, [this, name](const platform::Notification&) {
            std::lock_guard lock(mutex_);
            ++counts_[name];
          }));
    }
  }
  // Removes each observer, since their closures capture this and must not run after the counter is
  // gone.
  ~NotificationCounter() {
    for (const auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
  }
  // operator[] makes a name never posted read as 0.
  int count(const std::string& name) {
    std::lock_guard lock(mutex_);
    return counts_[name];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

// Thread-safe event log; all() returns a copy so callers read it outside the lock.
struct Recorder {
  std::mutex mutex;
  std::vector<std::string> events;
  void add(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// A delegate whose finished method is given to the service.
struct Delegate {
  std::shared_ptr<Recorder> recorder;
  // Matches the finished-method signature so it can be passed to executeQuery as a member pointer
  // along with the delegate.
  void serviceTicketFinished(const std::shared_ptr<JRCServiceTicket>&, const std::shared_ptr<JRCRObject>&,
                             const std::optional<platform::Error>&) {
    recorder->add("finished");
  }
};

TEST_F(JRCServiceTest, CallbacksRunInOrderOnTheMainThreadAndTheQueryDropsItsClosures) {
  NotificationCounter counter;
  endpoint_->setReply("m", Reply::withResult(R"({"title":"t"})"));
  auto recorder = std::make_shared<Recorder>();
  auto query = JRCQuery::queryWithMethodName("m");
  query->setCompletionBlock([recorder](const auto&, const auto&, const auto&) {
    recorder->add(platform::isMainThread() ? "query on main" : "query elsewhere");
  });
  auto delegate = std::make_shared<Delegate>(Delegate{recorder});
  auto ticket = service_->executeQuery(query, delegate, &Delegate::serviceTicketFinished);
  ASSERT_NE(ticket, nullptr);
  // The finished-method form has no completion closure; add one through the three-callback form.
  auto second = JRCQuery::queryWithMethodName("m");
  second->setCompletionBlock([recorder](const auto&, const auto&, const auto&) { recorder->add("query 2"); });
  // In the three-callback form the second closure is the finished callback and the third the
  // completion. The expected order is the query's own closure, then finished, then completion.
  service_->executeQuery(
      second, [recorder](const auto&, const auto&, const auto&) { recorder->add("finished 2"); },
      [recorder](const auto&, const auto&, const auto&) { recorder->add("completion 2"); });
  // Five events in all: three from the first call's query closure and delegate plus the second
  // call's three, minus none.
  ASSERT_TRUE(waitFor([&] { return recorder->all().size() == 5; }));
  std::vector<std::string> events = recorder->all();
  // The two calls may finish in either order; within each, the order is fixed.
  auto position = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
  EXPECT_LT(position("query on main"), position("finished"));
  EXPECT_LT(position("query 2"), position("finished 2"));
  EXPECT_LT(position("finished 2"), position("completion 2"));
  EXPECT_TRUE(ticket->hasCalledCallback());
  // With no expected class the answer becomes a plain JRCObject, so the cast to JRCTestItem fails
  // while the object itself exists.
  EXPECT_EQ(std::dynamic_pointer_cast<JRCTestItem>(ticket->fetchedObject()), nullptr);  // no class: a JRCObject
  ASSERT_NE(ticket->fetchedObject(), nullptr);
  // The query the ticket ran has its completion closure dropped once finished.
  EXPECT_FALSE(std::dynamic_pointer_cast<JRCQuery>(ticket->originalQuery())->completionBlock());
  EXPECT_TRUE(query->completionBlock());  // the caller's query was copied, not run
  // One parsing started and one stopped notification per call, two calls in all.
  EXPECT_EQ(counter.count(kJRCServiceTicketParsingStartedNotification), 2);
  EXPECT_EQ(counter.count(kJRCServiceTicketParsingStoppedNotification), 2);
}

// A parsed answer calls back on the delegate queue. The 503 from "/raw" fails before parsing and
// calls back on the main thread instead.
TEST_F(JRCServiceTest, ParsedAnswersCallBackOnTheDelegateQueueButFailuresOnTheFetchersQueue) {
  endpoint_->setReply("ok", Reply::withResult("{}"));
  server_->on("POST", "/raw", testserver::respond::with(503, "", {}, "text/plain"));
  auto queue = platform::DispatchQueue::makeSerial("jrc.test.delegate");
  service_->setDelegateQueue(queue);
  std::atomic<int> onQueue{0}, onMain{0}, calls{0};
  auto where = [&](const auto&, const auto&, const auto&) {
    if (queue->isCurrent()) ++onQueue;
    if (platform::isMainThread()) ++onMain;
    ++calls;
  };
  service_->executeQuery(JRCQuery::queryWithMethodName("ok"), where);
  ASSERT_TRUE(waitFor([&] { return calls == 1; }));
  EXPECT_EQ(onQueue, 1);
  // Switches every later call to the raw handler answering 503.
  service_->setRpcURL(platform::Url::parse(server_->url("/raw", "localhost")));
  service_->executeQuery(JRCQuery::queryWithMethodName("fails"), where);
  ASSERT_TRUE(waitFor([&] { return calls == 2; }));
  EXPECT_EQ(onMain, 1);
}

// With no parse queue the answer is parsed as it arrives. Its callbacks wait for the main run loop
// to turn in one of the service's modes, here only "JRCTestMode".
TEST_F(JRCServiceTest, WithoutParseQueueTheAnswerIsParsedOnArrivalAndDeliveredThroughTheRunLoopModes) {
  endpoint_->setReply("m", Reply::withResult("{}"));
  service_->setParseQueue(nullptr);
  service_->setRunLoopModes(std::vector<std::string>{"JRCTestMode"});
  NotificationCounter counter;
  int calls = 0;
  service_->executeQuery(JRCQuery::queryWithMethodName("m"), [&](const auto&, const auto&, const auto&) { ++calls; });
  // Turning the main loop in its default mode receives and parses the answer, but does not deliver.
  ASSERT_TRUE(waitFor([&] { return counter.count(kJRCServiceTicketParsingStartedNotification) == 1; }));
  // Turning the loop only in the default mode for 0.1 s must not deliver anything.
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(counter.count(kJRCServiceTicketParsingStoppedNotification), 0);
  // Turning the main run loop in "JRCTestMode" delivers the callback, with a 20 s limit.
  ASSERT_TRUE(platform::RunLoop::main()->runUntil([&] { return calls == 1; }, 20, "JRCTestMode"));
  EXPECT_EQ(counter.count(kJRCServiceTicketParsingStoppedNotification), 1);
}

using testserver::Gate;

// Parsing is held off by occupying the serial parse queue behind a gate, so the ticket can be
// cancelled while its answer waits there.
TEST_F(JRCServiceTest, CancellingWhileTheAnswerWaitsForParsingCallsNothingBack) {
  endpoint_->setReply("m", Reply::withResult("{}"));
  auto parseQueue = platform::DispatchQueue::makeSerial("jrc.test.parse");
  service_->setParseQueue(parseQueue);
  auto gate = std::make_shared<Gate>();
  parseQueue->async([gate] { gate->wait(); });
  NotificationCounter counter;
  int calls = 0;
  auto query = JRCQuery::queryWithMethodName("m");
  query->setCompletionBlock([&](const auto&, const auto&, const auto&) { ++calls; });
  auto ticket = service_->executeQuery(query, [&](const auto&, const auto&, const auto&) { ++calls; });
  // A parse operation on the ticket means the answer arrived and was queued for parsing.
  ASSERT_TRUE(waitFor([&] { return ticket->parseOperation() != nullptr; }));
  // Taken before cancelling, so the executing query can still be checked afterward.
  auto executing = std::dynamic_pointer_cast<JRCQuery>(ticket->executingQuery());
  ticket->cancelTicket();
  gate->open();
  // The empty sync returns only after the queued parse work has run, after the gate opened.
  parseQueue->sync([] {});
  platform::runMainLoopUntil([] { return false; }, 0.1);
  EXPECT_EQ(calls, 0);
  // The started notification was already posted, but the stopped one never is once cancelled.
  EXPECT_EQ(counter.count(kJRCServiceTicketParsingStartedNotification), 1);
  EXPECT_EQ(counter.count(kJRCServiceTicketParsingStoppedNotification), 0);
  // Cancelling clears the ticket's service, fetcher and the executing query's completion closure.
  EXPECT_EQ(ticket->service(), nullptr);
  EXPECT_EQ(ticket->objectFetcher(), nullptr);
  ASSERT_NE(executing, nullptr);
  EXPECT_FALSE(executing->completionBlock());
}

TEST_F(JRCServiceTest, CancellingBeforeTheAnswerStopsTheFetch) {
  // The handler answers only after 300 ms, so the cancel right after executeQuery comes before any
  // answer. The 0.6 s loop outlasts that delay.
  server_->on("POST", "/raw", testserver::respond::after(300, testserver::respond::json(200, R"({"id":"x","result":{}})")));
  service_->setRpcURL(platform::Url::parse(server_->url("/raw", "localhost")));
  int calls = 0;
  auto ticket = service_->executeQuery(JRCQuery::queryWithMethodName("m"), [&](const auto&, const auto&, const auto&) { ++calls; });
  ticket->cancelTicket();
  platform::runMainLoopUntil([] { return false; }, 0.6);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(ticket->hasCalledCallback());
}

TEST_F(JRCServiceTest, PagingFollowsTokensOnOneTicketAndStopsAfter27Pages) {
  // Every page carries the token "t", so paging ends only at its limit: 27 requests and 27 items.
  // The counter shows 26 pages fetched after the first.
  endpoint_->setReply("notes.list", Reply::withResult(R"({"items":[{"title":"p"}],"nextPageToken":"t"})"));
  service_->setShouldFetchNextPages(true);
  auto query = JRCQuery::queryWithMethodName<JRCTestListQuery>("notes.list");
  query->setExpectedObjectClass(&JRCTestItemList::staticClass());
  auto outcome = std::make_shared<JRCOutcome>();
  auto ticket = service_->executeQuery(query, recorder(outcome));
  ASSERT_TRUE(waitFor([&] { return outcome->calls == 1; }));
  auto list = std::dynamic_pointer_cast<JRCTestItemList>(outcome->object);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->items(), nullptr);
  EXPECT_EQ(list->items()->size(), 27u);
  EXPECT_EQ(server_->requestCount(), 27u);
  EXPECT_EQ(ticket->pagesFetchedCounter(), 26u);
  // The second request sends the page token as its only parameter and reuses the query's request
  // id.
  const auto second = sentJSON(1);
  ASSERT_TRUE(second.isObject());
  EXPECT_EQ(*second.object()->find("params"), jsonValue(R"({"pageToken":"t"})"));
  EXPECT_EQ(*second.object()->find("id"), platform::json::Value(query->requestID()));
}

TEST_F(JRCServiceTest, BatchPagingMergesEachMembersItemsAcrossPages) {
  // Only notes has a next-page token, so only notes is fetched again.
  endpoint_->setReply("notes.list", Reply::withResult(R"({"items":[{"title":"p"}],"nextPageToken":"t"})"));
  endpoint_->setReply("labels.list", Reply::withResult(R"({"items":[{"title":"l"}]})"));
  service_->setShouldFetchNextPages(true);
  auto notes = JRCQuery::queryWithMethodName<JRCTestListQuery>("notes.list");
  notes->setExpectedObjectClass(&JRCTestItemList::staticClass());
  auto labels = JRCQuery::queryWithMethodName<JRCTestListQuery>("labels.list");
  labels->setExpectedObjectClass(&JRCTestItemList::staticClass());
  std::map<std::string, std::size_t> itemCounts;
  for (const auto& member : {notes, labels}) {
    member->setCompletionBlock([&itemCounts, name = member->methodName()](const auto&, const auto& object, const auto&) {
      auto list = std::dynamic_pointer_cast<JRCTestItemList>(object);
      itemCounts[name] = list && list->items() ? list->items()->size() : 0;
    });
  }
  auto outcome = std::make_shared<JRCOutcome>();
  service_->executeQuery(JRCBatchQuery::batchQueryWithQueries({notes, labels}), recorder(outcome));
  ASSERT_TRUE(waitFor([&] { return outcome->calls == 1; }));
  EXPECT_FALSE(outcome->error);
  // Only the notes list has further pages: 26 follow-up batches of one call each.
  EXPECT_EQ(server_->requestCount(), 27u);
  EXPECT_EQ(itemCounts["notes.list"], 27u);
  EXPECT_EQ(itemCounts["labels.list"], 1u);
}

TEST_F(JRCServiceTest, RetryClosureDecidesAndASecondAttemptSucceeds) {
  // The first POST gets 503 and the second a result. The retry closure is asked once, with code
  // 503, and returning the suggested answer leads to a second request.
  server_->on("POST", "/raw",
              testserver::respond::sequence({testserver::respond::with(503, "", {}, "text/plain"),
                                             testserver::respond::json(200, R"({"id":"x","result":{"title":"r"}})")}));
  service_->setRpcURL(platform::Url::parse(server_->url("/raw", "localhost")));
  service_->setRetryEnabled(true);
  std::atomic<int> asked{0};
  std::atomic<std::int64_t> askedCode{0};
  service_->setRetryBlock([&](const auto&, bool suggested, const std::optional<platform::Error>& error) {
    ++asked;
    askedCode = error ? error->code() : 0;
    return suggested;
  });
  auto query = JRCQuery::queryWithMethodName("m");
  // The raw handler's answer hard-codes id "x", so the query must use that id for the answer to
  // match it.
  query->setRequestID("x");
  auto outcome = std::make_shared<JRCOutcome>();
  service_->executeQuery(query, recorder(outcome));
  ASSERT_TRUE(waitFor([&] { return outcome->calls == 1; }));
  EXPECT_FALSE(outcome->error);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedCode, 503);
  EXPECT_EQ(server_->requestCount(), 2u);
}

// A ticket takes retry settings, the retry closure and service properties when it is made.
// Changing the service afterwards does not reach it.
TEST_F(JRCServiceTest, TicketTakesTheServiceSettingsWhenMade) {
  service_->setRetryEnabled(true);
  int retries = 0;
  service_->setRetryBlock([&](const auto&, bool, const auto&) { return ++retries > 0; });
  service_->setServiceProperty(std::any(1), "a");
  service_->setAPIKey("secret-key");
  auto ticket = JRCServiceTicket::ticketForService(service_);
  service_->setRetryEnabled(false);
  service_->setRetryBlock(nullptr);
  service_->setServiceProperty(std::any(2), "a");
  EXPECT_TRUE(ticket->isRetryEnabled());
  ASSERT_TRUE(ticket->retryBlock());
  // Still the first closure, which returns true whatever it is passed.
  EXPECT_TRUE(ticket->retryBlock()(ticket, false, std::nullopt));
  EXPECT_EQ(std::any_cast<int>(*ticket->propertyForKey("a")), 1);
  // Setting nullopt removes the property.
  ticket->setProperty(std::nullopt, "a");
  EXPECT_FALSE(ticket->propertyForKey("a"));
  ticket->setUserData(std::any(std::string("u")));
  // User data is kept as the property "_userData".
  EXPECT_EQ(std::any_cast<std::string>(*ticket->propertyForKey("_userData")), "u");
  const std::string description = ticket->description();
  EXPECT_NE(description.find(" devKey:"), std::string::npos);
  // The description names a devKey but not the key's text.
  EXPECT_EQ(description.find("secret-key"), std::string::npos);
  // Nothing has been executed on this ticket, so no query matches any id.
  EXPECT_EQ(ticket->queryForRequestID("jrc_1"), nullptr);
}

// A mock service answers any method with the faked object. The closure receives it, but the ticket
// stores nothing, so fetched stays null.
TEST(JRCServiceTestingTest, MockServiceAnswersWithItsObjectAndTheWaitSucceeds) {
  auto object = JRCTestItem::objectWithJSON(jsonObject(R"({"title":"mock"})"));
  auto service = JRCService::mockServiceWithFakedObject(object, std::nullopt);
  std::shared_ptr<JRCRObject> received;
  auto ticket = service->fetchObjectWithMethodNamed("any.method", nullptr, nullptr,
                                                    [&](const auto&, const auto& got, const auto&) { received = got; });
  ASSERT_NE(ticket, nullptr);
  std::shared_ptr<JRCRObject> fetched;
  std::optional<platform::Error> error;
  // Returns true because the ticket finished within the 1 s limit.
  EXPECT_TRUE(JRCService::waitForTicket(ticket, 1, &fetched, &error));
  EXPECT_EQ(received, object);
  EXPECT_EQ(fetched, nullptr);  // a simulated call stores nothing on its ticket
  EXPECT_FALSE(error);
}

TEST_F(JRCServiceTest, WaitingOnATicketThatNeverAnswersTimesOut) {
  auto gate = std::make_shared<Gate>();
  // The handler blocks on the gate, so no answer arrives while waitForTicket runs.
  server_->on("POST", "/raw", [gate](const httplib::Request&, httplib::Response& response) {
    gate->wait();
    response.status = 500;
  });
  service_->setRpcURL(platform::Url::parse(server_->url("/raw", "localhost")));
  auto ticket = service_->executeQuery(JRCQuery::queryWithMethodName("m"), [](const auto&, const auto&, const auto&) {});
  std::optional<platform::Error> error;
  // After 0.2 s the wait gives up, returning false and a service-domain error with code -3001.
  EXPECT_FALSE(JRCService::waitForTicket(ticket, 0.2, nullptr, &error));
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is("com.zantor.JRCServiceDomain", -3001));
  // Cancels, then opens the gate so the blocked server thread can finish before the fixture tears
  // down.
  ticket->cancelTicket();
  gate->open();
}

// A mock upload of ten bytes reports progress 4/10, 8/10 and 10/10, all before the completion.
TEST(JRCServiceTestingTest, SimulatedUploadReportsProgressInThirdsBeforeTheCompletion) {
  auto service = JRCService::mockServiceWithFakedObject(nullptr, std::nullopt);
  service->setRpcUploadURL(platform::Url::parse("https://mock.invalid/upload"));
  std::vector<std::string> events;
  service->setUploadProgressBlock([&](const auto&, std::uint64_t delivered, std::uint64_t total) {
    events.push_back(std::to_string(delivered) + "/" + std::to_string(total));
  });
  auto query = JRCQuery::queryWithMethodName("media.upload");
  auto upload = JRCUploadParameters::uploadParametersWithData(
      std::make_shared<const platform::Bytes>(platform::Bytes(10, 0x41)), "image/jpeg");
  // Sends only the upload data, with no JSON body alongside.
  upload->setShouldSendUploadOnly(true);
  query->setUploadParameters(upload);
  auto ticket = service->executeQuery(query, [&](const auto&, const auto&, const auto&) { events.push_back("done"); });
  ASSERT_NE(ticket, nullptr);
  ASSERT_TRUE(JRCService::waitForTicket(ticket, 5, nullptr, nullptr));
  EXPECT_EQ(events, (std::vector<std::string>{"4/10", "8/10", "10/10", "done"}));
}

// A mock failure with code 9 asks the retry closure with suggested = false. Although the closure
// returns true, the completion follows at once with the same error and no retry.
TEST(JRCServiceTestingTest, SimulatedFailureAsksTheRetryClosureWithoutRetrying) {
  auto service = JRCService::mockServiceWithFakedObject(nullptr, platform::Error("test", 9));
  std::vector<std::string> events;
  service->setRetryBlock([&](const auto&, bool suggested, const auto& error) {
    events.push_back(std::string("retry ") + (suggested ? "yes " : "no ") + std::to_string(error->code()));
    return true;
  });
  auto ticket = service->executeQuery(JRCQuery::queryWithMethodName("m"),
                                      [&](const auto&, const auto&, const auto& error) {
                                        events.push_back("done " + std::to_string(error->code()));
                                      });
  std::optional<platform::Error> error;
  EXPECT_TRUE(JRCService::waitForTicket(ticket, 5, nullptr, &error));  // simulated: nothing stored
  EXPECT_EQ(events, (std::vector<std::string>{"retry no 9", "done 9"}));
}

}  // namespace
