// The Solvane faces from the font bundle, with the system font standing in for a face that cannot
// be loaded.
#include "components/SolvaneFontLoader/PVXSolvaneFontLoader.h"

#include <mutex>

#include "platform/base/assert.h"
#include "platform/base/class_registry.h"
#include "platform/base/format.h"

using platform::ui::Font;
using platform::ui::FontWeight;

namespace {

// One row per face: the face's font and file names, the system-font weight used when the face
// cannot be loaded, and whether it is italic, which picks the italic system font instead.
struct FaceInfo {
  const char* fontName;
  const char* fileName;
  FontWeight fallbackWeight;
  bool italic;
};

// Indexed by the numeric value of Face, so the rows must stay in the enum's order: Face::Medium
// (2) reads the third row. fallbackWeight is read only for the four upright faces.
constexpr std::array<FaceInfo, 8> kFaces = {{
    {PVXSolvaneLightFontName, PVXSolvaneLightFontFilename, FontWeight::Regular, false},
    {PVXSolvaneRegularFontName, PVXSolvaneRegularFontFilename, FontWeight::Regular, false},
    {PVXSolvaneMediumFontName, PVXSolvaneMediumFontFilename, FontWeight::Bold, false},
    {PVXSolvaneBoldFontName, PVXSolvaneBoldFontFilename, FontWeight::Bold, false},
    {PVXSolvaneLightItalicFontName, PVXSolvaneLightItalicFontFilename, FontWeight::Regular, true},
    {PVXSolvaneRegularItalicFontName, PVXSolvaneRegularItalicFontFilename, FontWeight::Regular, true},
    {PVXSolvaneMediumItalicFontName, PVXSolvaneMediumItalicFontFilename, FontWeight::Regular, true},
    {PVXSolvaneBoldItalicFontName, PVXSolvaneBoldItalicFontFilename, FontWeight::Regular, true},
}};

// No bounds check: relies on face being one of the eight enumerators, 0 to 7.
const FaceInfo& info(PVXSolvaneFontLoader::Face face) { return kFaces[static_cast<std::size_t>(face)]; }

// Registered when the library is loaded, so that the type scale finds the loader by name.
const bool kRegistered = (PVXSolvaneFontLoader::registerClass(), true);

}  // namespace

const char* PVXSolvaneFontLoader::fontName(Face face) { return info(face).fontName; }
const char* PVXSolvaneFontLoader::fileName(Face face) { return info(face).fileName; }

// call_once lets both the load-time kRegistered initialiser and sharedInstance() call this while
// registering only once. The registered factory hands out the shared instance, not a new loader.
void PVXSolvaneFontLoader::registerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::ClassRegistry::shared().registerClass<PVXSolvaneFontLoader>(
        PVXTypography::kSolvaneFontLoaderClassName, [] { return sharedInstance(); });
  });
}

// The main bundle is looked up on the first call and the same pointer is returned afterwards.
std::shared_ptr<platform::Bundle> PVXSolvaneFontLoader::classBaseBundle() {
  static const std::shared_ptr<platform::Bundle> bundle = platform::Bundle::mainBundle();
  return bundle;
}

// Touching kRegistered ties the registering initialiser to this function.
const std::shared_ptr<PVXSolvaneFontLoader>& PVXSolvaneFontLoader::sharedInstance() {
  static const std::shared_ptr<PVXSolvaneFontLoader> shared = std::make_shared<PVXSolvaneFontLoader>();
  (void)kRegistered;
  return shared;
}

PVXSolvaneFontLoader::PVXSolvaneFontLoader() : baseBundle_(classBaseBundle()) {}

// Bundles are compared by pointer. The same bundle keeps the cached disk loaders; a different one
// drops them, so each face is rebuilt from the new location on its next request.
void PVXSolvaneFontLoader::setBaseBundle(std::shared_ptr<platform::Bundle> bundle) {
  if (!bundle) bundle = classBaseBundle();
  if (bundle == baseBundle_) return;
  baseBundle_ = std::move(bundle);
  resetFontResources();
}

// Names are compared by value, so setting the current name again keeps the cached loaders.
void PVXSolvaneFontLoader::setBundleFileName(std::optional<std::string> name) {
  std::string value = name ? std::move(*name) : std::string(PVXSolvaneBundle);
  if (value == bundleFileName_) return;
  bundleFileName_ = std::move(value);
  resetFontResources();
}

// Only empties this loader's slots; a disk loader a caller still holds stays alive.
void PVXSolvaneFontLoader::resetFontResources() {
  for (auto& resource : resources_) resource.reset();
}

// A null result from make leaves the slot empty, so the next request tries again.
std::shared_ptr<PVXFontDiskLoader> PVXSolvaneFontLoader::fontResource(Face face) {
  auto& resource = resources_[static_cast<std::size_t>(face)];
  if (!resource) resource = PVXFontDiskLoader::make(info(face).fontName, info(face).fileName, bundleFileName_, baseBundle_);
  return resource;
}

// On failure the assert names the face and the loader's file URL, or "(none)" without a loader,
// with fixed text if formatting fails. Then the fallback: an italic face gets the italic system
// font, an upright one its fallbackWeight, so Medium gets the bold system font.
Font PVXSolvaneFontLoader::fontOfSize(Face face, double size) {
  auto resource = fontResource(face);
  if (resource) {
    if (auto font = resource->fontOfSize(size)) return *font;
  }
  const FaceInfo& face_info = info(face);
  if (!disableSanityChecks_) {
    std::string location = resource ? resource->fontURL().string() : std::string("(none)");
    PLATFORM_ASSERT(false, platform::format("Font %@ not found in location: %@.", std::string(face_info.fontName), location)
                               .value_or("Font not found."));
  }
  if (face_info.italic) return Font::italicSystemFont(size);
  return Font::systemFont(size, face_info.fallbackWeight);
}

// One-line forwards to fontOfSize; italicFontOfSize maps to Face::Italic, the regular-weight
// italic.
Font PVXSolvaneFontLoader::lightFontOfSize(double size) { return fontOfSize(Face::Light, size); }
Font PVXSolvaneFontLoader::regularFontOfSize(double size) { return fontOfSize(Face::Regular, size); }
Font PVXSolvaneFontLoader::mediumFontOfSize(double size) { return fontOfSize(Face::Medium, size); }
Font PVXSolvaneFontLoader::boldFontOfSize(double size) { return fontOfSize(Face::Bold, size); }
Font PVXSolvaneFontLoader::italicFontOfSize(double size) { return fontOfSize(Face::Italic, size); }
Font PVXSolvaneFontLoader::lightItalicFontOfSize(double size) { return fontOfSize(Face::LightItalic, size); }
Font PVXSolvaneFontLoader::mediumItalicFontOfSize(double size) { return fontOfSize(Face::MediumItalic, size); }
Font PVXSolvaneFontLoader::boldItalicFontOfSize(double size) { return fontOfSize(Face::BoldItalic, size); }
