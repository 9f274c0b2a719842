// JSON-RPC calls described before they are sent: a query carries the method name, the parameters
// (served to a generated subclass's typed properties by the shared run-time accessors), a body
// object, the request id and the settings of one call. A batch is an ordered list of queries sent as
// one JSON-RPC array.
//
// A concrete query derives from JRCQuery, names itself with JRC_QUERY_CLASS(Name, Base) and defines
// its class with JRC_DEFINE_QUERY_CLASS(Name, {...}); a property whose parameter has another name
// lists it in .propertyToJSONKeyMap.
//
// Threads: every field is read and written whole under the query's lock; the parameter dictionary
// itself is set on one thread and must not change while the query executes. Request ids are drawn
// from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jsonrpc_client/JRCObject.h"
#include "jsonrpc_client/JRCUploadParameters.h"
#include "jsonrpc_client/JRCUtilities.h"
#include "platform/base/error.h"

class JRCServiceTicket;

// (ticket, result object or nothing, error or nothing).
using JRCServiceCompletionHandler = std::function<void(const std::shared_ptr<JRCServiceTicket>& ticket,
                                                       const std::shared_ptr<JRCRObject>& object,
                                                       const std::optional<platform::Error>& error)>;
// What a test closure answers a simulated call with.
using JRCServiceTestResponse =
    std::function<void(std::shared_ptr<JRCRObject> object, std::optional<platform::Error> error)>;
using JRCServiceTestBlock =
    std::function<void(const std::shared_ptr<JRCServiceTicket>& ticket, JRCServiceTestResponse response)>;

// What the service needs of anything it executes.
class JRCQueryProtocol {
 public:
  virtual ~JRCQueryProtocol() = default;
  virtual bool isBatchQuery() const = 0;
  virtual bool shouldSkipAuthorization() const = 0;
  // The execution ended: the query drops its closures.
  virtual void executionDidStop() = 0;
  virtual std::optional<JRCStringDictionary> additionalHTTPHeaders() const = 0;
  virtual std::optional<JRCStringDictionary> urlQueryParameters() const = 0;
  virtual std::shared_ptr<JRCUploadParameters> uploadParameters() const = 0;
  virtual JRCServiceTestBlock testBlock() const = 0;
};

#define JRC_QUERY_CLASS(Name, Base)                                                              \
 public:                                                                                         \
  static const JRCRClass& staticClass();                                                         \
  const JRCRClass& objectClass() const override { return staticClass(); }                        \
  Name(JRCQuery::ConstructionKey key, std::string methodName) : Base(key, std::move(methodName)) {} \
                                                                                                 \
 protected:                                                                                      \
  std::shared_ptr<JRCQuery> makeInstanceOfSameClass(std::string methodName) const override {     \
    return std::make_shared<Name>(JRCQuery::ConstructionKey{}, std::move(methodName));           \
  }                                                                                              \
                                                                                                 \
 private:

#define JRC_DEFINE_QUERY_CLASS(Name, ...)                                                      \
  const JRCRClass& Name::staticClass() {                                                       \
    static const JRCRClass& cls = JRCMakeQueryClass(#Name, JRCRClassDefinition __VA_ARGS__); \
    return cls;                                                                                \
  }                                                                                            \
  static const JRCRClassRegistration jrcQueryRegistration##Name(&Name::staticClass)

const JRCRClass& JRCMakeQueryClass(const char* name, JRCRClassDefinition definition);

class JRCQuery : public JRCQueryProtocol, public JRCRRuntimeCommon, public std::enable_shared_from_this<JRCQuery> {
 public:
  struct ConstructionKey {};

  // A new query of class T for the method, with a new request id; nothing for an empty name (the
  // id is drawn all the same).
  template <class T = JRCQuery>
  static std::shared_ptr<T> queryWithMethodName(std::string methodName) {
    if (methodName.empty()) {
      (void)nextRequestID();
      return nullptr;
    }
    return std::make_shared<T>(ConstructionKey{}, std::move(methodName));
  }
  JRCQuery(ConstructionKey, std::string methodName);
  JRCQuery(const JRCQuery&) = delete;
  JRCQuery& operator=(const JRCQuery&) = delete;
  ~JRCQuery() override;

  static const JRCRClass& staticClass();
  const JRCRClass& objectClass() const override { return staticClass(); }

  // "jrc_<n>", n counting from 1 the ids drawn in this process.
  static std::string nextRequestID();

  // A new query of the same class (drawing, and discarding, a new id) with a deep copy of the
  // parameters, the same body object and request id and the same settings; not the child cache.
  std::shared_ptr<JRCQuery> copy() const;

  // ---- JRCQueryProtocol
  bool isBatchQuery() const override { return false; }
  bool shouldSkipAuthorization() const override;
  void executionDidStop() override;
  std::optional<JRCStringDictionary> additionalHTTPHeaders() const override;
  std::optional<JRCStringDictionary> urlQueryParameters() const override;
  std::shared_ptr<JRCUploadParameters> uploadParameters() const override;
  JRCServiceTestBlock testBlock() const override;

  // ---- JRCRRuntimeCommon: the parameters
  const platform::json::Value* JSONValueForKey(std::string_view key) const override;
  void setJSONValue(std::optional<platform::json::Value> value, std::string_view key) override;
  void setCustomParameter(std::optional<platform::json::Value> value, std::string_view key) {
    setJSONValue(std::move(value), key);
  }
  const JRCRAPIValue* cacheChildForKey(std::string_view key) const override;
  void setCacheChild(JRCRAPIValue value, std::string_view key) const override;
  // Queries build their object parameters without substitutes.
  std::shared_ptr<JRCRObjectClassResolver> objectClassResolver() const override { return nullptr; }

  // ---- fields
  const std::string& methodName() const { return methodName_; }
  // The parameters, or nullptr.
  std::shared_ptr<platform::json::Object> JSON() const;
  void setJSON(std::shared_ptr<platform::json::Object> json);
  std::shared_ptr<JRCRObject> bodyObject() const;
  void setBodyObject(std::shared_ptr<JRCRObject> object);
  std::string requestID() const;
  void setRequestID(std::string requestID);
  // Copied when set.
  void setUploadParameters(const std::shared_ptr<JRCUploadParameters>& parameters);
  void setURLQueryParameters(std::optional<JRCStringDictionary> parameters);
  void setAdditionalHTTPHeaders(std::optional<JRCStringDictionary> headers);
  const JRCRClass* expectedObjectClass() const;
  void setExpectedObjectClass(const JRCRClass* cls);
  void setShouldSkipAuthorization(bool value);
  JRCServiceCompletionHandler completionBlock() const;
  void setCompletionBlock(JRCServiceCompletionHandler block);
  void setTestBlock(JRCServiceTestBlock block);

  // "<class> 0x...: {method:<name> params:(a,b) urlQParams:(c) bodyObject:<class>}"
  std::string description() const;

 protected:
  virtual std::shared_ptr<JRCQuery> makeInstanceOfSameClass(std::string methodName) const;

 private:
  const std::string methodName_;
  // The parameters and the child cache live in an API object, whose JSON access the accessors
  // already use.
  const std::shared_ptr<JRCObject> parameters_;
  mutable std::mutex mutex_;
  std::shared_ptr<JRCRObject> bodyObject_;
  std::string requestID_;
  std::shared_ptr<JRCUploadParameters> uploadParameters_;
  std::optional<JRCStringDictionary> urlQueryParameters_;
  std::optional<JRCStringDictionary> additionalHTTPHeaders_;
  const JRCRClass* expectedObjectClass_ = nullptr;
  bool shouldSkipAuthorization_ = false;
  JRCServiceCompletionHandler completionBlock_;
  JRCServiceTestBlock testBlock_;
};

// A query with the paging parameters "pageToken" and "startIndex".
class JRCQueryCollectionImpl : public JRCQuery {
  JRC_QUERY_CLASS(JRCQueryCollectionImpl, JRCQuery)

 public:
  JRCR_STRING_PROPERTY(pageToken, setPageToken)
  JRCR_NUMBER_PROPERTY(startIndex, setStartIndex)
};
