// The working state of one line of a multi-line view while it is measured and laid out: its
// advance, its height, the space it reserves and the flexible shares of its free width.
//
// A plain value, main thread (it lives for one layout call).
#pragma once

#include <cstdint>

#include "platform/ui/geometry/geometry.h"

class ZANMultiLineViewLine {
 public:
  explicit ZANMultiLineViewLine(double maxWidth) : maxWidth_(maxWidth) {}

  double maxWidth() const { return maxWidth_; }
  double minimumHeight = 0;
  double width = 0;  // the x advance so far in this pass
  double height = 0;  // the greatest view height measured in any pass
  double totalFixedSpace = 0;
  double remainingMinimumWidth = 0;
  double totalViewSpace = 0;
  std::int64_t numberOfFlexibleSpacings = 0;
  double widthForFlexibleSpace = 0;
  double roundingError = 0;

  // Starts a pass: no advance, no view space, every minimum width reserved.
  void prepareForPhase();
  // The width a view may still take; never negative.
  double remainingWidth() const;
  void expandWithViewSize(platform::ui::Size size);
  // Divides the free width into whole shares (the first share in the second pass takes the rest);
  // whether a second pass must place the views again. A line already too wide gets negative shares.
  bool needsSecondPass();

 private:
  double maxWidth_;
};
