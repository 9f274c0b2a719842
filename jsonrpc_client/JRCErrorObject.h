// The error object of a JSON-RPC answer ("error": {"code", "message", "data"}) and its error value
// in the JSON-RPC error domain. The error value is made by the REST client's shared structured-error
// code. Threads: as JRCObject.
#pragma once

#include <memory>
#include <optional>

#include "jsonrpc_client/JRCObject.h"
#include "platform/base/error.h"
#include "rest_client/JRCRErrorObject.h"

inline constexpr const char* kJRCJSONRPCErrorDomain = "com.zantor.JRCJSONRPCErrorDomain";
inline constexpr const char* kJRCStructuredErrorKey = "JRCStructuredError";
inline constexpr const char* kJRCServerErrorStringKey = "error";

// One entry of "data".
class JRCErrorObjectData : public JRCObject {
  JRC_CLASS(JRCErrorObjectData)
};

class JRCErrorObject : public JRCObject {
  JRC_CLASS(JRCErrorObject)

 public:
  JRCR_NUMBER_PROPERTY(code, setCode)
  JRCR_STRING_PROPERTY(message, setMessage)
  // Of JRCErrorObjectData.
  JRCR_ARRAY_PROPERTY(data, setData)

  // kJRCJSONRPCErrorDomain with `code` (0 when absent), this object under kJRCStructuredErrorKey
  // and, when there is a message, the message under kJRCServerErrorStringKey and "(<message>)" as
  // the failure reason. An object made by objectWithClientError gives that error instead, with
  // itself added under kJRCStructuredErrorKey.
  platform::Error foundationError() const;
  // The error object an error value carries, or nullptr.
  static std::shared_ptr<JRCErrorObject> underlyingObjectForError(const platform::Error& error);

  // The error object of a failure the client found itself in an answer (a call left without an
  // answer, an answer without result or error): it stands in a batch result's failures beside the
  // server's own.
  static std::shared_ptr<JRCErrorObject> objectWithClientError(platform::Error error);

 private:
  std::optional<platform::Error> clientError_;
};
