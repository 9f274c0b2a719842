// The resource gateway: bundles, images, strings, standard fonts and colours.
#include "uikit/Core/ZANResources.h"

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/window/screen.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::UiImage;

namespace {

constexpr ZANControlState kAppliedStates[] = {0, 1, 2, 4, 5};

// The bundle name without its extension: the name of its strings table.
std::string tableNameOf(std::string_view bundleName) {
  return std::filesystem::path(std::string(bundleName)).stem().string();
}

// Decoded bundle images by file, shared by every lookup in the process: headers and buttons ask
// for the same few images again and again, and decoding them each time cost more than building the
// view. A UiImage is an immutable value whose copies share the bitmap, so one decoded copy serves
// every caller. An entry serves only while the file keeps the size and modification time it had
// when it was read, so a replaced file is read again. Safe from any thread.
class DecodedImageCache {
 public:
  static DecodedImageCache& shared() {
    static DecodedImageCache cache;
    return cache;
  }

  // The image in a regular file; nothing when there is none or it does not decode.
  std::optional<UiImage> imageAtPath(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const Stamp stamp{info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    {
      std::lock_guard lock(mutex_);
      auto found = entries_.find(file.native());
      if (found != entries_.end() && found->second.stamp == stamp) return found->second.image;
    }
    auto image = UiImage::fromFile(file);
    if (!image.ok()) return std::nullopt;
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(file.native(), Entry{stamp, image.value()});
    return image.value();
  }

 private:
  struct Stamp {
    off_t size;
    time_t seconds;
    long nanoseconds;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Stamp stamp;
    UiImage image;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace

const std::shared_ptr<ZANResources>& ZANResources::sharedInstance() {
  static const std::shared_ptr<ZANResources> shared = std::make_shared<ZANResources>();
  return shared;
}

std::shared_ptr<platform::Bundle> ZANResources::baseBundle() { return platform::Bundle::mainBundle(); }

std::filesystem::path ZANResources::bundlePathWithName(std::string_view name) {
  auto base = baseBundle();
  std::filesystem::path folder = base ? base->bundlePath() : std::filesystem::path();
  return folder / std::filesystem::path(std::string(name));
}

std::optional<UiImage> ZANResources::tintImage(const UiImage& image, const std::optional<Color>& color) {
  if (!color) return image;
  auto tinted = image.tinted(*color, platform::ui::Screen::main().scale());
  if (!tinted.ok()) return std::nullopt;
  return tinted.value();
}

std::shared_ptr<platform::Bundle> ZANResources::bundleWithName(std::string_view name) const {
  return platform::Bundle::bundleAtPath(bundlePathWithName(name));
}

std::optional<UiImage> ZANResources::imageFromAssetCatalogWithResourceName(
    std::string_view name, const std::optional<std::string>& bundleName) const {
  std::shared_ptr<platform::Bundle> bundle = bundleName ? bundleWithName(*bundleName) : nullptr;
  if (!bundle) bundle = baseBundle();
  if (!bundle) return std::nullopt;
  return UiImage::named(name, *bundle);
}

std::optional<UiImage> ZANResources::imageWithResourceName(std::string_view name,
                                                           const std::optional<std::string>& bundleName) const {
  if (!bundleName) return imageFromAssetCatalogWithResourceName(name, std::nullopt);
  const std::filesystem::path folder = bundlePathWithName(*bundleName);
  const std::string stem(name);
  // The variant for the screen's scale first, as the platform's file loader finds it.
  const double scale = platform::ui::Screen::main().scale();
  std::vector<std::filesystem::path> candidates;
  if (scale > 1 && scale == std::floor(scale))
    candidates.push_back(folder / (stem + "@" + std::to_string(static_cast<int>(scale)) + "x.png"));
  candidates.push_back(folder / (stem + ".png"));
  for (const auto& file : candidates)
    if (auto image = DecodedImageCache::shared().imageAtPath(file)) return image;
  return std::nullopt;
}

std::optional<UiImage> ZANResources::imageWithResourceName(std::string_view name,
                                                           const std::optional<std::string>& bundleName,
                                                           const std::optional<Color>& tintColor) const {
  auto image = imageWithResourceName(name, bundleName);
  if (!image) return std::nullopt;
  return tintImage(*image, tintColor);
}

std::optional<std::string> ZANResources::stringForKey(std::string_view key, std::string_view bundleName) const {
  auto bundle = bundleWithName(bundleName);
  if (!bundle) return std::nullopt;
  return bundle->localizedString(key, {}, tableNameOf(bundleName));
}

Color ZANResources::colorForHighlightState() const { return Color::white(224.0 / 255); }

std::vector<Color> ZANResources::gradientColorsForHighlight() const {
  return {colorForHighlightState(), colorForHighlightState()};
}

std::vector<Color> ZANResources::gradientColorsForDarkHighlight() const {
  return {Color::white(85.0 / 255), Color::white(34.0 / 255)};
}

void ZANResources::applyImageSelector(const ImageSelector& selector, ZANStatefulButton& button) const {
  for (ZANControlState state : kAppliedStates) button.setImage(selector(*this, state), state);
}

void ZANResources::applyBackgroundImageSelector(const ImageSelector& selector, ZANStatefulButton& button) const {
  for (ZANControlState state : kAppliedStates) button.setBackgroundImage(selector(*this, state), state);
}

void ZANResources::applyTitleColorSelector(const ColorSelector& selector, ZANStatefulButton& button) const {
  for (ZANControlState state : kAppliedStates) button.setTitleColor(selector(*this, state), state);
}

Font ZANResources::fontWithName(std::string_view name, double size) const { return Font::namedOrSystem(name, size); }
Font ZANResources::textFontWithSize(double size) const { return fontWithName("HelveticaNeue", size); }
Font ZANResources::lightTextFontWithSize(double size) const { return fontWithName("HelveticaNeue-Light", size); }
Font ZANResources::mediumTextFontWithSize(double size) const { return fontWithName("HelveticaNeue-Medium", size); }
Font ZANResources::boldTextFontWithSize(double size) const { return fontWithName("HelveticaNeue-Bold", size); }
Font ZANResources::headerFontWithSize(double size) const { return fontWithName("HelveticaNeue-Medium", size); }

UiImage ZANStretchableImage(const UiImage& image) {
  const auto size = image.size();
  const double left = std::trunc(size.width / 2);
  const double top = std::trunc(size.height / 2);
  // The one point after the caps stretches; the rest keeps its size.
  platform::ui::EdgeInsets insets{top, left, std::max(0.0, size.height - top - 1), std::max(0.0, size.width - left - 1)};
  return image.resizable(insets, platform::ui::ImageResizingMode::Stretch);
}
