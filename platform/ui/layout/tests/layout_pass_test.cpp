/*
 * Runs whole layout passes. Each test builds a root view with subviews, installs constraints
 * (mostly from visual format strings through install), calls layoutIfNeeded or runs the main loop
 * for a window, and checks the frames that result. The cases cover trade-offs between priorities,
 * hugging and compression resistance, and changes to constants, priorities and intrinsic sizes
 * between passes. They also cover reporting of broken required constraints through
 * BrokenConstraints, views that translate their frames, right-to-left formats, layout guides, and
 * deactivation when a view leaves its tree. The last test checks the order of updateConstraints
 * and layoutSubviews in a window pass.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/text/label.h"
#include "platform/ui/layout/tests/layout_fixtures.h"
#include "platform/ui/window/window.h"

namespace platform::ui {
namespace {

using testing::BrokenConstraints;
using testing::format;
using testing::sized;
using testing::SizedView;

// The root's frame is set directly and the constraints pin against its edges; resizing it with
// setFrame moves them on the next pass.
std::shared_ptr<View> makeRoot(Rect frame) { return std::make_shared<View>(frame); }

// A format that fails to parse records a test failure and adds nothing. The constraints are added
// to owner, which has to be a common ancestor of the views they name.
void install(View& owner, const std::vector<std::string>& formats, const std::map<std::string, std::shared_ptr<View>>& views,
             const std::map<std::string, double>& metrics = {}) {
  for (const auto& f : formats) owner.addConstraints(format(f, views, metrics));
}

// The message box of the share extension's confirmation: text on the left, one button on the
// right, laid out by the formats and metrics of the HUD's default message view.
TEST(LayoutPass, MessageBoxFormatsGiveTheExpectedFrames) {
  const std::map<std::string, double> metrics{{"kBorderMargin", 0},  {"kTopMargin", 18},  {"kBottomMargin", 18},
                                              {"kLeftMargin", 24},   {"kRightMargin", 24}, {"kTitleButtonPadding", 8},
                                              {"kButtonPadding", 5}, {"kMaximumImageSize", 24}};
  auto box = makeRoot({0, 0, 320, 100});
  auto container = sized(), content = sized(), buttons = sized(), holder = sized();
  auto label = sized(150, 20), button = sized(60, 36);
  label->setContentCompressionResistancePriority(750, LayoutAxis::Horizontal);
  label->setContentHuggingPriority(250, LayoutAxis::Horizontal);
  // The button hugs at 750 against the label's 250, so the button stays at its intrinsic 60 and
  // the label takes the spare width. The button's required resistance keeps it from going below
  // 60.
  button->setContentCompressionResistancePriority(1000, LayoutAxis::Horizontal);
  button->setContentHuggingPriority(750, LayoutAxis::Horizontal);
  box->addSubview(container);
  container->addSubview(content);
  container->addSubview(buttons);
  content->addSubview(label);
  buttons->addSubview(holder);
  holder->addSubview(button);
  std::map<std::string, std::shared_ptr<View>> views{{"container", container}, {"content", content}, {"buttons", buttons},
                                                     {"label", label},         {"buttonContainer", holder}, {"button", button}};
  // All installed on the box itself, as the message view does.
  install(*box,
          {"H:|-(==kBorderMargin)-[container]-(==kBorderMargin)-|", "V:|-(==kBorderMargin)-[container]-(==kBorderMargin)-|",
           "V:|-(==kTopMargin)-[content]", "H:|-(==kLeftMargin)-[content]",
           "H:[content]-(==kTitleButtonPadding)-[buttons]-(==kRightMargin)-|", "V:|[buttons]|",
           "V:[content]-(==kBottomMargin)-|", "V:|[label]|", "H:[label]|", "H:|[label]", "V:|[buttonContainer]|",
           "V:|[button]|", "H:|[button]|", "H:|[buttonContainer]", "H:[buttonContainer]|"},
          views, metrics);
  box->layoutIfNeeded();

  EXPECT_EQ(container->frame(), (Rect{0, 0, 320, 100}));
  // Horizontally 320 - 24 - 8 - 24 = 264 is left for text and buttons; the buttons take 60,
  // leaving 204, so the buttons start at 24 + 204 + 8 = 236. Vertically 100 - 18 - 18 = 64.
  EXPECT_EQ(content->frame(), (Rect{24, 18, 204, 64}));  // the text takes the room the button leaves
  EXPECT_EQ(label->frame(), (Rect{0, 0, 204, 64}));
  EXPECT_EQ(buttons->frame(), (Rect{236, 0, 60, 100}));  // 8 right of the text, 24 from the edge
  EXPECT_EQ(holder->frame(), (Rect{0, 0, 60, 100}));
  EXPECT_EQ(button->frame(), (Rect{0, 0, 60, 100}));
}

TEST(LayoutPass, HeaderBarAndStackedButtonFormats) {
  auto header = makeRoot({0, 0, 375, 64});
  auto stack = sized();
  header->addSubview(stack);
  install(*header, {"H:|[barStack]|", "V:|-statusBarHeight-[barStack]|"}, {{"barStack", stack}},
          {{"statusBarHeight", 20}});

  // A stacked button holder takes the height of its separator and button.
  auto area = makeRoot({0, 0, 320, 200});
  auto holder = sized(), separator = sized(), button = sized(80, 30), image = sized(40, 40);
  area->addSubview(holder);
  area->addSubview(image);
  holder->addSubview(separator);
  holder->addSubview(button);
  std::map<std::string, std::shared_ptr<View>> views{
      {"buttonContainer", holder}, {"separator", separator}, {"button", button}, {"imageView", image}};
  install(*area,
          {"V:|[separator(==kSeparatorHeight)][button(==kButtonHeightVerticalLayout)]|", "H:|[separator]|",
           "H:|[button]|", "H:|[buttonContainer]|", "V:|[buttonContainer]", "V:[buttonContainer]-[imageView(<=kMaximumImageSize)]",
           "H:|[imageView(<=kMaximumImageSize)]"},
          views, {{"kSeparatorHeight", 0.5}, {"kButtonHeightVerticalLayout", 48}, {"kMaximumImageSize", 24}});

  header->layoutIfNeeded();
  area->layoutIfNeeded();
  // The status bar height of 20 leaves 64 - 20 = 44 for the stack.
  EXPECT_EQ(stack->frame(), (Rect{0, 20, 375, 44}));
  // Only the holder's top is pinned, so its height is the stacked separator and button: 0.5 + 48 =
  // 48.5.
  EXPECT_EQ(holder->frame(), (Rect{0, 0, 320, 48.5}));
  EXPECT_EQ(separator->frame(), (Rect{0, 0, 320, 0.5}));
  // The button starts below the 0.5 separator. The image then lies at 48.5 + 8 = 56.5.
  EXPECT_EQ(button->frame(), (Rect{0, 0.5, 320, 48}));
  // The image would be 40 but may not pass 24; the standard space puts it 8 below the holder.
  EXPECT_EQ(image->frame(), (Rect{0, 56.5, 24, 24}));
}

TEST(LayoutPass, HuggingAndCompressionResistanceDecideWhoGivesWay) {
  // Each case gives the root width, the two hugging and two resistance priorities, and the widths
  // expected of a and b.
  struct Case {
    double width;
    LayoutPriority hugA, hugB, resistA, resistB;
    double expectA, expectB;
  } cases[] = {
      {300, 250, 251, 750, 750, 200, 100},  // extra room goes to the weaker hugger
      {300, 300, 250, 750, 750, 100, 200},
      {150, 250, 250, 750, 749, 100, 50},   // a shortage is taken by the weaker resister
      {150, 250, 250, 500, 750, 50, 100},
      {200, 1000, 1000, 1000, 1000, 100, 100},  // exactly fits
  };
  // Both views want 100 by content and "H:|[a][b]|" must fill the width exactly, so one view
  // absorbs the surplus or shortage. In the first case 300 leaves 100 extra; b hugs at 251 against
  // a's 250, so a grows to 200.
  for (const auto& c : cases) {
    auto root = makeRoot({0, 0, c.width, 50});
    auto a = sized(100, 20), b = sized(100, 20);
    root->addSubview(a);
    root->addSubview(b);
    a->setContentHuggingPriority(c.hugA, LayoutAxis::Horizontal);
    b->setContentHuggingPriority(c.hugB, LayoutAxis::Horizontal);
    a->setContentCompressionResistancePriority(c.resistA, LayoutAxis::Horizontal);
    b->setContentCompressionResistancePriority(c.resistB, LayoutAxis::Horizontal);
    install(*root, {"H:|[a][b]|", "V:|[a]", "V:|[b]"}, {{"a", a}, {"b", b}});
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), c.expectA) << c.width << " " << c.hugA << "/" << c.hugB;
    EXPECT_EQ(b->frame().width(), c.expectB);
    // With no gap between them, b starts where a ends.
    EXPECT_EQ(b->frame().minX(), c.expectA);
    EXPECT_EQ(a->frame().height(), 20);  // vertical: the intrinsic height
  }
}

TEST(LayoutPass, HuggingAndCompressionResistanceHoldAgainstAnyNumberOfMiddlePriorities) {
  // A view 100 wide by its content, hugging at 250 and resisting compression at 750, against
  // several width constraints at 500: they beat the hugging, never the resistance.
  struct Case {
    double wanted;
    int competitors;
    double expected;
  } cases[] = {
      {50, 1, 100}, {50, 2, 100}, {50, 4, 100},     // compression resistance 750 holds
      {200, 1, 200}, {200, 2, 200}, {200, 4, 200},  // hugging 250 gives way
  };
  // Each competitor is a separate width constraint at 500. Counts of 1, 2 and 4 must give the same
  // width, so several equal-priority constraints do not add up against one of a higher priority.
  for (const auto& c : cases) {
    auto root = makeRoot({0, 0, 400, 100});
    auto a = sized(100, 20);
    root->addSubview(a);
    a->setContentHuggingPriority(250, LayoutAxis::Horizontal);
    a->setContentCompressionResistancePriority(750, LayoutAxis::Horizontal);
    install(*root, {"H:|[a]", "V:|[a]"}, {{"a", a}});
    for (int i = 0; i < c.competitors; ++i) {
      auto width = LayoutConstraint::make(a, LayoutAttribute::Width, LayoutRelation::Equal, {},
                                          LayoutAttribute::NotAnAttribute, 1, c.wanted);
      width->setPriority(500);
      width->setActive(true);
    }
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), c.expected) << c.competitors << " at 500 wanting " << c.wanted;
  }
}

TEST(LayoutPass, IdenticalRequiredWidthsHoldWhicheverIsDeactivated) {
  for (int deactivated : {0, 1}) {
    auto root = makeRoot({0, 0, 400, 100});
    auto a = sized();
    root->addSubview(a);
    install(*root, {"H:|[a]", "V:|[a(10)]"}, {{"a", a}});
    std::shared_ptr<LayoutConstraint> widths[2];
    // Two identical required widths of 100. Deactivating either must leave the other in force.
    for (auto& width : widths) {
      width = LayoutConstraint::make(a, LayoutAttribute::Width, LayoutRelation::Equal, {},
                                     LayoutAttribute::NotAnAttribute, 1, 100);
      width->setActive(true);
    }
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 100);
    widths[deactivated]->setActive(false);
    root->layoutIfNeeded();
    EXPECT_EQ(a->frame().width(), 100) << "after deactivating width " << deactivated;
    // Created here, so only the report caused by the contradiction below is counted.
    BrokenConstraints broken;
    auto contradiction = LayoutConstraint::make(a, LayoutAttribute::Width, LayoutRelation::Equal, {},
                                                LayoutAttribute::NotAnAttribute, 1, 7);
    contradiction->setActive(true);
    root->layoutIfNeeded();
    EXPECT_EQ(broken.reports.size(), 1u) << "the contradiction is reported and broken";
    // The contradiction at 7 is the one broken, so the remaining 100 holds.
    EXPECT_EQ(a->frame().width(), 100);
  }
}

TEST(LayoutPass, ChangedIntrinsicSizeAndConstantMoveTheLayoutOnTheNextPass) {
  auto overlay = makeRoot({0, 0, 320, 480});
  auto containing = sized(), message = sized(kNoIntrinsicMetric, 60);
  overlay->addSubview(containing);
  containing->addSubview(message);
  install(*overlay, {"H:|[containing]|", "V:|[containing]"}, {{"containing", containing}});
  // With constant 0, containing is 480 tall, and message (pinned to its bottom, intrinsic height
  // 60) sits at 480 - 60 = 420.
  auto bottom = LayoutConstraint::make(containing, LayoutAttribute::Bottom, LayoutRelation::Equal, overlay,
                                       LayoutAttribute::Bottom, 1, 0);
  bottom->setActive(true);
  // Overlay is an ancestor of containing, so it owns the constraint.
  EXPECT_EQ(bottom->owner(), overlay);
  install(*containing, {"H:|[message]|", "V:[message]|"}, {{"message", message}});
  overlay->layoutIfNeeded();
  EXPECT_EQ(message->frame(), (Rect{0, 420, 320, 60}));

  // The constant shortens containing to 480 - 300 = 180, and the message moves to 180 - 60 = 120.
  bottom->setConstant(-300);  // a keyboard came up
  overlay->layoutIfNeeded();
  EXPECT_EQ(containing->frame(), (Rect{0, 0, 320, 180}));
  EXPECT_EQ(message->frame(), (Rect{0, 120, 320, 60}));

  // The new intrinsic height moves the message to 180 - 80 = 100 on the next pass.
  message->setIntrinsic({kNoIntrinsicMetric, 80});
  overlay->layoutIfNeeded();
  EXPECT_EQ(message->frame(), (Rect{0, 100, 320, 80}));

  bottom->setActive(false);
  EXPECT_FALSE(bottom->isActive());
  // What is left is the two constraints from "H:|[containing]|" and the one from
  // "V:|[containing]"; deactivation took the bottom off its owner.
  EXPECT_EQ(overlay->constraints().size(), 3u);
}

TEST(LayoutPass, LabelTextChangeResizesItThroughItsIntrinsicSize) {
  auto root = makeRoot({0, 0, 320, 100});
  auto label = std::make_shared<Label>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setText("Saved");
  root->addSubview(label);
  install(*root, {"H:|-10-[label]", "V:|-10-[label]"}, {{"label", label}});
  root->layoutIfNeeded();
  // Only leading and top are pinned, so the size comes wholly from the intrinsic content size.
  EXPECT_EQ(label->frame().size, label->intrinsicContentSize());
  double before = label->frame().width();
  // The new text changes the intrinsic size, and the next pass picks it up without the test
  // invalidating anything.
  label->setText("Note saved to your notes");
  root->layoutIfNeeded();
  EXPECT_GT(label->frame().width(), before);
  EXPECT_EQ(label->frame().size, label->intrinsicContentSize());
}

TEST(LayoutPass, WrappingLabelGetsTheHeightOfItsTextAtItsWidthInOnePass) {
  const std::string text = "A message long enough to wrap over several lines of a narrow box";
  auto root = makeRoot({0, 0, 100, 400});
  auto pinned = std::make_shared<Label>(), preferred = std::make_shared<Label>();
  for (auto& label : {pinned, preferred}) {
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setNumberOfLines(0);
    label->setText(text);
    root->addSubview(label);
  }
  // preferred has only its leading edge pinned, so its wrapping width comes from the preferred
  // maximum of 60. pinned gets 100 - 10 - 10 = 80 from its two edges.
  preferred->setPreferredMaxLayoutWidth(60);
  install(*root, {"H:|-10-[pinned]-10-|", "H:|[preferred]", "V:|[pinned]-[preferred]"},
          {{"pinned", pinned}, {"preferred", preferred}});
  root->layoutIfNeeded();

  double oneLine = pinned->sizeThatFits({0, 0}).height;
  EXPECT_EQ(pinned->frame().width(), 80);
  EXPECT_EQ(pinned->frame().height(), pinned->sizeThatFits({80, 0}).height);
  // The height at width 80 must exceed twice the height given for a zero size, which shows the
  // text wrapped.
  EXPECT_GT(pinned->frame().height(), 2 * oneLine);
  EXPECT_LE(preferred->frame().width(), 60);
  EXPECT_EQ(preferred->frame().height(), preferred->sizeThatFits({60, 0}).height);
  // The standard vertical space of 8 is placed after pinned's wrapped height, within the same
  // single pass.
  EXPECT_EQ(preferred->frame().minY(), pinned->frame().maxY() + 8);
}

TEST(LayoutPass, UnsatisfiableRequiredConstraintIsReportedOnceAndBroken) {
  BrokenConstraints broken;
  auto root = makeRoot({0, 0, 320, 100});
  auto v = sized();
  root->addSubview(v);
  // Standard margins put v at 20, so 20 + 400 + 20 = 440 exceeds 320 and one required constraint
  // has to be broken.
  auto made = format("H:|-[v(==400)]-|", {{"v", v}});
  root->addConstraints(made);
  install(*root, {"V:|[v(==10)]"}, {{"v", v}});
  root->layoutIfNeeded();

  ASSERT_EQ(broken.reports.size(), 1u);
  EXPECT_EQ(broken.reports[0].broken, made.back());  // the latest of the conflicting ones
  EXPECT_NE(broken.reports[0].message.find("Unable to simultaneously satisfy constraints"), std::string::npos);
  // v keeps its leading 20 and width 400, and runs past the root's right edge.
  EXPECT_EQ(v->frame(), (Rect{20, 0, 400, 10}));
  // Later passes go on with it broken, without saying it again.
  root->setFrame({0, 0, 320, 120});
  root->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(broken.reports.size(), 1u);
  // Breaking leaves the constraint active, just unsatisfied.
  EXPECT_TRUE(made.back()->isActive());
}

TEST(LayoutPass, ConstantThatBreaksARequiredConstraintIsReportedAndTheRestHolds) {
  BrokenConstraints broken;
  auto root = makeRoot({0, 0, 320, 100});
  auto v = sized();
  root->addSubview(v);
  install(*root, {"H:|-20-[v]-20-|", "V:|[v(==10)]"}, {{"v", v}});
  auto width = LayoutConstraint::make(v, LayoutAttribute::Width, LayoutRelation::Equal, {},
                                      LayoutAttribute::NotAnAttribute, 1, 280);
  // 20 + 280 + 20 = 320 fits exactly, so nothing is reported.
  width->setActive(true);
  root->layoutIfNeeded();
  ASSERT_TRUE(broken.reports.empty());
  EXPECT_EQ(v->frame().width(), 280);

  // 300 makes 340, and the width, whose constant changed, is the one reported.
  width->setConstant(300);
  root->layoutIfNeeded();
  ASSERT_EQ(broken.reports.size(), 1u);
  EXPECT_EQ(broken.reports[0].broken, width);
  // The edge constraints hold, keeping the width at 320 - 40 = 280.
  EXPECT_EQ(v->frame(), (Rect{20, 0, 280, 10}));

  width->setConstant(290);  // still in conflict: goes on broken, no new report
  root->layoutIfNeeded();
  EXPECT_EQ(broken.reports.size(), 1u);
  EXPECT_EQ(v->frame().width(), 280);
}

TEST(LayoutPass, ChangedPrioritiesAndDeactivationTakeEffectOnTheNextPass) {
  auto root = makeRoot({0, 0, 320, 100});
  auto v = sized(kNoIntrinsicMetric, 10);
  root->addSubview(v);
  install(*root, {"H:|[v]", "V:|[v]"}, {{"v", v}});
  auto narrow = format("H:[v(==100@700)]", {{"v", v}}).front();
  auto wide = format("H:[v(==200@600)]", {{"v", v}}).front();
  auto cap = format("H:[v(<=150)]", {{"v", v}}).front();
  // narrow (100 at 700) beats wide (200 at 600).
  LayoutConstraint::activateConstraints({narrow, wide});
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 100);

  // Lowered to 500, narrow now loses to wide at 600.
  narrow->setPriority(500);
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 200);

  // The required cap of 150 overrides both optional widths.
  cap->setActive(true);
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 150);

  // Only narrow at 500 remains, giving 100.
  LayoutConstraint::deactivateConstraints({cap, wide});
  root->layoutIfNeeded();
  EXPECT_EQ(v->frame().width(), 100);
}

TEST(LayoutPass, ConstraintsCannotMoveATranslatingView) {
  BrokenConstraints broken;
  auto root = makeRoot({0, 0, 300, 300});
  // Unlike SizedView, whose constructor turns translation off, this View translates its frame. The
  // required width of 50 therefore conflicts with its width of 100, and the added constraint is
  // reported while the frame stays.
  auto fixed = std::make_shared<View>(Rect{10, 10, 100, 100});
  root->addSubview(fixed);
  auto width = LayoutConstraint::make(fixed, LayoutAttribute::Width, LayoutRelation::Equal, {},
                                      LayoutAttribute::NotAnAttribute, 1, 50);
  width->setActive(true);
  root->layoutIfNeeded();
  ASSERT_EQ(broken.reports.size(), 1u);
  EXPECT_EQ(broken.reports[0].broken, width);
  EXPECT_EQ(fixed->frame(), (Rect{10, 10, 100, 100}));
}

TEST(LayoutPass, ConstrainedViewsFollowTranslatingViewsAsTheyResize) {
  auto root = makeRoot({0, 0, 300, 300});
  auto panel = std::make_shared<View>(Rect{10, 10, 100, 100});
  panel->setAutoresizingMask(kAutoresizingFlexibleWidth);
  auto badge = sized();
  root->addSubview(panel);
  root->addSubview(badge);
  // The badge's leading edge is at the panel's 110 + 10 = 120, and its top matches the panel's 10.
  install(*root, {"H:[panel]-10-[badge(==50)]", "V:[badge(==20)]"}, {{"panel", panel}, {"badge", badge}});
  LayoutConstraint::make(badge, LayoutAttribute::Top, LayoutRelation::Equal, panel, LayoutAttribute::Top, 1, 0)
      ->setActive(true);
  root->layoutIfNeeded();
  EXPECT_EQ(badge->frame(), (Rect{120, 10, 50, 20}));

  // The flexible width gives the panel the root's extra 100, so the panel is 200 wide and the
  // badge sits at 10 + 200 + 10 = 220.
  root->setFrame({0, 0, 400, 300});  // the panel grows by autoresizing
  root->layoutIfNeeded();
  EXPECT_EQ(panel->frame(), (Rect{10, 10, 200, 100}));
  EXPECT_EQ(badge->frame(), (Rect{220, 10, 50, 20}));

  // A frame set by hand is followed too: the badge goes to 0 + 30 + 10 = 40 and top 50 once the
  // root's layout is requested again.
  panel->setFrame({0, 50, 30, 30});  // set by hand
  root->setNeedsLayout();
  root->layoutIfNeeded();
  EXPECT_EQ(badge->frame(), (Rect{40, 50, 50, 20}));
}

TEST(LayoutPass, TranslatingSubviewOfAConstrainedViewFollowsItsMask) {
  auto root = makeRoot({0, 0, 300, 300});
  auto card = sized();
  auto fill = std::make_shared<View>(Rect{0, 0, 280, 40});
  // card is placed by constraints, while fill translates its mask and resizes with card's bounds.
  fill->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  card->setFrame({10, 0, 280, 40});
  root->addSubview(card);
  card->addSubview(fill);
  auto inset = format("H:|-(m)-[card]-(m)-|", {{"card", card}}, {{"m", 10}});
  root->addConstraints(inset);
  install(*root, {"V:|[card(==40)]"}, {{"card", card}});
  root->layoutIfNeeded();
  EXPECT_EQ(fill->frame(), (Rect{0, 0, 280, 40}));
  // Insets of 50 give card 300 - 100 = 200, and fill shrinks by the same 80 to 200.
  for (const auto& c : inset) c->setConstant(50);
  root->layoutIfNeeded();
  EXPECT_EQ(card->frame(), (Rect{50, 0, 200, 40}));
  EXPECT_EQ(fill->frame(), (Rect{0, 0, 200, 40}));
}

TEST(LayoutPass, RightToLeftFormatRunsFromTheRightEdge) {
  auto root = makeRoot({0, 0, 300, 50});
  auto a = sized(40, 10), b = sized(30, 10);
  root->addSubview(a);
  root->addSubview(b);
  std::map<std::string, std::shared_ptr<View>> views{{"a", a}, {"b", b}};
  // Right to left, the leading edge is the right one: a is at 300 - 10 - 40 = 250 and b at 250 - 5
  // - 30 = 215. Align-all-top gives b the top that "V:|[a]" gives a.
  root->addConstraints(format("H:|-10-[a]-5-[b]", views, {}, kLayoutFormatDirectionRightToLeft | kLayoutFormatAlignAllTop));
  install(*root, {"V:|[a]"}, views);
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame(), (Rect{250, 0, 40, 10}));
  EXPECT_EQ(b->frame(), (Rect{215, 0, 30, 10}));
}

TEST(LayoutPass, GuidesTakePartLikeViews) {
  auto root = makeRoot({0, 0, 320, 100});
  auto guide = std::make_shared<LayoutGuide>();
  root->addLayoutGuide(guide);
  auto v = sized(30, 30);
  root->addSubview(v);
  LayoutConstraint::activateConstraints({
      LayoutConstraint::make(guide, LayoutAttribute::CenterX, LayoutRelation::Equal, root, LayoutAttribute::CenterX, 1, 0),
      LayoutConstraint::make(guide, LayoutAttribute::Width, LayoutRelation::Equal, {}, LayoutAttribute::NotAnAttribute, 1, 100),
      LayoutConstraint::make(guide, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 5),
      LayoutConstraint::make(guide, LayoutAttribute::Height, LayoutRelation::Equal, root, LayoutAttribute::Height, 0.5, 0),
      LayoutConstraint::make(v, LayoutAttribute::Leading, LayoutRelation::Equal, guide, LayoutAttribute::Trailing, 1, 0),
      LayoutConstraint::make(v, LayoutAttribute::CenterY, LayoutRelation::Equal, guide, LayoutAttribute::CenterY, 1, 0),
  });
  EXPECT_EQ(guide->owningView(), root);
  root->layoutIfNeeded();
  // Centred on 160 with width 100 gives x 110; the top is at 5 and the height is half of the
  // root's 100.
  EXPECT_EQ(guide->layoutFrame(), (Rect{110, 5, 100, 50}));
  // v's leading edge is at the guide's trailing 210. Its centre is at 5 + 25 = 30, so its top is
  // at 30 - 15 = 15.
  EXPECT_EQ(v->frame(), (Rect{210, 15, 30, 30}));
}

TEST(LayoutPass, LeavingTheTreeDeactivatesConstraintsThatReachOutside) {
  auto root = makeRoot({0, 0, 300, 300});
  auto card = sized(), inner = sized();
  root->addSubview(card);
  card->addSubview(inner);
  auto outer = format("H:|-10-[card(==100)]", {{"card", card}});
  root->addConstraints(outer);
  auto within = format("H:|-5-[inner]-5-|", {{"inner", inner}});
  card->addConstraints(within);
  auto across = LayoutConstraint::make(inner, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top, 1, 7);
  across->setActive(true);
  // across joins inner to root, so root, their common ancestor, owns it.
  EXPECT_EQ(across->owner(), root);
  root->layoutIfNeeded();
  // 100 - 5 - 5 = 90.
  EXPECT_EQ(inner->frame().width(), 90);

  // The constraints that name root (outer and across) are deactivated. within names only card and
  // inner, so it stays.
  card->removeFromSuperview();
  for (const auto& c : outer) EXPECT_FALSE(c->isActive());
  EXPECT_FALSE(across->isActive());
  for (const auto& c : within) EXPECT_TRUE(c->isActive());
  EXPECT_TRUE(root->constraints().empty());
  // On its own the card lays out its subtree from its own frame.
  card->setFrame({0, 0, 50, 20});
  // Now a root itself, card lays inner out from its own width: 50 - 10 = 40.
  card->layoutIfNeeded();
  EXPECT_EQ(inner->frame().width(), 40);

  // Moved to another tree, its own constraints go with it.
  auto other = makeRoot({0, 0, 200, 200});
  other->addSubview(card);
  install(*other, {"H:|[card]|", "V:|[card(==30)]"}, {{"card", card}});
  other->layoutIfNeeded();
  // card is 200 wide, so inner is 190. With across gone, inner has no vertical constraint left,
  // and the frame shows y 0 and height 0.
  EXPECT_EQ(inner->frame(), (Rect{5, 0, 190, 0}));
}

TEST(LayoutPass, ItemsWithoutACommonAncestorStayInactive) {
  auto a = sized(), b = sized();
  auto c = LayoutConstraint::make(a, LayoutAttribute::Left, LayoutRelation::Equal, b, LayoutAttribute::Left, 1, 0);
  // a and b share no ancestor, so activation finds no owner and leaves c inactive.
  c->setActive(true);
  EXPECT_FALSE(c->isActive());
  a->addConstraint(c);  // b is not below a
  // addConstraint refuses a constraint naming a view outside a's subtree.
  EXPECT_TRUE(a->constraints().empty());
}

// Makes its constraints in updateConstraints, as a view that needs constraint-based layout does.
class SelfConstrainingView : public SizedView {
 public:
  // log_ is a reference, so the log vector must outlive the view.
  SelfConstrainingView(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  bool requiresConstraintBasedLayout() const override { return true; }
  void updateConstraints() override {
    log_.push_back(name_);
    // made_ limits the constraints to a single set of inset constraints. Calls made without a
    // subview only log.
    if (made_ || subviews().empty()) return;
    made_ = true;
    addConstraints(format("H:|-4-[child]-4-|", {{"child", subviews().front()}}));
    addConstraints(format("V:|-4-[child]-4-|", {{"child", subviews().front()}}));
  }
  // Logs the width of the bounds as seen when layoutSubviews runs, which shows whether the frame
  // was already set.
  void layoutSubviews() override { log_.push_back(name_ + " layout " + std::to_string(int(bounds().width()))); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  bool made_ = false;
};

TEST(LayoutPass, WindowPassUpdatesConstraintsBottomUpThenSetsFramesBeforeLayoutSubviews) {
  std::vector<std::string> log;
  auto window = std::make_shared<Window>(Rect{0, 0, 200, 200});
  auto outer = std::make_shared<SelfConstrainingView>(log, "outer");
  auto inner = std::make_shared<SelfConstrainingView>(log, "inner");
  auto leaf = sized();
  window->addSubview(outer);
  outer->addSubview(inner);
  inner->addSubview(leaf);
  install(*window, {"H:|[outer]|", "V:|[outer]|"}, {{"outer", outer}});
  // The window pass runs from the main loop. Insets of 4 give inner 200 - 8 = 192 and leaf 192 - 8
  // = 184.
  ASSERT_TRUE(runMainLoopUntil([&] { return leaf->frame().width() == 184; }));
  ASSERT_GE(log.size(), 4u);
  // inner's updateConstraints runs before outer's (bottom-up), and each layoutSubviews already
  // sees its final width.
  EXPECT_EQ(log[0], "inner");
  EXPECT_EQ(log[1], "outer");
  EXPECT_EQ(log[2], "outer layout 200");  // its frame was already set
  EXPECT_EQ(log[3], "inner layout 192");

  // A later pass that needs no update leaves updateConstraints alone.
  log.clear();
  // Asking only for layout runs outer's layoutSubviews alone, with no updateConstraints and no
  // layout of inner.
  outer->setNeedsLayout();
  ASSERT_TRUE(runMainLoopUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"outer layout 200"});
}

}  // namespace
}  // namespace platform::ui
