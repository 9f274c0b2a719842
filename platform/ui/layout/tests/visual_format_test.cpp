/*
 * Checks LayoutConstraint::constraintsWithVisualFormat on a 300 × 100 root with two subviews a and
 * b, using the fixture helpers format and sized. The tests look at the order and fields of the
 * constraints that come out, the error domain, code and message for bad formats, the caret placed
 * under the failing position, and the alignment options.
 */
#include <gtest/gtest.h>

#include "platform/ui/layout/tests/layout_fixtures.h"

namespace platform::ui {
namespace {

using testing::format;
using testing::sized;

// a and b are added to root so that a '|' in a format has a superview to refer to.
struct Tree {
  std::shared_ptr<View> root = std::make_shared<View>(Rect{0, 0, 300, 100});
  std::shared_ptr<View> a = sized(), b = sized();
  Tree() {
    root->addSubview(a);
    root->addSubview(b);
  }
  // These are the names formats may use; the error test adds "orphan", a view with no superview.
  std::map<std::string, std::shared_ptr<View>> views() const { return {{"a", a}, {"b", b}}; }
};

TEST(VisualFormat, SpellsOutEveryPartOfTheFormat) {
  Tree t;
  // a gets two size predicates, a metric spacing m joins a to b, the leading bar has a ≥ 20
  // spacing at priority 750, and the trailing bar touches b.
  auto made = format("H:|-(>=20@750)-[a(==b,<=300)]-m-[b]|", t.views(), {{"m", 12}});
  // Two predicates on a, one spacing, and two superview edges make five constraints.
  ASSERT_EQ(made.size(), 5u);
  // The view's predicates, then the spacing between views, then the superview's edges.
  EXPECT_EQ(made[0]->firstAttribute(), LayoutAttribute::Width);
  // "==b" makes a's width equal to b's width.
  EXPECT_EQ(made[0]->secondItem().view(), t.b);
  EXPECT_EQ(made[1]->relation(), LayoutRelation::LessThanOrEqual);
  EXPECT_EQ(made[1]->constant(), 300);
  // "<=300" compares with a constant, so there is no second item.
  EXPECT_TRUE(made[1]->secondItem().empty());
  EXPECT_EQ(made[2]->firstItem().view(), t.b);
  EXPECT_EQ(made[2]->firstAttribute(), LayoutAttribute::Leading);
  EXPECT_EQ(made[2]->secondAttribute(), LayoutAttribute::Trailing);
  // b.leading = a.trailing + 12, from the metric m.
  EXPECT_EQ(made[2]->constant(), 12);
  EXPECT_EQ(made[3]->firstItem().view(), t.a);
  // The leading bar gives a.leading ≥ root.leading + 20.
  EXPECT_EQ(made[3]->secondItem().view(), t.root);
  EXPECT_EQ(made[3]->relation(), LayoutRelation::GreaterThanOrEqual);
  EXPECT_EQ(made[3]->priority(), 750);
  EXPECT_EQ(made[4]->firstItem().view(), t.root);
  EXPECT_EQ(made[4]->firstAttribute(), LayoutAttribute::Trailing);
  // "]|" with no dash means the view touches the edge: root.trailing = b.trailing + 0.
  EXPECT_EQ(made[4]->constant(), 0);
  for (const auto& c : made) EXPECT_FALSE(c->isActive());  // made, not activated
}

// Each bad format must give its code, and a description holding the reason, the format followed by
// a newline, and a final caret line.
TEST(VisualFormat, BadFormatsAreRefusedWithTheReasonAndPlace) {
  Tree t;
  auto orphan = sized();
  struct Case {
    const char* format;
    LayoutFormatOptions options;
    std::int64_t code;
    const char* reason;
  } cases[] = {
      {"", 0, 1, "Expected a view"},
      {"H:", 0, 1, "Expected a view"},
      {"H:[a", 0, 1, "Expected ']'"},
      {"H:[]", 0, 1, "Expected a view name"},
      {"H:[missing]", 0, 2, "'missing' is not a key in the views dictionary"},
      {"H:[a]-(==nope)-[b]", 0, 3, "'nope' is not a key in the metrics dictionary"},
      {"H:[a(<=10@1001)]", 0, 6, "A priority must be"},
      {"H:[a(<=10@0)]", 0, 6, "A priority must be"},
      {"H:[a]-", 0, 1, "Expected a number or a metric"},
      {"H:[a]--[b]", 0, 1, "Expected a number or a metric"},
      {"H:[a]-10[b]", 0, 1, "Expected '-' after the spacing"},
      {"H:[a]--10-[b]", 0, 1, "must be a positive number or a metric"},
      {"H:|-+10-[a]", 0, 1, "must be a positive number or a metric"},
      {"H:[a(==10]", 0, 1, "Expected ')' or ','"},
      {"H:[a][b]|x", 0, 1, "Nothing may follow"},
      {"H:[a] [b]", 0, 1, "Expected '[', '-' or '|'"},
      {"X:[a]", 0, 1, "Expected a view"},
      {"H:|[orphan]", 0, 4, "has no superview"},
      {"V:[a][b]", kLayoutFormatAlignAllTop, 5, "alignment"},
      {"H:[a][b]", kLayoutFormatAlignAllLeading, 5, "alignment"},
      {"H:[a][b]", 3u << 16, 5, "direction"},
  };
  auto views = t.views();
  // orphan is in the dictionary but has no superview, so only its '|' fails.
  views["orphan"] = orphan;
  for (const auto& c : cases) {
    auto made = LayoutConstraint::constraintsWithVisualFormat(c.format, c.options, {}, views);
    ASSERT_FALSE(made.ok()) << c.format;
    EXPECT_EQ(made.error().domain(), kLayoutFormatErrorDomain);
    EXPECT_EQ(made.error().code(), c.code) << c.format;
    std::string text = made.error().localizedDescription();
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.format << " -> " << text;
    EXPECT_NE(text.find(std::string(c.format) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '^');
  }
}

// "--10-" is refused, but "-(-10)-" passes the sign inside a predicate, and the constant comes out
// as −10.
TEST(VisualFormat, ANegativeSpacingIsWrittenAsAPredicate) {
  Tree t;
  auto made = format("H:[a]-(-10)-[b]", t.views());
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->constant(), -10);
}

TEST(VisualFormat, CaretPointsAtTheUnknownName) {
  Tree t;
  auto made = LayoutConstraint::constraintsWithVisualFormat("H:[a]-[bb]", 0, {}, t.views());
  ASSERT_FALSE(made.ok());
  std::string text = made.error().localizedDescription();
  // "H:[a]-[" is seven characters long, so the caret sits under the first letter of "bb".
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), std::string(7, ' ') + "^");
}

TEST(VisualFormat, AlignmentOptionTiesNeighboursAcrossTheAxis) {
  Tree t;
  // With two alignment options, the one spacing is followed by one alignment constraint per option
  // between the neighbours; Top comes before CenterY.
  auto made = format("H:[a]-[b]", t.views(), {}, kLayoutFormatAlignAllCenterY | kLayoutFormatAlignAllTop);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0]->constant(), 8);  // the standard space between views
  EXPECT_EQ(made[1]->firstAttribute(), LayoutAttribute::Top);
  EXPECT_EQ(made[2]->firstAttribute(), LayoutAttribute::CenterY);
  EXPECT_EQ(made[2]->firstItem().view(), t.a);
  EXPECT_EQ(made[2]->secondItem().view(), t.b);
}

}  // namespace
}  // namespace platform::ui
