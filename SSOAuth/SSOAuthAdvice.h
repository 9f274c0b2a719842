// The account provider's advice on how to sign a user in, read from its JSON reply. Members that are
// not JSON strings are ignored. Immutable; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/json_value.h"
#include "platform/base/url.h"

enum SSOAuthAdviceCode : std::int64_t {
  SSOAuthAdviceCodeUnknown = 0,
  SSOAuthAdviceCodeKeychain = 1,
  SSOAuthAdviceCodeEmbedded = 2,
  SSOAuthAdviceCodeExternal = 3,
};

class SSOAuthAdvice {
 public:
  // initWithJSONDictionary: never fails.
  explicit SSOAuthAdvice(platform::json::Object json);

  const platform::json::Object& json() const { return json_; }
  // "KEYCHAIN", "EMBEDDED", "EXTERNAL" (exact case) as 1, 2, 3; 0 for anything else.
  std::int64_t adviceCode() const { return adviceCode_; }
  const std::optional<platform::Url>& URI() const { return URI_; }
  const std::optional<std::string>& verifier() const { return verifier_; }
  const std::optional<std::string>& clientState() const { return clientState_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::string>& errorDescription() const { return errorDescription_; }
  const std::optional<platform::Url>& errorURI() const { return errorURI_; }

 private:
  platform::json::Object json_;
  std::int64_t adviceCode_ = SSOAuthAdviceCodeUnknown;
  std::optional<platform::Url> URI_;
  std::optional<std::string> verifier_;
  std::optional<std::string> clientState_;
  std::optional<std::string> error_;
  std::optional<std::string> errorDescription_;
  std::optional<platform::Url> errorURI_;
};
