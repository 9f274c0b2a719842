// A person's contact details: e-mail address, names and profile pictures. A plain value; every
// field may be absent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/image.h"

// A plain value, not a store entity. Copying it copies the strings, while the two image pointers
// are shared between the copies rather than duplicated.
class NTRContactInfo {
 public:
  NTRContactInfo() = default;

  // The getters return references into this object, so they dangle once the object is destroyed.
  const std::optional<std::string>& email() const { return email_; }
  void setEmail(std::optional<std::string> v) { email_ = std::move(v); }
  const std::optional<std::string>& firstName() const { return firstName_; }
  void setFirstName(std::optional<std::string> v) { firstName_ = std::move(v); }
  const std::optional<std::string>& fullName() const { return fullName_; }
  void setFullName(std::optional<std::string> v) { fullName_ = std::move(v); }
  // Null when there is no picture; callers must check before using it.
  const std::shared_ptr<const platform::Image>& profileImage() const { return profileImage_; }
  void setProfileImage(std::shared_ptr<const platform::Image> v) { profileImage_ = std::move(v); }
  // Kept separately from profileImage, so setting one leaves the other untouched.
  const std::shared_ptr<const platform::Image>& originalProfileImage() const { return originalProfileImage_; }
  void setOriginalProfileImage(std::shared_ptr<const platform::Image> v) { originalProfileImage_ = std::move(v); }

 private:
  std::optional<std::string> email_;
  std::optional<std::string> firstName_;
  std::optional<std::string> fullName_;
  std::shared_ptr<const platform::Image> profileImage_;
  std::shared_ptr<const platform::Image> originalProfileImage_;
};
