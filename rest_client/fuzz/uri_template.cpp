// Fuzz target of URI template expansion: the first line is the template, the rest a JSON object
// of values. Expansion either gives a text or refuses with the named exception; expanding the same
// input twice gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/exception.h"
#include "platform/base/json.h"
#include "rest_client/templates/JRCRURITemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view templateText = input.substr(0, newline);
  auto values = platform::json::makeObject();
  if (newline != std::string_view::npos) {
    auto parsed = platform::json::parse(input.substr(newline + 1));
    if (parsed.ok() && parsed->isObject()) values = parsed->object();
  }
  std::string first;
  try {
    first = JRCRURITemplate::expandTemplate(templateText, *values);
  } catch (const platform::Exception& exception) {
    if (exception.name() != kJRCRURITemplateUnsupported) std::abort();
    return 0;
  }
  if (JRCRURITemplate::expandTemplate(templateText, *values) != first) std::abort();
  return 0;
}
