// Small utilities of the kit: device and layout metrics, a string-size measure, an indented
// description for logs, the dialogs' appearance switch, the minimum-age rule for opening web
// links, images with alpha or blended with a colour, colour luminance and interpolation, and the
// accessible text colour of a label.
//
// Main thread, except the once-computed flags and the pure functions (description, age rule,
// colour arithmetic), which are safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/url.h"
#include "platform/ui/draw/blend_mode.h"
#include "platform/ui/font/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "platform/ui/text/label.h"

// The device's interface idiom is the tablet one (found once).
bool ZANIsPad();
// The device's interface idiom is the phone one (found once).
bool ZANIsPhone();
// 20 (view controllers answer the status-bar-hidden preference on the systems this platform
// stands for).
double ZANStatusBarOffset();
// 84 on a tablet, else 76.
double ZANHeaderMinHeight();
// The shorter side of the status bar's frame.
double ZANStatusBarHeight();
// The text's bounding size within `constraint`, wrapping as the line-break mode says; each side
// capped at the constraint's (no rounding).
platform::ui::Size ZANSizeOfStringConstrainedToSize(std::string_view text, const platform::ui::Font& font,
                                                    platform::ui::Size constraint,
                                                    platform::ui::LineBreakMode lineBreakMode);

// What ZANIndentedDescription describes: an object's own description, or a collection's elements
// (a dictionary's keys, in enumeration order).
struct ZANDescribable {
  std::string description;
  std::optional<std::vector<ZANDescribable>> elements;

  static ZANDescribable object(std::string description) { return {std::move(description), std::nullopt}; }
  static ZANDescribable collection(std::vector<ZANDescribable> elements) { return {{}, std::move(elements)}; }
};
// A collection as "[", one "  element," line per element, "]"; anything else as its description;
// every line after the first indented by two more blanks.
std::string ZANIndentedDescription(const ZANDescribable& object);

// Whether the dialogs take the kit's appearance (false until set).
bool ZANDialogsUseKorvelAppearance();
void ZANSetDialogsUseKorvelAppearance(bool use);

// The setting naming the maker's web domain (a host label such as "zantor"; default "zantor").
inline constexpr const char* kZANMakerWebDomainSetting = "VELL_MAKER_WEB_DOMAIN";
// Whether a user of `age` may open `url`: anything from 17 on; below that, the maker's own web
// pages (an optional "www." label, the maker's domain, a dot and a top-level part) only at
// their redirectors or deeper paths.
bool ZANIsURLAllowedForMinimumAge(const platform::Url& url, std::int64_t age);

struct ZANUtilities {
  // The image drawn at `alpha` over a transparent bitmap at the screen's scale; flipped for
  // right-to-left layouts when the source is. Nothing when drawing fails.
  static std::optional<platform::ui::UiImage> imageByApplyingAlpha(double alpha, const platform::ui::UiImage& image);
};

// 0.299 R + 0.587 G + 0.114 B.
double zan_perceivedLuminance(const platform::ui::Color& color);
// Perceived luminance below 0.55.
bool zan_requiresLightContent(const platform::ui::Color& color);
// Each component (alpha included) mixed: (1 - percent) * from + percent * to.
platform::ui::Color zan_interpolateFromColor(const platform::ui::Color& from, const platform::ui::Color& to,
                                             double percent);

// The image's shape drawn and then filled with the colour in `mode`; with multiply the colour's own
// alpha scales the result's alpha. Cap insets carry over. Nothing when drawing fails.
std::optional<platform::ui::UiImage> zan_imageWithBlendMode(const platform::ui::UiImage& image,
                                                            platform::ui::BlendMode mode,
                                                            const platform::ui::Color& color);

// Sets the label's text colour to the one legible over `background` at the text colour's alpha
// (large-text rule from the label's font); the label's default colour when none qualifies.
void krv_setAccessibleTextColorForBackgroundColor(platform::ui::Label& label, const platform::ui::Color& background);
