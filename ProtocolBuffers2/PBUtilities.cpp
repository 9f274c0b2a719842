#include "ProtocolBuffers2/PBUtilities.h"

namespace {

// The escape of one of the six characters both quoting forms escape, or null.
const char* escapeFor(std::uint8_t c) {
  switch (c) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '\'': return "\\'";
    case '\\': return "\\\\";
    default: return nullptr;
  }
}

}  // namespace

const std::shared_ptr<PBData>& PBEmptyNSData() {
  static const std::shared_ptr<PBData> empty = std::make_shared<PBData>(platform::Bytes{});
  return empty;
}

const std::shared_ptr<PBString>& PBEmptyString() {
  static const std::shared_ptr<PBString> empty = std::make_shared<PBString>(std::string{});
  return empty;
}

void AppendBufferAsString(const PBData& buffer, std::string& output) {
  output += '"';
  for (std::uint8_t byte : buffer.bytes()) {
    if (const char* escape = escapeFor(byte)) {
      output += escape;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      output += static_cast<char>(byte);
    } else {
      output += '\\';
      output += static_cast<char>('0' + (byte >> 6));
      output += static_cast<char>('0' + ((byte >> 3) & 7));
      output += static_cast<char>('0' + (byte & 7));
    }
  }
  output += '"';
}

void AppendStringEscaped(std::string_view string, std::string& output) {
  output += '"';
  for (char c : string) {
    if (const char* escape = escapeFor(static_cast<std::uint8_t>(c))) {
      output += escape;
    } else {
      output += c;
    }
  }
  output += '"';
}
