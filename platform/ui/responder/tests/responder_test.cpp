/*
 * Exercises Responder through View and Window. The tests cover the chain from a view up to its
 * window, one first responder per window, links cleared when either side is destroyed, and status
 * lost when an ancestor moves to another window or is removed. Field is the only responder here
 * that can become first. Its resignable flag lets a test make it refuse to resign, and resignCalls
 * shows how often resignation was asked.
 */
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
  // Counts every call, including those made when an ancestor changes window or is removed, as the
  // last test checks.
  bool resignFirstResponder() override {
    ++resignCalls;
    return View::resignFirstResponder();
  }
  bool resignable = true;
  int resignCalls = 0;
};

TEST(ResponderTest, ChainRunsFromViewThroughSuperviews) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto parent = std::make_shared<View>();
  auto child = std::make_shared<View>();
  window->addSubview(parent);
  parent->addSubview(child);
  EXPECT_EQ(child->nextResponder(), parent.get());
  // A top-level view's next responder is the window itself, and the window ends the chain.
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

  // A plain View refuses because canBecomeFirstResponder() defaults to false, and outside fails
  // because it has no window.
  EXPECT_FALSE(plain->becomeFirstResponder());
  EXPECT_FALSE(outside->becomeFirstResponder());  // in no window
  ASSERT_TRUE(first->becomeFirstResponder());
  EXPECT_EQ(window->firstResponder(), first.get());

  first->resignable = false;
  // The request fails at the resign step, so first keeps the status and second never gets it.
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
    // The field is removed and then destroyed at the end of the block, so the window must hold no
    // pointer to it afterwards.
    field->removeFromSuperview();
  }
  EXPECT_EQ(window->firstResponder(), nullptr);

  auto field = std::make_shared<Field>();
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->removeFromSuperview();
  // Removal already dropped the status, so destroying the window must leave the field reporting
  // none.
  window.reset();
  EXPECT_FALSE(field->isFirstResponder());
}

TEST(ResponderTest, LeavingTheWindowWithAnAncestorResignsEvenWhenTheResponderDeclines) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto other = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto container = std::make_shared<View>();
  auto field = std::make_shared<Field>();
  window->addSubview(container);
  container->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());

  // Moving inside the same window keeps the status and asks nothing.
  auto sibling = std::make_shared<View>();
  window->addSubview(sibling);
  // sibling is already in the window, so container stays in the same window throughout this move.
  sibling->addSubview(container);
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->resignCalls, 0);

  field->resignable = false;
  // Even though the field declines, leaving the window still asks it once and then drops the
  // status, and the new window does not inherit it.
  other->addSubview(container);  // into another window
  EXPECT_EQ(field->resignCalls, 1);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(window->firstResponder(), nullptr);
  EXPECT_EQ(other->firstResponder(), nullptr);

  field->resignable = true;
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(other->firstResponder(), field.get());
  // Removing the ancestor from its window asks once more and clears the window's first responder.
  container->removeFromSuperview();
  EXPECT_EQ(field->resignCalls, 2);
  EXPECT_EQ(other->firstResponder(), nullptr);
}

}  // namespace
}  // namespace platform::ui
