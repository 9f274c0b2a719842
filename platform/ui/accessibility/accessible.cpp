/*
 * Accessible keeps every settable property in one State made on the first set. Each getter checks
 * state_ first and otherwise returns its default (false, nullopt, no traits, no actions), so an
 * untouched object allocates nothing. The container queries all go through the virtual
 * accessibilityElements(), so a subclass that overrides that one getter also changes the count,
 * the lookup and the index. AccessibilityElement marks itself as an element and holds its
 * container weakly.
 */
#include "platform/ui/accessibility/accessible.h"

#include <algorithm>

namespace platform::ui {

// Each optional separates "never set" from a set value. For elements, nullopt means no list was
// set, which is different from an empty list.
struct Accessible::State {
  bool isElement = false;
  std::optional<std::string> label;
  std::optional<std::string> value;
  std::optional<std::string> hint;
  std::optional<std::string> language;
  std::optional<std::string> identifier;
  AccessibilityTraits traits = kAccessibilityTraitNone;
  std::optional<Rect> frame;
  std::optional<Point> activationPoint;
  bool elementsHidden = false;
  bool viewIsModal = false;
  std::vector<AccessibilityCustomAction> customActions;
  std::optional<std::vector<std::shared_ptr<Accessible>>> elements;
};

Accessible::Accessible() = default;
Accessible::~Accessible() = default;

// Only setters call this, so getters never allocate. Once made, the State lives as long as the
// object.
Accessible::State& Accessible::state() {
  if (!state_) state_ = std::make_unique<State>();
  return *state_;
}

// With no State, every boolean getter answers false.
bool Accessible::isAccessibilityElement() const { return state_ && state_->isElement; }
void Accessible::setIsAccessibilityElement(bool is) { state().isElement = is; }
std::optional<std::string> Accessible::accessibilityLabel() const { return state_ ? state_->label : std::nullopt; }
void Accessible::setAccessibilityLabel(std::optional<std::string> v) { state().label = std::move(v); }
std::optional<std::string> Accessible::accessibilityValue() const { return state_ ? state_->value : std::nullopt; }
void Accessible::setAccessibilityValue(std::optional<std::string> v) { state().value = std::move(v); }
std::optional<std::string> Accessible::accessibilityHint() const { return state_ ? state_->hint : std::nullopt; }
void Accessible::setAccessibilityHint(std::optional<std::string> v) { state().hint = std::move(v); }
std::optional<std::string> Accessible::accessibilityLanguage() const { return state_ ? state_->language : std::nullopt; }
void Accessible::setAccessibilityLanguage(std::optional<std::string> v) { state().language = std::move(v); }
std::optional<std::string> Accessible::accessibilityIdentifier() const {
  return state_ ? state_->identifier : std::nullopt;
}
void Accessible::setAccessibilityIdentifier(std::optional<std::string> v) { state().identifier = std::move(v); }
AccessibilityTraits Accessible::accessibilityTraits() const { return state_ ? state_->traits : kAccessibilityTraitNone; }
void Accessible::setAccessibilityTraits(AccessibilityTraits traits) { state().traits = traits; }

// With no frame set, the answer is the default Rect{}.
Rect Accessible::accessibilityFrame() const { return explicitAccessibilityFrame().value_or(Rect{}); }
void Accessible::setAccessibilityFrame(std::optional<Rect> frame) { state().frame = frame; }
std::optional<Rect> Accessible::explicitAccessibilityFrame() const { return state_ ? state_->frame : std::nullopt; }

// The fallback uses the virtual accessibilityFrame(), so a subclass that overrides the frame also
// moves the default activation point. With nothing set at all, it is the centre of Rect{}.
Point Accessible::accessibilityActivationPoint() const {
  if (state_ && state_->activationPoint) return *state_->activationPoint;
  return accessibilityFrame().center();
}
void Accessible::setAccessibilityActivationPoint(std::optional<Point> point) { state().activationPoint = point; }

bool Accessible::accessibilityElementsHidden() const { return state_ && state_->elementsHidden; }
void Accessible::setAccessibilityElementsHidden(bool hidden) { state().elementsHidden = hidden; }
bool Accessible::accessibilityViewIsModal() const { return state_ && state_->viewIsModal; }
void Accessible::setAccessibilityViewIsModal(bool modal) { state().viewIsModal = modal; }

std::vector<AccessibilityCustomAction> Accessible::accessibilityCustomActions() const {
  return state_ ? state_->customActions : std::vector<AccessibilityCustomAction>{};
}
void Accessible::setAccessibilityCustomActions(std::vector<AccessibilityCustomAction> actions) {
  state().customActions = std::move(actions);
}

std::optional<std::vector<std::shared_ptr<Accessible>>> Accessible::accessibilityElements() const {
  return state_ ? state_->elements : std::nullopt;
}
void Accessible::setAccessibilityElements(std::optional<std::vector<std::shared_ptr<Accessible>>> elements) {
  state().elements = std::move(elements);
}

// Each of these three calls gets a fresh copy of the list from accessibilityElements(), so every
// call costs time proportional to the number of elements.
std::size_t Accessible::accessibilityElementCount() const {
  auto elements = accessibilityElements();
  return elements ? elements->size() : 0;
}

std::shared_ptr<Accessible> Accessible::accessibilityElement(std::size_t index) const {
  auto elements = accessibilityElements();
  // A missing list or an index past the end gives nullptr: with 3 elements, index 3 gives nullptr.
  if (!elements || index >= elements->size()) return nullptr;
  return (*elements)[index];
}

std::optional<std::size_t> Accessible::indexOfAccessibilityElement(const Accessible& element) const {
  auto elements = accessibilityElements();
  if (!elements) return std::nullopt;
  // Elements are matched by address, so only that very object counts; one that is not in the list
  // gives nullopt.
  auto it = std::find_if(elements->begin(), elements->end(), [&](const auto& e) { return e.get() == &element; });
  if (it == elements->end()) return std::nullopt;
  return static_cast<std::size_t>(it - elements->begin());
}

// The container is held weakly because the container's list holds its elements strongly, and a
// strong back reference would make a cycle. Setting the element flag here makes the State at
// construction.
AccessibilityElement::AccessibilityElement(std::weak_ptr<Accessible> container) : container_(std::move(container)) {
  setIsAccessibilityElement(true);
}

}  // namespace platform::ui
