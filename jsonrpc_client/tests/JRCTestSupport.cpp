/*
 * Defines the test model and query class descriptions and implements the shared service fixture.
 * SetUp makes the client trust a test certificate authority, starts a loopback HTTPS server with a
 * JSON-RPC endpoint at "/rpc", and points a new service's RPC and upload URLs at it. TearDown
 * drains queued callbacks, then puts the earlier CA file back. recorder builds completion handlers
 * that write into a shared JRCOutcome, and sentJSON parses request bodies back out of the server's
 * log.
 */
#include "jsonrpc_client/tests/JRCTestSupport.h"

#include "platform/net/server_trust.h"

JRCR_DEFINE_CLASS(JRCTestItem, {.superclass = &JRCObject::staticClass,
                                .properties = {{"title", "T@\"NSString\",C,N,D"},
                                               {"identifier", "T@\"NSString\",C,N,D"}}});
JRCR_DEFINE_CLASS(JRCTestSpecialItem, {.superclass = &JRCTestItem::staticClass});
// The class map reads each element of "items" as a JRCTestItem.
JRCR_DEFINE_CLASS(JRCTestItemList, {.superclass = &JRCCollectionObject::staticClass,
                                    .properties = {{"items", "T@\"NSArray\",&,N,D"},
                                                   {"nextPageToken", "T@\"NSString\",C,N,D"}},
                                    .arrayPropertyToClassMap = {{"items", &JRCTestItem::staticClass}}});
// Sends the folder property under the JSON key "folderId".
JRC_DEFINE_QUERY_CLASS(JRCTestListQuery, {.superclass = &JRCQueryCollectionImpl::staticClass,
                                          .properties = {{"folder", "T@\"NSString\",C,N,D"}},
                                          .propertyToJSONKeyMap = {{"folder", "folderId"}}});

void JRCServiceTest::SetUp() {
  // Saved so that TearDown can restore the CA file the process had before this test changed it.
  previousCA_ = platform::trustedCAFile();
  // The loopback server's certificate is issued by this authority, so HTTPS to it succeeds only
  // while the authority is trusted.
  platform::setTrustedCAFile(authority_.certificateFile());
  server_ = testserver::LoopbackServer::https(authority_.issueLoopback());
  endpoint_ = std::make_unique<testserver::JsonRpcEndpoint>(*server_, "/rpc");
  service_ = JRCService::make();
  service_->setRpcURL(platform::Url::parse(server_->url("/rpc", "localhost")));
  service_->setRpcUploadURL(platform::Url::parse(server_->url("/upload/rpc", "localhost")));
}

void JRCServiceTest::TearDown() {
  // Lets callbacks still queued on the main run loop run before the next test.
  platform::runMainLoopUntil([] { return false; }, 0.05);
  platform::setTrustedCAFile(previousCA_);
}

JRCServiceCompletionHandler JRCServiceTest::recorder(const std::shared_ptr<JRCOutcome>& outcome) {
  // Captures the shared outcome by value, so the handler stays usable however long the service
  // keeps it. Every call overwrites object and error, so only the last call's values remain, while
  // calls counts them all.
  return [outcome](const std::shared_ptr<JRCServiceTicket>&, const std::shared_ptr<JRCRObject>& object,
                   const std::optional<platform::Error>& error) {
    ++outcome->calls;
    outcome->object = object;
    outcome->error = error;
  };
}

platform::json::Value JRCServiceTest::sentJSON(std::size_t request) const {
  const auto requests = server_->requests();
  // An index past the end yields a default-constructed JSON value instead of failing, so the
  // caller's comparison reports the mismatch.
  if (request >= requests.size()) return platform::json::Value();
  return jsonValue(requests[request].body);
}
