// The account row view: its class answers, profile updates and title colour.
#include "SSOAuth/Interface/SSOIdentityContentView.h"

#include <typeinfo>

#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"

namespace {

// Half the default picture width.
constexpr double kCircularPictureRadius = kSSOProfileSourceDefaultProfileImageWidth / 2.0;
// The extra room between the picture and the texts.
constexpr double kExtraTextInset = 8;

// Uses dynamic_cast, so a null object or any other object type gives null, and each class answer
// then falls back to its default.
const SSOIdentityContentViewObject* identityObjectOf(const ZANContentViewObject* object) {
  return dynamic_cast<const SSOIdentityContentViewObject*>(object);
}

}  // namespace

std::optional<ZANContentText> SSOIdentityContentViewClass::textFromObject(const ZANContentViewObject* object) const {
  const auto* row = identityObjectOf(object);
  // An identity object without an identity, or with a missing or empty full name, falls through to
  // the unnamed-account string, as other objects do.
  if (row && row->identity()) {
    auto name = row->identity()->userFullName();
    if (name && !name->empty()) return ZANContentText(*name);
  }
  return ZANContentText(SSOLocalizedString(SSOStringIDUnnamedAccount));
}

std::optional<ZANContentText> SSOIdentityContentViewClass::detailTextFromObject(const ZANContentViewObject* object) const {
  const auto* row = identityObjectOf(object);
  // No identity object, no identity or no e-mail each give no subtitle at all, rather than an
  // empty one.
  if (!row || !row->identity()) return std::nullopt;
  auto email = row->identity()->userEmail();
  if (!email) return std::nullopt;
  return ZANContentText(*email);
}

std::optional<platform::ui::UiImage> SSOIdentityContentViewClass::imageFromObject(const ZANContentViewObject* object) const {
  const auto* row = identityObjectOf(object);
  // A non-identity object gives no image; otherwise the object's own fallback chain decides.
  return row ? row->profileImage() : std::nullopt;
}

ZANTextContentViewClass::EdgeInsets SSOIdentityContentViewClass::textInsetsFromObject(
    const ZANContentViewObject* object) const {
  // Starts from the base text row's insets, so only the left edge moves: a base left inset of 16
  // becomes 24.
  EdgeInsets insets = ZANTextContentViewClass::textInsetsFromObject(object);
  insets.left += kExtraTextInset;
  return insets;
}

const SSOIdentityContentViewClass& SSOIdentityContentView::viewClass() {
  // One class object serves every view. It is built on the first call, and C++ makes that
  // function-local static initialisation thread-safe.
  static const ZANContentViewClassFor<SSOIdentityContentView, SSOIdentityContentViewClass> instance;
  return instance;
}

std::shared_ptr<SSOIdentityContentView> SSOIdentityContentView::make(platform::ui::Rect frame) {
  return ZANMakeContentView<SSOIdentityContentView>(frame);
}

SSOIdentityContentView::~SSOIdentityContentView() {
  // The token is empty when initWithFrame never registered, and then nothing is removed.
  if (profileObserver_) platform::NotificationCenter::defaultCenter().removeObserver(profileObserver_);
}

void SSOIdentityContentView::initWithFrame() {
  ZANTextContentView::initWithFrame();
  // The closure holds the view weakly, so the notification centre does not keep it alive; an
  // update that arrives after the view is gone does nothing.
  std::weak_ptr<View> weak = weak_from_this();
  // Passes no object filter, so every profile source's updates arrive here; profileDidUpdate picks
  // out the ones that concern this row.
  profileObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kSSOProfileSourceProfileDidUpdate, nullptr, nullptr, [weak](const platform::Notification& notification) {
        if (auto view = std::dynamic_pointer_cast<SSOIdentityContentView>(weak.lock()))
          view->profileDidUpdate(notification);
      });
}

void SSOIdentityContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  ZANTextContentView::updateViewWithObject(object);
  auto identity = std::dynamic_pointer_cast<SSOIdentityContentViewObject>(object);
  // Stored even when the cast fails. A non-identity object therefore clears the previous row's
  // identity, and later profile updates are ignored.
  identityObject_ = identity;
  if (!identity) return;
  // ORs the object's traits into the base view traits rather than replacing them.
  setAccessibilityTraits(View::accessibilityTraits() | identity->accessibilityTraits());
  if (identity->isProfileImageCircular()) {
    imageView()->setClipsToBounds(true);
    imageView()->layer()->setCornerRadius(kCircularPictureRadius);
  }
}

void SSOIdentityContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  // The typeid check limits the right-to-left relayout to views of exactly this class; subclasses
  // do not get it here.
  if (typeid(*this) == typeid(SSOIdentityContentView)) zan_relayoutSubviewsForRTL(*this);
}

void SSOIdentityContentView::profileDidUpdate(const platform::Notification& notification) {
  // Copies the pointer, so the object stays alive even if updateViewWithObject replaces
  // identityObject_ during the refresh.
  const auto shown = identityObject_;
  if (!shown || !shown->profileSource() || !shown->identity()) return;
  // Compares addresses: the notification's object must be the very profile source that this row
  // holds.
  if (notification.object.get() != static_cast<const void*>(shown->profileSource().get())) return;
  const auto* identity =
      platform::infoValue<std::shared_ptr<SSOIdentityPrivate>>(notification.userInfo, kSSOProfileSourceIdentityKey);
  if (!identity || identity->get() != shown->identity().get()) return;
  // Running the update again re-reads the name, e-mail and picture through the class answers.
  updateViewWithObject(shown);
}

void SSOIdentityContentView::updateTextLabelVisibility(const SSOIdentityContentViewObject& object) {
  const auto& resources = *ZANResources::sharedInstance();
  // A row with no identity counts as not selectable and gets the light colour.
  const bool selectable = object.identity() && object.identity()->canSelect();
  textLabel()->setTextColor(selectable ? resources.darkTextColor() : resources.lightTextColor());
}

std::optional<platform::ui::Color> SSOIdentityContentView::detailTextColorFromObject(
    const ZANContentViewObject* object) const {
  // Only identity rows get the fixed colour; other objects keep the base view's choice.
  if (identityObjectOf(object)) return KRVColorGroup::whiteColors()->lightBodyTextColor();
  return ZANTextContentView::detailTextColorFromObject(object);
}
