// Reading a dialog card's lines in tests: each top-level space as its points ("24"), each line as
// the names of its views joined by "+" ("title", "cancel+ok").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uikit/MultiLineView/ZANMultiLineViewMetric.h"

namespace dialogs_test {

using ViewNames = std::map<const platform::ui::View*, std::string>;

inline std::string nameOf(const ViewNames& names, const std::shared_ptr<platform::ui::View>& view) {
  auto found = names.find(view.get());
  return found == names.end() ? "?" : found->second;
}

inline std::vector<std::string> describeLines(const std::vector<ZANMultiLineViewItem>& lines, const ViewNames& names) {
  std::vector<std::string> described;
  for (const auto& item : lines) {
    if (const auto* metric = std::get_if<ZANMultiLineViewMetric>(&item)) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", metric->value);
      described.emplace_back(text);
    } else if (const auto* view = std::get_if<std::shared_ptr<platform::ui::View>>(&item)) {
      described.push_back(nameOf(names, *view));
    } else {
      std::string line;
      for (const auto& element : std::get<std::vector<ZANMultiLineViewElement>>(item)) {
        if (const auto* v = std::get_if<std::shared_ptr<platform::ui::View>>(&element)) {
          if (!line.empty()) line += "+";
          line += nameOf(names, *v);
        }
      }
      described.push_back(line);
    }
  }
  return described;
}

}  // namespace dialogs_test
