// The sign-in library's user-visible texts and images, from the resource bundle "SSOAuth.bundle"
// that ships in the program's bundle. Texts come from its strings table "SSOAuth", addressed by a
// string id (0 to 54, the indices of kSSOAuthStringTable); a text the bundle lacks is its key.
// Images are its PNG files ("check", "close", "drop_down", "default_avatar") at the screen's scale.
//
// Threads: the shared instance is made once, thread-safely; text lookups hold no other state and may
// run on any thread. Images are made on the main thread, as all drawing is.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry/color.h"
#include "platform/ui/image/ui_image.h"

namespace platform {
class Bundle;
}

// The string ids the library uses by name.
enum SSOStringID : std::int32_t {
  SSOStringIDErrorMismatchedEmail = 5,
  SSOStringIDErrorInternal = 12,
  SSOStringIDErrorAccountUnknownError = 14,
  SSOStringIDErrorServerError = 40,
  SSOStringIDErrorKeychain = 43,
  SSOStringIDErrorNetworkError = 44,
  SSOStringIDErrorUnexpectedResponse = 48,
};

// String id -> key in the table "SSOAuth".
extern const std::array<const char*, 55> kSSOAuthStringTable;

class SSOResources {
 public:
  // resources: made on first use with the bundle name "SSOAuth".
  static const std::shared_ptr<SSOResources>& resources();
  // The bundles searched for the resource bundle, in order: the bundle that holds this library's
  // code, then the main bundle. Both are the program's bundle here, as the library is linked into
  // the program (so the main bundle's setting is followed on each call).
  static std::vector<std::shared_ptr<platform::Bundle>> bundleSearchOrder();

  SSOResources();

  const std::optional<std::string>& bundleName() const { return bundleName_; }
  // Finds the resource bundle "<name>.bundle" in the search order; without one, or with no name,
  // the main bundle.
  void setBundleName(std::optional<std::string> name);
  const std::shared_ptr<platform::Bundle>& bundle() const { return bundle_; }
  void setBundle(std::shared_ptr<platform::Bundle> bundle) { bundle_ = std::move(bundle); }
  const std::optional<std::string>& fullBundleName() const { return fullBundleName_; }
  void setFullBundleName(std::optional<std::string> name) { fullBundleName_ = std::move(name); }

  // The text for the id in the table "SSOAuth", with the key as fallback; the key without a
  // bundle. An id outside the table gives the empty text.
  std::string stringForID(std::int32_t stringID) const;

  // The PNG file `name` (".png" appended unless it ends with "png") in the resource bundle under the
  // main bundle, in the variant of the screen's scale first; with no resource bundle found, in the
  // main bundle itself. Nothing when absent or undecodable.
  std::optional<platform::ui::UiImage> imageWithResourceName(const std::string& name) const;
  // The image tinted black at opacity 0.54.
  std::optional<platform::ui::UiImage> lighterImageWithResourceName(const std::string& name) const;
  std::optional<platform::ui::UiImage> checkImage() const { return lighterImageWithResourceName("check"); }
  std::optional<platform::ui::UiImage> closeImage() const { return imageWithResourceName("close"); }
  std::optional<platform::ui::UiImage> closeHighlightImage() const { return imageWithResourceName("close"); }
  std::optional<platform::ui::UiImage> defaultAvatar() const { return imageWithResourceName("default_avatar"); }
  std::optional<platform::ui::UiImage> dropDownImage() const { return lighterImageWithResourceName("drop_down"); }

  // The image's alpha coverage in `color`, at the screen's scale: the colour filled, then the image
  // drawn over it destination-in. No colour gives the image itself; nothing when drawing fails.
  static std::optional<platform::ui::UiImage> tintImage(const platform::ui::UiImage& image,
                                                        const std::optional<platform::ui::Color>& color);
  // A square icon of at most 40 points centred in a transparent 40-point square at the screen's
  // scale (asserts on a non-square or larger icon); nothing when drawing fails.
  static std::optional<platform::ui::UiImage> iconInSquareFromIcon(const platform::ui::UiImage& icon);

 private:
  std::optional<std::string> bundleName_;
  std::shared_ptr<platform::Bundle> bundle_;
  std::optional<std::string> fullBundleName_;
};

// stringForID: of the shared instance.
std::string SSOLocalizedString(std::int32_t stringID);
