// Fuzz target: property lists (binary and XML) and strings tables read from arbitrary bytes; what is
// read is written again in both formats and read back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/property_list.h"
#include "platform/base/strings_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  auto plist = platform::readPropertyList(bytes);
  if (plist) {
    for (auto format : {platform::PropertyListFormat::Binary, platform::PropertyListFormat::Xml}) {
      auto written = platform::writePropertyList(*plist, format);
      if (written) (void)platform::readPropertyList(*written);
    }
  }
  (void)platform::parseStringsTable(bytes);
  return 0;
}
