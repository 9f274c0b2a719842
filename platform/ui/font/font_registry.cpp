// Process-scoped font files through fontconfig's application fonts.
#include "platform/ui/font/font_registry.h"

#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>

#include <set>
#include <system_error>

#include "platform/ui/font/internal/font_system.h"

namespace platform::ui {

namespace {

// Files by their canonical path, so that two spellings of one file count as one.
std::set<std::filesystem::path>& registeredFiles() {
  static std::set<std::filesystem::path> files;
  return files;
}

Error fontError(FontManagerErrorCode code, const std::string& description) {
  return Error::withDescription(kFontManagerErrorDomain, code, description);
}

std::filesystem::path canonicalOrSelf(const std::filesystem::path& file) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : canonical;
}

bool addApplicationFont(const std::filesystem::path& file) {
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())) == FcTrue;
}

}  // namespace

Expected<void> registerFontFile(const std::filesystem::path& file) {
  detail::fontSystem();  // fontconfig is set up before its application fonts change
  auto path = canonicalOrSelf(file);
  if (registeredFiles().contains(path))
    return fontError(kFontErrorAlreadyRegistered, "The font file is already registered: " + file.string());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return fontError(kFontErrorFileNotFound, "No font file at " + file.string());
  int faces = 0;
  FcPattern* query = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &faces);
  if (!query) return fontError(kFontErrorInvalidFontData, "Not a font file: " + file.string());
  FcPatternDestroy(query);
  if (!addApplicationFont(path))
    return fontError(kFontErrorRegistrationFailed, "The text system refused the font file " + file.string());
  registeredFiles().insert(path);
  detail::fontConfigurationChanged();
  return {};
}

Expected<void> unregisterFontFile(const std::filesystem::path& file) {
  auto path = canonicalOrSelf(file);
  auto& files = registeredFiles();
  if (!files.erase(path))
    return fontError(kFontErrorNotRegistered, "The font file is not registered: " + file.string());
  // fontconfig forgets application fonts only all at once: the others are added back.
  FcConfigAppFontClear(nullptr);
  for (auto it = files.begin(); it != files.end();) {
    if (addApplicationFont(*it)) {
      ++it;
    } else {
      it = files.erase(it);  // gone from disk since: no longer registered
    }
  }
  detail::fontConfigurationChanged();
  return {};
}

bool isFontFileRegistered(const std::filesystem::path& file) {
  return registeredFiles().contains(canonicalOrSelf(file));
}

}  // namespace platform::ui
