// The side view's profiles: one account's identity, name, e-mail address, pictures and notification
// count. The side view reads them through ZANSideViewProfileProtocol and matches two profiles only
// by sideViewProfileID (string equality) or by object identity; ZANSideViewProfile is the plain
// value object.
//
// Main thread only. Profiles are held by std::shared_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/ui_image.h"

class ZANSideViewProfileProtocol {
 public:
  virtual ~ZANSideViewProfileProtocol() = default;
  virtual std::optional<std::string> sideViewProfileID() const = 0;
  virtual std::optional<std::string> sideViewProfileDisplayName() const = 0;
  virtual std::optional<std::string> sideViewProfileEmail() const = 0;
  // The circular avatar's picture.
  virtual std::optional<platform::ui::UiImage> sideViewProfileImage() const = 0;
  // The picture behind the selected profile in the carousel.
  virtual std::optional<platform::ui::UiImage> sideViewProfileBackgroundImage() const = 0;
  // The count in the avatar's badge; nothing: no badge.
  virtual std::optional<std::int64_t> sideViewProfileNotificationCount() const = 0;
  // Optional: whether the profile answers the spoken text of its badge, and the answer.
  virtual bool respondsToNotificationAccessibilityLabel() const { return false; }
  virtual std::optional<std::string> sideViewProfileNotificationAccessibilityLabel() const { return std::nullopt; }
};

class ZANSideViewProfile : public ZANSideViewProfileProtocol {
 public:
  ZANSideViewProfile() = default;
  // The notification count and its spoken text start absent.
  ZANSideViewProfile(std::optional<std::string> profileID, std::optional<std::string> displayName,
                     std::optional<std::string> email, std::optional<platform::ui::UiImage> image,
                     std::optional<platform::ui::UiImage> backgroundImage);
  template <class T = ZANSideViewProfile>
  static std::shared_ptr<T> sideViewProfileWithID(std::optional<std::string> profileID,
                                                  std::optional<std::string> displayName,
                                                  std::optional<std::string> email,
                                                  std::optional<platform::ui::UiImage> image,
                                                  std::optional<platform::ui::UiImage> backgroundImage) {
    return std::make_shared<T>(std::move(profileID), std::move(displayName), std::move(email), std::move(image),
                               std::move(backgroundImage));
  }

  std::optional<std::string> sideViewProfileID() const override { return profileID_; }
  void setSideViewProfileID(std::optional<std::string> id) { profileID_ = std::move(id); }
  std::optional<std::string> sideViewProfileDisplayName() const override { return displayName_; }
  void setSideViewProfileDisplayName(std::optional<std::string> name) { displayName_ = std::move(name); }
  std::optional<std::string> sideViewProfileEmail() const override { return email_; }
  void setSideViewProfileEmail(std::optional<std::string> email) { email_ = std::move(email); }
  std::optional<platform::ui::UiImage> sideViewProfileImage() const override { return image_; }
  void setSideViewProfileImage(std::optional<platform::ui::UiImage> image) { image_ = std::move(image); }
  std::optional<platform::ui::UiImage> sideViewProfileBackgroundImage() const override { return backgroundImage_; }
  void setSideViewProfileBackgroundImage(std::optional<platform::ui::UiImage> image) {
    backgroundImage_ = std::move(image);
  }
  std::optional<std::int64_t> sideViewProfileNotificationCount() const override { return notificationCount_; }
  void setSideViewProfileNotificationCount(std::optional<std::int64_t> count) { notificationCount_ = count; }
  bool respondsToNotificationAccessibilityLabel() const override { return true; }
  std::optional<std::string> sideViewProfileNotificationAccessibilityLabel() const override {
    return notificationAccessibilityLabel_;
  }
  void setSideViewProfileNotificationAccessibilityLabel(std::optional<std::string> label) {
    notificationAccessibilityLabel_ = std::move(label);
  }

  // "<ZANSideViewProfile: 0x…> {\n  email: …\n}".
  std::string description() const;

 private:
  std::optional<std::string> profileID_;
  std::optional<std::string> displayName_;
  std::optional<std::string> email_;
  std::optional<platform::ui::UiImage> image_;
  std::optional<platform::ui::UiImage> backgroundImage_;
  std::optional<std::int64_t> notificationCount_;
  std::optional<std::string> notificationAccessibilityLabel_;
};
