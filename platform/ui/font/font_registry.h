// Font files registered for this process only, so that fonts of those files can be had by name.
//
// Main thread only. A registered file stays registered until unregistered or the process ends.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/base/error.h"

namespace platform::ui {

inline constexpr const char* kFontManagerErrorDomain = "VellFontManagerErrorDomain";
enum FontManagerErrorCode : std::int64_t {
  kFontErrorFileNotFound = 101,
  kFontErrorInvalidFontData = 104,
  kFontErrorAlreadyRegistered = 105,
  kFontErrorNotRegistered = 201,
  kFontErrorRegistrationFailed = 301,
};

// Makes the faces of a font file (TrueType, OpenType) known to this process's text system.
// Errors: kFontErrorFileNotFound, kFontErrorInvalidFontData (not a font), kFontErrorAlreadyRegistered
// (this file was registered before; its faces are there), kFontErrorRegistrationFailed.
[[nodiscard]] Expected<void> registerFontFile(const std::filesystem::path& file);
// Forgets a file registered above. Errors: kFontErrorNotRegistered.
[[nodiscard]] Expected<void> unregisterFontFile(const std::filesystem::path& file);
bool isFontFileRegistered(const std::filesystem::path& file);

}  // namespace platform::ui
