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

// The system draws the status bar above every window: its clock centred in the band. The clock is
// drawn once per minute, style, band and scale and kept as a bitmap in Cairo's own format, as text
// shaping costs far more than copying pixels and pictures of the screen come in bursts while a
// header moves.
class StatusBarClock {
 public:
  ~StatusBarClock() { release(); }

  // Paints the clock over `cr` (in points, screen coordinates, at `scale` device pixels a point).
  void paint(cairo_t* cr, double scale) {
    const Rect band = StatusBar::shared().frame();
    if (band.isEmpty()) return;
    const std::string text = clockText();
    const bool light = Interface::shared().statusBarStyle() == StatusBarStyle::LightContent;
    if (!surface_ || text != text_ || light != light_ || band != band_ || scale != scale_) {
      release();
      draw(text, light, band, scale);
    }
    if (!surface_) return;
    // Pixel for pixel: an exact device offset keeps Cairo on its plain copying path.
    double x = area_.minX(), y = area_.minY();
    cairo_user_to_device(cr, &x, &y);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, surface_, std::round(x), std::round(y));
    cairo_paint(cr);
    cairo_restore(cr);
  }

 private:
  void draw(const std::string& text, bool light, const Rect& band, double scale) {
    auto clock = std::make_shared<Label>(Rect{0, 0, band.width(), band.height()});
    clock->setFont(Font::boldSystemFont(12));
    clock->setTextAlignment(TextAlignment::Center);
    clock->setText(text);
    clock->setTextColor(light ? Color::white(1) : Color::black());
    // Only the text's own width, centred in the band on whole points: the rest is transparent.
    Rect area = band;
    if (band.width() >= band.height()) {
      const double width = std::min(band.width(), std::ceil(clock->sizeThatFits(band.size).width) + 2);
      area = {band.minX() + std::floor((band.width() - width) / 2), band.minY(), width, band.height()};
      clock->setFrame(Rect{0, 0, area.width(), area.height()});
    }
    auto pixels = detail::bitmapPixels(area.size, scale);
    if (!pixels.ok()) return;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.value().width, pixels.value().height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    detail::paintLayerContent(cr, *clock->layer());
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!drawn) {
      cairo_surface_destroy(surface);
      return;
    }
    surface_ = surface;
    area_ = area;
    text_ = text;
    light_ = light;
    band_ = band;
    scale_ = scale;
  }
  void release() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }

  cairo_surface_t* surface_ = nullptr;
  Rect area_;  // where the bitmap goes, in screen points
  std::string text_;
  bool light_ = false;
  Rect band_;
  double scale_ = 0;
};

}  // namespace

Expected<platform::Image> pictureOfScreen(const Rect& rect, double scale) {
  auto pixels = detail::bitmapPixels(rect.size, scale);
  if (!pixels.ok()) return pixels.error();
  static StatusBarClock clock;
  return detail::drawnImage(pixels.value(), scale, [&](cairo_t* cr) {
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -rect.minX(), -rect.minY());
    for (const auto& window : applicationWindows())
      if (!window->isHidden()) detail::paintSublayer(cr, *window->layer());
    clock.paint(cr, scale);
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
