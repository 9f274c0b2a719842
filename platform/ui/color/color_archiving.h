// Colours in keyed archives, as the class "UIColor" in the form other property-list tools read and
// write: "UIColorComponentCount" 4 with the reals "UIRed", "UIGreen", "UIBlue" and "UIAlpha", and
// beside them "NSColorSpace" 2 (device RGB) with "NSRGB", the components as text.
//
// Reading takes the "UI" components (red, green, blue and alpha, or "UIWhite" and "UIAlpha"), else
// the "NS" text of an RGB (1, 2) or grey (3, 4) colour space ("NSRGB" or "NSWhite"; alpha 1 when the
// text gives none). Components must be finite numbers; they are clamped to 0…1. Anything else
// rejects the colour, which fails the unarchiving.
//
// Any thread. Registration is process-wide and happens once, on the first call of any function here.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/keyed_archive.h"
#include "platform/ui/geometry/color.h"

namespace platform::ui {

inline constexpr const char* kArchiveColorClass = "UIColor";

// Registers the colour class with the keyed archives (once; later calls do nothing).
void registerArchivableColor();

// The colour as an archive object, and back (nothing for an object that is not a colour).
platform::ArchiveObject archiveObjectOfColor(const Color& color);
std::optional<Color> colorOfArchiveObject(const platform::ArchiveObject& object);

// A colour under `key`; nothing is written for no colour, and reading a missing key gives nothing.
void encodeColor(platform::KeyedEncoder& encoder, const std::optional<Color>& color, std::string_view key);
std::optional<Color> decodeColor(platform::KeyedDecoder& decoder, std::string_view key);

}  // namespace platform::ui
