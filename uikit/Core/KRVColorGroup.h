// Colour groups: the kit's named palettes, each ten tints of one hue from lightest to darkest and,
// for most, four accents; twenty-two predefined groups and groups generated from any colour. Each
// group fixes, when made, the text, button and ink colours that stay legible over its tones.
//
// A group is immutable once made and may be shared between threads; the shared groups and the
// cache of groups by id are safe to use from any thread. Groups are held by shared_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/keyed_archive.h"
#include "platform/ui/font/font.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/image/ui_image.h"
#include "uikit/Core/KRVColorCalculations.h"

using KRVColorGroupID = std::int64_t;
// The id of every generated group.
inline constexpr KRVColorGroupID kKRVColorGroupGeneratedID = 22;

// Options of the text-colour choice (a bit set).
using KRVColorGroupTextColorOptions = std::uint64_t;
// Minimum ratio 3.0 instead of 4.5.
inline constexpr KRVColorGroupTextColorOptions KRVColorGroupTextColorOptionLargeText = 1;
// Never raise a choice's alpha.
inline constexpr KRVColorGroupTextColorOptions KRVColorGroupTextColorOptionFixedAlpha = 2;
// Try the choices darkest first (wins over PreferLighter).
inline constexpr KRVColorGroupTextColorOptions KRVColorGroupTextColorOptionPreferDarker = 4;
// Try the choices lightest first.
inline constexpr KRVColorGroupTextColorOptions KRVColorGroupTextColorOptionPreferLighter = 8;

inline constexpr const char* kKRVColorGroupIDKey = "kKRVColorGroupIDKey";

class KRVColorGroup {
 public:
  using Color = platform::ui::Color;
  using Font = platform::ui::Font;

  // --- Shared and cached groups ---
  static std::shared_ptr<const KRVColorGroup> whiteColors();
  static std::shared_ptr<const KRVColorGroup> greyColors();
  static std::shared_ptr<const KRVColorGroup> zantorBlueColors();
  static std::shared_ptr<const KRVColorGroup> zantorRedColors();
  static std::shared_ptr<const KRVColorGroup> zantorGreenColors();
  static std::shared_ptr<const KRVColorGroup> zantorYellowColors();
  static std::shared_ptr<const KRVColorGroup> clearColors();
  // The cached group of that id (at most 16 are kept), made on a miss; nullptr for an id outside 0-22.
  static std::shared_ptr<const KRVColorGroup> colorGroupWithID(KRVColorGroupID groupID);
  static std::shared_ptr<const KRVColorGroup> colorGroupWithName(std::string_view name);
  static std::shared_ptr<const KRVColorGroup> colorGroupFromTargetColor(const Color& color);
  // With `checkStandardGroups`, the first predefined group whose tone 5 equals the colour; else a
  // group generated from it.
  static std::shared_ptr<const KRVColorGroup> colorGroupFromTargetColor(const Color& color, bool checkStandardGroups);

  // --- Making groups ---
  // The grey group.
  static std::shared_ptr<const KRVColorGroup> make();
  // Ids 0-21; 22 gives the black group; nullptr for any other id.
  static std::shared_ptr<const KRVColorGroup> makeWithPredefinedColorGroupID(KRVColorGroupID groupID);
  static std::shared_ptr<const KRVColorGroup> makeWithName(std::string_view name);
  static std::shared_ptr<const KRVColorGroup> makeWithTargetColor(const Color& color, bool checkStandardGroups);
  // Designated: a group over `tones` (a constant table, or the group's own copy when `owned`).
  KRVColorGroup(KRVColorGroupID groupID, std::span<const KRVColorRGBA> tones, std::vector<KRVColorRGBA> owned = {});
  KRVColorGroup(const KRVColorGroup&) = delete;
  KRVColorGroup& operator=(const KRVColorGroup&) = delete;

  // --- Archiving: the id under kKRVColorGroupIDKey ---
  // Registers the class "KRVColorGroup" for keyed archives (once).
  static void registerArchivableClass();
  void encodeWithCoder(platform::KeyedEncoder& coder) const;
  // The predefined group of the archived id; the grey group without the key; nullptr for a bad id.
  static std::shared_ptr<const KRVColorGroup> makeWithCoder(platform::KeyedDecoder& coder);

  // --- Tones ---
  static bool colorToneIsTint(std::int64_t tone) { return tone >= 0 && tone <= 9; }
  static bool colorToneIsAccent(std::int64_t tone) { return tone >= 10 && tone <= 13; }
  static Color colorWithRGBA(const KRVColorRGBA& rgba) { return {rgba.red, rgba.green, rgba.blue, rgba.alpha}; }
  // Nothing for a tone outside 0-13 or beyond the group's tones; the grey group's accents are
  // black (10, 11) and white (12, 13).
  std::optional<Color> colorWithTone(std::int64_t tone) const;
  std::optional<Color> lightestColor() const { return colorWithTone(1); }
  std::optional<Color> lighterColor() const { return colorWithTone(3); }
  std::optional<Color> regularColor() const { return colorWithTone(5); }
  std::optional<Color> darkerColor() const { return colorWithTone(7); }
  std::optional<Color> statusBarColor() const { return colorWithTone(8); }
  std::optional<Color> accentColor() const { return colorWithTone(11); }
  std::optional<Color> brightAccentColor() const { return colorWithTone(12); }
  bool hasAccentColors() const { return numTones_ > 10; }

  KRVColorGroupID groupID() const { return groupID_; }
  std::span<const KRVColorRGBA> tones() const { return tones_; }
  std::uint64_t numTones() const { return numTones_; }
  // The group's name; nothing for a generated group.
  std::optional<std::string> name() const;
  std::string description() const;
  // Groups are equal when their ids are (so all generated groups are equal).
  bool operator==(const KRVColorGroup& other) const { return groupID_ == other.groupID_; }

  // --- Colours fixed when the group is made ---
  const Color& bodyTextColor() const { return bodyTextColor_; }
  const Color& bodyTextColorOnLightestColor() const { return onLightest_; }
  const Color& bodyTextColorOnLighterColor() const { return onLighter_; }
  const Color& bodyTextColorOnRegularColor() const { return onRegular_; }
  const Color& bodyTextColorOnDarkerColor() const { return onDarker_; }
  const Color& bodyTextColorOnAccentColor() const { return onAccent_; }
  const Color& bodyTextColorOnBrightAccentColor() const { return onBrightAccent_; }
  const Color& lightBodyTextColor() const { return lightBodyTextColor_; }
  const Color& buttonBackgroundColor() const { return buttonBackground_; }
  const Color& buttonDisabledBackgroundColorDark() const { return buttonDisabledDark_; }
  const Color& buttonDisabledBackgroundColorLight() const { return buttonDisabledLight_; }
  const Color& buttonActionTextColor() const { return buttonActionText_; }
  const Color& buttonTextColor() const { return buttonText_; }
  const Color& buttonInkColor() const { return buttonInk_; }

  // --- Text colours over one of the group's tones ---
  std::optional<Color> bodyTextColorOnLightestColorWithFont(const Font& font) const;
  std::optional<Color> bodyTextColorOnLighterColorWithFont(const Font& font) const;
  std::optional<Color> bodyTextColorOnRegularColorWithFont(const Font& font) const;
  std::optional<Color> bodyTextColorOnDarkerColorWithFont(const Font& font) const;
  std::optional<Color> bodyTextColorOnTone(std::int64_t tone, const Font& font) const;
  std::optional<Color> lightBodyTextColorOnTone(std::int64_t tone, const Font& font) const;
  static std::optional<Color> lightBodyTextColorOnColor(const Color& background, const Font& font);

  // --- Contrast and text colour over any background ---
  static double luminanceOfColor(const Color& color);
  // The text colour keeps its alpha; the background counts as opaque.
  static double contrastRatioForColor(const Color& text, const Color& background);
  static double minContrastRatioForOptions(KRVColorGroupTextColorOptions options);
  static double minAlphaOfColor(const Color& color, const Color& background, KRVColorGroupTextColorOptions options);
  // Opaque white for a white choice on the brand blue (tones 5 and 6) when options 0, 1 and 2 are
  // all clear, whatever the contrast; else nothing.
  static std::optional<Color> exceptionColorFromChoices(const std::vector<Color>& choices, const Color& background,
                                                        KRVColorGroupTextColorOptions options);
  // The first choice that keeps the minimum ratio, as it is or with its alpha raised; nothing when
  // none can.
  static std::optional<Color> textColorFromChoices(const std::vector<Color>& choices, const Color& background,
                                                   KRVColorGroupTextColorOptions options);
  // White, then black, at `textAlpha`.
  static std::optional<Color> textColorOnColor(const Color& background, double textAlpha,
                                               KRVColorGroupTextColorOptions options);
  static std::optional<Color> textColorOnColor(const Color& background, double textAlpha, const Font& font);
  static std::optional<Color> bodyTextColorOnColor(const Color& background, const Font& font);
  static std::optional<Color> bodyTextColorOnBackgroundImage(const platform::ui::UiImage& image, const Font& font);
  // `region` is in the image's pixels; nothing when it holds none of them.
  static std::optional<Color> bodyTextColorOnBackgroundImage(const platform::ui::UiImage& image,
                                                             const platform::ui::Rect& region, const Font& font);

 private:
  void initBodyTextColors();
  void initButtonColors();
  Color tone(std::int64_t index) const { return *colorWithTone(index); }

  std::span<const KRVColorRGBA> tones_;
  std::uint64_t numTones_;
  KRVColorGroupID groupID_;
  std::vector<KRVColorRGBA> ownedTones_;
  Color bodyTextColor_;
  Color onLightest_;
  Color onLighter_;
  Color onRegular_;
  Color onDarker_;
  Color onAccent_;
  Color onBrightAccent_;
  Color lightBodyTextColor_;
  Color buttonBackground_;
  Color buttonDisabledDark_;
  Color buttonDisabledLight_;
  Color buttonActionText_;
  Color buttonText_;
  Color buttonInk_;
};
