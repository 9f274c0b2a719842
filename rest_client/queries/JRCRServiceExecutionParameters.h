// Per-query overrides of a service's settings for one execution. Every setting is unset by
// default; a ticket takes a set one over the service's. Read and written whole under the object's
// lock, from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/base/info_dictionary.h"
#include "rest_client/JRCRLockedValues.h"

class JRCRServiceTicket;
class JRCRObjectClassResolver;
class JRCRObject;

// (ticket, suggested decision, error) -> the decision.
using JRCRServiceRetryBlock = std::function<bool(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                                 bool suggestedWillRetry, const std::optional<platform::Error>& error)>;
// (ticket, bytes delivered so far, total bytes expected).
using JRCRServiceUploadProgressBlock = std::function<void(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                                          std::uint64_t delivered, std::uint64_t total)>;
// Answers a simulated fetch: (object, error).
using JRCRServiceTestResponse =
    std::function<void(std::shared_ptr<JRCRObject> object, std::optional<platform::Error> error)>;
// Replaces the network: called with the ticket and the response closure, which it calls once.
using JRCRServiceTestBlock =
    std::function<void(const std::shared_ptr<JRCRServiceTicket>& ticket, JRCRServiceTestResponse testResponse)>;

class JRCRServiceExecutionParameters {
 public:
  JRCRServiceExecutionParameters() = default;
  JRCRServiceExecutionParameters(const JRCRServiceExecutionParameters& other) = default;
  JRCRServiceExecutionParameters& operator=(const JRCRServiceExecutionParameters&) = delete;

  std::shared_ptr<JRCRServiceExecutionParameters> copy() const;
  // Whether any of the nine settings is set.
  bool hasParameters() const;

  std::optional<double> maxRetryInterval() const;
  void setMaxRetryInterval(std::optional<double> seconds);
  std::optional<bool> isRetryEnabled() const;
  void setRetryEnabled(std::optional<bool> value);
  JRCRServiceRetryBlock retryBlock() const;
  void setRetryBlock(JRCRServiceRetryBlock block);
  std::optional<bool> shouldFetchNextPages() const;
  void setShouldFetchNextPages(std::optional<bool> value);
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const;
  void setObjectClassResolver(std::shared_ptr<JRCRObjectClassResolver> resolver);
  JRCRServiceTestBlock testBlock() const;
  void setTestBlock(JRCRServiceTestBlock block);
  std::optional<platform::InfoDictionary> ticketProperties() const;
  void setTicketProperties(std::optional<platform::InfoDictionary> properties);
  JRCRServiceUploadProgressBlock uploadProgressBlock() const;
  void setUploadProgressBlock(JRCRServiceUploadProgressBlock block);
  std::shared_ptr<platform::Executor> callbackQueue() const;
  void setCallbackQueue(std::shared_ptr<platform::Executor> queue);

 private:
  struct Values {
    std::optional<double> maxRetryInterval;
    std::optional<bool> retryEnabled;
    JRCRServiceRetryBlock retryBlock;
    std::optional<bool> shouldFetchNextPages;
    std::shared_ptr<JRCRObjectClassResolver> objectClassResolver;
    JRCRServiceTestBlock testBlock;
    std::optional<platform::InfoDictionary> ticketProperties;
    JRCRServiceUploadProgressBlock uploadProgressBlock;
    std::shared_ptr<platform::Executor> callbackQueue;
  };
  JRCRLockedValues<Values> values_;
};
