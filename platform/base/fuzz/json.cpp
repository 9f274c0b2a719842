// Parses arbitrary bytes as JSON; whatever parses must write, in every form, to text that parses
// back to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  ParseOptions strict;
  auto strictValue = parse(text, strict);
  ParseOptions fragments;
  fragments.allowFragments = true;
  auto value = parse(text, fragments);
  // Allowing fragments only ever accepts more.
  if (strictValue.ok() && !value.ok()) std::abort();
  if (!value.ok()) return 0;
  if (strictValue.ok() && !(*strictValue == *value)) std::abort();

  for (bool pretty : {false, true})
    for (bool sorted : {false, true}) {
      WriteOptions options;
      options.prettyPrinted = pretty;
      options.sortedKeys = sorted;
      auto written = write(*value, options);
      if (!written.ok()) std::abort();
      auto again = parse(*written, fragments);
      if (!again.ok() || !(*again == *value)) std::abort();
      // Writing is stable: the re-read value writes the same text.
      auto rewritten = write(*again, options);
      if (!rewritten.ok() || *rewritten != *written) std::abort();
    }
  return 0;
}
