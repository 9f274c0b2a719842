// Classes, a loopback JSON-RPC endpoint and a service fixture for the JSON-RPC client's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "jsonrpc_client/JRCCollectionObject.h"
#include "jsonrpc_client/JRCService.h"
#include "platform/base/json_reader.h"
#include "platform/dispatch/run_main_loop.h"
#include "rest_client/tests/JRCRTestSupport.h"
#include "tools/testserver/jsonrpc_endpoint.h"
#include "tools/testserver/loopback_server.h"
#include "tools/testserver/test_ca.h"

class JRCTestItem : public JRCObject {
  JRC_CLASS(JRCTestItem)

 public:
  JRCR_STRING_PROPERTY(title, setTitle)
  JRCR_STRING_PROPERTY(identifier, setIdentifier)
};

class JRCTestSpecialItem : public JRCTestItem {
  JRC_CLASS(JRCTestSpecialItem)
};

// A page of items: "items" of JRCTestItem and "nextPageToken".
class JRCTestItemList : public JRCCollectionObject {
  JRC_CLASS(JRCTestItemList)

 public:
  JRCR_STRING_PROPERTY(nextPageToken, setNextPageToken)
};

class JRCTestListQuery : public JRCQueryCollectionImpl {
  JRC_QUERY_CLASS(JRCTestListQuery, JRCQueryCollectionImpl)

 public:
  JRCR_STRING_PROPERTY(folder, setFolder)
};

// What the callbacks of one call received.
struct JRCOutcome {
  int calls = 0;
  std::shared_ptr<JRCRObject> object;
  std::optional<platform::Error> error;
};

class JRCServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Waits on the main run loop for a condition (fails the test after 20 s).
  bool waitFor(const std::function<bool()>& condition) { return platform::runMainLoopUntil(condition, 20); }
  JRCServiceCompletionHandler recorder(const std::shared_ptr<JRCOutcome>& outcome);
  // The request objects the endpoint received in its n-th request.
  platform::json::Value sentJSON(std::size_t request = 0) const;

  testserver::TestCertificateAuthority authority_;
  std::optional<std::filesystem::path> previousCA_;
  std::unique_ptr<testserver::LoopbackServer> server_;
  std::unique_ptr<testserver::JsonRpcEndpoint> endpoint_;
  std::shared_ptr<JRCService> service_;
};
