// Right-to-left layout: nothing moves without a policy; with one and a right-to-left language,
// frames reflect, left-aligned labels turn right and views flip.
#include <gtest/gtest.h>

#include "platform/base/tests/test_support.h"
#include "platform/ui/text/label.h"
#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/internal/ZANRTLState.h"
#include "uikit/Core/tests/KitTestSupport.h"

using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::TextAlignment;
using platform::ui::View;

namespace {

// Each test gets a 200-point-wide container holding a plain box, a left-aligned label and a
// centred label, with the language set to Arabic; the RTL state is reset on both sides so a policy
// or a cached direction never carries from one test to the next.
class ZANRTLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZANResetRTLStateForTesting();
    container_ = std::make_shared<View>(Rect{0, 0, 200, 50});
    box_ = std::make_shared<View>(Rect{10, 5, 30, 20});
    left_ = std::make_shared<Label>(Rect{50, 5, 40, 20});
    left_->setTextAlignment(TextAlignment::Left);
    centred_ = std::make_shared<Label>(Rect{100, 5, 40, 20});
    centred_->setTextAlignment(TextAlignment::Center);
    for (auto view : {box_, std::static_pointer_cast<View>(left_), std::static_pointer_cast<View>(centred_)})
      container_->addSubview(view);
  }
  void TearDown() override { ZANResetRTLStateForTesting(); }

  // As a member it is set when the fixture is built, before SetUp, and restored when the fixture
  // is destroyed; a test can override it with a narrower scope.
  platform::test_support::ScopedEnvironment arabic_{"VELL_LANGUAGE", std::string("ar")};
  std::shared_ptr<View> container_;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> left_;
  std::shared_ptr<Label> centred_;
};

TEST_F(ZANRTLTest, WithoutAPolicyNothingMovesEvenInARightToLeftLanguage) {
  EXPECT_FALSE(ZANShouldLayoutForRTL());
  zan_relayoutSubviewsForRTL(*container_);
  // With no policy, flipping leaves the layer's transform as identity.
  zan_flipViewForRTL(*container_);
  EXPECT_EQ(box_->frame(), (Rect{10, 5, 30, 20}));
  EXPECT_EQ(left_->textAlignment(), TextAlignment::Left);
  EXPECT_TRUE(container_->layer()->hasIdentityTransform());
}

TEST_F(ZANRTLTest, WithAPolicyFramesReflectAndLeftAlignedLabelsTurnRight) {
  ZANSetRTLLayoutPolicy(1);
  ASSERT_TRUE(ZANShouldLayoutForRTL());
  zan_relayoutSubviewsForRTL(*container_);
  // Reflection keeps y and the size and mirrors x within the container: 200 − 10 − 30 = 160 for
  // the box, 200 − 50 − 40 = 110 for the label.
  EXPECT_EQ(box_->frame(), (Rect{160, 5, 30, 20}));
  EXPECT_EQ(left_->frame(), (Rect{110, 5, 40, 20}));
  EXPECT_EQ(left_->textAlignment(), TextAlignment::Right);
  // Only a left alignment turns; centred text stays.
  EXPECT_EQ(centred_->textAlignment(), TextAlignment::Center);
  zan_flipViewForRTL(*container_);
  EXPECT_FALSE(container_->layer()->hasIdentityTransform());
}

TEST_F(ZANRTLTest, ALeftToRightLanguageKeepsTheLayoutEvenWithAPolicy) {
  platform::test_support::ScopedEnvironment english("VELL_LANGUAGE", std::string("en"));
  // The test's English scope overrides the fixture's Arabic, so even with a policy set the answer
  // is false.
  ZANSetRTLLayoutPolicy(7);
  EXPECT_FALSE(ZANShouldLayoutForRTL());
}

TEST_F(ZANRTLTest, TheDirectionIsReadOnce) {
  ZANSetRTLLayoutPolicy(1);
  ASSERT_TRUE(ZANShouldLayoutForRTL());
  // The language changes only after the first answer, and the second call still says
  // right-to-left: the direction is cached, which is why SetUp and TearDown reset the state.
  platform::test_support::ScopedEnvironment english("VELL_LANGUAGE", std::string("en"));
  EXPECT_TRUE(ZANShouldLayoutForRTL());
}

TEST(ZANRTLFunctionsTest, ReflectingTwiceGivesTheFrameBack) {
  const Rect container{20, 0, 300, 100};
  const Rect frame{35, 10, 50, 20};
  // The container's own x counts: 20 + 300 − 35 − 50 = 235, and reflecting 235 gives 20 + 300 −
  // 235 − 50 = 35 back.
  const Rect once = ZANRelayoutFrameForRTLWithinContainerBounds(container, frame);
  EXPECT_EQ(once, (Rect{235, 10, 50, 20}));
  EXPECT_EQ(ZANRelayoutFrameForRTLWithinContainerBounds(container, once), frame);
}

TEST(ZANRTLFunctionsTest, AlignmentChangesOnlyForLeftAlignedLabels) {
  for (auto alignment : {TextAlignment::Center, TextAlignment::Natural, TextAlignment::Right}) {
    Label label;
    label.setTextAlignment(alignment);
    ZANAlignTextForRTLInView(label);
    EXPECT_EQ(label.textAlignment(), alignment);
  }
  View plain;
  ZANAlignTextForRTLInView(plain);  // not a text view: nothing to do
}

TEST(ZANRTLFunctionsTest, FlippedImagesKeepTheirCapInsets) {
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
  platform::ui::UiImage image(std::make_shared<const platform::Image>(
      platform::Image::fromPremultipliedRGBA({4, 4}, std::move(pixels)).value()));
  auto resizable = image.resizable({1, 2, 1, 0});
  auto flipped = ZANFlippedTemplateImageForRTL(resizable);
  // Flipping keeps the cap insets, so the stretchable middle of a resizable image stays where the
  // insets put it.
  EXPECT_EQ(flipped.capInsets(), resizable.capInsets());
  EXPECT_TRUE(ZANFlipsForRightToLeftLayoutDirection(flipped));
  // Only the flipped images carry the flip mark; the plain image does not.
  EXPECT_FALSE(ZANFlipsForRightToLeftLayoutDirection(image));
  EXPECT_TRUE(ZANFlipsForRightToLeftLayoutDirection(ZANFlippedImageForRTL(image)));
  EXPECT_TRUE(ZANRTLCanSupportFullMirroring());
}

}  // namespace
