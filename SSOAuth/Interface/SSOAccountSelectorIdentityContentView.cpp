// The account selector row view: its accessories, title colour, actions and accessibility.
#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentView.h"

#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"

using platform::ui::Rect;

namespace {

constexpr KRVIconType kCheckIconType = 8;  // "ic_check"

using RowObject = SSOAccountSelectorIdentityContentViewObject;

}  // namespace

std::optional<std::string> SSOAccountSelectorIdentityContentViewClass::subDetailTextFromObject(
    const ZANContentViewObject* object) {
  // Any object that is not an account row, a row in remove mode, a row without an identity, or a
  // missing or empty annotation gives nothing, and layoutSubviews then gives the third line a zero
  // frame.
  const auto* row = dynamic_cast<const RowObject*>(object);
  if (!row || row->isEditing() || !row->identity()) return std::nullopt;
  auto annotation = row->identity()->filterAnnotation();
  if (!annotation || annotation->empty()) return std::nullopt;
  return annotation;
}

const SSOAccountSelectorIdentityContentViewClass& SSOAccountSelectorIdentityContentView::viewClass() {
  static const ZANContentViewClassFor<SSOAccountSelectorIdentityContentView, SSOAccountSelectorIdentityContentViewClass>
      instance;
  return instance;
}

std::shared_ptr<SSOAccountSelectorIdentityContentView> SSOAccountSelectorIdentityContentView::make(Rect frame) {
  return ZANMakeContentView<SSOAccountSelectorIdentityContentView>(frame);
}

void SSOAccountSelectorIdentityContentView::initWithFrame() {
  // The base runs first because the third line copies the detail label's colour, line break mode
  // and alignment, and that label must already exist.
  SSOIdentityContentView::initWithFrame();
  std::weak_ptr<View> weak = weak_from_this();
  // The control targets hold the view only weakly: the view owns the controls that keep these
  // closures, so a strong capture would keep each other alive, and a tap after the view is gone
  // does nothing.
  const auto self = [weak] { return std::dynamic_pointer_cast<SSOAccountSelectorIdentityContentView>(weak.lock()); };

  subDetailTextLabel_ = std::make_shared<platform::ui::Label>(Rect{});
  subDetailTextLabel_->setFont(textViewClass().detailTextFont());
  subDetailTextLabel_->setTextColor(detailTextLabel()->textColor());
  subDetailTextLabel_->setLineBreakMode(detailTextLabel()->lineBreakMode());
  subDetailTextLabel_->setTextAlignment(detailTextLabel()->textAlignment());
  addSubview(subDetailTextLabel_);

  checkedView_ = platform::ui::Button::make(platform::ui::ButtonType::Custom);
  checkedView_->setImage(KRVIcon::imageWithType(kCheckIconType, KRVColorGroup::greyColors()->darkerColor()),
                         platform::ui::kControlStateNormal);
  // The check mark is an image only: it takes no touches, and since it neither dims when disabled
  // nor changes when highlighted, it keeps its normal look.
  checkedView_->setEnabled(false);
  checkedView_->setAdjustsImageWhenHighlighted(false);
  checkedView_->setAdjustsImageWhenDisabled(false);
  checkedView_->setUserInteractionEnabled(false);
  // The fixed 24 by 24 size matters because frameForAccessoryView places an accessory by its own
  // bounds size.
  checkedView_->setFrame({0, 0, 24, 24});
  checkedView_->setBackgroundColor(platform::ui::Color::clear());

  removeButton_ = KRVButton::flatButtonWithColorGroup(KRVColorGroup::zantorRedColors());
  removeButton_->setFlatButtonHasOpaqueBackground(true);
  const std::string remove = SSOLocalizedString(SSOStringIDRemoveAccount);
  removeButton_->setTitle(remove, platform::ui::kControlStateNormal);
  removeButton_->setAccessibilityLabel(remove);
  removeButton_->addTarget(nullptr, [self](platform::ui::Control&, const platform::ui::Event*) {
    if (auto view = self()) view->removeDidTap();
  }, platform::ui::kControlEventTouchUpInside);
  // The button's fitted width is what boundsForText takes from the text width in remove mode.
  removeButton_->sizeToFit();

  selectedSwitch_ = KRVSwitch::switchControl();
  selectedSwitch_->addTarget(nullptr, [self](platform::ui::Control& control, const platform::ui::Event*) {
    if (auto view = self()) view->switchDidChange(static_cast<KRVSwitch&>(control));
  }, platform::ui::kControlEventValueChanged);
  // The switch itself is hidden from accessibility; its hint is kept in switchHint_ and spoken as
  // the row's hint.
  selectedSwitch_->setIsAccessibilityElement(false);
}

void SSOAccountSelectorIdentityContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  // When the object is not an account row, the kept row is dropped, so removeDidTap,
  // switchDidChange and the accessibility overrides fall back to the row's usual behaviour.
  SSOIdentityContentView::updateViewWithObject(object);
  auto row = std::dynamic_pointer_cast<RowObject>(object);
  if (!row) {
    accountSelectorIdentityObject_.reset();
    return;
  }
  accountSelectorIdentityObject_ = row;
  // Registering as the row's content view is what lets the row's setEditing redraw this view.
  row->setContentView(std::static_pointer_cast<SSOAccountSelectorIdentityContentView>(shared_from_this()));
  // These are copied again on each update so the third line matches the e-mail line as it stands
  // after the base update for this object.
  subDetailTextLabel_->setTextAlignment(detailTextLabel()->textAlignment());
  subDetailTextLabel_->setLineBreakMode(detailTextLabel()->lineBreakMode());
  subDetailTextLabel_->setTextColor(detailTextLabel()->textColor());
  subDetailTextLabel_->setText(viewClass().subDetailTextFromObject(row.get()));
  updateAccessoryViewVisibility(*row);
  updateTextLabelVisibility(*row);
  setNeedsLayout();
}

void SSOAccountSelectorIdentityContentView::prepareForReuse() {
  SSOIdentityContentView::prepareForReuse();
  // The link is cleared only while the row still names this view; if another view has since taken
  // the row, clearing it would cut that view's link.
  if (accountSelectorIdentityObject_ && accountSelectorIdentityObject_->contentView().get() == this)
    accountSelectorIdentityObject_->setContentView({});
}

void SSOAccountSelectorIdentityContentView::updateTextLabelVisibility(const SSOIdentityContentViewObject& object) {
  const auto& resources = *ZANResources::sharedInstance();
  const auto* row = dynamic_cast<const RowObject*>(&object);
  // A row in remove mode is always dark. Outside remove mode the colour follows the filter: an
  // account whose filter answer was unselectable is drawn light.
  const bool dark = (row && row->isEditing()) || (object.identity() && object.identity()->canSelect());
  textLabel()->setTextColor(dark ? resources.darkTextColor() : resources.lightTextColor());
}

void SSOAccountSelectorIdentityContentView::updateAccessoryViewVisibility(const RowObject& object) {
  const bool selectable = object.identity() && object.identity()->canSelect();
  // In remove mode only the remove button shows. For a switch row the hint is cleared, so the row
  // speaks no hint while the switch is hidden.
  if (object.isEditing()) {
    removeButton_->setFrame(frameForAccessoryView(*removeButton_));
    removeButton_->setAccessibilityValue(object.identity() ? object.identity()->userEmail() : std::nullopt);
    addSubview(removeButton_);
    checkedView_->removeFromSuperview();
    selectedSwitch_->removeFromSuperview();
    if (object.usesSwitchForSelection()) switchHint_.reset();
    return;
  }
  removeButton_->removeFromSuperview();
  if (object.usesSwitchForSelection()) {
    selectedSwitch_->setFrame(frameForAccessoryView(*selectedSwitch_));
    addSubview(selectedSwitch_);
    // A chosen account that the filter made unselectable shows its switch off and disabled.
    selectedSwitch_->setOn(object.isSelected() && selectable);
    selectedSwitch_->setEnabled(selectable);
    switchHint_ = selectedSwitch_->accessibilityHint();
    checkedView_->removeFromSuperview();
  } else {
    selectedSwitch_->removeFromSuperview();
    if (object.isSelected()) {
      checkedView_->setFrame(frameForAccessoryView(*checkedView_));
      addSubview(checkedView_);
      checkedView_->setIsAccessibilityElement(false);
    } else {
      checkedView_->removeFromSuperview();
    }
  }
  // The qualified call reads the base View traits, not any override. Remove mode returns before
  // this step, so the selected trait keeps the value it last had.
  const auto traits = View::accessibilityTraits();
  setAccessibilityTraits(object.isSelected() ? traits | platform::ui::kAccessibilityTraitSelected
                                             : traits & ~platform::ui::kAccessibilityTraitSelected);
}

void SSOAccountSelectorIdentityContentView::removeDidTap() {
  // The copy keeps the row alive for the whole delegate call. Nothing happens when no row is kept
  // or the delegate is gone.
  const auto row = accountSelectorIdentityObject_;
  if (!row) return;
  if (auto delegate = row->accountDelegate()) delegate->accountSelectorIdentityContentViewDidTapRemove(*row);
}

void SSOAccountSelectorIdentityContentView::switchDidChange(KRVSwitch& control) {
  const auto row = accountSelectorIdentityObject_;
  if (!row) return;
  const bool on = control.isOn();
  // The delegate is told before the row changes, so during the call the row's isSelected still
  // holds its previous value; the row stores the new value only in switch mode.
  if (auto delegate = row->accountDelegate()) delegate->accountSelectorIdentityContentViewDidToggle(*row, on);
  if (row->usesSwitchForSelection()) row->setSelected(on);
}

std::optional<std::string> SSOAccountSelectorIdentityContentView::accessibilityLabel() const {
  auto label = SSOIdentityContentView::accessibilityLabel();
  if (!accountSelectorIdentityObject_ || !accountSelectorIdentityObject_->isEditing()) return label;
  // In remove mode the row's usual label goes into the remove format; with no label, an empty
  // string is used.
  return SSOLocalizedFormat(SSOStringIDRemoveAccountLabelFormat, label.value_or(""));
}

std::optional<std::string> SSOAccountSelectorIdentityContentView::accessibilityHint() const {
  if (accountSelectorIdentityObject_ && accountSelectorIdentityObject_->usesSwitchForSelection()) return switchHint_;
  return SSOIdentityContentView::accessibilityHint();
}
