// Fuzzes what the event-log queue reads from files another run wrote: a queue file's records (the
// whole ones are found and each is parsed as a LogEvent) and a context file (unarchived with the
// context class only).
#include <cstddef>
#include <cstdint>
#include <span>

#include "ProtocolBuffers2/PBData.h"
#include "event_log.pb.h"
#include "metrics/ZVLLogRequestContext.h"
#include "metrics/internal/ZVLFellwoodFiles.h"
#include "platform/base/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const std::size_t whole = ZVLWholeRecordsLength(file);
  if (whole > size) __builtin_trap();
  // Walk the whole records as the service would.
  std::size_t position = 0;
  while (position < whole) {
    std::uint64_t length = 0;
    int shift = 0;
    while (true) {
      const std::uint8_t byte = file[position++];
      length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      shift += 7;
      if ((byte & 0x80) == 0) break;
    }
    if (length > whole - position) __builtin_trap();
    std::optional<platform::Error> error;
    auto event = LogEvent::parseFromData(
        PBData::dataWithBytes(file.subspan(position, static_cast<std::size_t>(length))), error);
    if (event) (void)event->description();
    position += static_cast<std::size_t>(length);
  }

  ZVLLogRequestContext::registerArchivableClass();
  auto root = platform::unarchivedObject(file, {ZVLLogRequestContext::kClassName});
  if (root.ok()) {
    if (auto context = root.value().as<ZVLLogRequestContext>()) (void)context->hashForFilePath();
  }
  return 0;
}
