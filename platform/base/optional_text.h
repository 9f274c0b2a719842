// Presence checks for optional texts, where an empty text counts as absent.
#pragma once

#include <optional>
#include <string>

namespace platform {

// True when the text is present and not empty.
inline bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace platform
