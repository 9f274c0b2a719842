// Form text: name=value pairs joined by "&", each side percent-encoded, as OAuth 2 token answers
// and the shared sign-in keychain items carry them.
//
// Writing sorts the pairs by name, case-insensitively (names that differ only in case keep their
// byte order), so that equal dictionaries give equal texts; every byte outside the unreserved set of
// RFC 3986 is percent-encoded. Reading takes any order; a pair that is not valid percent-encoding is
// skipped and the rest still counts. Pure functions, any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using FormFields = std::map<std::string, std::string>;

std::string formText(const FormFields& fields);
// Reads every pair; never fails (bad pairs are skipped).
FormFields formFields(std::string_view text);

// One name or value: the unreserved bytes as they are, every other byte as %XX; and back (nothing
// when the text is not valid percent-encoding; the empty text reads as itself).
std::string formEncoded(std::string_view text);
std::optional<std::string> formDecoded(std::string_view text);

}  // namespace platform
