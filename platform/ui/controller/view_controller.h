// View controllers: the base class a window's root controller slot holds.
//
// Main thread only. For now only the type itself; the controller life cycle and containment build
// on it.
#pragma once

namespace platform::ui {

class ViewController {
 public:
  virtual ~ViewController() = default;
};

}  // namespace platform::ui
