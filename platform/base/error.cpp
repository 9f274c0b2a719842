/*
 * Builds Error's text forms from its user-info dictionary. The localized description, failing URL
 * and underlying error are read from the well-known keys, with a fallback or nothing when they are
 * absent. description puts these together with a rendering of each user-info entry.
 */
#include "platform/base/error.h"

#include <sstream>

namespace platform {

Error::Error(std::string domain, std::int64_t code, InfoDictionary userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

Error Error::withDescription(std::string domain, std::int64_t code, std::string description) {
  InfoDictionary info;
  info[kLocalizedDescriptionKey] = std::move(description);
  return Error(std::move(domain), code, std::move(info));
}

std::string Error::localizedDescription() const {
  // Example fallback: domain "D" with code 4 gives "The operation couldn't be completed. (D error
  // 4.)".
  if (auto* text = infoValue<std::string>(userInfo_, kLocalizedDescriptionKey)) return *text;
  return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::optional<std::string> Error::failingURLString() const {
  if (auto* text = infoValue<std::string>(userInfo_, kFailingURLStringKey)) return *text;
  return std::nullopt;
}

const Error* Error::underlyingError() const { return infoValue<Error>(userInfo_, kUnderlyingErrorKey); }

namespace {

// Tries each known type in turn. std::any_cast needs the exact stored type, so int64 and int are
// tried separately. A bool prints as 1 or 0, and any other type shows as its
// implementation-defined type name in angle brackets.
std::string describeValue(const std::any& value) {
  if (auto* s = std::any_cast<std::string>(&value)) return *s;
  if (auto* e = std::any_cast<Error>(&value)) return e->description();
  if (auto* i = std::any_cast<std::int64_t>(&value)) return std::to_string(*i);
  if (auto* i = std::any_cast<int>(&value)) return std::to_string(*i);
  if (auto* d = std::any_cast<double>(&value)) {
    std::ostringstream out;
    out << *d;
    return out.str();
  }
  if (auto* b = std::any_cast<bool>(&value)) return *b ? "1" : "0";
  return "<" + std::string(value.type().name()) + ">";
}

}  // namespace

std::string Error::description() const {
  std::string text = "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" +
                     localizedDescription() + "\"";
  // An empty dictionary omits the UserInfo part entirely. Entries appear in the dictionary's own
  // iteration order, separated by ", ".
  if (!userInfo_.empty()) {
    text += " UserInfo={";
    bool first = true;
    for (const auto& [key, value] : userInfo_) {
      if (!first) text += ", ";
      first = false;
      text += key + "=" + describeValue(value);
    }
    text += "}";
  }
  return text;
}

}  // namespace platform
