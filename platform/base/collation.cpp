#include "platform/base/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/internal/icu_support.h"
#include "platform/base/utf.h"

namespace platform {
namespace {

// One collator per locale name, made on first use. ICU's collators may be shared between threads
// for comparing once they are set up.
const icu::Collator* caseInsensitiveCollator() {
  static std::mutex mutex;
  // Never destroyed: fetches on worker threads still compare while the program exits.
  static auto& collators = *new std::map<std::string, std::unique_ptr<icu::Collator>>;
  // The POSIX locale (ICU's default when LANG is unset or "C") collates in code point order, where
  // letter case always counts; such a process sorts by the root locale's rules instead.
  const icu::Locale& current = icu::Locale::getDefault();
  const icu::Locale& locale = std::string_view(current.getVariant()) == "POSIX" ? icu::Locale::getRoot() : current;
  const std::string name = locale.getName();
  std::lock_guard lock(mutex);
  auto it = collators.find(name);
  if (it == collators.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) collator.reset();
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    it = collators.emplace(name, std::move(collator)).first;
  }
  return it->second.get();
}

}  // namespace

std::weak_ordering localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  const icu::Collator* collator = caseInsensitiveCollator();
  if (!collator) return caseInsensitiveCompare(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collator->compare(icu_support::toICU(a), icu_support::toICU(b), status);
  if (U_FAILURE(status)) return caseInsensitiveCompare(a, b);
  if (result == UCOL_LESS) return std::weak_ordering::less;
  if (result == UCOL_GREATER) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

}  // namespace platform
