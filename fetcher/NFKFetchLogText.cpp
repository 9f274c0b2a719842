// Texts of the fetch log: bodies and headers as people read them, with every secret cut out.
#include "fetcher/internal/NFKFetchLogCore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/base/json_reader.h"
#include "platform/base/json_writer.h"
#include "platform/base/utf.h"

namespace nfk_fetch_log {
namespace {

// Fields of form and JSON bodies whose values are secrets: tokens, codes, passwords.
constexpr std::array<std::string_view, 11> kSecretFields = {
    "access_token", "refresh_token", "id_token", "token",        "client_secret", "code",
    "code_verifier", "password",     "Passwd",   "assertion",    "subject_token"};

bool isSecretField(std::string_view name) {
  return std::any_of(kSecretFields.begin(), kSecretFields.end(),
                     [&](std::string_view secret) { return platform::equalsIgnoringCase(secret, name); });
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Replaces the string values of secret fields in a JSON value, at any depth (a numeric error
// "code" stays readable).
void cutJsonSecrets(const platform::json::Value& value) {
  if (const auto& object = value.object()) {
    std::vector<std::string> cut;
    for (const auto& [key, member] : *object) {
      if (isSecretField(key) && member.isString())
        cut.push_back(key);
      else
        cutJsonSecrets(member);
    }
    for (auto& key : cut) object->set(std::move(key), kSnip);
  } else if (const auto& array = value.array()) {
    for (const auto& element : *array) cutJsonSecrets(element);
  }
}

// A header value with its secret part cut: credentials keep only their scheme, cookies nothing.
std::string cutHeaderValue(std::string_view name, const std::string& value) {
  if (platform::equalsIgnoringCase(name, "Authorization") || platform::equalsIgnoringCase(name, "Proxy-Authorization")) {
    auto blank = value.find(' ');
    // "ZantorLogin auth=..." keeps its parameter name, as people expect to see which login it was.
    if (startsWith(value, "ZantorLogin auth=")) return std::string("ZantorLogin auth=") + kSnip;
    return blank == std::string::npos ? std::string(kSnip) : value.substr(0, blank + 1) + kSnip;
  }
  if (platform::equalsIgnoringCase(name, "Cookie") || platform::equalsIgnoringCase(name, "Set-Cookie")) return kSnip;
  return value;
}

}  // namespace

std::optional<std::string> snipSubstringOfString(const std::optional<std::string>& text, std::string_view start,
                                                 std::string_view end) {
  if (!text) return std::nullopt;
  auto found = text->find(start);
  if (found == std::string::npos) return text;
  std::size_t from = found + start.size();
  std::size_t to = text->find(end, from);
  if (to == std::string::npos) to = text->size();
  return text->substr(0, from) + kSnip + text->substr(to);
}

std::string headersStringForDictionary(const platform::HttpHeaderFields& headers) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& field : headers.fields()) {
    std::string joined;
    field.forEachValue([&](const std::string& value) {
      if (!joined.empty()) joined += ", ";
      joined += value;
    });
    lines.emplace_back(field.name, cutHeaderValue(field.name, joined));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& [name, value] : lines) out += "  " + name + ": " + value + "\n";
  return out;
}

std::string cutFormSecrets(std::string text) {
  std::size_t position = 0;
  while (position < text.size()) {
    // A field starts at the text's start or after '&', '?' or a line break.
    std::size_t nameEnd = text.find('=', position);
    if (nameEnd == std::string::npos) break;
    std::size_t nameStart = nameEnd;
    while (nameStart > position && text[nameStart - 1] != '&' && text[nameStart - 1] != '?' &&
           text[nameStart - 1] != '\n' && text[nameStart - 1] != '\r' && text[nameStart - 1] != ' ')
      --nameStart;
    std::size_t valueStart = nameEnd + 1;
    std::size_t valueEnd = text.find_first_of("&\r\n", valueStart);
    if (valueEnd == std::string::npos) valueEnd = text.size();
    bool atFieldStart = nameStart == 0 || std::string_view("&?\r\n ").find(text[nameStart - 1]) != std::string_view::npos;
    if (atFieldStart && isSecretField(std::string_view(text).substr(nameStart, nameEnd - nameStart))) {
      text.replace(valueStart, valueEnd - valueStart, kSnip);
      valueEnd = valueStart + std::string_view(kSnip).size();
    }
    position = valueEnd;
  }
  return text;
}

std::optional<std::string> formattedStringFromData(const platform::Bytes* data, std::string_view contentType,
                                                   std::optional<platform::json::Value>* json) {
  if (!data || data->empty()) return std::nullopt;
  std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
  if (startsWithIgnoringCase(contentType, "application/json") && bytes.size() >= 6) {
    auto parsed = platform::json::parse(bytes);
    if (parsed) {
      if (json) *json = *parsed;
      cutJsonSecrets(*parsed);
      platform::json::WriteOptions options;
      options.prettyPrinted = true;
      auto written = platform::json::write(*parsed, options);
      if (written) return std::move(*written);
    }
  }
  if (!platform::isValidUtf8(bytes)) return std::nullopt;
  // A form or other text body: its secret fields are cut too.
  return cutFormSecrets(std::string(bytes));
}

std::optional<std::string> stringFromStreamData(const platform::Bytes* data, std::string_view contentType) {
  if (!data || data->empty()) return std::nullopt;
  if (auto formatted = formattedStringFromData(data, contentType)) return formatted;
  std::string sanitized(data->begin(), data->end());
  for (char& c : sanitized) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || byte >= 128) c = '_';
  }
  auto lineEnd = sanitized.find("\r\n");
  std::string firstLine = sanitized.substr(0, lineEnd);
  if (!startsWith(firstLine, "--") || firstLine.size() <= 2) return "<<" + std::to_string(data->size()) + " bytes>>";

  std::string out;
  std::size_t position = 0;
  bool first = true;
  while (true) {
    std::size_t next = sanitized.find(firstLine, position);
    std::size_t end = next == std::string::npos ? sanitized.size() : next;
    if (!first) out += firstLine;
    first = false;
    std::string_view raw(reinterpret_cast<const char*>(data->data()) + position, end - position);
    if (platform::isValidUtf8(raw)) {
      out += cutFormSecrets(std::string(raw));
    } else {
      std::string_view piece = std::string_view(sanitized).substr(position, end - position);
      auto blank = piece.find("\r\n\r\n");
      std::string_view headers = blank == std::string_view::npos ? piece : piece.substr(0, blank);
      std::size_t remaining = blank == std::string_view::npos ? 0 : piece.size() - blank - 4;
      out += "\r" + std::string(headers) + "\r<<" + std::to_string(remaining) + " bytes>>\r";
    }
    if (next == std::string::npos) break;
    position = next + firstLine.size();
  }
  return out;
}

}  // namespace nfk_fetch_log
