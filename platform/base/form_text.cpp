/*
 * Builds and reads form text through the percent-encoding helpers with the unreserved character
 * set. formText gathers pointers to the map's pairs, stable-sorts them by case-folded name and
 * joins each encoded name=value with '&'. formFields splits the text at each '&' and the first '='
 * of each piece, decodes both sides, and keeps a pair only when both decode.
 */
#include "platform/base/form_text.h"

#include <algorithm>
#include <vector>

#include "platform/base/percent_encoding.h"

namespace platform {
namespace {

// Byte order after folding ASCII letters to lower case; other bytes compare as they are.
bool asciiCaseInsensitiveLess(std::string_view a, std::string_view b) {
  // Only 'A' to 'Z' move (by 32 to 'a' to 'z'), and bytes are compared as unsigned, so a UTF-8
  // byte of 0x80 or more sorts after every ASCII letter.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

}  // namespace

std::string formEncoded(std::string_view text) { return addingPercentEncoding(text, CharacterSet::unreserved()); }

std::optional<std::string> formDecoded(std::string_view text) {
  // The empty text is answered here without calling removingPercentEncoding, so an empty name or
  // value always decodes.
  if (text.empty()) return std::string();
  return removingPercentEncoding(text);
}

std::string formText(const FormFields& fields) {
  std::vector<const FormFields::value_type*> pairs;
  pairs.reserve(fields.size());
  for (const auto& pair : fields) pairs.push_back(&pair);
  // The map already holds names in byte order, and the stable sort keeps that order among names
  // equal after folding, so "Key" stays before "key" while "b" moves after "A".
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto* a, const auto* b) { return asciiCaseInsensitiveLess(a->first, b->first); });
  std::string result;
  for (const auto* pair : pairs) {
    if (!result.empty()) result += '&';
    result += formEncoded(pair->first);
    result += '=';
    result += formEncoded(pair->second);
  }
  return result;
}

FormFields formFields(std::string_view text) {
  FormFields result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t amp = text.find('&', start);
    std::string_view piece = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    std::size_t equals = piece.find('=');
    auto key = formDecoded(piece.substr(0, equals));
    // A piece without '=' is a name with an empty value: "a&b=1" reads as a="" and b="1".
    auto value = equals == std::string_view::npos ? std::optional<std::string>(std::string())
                                                  : formDecoded(piece.substr(equals + 1));
    // Only an empty piece (from "&&" or a trailing '&') is dropped; "=x" keeps an empty name with
    // value "x". A repeated name keeps the last value read.
    if (key && value && !(key->empty() && piece.empty())) result[*key] = *value;
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return result;
}

}  // namespace platform
