// A view backed by an ink layer (KRVInkLayer): it chooses bounded or unbounded ink and passes the
// rest to its layer. It takes no touches itself; its owner (a button, a touch controller) tells
// it where to spread and when to evaporate.
//
// Main thread only. The view owns its layer.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/view/view.h"
#include "uikit/Core/Ink/KRVInkLayer.h"

class KRVColorGroup;

using KRVInkStyle = long;
// Fills the background on spread; ripples are clipped to the bounds.
inline constexpr KRVInkStyle KRVInkStyleBounded = 0;
// No background fill; ripples are not clipped.
inline constexpr KRVInkStyle KRVInkStyleUnbounded = 1;

class KRVInkView : public platform::ui::View {
 public:
  using Color = platform::ui::Color;
  using Point = platform::ui::Point;

  // Bounded style, user interaction off, clear background, flexible width and height; nothing as
  // the colour leaves the layer's default.
  KRVInkView(platform::ui::Rect frame, std::optional<Color> inkColor);
  KRVInkView(platform::ui::Rect frame, const KRVColorGroup& backgroundColorGroup);
  explicit KRVInkView(platform::ui::Rect frame = {});

  KRVInkStyle inkStyle() const { return inkStyle_; }
  // A value other than bounded or unbounded is taken, and stored, as bounded.
  void setInkStyle(KRVInkStyle style);
  void setBackgroundColorGroup(const KRVColorGroup& group);

  KRVInkLayer& inkLayer() const { return layerAs<KRVInkLayer>(); }

  const Color& inkColor() const { return inkLayer().inkColor(); }
  void setInkColor(std::optional<Color> color) { inkLayer().setInkColor(color); }
  double maxRippleRadius() const { return inkLayer().maxRippleRadius(); }
  void setMaxRippleRadius(double radius) { inkLayer().setMaxRippleRadius(radius); }
  bool fillsBackgroundOnSpread() const { return inkLayer().shouldFillBackgroundOnSpread(); }
  void setFillsBackgroundOnSpread(bool fills) { inkLayer().setShouldFillBackgroundOnSpread(fills); }
  bool clipsRippleToBounds() const { return inkLayer().masksToBounds(); }
  void setClipsRippleToBounds(bool clips) { inkLayer().setMasksToBounds(clips); }
  bool gravitatesInk() const { return inkLayer().gravitatesInk(); }
  void setGravitatesInk(bool gravitates) { inkLayer().setGravitatesInk(gravitates); }
  bool usesCustomInkCenter() const { return inkLayer().useCustomInkCenter(); }
  void setUsesCustomInkCenter(bool uses) { inkLayer().setUseCustomInkCenter(uses); }
  Point customInkCenter() const { return inkLayer().customInkCenter(); }
  void setCustomInkCenter(Point center) { inkLayer().setCustomInkCenter(center); }

  void spreadFromPoint(Point point, KRVInkLayer::Completion completion = {}) {
    inkLayer().spreadFromPoint(point, std::move(completion));
  }
  void evaporateWithCompletion(KRVInkLayer::Completion completion = {}) {
    inkLayer().evaporateWithCompletion(std::move(completion));
  }
  void evaporateToPoint(Point point, KRVInkLayer::Completion completion = {}) {
    inkLayer().evaporateToPoint(point, std::move(completion));
  }
  void reset() { inkLayer().reset(); }

 private:
  KRVInkStyle inkStyle_ = KRVInkStyleBounded;
};
