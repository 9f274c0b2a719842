// The loading row.
#include "uikit/ContentViews/ZANLoadingContentView.h"

#include <cmath>

using platform::ui::Rect;

// Every loading object resolves to the one shared class object of the loading view.
const ZANContentViewClass& ZANLoadingContentViewObject::contentViewClass() const {
  return ZANLoadingContentView::viewClass();
}

// For an object that is not a loading object, the cast yields null and the padding of a newly
// constructed loading object is used, so any object still gets a height.
std::optional<double> ZANLoadingContentViewClass::heightForObject(const ZANContentViewObject& object, double) const {
  const auto* loading = dynamic_cast<const ZANLoadingContentViewObject*>(&object);
  const auto padding = loading ? loading->padding() : ZANLoadingContentViewObject().padding();
  // With the default padding this is 32 + 32 = 64 plus the indicator's default height.
  return padding.top + padding.bottom + KRVActivityIndicator::defaultHeight();
}

const ZANLoadingContentViewClass& ZANLoadingContentView::viewClass() {
  // The function-local static is built once on the first call, and later calls return that same
  // instance.
  static const ZANContentViewClassFor<ZANLoadingContentView, ZANLoadingContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANLoadingContentView> ZANLoadingContentView::make(Rect frame) {
  return ZANMakeContentView<ZANLoadingContentView>(frame);
}

void ZANLoadingContentView::initWithFrame() {
  ZANBaseContentView::initWithFrame();
  setAccessibilityIdentifier(kZANLoadingContentViewAutomationIdentifier);
  setIsAccessibilityElement(true);
  activityIndicator_ = std::make_shared<KRVActivityIndicator>();
  // The indicator must be sized here because layoutSubviews centres it by its current frame size
  // and never sizes it.
  activityIndicator_->sizeToFit();
  activityIndicator_->startAnimating();
  addSubview(activityIndicator_);
}

void ZANLoadingContentView::setHidden(bool hidden) {
  // The indicator changes state only when it differs from the wanted one, so repeated calls with
  // the same value do nothing to it.
  if (hidden && activityIndicator_->isAnimating()) {
    activityIndicator_->stopAnimating();
  } else if (!hidden && !activityIndicator_->isAnimating()) {
    activityIndicator_->startAnimating();
  }
  ZANBaseContentView::setHidden(hidden);
}

void ZANLoadingContentView::layoutSubviews() {
  ZANBaseContentView::layoutSubviews();
  const Rect bounds = this->bounds();
  const auto size = activityIndicator_->frame().size;
  // The origins are floored to whole points, for example a 320-wide row and a 21-wide indicator
  // give x = floor(149.5) = 149.
  activityIndicator_->setFrame({std::floor((bounds.width() - size.width) / 2),
                                std::floor((bounds.height() - size.height) / 2), size.width, size.height});
}

void ZANLoadingContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  ZANBaseContentView::updateViewWithObject(object);
  // Only a loading object hands over its identifier; any other object leaves the current one in
  // place.
  if (const auto* loading = dynamic_cast<const ZANLoadingContentViewObject*>(object.get()))
    setAccessibilityIdentifier(loading->accessibilityIdentifier());
  // The indicator is started whatever the row's hidden state is.
  activityIndicator_->startAnimating();
}
