// A data source and delegate over a mutable list of sections of row names, counting the cells it
// has made and recording the delegate's calls.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/table/table_view.h"

namespace platform::ui::testing {

// Counts how many times the table recycled this cell, so a test can tell a reused cell from a new
// one.
class CountingCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  void prepareForReuse() override {
    TableViewCell::prepareForReuse();
    ++reuses;
  }
  int reuses = 0;
};

class ListSource : public TableViewDataSource, public TableViewDelegate {
 public:
  // Rows are named "section.row": ListSource(2, 3) holds 0.0, 0.1, 0.2 and 1.0, 1.1, 1.2.
  ListSource(int sections, int rows) {
    for (int s = 0; s < sections; ++s) {
      std::vector<std::string> names;
      for (int r = 0; r < rows; ++r) names.push_back(std::to_string(s) + "." + std::to_string(r));
      data.push_back(names);
    }
  }
  void attach(TableView& table) {
    // The factory captures this source, so it must outlive any dequeue on the table; cellsMade
    // counts only new cells, not ones taken from the pool.
    table.registerCellClass("row", [this](const std::string& id) {
      ++cellsMade;
      return std::make_shared<CountingCell>(TableViewCellStyle::Default, id);
    });
  }

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(data.size()); }
  int numberOfRowsInSection(TableView&, int section) override { return static_cast<int>(data[section].size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row", path);
    cell->textLabel()->setText(data[path.section][path.row]);
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
    // With no titles no section has a header; once any are set there must be one for every section
    // asked.
    if (headerTitles.empty()) return {};
    return headerTitles[section];
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath path) override {
    ++heightAsks;
    // Only rows listed in heights answer; the rest leave the table's own row height in force.
    if (auto found = heights.find(path); found != heights.end()) return found->second;
    return {};
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath path) override {
    calls.push_back("willSelect " + name(path));
    // Refusing wins over redirecting, and a set redirect sends a tap on any row to that one row.
    if (refuse == path) return {};
    return redirect.value_or(path);
  }
  void didSelectRowAtIndexPath(TableView&, IndexPath path) override { calls.push_back("didSelect " + name(path)); }
  std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, IndexPath path) override {
    calls.push_back("willDeselect " + name(path));
    return path;
  }
  void didDeselectRowAtIndexPath(TableView&, IndexPath path) override { calls.push_back("didDeselect " + name(path)); }

  static std::string name(IndexPath p) { return std::to_string(p.section) + "." + std::to_string(p.row); }
  // The text each visible cell shows, by row.
  static std::map<IndexPath, std::string> shown(TableView& table) {
    std::map<IndexPath, std::string> texts;
    for (IndexPath path : table.indexPathsForVisibleRows())
      texts[path] = table.cellForRowAtIndexPath(path)->textLabel()->text().value_or("");
    return texts;
  }

  std::vector<std::vector<std::string>> data;
  std::vector<std::string> headerTitles;
  std::map<IndexPath, double> heights;
  std::optional<IndexPath> refuse, redirect;
  std::vector<std::string> calls;
  int cellsMade = 0;
  int heightAsks = 0;  // calls of heightForRowAtIndexPath
};

}  // namespace platform::ui::testing
