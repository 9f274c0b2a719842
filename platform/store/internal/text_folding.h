// Case and diacritic folding for the [c] and [d] comparisons, the same in memory and in SQL (as the
// SQL function vell_fold). Internal to the store.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace platform::text_folding {

// Flags of vell_fold.
inline constexpr int kCaseInsensitive = 1;
inline constexpr int kDiacriticInsensitive = 2;

// With kDiacriticInsensitive: canonical decomposition without the combining marks; with
// kCaseInsensitive: Unicode full case folding. Ill-formed UTF-8 becomes U+FFFD.
std::string fold(std::string_view text, int flags);

// Registers vell_fold(text, flags) on a connection; NULL gives NULL.
bool registerSqlFunction(sqlite3* db);

}  // namespace platform::text_folding
