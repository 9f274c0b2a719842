// A label's text as the content views pass it around: plain, or with attributes.
//
// Plain values, any thread.
#pragma once

#include <string>
#include <variant>

#include "platform/ui/text/attributed_string.h"

using ZANContentText = std::variant<std::string, platform::ui::AttributedString>;

inline bool ZANContentTextIsAttributed(const ZANContentText& text) {
  return std::holds_alternative<platform::ui::AttributedString>(text);
}

// The characters, without attributes.
inline const std::string& ZANContentTextString(const ZANContentText& text) {
  if (const auto* attributed = std::get_if<platform::ui::AttributedString>(&text)) return attributed->string();
  return std::get<std::string>(text);
}
