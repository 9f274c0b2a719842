/*
 * Makes errors in the store's domain and turns an error's user information into "{key=value, ...}"
 * text, which NTRLogFetchFailure hands to the shared logger together with the error itself.
 */
#include "Source/Util/NTRError.h"

#include "fetcher/NFKLogger.h"

#include <cstdio>

namespace {

// Picks the text by the exact stored type, so an int and a std::int64_t need separate casts; a
// type not listed here gives "<value>".
std::string describe(const std::any& value) {
  if (auto* text = std::any_cast<std::string>(&value)) return *text;
  if (auto* error = std::any_cast<platform::Error>(&value)) return error->description();
  if (auto* number = std::any_cast<std::int64_t>(&value)) return std::to_string(*number);
  if (auto* number = std::any_cast<int>(&value)) return std::to_string(*number);
  if (auto* flag = std::any_cast<bool>(&value)) return *flag ? "1" : "0";
  if (auto* number = std::any_cast<double>(&value)) {
    char buffer[64];
    // %g keeps six significant digits: 1449770000.5 prints as "1.44977e+09".
    std::snprintf(buffer, sizeof buffer, "%g", *number);
    return buffer;
  }
  return "<value>";
}

}  // namespace

platform::Error NTRError(std::int64_t code, std::string message) {
  return platform::Error::withDescription(kNTRErrorDomain, code, std::move(message));
}

std::string NTRUserInfoDescription(const platform::Error& error) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : error.userInfo()) {
    if (!first) text += ", ";
    first = false;
    text += key + "=" + describe(value);
  }
  return text + "}";
}

void NTRLogFetchFailure(const char* function, const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(function, "Failed to fetch entities with error %@, %@.", error,
                                          NTRUserInfoDescription(error));
}
