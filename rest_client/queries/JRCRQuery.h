// Queries: one REST call described before it is sent (path template, method, parameters, body
// object, upload, expected result class, per-call headers and URL parameters, completion), and the
// interface the service executes, which single queries and batches share.
//
// A concrete query derives from JRCRQuery, names itself with JRCR_QUERY_CLASS(Name, Base), declares its
// parameters as dynamic properties in JRCR_DEFINE_QUERY_CLASS and reaches them through the typed
// accessor macros of JRCRProperties.h; the accessors read and write the query's JSON parameters.
//
// Threads: parameters (JSON, child cache) are set on one thread before execution. The string,
// dictionary, closure and upload fields and the execution parameters are read and written whole
// under the query's lock. Queries are held by std::shared_ptr; the service executes a copy.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/json_value.h"
#include "rest_client/JRCRUploadParameters.h"
#include "platform/base/url.h"
#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRProperties.h"
#include "rest_client/objects/JRCRRuntimeCommon.h"
#include "rest_client/queries/JRCRServiceExecutionParameters.h"

class JRCRServiceTicket;

// (ticket, result object or nothing, error or nothing).
using JRCRServiceCompletionHandler = std::function<void(const std::shared_ptr<JRCRServiceTicket>& ticket,
                                                        const std::shared_ptr<JRCRObject>& object,
                                                        const std::optional<platform::Error>& error)>;

// String-valued dictionaries of headers; URL parameters take any JSON value.
using JRCRStringDictionary = std::map<std::string, std::string, std::less<>>;

// What the service needs of anything it executes.
class JRCRQueryProtocol {
 public:
  virtual ~JRCRQueryProtocol() = default;

  virtual bool isBatchQuery() const = 0;
  virtual bool hasExecutionParameters() const = 0;
  virtual bool shouldSkipAuthorization() const = 0;
  // Marks the query invalid and drops its completion closure(s) and execution parameters.
  virtual void invalidateQuery() = 0;
  virtual std::optional<JRCRStringDictionary> additionalHTTPHeaders() const = 0;
  virtual std::shared_ptr<const platform::json::Object> additionalURLQueryParameters() const = 0;
  virtual std::optional<std::string> loggingName() const = 0;
  virtual std::shared_ptr<JRCRUploadParameters> uploadParameters() const = 0;
  virtual std::shared_ptr<JRCRServiceExecutionParameters> executionParameters() = 0;
  virtual void setExecutionParameters(std::shared_ptr<JRCRServiceExecutionParameters> parameters) = 0;
  // A copy carrying the same request id(s), closures and execution parameters.
  virtual std::shared_ptr<JRCRQueryProtocol> copyQuery() const = 0;
};

// The body of a query class: its class object and a maker of empty instances of the same class,
// which copying uses.
#define JRCR_QUERY_CLASS(Name, Base)                                                                 \
 public:                                                                                         \
  static const JRCRClass& staticClass();                                                         \
  const JRCRClass& objectClass() const override { return staticClass(); }                        \
                                                                                                 \
 protected:                                                                                      \
  std::shared_ptr<JRCRQuery> makeInstanceOfSameClass() const override {                          \
    return std::make_shared<Name>(JRCRQuery::ConstructionKey{}, pathURITemplate(), httpMethod(), \
                                  pathParameterNames());                                         \
  }                                                                                              \
                                                                                                 \
 public:                                                                                         \
  Name(JRCRQuery::ConstructionKey key, std::string pathURITemplate, std::optional<std::string> httpMethod, \
       std::vector<std::string> pathParameterNames)                                              \
      : Base(key, std::move(pathURITemplate), std::move(httpMethod), std::move(pathParameterNames)) {}      \
                                                                                                 \
 private:

// Defines Name::staticClass() from a JRCRClassDefinition (name filled in here) and registers the
// class by name at start-up.
#define JRCR_DEFINE_QUERY_CLASS(Name, ...)                                                      \
  const JRCRClass& Name::staticClass() {                                                        \
    static const JRCRClass& cls = JRCRMakeQueryClass(#Name, JRCRClassDefinition __VA_ARGS__); \
    return cls;                                                                                 \
  }                                                                                             \
  static const JRCRClassRegistration jrcrQueryRegistration##Name(&Name::staticClass)

const JRCRClass& JRCRMakeQueryClass(const char* name, JRCRClassDefinition definition);

class JRCRQuery : public JRCRQueryProtocol, public JRCRRuntimeCommon, public std::enable_shared_from_this<JRCRQuery> {
 protected:
  struct ConstructionKey {};

 public:
  // initWithPathURITemplate:HTTPMethod:pathParameterNames: as a factory of the class T (JRCRQuery
  // or a subclass); nothing for an empty template. Draws a new request id.
  template <class T = JRCRQuery>
  static std::shared_ptr<T> make(std::string pathURITemplate, std::optional<std::string> httpMethod = std::nullopt,
                                 std::vector<std::string> pathParameterNames = {}) {
    if (pathURITemplate.empty()) return nullptr;
    return std::make_shared<T>(ConstructionKey{}, std::move(pathURITemplate), std::move(httpMethod),
                               std::move(pathParameterNames));
  }
  JRCRQuery(ConstructionKey, std::string pathURITemplate, std::optional<std::string> httpMethod,
            std::vector<std::string> pathParameterNames);
  JRCRQuery(const JRCRQuery&) = delete;
  JRCRQuery& operator=(const JRCRQuery&) = delete;
  ~JRCRQuery() override;

  static const JRCRClass& staticClass();
  const JRCRClass& objectClass() const override { return staticClass(); }

  // "jrcr_<n>", n counting the ids drawn in this process from 1.
  static std::string nextRequestID();

  // A new query of the same class: a deep mutable copy of the parameters (when there are any),
  // the same execution parameters object, body object and request id, and copies of every other
  // field; not the child cache.
  std::shared_ptr<JRCRQuery> copy() const;
  std::shared_ptr<JRCRQueryProtocol> copyQuery() const override { return copy(); }

  // ---- JRCRQueryProtocol
  bool isBatchQuery() const override { return false; }
  bool hasExecutionParameters() const override;
  bool shouldSkipAuthorization() const override;
  void invalidateQuery() override;
  std::optional<JRCRStringDictionary> additionalHTTPHeaders() const override;
  std::shared_ptr<const platform::json::Object> additionalURLQueryParameters() const override;
  std::optional<std::string> loggingName() const override;
  std::shared_ptr<JRCRUploadParameters> uploadParameters() const override;
  // Created empty on first read.
  std::shared_ptr<JRCRServiceExecutionParameters> executionParameters() override;
  void setExecutionParameters(std::shared_ptr<JRCRServiceExecutionParameters> parameters) override;

  // ---- fields
  const std::string& pathURITemplate() const { return pathURITemplate_; }
  // Nothing means GET.
  const std::optional<std::string>& httpMethod() const { return httpMethod_; }
  const std::vector<std::string>& pathParameterNames() const { return pathParameterNames_; }

  std::shared_ptr<JRCRObject> bodyObject() const;
  void setBodyObject(std::shared_ptr<JRCRObject> object);
  std::string requestID() const;
  void setRequestID(std::string requestID);
  // Copied when set.
  void setUploadParameters(const std::shared_ptr<JRCRUploadParameters>& parameters);
  void setAdditionalURLQueryParameters(std::optional<platform::json::Object> parameters);
  void setAdditionalHTTPHeaders(std::optional<JRCRStringDictionary> headers);
  // Non-empty: the value of the "alt" URL parameter; the result is the raw response data.
  std::optional<std::string> downloadAsDataObjectType() const;
  void setDownloadAsDataObjectType(std::optional<std::string> type);
  bool useMediaDownloadService() const;
  void setUseMediaDownloadService(bool value);
  void setShouldSkipAuthorization(bool value);
  JRCRServiceCompletionHandler completionBlock() const;
  void setCompletionBlock(JRCRServiceCompletionHandler block);
  void setLoggingName(std::optional<std::string> name);
  std::optional<std::string> resumableUploadPathURITemplateOverride() const;
  void setResumableUploadPathURITemplateOverride(std::optional<std::string> text);
  std::optional<std::string> simpleUploadPathURITemplateOverride() const;
  void setSimpleUploadPathURITemplateOverride(std::optional<std::string> text);
  // The class of the result when the response's "kind" is not registered with the service.
  const JRCRClass* expectedObjectClass() const;
  void setExpectedObjectClass(const JRCRClass* cls);
  bool isQueryInvalid() const;
  void setQueryInvalid(bool value);

  // ---- parameters
  // The parameters by JSON name; nullptr until the first is set.
  const std::shared_ptr<platform::json::Object>& JSON() const { return json_; }
  void setJSON(std::shared_ptr<platform::json::Object> json) { json_ = std::move(json); }

  // ---- JRCRRuntimeCommon
  const platform::json::Value* JSONValueForKey(std::string_view key) const override;
  // None removes the key; none on a query without parameters does nothing.
  void setJSONValue(std::optional<platform::json::Value> value, std::string_view key) override;
  const JRCRAPIValue* cacheChildForKey(std::string_view key) const override;
  void setCacheChild(JRCRAPIValue value, std::string_view key) const override;
  // A query resolves no result classes itself.
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const override { return nullptr; }

  // The merged maps of a query class and its ancestors up to JRCRQuery.
  static const std::map<std::string, std::string, std::less<>>& propertyToJSONKeyMapForClass(const JRCRClass& cls);
  static const std::map<std::string, JRCRClassRef, std::less<>>& arrayPropertyToClassMapForClass(const JRCRClass& cls);

 protected:
  virtual std::shared_ptr<JRCRQuery> makeInstanceOfSameClass() const;
  // Copies the fields of `source` that a subclass adds; called by copy() on the new instance.
  virtual void copyExtraFieldsFrom(const JRCRQuery& /*source*/) {}

 private:
  const std::string pathURITemplate_;
  const std::optional<std::string> httpMethod_;
  const std::vector<std::string> pathParameterNames_;

  mutable std::mutex mutex_;  // guards the fields below
  std::shared_ptr<JRCRObject> bodyObject_;
  std::string requestID_;
  std::shared_ptr<JRCRUploadParameters> uploadParameters_;
  std::shared_ptr<const platform::json::Object> additionalURLQueryParameters_;
  std::optional<JRCRStringDictionary> additionalHTTPHeaders_;
  std::optional<std::string> downloadAsDataObjectType_;
  bool useMediaDownloadService_ = false;
  bool shouldSkipAuthorization_ = false;
  JRCRServiceCompletionHandler completionBlock_;
  std::optional<std::string> loggingName_;
  std::optional<std::string> resumableUploadPathURITemplateOverride_;
  std::optional<std::string> simpleUploadPathURITemplateOverride_;
  const JRCRClass* expectedObjectClass_ = nullptr;
  bool queryInvalid_ = false;
  std::shared_ptr<JRCRServiceExecutionParameters> executionParameters_;

  // Not synchronised (see the file comment).
  std::shared_ptr<platform::json::Object> json_;
  mutable std::vector<std::pair<std::string, JRCRAPIValue>> childCache_;
};

// The shape paging relies on: a query whose "pageToken" parameter takes the next page's token.
class JRCRQueryCollectionImpl : public JRCRQuery {
  JRCR_QUERY_CLASS(JRCRQueryCollectionImpl, JRCRQuery)

 public:
  JRCR_STRING_PROPERTY(pageToken, setPageToken)
};

// Whether a query takes a page token (JRCRQueryCollectionImpl or a subclass).
bool JRCRQueryAnswersPageToken(const JRCRQuery& query);

// The query for an absolute URL: its request URL is the URL itself.
class JRCRResourceURLQuery : public JRCRQuery {
  JRCR_QUERY_CLASS(JRCRResourceURLQuery, JRCRQuery)

 public:
  // Path template "_usingJRCRResourceURLQuery_", GET, no path parameters.
  static std::shared_ptr<JRCRResourceURLQuery> queryWithResourceURL(platform::Url resourceURL,
                                                                    const JRCRClass* objectClass);
  std::optional<platform::Url> resourceURL() const;
  void setResourceURL(std::optional<platform::Url> url);

 protected:
  void copyExtraFieldsFrom(const JRCRQuery& source) override;

 private:
  mutable std::mutex urlMutex_;
  std::optional<platform::Url> resourceURL_;
};
