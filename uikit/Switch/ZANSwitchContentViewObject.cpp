// The switch row object.
#include "uikit/Switch/ZANSwitchContentViewObject.h"

#include "uikit/Switch/ZANSwitchContentView.h"

void ZANSwitchContentViewObject::initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                                               std::optional<Image> image) {
  ZANTextContentViewObject::initWithTitle(std::move(title), std::move(subtitle), std::move(image));
  // The switch is enabled after the base initialisation, and the row opts out of right-to-left
  // layout.
  switchEnabled_ = true;
  setShouldLayoutForRTL(false);
}

const ZANContentViewClass& ZANSwitchContentViewObject::contentViewClass() const {
  return ZANSwitchContentView::viewClass();
}

void ZANSwitchContentViewObject::setEnabled(bool enabled) {
  ZANTextContentViewObject::setEnabled(enabled);
  // This sets the row and its switch together. setSwitchEnabled alone changes only the switch,
  // leaving the row's enabled state as it was.
  switchEnabled_ = enabled;
}
