#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Records every layout in a shared log and places its first subview at its top-left quarter.
class LoggingView : public View {
 public:
  LoggingView(std::string name, std::vector<std::string>& log, Rect frame = {0, 0, 100, 100})
      : View(frame), name_(std::move(name)), log_(log) {}

  void layoutSubviews() override {
    log_.push_back(name_);
    if (!subviews().empty()) {
      Rect b = bounds();
      subviews().front()->setFrame({0, 0, b.width() / 2, b.height() / 2});
    }
  }

  Size sizeThatFits(Size) const override { return {33, 44}; }
  Size intrinsicContentSize() const override { return {33, 44}; }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(Layout, RunsOncePerPassHoweverOftenItWasAsked) {
  std::vector<std::string> log;
  auto view = std::make_shared<LoggingView>("v", log);
  view->layoutIfNeeded();
  log.clear();

  for (int i = 0; i < 5; ++i) view->setNeedsLayout();
  view->layoutIfNeeded();
  view->layoutIfNeeded();
  EXPECT_EQ(log, std::vector<std::string>{"v"});
  EXPECT_FALSE(view->needsLayout());

  // Nothing asked: nothing runs.
  view->layoutIfNeeded();
  EXPECT_EQ(log.size(), 1u);
}

TEST(Layout, ParentsLayOutBeforeChildrenAndResizedChildrenFollowInTheSamePass) {
  std::vector<std::string> log;
  auto parent = std::make_shared<LoggingView>("parent", log);
  auto child = std::make_shared<LoggingView>("child", log, Rect{0, 0, 10, 10});
  auto grandchild = std::make_shared<LoggingView>("grandchild", log, Rect{0, 0, 1, 1});
  parent->addSubview(child);
  child->addSubview(grandchild);
  parent->layoutIfNeeded();
  log.clear();

  // The parent's layout resizes the child, whose layout then resizes the grandchild.
  parent->setFrame({0, 0, 400, 200});
  child->layoutIfNeeded();  // asks from below: the marked parent goes first
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child", "grandchild"}));
  EXPECT_EQ(child->frame(), (Rect{0, 0, 200, 100}));
  EXPECT_EQ(grandchild->frame(), (Rect{0, 0, 100, 50}));
}

TEST(Layout, AWindowLaysOutOnTheNextTurnOfTheMainLoop) {
  std::vector<std::string> log;
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto view = std::make_shared<LoggingView>("v", log);
  window->addSubview(view);
  window->layoutIfNeeded();
  log.clear();

  view->setNeedsLayout();
  view->setNeedsLayout();
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(runMainLoopUntil([&] { return !view->needsLayout(); }));
  EXPECT_EQ(log, std::vector<std::string>{"v"});
}

TEST(Layout, SizeToFitKeepsTheOriginAndInvalidationMarksTheSuperview) {
  std::vector<std::string> log;
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto child = std::make_shared<LoggingView>("child", log, Rect{5, 6, 1, 1});
  parent->addSubview(child);
  parent->layoutIfNeeded();

  child->sizeToFit();
  EXPECT_EQ(child->frame(), (Rect{5, 6, 33, 44}));
  EXPECT_EQ((View{}.intrinsicContentSize()), (Size{kNoIntrinsicMetric, kNoIntrinsicMetric}));

  parent->layoutIfNeeded();
  EXPECT_FALSE(parent->needsLayout());
  child->invalidateIntrinsicContentSize();
  EXPECT_TRUE(parent->needsLayout());
}

// No wider than 50 points, however it is resized, while it limits its size.
class NarrowView : public View {
 public:
  explicit NarrowView(Rect frame) : View(frame) { setConstrainsSize(true); }
  void stopLimiting() { setConstrainsSize(false); }

 protected:
  Size constrainedSize(Size proposed) const override { return {std::min(proposed.width, 50.0), proposed.height}; }
};

TEST(Layout, EveryResizeOfAViewPassesItsSizeLimit) {
  auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto view = std::make_shared<NarrowView>(Rect{0, 0, 10, 10});
  parent->addSubview(view);
  View& plain = *view;

  plain.setFrame({5, 5, 80, 20});
  EXPECT_EQ(view->frame(), (Rect{5, 5, 50, 20}));
  plain.setBounds({0, 0, 90, 30});
  EXPECT_EQ(view->bounds().size, (Size{50, 30}));
  plain.setFrame({0, 0, 20, 20});
  view->setAutoresizingMask(kAutoresizingFlexibleWidth);
  parent->setFrame({0, 0, 400, 100});
  EXPECT_EQ(view->frame().width(), 50);

  // A frame of the view's current size passes the limit too (the limit may have changed since).
  auto wide = std::make_shared<NarrowView>(Rect{0, 0, 300, 10});
  wide->setFrame(wide->frame());
  EXPECT_EQ(wide->frame().width(), 50);

  view->stopLimiting();
  plain.setFrame({0, 0, 80, 20});
  EXPECT_EQ(view->frame().width(), 80);
}

// Sizes its subview with itself.
class SizingParent : public View {
 public:
  using View::View;
  void sizeToFit() override {
    View::sizeToFit();
    if (!subviews().empty()) subviews().front()->setFrame({0, 0, 7, 8});
  }
};

TEST(Layout, SizeToFitReachesTheViewsOwnFormThroughAPlainView) {
  auto view = std::make_shared<SizingParent>(Rect{0, 0, 30, 30});
  auto child = std::make_shared<View>();
  view->addSubview(child);
  View& plain = *view;
  plain.sizeToFit();
  EXPECT_EQ(child->frame(), (Rect{0, 0, 7, 8}));
  EXPECT_EQ(view->frame(), (Rect{0, 0, 30, 30}));
}

TEST(Layout, AViewMadeWithASpecialLayerLaysOutThroughIt) {
  std::vector<std::string> log;
  auto view = std::make_shared<LoggingView>("v", log);
  view->layoutIfNeeded();
  EXPECT_EQ(log, std::vector<std::string>{"v"});  // a new view is laid out once
  view->layer()->setBounds({0, 0, 10, 10});       // a size change marks it
  view->layer()->layoutIfNeeded();
  EXPECT_EQ(log.size(), 2u);
}

// Asks for another layout from inside every layout.
class RestlessView : public View {
 public:
  using View::View;
  void layoutSubviews() override {
    ++layouts;
    setNeedsLayout();
  }
  int layouts = 0;
};

TEST(Layout, AViewThatMarksItselfDuringLayoutDoesNotSpinThePass) {
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto view = std::make_shared<RestlessView>(Rect{0, 0, 10, 10});
  window->addSubview(view);
  window->layoutIfNeeded();
  EXPECT_EQ(view->layouts, 2);  // its own second request is served once in the same pass
  // The request still pending goes to the next turn of the main loop, as a new pass.
  ASSERT_TRUE(runMainLoopUntil([&] { return view->layouts >= 4; }));
}

// Leaves its superview while laying out.
class LeavingView : public View {
 public:
  using View::View;
  void layoutSubviews() override { removeFromSuperview(); }
};

TEST(Layout, AViewMayLeaveTheTreeDuringItsOwnLayout) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  std::weak_ptr<View> leaving;
  {
    auto view = std::make_shared<LeavingView>(Rect{0, 0, 10, 10});
    leaving = view;
    root->addSubview(std::make_shared<View>());
    root->addSubview(view);
    root->addSubview(std::make_shared<View>());
  }
  root->layoutIfNeeded();
  EXPECT_TRUE(leaving.expired());
  EXPECT_EQ(root->subviews().size(), 2u);
  EXPECT_FALSE(root->layer()->needsLayout());
}

}  // namespace
}  // namespace platform::ui
