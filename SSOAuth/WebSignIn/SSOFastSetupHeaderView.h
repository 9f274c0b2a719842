// The tall coloured header of the fast-setup sign-in screen. The sign-in page fills it, through the
// screen, with a title or with the account's picture and identifier. Pictures come only over https
// from the provider's picture hosts, at most kSSOHeaderPictureMaximumBytes and
// kSSOHeaderPictureMaximumPixels; the last few decoded are kept. A picture that arrives after a
// newer update is dropped.
//
// Main thread only; a picture is decoded on a global queue and shown on the main queue.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/view/view.h"

class SSOConfiguration;

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

class SSOFastSetupHeaderView : public platform::ui::View {
 public:
  explicit SSOFastSetupHeaderView(std::shared_ptr<SSOConfiguration> configuration);
  static std::shared_ptr<SSOFastSetupHeaderView> make(std::shared_ptr<SSOConfiguration> configuration);

  // Shows `title`; a non-empty one hides the picture row.
  void updateWithTitle(std::optional<std::string> title);
  // Shows the picture at `photoURL` ("//" prefixed with "https:") with `identifier`; no URL hides
  // the picture row.
  void updateWithPhoto(std::optional<std::string> photoURL, std::optional<std::string> identifier);

  void layoutSubviews() override;

  const std::shared_ptr<SSOConfiguration>& configuration() const { return configuration_; }
  const std::shared_ptr<platform::ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::View>& profileView() const { return profileView_; }
  const std::shared_ptr<platform::ui::ImageView>& photoView() const { return photoView_; }
  const std::shared_ptr<platform::ui::Label>& identifierLabel() const { return identifierLabel_; }
  std::size_t cachedImageCount() const { return cachedImages_.size(); }

 private:
  void assemble();
  void showPhoto(const platform::ui::UiImage& image, const std::optional<std::string>& identifier);
  void cacheImage(const std::string& url, platform::ui::UiImage image);

  std::shared_ptr<SSOConfiguration> configuration_;
  std::shared_ptr<platform::ui::View> contentView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::View> profileView_;
  std::shared_ptr<platform::ui::ImageView> photoView_;
  std::shared_ptr<platform::ui::Label> identifierLabel_;
  std::map<std::string, platform::ui::UiImage> cachedImages_;
  std::list<std::string> cacheOrder_;  // oldest first
  // Bumped by every update, so that a picture fetched for an older one is dropped.
  std::uint64_t generation_ = 0;
};
