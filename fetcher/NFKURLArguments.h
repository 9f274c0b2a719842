// Text as URL query arguments and back, and query strings from and to dictionaries. Escaping keeps
// exactly RFC 3986's unreserved characters (letters, digits, "-", ".", "_", "~") and writes every
// other UTF-8 byte as "%XX"; a blank becomes "%20", never "+".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// NFKNSStringURLArgumentsAdditions

// The text made safe as a query name or value.
std::string nfk_stringByEscapingForURLArgument(std::string_view text);
// The inverse: "+" becomes a blank, then escapes are decoded. Nothing when an escape is malformed or
// the decoded bytes are not valid UTF-8.
std::optional<std::string> nfk_stringByUnescapingFromURLArgument(std::string_view text);

// NFKNSDictionaryURLArgumentsAdditions

// "name=value" pairs, both escaped, joined with "&", in the dictionary's own order; an empty
// dictionary gives the empty text.
std::string nfk_httpArgumentsString(const std::vector<std::pair<std::string, std::string>>& dictionary);
std::string nfk_httpArgumentsString(const std::map<std::string, std::string>& dictionary);

// The pairs of a query string. Empty pieces are skipped; a piece without "=" is a name with the
// empty value; the name ends at the first "="; a name or value that does not unescape becomes the
// empty text. Of a name given more than once the first occurrence wins.
std::map<std::string, std::string> nfk_dictionaryWithHttpArgumentsString(std::string_view argumentsString);
