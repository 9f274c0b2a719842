/*
 * Checks how a view's autoresizing mask moves and resizes it when its superview's size changes. A
 * table of masks, each worked by hand for one growth, runs as a parameterised test that also
 * shrinks the superview back and expects the first frame again. Further tests cover the cascade
 * through a tree and the switch that stops it. They also cover a flexible width that would go
 * negative, and masks given or masked views added after an earlier resize.
 */
#include <gtest/gtest.h>

#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// A 40 x 20 child at (10, 30) in a 100 x 100 superview that grows to 200 x 160: 100 more across,
// 60 more down. Horizontal margins 10 and 50; vertical margins 30 and 50.
struct MaskCase {
  const char* name;
  AutoresizingMask mask;
  Rect expected;
};

// The flexible parts across share the 100 extra points in proportion to their sizes, and those
// down share the 60 extra. Left 10 and right 50: the left margin gets 100 * 10 / 60, about 16.7.
// Width 40 and right 50: the width gets 100 * 40 / 90. All three, 10 + 40 + 50, equal the 100
// extra, so each doubles: x 20, width 80. Top 30 and bottom 50: the top gets 60 * 30 / 80 = 22.5.
const MaskCase kMaskCases[] = {
    {"none", kAutoresizingNone, {10, 30, 40, 20}},
    {"right margin only", kAutoresizingFlexibleRightMargin, {10, 30, 40, 20}},
    {"left margin", kAutoresizingFlexibleLeftMargin, {110, 30, 40, 20}},
    {"width", kAutoresizingFlexibleWidth, {10, 30, 140, 20}},
    {"left and right margins keep the proportion", kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin,
     {10 + 100.0 * 10 / 60, 30, 40, 20}},
    {"width and right margin", kAutoresizingFlexibleWidth | kAutoresizingFlexibleRightMargin,
     {10, 30, 40 + 100.0 * 40 / 90, 20}},
    {"all three across scale together",
     kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleWidth | kAutoresizingFlexibleRightMargin,
     {20, 30, 80, 20}},
    {"top margin", kAutoresizingFlexibleTopMargin, {10, 90, 40, 20}},
    {"height", kAutoresizingFlexibleHeight, {10, 30, 40, 80}},
    {"bottom margin only", kAutoresizingFlexibleBottomMargin, {10, 30, 40, 20}},
    {"top and bottom margins", kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin,
     {10, 30 + 60.0 * 30 / 80, 40, 20}},
    {"width and height fill", kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight, {10, 30, 140, 80}},
    {"pinned to the bottom right", kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleTopMargin,
     {110, 90, 40, 20}},
};

class Autoresizing : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Autoresizing, MaskDecidesWhatFollowsTheSuperviewsSize) {
  const MaskCase& c = GetParam();
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<View>(Rect{10, 30, 40, 20});
  child->setAutoresizingMask(c.mask);
  parent->addSubview(child);

  parent->setFrame({0, 0, 200, 160});
  Rect f = child->frame();
  EXPECT_NEAR(f.minX(), c.expected.minX(), 1e-9);
  EXPECT_NEAR(f.minY(), c.expected.minY(), 1e-9);
  EXPECT_NEAR(f.width(), c.expected.width(), 1e-9);
  EXPECT_NEAR(f.height(), c.expected.height(), 1e-9);

  // Shrinking back restores the place (the proportions are kept).
  parent->setBounds({0, 0, 100, 100});
  f = child->frame();
  EXPECT_NEAR(f.minX(), 10, 1e-9);
  EXPECT_NEAR(f.width(), 40, 1e-9);
  EXPECT_NEAR(f.minY(), 30, 1e-9);
  EXPECT_NEAR(f.height(), 20, 1e-9);
}

// Case names are reduced to their letters and digits, since test names built from them may not
// hold spaces.
INSTANTIATE_TEST_SUITE_P(Masks, Autoresizing, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST(AutoresizingTree, ResizingCascadesAndRespectsTheSwitch) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto middle = std::make_shared<View>(Rect{0, 0, 100, 100});
  middle->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  auto leaf = std::make_shared<View>(Rect{0, 0, 50, 10});
  leaf->setAutoresizingMask(kAutoresizingFlexibleWidth);
  root->addSubview(middle);
  middle->addSubview(leaf);

  // middle follows the full 200 extra width to 300; leaf, inside middle, then gets the same 200
  // and goes from 50 to 250.
  root->setFrame({0, 0, 300, 100});
  EXPECT_EQ(middle->frame(), (Rect{0, 0, 300, 100}));
  EXPECT_EQ(leaf->frame(), (Rect{0, 0, 250, 10}));

  // With the switch off, shrinking root leaves middle at 300.
  root->setAutoresizesSubviews(false);
  root->setFrame({0, 0, 100, 100});
  EXPECT_EQ(middle->frame(), (Rect{0, 0, 300, 100}));

  // A move that keeps the size resizes nothing.
  root->setAutoresizesSubviews(true);
  root->setFrame({50, 50, 100, 100});
  EXPECT_EQ(middle->frame(), (Rect{0, 0, 300, 100}));
}

TEST(AutoresizingTree, AFlexibleWidthNeverGoesNegative) {
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<View>(Rect{10, 0, 20, 10});
  child->setAutoresizingMask(kAutoresizingFlexibleWidth);
  parent->addSubview(child);
  // The superview loses 90 points, which would take the width 20 to -70; the width stops at 0.
  parent->setFrame({0, 0, 10, 100});
  EXPECT_EQ(child->frame().width(), 0);
}

// A superview resized while none of its subviews follows it must still resize those that follow it
// later: by a mask given after they came in, or by a masked view added since.
TEST(AutoresizingTree, AMaskGivenOrAddedAfterAResizeIsFollowed) {
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto fixed = std::make_shared<View>(Rect{0, 0, 50, 10});
  auto later = std::make_shared<View>(Rect{0, 20, 50, 10});
  parent->addSubview(fixed);
  parent->addSubview(later);
  // Neither subview has a mask, so this resize moves nothing.
  parent->setFrame({0, 0, 200, 100});
  EXPECT_EQ(later->frame(), (Rect{0, 20, 50, 10}));

  later->setAutoresizingMask(kAutoresizingFlexibleWidth);
  // Only the growth after the mask was given counts: 200 to 300 adds 100 to later's 50.
  parent->setFrame({0, 0, 300, 100});
  EXPECT_EQ(later->frame(), (Rect{0, 20, 150, 10}));
  EXPECT_EQ(fixed->frame(), (Rect{0, 0, 50, 10}));

  // Its mask taken away, then a masked view added: the newcomer follows, the others stay.
  later->setAutoresizingMask(kAutoresizingNone);
  // Shrinking to 200 leaves later at 150, since it has no mask now.
  parent->setFrame({0, 0, 200, 100});
  auto added = std::make_shared<View>(Rect{0, 40, 50, 10});
  added->setAutoresizingMask(kAutoresizingFlexibleRightMargin | kAutoresizingFlexibleWidth);
  parent->addSubview(added);
  parent->setFrame({0, 0, 350, 100});
  EXPECT_EQ(added->frame(), (Rect{0, 40, 87.5, 10}));  // 150 more shared 50 : 150
  EXPECT_EQ(later->frame(), (Rect{0, 20, 150, 10}));
}

}  // namespace
}  // namespace platform::ui
