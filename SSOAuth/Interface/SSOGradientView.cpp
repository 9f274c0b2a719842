/*
 * Builds the fade view on a gradient layer, running from transparent white at the top to opaque
 * white at the bottom, and lets touches pass through.
 */
#include "SSOAuth/Interface/SSOGradientView.h"

SSOGradientView::SSOGradientView(platform::ui::Rect frame)
    : View(frame, std::make_shared<platform::ui::GradientLayer>()) {
  gradientLayer().setColors({platform::ui::Color::white(1, 0), platform::ui::Color::white(1, 1)});
  gradientLayer().setLocations({0.0, 1.0});
  setUserInteractionEnabled(false);
}
