// View controllers: the base class a window's root controller slot holds.
//
// Main thread only. For now only the type itself; the controller life cycle and containment build
// on it.
#pragma once

#include "platform/ui/responder/responder.h"

namespace platform::ui {

class ViewController : public Responder {
 public:
  ~ViewController() override = default;
};

}  // namespace platform::ui
