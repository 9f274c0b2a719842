// The older fetcher behind the operations it shares with the session fetcher, creatable by name for
// the session fetcher's creation where the platform offers no URL sessions.
#include <utility>

#include "fetcher/NFKHTTPFetcher.h"
#include "platform/base/class_registry.h"

namespace {

// Answers the shared operations with an older fetcher. Its own begin answers whether the fetch
// began; a failure to begin still reaches the completion, which is all the shared form promises.
class NFKHTTPFetcherSharedOperations : public NFKFetcherSharedOperations {
 public:
  explicit NFKHTTPFetcherSharedOperations(std::shared_ptr<NFKHTTPFetcher> fetcher) : fetcher_(std::move(fetcher)) {}

  void beginFetchWithCompletionHandler(CompletionHandler handler) override {
    fetcher_->beginFetchWithCompletionHandler(std::move(handler));
  }
  void stopFetching() override { fetcher_->stopFetching(); }
  bool waitForCompletionWithTimeout(double timeoutInSeconds) override {
    fetcher_->waitForCompletionWithTimeout(timeoutInSeconds);
    return !fetcher_->isFetching();
  }
  bool isFetching() const override { return fetcher_->isFetching(); }
  std::int64_t statusCode() const override { return fetcher_->statusCode(); }
  std::optional<platform::HttpHeaderFields> responseHeaders() const override { return fetcher_->responseHeaders(); }
  Data downloadedData() const override { return fetcher_->downloadedData(); }
  void setRequest(std::optional<platform::UrlRequest> request) override { fetcher_->setMutableRequest(std::move(request)); }
  void setBodyData(Data data) override { fetcher_->setBodyData(std::move(data)); }
  void setAuthorizer(std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) override {
    fetcher_->setAuthorizer(std::move(authorizer));
  }
  void setAllowLocalhostRequest(bool value) override { fetcher_->setAllowLocalhostRequest(value); }
  void setAllowedInsecureSchemes(std::optional<std::vector<std::string>> schemes) override {
    fetcher_->setAllowedInsecureSchemes(std::move(schemes));
  }
  void setRetryEnabled(bool enabled) override { fetcher_->setRetryEnabled(enabled); }
  void setMinRetryInterval(double seconds) override { fetcher_->setMinRetryInterval(seconds); }
  void setMaxRetryInterval(double seconds) override { fetcher_->setMaxRetryInterval(seconds); }
  std::uint64_t retryCount() const override { return fetcher_->retryCount(); }
  std::optional<std::string> comment() const override { return fetcher_->comment(); }
  void setComment(std::optional<std::string> comment) override { fetcher_->setComment(std::move(comment)); }
  std::optional<std::string> log() const override { return fetcher_->log(); }
  std::string description() const override { return fetcher_->description(); }

 private:
  std::shared_ptr<NFKHTTPFetcher> fetcher_;
};

}  // namespace

void NFKHTTPFetcher::registerClass() {
  platform::ClassRegistry::shared().registerClass<NFKHTTPFetcherSharedOperations>(
      "NFKHTTPFetcher", [] { return std::make_shared<NFKHTTPFetcherSharedOperations>(NFKHTTPFetcher::make()); });
}

std::shared_ptr<NFKFetcherSharedOperations> NFKHTTPFetcher::sharedOperations() {
  return std::make_shared<NFKHTTPFetcherSharedOperations>(shared_from_this());
}
