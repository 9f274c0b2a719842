// Pictures of a screen under its navigation header: a second screen (so with a back button) with a
// title and two right items under a 152-point header, then scrolled so that the header has shrunk
// to 76 points with content beneath it (bevel and shadow on); compared with the references under
// tests/references (VELL_UPDATE_REFERENCES=1 writes them).
#include <gtest/gtest.h>

#include "platform/ui/navigation/bar_button_item.h"
#include "platform/ui/picture/picture.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"
#include "uikit/Navigation/ZANThickNavigationChildController.h"
#include "uikit/Navigation/tests/HeaderControllerTestSupport.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

using platform::ui::BarButtonItem;
using platform::ui::BarButtonItemStyle;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::ScrollView;
using platform::ui::View;

namespace {

class NotesScreen : public platform::ui::ViewController, public ZANNavigationCustomization {
 public:
  std::shared_ptr<ScrollView> list = navigation_test::longScrollView();
  std::shared_ptr<ZANNavigationStyle> style;

  void viewDidLoad() override {
    view()->setFrame(Rect{0, 0, 375, 400});
    view()->setBackgroundColor(Color::white(1));
    list->setFrame(view()->bounds());
    // Rows of alternating greys with a coloured mark, so that scrolling shows.
    for (int row = 0; row < 60; ++row) {
      auto cell = std::make_shared<View>(Rect{0, row * 48.0, 375, 48});
      cell->setBackgroundColor(Color::white(row % 2 ? 0.97 : 0.9));
      auto mark = std::make_shared<View>(Rect{16, 12, 24, 24});
      mark->setBackgroundColor(Color::rgba(0.15 + 0.012 * row, 0.45, 0.8 - 0.01 * row));
      cell->addSubview(mark);
      list->addSubview(cell);
    }
    view()->addSubview(list);
  }
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return style; }
  std::optional<std::shared_ptr<ScrollView>> navigationPrimaryScrollView() const override { return list; }
};

class ZANNavigationHeaderPictureTest : public navigation_test::ManualClockTest {};

TEST_F(ZANNavigationHeaderPictureTest, AScreenUnderItsHeaderExpandedAndShrunkMatchesTheReferences) {
  auto screen = std::make_shared<NotesScreen>();
  screen->style = navigation_test::growingStyle(1);
  screen->style->setHeaderTitleBehavior(1);  // the title grows in the bottom row
  screen->navigationItem()->setTitle("Shared notes");
  const Color dark = Color::white(33.0 / 255);
  screen->navigationItem()->setRightBarButtonItems(
      {BarButtonItem::withImage(KRVIcon::imageWithType(KRVIconTypeMoreVert, dark), BarButtonItemStyle::Plain),
       BarButtonItem::withTitle("Save", BarButtonItemStyle::Plain)});

  auto stage = std::make_shared<View>(Rect{0, 0, 375, 400});
  stage->setBackgroundColor(Color::white(1));
  stage->addSubview(screen->view());
  auto child = ZANThickNavigationChildController::make(screen, nullptr, 2);
  auto header = child->headerView();
  header->setBounds(Rect{0, 0, 375, 152});  // as a transition places it
  header->setCenter({187.5, 76});
  child->reparentHeaderIfNeeded();
  child->updatePrimaryScrollView();
  stage->layoutIfNeeded();
  navigation_test::animationClock().advance(0.5);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*stage).value(), "header_expanded.png",
                                  "Navigation/tests/references");

  screen->list->setContentOffset({0, 200 - 152});
  navigation_test::animationClock().advance(0.5);
  stage->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(header->bounds().size.height, 76);
  EXPECT_DOUBLE_EQ(header->layer()->shadowOpacity(), 0.4);
  kit_test::checkAgainstReference(platform::ui::pictureOfView(*stage).value(), "header_shrunk.png",
                                  "Navigation/tests/references");
}

}  // namespace
