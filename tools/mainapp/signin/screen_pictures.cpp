#include "tools/mainapp/signin/screen_pictures.h"

#include <cstdio>

#include "SSOAuth/Interface/SSOAccountSelectorViewController.h"
#include "SSOAuth/Interface/SSOExternalBrowserViewController.h"
#include "SSOAuth/Interface/SSOInterfaceController.h"
#include "SSOAuth/WebSignIn/SSOSignInViewController.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Dialogs/ZANBottomSheetController.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace mainapp_signin {

namespace {

// A screen counts as shown once nothing has changed for this long: its transition has ended (a
// screen the provider's answer takes away at once may go without a picture).
constexpr std::chrono::milliseconds kStill{350};

std::shared_ptr<platform::ui::Window> dialogWindow() {
  auto window = ZANModalWindowController::sharedController()->existingWindow();
  return window && !window->isHidden() && !ZANModalWindowController::sharedController()->modalViewStack().empty() ? window : nullptr;
}

std::shared_ptr<platform::ui::ViewController> topScreen(const platform::ui::Window& window) {
  auto top = window.rootViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(top)) return navigation->topViewController();
  if (auto sheet = std::dynamic_pointer_cast<ZANBottomSheetController>(top)) return sheet->contentViewController();
  return top;
}

// The screens drawn over each other, lowest first ("over" on premultiplied pixels).
platform::Expected<platform::Image> pictureOfScreen(const platform::ui::Window& window) {
  auto base = platform::ui::pictureOfView(window);
  if (!base) return base;
  const auto dialogs = dialogWindow();
  if (!dialogs) return base;
  auto over = platform::ui::pictureOfView(*dialogs);
  if (!over || over->pixelSize() != base->pixelSize()) return base;
  std::vector<std::uint8_t> pixels = base->pixels();
  const auto& top = over->pixels();
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const int keep = 255 - top[i + 3];
    for (std::size_t c = 0; c < 4; ++c) pixels[i + c] = static_cast<std::uint8_t>(top[i + c] + (pixels[i + c] * keep + 127) / 255);
  }
  return platform::Image::fromPremultipliedRGBA(base->pixelSize(), std::move(pixels), base->scale());
}

}  // namespace

std::string screenName(const platform::ui::Window& window, const SSOInterfaceController& controller) {
  if (dialogWindow()) return "dialog";
  if (controller.loadingShieldView() && controller.loadingShieldView()->superview()) return "shield";
  const auto top = topScreen(window);
  if (std::dynamic_pointer_cast<SSOSignInViewController>(top)) return "web-sign-in";
  if (std::dynamic_pointer_cast<SSOAccountSelectorViewController>(top)) return "selector";
  if (std::dynamic_pointer_cast<SSOExternalBrowserViewController>(top)) return "browser";
  return "host";
}

ScreenPictures::ScreenPictures(std::filesystem::path folder, std::shared_ptr<platform::ui::Window> window)
    : folder_(std::move(folder)), window_(std::move(window)), since_(std::chrono::steady_clock::now()) {}

void ScreenPictures::poll(const SSOInterfaceController& controller) {
  const auto now = std::chrono::steady_clock::now();
  const auto name = screenName(*window_, controller);
  if (name != pending_) {
    pending_ = name;
    since_ = now;
    return;
  }
  if (name == shown_ || now - since_ < kStill) return;
  shown_ = name;
  write(name);
}

void ScreenPictures::finish(const SSOInterfaceController& controller) {
  const auto name = screenName(*window_, controller);
  pending_ = name;
  if (name == shown_) return;
  shown_ = name;
  write(name);
}

void ScreenPictures::write(const std::string& name) {
  char number[8];
  std::snprintf(number, sizeof number, "%02zu", written_.size() + 1);
  const auto file = folder_ / (std::string(number) + "-" + name + ".png");
  window_->layoutIfNeeded();
  auto picture = pictureOfScreen(*window_);
  if (!picture) {
    if (!error_) error_ = picture.error();
    return;
  }
  if (auto stored = platform::ui::writePicture(*picture, file); !stored) {
    if (!error_) error_ = stored.error();
    return;
  }
  written_.push_back(file);
}

}  // namespace mainapp_signin
