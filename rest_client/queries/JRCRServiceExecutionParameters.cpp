// Per-query overrides of a service's settings.
#include "rest_client/queries/JRCRServiceExecutionParameters.h"

// Built by the defaulted copy constructor, which copies values_ and with it all nine settings; a
// closure or shared pointer is copied as a handle, so a resolver or executor object is shared by
// both copies.
std::shared_ptr<JRCRServiceExecutionParameters> JRCRServiceExecutionParameters::copy() const {
  return std::make_shared<JRCRServiceExecutionParameters>(*this);
}

bool JRCRServiceExecutionParameters::hasParameters() const {
  // One snapshot is taken so the nine tests see one consistent set of values. An optional counts
  // as set whenever it holds a value, even false, and a closure whenever it is non-empty;
  // setRetryEnabled(false) alone therefore makes this true.
  const Values v = values_.snapshot();
  return v.maxRetryInterval || v.retryEnabled || v.retryBlock || v.shouldFetchNextPages || v.objectClassResolver ||
         v.testBlock || v.ticketProperties || v.uploadProgressBlock || v.callbackQueue;
}

// Each getter returns one member read through values_, and each setter replaces that member whole;
// passing nullopt, an empty closure or nullptr unsets the setting, which hasParameters then no
// longer counts.
std::optional<double> JRCRServiceExecutionParameters::maxRetryInterval() const { return values_.read(&Values::maxRetryInterval); }
void JRCRServiceExecutionParameters::setMaxRetryInterval(std::optional<double> seconds) {
  values_.write(&Values::maxRetryInterval, seconds);
}
// Nothing means unset, so the service's own retry setting applies; an explicit false is an
// override.
std::optional<bool> JRCRServiceExecutionParameters::isRetryEnabled() const { return values_.read(&Values::retryEnabled); }
void JRCRServiceExecutionParameters::setRetryEnabled(std::optional<bool> value) { values_.write(&Values::retryEnabled, value); }
// An empty function leaves the decision to the service's settings.
JRCRServiceRetryBlock JRCRServiceExecutionParameters::retryBlock() const { return values_.read(&Values::retryBlock); }
void JRCRServiceExecutionParameters::setRetryBlock(JRCRServiceRetryBlock block) {
  values_.write(&Values::retryBlock, std::move(block));
}
std::optional<bool> JRCRServiceExecutionParameters::shouldFetchNextPages() const {
  return values_.read(&Values::shouldFetchNextPages);
}
void JRCRServiceExecutionParameters::setShouldFetchNextPages(std::optional<bool> value) {
  values_.write(&Values::shouldFetchNextPages, value);
}
// nullptr means unset.
std::shared_ptr<JRCRObjectClassResolver> JRCRServiceExecutionParameters::objectClassResolver() const {
  return values_.read(&Values::objectClassResolver);
}
void JRCRServiceExecutionParameters::setObjectClassResolver(std::shared_ptr<JRCRObjectClassResolver> resolver) {
  values_.write(&Values::objectClassResolver, std::move(resolver));
}
// A non-empty block replaces the network for the ticket and must call its response closure once.
JRCRServiceTestBlock JRCRServiceExecutionParameters::testBlock() const { return values_.read(&Values::testBlock); }
void JRCRServiceExecutionParameters::setTestBlock(JRCRServiceTestBlock block) {
  values_.write(&Values::testBlock, std::move(block));
}
std::optional<platform::InfoDictionary> JRCRServiceExecutionParameters::ticketProperties() const {
  return values_.read(&Values::ticketProperties);
}
void JRCRServiceExecutionParameters::setTicketProperties(std::optional<platform::InfoDictionary> properties) {
  values_.write(&Values::ticketProperties, std::move(properties));
}
JRCRServiceUploadProgressBlock JRCRServiceExecutionParameters::uploadProgressBlock() const {
  return values_.read(&Values::uploadProgressBlock);
}
void JRCRServiceExecutionParameters::setUploadProgressBlock(JRCRServiceUploadProgressBlock block) {
  values_.write(&Values::uploadProgressBlock, std::move(block));
}
// nullptr means unset; a set executor overrides the service's callback queue for this execution.
std::shared_ptr<platform::Executor> JRCRServiceExecutionParameters::callbackQueue() const {
  return values_.read(&Values::callbackQueue);
}
void JRCRServiceExecutionParameters::setCallbackQueue(std::shared_ptr<platform::Executor> queue) {
  values_.write(&Values::callbackQueue, std::move(queue));
}
