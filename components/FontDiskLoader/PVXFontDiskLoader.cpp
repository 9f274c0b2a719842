// Registration of one font file, once per process, through the platform's font registry.
#include "components/FontDiskLoader/PVXFontDiskLoader.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>

#include "fetcher/NFKLogger.h"
#include "platform/ui/font/font_registry.h"

namespace {

// Keyed by file path, so every loader of the same file sees one registration; the mutex guards
// each read and write of the set.
struct RegisteredFonts {
  std::mutex mutex;
  std::set<std::filesystem::path> urls;
};

// A function-local static, built on first use; C++ makes that first initialization thread-safe.
RegisteredFonts& registeredFonts() {
  static RegisteredFonts fonts;
  return fonts;
}

}  // namespace

PVXFontDiskLoader::PVXFontDiskLoader(std::string fontName, std::filesystem::path fontURL)
    : fontName_(std::move(fontName)), fontURL_(std::move(fontURL)) {}

std::shared_ptr<PVXFontDiskLoader> PVXFontDiskLoader::make(std::string fontName, const std::string& fileName,
                                                           const std::string& bundleFileName,
                                                           const std::shared_ptr<platform::Bundle>& baseBundle) {
  // Without a bundle the folder is empty, so the log line shows an empty path.
  std::filesystem::path folder = baseBundle ? baseBundle->bundlePath() / bundleFileName : std::filesystem::path();
  if (!baseBundle || fileName.empty()) {
    NFKLogger::sharedLogger()->logError("Failed to locate '%@' in bundle at path '%@'.", fileName, folder.string());
    return nullptr;
  }
  // For example, a bundle at /b with "Fonts.bundle" and "Face.ttf" gives /b/Fonts.bundle/Face.ttf.
  return std::make_shared<PVXFontDiskLoader>(std::move(fontName), folder / fileName);
}

bool PVXFontDiskLoader::isRegistered() const {
  auto& fonts = registeredFonts();
  std::lock_guard lock(fonts.mutex);
  return fonts.urls.contains(fontURL_);
}

// Inserting a path that is already in the set, or erasing one that is not, leaves the set
// unchanged.
void PVXFontDiskLoader::setIsRegistered(bool registered) {
  auto& fonts = registeredFonts();
  std::lock_guard lock(fonts.mutex);
  if (registered) {
    fonts.urls.insert(fontURL_);
  } else {
    fonts.urls.erase(fontURL_);
  }
}

// The registered check comes before the failure flag, so a failed loader still answers true once
// another loader has registered the same file. A missing file sets the flag and logs once, and
// later calls return false without logging.
bool PVXFontDiskLoader::registerFont() {
  if (isRegistered()) return true;
  if (hasFailedRegistration_) return false;
  std::error_code ec;
  // The error_code overload turns an unreadable or absent path into false instead of throwing.
  if (!std::filesystem::is_regular_file(fontURL_, ec)) {
    hasFailedRegistration_ = true;
    NFKLogger::sharedLogger()->logError("Failed to load font: file not found at %@", fontURL_.string());
    return false;
  }
  auto result = platform::ui::registerFontFile(fontURL_);
  if (result.ok()) {
    setIsRegistered(true);
  } else if (result.error().code() == platform::ui::kFontErrorAlreadyRegistered) {
    // Another loader of the same file registered it first: its faces are there.
    setIsRegistered(true);
  } else {
    NFKLogger::sharedLogger()->logError("Failed to load font: %@", result.error().description());
    hasFailedRegistration_ = true;
  }
  return isRegistered();
}

// A loader whose file is not registered only clears its failure flag, which lets a later
// registerFont() try again.
bool PVXFontDiskLoader::unregisterFont() {
  if (!isRegistered()) {
    hasFailedRegistration_ = false;
    return true;
  }
  auto result = platform::ui::unregisterFontFile(fontURL_);
  // The set is updated from the registry's own answer, so a call that reports success while the
  // file stays registered still leaves isRegistered() true and gets logged.
  setIsRegistered(platform::ui::isFontFileRegistered(fontURL_));
  if (!result.ok() || isRegistered()) {
    std::string reason = result.ok() ? std::string("still registered") : result.error().description();
    NFKLogger::sharedLogger()->logError("Failed to unregister font: %@", reason);
  }
  return !isRegistered();
}

// The result of registerFont() is not used: whether a font comes back depends only on Font::named.
std::optional<platform::ui::Font> PVXFontDiskLoader::fontOfSize(double size) {
  registerFont();
  return platform::ui::Font::named(fontName_, size);
}

// Loaders that are equal (same name and path) give equal hashes, which keeps hash() consistent
// with operator==.
std::size_t PVXFontDiskLoader::hash() const {
  return std::hash<std::string>{}(fontName_) ^ std::hash<std::string>{}(fontURL_.string());
}

// When the loader is registered, only "registered = YES;" is written, even if its failure flag is
// set.
std::string PVXFontDiskLoader::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = std::string("<PVXFontDiskLoader: ") + address + ">";
  text += " font name: " + fontName_ + ";";
  if (isRegistered()) {
    text += " registered = YES;";
  } else if (hasFailedRegistration_) {
    text += " failed registration = YES;";
  }
  text += " font url: " + fontURL_.string() + ";";
  return text;
}
