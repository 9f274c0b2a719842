// The row object of one account: the identity it shows, the profile source that supplies its
// picture and announces its profile changes, and whether the picture is drawn round. The title
// stays empty: the row's view takes its texts from the identity.
//
// Main thread only. Objects are made by the screens that list accounts and hold their identity and
// profile source strongly.
#pragma once

#include <memory>
#include <optional>

#include "SSOAuth/SSOIdentity.h"
#include "SSOAuth/SSOProfileSource.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"

class SSOIdentityContentViewObject : public ZANTextContentViewObject {
 public:
  // A new object of class T (this class or a subclass) with no title, then the identity and the
  // profile source.
  template <class T = SSOIdentityContentViewObject>
  static std::shared_ptr<T> objectWithIdentity(std::shared_ptr<SSOIdentityPrivate> identity,
                                               std::shared_ptr<SSOProfileSource> profileSource) {
    auto object = ZANTextContentViewObject::objectWithTitle<T>(std::nullopt, {});
    object->setIdentity(std::move(identity));
    object->setProfileSource(std::move(profileSource));
    return object;
  }

  // The identity row view.
  const ZANContentViewClass& contentViewClass() const override;

  bool isProfileImageCircular() const { return profileImageCircular_; }
  void setProfileImageCircular(bool circular) { profileImageCircular_ = circular; }
  const std::shared_ptr<SSOIdentityPrivate>& identity() const { return identity_; }
  void setIdentity(std::shared_ptr<SSOIdentityPrivate> identity) { identity_ = std::move(identity); }
  const std::shared_ptr<SSOProfileSource>& profileSource() const { return profileSource_; }
  void setProfileSource(std::shared_ptr<SSOProfileSource> source) { profileSource_ = std::move(source); }

  // The cached picture at the default size (40 points), else the placeholder; dimmed when the
  // identity cannot be selected. Nothing only when neither a picture nor the placeholder exists.
  std::optional<platform::ui::UiImage> profileImage() const;

 private:
  bool profileImageCircular_ = false;
  std::shared_ptr<SSOIdentityPrivate> identity_;
  std::shared_ptr<SSOProfileSource> profileSource_;
};
