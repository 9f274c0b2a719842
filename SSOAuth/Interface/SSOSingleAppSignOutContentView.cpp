/*
 * Two looks for one row, each as an object, a class and a view. The object names the view's class,
 * and the view returns the same class as its text class. Each class is a function-local static,
 * made on first use and shared by every row of that look. The list look only lowers the minimum
 * title font size. The bottom-sheet look only fixes the padding.
 */
#include "SSOAuth/Interface/SSOSingleAppSignOutContentView.h"

#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"

const ZANContentViewClass& SSOSingleAppSignOutContentViewObject::contentViewClass() const {
  return SSOSingleAppSignOutContentView::viewClass();
}

const SSOSingleAppSignOutContentViewClass& SSOSingleAppSignOutContentView::viewClass() {
  // A function-local static is initialised once, on first call, even if several threads race to
  // it.
  static const ZANContentViewClassFor<SSOSingleAppSignOutContentView, SSOSingleAppSignOutContentViewClass> instance;
  return instance;
}

void SSOSingleAppSignOutContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  // The RTL relayout runs only when the object is exactly this class, not a subclass.
  if (typeid(*this) == typeid(SSOSingleAppSignOutContentView)) zan_relayoutSubviewsForRTL(*this);
}

const ZANContentViewClass& SSOSingleAppSignOutBottomSheetContentViewObject::contentViewClass() const {
  return SSOSingleAppSignOutBottomSheetContentView::viewClass();
}

ZANTextContentViewClass::EdgeInsets SSOSingleAppSignOutBottomSheetContentViewClass::paddingFromObject(
    const ZANContentViewObject*) const {
  // The object argument is never read, so every bottom-sheet row gets this padding.
  return {24, 24, 20, 24};
}

const SSOSingleAppSignOutBottomSheetContentViewClass& SSOSingleAppSignOutBottomSheetContentView::viewClass() {
  static const ZANContentViewClassFor<SSOSingleAppSignOutBottomSheetContentView,
                                      SSOSingleAppSignOutBottomSheetContentViewClass>
      instance;
  return instance;
}
