// The text format: a message as readable text, one value per line, nested messages indented by
// two blanks per level. Written only, never read back; numbers are formatted the same way
// whatever the process locale is.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PBExtensionField;
class PBExtensionRange;
class PBGeneratedMessage;

// The message's text format, every line starting with `indent`; none for no message.
std::optional<std::string> PBTextFormatForMessage(const PBGeneratedMessage* message, const std::string& indent = "");
// Appends the message's text format to `output`.
void AppendTextFormatForMessage(const PBGeneratedMessage& message, std::string& output, const std::string& indent);
// Appends the values of the extensions in `extensions` (sorted by ascending field number) that
// lie in the range.
void AppendTextFormatForMessageExtensionRange(const PBGeneratedMessage& message,
                                              const std::vector<std::shared_ptr<PBExtensionField>>& extensions,
                                              const PBExtensionRange& range, std::string& output,
                                              const std::string& indent);
