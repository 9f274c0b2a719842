// The view of an account selector row: the identity row with, at its trailing edge, a check mark
// (the chosen account), a switch (multiple selection: on when chosen and selectable, enabled only
// when selectable) or, in remove mode, a remove button alone; and a third line under the e-mail
// for the host's annotation (not in remove mode). With an annotation the three lines are laid out
// as one block centred in the text bounds; the texts never run under the accessory.
//
// Main thread only. Made by its class object's makeView() or make(); it holds the object it shows
// and is that object's content view until it shows another or is reused.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "SSOAuth/Interface/SSOAccountSelectorIdentityContentViewObject.h"
#include "SSOAuth/Interface/SSOIdentityContentView.h"
#include "platform/ui/control/button.h"
#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/Switch/KRVSwitch.h"

class SSOAccountSelectorIdentityContentViewClass : public SSOIdentityContentViewClass {
 public:
  // The identity's filter annotation for a row object that is not editing, when not empty.
  static std::optional<std::string> subDetailTextFromObject(const ZANContentViewObject* object);
};

class SSOAccountSelectorIdentityContentView : public SSOIdentityContentView {
 public:
  static const SSOAccountSelectorIdentityContentViewClass& viewClass();
  static std::shared_ptr<SSOAccountSelectorIdentityContentView> make(platform::ui::Rect frame);

  explicit SSOAccountSelectorIdentityContentView(platform::ui::Rect frame) : SSOIdentityContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }

  const std::shared_ptr<SSOAccountSelectorIdentityContentViewObject>& accountSelectorIdentityObject() const {
    return accountSelectorIdentityObject_;
  }
  const std::shared_ptr<platform::ui::Label>& subDetailTextLabel() const { return subDetailTextLabel_; }
  const std::shared_ptr<platform::ui::Button>& checkedView() const { return checkedView_; }
  const std::shared_ptr<KRVButton>& removeButton() const { return removeButton_; }
  const std::shared_ptr<KRVSwitch>& selectedSwitch() const { return selectedSwitch_; }

  // The sub-detail label, the check mark, the remove button and the switch (none added yet).
  void initWithFrame() override;
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  // Ends the link to the kept object when this view is still its content view.
  void prepareForReuse() override;
  void layoutSubviews() override;
  // Dark while editing or selectable, light otherwise.
  void updateTextLabelVisibility(const SSOIdentityContentViewObject& object) override;
  // Shows the accessory the object's state asks for and takes the others out.
  void updateAccessoryViewVisibility(const SSOAccountSelectorIdentityContentViewObject& object);
  // The accessory at the trailing edge inside the padding (the check mark 2 points further right),
  // centred vertically, rounded down.
  platform::ui::Rect frameForAccessoryView(const platform::ui::View& accessory) const;
  // The text bounds less the shown accessory's width and the right padding.
  platform::ui::Rect boundsForText() const override;

  void removeDidTap();
  void switchDidChange(KRVSwitch& control);

  // While editing: string 38 around the row's usual label.
  std::optional<std::string> accessibilityLabel() const override;
  // The switch's hint while the row shows one; else the row object's.
  std::optional<std::string> accessibilityHint() const override;

 private:
  // The accessory that takes room from the texts; nothing when none shows.
  const platform::ui::View* shownAccessory() const;

  std::shared_ptr<SSOAccountSelectorIdentityContentViewObject> accountSelectorIdentityObject_;
  std::shared_ptr<platform::ui::Label> subDetailTextLabel_;
  std::shared_ptr<platform::ui::Button> checkedView_;
  std::shared_ptr<KRVButton> removeButton_;
  std::shared_ptr<KRVSwitch> selectedSwitch_;
  std::optional<std::string> switchHint_;
};
