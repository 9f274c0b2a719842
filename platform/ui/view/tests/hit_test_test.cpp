#include <gtest/gtest.h>

#include "platform/ui/view/view.h"

namespace platform::ui {
namespace {

// Answers touches only on its left half.
class LeftHalfView : public View {
 public:
  using View::View;
  // The point is in the view's own bounds coordinates, so the right half is refused whatever the
  // subviews there cover.
  bool pointInside(Point p) const override { return p.x >= 0 && p.x < bounds().width() / 2 && p.y >= 0 && p.y < bounds().height(); }
};

struct HitFixture {
  std::shared_ptr<View> root = std::make_shared<View>(Rect{0, 0, 100, 100});
  std::shared_ptr<View> back = std::make_shared<View>(Rect{0, 0, 100, 100});
  std::shared_ptr<View> front = std::make_shared<View>(Rect{0, 0, 50, 50});
  HitFixture() {
    root->addSubview(back);
    root->addSubview(front);
  }
};

// front covers (10, 10) on top of back. Each case changes front, and either front keeps the touch
// or back, underneath, gets it. Alpha 0.009 is refused, while 0.01 still takes the touch.
TEST(HitTest, FrontmostTakerWinsAndEachRefusalPassesTheTouchOn) {
  struct Case {
    const char* what;
    void (*change)(View& front);
    bool frontHit;
  } cases[] = {
      {"plain", [](View&) {}, true},
      {"hidden", [](View& v) { v.setHidden(true); }, false},
      {"alpha below 0.01", [](View& v) { v.setAlpha(0.009); }, false},
      {"alpha at 0.01", [](View& v) { v.setAlpha(0.01); }, true},
      {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    HitFixture f;
    c.change(*f.front);
    auto hit = f.root->hitTest({10, 10});
    EXPECT_EQ(hit, c.frontHit ? f.front : f.back) << c.what;
  }
}

TEST(HitTest, ARefusingSuperviewHidesItsSubviewsToo) {
  HitFixture f;
  f.root->setUserInteractionEnabled(false);
  // Both views under root are also skipped, so the hit is null rather than a subview.
  EXPECT_EQ(f.root->hitTest({10, 10}), nullptr);
  f.root->setUserInteractionEnabled(true);
  f.root->setHidden(true);
  EXPECT_EQ(f.root->hitTest({10, 10}), nullptr);
}

TEST(HitTest, AnOverriddenPointInsideDecides) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto half = std::make_shared<LeftHalfView>(Rect{0, 0, 100, 100});
  auto inner = std::make_shared<View>(Rect{60, 0, 40, 40});  // lies in the refused half
  root->addSubview(half);
  half->addSubview(inner);
  EXPECT_EQ(root->hitTest({10, 10}), half);
  // (70, 10) is inside inner, but half refuses it, so inner is never asked and the touch falls to
  // root.
  EXPECT_EQ(root->hitTest({70, 10}), root);
}

TEST(HitTest, SubviewsOutsideTheirSuperviewsBoundsAreNotHit) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  auto box = std::make_shared<View>(Rect{0, 0, 20, 20});
  auto sticking = std::make_shared<View>(Rect{15, 15, 30, 30});
  root->addSubview(box);
  box->addSubview(sticking);
  // sticking spans 15 to 45. At 17 it is inside box too; at 30 it is outside box, so root takes
  // the point; at 150 the point is outside root, so the result is null.
  EXPECT_EQ(root->hitTest({17, 17}), sticking);
  EXPECT_EQ(root->hitTest({30, 30}), root);
  EXPECT_EQ(root->hitTest({150, 0}), nullptr);
}

TEST(HitTest, TransformedSubviewsAreHitWhereTheyAppear) {
  auto root = std::make_shared<View>(Rect{0, 0, 200, 200});
  auto scaled = std::make_shared<View>(Rect{0, 0, 20, 20});
  scaled->setTransform(AffineTransform::scale(4, 4));  // about its centre (10, 10): covers -30…50
  root->addSubview(scaled);
  // (45, 45) is inside the scaled cover, which ends at 50, while (55, 55) is outside it and goes
  // to root.
  EXPECT_EQ(root->hitTest({45, 45}), scaled);
  EXPECT_EQ(root->hitTest({55, 55}), root);
}

}  // namespace
}  // namespace platform::ui
