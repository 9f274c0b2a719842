// The switch row view.
#include "uikit/Switch/ZANSwitchContentView.h"

#include <cmath>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"

using platform::ui::Rect;

namespace {

// The gap between the text and the switch, and the switch's right inset.
constexpr double kSwitchMargin = 13;

}  // namespace

ZANTextContentViewClass::EdgeInsets ZANSwitchContentViewClass::paddingFromObject(const ZANContentViewObject* object) const {
  // The base padding is kept except its right inset, which is set to the same 13 points that
  // layoutSubviews leaves right of the switch.
  auto padding = ZANTextContentViewClass::paddingFromObject(object);
  padding.right = kSwitchMargin;
  return padding;
}

std::optional<double> ZANSwitchContentViewClass::heightForObject(const ZANContentViewObject& object,
                                                                 double width) const {
  // The text is measured at the row's width less the switch's fitting width, so it wraps before
  // reaching the switch. A 320-point row with a 51-point switch measures the text at 269.
  return ZANTextContentViewClass::heightForObject(object, width - KRVSwitchSizeThatFits({}).width);
}

const ZANSwitchContentViewClass& ZANSwitchContentView::viewClass() {
  // The class object is a function-local static, built once on first use and shared by every row.
  static const ZANContentViewClassFor<ZANSwitchContentView, ZANSwitchContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANSwitchContentView> ZANSwitchContentView::make(Rect frame) {
  return ZANMakeContentView<ZANSwitchContentView>(frame);
}

std::shared_ptr<ZANSwitchContentViewObject> ZANSwitchContentView::switchObject() const {
  return std::dynamic_pointer_cast<ZANSwitchContentViewObject>(object());
}

void ZANSwitchContentView::initWithFrame() {
  ZANTextContentView::initWithFrame();
  switchControl_ = switchViewClass().switchControl();
  // A class whose switchControl() returns nothing gets the plain switch.
  if (!switchControl_) switchControl_ = KRVSwitch::switchControl();
  // The closure holds the view weakly because the view owns the switch and the switch keeps the
  // closure. A strong capture would keep both alive for good.
  std::weak_ptr<ZANSwitchContentView> self = std::static_pointer_cast<ZANSwitchContentView>(shared_from_this());
  switchControl_->addTarget(
      shared_from_this(),
      [self](platform::ui::Control&, const platform::ui::Event*) {
        if (auto view = self.lock()) view->switched();
      },
      platform::ui::kControlEventValueChanged);
  addSubview(switchControl_);
}

void ZANSwitchContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  ZANTextContentView::updateViewWithObject(object);
  auto row = switchObject();
  // For an object that is not a switch object, only the base update runs and the switch keeps its
  // old state.
  if (!row) return;
  // This registers the view with the object as the view that shows it, until prepareForReuse
  // clears the link.
  row->setSwitchContentView(std::static_pointer_cast<ZANSwitchContentView>(shared_from_this()));
  switchControl_->setColorGroup(row->colorGroup());
  // The state is set without animation, so a reused row shows its new object's state at once.
  switchControl_->setOn(row->isOn(), false);
  updateSwitch(switchControl_->isOn());
  if (const auto identifier = row->accessibilityIdentifier()) {
    setAccessibilityIdentifier(identifier);
    // The switch's identifier is the row's with "_switch" added: "wifi" gives "wifi_switch".
    // Without an identifier on the object, both keep what prepareForReuse left, which is none.
    switchControl_->setAccessibilityIdentifier(*identifier + "_switch");
  }
  switchControl_->setAccessibilityLabel(row->title());
  switchControl_->setEnabled(row->isSwitchEnabled());
}

void ZANSwitchContentView::prepareForReuse() {
  // The object forgets this view before the base forgets the object.
  if (auto row = switchObject()) row->setSwitchContentView(nullptr);
  ZANTextContentView::prepareForReuse();
  setAccessibilityIdentifier(std::nullopt);
  switchControl_->setAccessibilityIdentifier(std::nullopt);
  switchControl_->setAccessibilityLabel(std::nullopt);
  switchControl_->setEnabled(true);
}

void ZANSwitchContentView::layoutSubviews() {
  ZANTextContentView::layoutSubviews();
  const Rect bounds = this->bounds();
  const auto size = switchControl_->frame().size;
  const double right = switchViewClass().paddingFromObject(object().get()).right;
  // The switch sits right of centre by the padding and is centred vertically with a floor. In a
  // 320 by 44 row, a 51 by 31 switch with inset 13 goes to x 256, y floor(6.5) = 6.
  switchControl_->setFrame({bounds.width() - size.width - right, std::floor((bounds.height() - size.height) / 2),
                            size.width, size.height});
  // The exact type match means subclasses skip the right-to-left relayout here.
  if (typeid(*this) == typeid(ZANSwitchContentView)) zan_relayoutSubviewsForRTL(*this);
}

Rect ZANSwitchContentView::boundsForText() const {
  Rect text = ZANTextContentView::boundsForText();
  // The width is clamped at zero. Text bounds 40 wide, less a 51-point switch and the 13-point
  // margin, give 0 rather than a negative width.
  text.size.width = std::max(0.0, text.size.width - (switchControl_->frame().width() + kSwitchMargin));
  return text;
}

void ZANSwitchContentView::setOn(bool on, bool animated) {
  switchControl_->setOn(on, animated);
  // The object's state is set too, so the next update from the object does not turn the switch
  // back.
  if (auto row = switchObject()) row->setOn(on);
  updateSwitch(on);
}

void ZANSwitchContentView::setSwitchEnabled(bool enabled) {
  switchControl_->setEnabled(enabled);
  if (auto row = switchObject()) row->setSwitchEnabled(enabled);
}

void ZANSwitchContentView::switched() {
  // Held for the call: a delegate may reuse this view, which lets go of the object.
  auto row = switchObject();
  // The state is read from the control after the user's change, and the object is then set to
  // match it.
  const bool on = switchControl_->isOn();
  if (row) row->setOn(on);
  updateSwitch(on);
  // updateSwitch still runs when there is no switch object, but no one is told.
  if (!row) return;
  // A delegate that returns true takes the toggle. Otherwise the block, if set, gets the object's
  // state, which now equals the switch's.
  if (auto delegate = row->delegate(); delegate && delegate->switchObjectDidUpdateSwitch(*row, on)) return;
  if (row->switchBlock()) row->switchBlock()(*row, row->elementID(), row->isOn());
}

void ZANSwitchContentView::updateSwitch(bool) {}

std::optional<std::string> ZANSwitchContentView::accessibilityValue() const { return switchControl_->accessibilityValue(); }

std::optional<std::string> ZANSwitchContentView::accessibilityHint() const { return switchControl_->accessibilityHint(); }

platform::ui::AccessibilityTraits ZANSwitchContentView::accessibilityTraits() const {
  // The row keeps its own traits and adds the switch's, except the button trait.
  return ZANTextContentView::accessibilityTraits() |
         (switchControl_->accessibilityTraits() & ~platform::ui::kAccessibilityTraitButton);
}

platform::ui::Point ZANSwitchContentView::accessibilityActivationPoint() const {
  const Rect frame = switchControl_->frame();
  // Activation goes to the switch's centre in screen coordinates, so activating the row acts on
  // the switch.
  return convertPointToScreen({frame.midX(), frame.midY()});
}
