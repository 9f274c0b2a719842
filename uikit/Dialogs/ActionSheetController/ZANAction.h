// One choice of an action sheet controller: a title, an optional icon, a style (0 default, 1
// cancel, 2 destructive) and a handler that runs after the sheet has gone. A copy keeps the title,
// style, handler and automation identifier, and leaves the icon out.
//
// Main thread only. Made with make() or the short factory; the controller holds its actions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/ui_image.h"

// Styles of an action: signed 64-bit.
using ZANActionStyle = std::int64_t;
inline constexpr ZANActionStyle ZANActionStyleDefault = 0;
inline constexpr ZANActionStyle ZANActionStyleCancel = 1;
inline constexpr ZANActionStyle ZANActionStyleDestructive = 2;

class ZANAction : public std::enable_shared_from_this<ZANAction> {
 public:
  using Handler = std::function<void(ZANAction& action)>;
  using Image = std::optional<platform::ui::UiImage>;

  // Without icon.
  static std::shared_ptr<ZANAction> actionWithTitle(std::string title, ZANActionStyle style, Handler handler);
  static std::shared_ptr<ZANAction> actionWithTitle(std::string title, Image iconImage, ZANActionStyle style,
                                                    Handler handler);
  ZANAction(std::string title, Image iconImage, ZANActionStyle style, Handler handler);
  virtual ~ZANAction() = default;

  // A new action with this one's title, style, handler and automation identifier, without icon.
  virtual std::shared_ptr<ZANAction> copy() const;

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  ZANActionStyle style() const { return style_; }
  void setStyle(ZANActionStyle style) { style_ = style; }
  const Image& iconImage() const { return iconImage_; }
  void setIconImage(Image image) { iconImage_ = std::move(image); }
  const std::optional<std::string>& automationIdentifier() const { return automationIdentifier_; }
  void setAutomationIdentifier(std::optional<std::string> identifier) { automationIdentifier_ = std::move(identifier); }
  const Handler& handler() const { return handler_; }
  void setHandler(Handler handler) { handler_ = std::move(handler); }

 private:
  std::string title_;
  ZANActionStyle style_;
  Image iconImage_;
  std::optional<std::string> automationIdentifier_;
  Handler handler_;
};
