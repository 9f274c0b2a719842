// Fuzz target: keyed archives read from arbitrary bytes with a registered class like the widget's
// entries; what is read is archived again and read back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/base/keyed_archive.h"

namespace {

// Has one field of each kind the encoder writes: an optional string, an optional date, a link to
// another entry, and integer, double and bool scalars.
struct FuzzEntry {
  std::optional<std::string> name;
  std::optional<platform::Date> due;
  std::shared_ptr<FuzzEntry> next;
  std::int64_t count = 0;
  double ratio = 0;
  bool flag = false;
};

// The encoder and the decoder must use the same keys, because the round trip below reads back what
// the encoder wrote.
void registerFuzzEntry() {
  platform::registerArchivableClass<FuzzEntry>(
      "FuzzEntry",
      [](const FuzzEntry& entry, platform::KeyedEncoder& encoder) {
        encoder.encodeString(entry.name, "name");
        // Absent values are encoded as nullopt under their key.
        encoder.encodeObject(entry.due ? std::optional<platform::ArchiveObject>(*entry.due) : std::nullopt, "due");
        encoder.encodeObject(entry.next ? std::optional(platform::ArchiveObject::object(entry.next)) : std::nullopt, "next");
        encoder.encodeInt64(entry.count, "count");
        encoder.encodeDouble(entry.ratio, "ratio");
        encoder.encodeBool(entry.flag, "flag");
      },
      [](platform::KeyedDecoder& decoder) {
        auto entry = std::make_shared<FuzzEntry>();
        entry->name = decoder.decodeStringForKey("name");
        entry->due = decoder.decodeDateForKey("due");
        // The linked entry is accepted only as a FuzzEntry.
        entry->next = decoder.decodeObjectOfClass<FuzzEntry>("FuzzEntry", "next");
        // A missing or unreadable key falls back to zero or false instead of failing the entry.
        entry->count = decoder.decodeInt64ForKey("count").value_or(0);
        entry->ratio = decoder.decodeDoubleForKey("ratio").value_or(0);
        entry->flag = decoder.decodeBoolForKey("flag").value_or(false);
        (void)decoder.decodeDataForKey("data");
        (void)decoder.decodeObjectOfClasses({"NSArray", "NSDictionary", "NSString", "NSNumber"}, "extra");
        return entry;
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A function-local static runs the registration once, on the first input.
  static const bool registered = (registerFuzzEntry(), true);
  (void)registered;
  // Only the listed class names may be decoded; the root and everything inside it are limited to
  // these.
  auto root = platform::unarchivedObject(std::span<const std::uint8_t>(data, size),
                                         {"NSArray", "NSDictionary", "NSString", "NSNumber", "NSDate", "NSData", "FuzzEntry"});
  if (root) {
    // Whatever decodes is archived again, and the result is decoded with the same allowed classes.
    auto again = platform::archivedData(*root);
    if (again) (void)platform::unarchivedObject(*again, {"NSArray", "NSDictionary", "NSString", "NSNumber", "NSDate", "NSData", "FuzzEntry"});
  }
  return 0;
}
