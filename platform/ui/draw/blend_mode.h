// How drawn pixels combine with what is already there: the separable and non-separable blend
// modes and the Porter-Duff operators.
#pragma once

namespace platform::ui {

enum class BlendMode {
  Normal, Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn, SoftLight, HardLight,
  Difference, Exclusion, Hue, Saturation, Color, Luminosity,
  Clear, Copy, SourceIn, SourceOut, SourceAtop, DestinationOver, DestinationIn, DestinationOut,
  DestinationAtop, XOR, PlusLighter,
};

}  // namespace platform::ui
