// Accessibility: what an element tells a screen reader, and containers of elements.
//
// Main thread only. Views are Accessible; AccessibilityElement stands for a part of a view that is
// no view of its own. Getters are virtual so that a class can answer from its own state; setters
// store what the getters answer by default. An unset text is std::nullopt, not "".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry/rect.h"

namespace platform::ui {

// What an element is and does; combine with |.
using AccessibilityTraits = std::uint64_t;
inline constexpr AccessibilityTraits kAccessibilityTraitNone = 0;
inline constexpr AccessibilityTraits kAccessibilityTraitButton = 1ull << 0;
inline constexpr AccessibilityTraits kAccessibilityTraitLink = 1ull << 1;
inline constexpr AccessibilityTraits kAccessibilityTraitImage = 1ull << 2;
inline constexpr AccessibilityTraits kAccessibilityTraitSelected = 1ull << 3;
inline constexpr AccessibilityTraits kAccessibilityTraitPlaysSound = 1ull << 4;
inline constexpr AccessibilityTraits kAccessibilityTraitKeyboardKey = 1ull << 5;
inline constexpr AccessibilityTraits kAccessibilityTraitStaticText = 1ull << 6;
inline constexpr AccessibilityTraits kAccessibilityTraitSummaryElement = 1ull << 7;
inline constexpr AccessibilityTraits kAccessibilityTraitNotEnabled = 1ull << 8;
inline constexpr AccessibilityTraits kAccessibilityTraitUpdatesFrequently = 1ull << 9;
inline constexpr AccessibilityTraits kAccessibilityTraitSearchField = 1ull << 10;
inline constexpr AccessibilityTraits kAccessibilityTraitStartsMediaSession = 1ull << 11;
inline constexpr AccessibilityTraits kAccessibilityTraitAdjustable = 1ull << 12;
inline constexpr AccessibilityTraits kAccessibilityTraitAllowsDirectInteraction = 1ull << 13;
inline constexpr AccessibilityTraits kAccessibilityTraitCausesPageTurn = 1ull << 14;
inline constexpr AccessibilityTraits kAccessibilityTraitHeader = 1ull << 16;

// An extra action a screen-reader user can pick from the element's action list. The handler
// answers whether it did something.
struct AccessibilityCustomAction {
  std::string name;
  std::function<bool()> handler;
};

class Accessible {
 public:
  virtual ~Accessible() = default;

  virtual bool isAccessibilityElement() const { return isElement_; }
  void setIsAccessibilityElement(bool is) { isElement_ = is; }
  virtual std::optional<std::string> accessibilityLabel() const { return label_; }
  void setAccessibilityLabel(std::optional<std::string> label) { label_ = std::move(label); }
  virtual std::optional<std::string> accessibilityValue() const { return value_; }
  void setAccessibilityValue(std::optional<std::string> value) { value_ = std::move(value); }
  virtual std::optional<std::string> accessibilityHint() const { return hint_; }
  void setAccessibilityHint(std::optional<std::string> hint) { hint_ = std::move(hint); }
  virtual std::optional<std::string> accessibilityLanguage() const { return language_; }
  void setAccessibilityLanguage(std::optional<std::string> language) { language_ = std::move(language); }
  virtual std::optional<std::string> accessibilityIdentifier() const { return identifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }
  virtual AccessibilityTraits accessibilityTraits() const { return traits_; }
  void setAccessibilityTraits(AccessibilityTraits traits) { traits_ = traits; }

  // The element's place on the screen, in screen coordinates.
  virtual Rect accessibilityFrame() const { return frame_.value_or(Rect{}); }
  void setAccessibilityFrame(std::optional<Rect> frame) { frame_ = frame; }
  // Where a double-tap activates the element, in screen coordinates: the set point, else the
  // middle of the frame.
  virtual Point accessibilityActivationPoint() const;
  void setAccessibilityActivationPoint(std::optional<Point> point) { activationPoint_ = point; }

  // Whether the element and everything inside it is hidden from the screen reader.
  virtual bool accessibilityElementsHidden() const { return elementsHidden_; }
  void setAccessibilityElementsHidden(bool hidden) { elementsHidden_ = hidden; }
  // Whether the screen reader ignores the element's siblings while it is shown.
  virtual bool accessibilityViewIsModal() const { return viewIsModal_; }
  void setAccessibilityViewIsModal(bool modal) { viewIsModal_ = modal; }

  // The escape gesture (dismiss); answers whether it was handled. The default handles nothing.
  virtual bool accessibilityPerformEscape() { return false; }
  // Activation by the screen reader; answers whether it was handled (otherwise the reader taps the
  // activation point). The default handles nothing.
  virtual bool accessibilityActivate() { return false; }
  virtual std::vector<AccessibilityCustomAction> accessibilityCustomActions() const { return customActions_; }
  void setAccessibilityCustomActions(std::vector<AccessibilityCustomAction> actions) {
    customActions_ = std::move(actions);
  }

  // --- As a container ------------------------------------------------------------------------
  // The elements inside, in reading order, when set.
  virtual std::optional<std::vector<std::shared_ptr<Accessible>>> accessibilityElements() const {
    return elements_;
  }
  void setAccessibilityElements(std::optional<std::vector<std::shared_ptr<Accessible>>> elements) {
    elements_ = std::move(elements);
  }
  // By default these answer from accessibilityElements(): its count, the element at an index
  // (nullptr out of range) and an element's index (nothing when it is not inside).
  virtual std::size_t accessibilityElementCount() const;
  virtual std::shared_ptr<Accessible> accessibilityElement(std::size_t index) const;
  virtual std::optional<std::size_t> indexOfAccessibilityElement(const Accessible& element) const;

 protected:
  // The frame set with setAccessibilityFrame, if any.
  const std::optional<Rect>& explicitAccessibilityFrame() const { return frame_; }

 private:
  bool isElement_ = false;
  std::optional<std::string> label_;
  std::optional<std::string> value_;
  std::optional<std::string> hint_;
  std::optional<std::string> language_;
  std::optional<std::string> identifier_;
  AccessibilityTraits traits_ = kAccessibilityTraitNone;
  std::optional<Rect> frame_;
  std::optional<Point> activationPoint_;
  bool elementsHidden_ = false;
  bool viewIsModal_ = false;
  std::vector<AccessibilityCustomAction> customActions_;
  std::optional<std::vector<std::shared_ptr<Accessible>>> elements_;
};

// A part of a container that is no view of its own; it is an element by default.
class AccessibilityElement : public Accessible {
 public:
  explicit AccessibilityElement(std::weak_ptr<Accessible> container);
  std::shared_ptr<Accessible> accessibilityContainer() const { return container_.lock(); }

 private:
  std::weak_ptr<Accessible> container_;
};

}  // namespace platform::ui
