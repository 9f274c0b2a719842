#include "platform/ui/accessibility/accessible.h"

#include <algorithm>

namespace platform::ui {

Point Accessible::accessibilityActivationPoint() const {
  if (activationPoint_) return *activationPoint_;
  return accessibilityFrame().center();
}

std::size_t Accessible::accessibilityElementCount() const {
  auto elements = accessibilityElements();
  return elements ? elements->size() : 0;
}

std::shared_ptr<Accessible> Accessible::accessibilityElement(std::size_t index) const {
  auto elements = accessibilityElements();
  if (!elements || index >= elements->size()) return nullptr;
  return (*elements)[index];
}

std::optional<std::size_t> Accessible::indexOfAccessibilityElement(const Accessible& element) const {
  auto elements = accessibilityElements();
  if (!elements) return std::nullopt;
  auto it = std::find_if(elements->begin(), elements->end(), [&](const auto& e) { return e.get() == &element; });
  if (it == elements->end()) return std::nullopt;
  return static_cast<std::size_t>(it - elements->begin());
}

AccessibilityElement::AccessibilityElement(std::weak_ptr<Accessible> container) : container_(std::move(container)) {
  setIsAccessibilityElement(true);
}

}  // namespace platform::ui
