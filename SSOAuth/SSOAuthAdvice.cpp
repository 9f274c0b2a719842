/*
 * Builds the advice from the provider's JSON reply: the whole object is kept as given and each
 * known member is read once, here in the constructor. A member that is absent or is not a JSON
 * string leaves its field empty, and a URL member is also empty when `Url::parse` gives nothing
 * for its text.
 */
#include "SSOAuth/SSOAuthAdvice.h"

namespace {

std::optional<std::string> stringMember(const platform::json::Object& json, std::string_view key) {
  const platform::json::Value* value = json.find(key);
  if (!value || !value->string()) return std::nullopt;
  return *value->string();
}

std::optional<platform::Url> urlMember(const platform::json::Object& json, std::string_view key) {
  auto text = stringMember(json, key);
  if (!text) return std::nullopt;
  return platform::Url::parse(*text);
}

}  // namespace

SSOAuthAdvice::SSOAuthAdvice(platform::json::Object json) : json_(std::move(json)) {
  auto code = stringMember(json_, "advice_code");
  // The three checks are independent, and an absent code compares unequal to every literal, so a
  // missing or unmatched "advice_code" (for example "keychain" in lower case) keeps the default
  // SSOAuthAdviceCodeUnknown.
  if (code == "KEYCHAIN") adviceCode_ = SSOAuthAdviceCodeKeychain;
  if (code == "EMBEDDED") adviceCode_ = SSOAuthAdviceCodeEmbedded;
  if (code == "EXTERNAL") adviceCode_ = SSOAuthAdviceCodeExternal;
  URI_ = urlMember(json_, "uri");
  verifier_ = stringMember(json_, "code_verifier");
  clientState_ = stringMember(json_, "client_state");
  error_ = stringMember(json_, "error");
  errorDescription_ = stringMember(json_, "error_description");
  errorURI_ = urlMember(json_, "error_uri");
}
