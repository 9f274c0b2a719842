// The small vocabulary of constraint-based layout that views and constraints share: attributes,
// relations, axes, priorities and the options of the visual format language.
#pragma once

#include <cstdint>

namespace platform::ui {

// Numbered as the system numbers them (the visual format options below build on the numbers).
enum class LayoutAttribute {
  NotAnAttribute = 0, Left = 1, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY,
};

enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

enum class LayoutAxis { Horizontal = 0, Vertical = 1 };

// From just above 0 to 1000; 1000 is required, anything less may give way to stronger constraints.
using LayoutPriority = float;
inline constexpr LayoutPriority kLayoutPriorityRequired = 1000;
inline constexpr LayoutPriority kLayoutPriorityDefaultHigh = 750;
inline constexpr LayoutPriority kLayoutPriorityDefaultLow = 250;
inline constexpr LayoutPriority kLayoutPriorityFittingSizeLevel = 50;

// Options of constraintsWithVisualFormat: at most one alignment across the views of the format
// (perpendicular to its direction) and the direction of a horizontal format.
using LayoutFormatOptions = std::uint64_t;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllLeft = 1u << 1;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllRight = 1u << 2;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllTop = 1u << 3;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllBottom = 1u << 4;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllLeading = 1u << 5;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllTrailing = 1u << 6;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllCenterX = 1u << 9;
inline constexpr LayoutFormatOptions kLayoutFormatAlignAllCenterY = 1u << 10;
inline constexpr LayoutFormatOptions kLayoutFormatAlignmentMask = 0xFFFF;
inline constexpr LayoutFormatOptions kLayoutFormatDirectionLeadingToTrailing = 0;
inline constexpr LayoutFormatOptions kLayoutFormatDirectionLeftToRight = 1u << 16;
inline constexpr LayoutFormatOptions kLayoutFormatDirectionRightToLeft = 2u << 16;
inline constexpr LayoutFormatOptions kLayoutFormatDirectionMask = 3u << 16;

}  // namespace platform::ui
