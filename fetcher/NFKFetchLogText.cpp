// Texts of the fetch log: bodies and headers as people read them, with every secret cut out.
#include "fetcher/internal/NFKFetchLogCore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/base/json_reader.h"
#include "platform/base/json_writer.h"
#include "platform/base/percent_encoding.h"
#include "platform/base/utf.h"

namespace nfk_fetch_log {
namespace {

// Whether a field, header or query parameter name says its value is a secret: a token, key,
// secret, password, credential, session, signature, login value or code. Judged by meaning, not by
// an exact list: the name is percent-decoded ("refresh%5Ftoken") and split into words at '_', '-',
// '.', blanks and lower-to-upper case changes ("refreshToken", "X-Api-Key"); a name written as one
// word ("accesstoken", "CLIENTSECRET", "PassWord") is judged by how it ends.
bool isSecretField(std::string_view rawName) {
  std::string name(rawName);
  if (name.find('%') != std::string::npos) {
    if (auto decoded = platform::removingPercentEncoding(name)) name = *decoded;
  }
  // Names about a secret that hold none.
  static constexpr std::array<std::string_view, 3> kPlainNames = {"token_type", "tokenType", "key_type"};
  for (auto plain : kPlainNames)
    if (platform::equalsIgnoringCase(name, plain)) return false;
  static constexpr std::array<std::string_view, 6> kWholeNames = {"code", "sid", "lsid", "pwd", "pin", "otp"};
  for (auto whole : kWholeNames)
    if (platform::equalsIgnoringCase(name, whole)) return true;
  static constexpr std::array<std::string_view, 21> kSecretWords = {
      "token",     "tokens", "secret",        "secrets", "password", "passwd",      "pass",
      "key",       "apikey", "cookie",        "cookie2", "credential", "credentials", "assertion",
      "verifier",  "signature", "sig",        "authorization", "auth", "session",   "sessionid"};
  // Endings of a name written without separators.
  static constexpr std::array<std::string_view, 8> kSecretEndings = {
      "token", "tokens", "secret", "secrets", "password", "passwd", "apikey", "sessionid"};
  auto isSecretWord = [](std::string_view word) {
    for (auto secret : kSecretWords)
      if (platform::equalsIgnoringCase(word, secret)) return true;
    return false;
  };
  std::string word;
  std::string joined;  // the name's letters and digits, lowercase
  for (std::size_t i = 0; i <= name.size(); ++i) {
    const char c = i < name.size() ? name[i] : '\0';
    const bool separator = c == '\0' || c == '_' || c == '-' || c == '.' || c == ' ' || c == '[' || c == ']';
    const bool caseChange = !separator && std::isupper(static_cast<unsigned char>(c)) && i > 0 &&
                            std::islower(static_cast<unsigned char>(name[i - 1]));
    if (separator || caseChange) {
      if (!word.empty() && isSecretWord(word)) return true;
      word.clear();
    }
    if (!separator) {
      word += c;
      joined += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  for (auto ending : kSecretEndings)
    if (joined.ends_with(ending)) return true;
  return false;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Replaces the values of secret fields in a JSON value, at any depth and whatever the value's type
// (a string, an object of token parts, a number); only a numeric error "code" stays readable.
void cutJsonSecrets(const platform::json::Value& value) {
  if (const auto& object = value.object()) {
    std::vector<std::string> cut;
    for (const auto& [key, member] : *object) {
      const bool numericCode = platform::equalsIgnoringCase(key, "code") && member.isNumber();
      if (isSecretField(key) && !numericCode && !member.isNull() && !member.isBool())
        cut.push_back(key);
      else
        cutJsonSecrets(member);
    }
    for (auto& key : cut) object->set(std::move(key), kSnip);
  } else if (const auto& array = value.array()) {
    for (const auto& element : *array) cutJsonSecrets(element);
  }
}

// The end of the JSON value that starts at `from` (a string, an object or array with everything
// nested in it, or a bare word), or the text's end when it does not close.
std::size_t endOfJsonValue(std::string_view text, std::size_t from) {
  if (from >= text.size()) return text.size();
  if (text[from] == '"') {
    for (std::size_t i = from + 1; i < text.size(); ++i) {
      if (text[i] == '\\') ++i;
      else if (text[i] == '"') return i + 1;
    }
    return text.size();
  }
  if (text[from] == '{' || text[from] == '[') {
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = endOfJsonValue(text, i) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return text.size();
  }
  std::size_t end = text.find_first_of(",}]\r\n", from);
  return end == std::string_view::npos ? text.size() : end;
}

// A JSON string's text (without its quotes) with its escapes read ("refresh\u005ftoken" is
// "refresh_token"), for judging a name; an escape that does not read stays as written.
std::string jsonNameText(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return std::string(raw);
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out += raw[i];
      continue;
    }
    const char kind = raw[++i];
    if (kind == 'u' && i + 4 < raw.size()) {
      unsigned code = 0;
      bool hex = true;
      for (std::size_t k = 1; k <= 4 && hex; ++k) {
        const char c = raw[i + k];
        hex = std::isxdigit(static_cast<unsigned char>(c)) != 0;
        code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                     ? c - '0'
                                                     : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
      }
      if (hex) {
        // Names that matter here are ASCII; other characters only need to stay other.
        out += code < 0x80 ? static_cast<char>(code) : '?';
        i += 4;
        continue;
      }
    }
    out += kind == 'u' ? std::string("\\u") : std::string(1, kind);
  }
  return out;
}

// Cuts `"name": value` pairs with a secret name anywhere in a text: JSON that does not parse as a
// whole (cut short, or inside a multipart part or an HTTP message of a batch).
std::string cutJsonLikeSecrets(std::string text) {
  std::size_t position = 0;
  while ((position = text.find('"', position)) != std::string::npos) {
    std::size_t nameEnd = endOfJsonValue(text, position);
    if (nameEnd >= text.size() || text[nameEnd - 1] != '"') break;
    const std::string name = jsonNameText(std::string_view(text).substr(position + 1, nameEnd - position - 2));
    std::size_t colon = text.find_first_not_of(" \t\r\n", nameEnd);
    if (colon == std::string::npos || text[colon] != ':') {
      position = nameEnd;
      continue;
    }
    std::size_t valueStart = text.find_first_not_of(" \t\r\n", colon + 1);
    if (valueStart == std::string::npos) break;
    std::size_t valueEnd = endOfJsonValue(text, valueStart);
    const bool numericCode = platform::equalsIgnoringCase(name, "code") && text[valueStart] != '"' &&
                             text[valueStart] != '{' && text[valueStart] != '[';
    const std::string_view value = std::string_view(text).substr(valueStart, valueEnd - valueStart);
    if (isSecretField(name) && !numericCode && value != "null" && value != "true" && value != "false") {
      const std::string replacement = std::string("\"") + kSnip + "\"";
      text.replace(valueStart, valueEnd - valueStart, replacement);
      position = valueStart + replacement.size();
    } else {
      // Nested objects are searched too: continue right after the name.
      position = nameEnd;
    }
  }
  return text;
}

// The value of `parameter` ("name") in a MIME header line, unquoted.
std::optional<std::string> headerParameter(std::string_view line, std::string_view parameter) {
  std::size_t at = 0;
  while ((at = line.find(parameter, at)) != std::string_view::npos) {
    const bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == ';' || line[at - 1] == '\t';
    std::size_t equals = at + parameter.size();
    if (starts && equals < line.size() && line[equals] == '=') {
      std::size_t from = equals + 1;
      if (from < line.size() && line[from] == '"') {
        std::size_t close = line.find('"', from + 1);
        return std::string(line.substr(from + 1, (close == std::string_view::npos ? line.size() : close) - from - 1));
      }
      std::size_t close = line.find_first_of("; \t\r\n", from);
      return std::string(line.substr(from, (close == std::string_view::npos ? line.size() : close) - from));
    }
    at = equals;
  }
  return std::nullopt;
}

// A header value with its secret part cut: credentials keep only their scheme; cookies and any
// header whose name says key, token, secret or auth lose all of it.
std::string cutHeaderValue(std::string_view name, const std::string& value) {
  if (platform::equalsIgnoringCase(name, "Authorization") || platform::equalsIgnoringCase(name, "Proxy-Authorization")) {
    auto blank = value.find(' ');
    // "ZantorLogin auth=..." keeps its parameter name, as people expect to see which login it was.
    if (startsWith(value, "ZantorLogin auth=")) return std::string("ZantorLogin auth=") + kSnip;
    return blank == std::string::npos ? std::string(kSnip) : value.substr(0, blank + 1) + kSnip;
  }
  if (platform::equalsIgnoringCase(name, "Set-Cookie") || isSecretField(name)) return kSnip;
  // Headers that carry a URL: a redirect's target can hold a code or token in its query or
  // fragment, and any of them a password in its user part.
  static constexpr std::array<std::string_view, 4> kURLHeaders = {"Location", "Content-Location", "Referer",
                                                                  "Refresh"};
  for (auto urlHeader : kURLHeaders)
    if (platform::equalsIgnoringCase(name, urlHeader)) return cutURLSecrets(value);
  // "X-Goog-AuthUser" and the like: any name with "auth" in it, except the challenge headers.
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("auth") != std::string::npos && !lower.ends_with("-authenticate")) return kSnip;
  return value;
}

// Header lines ("Name: value") of a part or an embedded message, each value cut by its name.
std::string cutHeaderLines(std::string_view headers) {
  std::string out;
  std::size_t position = 0;
  while (position <= headers.size()) {
    std::size_t end = headers.find('\n', position);
    std::string_view line = headers.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0 && line.find(' ') > colon) {
      std::string_view name = line.substr(0, colon);
      std::string_view rest = line.substr(colon + 1);
      bool carriageReturn = !rest.empty() && rest.back() == '\r';
      if (carriageReturn) rest.remove_suffix(1);
      std::string value(rest.substr(rest.find_first_not_of(' ') == std::string_view::npos ? rest.size()
                                                                                          : rest.find_first_not_of(' ')));
      out += std::string(name) + ": " + cutHeaderValue(name, value) + (carriageReturn ? "\r" : "");
    } else {
      out += line;
    }
    if (end == std::string_view::npos) break;
    out += '\n';
    position = end + 1;
  }
  return out;
}

bool isHeaderLine(std::string_view line) {
  if (startsWith(line, "HTTP/")) return true;
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// Any text body or part, whatever its declared type: JSON pairs and form fields with a secret name
// are cut; a part or message with headers has its header values cut by name, and its whole body
// cut when a form-data header names a secret field ("password").
std::string cutTextSecrets(std::string_view text) {
  // A part begins with the line break after its boundary line: kept as it is.
  std::size_t lead = 0;
  while (lead < text.size() && (text[lead] == '\r' || text[lead] == '\n')) ++lead;
  std::string out(text.substr(0, lead));
  std::string_view rest = text.substr(lead);
  if (!isHeaderLine(rest.substr(0, rest.find_first_of("\r\n")))) {
    return out + cutFormSecrets(cutJsonLikeSecrets(std::string(rest)));
  }
  std::size_t blank = rest.find("\r\n\r\n");
  std::size_t separator = 4;
  if (blank == std::string_view::npos) {
    blank = rest.find("\n\n");
    separator = 2;
  }
  if (blank == std::string_view::npos) return out + cutHeaderLines(rest);
  std::string_view head = rest.substr(0, blank);
  std::string_view body = rest.substr(blank + separator);
  bool secretPart = false;
  for (std::size_t at = 0; at < head.size();) {
    std::size_t end = head.find('\n', at);
    std::string_view line = head.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (startsWithIgnoringCase(line, "Content-Disposition:")) {
      auto name = headerParameter(line, "name");
      secretPart |= name && isSecretField(*name);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  out += cutHeaderLines(head);
  out += rest.substr(blank, separator);
  // A secret part's value goes whole, keeping the line break before the next boundary.
  out += secretPart ? std::string(kSnip) + (body.ends_with("\r\n") ? "\r\n" : "") : cutTextSecrets(body);
  return out;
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
  // JSON is found by its shape as well as by its declared type: token answers come as text/plain
  // or text/javascript too.
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  const bool looksLikeJson = first != std::string_view::npos && (bytes[first] == '{' || bytes[first] == '[');
  if ((startsWithIgnoringCase(contentType, "application/json") && bytes.size() >= 6) || looksLikeJson) {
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
  // A multipart body is cut part by part.
  if (startsWith(bytes, "--")) {
    std::size_t lineEnd = bytes.find("\r\n");
    std::string_view boundary = bytes.substr(0, lineEnd);
    if (lineEnd != std::string_view::npos && boundary.size() > 2) {
      std::string out;
      std::size_t position = 0;
      while (true) {
        std::size_t next = bytes.find(boundary, position);
        std::size_t end = next == std::string_view::npos ? bytes.size() : next;
        out += cutTextSecrets(bytes.substr(position, end - position));
        if (next == std::string_view::npos) break;
        out += boundary;
        position = next + boundary.size();
      }
      return out;
    }
  }
  return cutTextSecrets(bytes);
}

std::string cutURLSecrets(std::string_view url) {
  const std::size_t hash = url.find('#');
  const std::string_view beforeFragment = url.substr(0, hash);
  std::string out = beforeFragment.find('?') == std::string_view::npos ? std::string(beforeFragment)
                                                                     : cutFormSecrets(std::string(beforeFragment));
  // A password in the user part ("https://ada:password@host/") goes; the user stays.
  if (const std::size_t authority = out.find("://"); authority != std::string::npos) {
    const std::size_t start = authority + 3;
    const std::size_t end = std::min(out.find_first_of("/?#", start), out.size());
    const std::size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
    if (at != std::string::npos && at >= start) {
      const std::size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, kSnip);
    }
  }
  if (hash != std::string_view::npos) {
    // A fragment with parameters is cut as a query: implicit grants carry tokens there.
    const std::string fragment = cutFormSecrets("?" + std::string(url.substr(hash + 1)));
    out += "#" + fragment.substr(1);
  }
  return out;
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
      out += cutTextSecrets(raw);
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
