// The header stack view: the top bar takes spare height and moves up first when there is too little.
#include "components/HeaderStackView/PVXHeaderStackView.h"

#include <gtest/gtest.h>

#include "components/HeaderStackView/ZANBarStackView.h"

using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

// A bar that fits at a fixed size.
class Bar : public View {
 public:
  // The bar reports the same fitting size whatever size it is offered.
  explicit Bar(Size fitting) : fitting_(fitting) {}
  Size sizeThatFits(Size) const override { return fitting_; }

 private:
  Size fitting_;
};

TEST(HeaderStackViewTest, TheTopBarTakesSpareHeightAndMovesUpWhenThereIsTooLittle) {
  struct Case {
    double height;
    Rect top, bottom;
  };
  // With heights of 44 and 48: at 120 the 28 spare points go to the top bar; at 92 both bars fit
  // exactly; at 80 the 12 missing points move the top bar up. The bottom bar keeps its 320 width
  // in every case.
  const Case cases[] = {
      {120, {0, 0, 375, 72}, {0, 72, 320, 48}},
      {92, {0, 0, 375, 44}, {0, 44, 320, 48}},
      {80, {0, -12, 375, 44}, {0, 32, 320, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // The kit-named subclass is used to check that it lays out the same way.
    auto stack = std::make_shared<ZANBarStackView>(Rect{0, 0, 375, c.height});
    auto top = std::make_shared<Bar>(Size{375, 44});
    auto bottom = std::make_shared<Bar>(Size{320, 48});  // each bar keeps its own width
    stack->setTopBar(top);
    stack->setBottomBar(bottom);
    stack->layoutIfNeeded();
    EXPECT_EQ(top->frame(), c.top);
    EXPECT_EQ(bottom->frame(), c.bottom);
  }
}

// The offered height of 500 is ignored: the width comes from the input and the height from the
// bars.
TEST(HeaderStackViewTest, ItFitsTheBottomBarElseTheTopBar) {
  auto stack = std::make_shared<PVXHeaderStackView>(Rect{0, 0, 375, 100});
  EXPECT_EQ(stack->sizeThatFits({375, 500}), (Size{375, 0}));
  stack->setTopBar(std::make_shared<Bar>(Size{375, 44}));
  EXPECT_EQ(stack->sizeThatFits({375, 500}), (Size{375, 44}));
  stack->setBottomBar(std::make_shared<Bar>(Size{375, 48}));
  EXPECT_EQ(stack->sizeThatFits({375, 500}), (Size{375, 48}));
}

// Replacing a bar takes the old one out of the stack, and setting nullptr leaves no subviews.
TEST(HeaderStackViewTest, ANewBarReplacesTheOldOneInTheStack) {
  auto stack = std::make_shared<PVXHeaderStackView>(Rect{0, 0, 375, 100});
  auto first = std::make_shared<Bar>(Size{375, 44});
  auto second = std::make_shared<Bar>(Size{375, 44});
  stack->setTopBar(first);
  stack->setTopBar(second);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(second->superview(), stack);
  EXPECT_EQ(stack->subviews().size(), 1u);
  stack->setTopBar(nullptr);
  EXPECT_TRUE(stack->subviews().empty());
}

}  // namespace
