/*
 * Folds text for comparison. fold() converts UTF-8 to an ICU string, optionally drops diacritics
 * by decomposing to NFD and removing non-spacing marks, optionally applies Unicode case folding,
 * and returns UTF-8. registerSqlFunction exposes the same folding to a SQLite connection as
 * vell_fold(text, flags), so SQL folds column values exactly as C++ folds its arguments.
 */
#include "platform/store/internal/text_folding.h"

#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform::text_folding {

std::string fold(std::string_view text, int flags) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // If the NFD instance or the normalisation fails, the diacritics are left in place. "é"
  // decomposes to "e" plus U+0301, and dropping the mark leaves "e".
  if (flags & kDiacriticInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
      auto decomposed = nfd->normalize(unicode, status);
      if (U_SUCCESS(status)) {
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length();) {
          const UChar32 c = decomposed.char32At(i);
          if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
          // A code point outside the BMP takes two UTF-16 units, so the step is 1 or 2.
          i += U16_LENGTH(c);
        }
        unicode = std::move(stripped);
      }
    }
  }
  // Case folding runs after stripping, so both flags together fold "É" to "e".
  if (flags & kCaseInsensitive) unicode.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

namespace {

void sqlFold(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // A wrong argument count or a NULL text yields SQL NULL, so NULL columns stay NULL instead of
  // folding to "".
  if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int size = sqlite3_value_bytes(argv[0]);
  if (!bytes) {
    sqlite3_result_null(context);
    return;
  }
  // The second argument is read as the integer flags. SQLITE_TRANSIENT makes SQLite copy the
  // result before folded is destroyed.
  const auto folded = fold(std::string_view(bytes, static_cast<std::size_t>(size)), sqlite3_value_int(argv[1]));
  sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

// Answers false when registration fails. SQLITE_DETERMINISTIC tells SQLite that equal inputs
// always give equal results.
bool registerSqlFunction(sqlite3* db) {
  return sqlite3_create_function_v2(db, "vell_fold", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, sqlFold, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace platform::text_folding
