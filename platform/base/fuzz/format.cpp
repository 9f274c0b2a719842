// Fuzzes the format parser and engine: the input is a format (from a strings table, say), applied
// to a fixed set of arguments of every kind, checked against reference formats, and its part after
// the first line feed is checked against its first part.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/format.h"

namespace {

struct Sample {
  std::string description() const { return "Sample"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto sample = std::make_shared<Sample>();
  const char* nullText = nullptr;
  const std::optional<int> none;

  (void)platform::format(text);
  (void)platform::format(text, "text");
  (void)platform::format(text, 42);
  (void)platform::format(text, 2.5);
  (void)platform::format(text, -7, 3);
  (void)platform::format(text, std::string("\xF0\x9F\x98\x80"), 12, 0.25, nullText, sample, static_cast<const void*>(data), nullptr,
                         none, std::int64_t{-1}, 'c', true);
  (void)platform::formatCompatible(text, "%@ has %d notes");
  (void)platform::formatCompatible("%2$@ %1$d", text);
  (void)platform::formatWithFallback(text, "Hello %@ %d", "Ann", 3);

  const std::size_t split = text.find('\n');
  if (split != std::string_view::npos)
    (void)platform::formatCompatible(text.substr(split + 1), text.substr(0, split));
  return 0;
}
