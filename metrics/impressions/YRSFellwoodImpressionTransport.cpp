// Batches into LogEvents, and the process-wide account-to-authoriser hook.
#include "metrics/impressions/YRSFellwoodImpressionTransport.h"

#include "fetcher/NFKLogger.h"

YRSFellwoodImpressionTransport::YRSFellwoodImpressionTransport(std::int32_t logSource, std::string emailAddress,
                                                               std::shared_ptr<ZVLFellwoodLogger> fellwoodLogger)
    : fellwoodLogger_(std::move(fellwoodLogger)), logSource_(logSource), emailAddress_(std::move(emailAddress)) {}

// A new LogEvent is made for each batch, with the batch bytes as its source extension. The source
// and account are read from the current fields, so the setters only affect later batches.
void YRSFellwoodImpressionTransport::sendBatch(const std::shared_ptr<YRSImpressionBatch>& batch) {
  auto event = LogEvent::message();
  event->setSourceExtension(batch->data());
  fellwoodLogger_->logEvent(event, logSource_, emailAddress_);
}

void YRSFellwoodImpressionTransport::setAccountToAuthorizerBlock(
    ZVLAccountToAuthorizerBlock block, const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger) {
  fellwoodLogger->setAccountToAuthorizerBlock(
      [block = std::move(block)](const std::string& account) -> std::shared_ptr<NFKFetcherAuthorizationProtocol> {
        // An empty block is never called: each account then answers null and is logged every time.
        auto authorizer = block ? block(account) : nullptr;
        if (!authorizer) {
          NFKLogger::sharedLogger()->logFuncError("+[YRSFellwoodImpressionTransport setAccountToAuthorizerBlock:]",
                                                  "Did NOT find auth for %@", account);
        }
        return authorizer;
      });
}

void YRSFellwoodImpressionTransport::setApplicationBuild(std::string applicationBuild,
                                                         const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger) {
  fellwoodLogger->setApplicationBuild(std::move(applicationBuild));
}

void YRSFellwoodImpressionTransport::setTestMode(const std::shared_ptr<ZVLFellwoodLogger>& fellwoodLogger) {
  // Only this logger's server URL changes; its build and authoriser callback stay as they were.
  fellwoodLogger->setServerURL(ZVLFellwoodLogger::testServerURL());
}
