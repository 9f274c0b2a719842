// The account row of the account selector: the identity row with whether the account is chosen,
// whether the row is in remove mode, and whether it shows a switch (multiple selection) instead of
// a check mark. The row object tells the view that shows it to redraw when its remove mode
// changes, and hands remove taps and switch toggles to its account delegate.
//
// Main thread only. The account delegate and the view that shows the object are held weakly.
#pragma once

#include <memory>

#include "SSOAuth/Interface/SSOIdentityContentViewObject.h"

class SSOAccountSelectorIdentityContentView;
class SSOAccountSelectorIdentityContentViewObject;

// What an account row reports (the account selector adopts it).
class SSOAccountSelectorIdentityContentViewDelegate {
 public:
  virtual ~SSOAccountSelectorIdentityContentViewDelegate() = default;
  virtual void accountSelectorIdentityContentViewDidTapRemove(SSOAccountSelectorIdentityContentViewObject& object) = 0;
  virtual void accountSelectorIdentityContentViewDidToggle(SSOAccountSelectorIdentityContentViewObject& object,
                                                           bool didToggleSwitch) = 0;
};

class SSOAccountSelectorIdentityContentViewObject : public SSOIdentityContentViewObject {
 public:
  using Delegate = SSOAccountSelectorIdentityContentViewDelegate;

  // The identity row object with a round picture and the account delegate.
  static std::shared_ptr<SSOAccountSelectorIdentityContentViewObject> objectWithIdentity(
      std::shared_ptr<SSOIdentityPrivate> identity, std::shared_ptr<SSOProfileSource> profileSource,
      std::weak_ptr<Delegate> accountDelegate);

  // The account row view.
  const ZANContentViewClass& contentViewClass() const override;

  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  bool isEditing() const { return editing_; }
  // Only a change is stored; the view that shows the object then shows it again at once.
  void setEditing(bool editing);
  bool usesSwitchForSelection() const { return usesSwitchForSelection_; }
  void setUsesSwitchForSelection(bool uses) { usesSwitchForSelection_ = uses; }
  std::shared_ptr<Delegate> accountDelegate() const { return accountDelegate_.lock(); }
  void setAccountDelegate(std::weak_ptr<Delegate> delegate) { accountDelegate_ = std::move(delegate); }
  std::shared_ptr<SSOAccountSelectorIdentityContentView> contentView() const { return contentView_.lock(); }
  void setContentView(std::weak_ptr<SSOAccountSelectorIdentityContentView> view) { contentView_ = std::move(view); }

 private:
  bool selected_ = false;
  bool editing_ = false;
  bool usesSwitchForSelection_ = false;
  std::weak_ptr<Delegate> accountDelegate_;
  std::weak_ptr<SSOAccountSelectorIdentityContentView> contentView_;
};
