// The fade over the lower edge of the express panel's embedded account list: a gradient from
// transparent white at the top to opaque white at the bottom, which lets every touch through.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/ui/layer/gradient_layer.h"
#include "platform/ui/view/view.h"

class SSOGradientView : public platform::ui::View {
 public:
  explicit SSOGradientView(platform::ui::Rect frame = {});
  platform::ui::GradientLayer& gradientLayer() const { return layerAs<platform::ui::GradientLayer>(); }
};
