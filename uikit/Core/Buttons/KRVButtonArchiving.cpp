// The kit button in keyed archives: its look (shape, colour group, colours), its flags and its
// elevations per control state.
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/ui/color/color_archiving.h"
#include "uikit/Core/Buttons/KRVButton.h"

using platform::ArchiveObject;
using platform::ui::decodeColor;
using platform::ui::encodeColor;

namespace {

// A control state from an archived key: a number in the unsigned range of the states.
std::optional<platform::ui::ControlState> controlStateOfKey(std::int64_t key) {
  // Negative keys and keys above the largest ControlState value give no state. The sign is checked
  // first, so the unsigned cast cannot wrap a negative key into range; the archive test expects
  // 2^40 to be refused.
  if (key < 0 || static_cast<std::uint64_t>(key) > std::numeric_limits<platform::ui::ControlState>::max())
    return std::nullopt;
  return static_cast<platform::ui::ControlState>(key);
}

// An archived number: a real or an integer, finite.
std::optional<double> finiteNumber(const ArchiveObject& value) {
  std::optional<double> number = value.asReal();
  // When the value reads as an integer, that reading replaces the real one, so both archived kinds
  // end up as a double.
  if (auto integer = value.asInteger()) number = static_cast<double>(*integer);
  // Missing, NaN and infinite values all give no number, and the caller then fails the whole
  // button.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

}  // namespace

// Calls after the first do nothing, so every test's SetUp may call it. The colour group and colour
// classes are registered first because a button archive holds them as nested objects.
void KRVButton::registerArchivableClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    KRVColorGroup::registerArchivableClass();
    platform::ui::registerArchivableColor();
    // The last list names the classes a button also counts as, so an unarchive that allows only
    // "UIView" still accepts it.
    platform::registerArchivableClass<KRVButton>(
        "KRVButton", [](const KRVButton& button, platform::KeyedEncoder& coder) { button.encodeWithCoder(coder); },
        [](platform::KeyedDecoder& coder) { return makeWithCoder(coder); },
        {"UIButton", "UIControl", "UIView", "UIResponder", "NSObject"});
  });
}

void KRVButton::encodeWithCoder(platform::KeyedEncoder& coder) const {
  if (colorGroup_) coder.encodeObject(ArchiveObject::object(colorGroup_), kKRVButtonColorGroupKey);
  encodeColor(coder, enabledBackgroundColor_, kKRVButtonEnabledBackgroundColorKey);
  encodeColor(coder, disabledBackgroundColorLight_, kKRVButtonDisabledBackgroundColorLightKey);
  encodeColor(coder, disabledBackgroundColorDark_, kKRVButtonDisabledBackgroundColorDarkKey);
  coder.encodeBool(flatButtonHasOpaqueBackground_, kKRVButtonFlatButtonHasOpaqueBackground);
  coder.encodeBool(shouldRaiseOnTouch_, kKRVButtonShouldRaiseOnTouchKey);
  coder.encodeBool(uppercaseTitle_, kKRVButtonUppercaseTitleKey);
  encodeColor(coder, underlyingColor_, kKRVButtonUnderlyingColorKey);
  coder.encodeInt64(shape_, kKRVButtonShapeKey);
  ArchiveObject::IntegerKeyedDictionary elevations;
  // Only elevations the user set are stored, keyed by control-state number; elevations derived
  // from the normal one are rebuilt by the same rules when decoding.
  for (const auto& [state, elevation] : userElevations_) elevations.emplace(state, ArchiveObject(elevation));
  coder.encodeObject(ArchiveObject(std::move(elevations)), kKRVButtonUserElevationsKey);
}

std::shared_ptr<KRVButton> KRVButton::makeWithCoder(platform::KeyedDecoder& coder) {
  // Shape and group are read before anything else because the factory needs both; a missing shape
  // gives a rectangle.
  const KRVButtonShape shape = coder.decodeInt64ForKey(kKRVButtonShapeKey).value_or(KRVButtonShapeRectangle);
  auto group = coder.decodeObjectOfClass<KRVColorGroup>("KRVColorGroup", kKRVButtonColorGroupKey);
  // A group key that is present but unreadable, such as a reference outside the object table,
  // leaves the decoder failed, and no button is built.
  if (coder.failed()) return nullptr;
  auto button = buttonWithColorGroup(std::move(group), shape);

  // Each present key through its setter, in the order of the archive's table.
  auto applyColor = [&](const char* key, void (KRVButton::*setter)(std::optional<Color>)) {
    // A missing key leaves the factory's colour in place, so an unset enabled background comes
    // back as the group's regular colour.
    if (auto color = decodeColor(coder, key)) (*button.*setter)(color);
  };
  applyColor(kKRVButtonEnabledBackgroundColorKey, &KRVButton::setEnabledBackgroundColor);
  applyColor(kKRVButtonDisabledBackgroundColorLightKey, &KRVButton::setDisabledBackgroundColorLight);
  applyColor(kKRVButtonDisabledBackgroundColorDarkKey, &KRVButton::setDisabledBackgroundColorDark);
  if (auto opaque = coder.decodeBoolForKey(kKRVButtonFlatButtonHasOpaqueBackground))
    button->setFlatButtonHasOpaqueBackground(*opaque);
  if (auto raise = coder.decodeBoolForKey(kKRVButtonShouldRaiseOnTouchKey)) button->setShouldRaiseOnTouch(*raise);
  if (auto uppercase = coder.decodeBoolForKey(kKRVButtonUppercaseTitleKey)) button->setUppercaseTitle(*uppercase);
  applyColor(kKRVButtonUnderlyingColorKey, &KRVButton::setUnderlyingColor);

  // Dictionary values must be archived numbers, so an entry of text such as "high" is refused.
  const std::vector<std::string> numbers{platform::kArchiveNumberClass};
  if (auto elevations = coder.decodeIntegerKeyedDictionaryForKey(kKRVButtonUserElevationsKey, numbers)) {
    // The archived set replaces the factory's elevations instead of merging with them.
    button->userElevations_.clear();
    for (const auto& [key, value] : *elevations) {
      auto state = controlStateOfKey(key);
      auto elevation = finiteNumber(value);
      // One bad entry rejects the whole button; no partly read button is returned.
      if (!state || !elevation) return nullptr;
      button->userElevations_[*state] = *elevation;
    }
  }
  // encodeWithCoder never writes this key. Each entry z becomes elevation 2^z and, being read
  // after the elevations key, wins for the same state: z 1 gives 2, z 3 gives 8.
  if (auto zIndices = coder.decodeIntegerKeyedDictionaryForKey(kKRVButtonUserZIndicesKey, numbers)) {
    for (const auto& [key, value] : *zIndices) {
      auto state = controlStateOfKey(key);
      auto z = finiteNumber(value);
      if (!state || !z) return nullptr;
      // Computed in float, so z 1000 overflows to infinity and is refused on the next line.
      const float elevation = std::pow(2.0f, static_cast<float>(*z));
      if (!std::isfinite(elevation)) return nullptr;
      button->userElevations_[*state] = elevation;
    }
  }
  // Any failure the decoder recorded while reading flags, colours or dictionaries, such as text
  // where a bool belongs, makes the result null here.
  if (coder.failed()) return nullptr;
  // The elevations read show at once: the shadow, and the background that follows the normal one.
  button->applyElevations();
  return button;
}
