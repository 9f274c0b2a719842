// The screen's picture: windows, then the status bar, painted into one bitmap.
#include "platform/ui/picture/screen_picture.h"

#include <cmath>
#include <cstdio>

#include "platform/base/date.h"
#include "platform/base/time_zone.h"
#include "platform/ui/draw/internal/cairo_support.h"
#include "platform/ui/picture/layer_painter.h"
#include "platform/ui/text/label.h"
#include "platform/ui/window/screen.h"
#include "platform/ui/window/status_bar.h"
#include "platform/ui/window/window.h"

namespace platform::ui {

namespace {

// The status bar's clock: "H:mm" in the local time zone of the process's clock.
std::string clockText() {
  const Date now = Date::now();
  const double local = now.secondsSince1970() + TimeZone::local().secondsFromGMT(now);
  const long minutes = static_cast<long>(std::floor(local / 60));
  const long ofDay = ((minutes % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%ld:%02ld", ofDay / 60, ofDay % 60);
  return text;
}

// The system draws the status bar above every window: its clock centred in the band.
std::shared_ptr<Label> statusBarContent() {
  const Rect band = StatusBar::shared().frame();
  if (band.isEmpty()) return nullptr;
  auto clock = std::make_shared<Label>(band);
  clock->setText(clockText());
  clock->setFont(Font::boldSystemFont(12));
  clock->setTextAlignment(TextAlignment::Center);
  const bool light = Interface::shared().statusBarStyle() == StatusBarStyle::LightContent;
  clock->setTextColor(light ? Color::white(1) : Color::black());
  return clock;
}

}  // namespace

Expected<platform::Image> pictureOfScreen(const Rect& rect, double scale) {
  auto pixels = detail::bitmapPixels(rect.size, scale);
  if (!pixels.ok()) return pixels.error();
  auto statusBar = statusBarContent();
  return detail::drawnImage(pixels.value(), scale, [&](cairo_t* cr) {
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rect.minX(), -rect.minY());
    for (const auto& window : applicationWindows())
      if (!window->isHidden()) detail::paintSublayer(cr, *window->layer());
    if (statusBar) detail::paintSublayer(cr, *statusBar->layer());
  });
}

std::shared_ptr<ImageView> snapshotViewOfScreen(const Rect& rect) {
  const double scale = Screen::main().scale();
  auto picture = pictureOfScreen(rect, scale);
  if (!picture.ok()) return nullptr;
  auto view = std::make_shared<ImageView>(Rect{0, 0, rect.width(), rect.height()});
  view->setImage(UiImage(std::make_shared<const platform::Image>(std::move(picture).value())));
  return view;
}

}  // namespace platform::ui
