// The structured error an API server returns in the "error" member of a failure response, and its
// conversion to and from error values. Threads: as JRCRObject.
#pragma once

#include <memory>
#include <optional>

#include "platform/base/error.h"
#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRProperties.h"

inline constexpr const char* kJRCRErrorObjectDomain = "com.zantor.JRCRErrorObjectDomain";
// User-info key of the error object (std::shared_ptr<JRCRErrorObject>).
inline constexpr const char* kJRCRStructuredErrorKey = "JRCRStructuredError";
// User-info key of the error's message (std::string).
inline constexpr const char* kJRCRServiceErrorStringKey = "error";
// User-info key of the localized failure reason (std::string).
inline constexpr const char* kJRCRLocalizedFailureReasonKey = "NSLocalizedFailureReason";

// One entry of "errors".
class JRCRErrorObjectErrorItem : public JRCRObject {
  JRCR_CLASS(JRCRErrorObjectErrorItem)

 public:
  JRCR_STRING_PROPERTY(domain, setDomain)
  JRCR_STRING_PROPERTY(reason, setReason)
  JRCR_STRING_PROPERTY(message, setMessage)
  JRCR_STRING_PROPERTY(location, setLocation)
};

// One entry of "details"; `type` is the member "@type".
class JRCRErrorObjectDetail : public JRCRObject {
  JRCR_CLASS(JRCRErrorObjectDetail)

 public:
  JRCR_STRING_PROPERTY(type, setType)
  JRCR_STRING_PROPERTY(detail, setDetail)
};

class JRCRErrorObject : public JRCRObject {
  JRCR_CLASS(JRCRErrorObject)

 public:
  JRCR_NUMBER_PROPERTY(code, setCode)
  JRCR_STRING_PROPERTY(message, setMessage)
  // Of JRCRErrorObjectErrorItem.
  JRCR_ARRAY_PROPERTY(errors, setErrors)
  JRCR_STRING_PROPERTY(status, setStatus)
  // Of JRCRErrorObjectDetail.
  JRCR_ARRAY_PROPERTY(details, setDetails)

  // An error object that remembers `error`, with code = its code and message = its description.
  static std::shared_ptr<JRCRErrorObject> objectWithFoundationError(const platform::Error& error);
  // The error value: the remembered error's domain, code and user info, or kJRCRErrorObjectDomain
  // with `code` (0 when absent) and, when `message` is set, the message under
  // kJRCRServiceErrorStringKey and "(<message>)" as the failure reason; in both, this object under
  // kJRCRStructuredErrorKey.
  platform::Error foundationError() const;
  // The error object an error value carries under kJRCRStructuredErrorKey, or nullptr.
  static std::shared_ptr<JRCRErrorObject> underlyingObjectForError(const platform::Error& error);

 private:
  std::optional<platform::Error> foundationError_;
};

// The error value of a structured error: `domain`, the code's signed integer value (0 when there is
// none or it is not a number) and `userInfo` with, when there is a message, the message under
// kJRCRServiceErrorStringKey and "(<message>)" as the failure reason. Both clients' error objects
// make their error values here.
platform::Error JRCRStructuredErrorValue(std::string domain, const platform::json::Value* code,
                                         const std::optional<std::string>& message, platform::InfoDictionary userInfo);
