// Per-query overrides of a service's settings.
#include "rest_client/queries/JRCRServiceExecutionParameters.h"

std::shared_ptr<JRCRServiceExecutionParameters> JRCRServiceExecutionParameters::copy() const {
  return std::make_shared<JRCRServiceExecutionParameters>(*this);
}

bool JRCRServiceExecutionParameters::hasParameters() const {
  const Values v = values_.snapshot();
  return v.maxRetryInterval || v.retryEnabled || v.retryBlock || v.shouldFetchNextPages || v.objectClassResolver ||
         v.testBlock || v.ticketProperties || v.uploadProgressBlock || v.callbackQueue;
}

std::optional<double> JRCRServiceExecutionParameters::maxRetryInterval() const { return read(&Values::maxRetryInterval); }
void JRCRServiceExecutionParameters::setMaxRetryInterval(std::optional<double> seconds) {
  write(&Values::maxRetryInterval, seconds);
}
std::optional<bool> JRCRServiceExecutionParameters::isRetryEnabled() const { return read(&Values::retryEnabled); }
void JRCRServiceExecutionParameters::setRetryEnabled(std::optional<bool> value) { write(&Values::retryEnabled, value); }
JRCRServiceRetryBlock JRCRServiceExecutionParameters::retryBlock() const { return read(&Values::retryBlock); }
void JRCRServiceExecutionParameters::setRetryBlock(JRCRServiceRetryBlock block) {
  write(&Values::retryBlock, std::move(block));
}
std::optional<bool> JRCRServiceExecutionParameters::shouldFetchNextPages() const {
  return read(&Values::shouldFetchNextPages);
}
void JRCRServiceExecutionParameters::setShouldFetchNextPages(std::optional<bool> value) {
  write(&Values::shouldFetchNextPages, value);
}
std::shared_ptr<JRCRObjectClassResolver> JRCRServiceExecutionParameters::objectClassResolver() const {
  return read(&Values::objectClassResolver);
}
void JRCRServiceExecutionParameters::setObjectClassResolver(std::shared_ptr<JRCRObjectClassResolver> resolver) {
  write(&Values::objectClassResolver, std::move(resolver));
}
JRCRServiceTestBlock JRCRServiceExecutionParameters::testBlock() const { return read(&Values::testBlock); }
void JRCRServiceExecutionParameters::setTestBlock(JRCRServiceTestBlock block) {
  write(&Values::testBlock, std::move(block));
}
std::optional<platform::InfoDictionary> JRCRServiceExecutionParameters::ticketProperties() const {
  return read(&Values::ticketProperties);
}
void JRCRServiceExecutionParameters::setTicketProperties(std::optional<platform::InfoDictionary> properties) {
  write(&Values::ticketProperties, std::move(properties));
}
JRCRServiceUploadProgressBlock JRCRServiceExecutionParameters::uploadProgressBlock() const {
  return read(&Values::uploadProgressBlock);
}
void JRCRServiceExecutionParameters::setUploadProgressBlock(JRCRServiceUploadProgressBlock block) {
  write(&Values::uploadProgressBlock, std::move(block));
}
std::shared_ptr<platform::Executor> JRCRServiceExecutionParameters::callbackQueue() const {
  return read(&Values::callbackQueue);
}
void JRCRServiceExecutionParameters::setCallbackQueue(std::shared_ptr<platform::Executor> queue) {
  write(&Values::callbackQueue, std::move(queue));
}
