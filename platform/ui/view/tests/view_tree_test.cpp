/*
 * Tests of the view tree, each built from small trees of shared views. They check that subview
 * order matches layer order, that a move takes a view from its old superview, and the order in
 * which tree, window and tint hooks fire. They also cover depth-first tag search, the refusal to
 * add an ancestor, and what a destroyed parent leaves behind. HookView appends each hook call to a
 * log the test owns, so a test compares the whole log with the expected sequence and clears it
 * between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/assert.h"
#include "platform/ui/view/view.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

// Logs its hooks as "<name>:<hook>".
class HookView : public View {
 public:
  HookView(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void didAddSubview(const std::shared_ptr<View>&) override { log_.push_back(name_ + ":didAdd"); }
  void willRemoveSubview(const std::shared_ptr<View>&) override { log_.push_back(name_ + ":willRemove"); }
  void willMoveToSuperview(const std::shared_ptr<View>& s) override {
    log_.push_back(name_ + (s ? ":willMoveToSuperview" : ":willMoveToNoSuperview"));
  }
  void didMoveToSuperview() override { log_.push_back(name_ + ":didMoveToSuperview"); }
  void willMoveToWindow(const std::shared_ptr<Window>& w) override {
    log_.push_back(name_ + (w ? ":willMoveToWindow" : ":willMoveToNoWindow"));
  }
  void didMoveToWindow() override { log_.push_back(name_ + ":didMoveToWindow"); }
  void tintColorDidChange() override { log_.push_back(name_ + ":tint"); }

 private:
  std::string name_;
  // A reference to the test's vector, which must outlive the view; each test declares its log
  // before its views, so the log is destroyed last.
  std::vector<std::string>& log_;
};

// The layer's sublayers in order; compared with layersOfSubviews to check that the layer tree
// mirrors the subview order.
std::vector<const Layer*> layersOf(const View& v) {
  std::vector<const Layer*> out;
  for (auto& l : v.layer()->sublayers()) out.push_back(l.get());
  return out;
}

std::vector<const Layer*> layersOfSubviews(const View& v) {
  std::vector<const Layer*> out;
  for (auto& s : v.subviews()) out.push_back(s->layer().get());
  return out;
}

TEST(ViewTree, InsertionsKeepSubviewsAndLayersInTheSameOrder) {
  auto root = std::make_shared<View>();
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>(),
       d = std::make_shared<View>();
  root->addSubview(a);
  root->addSubview(c);
  // b goes just below c, giving a, b, c; then d at index 0 gives d, a, b, c.
  root->insertSubviewBelow(b, c.get());
  root->insertSubview(d, 0);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{d, a, b, c}));
  root->bringSubviewToFront(*d);
  root->sendSubviewToBack(*c);
  // Front d gives a, b, c, d; back c gives c, a, b, d; a above b takes a out first and lands it
  // after b, giving c, b, a, d.
  root->insertSubviewAbove(a, b.get());
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{c, b, a, d}));
  EXPECT_EQ(layersOf(*root), layersOfSubviews(*root));
  // Index 99 is past the end and is clamped, so b, already a subview, is taken out and appended
  // last.
  root->insertSubview(b, 99);
  EXPECT_EQ(root->subviews().back(), b);
  EXPECT_EQ(layersOf(*root), layersOfSubviews(*root));
}

TEST(ViewTree, MovingAViewTakesItFromItsOldSuperview) {
  auto first = std::make_shared<View>(), second = std::make_shared<View>();
  auto child = std::make_shared<View>();
  first->addSubview(child);
  // No removeFromSuperview first: the insertion itself takes child and its layer out of first.
  second->addSubview(child);
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_TRUE(first->layer()->sublayers().empty());
  EXPECT_EQ(child->superview(), second);
  EXPECT_EQ(child->layer()->superlayer(), second->layer());
  child->removeFromSuperview();
  EXPECT_EQ(child->superview(), nullptr);
  EXPECT_EQ(child->layer()->superlayer(), nullptr);
}

TEST(ViewTree, HooksRunInOrderAndWindowHooksReachTheWholeSubtree) {
  std::vector<std::string> log;
  auto window = std::make_shared<Window>();
  auto parent = std::make_shared<HookView>("parent", log);
  auto child = std::make_shared<HookView>("child", log);
  parent->addSubview(child);
  // The child's superview hooks wrap the move, then the parent hears didAdd; no window is
  // involved, so no window hooks run.
  EXPECT_EQ(log, (std::vector<std::string>{"child:willMoveToSuperview", "child:didMoveToSuperview", "parent:didAdd"}));
  log.clear();

  window->addSubview(parent);
  // Window hooks nest inside the moved view's superview hooks and reach the whole subtree parent
  // first, every will before any did.
  EXPECT_EQ(log, (std::vector<std::string>{"parent:willMoveToSuperview", "parent:willMoveToWindow",
                                           "child:willMoveToWindow", "parent:didMoveToWindow",
                                           "child:didMoveToWindow", "parent:didMoveToSuperview"}));
  EXPECT_EQ(child->window(), window);
  log.clear();

  child->removeFromSuperview();
  // The parent's willRemove follows the child's will-hooks, and the did-hooks still run though the
  // child now has neither superview nor window.
  EXPECT_EQ(log, (std::vector<std::string>{"child:willMoveToNoSuperview", "child:willMoveToNoWindow",
                                           "parent:willRemove", "child:didMoveToWindow",
                                           "child:didMoveToSuperview"}));
  EXPECT_EQ(child->window(), nullptr);
}

TEST(ViewTree, TintIsInheritedAndChangesAreAnnouncedToInheritorsOnly) {
  std::vector<std::string> log;
  auto root = std::make_shared<HookView>("root", log);
  auto inherits = std::make_shared<HookView>("inherits", log);
  auto own = std::make_shared<HookView>("own", log);
  // own keeps its own tint, so it neither inherits root's nor hears of root's changes.
  own->setTintColor(Color::black());
  root->addSubview(inherits);
  root->addSubview(own);
  // Neither root nor inherits has a tint of its own, so the default shows through.
  EXPECT_EQ(inherits->tintColor(), View::defaultTintColor());
  log.clear();

  root->setTintColor(Color::white(1));
  // own is skipped because its black is its own; root and inherits change effective tint and are
  // told.
  EXPECT_EQ(log, (std::vector<std::string>{"root:tint", "inherits:tint"}));
  EXPECT_EQ(inherits->tintColor(), Color::white(1));
  EXPECT_EQ(own->tintColor(), Color::black());
  log.clear();

  // Setting the same effective tint again announces nothing; moving under another tint does.
  inherits->setTintColor(Color::white(1));
  // inherits already showed white(1) through root, so its effective tint is unchanged and no hook
  // runs.
  EXPECT_TRUE(log.empty());
  // Clearing its own tint leaves white(1) inherited from root, so this also logs nothing.
  inherits->setTintColor(std::nullopt);
  auto plain = std::make_shared<View>();
  plain->addSubview(inherits);
  // Under plain, inherits falls back to the default tint, so its tint hook fires between its
  // superview hooks, after root's willRemove.
  EXPECT_EQ(log, (std::vector<std::string>{"inherits:willMoveToSuperview", "root:willRemove", "inherits:tint",
                                           "inherits:didMoveToSuperview"}));
}

TEST(ViewTree, ViewWithTagSearchesDepthFirstFromItself) {
  auto root = std::make_shared<View>();
  auto a = std::make_shared<View>(), a1 = std::make_shared<View>(), b = std::make_shared<View>();
  a1->setTag(7);
  b->setTag(7);
  root->addSubview(a);
  a->addSubview(a1);
  root->addSubview(b);
  // Depth first: a1 inside a is found before b, though b is a direct child of root.
  EXPECT_EQ(root->viewWithTag(7), a1);
  // Tags start at 0 and the search checks the view itself first, so root matches.
  EXPECT_EQ(root->viewWithTag(0), root);
  EXPECT_EQ(root->viewWithTag(8), nullptr);
}

TEST(ViewTree, AddingAnAncestorIsAProgrammingError) {
  // Failed assertions throw AssertionFailure while this object lives, so EXPECT_THROW can catch
  // them.
  ScopedThrowingAssertions throwing;
  auto root = std::make_shared<View>();
  auto child = std::make_shared<View>();
  root->addSubview(child);
  EXPECT_THROW(child->addSubview(root), AssertionFailure);
  EXPECT_THROW(root->addSubview(root), AssertionFailure);
  // The refused additions leave the tree as it was.
  EXPECT_EQ(child->superview(), root);
}

TEST(ViewTree, ASubviewOutlivingItsSuperviewLeavesItsLayer) {
  auto child = std::make_shared<View>();
  std::shared_ptr<Layer> parentLayer;
  {
    auto parent = std::make_shared<View>();
    parent->addSubview(child);
    // Keeps the parent's layer alive after the parent is destroyed at the end of the block.
    parentLayer = parent->layer();
  }
  // The superview is held weakly, so it reads null; the parent's destructor took the child's layer
  // out of parentLayer and cleared that layer's back pointer to the view.
  EXPECT_EQ(child->superview(), nullptr);
  EXPECT_EQ(child->layer()->superlayer(), nullptr);
  EXPECT_TRUE(parentLayer->sublayers().empty());
  EXPECT_EQ(parentLayer->view(), nullptr);
}

}  // namespace
}  // namespace platform::ui
