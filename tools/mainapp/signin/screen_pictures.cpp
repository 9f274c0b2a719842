/*
 * Writes numbered PNG pictures of the window. When dialogs are shown, the dialogs' window is
 * composited over the window's own picture. Only the first error is kept. A failed write leaves
 * the count unchanged, so its number is used again.
 */
#include "tools/mainapp/signin/screen_pictures.h"

#include <cstdio>

#include "platform/ui/picture/picture.h"
#include "uikit/Dialogs/ZANModalWindowController.h"

namespace mainapp_signin {

namespace {

// The screens drawn over each other, lowest first ("over" on premultiplied pixels).
platform::Expected<platform::Image> pictureOfScreen(const platform::ui::Window& window) {
  auto base = platform::ui::pictureOfView(window);
  if (!base) return base;
  const auto& modals = ZANModalWindowController::sharedController();
  const auto dialogs = modals->existingWindow();
  if (!dialogs || dialogs->isHidden() || modals->modalViewStack().empty()) return base;
  auto over = platform::ui::pictureOfView(*dialogs);
  // If the dialog picture fails or its size differs, the base picture is returned alone.
  if (!over || over->pixelSize() != base->pixelSize()) return base;
  std::vector<std::uint8_t> pixels = base->pixels();
  const auto& top = over->pixels();
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    const int keep = 255 - top[i + 3];
    // Source-over on premultiplied RGBA with rounding. With top alpha 128, keep is 127; a base
    // value of 200 becomes (25400+127)/255 = 100, plus the top value.
    for (std::size_t c = 0; c < 4; ++c) pixels[i + c] = static_cast<std::uint8_t>(top[i + c] + (pixels[i + c] * keep + 127) / 255);
  }
  return platform::Image::fromPremultipliedRGBA(base->pixelSize(), std::move(pixels), base->scale());
}

}  // namespace

ScreenPictures::ScreenPictures(std::filesystem::path folder, std::shared_ptr<platform::ui::Window> window)
    : folder_(std::move(folder)), window_(std::move(window)) {}

void ScreenPictures::write(const std::string& screenName) {
  char number[8];
  // The number is one past the pictures written so far, so after two writes the next name starts
  // "03".
  std::snprintf(number, sizeof number, "%02zu", written_.size() + 1);
  const auto file = folder_ / (std::string(number) + "-" + screenName + ".png");
  // Lays out first, so the picture shows the current layout.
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
