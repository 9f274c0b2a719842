/*
 * Declares three object classes through JRCR_DEFINE_CLASS: an error item, a detail whose "type"
 * property is read from the JSON key "@type", and the error object whose "errors" and "details"
 * arrays hold those two classes. It also moves errors between these objects and platform::Error.
 * An object made from a platform::Error keeps it, so foundationError() returns that error's domain
 * and code; otherwise JRCRStructuredErrorValue builds the error. Either way the object is stored
 * in the error's userInfo, where underlyingObjectForError finds it again.
 */
#include "rest_client/JRCRErrorObject.h"

#include "rest_client/objects/JRCRAccessors.h"

JRCR_DEFINE_CLASS(JRCRErrorObjectErrorItem,
                  {.superclass = &JRCRObject::staticClass,
                   .properties = {{"domain", "T@\"NSString\",C,N,D"},
                                  {"reason", "T@\"NSString\",C,N,D"},
                                  {"message", "T@\"NSString\",C,N,D"},
                                  {"location", "T@\"NSString\",C,N,D"}}});

JRCR_DEFINE_CLASS(JRCRErrorObjectDetail,
                  {.superclass = &JRCRObject::staticClass,
                   .properties = {{"type", "T@\"NSString\",C,N,D"}, {"detail", "T@\"NSString\",C,N,D"}},
                   .propertyToJSONKeyMap = {{"type", "@type"}}});

JRCR_DEFINE_CLASS(JRCRErrorObject,
                  {.superclass = &JRCRObject::staticClass,
                   .properties = {{"code", "T@\"NSNumber\",&,N,D"},
                                  {"message", "T@\"NSString\",C,N,D"},
                                  {"errors", "T@\"NSArray\",&,N,D"},
                                  {"status", "T@\"NSString\",C,N,D"},
                                  {"details", "T@\"NSArray\",&,N,D"}},
                   .arrayPropertyToClassMap = {{"errors", &JRCRErrorObjectErrorItem::staticClass},
                                               {"details", &JRCRErrorObjectDetail::staticClass}}});

// GCC 12 at -O3 takes the inactive members of a json::Value's variant for maybe-uninitialized when
// the value is copied into the object (a false positive: nothing reads them).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::shared_ptr<JRCRErrorObject> JRCRErrorObject::objectWithFoundationError(const platform::Error& error) {
  auto made = object();
  // The error is kept so that foundationError() can return its domain, code and userInfo.
  made->foundationError_ = error;
  made->setCode(platform::json::Value(error.code()));
  made->setMessage(error.localizedDescription());
  return made;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

platform::Error JRCRErrorObject::foundationError() const {
  platform::InfoDictionary userInfo = foundationError_ ? foundationError_->userInfo() : platform::InfoDictionary{};
  // shared_from_this in a const method yields a pointer to const, hence the const cast before
  // storing the object under kJRCRStructuredErrorKey.
  userInfo[kJRCRStructuredErrorKey] = std::static_pointer_cast<JRCRErrorObject>(
      std::const_pointer_cast<JRCRObject>(shared_from_this()));
  if (foundationError_) return platform::Error(foundationError_->domain(), foundationError_->code(), std::move(userInfo));
  // Without a stored error, the domain is kJRCRErrorObjectDomain, and the code and message come
  // from the properties, either of which may be absent.
  std::optional<platform::json::Value> number;
  if (const auto stored = code()) number = *stored;
  const auto text = message();
  return JRCRStructuredErrorValue(kJRCRErrorObjectDomain, number ? &*number : nullptr,
                                  text ? std::optional<std::string>(*text) : std::nullopt, std::move(userInfo));
}

platform::Error JRCRStructuredErrorValue(std::string domain, const platform::json::Value* code,
                                         const std::optional<std::string>& message, platform::InfoDictionary userInfo) {
  if (message) {
    // The message is stored as is and, in parentheses, as the failure reason.
    userInfo[kJRCRServiceErrorStringKey] = *message;
    userInfo[kJRCRLocalizedFailureReasonKey] = "(" + *message + ")";
  }
  std::int64_t errorCode = 0;
  if (code) {
    const platform::json::Value& value = *code;
    if (auto integer = value.int64()) {
      errorCode = *integer;
    } else if (auto unsignedInteger = value.uint64()) {
      errorCode = static_cast<std::int64_t>(*unsignedInteger);
    } else if (auto real = value.doubleValue(); real && *real == *real &&
                                               *real >= -9.2e18 && *real <= 9.2e18) {
      errorCode = static_cast<std::int64_t>(*real);
    } else if (auto flag = value.boolValue()) {
      // Booleans give 1 or 0; any other value, or no code at all, leaves 0.
      errorCode = *flag ? 1 : 0;
    }
  }
  return platform::Error(std::move(domain), errorCode, std::move(userInfo));
}

std::shared_ptr<JRCRErrorObject> JRCRErrorObject::underlyingObjectForError(const platform::Error& error) {
  const auto* stored = platform::infoValue<std::shared_ptr<JRCRErrorObject>>(error.userInfo(), kJRCRStructuredErrorKey);
  // nullptr when the userInfo holds no object under the key.
  return stored ? *stored : nullptr;
}
