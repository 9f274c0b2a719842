// A picture of the panel half open over a main screen: the dimming overlay over the main content,
// the panel's shadow on it, and the status bar replaced by its picture.
#include <gtest/gtest.h>

#include "platform/base/date.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Panel/PanelController/tests/PanelTestSupport.h"
#include "uikit/Typography/ZANTypography.h"

namespace {

using panel_test::PanelTest;
using platform::ui::Color;
using platform::ui::Label;
using platform::ui::View;

std::shared_ptr<Label> label(const std::string& text, platform::ui::Rect frame, Color color) {
  auto result = std::make_shared<Label>(frame);
  result->setText(text);
  result->setFont(ZANTypography::subheadFont());
  result->setTextColor(color);
  return result;
}

TEST_F(PanelTest, PictureOfThePanelHalfOpen) {
  // The status bar's clock reads 9:41.
  platform::setCurrentClock(std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(34860)));
  struct RestoreClock {
    ~RestoreClock() { platform::setCurrentClock(nullptr); }
  } restore;
  // The main screen: a blue bar under the status bar and rows of text on white, all right of the
  // panel's half.
  auto main = mainController->view();
  main->setBackgroundColor(Color::white(1));
  auto bar = std::make_shared<View>(platform::ui::Rect{0, 0, 320, 76});
  bar->setBackgroundColor(Color::rgba(66.0 / 255, 133.0 / 255, 244.0 / 255));
  main->addSubview(bar);
  main->addSubview(label("Notes", {150, 36, 160, 24}, Color::white(1)));
  for (int row = 0; row < 6; ++row)
    main->addSubview(label("Note " + std::to_string(row + 1), {150, 96.0 + row * 56, 160, 24}, Color::white(0.13)));
  // The panel: light grey with a title near its trailing edge, the half that shows.
  auto side = panelController->view();
  side->setBackgroundColor(Color::white(0.96));
  side->addSubview(label("Accounts", {148, 40, 110, 24}, Color::white(0.2)));

  panel->attachPanelSlideGestureRecognizerToView(*main, false);
  drag({5, 300}, kWidth / 2, 0, 0.3, false);
  ASSERT_DOUBLE_EQ(panelOffset(), kWidth / 2);
  run(0.01);
  window->layoutIfNeeded();
  auto picture = platform::ui::pictureOfView(*window, 2);
  ASSERT_TRUE(picture.ok());
  kit_test::checkAgainstReference(picture.value(), "panel_half_open.png", "tests/references");
}

}  // namespace
