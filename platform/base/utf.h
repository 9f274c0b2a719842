// UTF-8 and UTF-16 text helpers: conversion, lengths and cuts counted in UTF-16 code units (the
// platform's notion of a string's length), case folding and case mapping (ICU), and trimming of
// white space.
//
// Every function accepts any bytes: an invalid or truncated UTF-8 sequence counts as one U+FFFD
// (one UTF-16 code unit) per maximal ill-formed subpart, as the Unicode standard recommends, and an
// unpaired surrogate in UTF-16 text becomes U+FFFD when converted.
#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at `offset` and moves `offset` past it. An ill-formed sequence
// yields U+FFFD and moves past its maximal subpart (at least one byte). `offset` must be below the
// text's size.
char32_t decodeUtf8(std::string_view text, std::size_t& offset);

// Appends the UTF-8 form of a code point; a surrogate or a value above U+10FFFF appends U+FFFD.
void appendUtf8(std::string& out, char32_t codePoint);

// The length of the well-formed UTF-8 sequence at the start of `text` (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0 when it does not start with one.
std::size_t validUtf8SequenceLength(std::string_view text);

// Whether all of `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The number of UTF-16 code units of the text (the size of utf8ToUtf16(text)).
std::size_t utf16Length(std::string_view text);

// The byte offset in `text` of the UTF-16 offset `utf16Offset`. An offset inside a surrogate pair
// moves back before the pair; an offset past the end gives the text's size.
std::size_t utf8IndexOfUtf16Offset(std::string_view text, std::size_t utf16Offset);

// The text cut to at most `maxUnits` UTF-16 code units, never inside a surrogate pair: a cut that
// would split a pair moves back before it.
std::string utf16Prefix(std::string_view text, std::size_t maxUnits);
std::u16string_view utf16Prefix(std::u16string_view text, std::size_t maxUnits);

// The text cut to at most `maxUnits` UTF-16 code units where a reader sees a cut: at the end of a
// user-perceived character (a grapheme cluster: a letter with its accents, an emoji sequence), so
// never inside a surrogate pair either. Only a single character longer than `maxUnits` is cut
// inside, between its code points. Reads no further into the text than the cut.
std::string composedCharacterPrefix(std::string_view text, std::size_t maxUnits);

// The UTF-16 range [location, location + length) of the text, clamped to the text. Both ends move
// back before a surrogate pair they would split, so the range never holds half a pair.
std::string utf16Substring(std::string_view text, std::size_t location, std::size_t length);
std::u16string_view utf16Substring(std::u16string_view text, std::size_t location, std::size_t length);

// Unicode full case folding (ICU, default mappings): "Straße" and "STRASSE" fold to "strasse".
std::string foldedCase(std::string_view text);

// Compares the case-folded texts in code point order.
std::weak_ordering caseInsensitiveCompare(std::string_view a, std::string_view b);
bool caseInsensitiveEqual(std::string_view a, std::string_view b);

// Upper and lower case in the root locale (no language-specific rules such as Turkish dotted i).
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);

// Upper case and title case in the user's current locale (ICU's default: LC_ALL, LC_MESSAGES or
// LANG), as labels and buttons show titles: a Turkish locale upper-cases "i" to "İ". Title case
// puts each word's first letter in title case and the rest in lower case.
std::string uppercasedInCurrentLocale(std::string_view text);
std::string capitalizedInCurrentLocale(std::string_view text);

// Unicode white space: the space separators, tab, line feed, vertical tab, form feed, carriage
// return, U+0085 and the line and paragraph separators.
bool isWhitespaceOrNewline(char32_t codePoint);

// The text without the white space and newlines at its start and end.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

}  // namespace platform
