// Helpers of the tables' tests: a card table (a ZANTableView with its own cell style, a kit model
// fed by the kit's cell factory, and the table actions forwarding to a delegate that answers as the
// table view controller does), the screen scale for one scope, and row objects.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/tablekit/table_actions.h"
#include "platform/ui/window/window.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/Tables/ZANTableCellFactory.h"
#include "uikit/Tables/ZANTableCellStyle.h"
#include "uikit/Tables/ZANTableView.h"
#include "uikit/Tables/ZANTableViewModel.h"

namespace tables_test {

using platform::ui::IndexPath;
using platform::ui::Rect;
using platform::ui::TableView;
using platform::ui::TableViewStyle;

// The main screen's scale while the object lives.
class ScreenScale {
 public:
  explicit ScreenScale(double scale) { ::setenv("VELL_SCREEN_SCALE", std::to_string(scale).c_str(), 1); }
  ~ScreenScale() { ::unsetenv("VELL_SCREEN_SCALE"); }
  ScreenScale(const ScreenScale&) = delete;
  ScreenScale& operator=(const ScreenScale&) = delete;
};

// Heights from the cell style and the cell factory, will-display through the style: what the table
// view controller answers.
class CardDelegate : public platform::ui::TableViewDelegate {
 public:
  CardDelegate(std::shared_ptr<ZANTableCellStyle> style, std::shared_ptr<ZANTableCellFactory> factory)
      : style_(std::move(style)), factory_(std::move(factory)) {}

  std::optional<double> heightForRowAtIndexPath(TableView& table, IndexPath path) override {
    auto model = std::dynamic_pointer_cast<platform::ui::TableViewModel>(table.dataSource().lock());
    if (!model) return std::nullopt;
    return style_->extraHeightForCellAtIndexPath(path, table) +
           factory_->tableViewHeightForRowAtIndexPath(table, path, *model);
  }
  std::optional<double> heightForHeaderInSection(TableView& table, int section) override {
    auto source = table.dataSource().lock();
    return style_->tableViewHeightForHeaderInSection(table, section, source->titleForHeaderInSection(table, section));
  }
  std::optional<double> heightForFooterInSection(TableView& table, int section) override {
    return style_->tableViewHeightForFooterInSection(table, section);
  }
  void willDisplayCell(TableView& table, platform::ui::TableViewCell& cell, IndexPath path) override {
    ++willDisplayCount;
    style_->tableViewWillDisplayCell(table, cell, path);
  }
  int willDisplayCount = 0;

 private:
  std::shared_ptr<ZANTableCellStyle> style_;
  std::shared_ptr<ZANTableCellFactory> factory_;
};

struct CardTable {
  explicit CardTable(TableViewStyle tableStyle = TableViewStyle::Grouped, Rect frame = {0, 0, 320, 480}) {
    table = std::make_shared<ZANTableView>(frame, tableStyle);
    table->setCellStyle(style);
    delegate = std::make_shared<CardDelegate>(style, factory);
    actions = std::make_shared<platform::ui::TableActions>(delegate);
    table->setDelegate(actions);
    style->prepareTableView(*table);
  }
  // A model of these sections (titles and rows) as the table's data source.
  void show(const std::vector<platform::ui::TableViewModel::Entry>& entries) {
    model = std::make_shared<ZANTableViewModel>(entries, factory);
    table->setDataSource(model);
    table->reloadData();
    table->layoutIfNeeded();
  }

  std::shared_ptr<ZANTableCellStyle> style = std::make_shared<ZANTableCellStyle>();
  std::shared_ptr<ZANTableCellFactory> factory = std::make_shared<ZANTableCellFactory>();
  std::shared_ptr<CardDelegate> delegate;
  std::shared_ptr<platform::ui::TableActions> actions;
  std::shared_ptr<ZANTableView> table;
  std::shared_ptr<ZANTableViewModel> model;
};

// A visible window of that frame whose root is `controller`, on the manual animation clock (touches
// injected into it move the clock).
inline std::shared_ptr<platform::ui::Window> showInWindow(const std::shared_ptr<platform::ui::ViewController>& controller,
                                                          Rect frame) {
  kit_test::clock().useManualTime(1000);
  auto window = std::make_shared<platform::ui::Window>(frame);
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
  controller->view()->setFrame(window->bounds());
  return window;
}

inline std::shared_ptr<ZANTextContentViewObject> textRow(const std::string& title) {
  return ZANTextContentViewObject::objectWithTitle(title, 0);
}

}  // namespace tables_test
