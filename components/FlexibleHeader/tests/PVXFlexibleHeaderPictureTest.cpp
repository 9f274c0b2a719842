// Pictures of a screen under a flexible header of 76 to 152 points, as the screen shows them with
// the status bar: expanded to its maximum, collapsed to its minimum with its shadow over the
// content, shifting off screen with the status bar's picture riding in it while the real status bar
// is hidden, and over-extended. Compared with the references under tests/references
// (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include <cstdlib>

#include "components/FlexibleHeader/PVXFlexibleHeaderContainerViewController.h"
#include "components/FlexibleHeader/tests/FlexibleHeaderTestSupport.h"
#include "platform/ui/picture/screen_picture.h"
#include "platform/ui/text/label.h"
#include "platform/ui/window/window.h"
#include "uikit/Core/tests/KitPictureSupport.h"

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

// Rows of alternating greys with a coloured mark, so that scrolling shows.
class NotesScreen : public platform::ui::ViewController {
 public:
  std::shared_ptr<ScrollView> list = std::make_shared<ScrollView>(Rect{0, 0, 375, 667});
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::white(1));
    list->setContentSize({375, 60 * 48.0});
    for (int row = 0; row < 60; ++row) {
      auto cell = std::make_shared<View>(Rect{0, row * 48.0, 375, 48});
      cell->setBackgroundColor(Color::white(row % 2 ? 0.97 : 0.9));
      auto mark = std::make_shared<View>(Rect{16, 12, 24, 24});
      mark->setBackgroundColor(Color::rgba(0.9 - 0.01 * row, 0.5, 0.15 + 0.01 * row));
      cell->addSubview(mark);
      list->addSubview(cell);
    }
    view()->addSubview(list);
  }
};

class FlexibleHeaderPictureTest : public flexible_header_test::ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    ::setenv("TZ", "UTC", 1);  // the status bar's clock reads 22:13
  }
  void TearDown() override {
    if (window) window->setHidden(true);
    window.reset();
    ClockTest::TearDown();
  }

  // The screen with its header tracking the list, scrolled `scrolled` points from rest.
  void show(std::int64_t behavior, double scrolled) {
    screen = std::make_shared<NotesScreen>();
    container = PVXFlexibleHeaderContainerViewController::make(screen);
    window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    auto controller = container->headerViewController();
    header = controller->headerView();
    header->setBackgroundColor(Color::rgba(0.12, 0.38, 0.7));
    auto title = std::make_shared<platform::ui::Label>(Rect{16, 40, 300, 28});
    title->setText("Shared notes");
    title->setFont(platform::ui::Font::systemFont(20, platform::ui::FontWeight::Medium));
    title->setTextColor(Color::white(1));
    title->setAutoresizingMask(platform::ui::kAutoresizingFlexibleTopMargin);
    header->contentView()->addSubview(title);
    header->setMaximumHeight(152);
    header->setShiftBehavior(behavior);
    screen->list->setDelegate(controller);
    header->setTrackingScrollView(screen->list);
    screen->list->setContentOffset({0, -152});
    container->setNeedsStatusBarAppearanceUpdate();  // light content over the dark header
    screen->list->setContentOffset({0, -152 + scrolled});
    window->layoutIfNeeded();
    kit_test::wait(0.3);
  }
  void check(const char* name) {
    window->layoutIfNeeded();
    kit_test::checkAgainstReference(platform::ui::pictureOfScreen(Rect{0, 0, 375, 280}, 2).value(), name,
                                    "FlexibleHeader/tests/references");
  }

  std::shared_ptr<NotesScreen> screen;
  std::shared_ptr<PVXFlexibleHeaderContainerViewController> container;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<PVXFlexibleHeaderView> header;
};

TEST_F(FlexibleHeaderPictureTest, ExpandedToItsMaximum) {
  show(ZANFlexibleHeaderShiftBehaviorDisabled, 0);
  EXPECT_EQ(header->frame(), (Rect{0, 0, 375, 152}));
  EXPECT_EQ(header->layer()->shadowOpacity(), 0);
  check("flexible_header_expanded.png");
}

TEST_F(FlexibleHeaderPictureTest, CollapsedToItsMinimumWithTheShadow) {
  show(ZANFlexibleHeaderShiftBehaviorDisabled, 200);
  EXPECT_EQ(header->frame(), (Rect{0, 0, 375, 76}));
  EXPECT_NEAR(header->layer()->shadowOpacity(), 0.4, 1e-6);
  check("flexible_header_collapsed.png");
}

TEST_F(FlexibleHeaderPictureTest, ShiftingOffWithTheStatusBarPicture) {
  show(ZANFlexibleHeaderShiftBehaviorEnabledWithStatusBar, 76 + 10);
  EXPECT_EQ(header->frame(), (Rect{0, -10, 375, 76}));
  EXPECT_TRUE(platform::ui::Interface::shared().isStatusBarHidden());
  check("flexible_header_shifting.png");
}

TEST_F(FlexibleHeaderPictureTest, OverExtended) {
  show(ZANFlexibleHeaderShiftBehaviorDisabled, -60);
  EXPECT_EQ(header->frame(), (Rect{0, 0, 375, 212}));
  check("flexible_header_over_extended.png");
}

}  // namespace
