// Queries and a service fixture for the service tests: a query with path and URL parameters, a
// pageable list query, and a service pointed at an HTTPS loopback server trusted through a test CA.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/net/server_trust.h"
#include "rest_client/queries/JRCRQuery.h"
#include "rest_client/service/JRCRService.h"
#include "rest_client/service/JRCRServiceTicket.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

// GET items/{itemId}?maxResults=...&filter=...
class TestItemQuery : public JRCRQuery {
  JRCR_QUERY_CLASS(TestItemQuery, JRCRQuery)

 public:
  JRCR_STRING_PROPERTY(itemId, setItemId)
  JRCR_INT64_PROPERTY(maxResults, setMaxResults)
  JRCR_STRING_PROPERTY(filter, setFilter)
  static std::shared_ptr<TestItemQuery> queryWithItemId(const std::string& itemId, const JRCRClass* resultClass);
};

// GET lists?pageToken=...
class TestListQuery : public JRCRQueryCollectionImpl {
  JRCR_QUERY_CLASS(TestListQuery, JRCRQueryCollectionImpl)

 public:
  static std::shared_ptr<TestListQuery> query();
};

// What the callbacks of one execution received.
struct ServiceOutcome {
  int calls = 0;
  int queryCalls = 0;
  std::shared_ptr<JRCRObject> object;
  std::optional<platform::Error> error;
  bool onMainThread = false;
};

// Counts the ticket notifications posted while alive.
class TicketNotificationCounter {
 public:
  TicketNotificationCounter();
  ~TicketNotificationCounter();
  int count(const std::string& name) const;

 private:
  std::vector<platform::NotificationCenter::ObserverToken> tokens_;
  std::shared_ptr<std::map<std::string, int>> counts_ = std::make_shared<std::map<std::string, int>>();
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Executes the query, recording both callbacks into the outcome.
  std::shared_ptr<JRCRServiceTicket> execute(const std::shared_ptr<JRCRQueryProtocol>& query,
                                             const std::shared_ptr<ServiceOutcome>& outcome);
  // Executes and waits for the handler (fails the test when none comes).
  std::shared_ptr<ServiceOutcome> run(const std::shared_ptr<JRCRQueryProtocol>& query);
  bool waitFor(const std::function<bool()>& condition, double timeout = 20) {
    return platform::runMainLoopUntil(condition, timeout);
  }

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<testserver::LoopbackServer> server_;
  std::shared_ptr<JRCRService> service_;
};
