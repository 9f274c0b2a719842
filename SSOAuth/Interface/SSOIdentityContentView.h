// The view of an account row: the account's full name (or the unnamed-account text) as title, its
// e-mail as one-line subtitle in the white group's light body-text colour, and its picture at the
// leading edge, 8 points further from the text than a plain text row's image, round when the
// object asks. The view keeps itself current: a profile update that the row's own profile source
// posts for the row's own identity object shows the row again with the new name and picture.
//
// Main thread only. Made by its class object's makeView() or make(); it observes profile updates
// from creation until it is destroyed.
#pragma once

#include <memory>
#include <optional>

#include "SSOAuth/Interface/SSOIdentityContentViewObject.h"
#include "platform/base/notification_center.h"
#include "uikit/ContentViews/ZANTextContentView.h"

class SSOIdentityContentViewClass : public ZANTextContentViewClass {
 public:
  // For an identity object: the full name when it is not empty, else string 1; string 1 for any
  // other object.
  std::optional<ZANContentText> textFromObject(const ZANContentViewObject* object) const override;
  // The identity's e-mail; nothing for other objects.
  std::optional<ZANContentText> detailTextFromObject(const ZANContentViewObject* object) const override;
  // The object's profile picture; nothing for other objects.
  std::optional<platform::ui::UiImage> imageFromObject(const ZANContentViewObject* object) const override;
  std::int64_t numberOfDetailTextLines() const override { return 1; }
  // The text row's insets with 8 more points on the left.
  EdgeInsets textInsetsFromObject(const ZANContentViewObject* object) const override;
};

class SSOIdentityContentView : public ZANTextContentView {
 public:
  static const SSOIdentityContentViewClass& viewClass();
  static std::shared_ptr<SSOIdentityContentView> make(platform::ui::Rect frame);

  explicit SSOIdentityContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  ~SSOIdentityContentView() override;
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }

  // The object shown, while it is an identity object.
  const std::shared_ptr<SSOIdentityContentViewObject>& identityObject() const { return identityObject_; }

  // Starts observing profile updates.
  void initWithFrame() override;
  // Keeps an identity object, adds its traits to the view's and rounds the picture for a circular
  // object (radius 20: half the default picture width).
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  void layoutSubviews() override;
  // Shows the kept object again when the notification comes from its very profile source about its
  // very identity object (not another object with the same user id).
  void profileDidUpdate(const platform::Notification& notification);
  // The title in the dark text colour when the identity can be selected, the light one otherwise.
  virtual void updateTextLabelVisibility(const SSOIdentityContentViewObject& object);

  // An identity row's subtitle always reads in the white group's light body-text colour.
  std::optional<platform::ui::Color> detailTextColorFromObject(const ZANContentViewObject* object) const override;

 private:
  std::shared_ptr<SSOIdentityContentViewObject> identityObject_;
  platform::NotificationCenter::ObserverToken profileObserver_;
};
