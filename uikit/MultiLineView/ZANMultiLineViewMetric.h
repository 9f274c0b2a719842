// The spacing items of a multi-line view's description: fixed and flexible spaces, flexible edges,
// minimum dimensions and vertical alignment, and the elements and items the description is made of.
//
// Plain values, any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/view/view.h"

using ZANMultiLineViewMetricType = std::int32_t;
// At the top level: the least height of the next line; inside a line: the least width of the next view.
inline constexpr ZANMultiLineViewMetricType ZANMultiLineViewMetricTypeMinimumDimension = 1;
// At the top level: vertical space; inside a line: horizontal space.
inline constexpr ZANMultiLineViewMetricType ZANMultiLineViewMetricTypeSpace = 2;
// Inside a line: a share of the line's free width.
inline constexpr ZANMultiLineViewMetricType ZANMultiLineViewMetricTypeFlexibleSpace = 3;
// Inside a line: a share of the free width given to the neighbouring views.
inline constexpr ZANMultiLineViewMetricType ZANMultiLineViewMetricTypeFlexibleEdges = 4;
// Inside a line: the vertical alignment of the next view (1: on the line's text baseline).
inline constexpr ZANMultiLineViewMetricType ZANMultiLineViewMetricTypeVerticalAlignment = 5;

struct ZANMultiLineViewMetric {
  // 0 for a metric made without a factory, which every layout ignores.
  ZANMultiLineViewMetricType type = 0;
  double value = 0;

  static ZANMultiLineViewMetric metricWithMinimumDimension(double points) {
    return {ZANMultiLineViewMetricTypeMinimumDimension, points};
  }
  static ZANMultiLineViewMetric metricWithSpace(double points) { return {ZANMultiLineViewMetricTypeSpace, points}; }
  // The minimum is stored only: every flexible share of a line gets the same width.
  static ZANMultiLineViewMetric metricWithFlexibleMinimumSpace(double points) {
    return {ZANMultiLineViewMetricTypeFlexibleSpace, points};
  }
  static ZANMultiLineViewMetric metricWithFlexibleSpace() { return metricWithFlexibleMinimumSpace(0); }
  static ZANMultiLineViewMetric metricWithFlexibleEdges() { return {ZANMultiLineViewMetricTypeFlexibleEdges, 0}; }
  // The alignment kept as its unsigned 32-bit pattern.
  static ZANMultiLineViewMetric metricWithVerticalAlignment(std::int32_t alignment) {
    return {ZANMultiLineViewMetricTypeVerticalAlignment, static_cast<double>(static_cast<std::uint32_t>(alignment))};
  }

  // "{ZANMultiLineViewMetric {metric:T}, {value:V}}".
  std::string description() const;
};

// One element of a line: a view or a metric.
using ZANMultiLineViewElement = std::variant<std::shared_ptr<platform::ui::View>, ZANMultiLineViewMetric>;
// One item of the description: a view (a line of one view), a line of elements, or a top-level metric.
using ZANMultiLineViewItem =
    std::variant<std::shared_ptr<platform::ui::View>, std::vector<ZANMultiLineViewElement>, ZANMultiLineViewMetric>;

// A button that adopts this declares that its own size-that-fits is right for multi-line titles.
class ZANMultiLineButtonImplementsSizeThatFits {
 public:
  virtual ~ZANMultiLineButtonImplementsSizeThatFits() = default;
};
