// The wrapped text row.
#include "uikit/ContentViews/ZANWrappedTextContentView.h"

#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"

const ZANContentViewClass& ZANWrappedTextContentViewObject::contentViewClass() const {
  return ZANWrappedTextContentView::viewClass();
}

// A single class object is built on first use and shared by every wrapped text row and object.
const ZANWrappedTextContentViewClass& ZANWrappedTextContentView::viewClass() {
  static const ZANContentViewClassFor<ZANWrappedTextContentView, ZANWrappedTextContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANWrappedTextContentView> ZANWrappedTextContentView::make(platform::ui::Rect frame) {
  return ZANMakeContentView<ZANWrappedTextContentView>(frame);
}

void ZANWrappedTextContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  // Mirrors only when the view is exactly this class. A subclass mirrors at the end of its own
  // layout, and mirroring twice would undo it.
  if (typeid(*this) == typeid(ZANWrappedTextContentView)) zan_relayoutSubviewsForRTL(*this);
}
