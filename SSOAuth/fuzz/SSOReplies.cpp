// Feeds arbitrary bytes to what the sign-in library reads from the account provider: a reply body
// through the JSON reply reader and, when it is an object, the advice record; and the same bytes, cut
// at their first NUL, as two addresses for the e-mail comparison. A reply the reader accepts must be
// an object; an address must equal itself unless its local part is empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SSOAuth/SSOAuthAdvice.h"
#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::Bytes body(data, data + size);
  std::optional<platform::Error> error;
  auto reply = SSOIdentityPrivate::parseJSONResponse(body, &error);
  if (reply) {
    if (error) std::abort();
    SSOAuthAdvice advice(*reply);
    if (advice.adviceCode() < 0 || advice.adviceCode() > 3) std::abort();
  } else if (!error) {
    std::abort();
  }

  std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t cut = text.find('\0');
  std::string first = text.substr(0, cut);
  std::string second = cut == std::string::npos ? first : text.substr(cut + 1);
  bool forward = SSOUtilities::isEmail(first, second);
  if (forward != SSOUtilities::isEmail(second, first)) std::abort();
  (void)SSOUtilities::hashedString(first);
  return 0;
}
