// The shared empty byte string and string, and the quoting of byte strings and strings for the
// text format.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ProtocolBuffers2/PBData.h"
#include "ProtocolBuffers2/PBString.h"

// The one shared empty byte string, made on first use.
const std::shared_ptr<PBData>& PBEmptyNSData();
// The one shared empty string, made on first use.
const std::shared_ptr<PBString>& PBEmptyString();

// Appends the bytes between double quotes: \t \n \r \" \' \\ escaped, other printable ASCII as
// itself, every other byte as a backslash and three octal digits.
void AppendBufferAsString(const PBData& buffer, std::string& output);
// Appends the UTF-8 string between double quotes with the same six escapes; everything else,
// other controls and non-ASCII characters included, as itself.
void AppendStringEscaped(std::string_view string, std::string& output);
