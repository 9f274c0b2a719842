// The base content view and its object.
#include "uikit/ContentViews/ZANBaseContentView.h"

// The default class object gives no height for any object at any width.
std::optional<double> ZANContentViewClass::heightForObject(const ZANContentViewObject&, double) const {
  return std::nullopt;
}

const ZANContentViewClass& ZANBaseContentViewObject::contentViewClass() const { return ZANBaseContentView::viewClass(); }

const ZANContentViewClass& ZANBaseContentView::viewClass() {
  // Built once, on the first call, as a function-local static; every base view and base object
  // returns this same instance.
  static const ZANContentViewClassFor<ZANBaseContentView> instance;
  return instance;
}

std::shared_ptr<ZANBaseContentView> ZANBaseContentView::make(platform::ui::Rect frame) {
  return ZANMakeContentView<ZANBaseContentView>(frame);
}

void ZANBaseContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) { object_ = object; }

void ZANBaseContentView::prepareForReuse() {
  object_.reset();
  setAccessibilityTraits(platform::ui::kAccessibilityTraitNone);
}
