// Pictures of the older container's transitions half-way: a push with the default types (both
// screens side by side, the headers cross-fading) and a pop with view type 2 (the upper screen
// sliding down with its grey top line over the lower one growing back); compared with the
// references under UINavigation/tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/UINavigation/ZANUINavigationController.h"
#include "uikit/UINavigation/tests/StateTestSupport.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// A screen of coloured rows, so that its place on the picture shows.
class RowsScreen : public uinavigation_test::NavScreen {
 public:
  RowsScreen(std::string title, Color mark) : NavScreen(std::move(title)), mark_(mark) {}
  void viewDidLoad() override {
    NavScreen::viewDidLoad();
    view()->setBackgroundColor(Color::white(1));
    for (int row = 0; row < 10; ++row) {
      auto cell = std::make_shared<View>(Rect{0, row * 48.0, 375, 48});
      cell->setBackgroundColor(Color::white(row % 2 ? 0.97 : 0.9));
      auto mark = std::make_shared<View>(Rect{16, 12, 24, 24});
      mark->setBackgroundColor(mark_);
      cell->addSubview(mark);
      auto bar = std::make_shared<View>(Rect{56, 18, 120.0 + 20 * (row % 3), 12});
      bar->setBackgroundColor(Color::white(0.6));
      cell->addSubview(bar);
      view()->addSubview(cell);
    }
  }

 private:
  Color mark_;
};

class ZANUINavigationTransitionPictureTest : public uinavigation_test::PhoneTest {
 protected:
  std::shared_ptr<RowsScreen> notes = std::make_shared<RowsScreen>("Notes", Color::rgba(0.2, 0.45, 0.85));
  std::shared_ptr<RowsScreen> shared = std::make_shared<RowsScreen>("Shared notes", Color::rgba(0.9, 0.55, 0.1));
};

TEST_F(ZANUINavigationTransitionPictureTest, APushHalfWayWithTheDefaultTypesMatchesTheReference) {
  auto nav = ZANUINavigationController::make(notes);
  nav->loadViewIfNeeded();
  nav->view()->layoutIfNeeded();
  nav->pushViewController(shared, true);
  kit_test::wait(0.2);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*nav->view(), 1).value(), "older_nav_push_halfway.png",
                                  "UINavigation/tests/references");
}

TEST_F(ZANUINavigationTransitionPictureTest, APopWithViewTypeTwoHalfWayMatchesTheReference) {
  shared->viewType = 2;
  auto nav = ZANUINavigationController::make(notes);
  nav->loadViewIfNeeded();
  nav->pushViewController(shared, false);
  nav->view()->layoutIfNeeded();
  nav->popViewControllerAnimated(true);
  kit_test::wait(0.2);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*nav->view(), 1).value(), "older_nav_pop_slide_halfway.png",
                                  "UINavigation/tests/references");
}

}  // namespace
