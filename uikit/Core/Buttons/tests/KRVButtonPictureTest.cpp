// Pictures of a raised, a flat and a floating button, at rest and pressed mid-ripple, compared with
// the reference pictures under tests/references (VELL_UPDATE_REFERENCES=1 writes them; look at a new
// picture before committing it).
#include <gtest/gtest.h>

#include "platform/ui/picture/picture.h"
#include "platform/ui/picture/tests/reference_picture.h"
#include "platform/ui/touch/tests/touch_fixtures.h"
#include "uikit/Core/Buttons/KRVButton.h"
#include "uikit/Core/KRVIcon.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::TouchSequence;

namespace {

class KRVButtonPictureTest : public platform::ui::testing::TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    window->setFrame({0, 0, 280, 100});
    window->setBackgroundColor(ZANResources::sharedInstance()->backgroundColor());

    raised = KRVButton::raisedButtonWithColorGroup(KRVColorGroup::zantorBlueColors());
    raised->setTitle("Save", platform::ui::kControlStateNormal);
    raised->setFrame({16, 32, 88, 36});
    flat = KRVButton::flatButtonWithColorGroup(KRVColorGroup::zantorBlueColors());
    flat->setTitle("View", platform::ui::kControlStateNormal);
    flat->setCustomTitleColor(KRVColorGroup::zantorBlueColors()->regularColor());
    flat->setUnderlyingColor(ZANResources::sharedInstance()->backgroundColor());
    flat->setFrame({120, 32, 72, 36});
    floating = KRVButton::floatingButtonWithColorGroup(KRVColorGroup::zantorRedColors(), false);
    floating->setImage(KRVIcon::imageWithType(KRVIconTypeMoreVert, platform::ui::Color::white(1)),
                       platform::ui::kControlStateNormal);
    floating->setFrame({208, 22, 56, 56});
    for (const auto& button : {raised, flat, floating}) window->addSubview(button);
    window->layoutIfNeeded();
    clock().advance(1);
  }

  void expectPicture(const std::string& name) {
    auto picture = platform::ui::pictureOfView(*window, 2);
    ASSERT_TRUE(picture.ok());
    platform::ui::testing::expectMatchesReference(
        picture.value(), std::filesystem::path(VELL_KIT_SOURCE_DIR) / "Core/Buttons/tests/references" / (name + ".png"));
  }

  std::shared_ptr<KRVButton> raised, flat, floating;
};

TEST_F(KRVButtonPictureTest, ButtonsAtRestMatchTheirReference) { expectPicture("buttons_at_rest"); }

TEST_F(KRVButtonPictureTest, ButtonsPressedMidRippleMatchTheirReference) {
  // Three fingers, one on each button, all down; the ripples are halfway through their spread.
  // (Kit buttons take touches exclusively; here all three are pressed at once for one picture.)
  for (const auto& button : {raised, flat, floating}) button->setExclusiveTouch(false);
  inject(TouchSequence()
             .began(0, {30, 40}, at(1.1))
             .began(1, {140, 60}, at(1.1))
             .began(2, {222, 40}, at(1.1)));
  clock().advance(0.15);
  expectPicture("buttons_pressed");
}

}  // namespace
