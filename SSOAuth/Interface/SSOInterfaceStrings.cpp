/*
 * Formats an id's text with one argument, falling back to the English text, and to the bare
 * argument for out-of-range ids or failed formats.
 */
#include "SSOAuth/Interface/SSOInterfaceStrings.h"

#include "platform/base/format.h"

std::string SSOLocalizedFormat(std::int32_t stringID, const std::string& argument) {
  if (auto text = platform::format(SSOLocalizedString(stringID), argument)) return *text;
  if (stringID < 0 || static_cast<std::size_t>(stringID) >= kSSOAuthEnglishStrings.size()) return argument;
  return platform::format(kSSOAuthEnglishStrings[static_cast<std::size_t>(stringID)], argument).value_or(argument);
}
