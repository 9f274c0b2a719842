// Comparison of texts as people expect them sorted in their language: ICU collation in the
// process's current locale (from LC_ALL, LC_MESSAGES or LANG; the root locale's rules where that is
// the POSIX locale, whose code point order would make case count), ignoring letter case.
#pragma once

#include <compare>
#include <string_view>

namespace platform {

// Orders two texts by the current locale's collation rules at secondary strength: letters and
// their accents count, letter case does not ("alpha" and "Alpha" are equivalent, "Beta" follows
// both). Ill-formed UTF-8 compares as U+FFFD. When ICU has no collator for the locale, the texts
// compare by their case folding (utf.h's caseInsensitiveCompare).
std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

}  // namespace platform
