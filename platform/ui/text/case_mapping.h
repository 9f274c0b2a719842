// Upper-casing and capitalising in the user's current locale (Turkish "i" becomes "İ" under a
// Turkish locale), as labels and buttons show titles.
//
// Plain functions, any thread. The locale is ICU's default: LC_ALL, LC_MESSAGES or LANG.
#pragma once

#include <string>
#include <string_view>

namespace platform::ui {

std::string uppercasedInCurrentLocale(std::string_view text);
// Each word's first letter in title case and the rest in lower case.
std::string capitalizedInCurrentLocale(std::string_view text);

}  // namespace platform::ui
