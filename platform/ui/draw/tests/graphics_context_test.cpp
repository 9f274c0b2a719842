/*
 * Drawing tests that make bitmap contexts, draw into them and read the result back through
 * makeImage, checking single pixels' alpha or colour bytes. They cover fill rules, dashed strokes,
 * save and restore, shadows, gradients, bitmap sizing and refusal, the stack of image contexts,
 * and where text lands for either direction.
 */
#include "platform/ui/draw/graphics_context.h"

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// Records a failure when makeBitmap fails, then takes the context out of the Expected.
std::unique_ptr<GraphicsContext> context(Size size, double scale = 1, bool opaque = false) {
  auto made = GraphicsContext::makeBitmap(size, scale, opaque);
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

// Renders the whole bitmap on each call; byte 3 of a pixel is its alpha.
int alphaAt(const GraphicsContext& g, int x, int y) { return g.makeImage().value().pixelAt(x, y)[3]; }

// The centre (10,10) lies inside both rectangles: non-zero keeps it filled, even-odd counts two
// crossings and leaves it empty, while (2,2), inside the outer one only, stays filled.
TEST(GraphicsContext, FillRulesDecideWhetherAnInnerRingIsAHole) {
  Path ring = Path::rect({0, 0, 20, 20});
  ring.addRect({5, 5, 10, 10});
  auto nonZero = context({20, 20});
  nonZero->fillPath(ring, FillRule::NonZero);
  EXPECT_EQ(alphaAt(*nonZero, 10, 10), 255);
  auto evenOdd = context({20, 20});
  evenOdd->fillPath(ring, FillRule::EvenOdd);
  EXPECT_EQ(alphaAt(*evenOdd, 10, 10), 0);
  EXPECT_EQ(alphaAt(*evenOdd, 2, 2), 255);
}

// Width 4 around y=5 covers rows 3 to 7; dashes of 10 on, 10 off paint x 0–10 and 20–30, leaving
// 10–20 empty.
TEST(GraphicsContext, StrokesFollowWidthAndDash) {
  auto g = context({40, 10});
  g->setLineWidth(4);
  g->setLineDash(0, {10, 10});
  Path line;
  line.moveTo({0, 5});
  line.lineTo({40, 5});
  g->strokePath(line);
  EXPECT_EQ(alphaAt(*g, 5, 4), 255);   // first dash
  EXPECT_EQ(alphaAt(*g, 15, 5), 0);    // first gap
  EXPECT_EQ(alphaAt(*g, 25, 6), 255);  // second dash
  EXPECT_EQ(alphaAt(*g, 5, 0), 0);     // outside the width
  // A negative length is refused, so this stroke is solid and fills the earlier gap at x=15.
  g->setLineDash(0, {-1, 2});          // refused lengths: solid
  g->strokePath(line);
  EXPECT_EQ(alphaAt(*g, 15, 5), 255);
}

// At scale 2 the 5-point square at (10,10) covers pixels 20–30, so pixel (24,24) is red only if
// the restore dropped the clip, the green fill and the translation.
TEST(GraphicsContext, RestoreBringsBackColourClipAndTransform) {
  auto g = context({20, 20}, 2);
  g->setFillColor(Color::rgba(1, 0, 0));
  g->save();
  g->setFillColor(Color::rgba(0, 1, 0));
  g->clipToRect({0, 0, 5, 5});
  g->translate(3, 0);
  g->restore();
  g->restore();  // unbalanced: ignored
  EXPECT_EQ(g->transform(), AffineTransform::identity());
  g->fillRect({10, 10, 5, 5});
  auto p = g->makeImage().value().pixelAt(24, 24);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
}

// The 10-point square at 5–15 casts its sharp shadow over 15–25; (22,22) gets half-black alone,
// about 128 alpha, while (8,8) is covered by the opaque red square.
TEST(GraphicsContext, ShadowFallsAtItsOffsetAndSoftensWithBlur) {
  auto sharp = context({40, 40});
  sharp->setShadow({10, 10}, 0, Color::black().withAlpha(0.5));
  sharp->setFillColor(Color::rgba(1, 0, 0));
  sharp->fillRect({5, 5, 10, 10});
  EXPECT_NEAR(alphaAt(*sharp, 22, 22), 128, 1);  // half-black shadow alone
  EXPECT_EQ(alphaAt(*sharp, 8, 8), 255);
  EXPECT_EQ(alphaAt(*sharp, 30, 30), 0);
  auto soft = context({40, 40});
  soft->setShadow({10, 10}, 6, Color::black());
  soft->fillRect({5, 5, 10, 10});
  // A blur of 6 spreads the shadow past its edge at x=25, so this pixel is partly covered.
  int edge = alphaAt(*soft, 26, 20);  // just past the shadow's right edge
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
  soft->setShadow({}, 0, std::nullopt);
  soft->fillRect({30, 30, 2, 2});
  EXPECT_EQ(alphaAt(*soft, 33, 33), 0);
}

// The ramp runs across 100 points; pixel 50's centre at 50.5 gets about half red, near 128.
TEST(GraphicsContext, GradientsRunFromTheirFirstToTheirLastColour) {
  auto g = context({100, 10});
  g->drawLinearGradient({{0, Color::rgba(1, 0, 0)}, {1, Color::rgba(0, 0, 1)}}, {0, 0}, {100, 0});
  auto image = g->makeImage().value();
  EXPECT_GT(image.pixelAt(1, 5)[0], 245);
  EXPECT_GT(image.pixelAt(98, 5)[2], 245);
  EXPECT_NEAR(image.pixelAt(50, 5)[0], 128, 4);
  auto r = context({20, 20});
  // Pixel (0,0)'s centre lies about 13.4 points from the centre, past the radius of 10, so it
  // stays clear.
  r->drawRadialGradient({{0, Color::white(1)}, {1, Color::clear()}}, {10, 10}, 0, {10, 10}, 10);
  EXPECT_GT(alphaAt(*r, 10, 10), 230);  // the pixel centre lies 0.7 points out
  EXPECT_EQ(alphaAt(*r, 0, 0), 0);
}

// Two points at scale 3 make 6 pixels a side; 20000 points at scale 3 is past the image pixel
// limit.
TEST(GraphicsContext, OpaqueContextsStartBlackAndOversizedOnesAreRefused) {
  auto g = context({2, 2}, 3, true);
  auto image = g->makeImage().value();
  EXPECT_EQ(image.pixelSize(), (PixelSize{6, 6}));
  EXPECT_TRUE(image.isOpaque());
  EXPECT_FALSE(GraphicsContext::makeBitmap({0, 10}, 1, false).ok());
  EXPECT_FALSE(GraphicsContext::makeBitmap({10, 10}, 0, false).ok());
  auto huge = GraphicsContext::makeBitmap({20000, 20000}, 3, false);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().code(), kImageErrorTooLarge);
}

TEST(GraphicsContext, ImageContextsStackAndEndInOrder) {
  EXPECT_EQ(GraphicsContext::current(), nullptr);
  ASSERT_TRUE(beginImageContext({4, 4}, false, 1).ok());
  GraphicsContext* outer = GraphicsContext::current();
  // The inner context is 2 points at scale 2, so the 4-by-4 image below comes from it, not from
  // the outer one.
  ASSERT_TRUE(beginImageContext({2, 2}, true, 2).ok());
  EXPECT_NE(GraphicsContext::current(), outer);
  EXPECT_EQ(imageFromCurrentImageContext().value().pixelSize(), (PixelSize{4, 4}));
  endImageContext();
  EXPECT_EQ(GraphicsContext::current(), outer);
  EXPECT_FALSE(imageFromCurrentImageContext().value().isOpaque());
  endImageContext();
  endImageContext();  // nothing left: no effect
  EXPECT_EQ(GraphicsContext::current(), nullptr);
  EXPECT_FALSE(imageFromCurrentImageContext().ok());
}

// All ink must fall within the rect's pixels, x 10–90 and y 5–25; more than 20 inked pixels shows
// text was drawn.
TEST(GraphicsContext, TextDrawsInsideItsRect) {
  auto g = context({100, 30});
  TextAttributes attributes;
  attributes.font = Font::systemFont(14);
  g->drawText(AttributedString("Hello", attributes), {10, 5, 80, 20});
  auto image = g->makeImage().value();
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      bool ink = image.pixelAt(x, y)[3] > 0;
      inked += ink;
      if (ink) {
        EXPECT_TRUE(x >= 10 && x < 90 && y >= 5 && y < 25) << x << "," << y;
      }
    }
  EXPECT_GT(inked, 20);
}

// Natural alignment of right-to-left text lands on the right; of left-to-right text on the left.
TEST(GraphicsContext, RightToLeftTextFlipsItsNaturalAlignment) {
  // Returns the first and last inked columns across a full-width rect, or 200 and -1 when nothing
  // is inked.
  auto inkColumns = [](const std::string& text) {
    auto g = context({200, 30});
    TextAttributes attributes;
    attributes.font = Font::systemFont(14);
    g->drawText(AttributedString(text, attributes), {0, 0, 200, 30});
    auto image = g->makeImage().value();
    int first = 200, last = -1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x)
        if (image.pixelAt(x, y)[3] > 0) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    return std::pair{first, last};
  };
  auto [ltrFirst, ltrLast] = inkColumns("hello");
  EXPECT_LT(ltrFirst, 5);
  EXPECT_LT(ltrLast, 100);
  // Right-aligned, the ink starts past the middle and ends near column 199.
  auto [rtlFirst, rtlLast] = inkColumns("שלום עולם");
  EXPECT_GT(rtlFirst, 100);
  EXPECT_GT(rtlLast, 195);
}

}  // namespace
}  // namespace platform::ui
