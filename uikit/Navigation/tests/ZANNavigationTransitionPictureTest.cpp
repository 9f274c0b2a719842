// Pictures of the navigation controller's slide: a push half-way (both screens, both headers, the
// shadow over the standing screen) and an edge-pan pop held by the finger at 40 %; compared with the
// references under tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/navigation/navigation_item.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Navigation/tests/ShownNavigationSupport.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// A screen of coloured rows under a title, so that its place on the picture shows.
class RowsScreen : public platform::ui::ViewController {
 public:
  explicit RowsScreen(Color mark) : mark_(mark) {}
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::white(1));
    for (int row = 0; row < 8; ++row) {
      auto cell = std::make_shared<View>(Rect{0, 90 + row * 48.0, 320, 48});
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

class ZANNavigationTransitionPictureTest : public navigation_test::ShownNavigationTest {
 protected:
  void SetUp() override {
    ShownNavigationTest::SetUp();
    notes->navigationItem()->setTitle("Notes");
    shared->navigationItem()->setTitle("Shared notes");
  }
  std::shared_ptr<RowsScreen> notes = std::make_shared<RowsScreen>(Color::rgba(0.2, 0.45, 0.85));
  std::shared_ptr<RowsScreen> shared = std::make_shared<RowsScreen>(Color::rgba(0.9, 0.55, 0.1));
};

TEST_F(ZANNavigationTransitionPictureTest, APushHalfWayAndAPopHeldAtFortyPercentMatchTheReferences) {
  auto nav = show(notes);
  nav->pushViewController(shared, true);
  turn();  // the transition starts
  platform::ui::AnimationClock::shared().advance(0.15);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*window).value(), "nav_push_halfway.png",
                                  "Navigation/tests/references");
  settle();
  ASSERT_EQ(nav->topViewController(), shared);

  edgePan(5, 128, 0, false);
  auto gesture = installedEdgePan(*nav);
  ASSERT_NE(gesture, nullptr);
  ASSERT_NE(gesture->slideTransition(), nullptr);
  EXPECT_DOUBLE_EQ(gesture->slideTransition()->percentComplete(), 0.4);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*window).value(), "nav_pop_held_40.png",
                                  "Navigation/tests/references");
  liftFinger(133);
  settle();
  EXPECT_EQ(nav->topViewController(), notes) << "released past a third: popped";
}

}  // namespace
