// Where a table's sections, headers, rows and footers lie in its content, top to bottom.
//
// Main thread only, owned by its table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/table/table_view.h"

namespace platform::ui {

struct TableView::Geometry {
  struct Section {
    double top = 0;
    double header = 0;
    double footer = 0;
    // The top of each row and, last, the bottom of the last row (rows + 1 values).
    std::vector<double> rowTops;
    // Per row: its height is automatic, measured from its cell (as the delegate said when the
    // geometry was built, so that showing a row does not ask again).
    std::vector<bool> sizesItself;
    std::optional<std::string> headerTitle, footerTitle;

    int rows() const { return static_cast<int>(rowTops.size()) - 1; }
    double rowsBottom() const { return rowTops.back(); }
    double bottom() const { return rowTops.back() + footer; }
  };
  double tableHeaderHeight = 0;
  double tableFooterHeight = 0;
  std::vector<Section> sections;

  double height() const {
    return (sections.empty() ? tableHeaderHeight : sections.back().bottom()) + tableFooterHeight;
  }
  std::vector<int> counts() const {
    std::vector<int> counts;
    for (const Section& section : sections) counts.push_back(section.rows());
    return counts;
  }
  // The rows of `section` that meet [top, bottom): first and one past the last.
  std::pair<int, int> rowsBetween(int section, double top, double bottom) const;
};

}  // namespace platform::ui
