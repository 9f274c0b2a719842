/*
 * Converts a JSON-RPC error object into a platform error value and recovers the object from such a
 * value. foundationError stores a shared pointer to this object in the error's info under
 * kJRCStructuredErrorKey, and underlyingObjectForError reads it back from there. An object made by
 * objectWithClientError keeps that client error and reuses its domain, code and info in place of
 * its own code and message.
 */
#include "jsonrpc_client/JRCErrorObject.h"

#include "rest_client/objects/JRCRAccessors.h"

JRCR_DEFINE_CLASS(JRCErrorObjectData, {.superclass = &JRCObject::staticClass});

JRCR_DEFINE_CLASS(JRCErrorObject,
                  {.superclass = &JRCObject::staticClass,
                   .properties = {{"code", "T@\"NSNumber\",&,N,D"},
                                  {"message", "T@\"NSString\",C,N,D"},
                                  {"data", "T@\"NSArray\",&,N,D"}},
                   .arrayPropertyToClassMap = {{"data", &JRCErrorObjectData::staticClass}}});

platform::Error JRCErrorObject::foundationError() const {
  platform::InfoDictionary userInfo = clientError_ ? clientError_->userInfo() : platform::InfoDictionary{};
  // shared_from_this in a const method gives a pointer to const, so the const cast is needed to
  // store it as a mutable JRCErrorObject; the stored pointer shares ownership of this object.
  userInfo[kJRCStructuredErrorKey] =
      std::static_pointer_cast<JRCErrorObject>(std::const_pointer_cast<JRCRObject>(shared_from_this()));
  // A client error keeps its own domain and code; only the structured-object entry is added to its
  // info.
  if (clientError_) return platform::Error(clientError_->domain(), clientError_->code(), std::move(userInfo));
  std::optional<platform::json::Value> number;
  // With no stored code, number stays empty and a null pointer is passed on.
  if (const auto stored = code()) number = *stored;
  const auto text = message();
  return JRCRStructuredErrorValue(kJRCJSONRPCErrorDomain, number ? &*number : nullptr,
                                  text ? std::optional<std::string>(*text) : std::nullopt, std::move(userInfo));
}

std::shared_ptr<JRCErrorObject> JRCErrorObject::underlyingObjectForError(const platform::Error& error) {
  // Errors made elsewhere lack the key, so this gives null and the function answers nullptr.
  const auto* stored = platform::infoValue<std::shared_ptr<JRCErrorObject>>(error.userInfo(), kJRCStructuredErrorKey);
  return stored ? *stored : nullptr;
}

std::shared_ptr<JRCErrorObject> JRCErrorObject::objectWithClientError(platform::Error error) {
  auto made = object();
  made->clientError_ = std::move(error);
  return made;
}
