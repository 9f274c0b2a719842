// The type scale over the current font loader.
#include "components/Typography/PVXTypography.h"

#include <mutex>

#include "platform/base/assert.h"
#include "platform/base/class_registry.h"

using platform::ui::Font;

namespace {

enum class Face { Light, Regular, Medium };

// The two opacities as the single-precision values the scale was designed with.
constexpr double kSecondary = static_cast<double>(0.54f);
constexpr double kStandard = static_cast<double>(0.87f);

std::mutex& loaderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<PVXTypographyFontLoading>& currentLoader() {
  static std::shared_ptr<PVXTypographyFontLoading> loader;
  return loader;
}

Font styleFont(Face face, double size) {
  auto loader = PVXTypography::fontLoader();
  switch (face) {
    case Face::Light: return loader->lightFontOfSize(size);
    case Face::Medium: return loader->mediumFontOfSize(size);
    case Face::Regular: break;
  }
  return loader->regularFontOfSize(size);
}

}  // namespace

Font PVXSystemFontLoader::lightFontOfSize(double size) { return Font::systemFont(size); }
Font PVXSystemFontLoader::regularFontOfSize(double size) { return Font::systemFont(size); }
Font PVXSystemFontLoader::mediumFontOfSize(double size) { return Font::boldSystemFont(size); }

std::shared_ptr<PVXTypographyFontLoading> PVXTypography::defaultFontLoader() {
  // The registered factory answers the loader's shared instance.
  auto shared = platform::ClassRegistry::shared().create<PVXTypographyFontLoading>(kSolvaneFontLoaderClassName);
  if (shared) return shared;
  return std::make_shared<PVXSystemFontLoader>();
}

std::shared_ptr<PVXTypographyFontLoading> PVXTypography::fontLoader() {
  std::lock_guard lock(loaderMutex());
  auto& loader = currentLoader();
  if (!loader) loader = defaultFontLoader();
  return loader;
}

void PVXTypography::setFontLoader(std::shared_ptr<PVXTypographyFontLoading> loader) {
  const bool missing = loader == nullptr;
  {
    std::lock_guard lock(loaderMutex());
    currentLoader() = missing ? defaultFontLoader() : std::move(loader);
  }
  PLATFORM_ASSERT(!missing, "Font loader can't be null. The font loader will be reset to the default font loader.");
}

Font PVXTypography::display4Font() { return styleFont(Face::Light, 112); }
Font PVXTypography::display3Font() { return styleFont(Face::Regular, 56); }
Font PVXTypography::display2Font() { return styleFont(Face::Regular, 45); }
Font PVXTypography::display1Font() { return styleFont(Face::Regular, 34); }
Font PVXTypography::headlineFont() { return styleFont(Face::Regular, 24); }
Font PVXTypography::titleFont() { return styleFont(Face::Medium, 20); }
Font PVXTypography::subheadFont() { return styleFont(Face::Regular, 16); }
Font PVXTypography::body2Font() { return styleFont(Face::Medium, 14); }
Font PVXTypography::body1Font() { return styleFont(Face::Regular, 14); }
Font PVXTypography::captionFont() { return styleFont(Face::Regular, 12); }
Font PVXTypography::buttonFont() { return styleFont(Face::Medium, 14); }

double PVXTypography::display4FontOpacity() { return kSecondary; }
double PVXTypography::display3FontOpacity() { return kSecondary; }
double PVXTypography::display2FontOpacity() { return kSecondary; }
double PVXTypography::display1FontOpacity() { return kSecondary; }
double PVXTypography::headlineFontOpacity() { return kStandard; }
double PVXTypography::titleFontOpacity() { return kStandard; }
double PVXTypography::subheadFontOpacity() { return kStandard; }
double PVXTypography::body2FontOpacity() { return kStandard; }
double PVXTypography::body1FontOpacity() { return kStandard; }
double PVXTypography::captionFontOpacity() { return kSecondary; }
double PVXTypography::buttonFontOpacity() { return kStandard; }
