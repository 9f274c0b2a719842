/*
 * True only when the error's JSON object has a string "error" member equal to
 * kSSOErrorInvalidGrant; anything else gives false.
 */
#include "SSOAuth/Interface/SSOInvalidGrant.h"

#include <memory>

#include "SSOAuth/SSOError.h"
#include "platform/base/json_value.h"

bool SSOIsInvalidGrantError(const platform::Error& error) {
  const auto* json = platform::infoValue<std::shared_ptr<platform::json::Object>>(error.userInfo(), kSSOErrorJSONKey);
  if (!json || !*json) return false;
  const platform::json::Value* value = (*json)->find("error");
  return value && value->string() && *value->string() == kSSOErrorInvalidGrant;
}
