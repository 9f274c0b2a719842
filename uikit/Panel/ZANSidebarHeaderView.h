// The sidebar's header: the controller's title in white on the sidebar's background. The normal
// look is dark with a divider along its bottom; the attic look is light, sets its title lower and
// smaller, and can show a background image along its top.
//
// Main thread only. Made with make(), as views join a tree only once they are held.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"

// The sidebar's looks.
using ZANSidebarAppearance = std::uint64_t;
inline constexpr ZANSidebarAppearance kZANSidebarAppearanceNormal = 0;
inline constexpr ZANSidebarAppearance kZANSidebarAppearanceAttic = 1;

class ZANSidebarHeaderView : public platform::ui::View {
 public:
  static std::shared_ptr<ZANSidebarHeaderView> make(platform::ui::Rect frame,
                                                    ZANSidebarAppearance appearance = kZANSidebarAppearanceNormal);
  ZANSidebarHeaderView(platform::ui::Rect frame, ZANSidebarAppearance appearance);

  const std::optional<std::string>& text() const { return text_; }
  // Also the title label's text.
  void setText(std::optional<std::string> text);
  bool isBorderlessHeader() const { return borderless_; }
  // Hides or shows the divider.
  void setBorderlessHeader(bool borderless);
  // The image along the header's top, as tall as the image (0 for none); the attic look only.
  void setHeaderBackgroundImage(std::optional<platform::ui::UiImage> image);

  ZANSidebarAppearance appearance() const { return appearance_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  // Nothing in the normal look.
  const std::shared_ptr<platform::ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
  // Nothing in the attic look.
  const std::shared_ptr<platform::ui::View>& dividerView() const { return dividerView_; }

 private:
  void build();

  ZANSidebarAppearance appearance_;
  std::optional<std::string> text_;
  bool borderless_ = false;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::ImageView> backgroundImageView_;
  std::shared_ptr<platform::ui::View> dividerView_;
};

// A view that shows the panel's divider pattern over its whole frame.
std::shared_ptr<platform::ui::View> ZANSidebarDividerView(platform::ui::Rect frame);
