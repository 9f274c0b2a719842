// A small RGBA colour value (components 0…1 in sRGB, not premultiplied).
//
// A plain value, any thread. Components outside 0…1 are clamped when made through the factories.
#pragma once

namespace platform::ui {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  static Color rgba(double red, double green, double blue, double alpha = 1);
  static Color white(double white, double alpha = 1) { return rgba(white, white, white, alpha); }
  static Color black() { return {0, 0, 0, 1}; }
  static Color clear() { return {0, 0, 0, 0}; }

  bool operator==(const Color&) const = default;
  Color withAlpha(double alpha) const;
  bool isOpaque() const { return alpha >= 1; }
};

}  // namespace platform::ui
