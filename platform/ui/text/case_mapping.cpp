// Locale-aware case mapping through ICU.
#include "platform/ui/text/case_mapping.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/base/icu_support.h"

namespace platform::ui {

std::string uppercasedInCurrentLocale(std::string_view text) {
  icu::UnicodeString unicode = icu_support::toICU(text);
  unicode.toUpper(icu::Locale::getDefault());
  return icu_support::fromICU(unicode);
}

std::string capitalizedInCurrentLocale(std::string_view text) {
  icu::UnicodeString unicode = icu_support::toICU(text);
  // A null break iterator: ICU's word breaks for the locale.
  unicode.toTitle(nullptr, icu::Locale::getDefault());
  return icu_support::fromICU(unicode);
}

}  // namespace platform::ui
