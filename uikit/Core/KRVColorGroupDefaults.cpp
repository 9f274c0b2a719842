// The text, button and ink colours each group fixes when it is made.
#include <array>

#include "components/Typography/PVXTypography.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVColorTables.h"

using platform::ui::Color;

namespace {

// The alphas are written as floats and widened, so each one is the single-precision value, such as
// 0.87f, rather than the exact decimal.
Color white(float alpha) { return {1, 1, 1, krvSingle(alpha)}; }
Color black(float alpha) { return {0, 0, 0, krvSingle(alpha)}; }

// Per predefined group: on lightest, on lighter, on regular, on darker, body text. An empty slot
// takes the body text colour.
struct BodyColors {
  // An empty slot takes the body colour in initBodyTextColors.
  std::optional<Color> onLightest, onLighter, onRegular, onDarker, body;
};

// Ids 0-21 follow kGroupNames. Every case fills body, including the default, which covers the
// generated id 22.
BodyColors bodyColorsOf(KRVColorGroupID id) {
  const std::optional<Color> none;
  switch (id) {
    case 0: return {black(0.69f), white(0.88f), white(1.0f), white(0.92f), white(1.0f)};
    case 1: return {black(0.71f), white(0.97f), white(1.0f), white(0.90f), white(1.0f)};
    case 2: return {black(0.69f), white(0.89f), white(1.0f), white(0.94f), white(1.0f)};
    case 3: return {black(0.71f), none, none, none, black(0.64f)};
    case 4: return {black(0.73f), none, none, none, white(0.97f)};
    case 5: return {black(0.71f), none, none, none, white(0.82f)};
    case 6: return {black(0.71f), none, none, none, white(0.79f)};
    case 7: return {black(0.71f), none, none, none, white(0.82f)};
    case 8: return {black(0.71f), none, none, none, white(0.84f)};
    case 9: return {black(0.71f), none, none, none, white(0.87f)};
    case 10: return {black(0.71f), none, none, none, white(0.97f)};
    case 11: return {black(0.69f), black(0.89f), white(0.83f), white(0.91f), white(0.83f)};
    case 12: return {black(0.71f), none, none, none, black(0.71f)};
    case 13: return {black(0.71f), none, none, none, black(0.64f)};
    case 14: return {black(0.71f), none, none, none, black(0.80f)};
    case 15: return {black(0.71f), none, none, none, white(0.96f)};
    case 16: return {black(0.71f), none, none, none, white(0.99f)};
    case 17: return {black(0.71f), none, none, none, white(0.92f)};
    case 18: return {black(0.71f), none, none, none, black(0.87f)};
    // The white, black and clear groups give only a body colour, so every on-tone colour equals
    // it.
    case 19: return {none, none, none, none, black(0.87f)};
    case 20: return {none, none, none, none, white(0.87f)};
    case 21: return {none, none, none, none, Color::clear()};
    // Generated groups get opaque white body text whatever their hue.
    default: return {none, none, none, none, white(1.0f)};
  }
}

}  // namespace

void KRVColorGroup::initBodyTextColors() {
  const BodyColors colors = bodyColorsOf(groupID_);
  // Dereferenced without a check, which holds because every case above supplies body.
  bodyTextColor_ = *colors.body;
  onLightest_ = colors.onLightest.value_or(bodyTextColor_);
  onLighter_ = colors.onLighter.value_or(bodyTextColor_);
  onRegular_ = colors.onRegular.value_or(bodyTextColor_);
  onDarker_ = colors.onDarker.value_or(bodyTextColor_);
  onBrightAccent_ = bodyTextColor_;
  // Only grey has its own accent text colour, which is white on its black accents 10 and 11.
  onAccent_ = groupID_ == 18 ? white(0.87f) : bodyTextColor_;
  lightBodyTextColor_ = bodyTextColor_;
  // The white and black groups give their light text 0.54 alpha; all other groups reuse the body
  // colour.
  if (groupID_ == 19) lightBodyTextColor_ = black(0.54f);
  if (groupID_ == 20) lightBodyTextColor_ = white(0.54f);
}

void KRVColorGroup::initButtonColors() {
  // Both disabled backgrounds are white at single-precision alphas, the same for every group.
  buttonDisabledDark_ = Color::white(krvSingle(0.6f));
  buttonDisabledLight_ = Color::white(krvSingle(0.8f));
  const double buttonOpacity = PVXTypography::buttonFontOpacity();
  switch (groupID_) {
    case 20:
      // tone() dereferences colorWithTone, so tones 1, 3, 5 and 7 must exist; every group made by
      // this file's constructors has at least ten tones.
      buttonBackground_ = tone(5);
      buttonInk_ = {1, 1, 1, krvSingle(0.1f)};
      buttonText_ = {1, 1, 1, buttonOpacity};
      break;
    case 19:
      buttonBackground_ = tone(5);
      // The white group's tones are all white, so its ink borrows grey's tone 1 straight from the
      // table.
      buttonInk_ = colorWithRGBA(KRVColorTonesOfGroup(18)[1]).withAlpha(0.25);
      buttonText_ = {0, 0, 0, buttonOpacity};
      break;
    case 18:
      // Grey buttons sit on its light tone 1, with tone 7 as the text colour.
      buttonBackground_ = tone(1);
      buttonInk_ = tone(3).withAlpha(0.25);
      buttonText_ = tone(7);
      break;
    default:
      buttonBackground_ = tone(5);
      buttonInk_ = tone(3).withAlpha(0.5);
      buttonText_ = Color::white(1);
      break;
  }
  // Action text always equals button text.
  buttonActionText_ = buttonText_;
}
