#include "platform/ui/responder/responder.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

class Field : public View {
 public:
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
  bool canResignFirstResponder() const override { return resignable; }
  bool resignable = true;
};

TEST(ResponderTest, ChainRunsFromViewThroughSuperviews) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto parent = std::make_shared<View>();
  auto child = std::make_shared<View>();
  window->addSubview(parent);
  parent->addSubview(child);
  EXPECT_EQ(child->nextResponder(), parent.get());
  EXPECT_EQ(parent->nextResponder(), window.get());
  EXPECT_EQ(window->nextResponder(), nullptr);
}

TEST(ResponderTest, OneFirstResponderPerWindow) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto first = std::make_shared<Field>();
  auto second = std::make_shared<Field>();
  auto plain = std::make_shared<View>();
  auto outside = std::make_shared<Field>();
  window->addSubview(first);
  window->addSubview(second);
  window->addSubview(plain);

  EXPECT_FALSE(plain->becomeFirstResponder());
  EXPECT_FALSE(outside->becomeFirstResponder());  // in no window
  ASSERT_TRUE(first->becomeFirstResponder());
  EXPECT_EQ(window->firstResponder(), first.get());

  first->resignable = false;
  EXPECT_FALSE(second->becomeFirstResponder());
  EXPECT_TRUE(first->isFirstResponder());

  first->resignable = true;
  ASSERT_TRUE(second->becomeFirstResponder());
  EXPECT_FALSE(first->isFirstResponder());
  EXPECT_EQ(window->firstResponder(), second.get());
  EXPECT_TRUE(second->resignFirstResponder());
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST(ResponderTest, EitherSideGoingAwayLeavesNoDanglingLink) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  {
    auto field = std::make_shared<Field>();
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->removeFromSuperview();
  }
  EXPECT_EQ(window->firstResponder(), nullptr);

  auto field = std::make_shared<Field>();
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->removeFromSuperview();
  window.reset();
  EXPECT_FALSE(field->isFirstResponder());
}

}  // namespace
}  // namespace platform::ui
