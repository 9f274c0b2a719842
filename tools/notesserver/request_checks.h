// The rules an up-sync request must follow, as the notes server checks them: the request header,
// RFC 3339 times, at most 100 nodes with a known type and kind, booleans as the strings "true" and
// "false", version parts as strings, timestamps of kind "notes#timestamp", media of kind "notes#blob",
// labels with ids. Each broken rule gives one readable line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/json_value.h"

namespace notesserver {

inline constexpr std::size_t kMaxNodesPerRequest = 100;

// The problems of the body; empty for a good request.
std::vector<std::string> checkUpSync(const platform::json::Value& body);

// Whether the text is an RFC 3339 date-time ("2024-05-01T10:20:30Z", fractions and offsets allowed).
bool isRFC3339DateTime(std::string_view text);

}  // namespace notesserver
