// A content screen for the header view controller's tests: a list of rows that the header tracks
// when the screen's configuration names it.
#pragma once

#include <memory>

#include "platform/ui/controller/view_controller.h"
#include "platform/ui/scroll/scroll_view.h"
#include "platform/ui/view/view.h"

namespace header_test {

class ListScreen : public platform::ui::ViewController {
 public:
  std::shared_ptr<platform::ui::ScrollView> list =
      std::make_shared<platform::ui::ScrollView>(platform::ui::Rect{0, 0, 375, 667});
  void viewDidLoad() override {
    using platform::ui::Color;
    using platform::ui::Rect;
    view()->setBackgroundColor(Color::white(1));
    list->setContentSize({375, 60 * 48.0});
    for (int row = 0; row < 60; ++row) {
      auto cell = std::make_shared<platform::ui::View>(Rect{0, row * 48.0, 375, 48});
      cell->setBackgroundColor(Color::white(row % 2 ? 0.97 : 0.9));
      auto mark = std::make_shared<platform::ui::View>(Rect{16, 12, 24, 24});
      mark->setBackgroundColor(Color::rgba(0.2 + 0.01 * row, 0.55, 0.35));
      cell->addSubview(mark);
      list->addSubview(cell);
    }
    view()->addSubview(list);
  }
};

}  // namespace header_test
