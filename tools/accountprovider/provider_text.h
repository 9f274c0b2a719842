// Text pieces of the stand-in account provider's answers: JSON written by hand, form and query
// reading, bearer tokens and random values. Internal to the provider.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <httplib.h>

namespace accountprovider::detail {

// `bytes` random bytes as lower-case hexadecimal.
std::string randomHex(std::size_t bytes);
// A JSON string literal of the text.
std::string jsonString(std::string_view text);
// A flat JSON object from (name, already written JSON value) pairs.
std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members);
void answerJSON(httplib::Response& response, int status, const std::string& body);
// {"error": <error>} with the status.
void answerError(httplib::Response& response, int status, const std::string& error);
// The query of a request target ("/path?query").
std::map<std::string, std::string> queryOf(const httplib::Request& request);
std::string valueOf(const std::map<std::string, std::string>& pairs, const std::string& name);
// The token of an "Authorization: Bearer <token>" header.
std::optional<std::string> bearerToken(const httplib::Request& request);

}  // namespace accountprovider::detail

namespace accountprovider {
enum class CannedFailure;
}

namespace accountprovider::detail {

// Answers as the failure says; false (nothing answered) for CannedFailure::None.
bool answerCannedFailure(CannedFailure failure, httplib::Response& response);

}  // namespace accountprovider::detail
