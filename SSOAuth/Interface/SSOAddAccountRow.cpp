/*
 * Builds the add-account row object from a grey add icon, the localized add-another-account text,
 * an automation identifier, and the button trait added to the object's existing traits.
 */
#include "SSOAuth/Interface/SSOAddAccountRow.h"

#include "SSOAuth/Interface/SSOAccessibilityIdentifiers.h"
#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/SSOResources.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVIcon.h"

namespace {

constexpr KRVIconType kAddIconType = 0;  // "ic_add"

}  // namespace

std::shared_ptr<SSOActionContentViewObject> SSOMakeAddAccountRow() {
  std::optional<platform::ui::UiImage> icon = KRVIcon::imageWithType(kAddIconType, KRVColorGroup::greyColors()->darkerColor());
  // The icon goes into a square only when the kit returns one; otherwise the row has no image.
  if (icon) icon = SSOResources::iconInSquareFromIcon(*icon);
  auto row = SSOActionContentViewObject::objectWithIcon(std::move(icon), SSOLocalizedString(SSOStringIDButtonAddAnotherAccount));
  row->setAccessibilityIdentifier(std::string(kSSOAccessibilityIdentifierSignInAddAccountButton));
  row->setAccessibilityTraits(row->accessibilityTraits() | platform::ui::kAccessibilityTraitButton);
  return row;
}
