// The kit button's titles: shown upper-cased in the current locale, kept as set for assistive
// technologies.
#include "platform/base/utf.h"
#include "uikit/Core/Buttons/KRVButton.h"

using platform::ui::AttributedString;

namespace {

// Each attribute run upper-cased on its own, so that the runs cover the upper-cased text exactly
// even where upper-casing changes the length ("ß" becomes "SS").
AttributedString uppercasedByRuns(const AttributedString& title) {
  AttributedString result;
  for (const auto& run : title.runs()) {
    const std::string part = title.substring(run.range).string();
    result.append(AttributedString(platform::uppercasedInCurrentLocale(part), run.attributes));
  }
  return result;
}

}  // namespace

void KRVButton::setTitle(std::optional<std::string> title, ControlState state) {
  if (title && !title->empty())
    accessibilityLabelForState_[state] = *title;
  else
    accessibilityLabelForState_.erase(state);
  if (title && uppercaseTitle_) title = platform::uppercasedInCurrentLocale(*title);
  Button::setTitle(std::move(title), state);
}

void KRVButton::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  if (title && !title->string().empty())
    accessibilityLabelForState_[state] = title->string();
  else
    accessibilityLabelForState_.erase(state);
  if (title && uppercaseTitle_) title = uppercasedByRuns(*title);
  Button::setAttributedTitle(std::move(title), state);
}

void KRVButton::setAccessibilityLabel(std::optional<std::string> label) {
  accessibilityLabelExplicitValue_ = label;
  Button::setAccessibilityLabel(std::move(label));
}

std::optional<std::string> KRVButton::accessibilityLabel() const {
  if (!uppercaseTitle_) return Button::accessibilityLabel();
  if (accessibilityLabelExplicitValue_ && !accessibilityLabelExplicitValue_->empty())
    return accessibilityLabelExplicitValue_;
  for (ControlState s : {state(), platform::ui::kControlStateNormal})
    if (auto found = accessibilityLabelForState_.find(s); found != accessibilityLabelForState_.end()) return found->second;
  auto platformLabel = Button::accessibilityLabel();
  if (platformLabel && !platformLabel->empty()) return platformLabel;
  return std::nullopt;
}

platform::ui::AccessibilityTraits KRVButton::accessibilityTraits() const {
  return Button::accessibilityTraits() | platform::ui::kAccessibilityTraitButton;
}
