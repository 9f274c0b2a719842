/*
 * Defines the two test query classes and the service fixture's members. TicketNotificationCounter
 * observes four ticket notifications on the default center and tallies them by name until it is
 * destroyed. ServiceTest::SetUp trusts a test certificate authority, then starts an HTTPS loopback
 * server with a certificate from that authority and a service rooted at it under "api/v1/".
 * execute routes both the query's completion block and the service handler into a shared
 * ServiceOutcome. run then spins the main loop until the handler has been called. TearDown
 * restores the previous CA setting.
 */
#include "rest_client/tests/JRCRTestQueries.h"

#include "platform/base/process_info.h"

// The key map sends filter under the key "q" instead of its property name.
JRCR_DEFINE_QUERY_CLASS(TestItemQuery, {.superclass = &JRCRQuery::staticClass,
                                        .properties = {{"itemId", "T@\"NSString\",C,N,D"},
                                                       {"maxResults", "Tq,N,D"},
                                                       {"filter", "T@\"NSString\",C,N,D"}},
                                        .propertyToJSONKeyMap = {{"filter", "q"}}});
JRCR_DEFINE_QUERY_CLASS(TestListQuery, {.superclass = &JRCRQueryCollectionImpl::staticClass});

std::shared_ptr<TestItemQuery> TestItemQuery::queryWithItemId(const std::string& itemId, const JRCRClass* resultClass) {
  // itemId is named as a path parameter, so its value fills {itemId} in the path.
  auto query = make<TestItemQuery>("items/{itemId}", std::nullopt, {"itemId"});
  query->setItemId(itemId);
  query->setExpectedObjectClass(resultClass);
  query->setLoggingName("test.items.get");
  return query;
}

std::shared_ptr<TestListQuery> TestListQuery::query() { return make<TestListQuery>("lists"); }

TicketNotificationCounter::TicketNotificationCounter() {
  for (const char* name : {kJRCRServiceTicketStartedNotification, kJRCRServiceTicketStoppedNotification,
                           kJRCRServiceTicketParsingStartedNotification, kJRCRServiceTicketParsingStoppedNotification}) {
    // Each observer captures its own copy of the shared pointer, so the map stays alive as long as
    // any observer block does.
    auto counts = counts_;
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, nullptr, [counts](const platform::Notification& note) { ++(*counts)[note.name]; }));
  }
}

TicketNotificationCounter::~TicketNotificationCounter() {
  // Removing every token stops the counting once the counter is destroyed.
  for (const auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

int TicketNotificationCounter::count(const std::string& name) const {
  auto found = counts_->find(name);
  // A name never posted counts as 0 rather than adding a map entry.
  return found == counts_->end() ? 0 : found->second;
}

void ServiceTest::SetUp() {
  // Saved before replacing it, so TearDown can put it back. The CA must be set before the server
  // and service are created.
  previousCA_ = platform::trustedCAFile();
  platform::setTrustedCAFile(authority_.certificateFile());
  server_ = testserver::LoopbackServer::https(authority_.issueLoopback());
  service_ = JRCRService::make();
  service_->setRootURLString(server_->url("/", "localhost"));
  service_->setServicePath("api/v1/");
}

void ServiceTest::TearDown() {
  // Lets the notifications and callbacks still queued on the main queue run before the next test.
  platform::runMainLoopUntil([] { return false; }, 0.05);
  platform::setTrustedCAFile(previousCA_);
}

std::shared_ptr<JRCRServiceTicket> ServiceTest::execute(const std::shared_ptr<JRCRQueryProtocol>& query,
                                                        const std::shared_ptr<ServiceOutcome>& outcome) {
  // Only JRCRQuery instances get a completion block. Any other query leaves queryCalls at 0.
  if (auto single = std::dynamic_pointer_cast<JRCRQuery>(query)) {
    single->setCompletionBlock([outcome](const auto&, const auto&, const auto&) { ++outcome->queryCalls; });
  }
  return service_->executeQuery(query, [outcome](const std::shared_ptr<JRCRServiceTicket>&,
                                                 const std::shared_ptr<JRCRObject>& object,
                                                 const std::optional<platform::Error>& error) {
    // Each call overwrites object and error, so after several calls the outcome holds the last
    // one's values while calls counts them all.
    ++outcome->calls;
    outcome->object = object;
    outcome->error = error;
    outcome->onMainThread = platform::isMainThread();
  });
}

std::shared_ptr<ServiceOutcome> ServiceTest::run(const std::shared_ptr<JRCRQueryProtocol>& query) {
  auto outcome = std::make_shared<ServiceOutcome>();
  auto ticket = execute(query, outcome);
  EXPECT_NE(ticket, nullptr);
  // Capturing outcome by reference is valid because waitFor returns before run does. On timeout
  // this records a failure but still returns the outcome.
  EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; })) << "no completion";
  return outcome;
}
