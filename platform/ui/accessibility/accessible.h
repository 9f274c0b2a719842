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
  Accessible();
  virtual ~Accessible();
  Accessible(const Accessible&) = delete;
  Accessible& operator=(const Accessible&) = delete;

  virtual bool isAccessibilityElement() const;
  void setIsAccessibilityElement(bool is);
  virtual std::optional<std::string> accessibilityLabel() const;
  void setAccessibilityLabel(std::optional<std::string> label);
  virtual std::optional<std::string> accessibilityValue() const;
  void setAccessibilityValue(std::optional<std::string> value);
  virtual std::optional<std::string> accessibilityHint() const;
  void setAccessibilityHint(std::optional<std::string> hint);
  virtual std::optional<std::string> accessibilityLanguage() const;
  void setAccessibilityLanguage(std::optional<std::string> language);
  virtual std::optional<std::string> accessibilityIdentifier() const;
  void setAccessibilityIdentifier(std::optional<std::string> identifier);
  virtual AccessibilityTraits accessibilityTraits() const;
  void setAccessibilityTraits(AccessibilityTraits traits);

  // The element's place on the screen, in screen coordinates.
  virtual Rect accessibilityFrame() const;
  void setAccessibilityFrame(std::optional<Rect> frame);
  // Where a double-tap activates the element, in screen coordinates: the set point, else the
  // middle of the frame.
  virtual Point accessibilityActivationPoint() const;
  void setAccessibilityActivationPoint(std::optional<Point> point);

  // Whether the element and everything inside it is hidden from the screen reader.
  virtual bool accessibilityElementsHidden() const;
  void setAccessibilityElementsHidden(bool hidden);
  // Whether the screen reader ignores the element's siblings while it is shown.
  virtual bool accessibilityViewIsModal() const;
  void setAccessibilityViewIsModal(bool modal);

  // The escape gesture (dismiss); answers whether it was handled. The default handles nothing.
  virtual bool accessibilityPerformEscape() { return false; }
  // Activation by the screen reader; answers whether it was handled (otherwise the reader taps the
  // activation point). The default handles nothing.
  virtual bool accessibilityActivate() { return false; }
  virtual std::vector<AccessibilityCustomAction> accessibilityCustomActions() const;
  void setAccessibilityCustomActions(std::vector<AccessibilityCustomAction> actions);

  // --- As a container ------------------------------------------------------------------------
  // The elements inside, in reading order, when set.
  virtual std::optional<std::vector<std::shared_ptr<Accessible>>> accessibilityElements() const;
  void setAccessibilityElements(std::optional<std::vector<std::shared_ptr<Accessible>>> elements);
  // By default these answer from accessibilityElements(): its count, the element at an index
  // (nullptr out of range) and an element's index (nothing when it is not inside).
  virtual std::size_t accessibilityElementCount() const;
  virtual std::shared_ptr<Accessible> accessibilityElement(std::size_t index) const;
  virtual std::optional<std::size_t> indexOfAccessibilityElement(const Accessible& element) const;

 protected:
  // The frame set with setAccessibilityFrame, if any.
  std::optional<Rect> explicitAccessibilityFrame() const;

 private:
  struct State;
  // Made on the first setter: most views never set any of it, and a view tree stays small.
  State& state();

  std::unique_ptr<State> state_;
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
