/*
 * Ties the action row's three parts together: the object points at the one shared view class for
 * SSOActionContentView, that class adds 8 to the left text inset the base text class computes, and
 * the view does the base text layout before mirroring it for right-to-left.
 */
#include "SSOAuth/Interface/SSOActionContentView.h"

#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"

std::shared_ptr<SSOActionContentViewObject> SSOActionContentViewObject::objectWithIcon(
    std::optional<platform::ui::UiImage> icon, std::string text) {
  return ZANTextContentViewObject::objectWithTitleImage<SSOActionContentViewObject>(std::move(text), std::move(icon), {});
}

const ZANContentViewClass& SSOActionContentViewObject::contentViewClass() const { return SSOActionContentView::viewClass(); }

ZANTextContentViewClass::EdgeInsets SSOActionContentViewClass::textInsetsFromObject(const ZANContentViewObject* object) const {
  EdgeInsets insets = ZANTextContentViewClass::textInsetsFromObject(object);
  // The 8 is added to whatever the base returns, so a base left inset of 16 becomes 24.
  insets.left += 8;
  return insets;
}

const SSOActionContentViewClass& SSOActionContentView::viewClass() {
  // A function-local static, so it is built once, on first use, and every row shares it.
  static const ZANContentViewClassFor<SSOActionContentView, SSOActionContentViewClass> instance;
  return instance;
}

void SSOActionContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  // Only an object whose dynamic type is exactly SSOActionContentView is mirrored by this line; a
  // subclass that calls this method gets no mirroring from it.
  if (typeid(*this) == typeid(SSOActionContentView)) zan_relayoutSubviewsForRTL(*this);
}
