// The metric's description.
#include "uikit/MultiLineView/ZANMultiLineViewMetric.h"

#include <cstdio>

std::string ZANMultiLineViewMetric::description() const {
  char value[64];
  std::snprintf(value, sizeof value, "%f", this->value);
  return "{ZANMultiLineViewMetric {metric:" + std::to_string(type) + "}, {value:" + value + "}}";
}
