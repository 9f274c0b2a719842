/*
 * Builds the text of the provider's answers and reads its requests. It makes random hexadecimal
 * values for tokens and codes, and writes JSON literals and flat objects by hand. It also writes
 * JSON and error answers, reads the query map of a target and bearer tokens, and writes the
 * scripted failures. An object is put together from values that are already serialised JSON, so
 * nested objects and arrays are built from the inside out by passing the output of jsonObject or
 * jsonString as a value. Each answer helper sets both the status and the body of the httplib
 * response, and answerCannedFailure reports whether it did so, so that a handler can return at
 * once.
 */
#include "tools/accountprovider/provider_text.h"

#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

#include "tools/accountprovider/account_provider.h"

namespace accountprovider::detail {

// Each byte becomes two digits, high nibble first, so 16 bytes give 32 characters (0xa7 gives
// "a7"); a failing random source throws std::runtime_error instead of returning text.
std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned char b : buffer) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string jsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  for (const auto& [name, value] : members) {
    // A size above 1 means a member was already written, so commas go only between members; no
    // members give "{}".
    if (out.size() > 1) out += ",";
    out += jsonString(name) + ":" + value;
  }
  return out + "}";
}

void answerJSON(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, "application/json; charset=utf-8");
}

void answerError(httplib::Response& response, int status, const std::string& error) {
  answerJSON(response, status, jsonObject({{"error", jsonString(error)}}));
}

std::map<std::string, std::string> queryOf(const httplib::Request& request) {
  std::string target = request.target;
  auto question = target.find('?');
  if (question == std::string::npos) return {};
  // A malformed escape anywhere in the query drops the whole query to an empty map, as does a
  // target without "?".
  return AccountProvider::parseForm(std::string_view(target).substr(question + 1)).value_or(std::map<std::string, std::string>{});
}

// An absent name and an empty value both give the empty string, so callers cannot tell them apart.
std::string valueOf(const std::map<std::string, std::string>& pairs, const std::string& name) {
  auto it = pairs.find(name);
  return it == pairs.end() ? std::string() : it->second;
}

std::optional<std::string> bearerToken(const httplib::Request& request) {
  std::string header = request.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  // The prefix is matched case-sensitively, and a header of just "Bearer " counts as no token; the
  // rest is returned as it stands.
  if (header.compare(0, prefix.size(), prefix) != 0 || header.size() == prefix.size()) return std::nullopt;
  return header.substr(prefix.size());
}

}  // namespace accountprovider::detail

namespace accountprovider::detail {

bool answerCannedFailure(CannedFailure failure, httplib::Response& response) {
  switch (failure) {
    case CannedFailure::None:
      return false;
    case CannedFailure::InvalidGrant:
      answerError(response, 400, "invalid_grant");
      return true;
    case CannedFailure::BadJSON:
      response.status = 200;
      response.set_content("<html>not json</html>", "text/html");
      return true;
    case CannedFailure::ServerError:
      answerError(response, 500, "server_error");
      return true;
    case CannedFailure::NotAnObject:
      answerJSON(response, 200, "[\"not\",\"an\",\"object\"]");
      return true;
    case CannedFailure::NoToken:
      answerJSON(response, 200, jsonObject({{"expiresIn", "3600"}}));
      return true;
    case CannedFailure::InvalidGrantAsText:
      response.status = 400;
      response.set_content(jsonObject({{"error", jsonString("invalid_grant")}}), "text/plain");
      return true;
    case CannedFailure::BrokenJSONError:
      answerJSON(response, 400, "{\"error\": ");
      return true;
  }
  return false;
}

}  // namespace accountprovider::detail
