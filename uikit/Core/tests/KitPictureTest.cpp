// Pictures of the kit a person can look at: the type scale in every Solvane face, and every
// colour group with its text colours over its tones. Each is written beside the test program and
// compared with the reference picture checked in under tests/references (VELL_UPDATE_REFERENCES=1
// writes the references instead).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/base/file_io.h"
#include "platform/ui/draw/graphics_context.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Core/tests/KitPictureSupport.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::AttributedString;
using platform::ui::Color;
using platform::ui::Font;
using platform::ui::GraphicsContext;
using platform::ui::Rect;
using platform::ui::TextAttributes;

namespace {

// Sets only the font and foreground colour, and draws the text into the rectangle.
void drawText(GraphicsContext& g, const std::string& text, const Font& font, const Color& color, const Rect& rect) {
  TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = color;
  g.drawText(AttributedString(text, attributes), rect);
}

platform::Image typeScalePicture() {
  struct Style {
    const char* name;
    Font font;
    double opacity;
  };
  const Style styles[] = {
      {"Display 4", PVXTypography::display4Font(), PVXTypography::display4FontOpacity()},
      {"Display 3", PVXTypography::display3Font(), PVXTypography::display3FontOpacity()},
      {"Display 2", PVXTypography::display2Font(), PVXTypography::display2FontOpacity()},
      {"Display 1", PVXTypography::display1Font(), PVXTypography::display1FontOpacity()},
      {"Headline", PVXTypography::headlineFont(), PVXTypography::headlineFontOpacity()},
      {"Title", PVXTypography::titleFont(), PVXTypography::titleFontOpacity()},
      {"Subhead", PVXTypography::subheadFont(), PVXTypography::subheadFontOpacity()},
      {"Body 2", PVXTypography::body2Font(), PVXTypography::body2FontOpacity()},
      {"Body 1", PVXTypography::body1Font(), PVXTypography::body1FontOpacity()},
      {"Caption", PVXTypography::captionFont(), PVXTypography::captionFontOpacity()},
      {"Button", PVXTypography::buttonFont(), PVXTypography::buttonFontOpacity()},
  };
  auto& loader = *PVXSolvaneFontLoader::sharedInstance();
  using Face = PVXSolvaneFontLoader::Face;
  const Face faces[] = {Face::Light,       Face::LightItalic, Face::Regular, Face::Italic,
                        Face::Medium,      Face::MediumItalic, Face::Bold,   Face::BoldItalic};

  // The height is an 8-point top margin, each style's line height plus a 4-point gap, then an
  // 8-point gap, 8 faces at 30 points and 16 more. It is rounded up so that the bitmap has whole
  // pixels.
  double height = 16;
  for (const auto& style : styles) height += style.font.lineHeight() + 4;
  height = std::ceil(height + 8 * 30 + 16);
  auto context = GraphicsContext::makeBitmap({760, height}, 1, true).value();
  GraphicsContext& g = *context;
  // Fills with white first, so that the styles' partial opacities have a known background.
  g.setFillColor(Color::white(1));
  g.fillRect({0, 0, 760, height});
  double y = 8;
  for (const auto& style : styles) {
    const double line = style.font.lineHeight();
    // Each style is drawn in black at its own opacity, which is what the picture checks.
    drawText(g, style.name, style.font, Color{0, 0, 0, style.opacity}, {16, y, 740, line});
    y += line + 4;
  }
  y += 8;
  for (Face face : faces) {
    // Each face is labelled with its own name and drawn at size 20, so every face shows in the
    // picture.
    drawText(g, std::string(PVXSolvaneFontLoader::fontName(face)) + ": Note saved, 0123456789 \xE2\x80\x94 \xC3\xA9\xC3\xA5\xC3\xB1",
             loader.fontOfSize(face, 20), Color::white(33.0 / 255), {16, y, 740, 30});
    y += 30;
  }
  return g.makeImage().value();
}

platform::Image colorGroupsPicture() {
  constexpr double kSwatch = 44;
  constexpr double kLabel = 120;
  std::vector<std::shared_ptr<const KRVColorGroup>> groups;
  // There is one row for each id from 0 to 21, plus one generated group below them.
  for (KRVColorGroupID id = 0; id < 22; ++id) groups.push_back(KRVColorGroup::colorGroupWithID(id));
  groups.push_back(KRVColorGroup::colorGroupFromTargetColor(Color::rgba(0.55, 0.3, 0.8), false));

  // The width is the label column, 14 swatches and an 8-point margin; each swatch is drawn 2
  // points smaller to leave gaps.
  const double width = kLabel + 14 * kSwatch + 8;
  const double height = groups.size() * kSwatch + 8;
  auto context = GraphicsContext::makeBitmap({width, height}, 1, true).value();
  GraphicsContext& g = *context;
  g.setFillColor(ZANResources::sharedInstance()->backgroundColor());
  g.fillRect({0, 0, width, height});
  const Font label = ZANTypography::solvaneMediumWithSize(13);
  const Font sample = ZANTypography::solvaneRegularWithSize(14);
  double y = 4;
  for (const auto& group : groups) {
    drawText(g, group->name().value_or("generated"), label, ZANResources::sharedInstance()->darkTextColor(),
             {6, y + 13, kLabel - 8, 20});
    for (std::int64_t tone = 0; tone < 14; ++tone) {
      const Rect swatch{kLabel + tone * kSwatch, y, kSwatch - 2, kSwatch - 2};
      auto colour = group->colorWithTone(tone);
      if (!colour) continue;  // brown and blue grey have no accents
      g.setFillColor(*colour);
      g.fillRect(swatch);
      // Tones without a named text colour use the body text colour. The switch swaps in the
      // group's table colour for tones 1, 3, 5, 7, 11 and 12.
      Color text = group->bodyTextColor();
      switch (tone) {
        case 1: text = group->bodyTextColorOnLightestColor(); break;
        case 3: text = group->bodyTextColorOnLighterColor(); break;
        case 5: text = group->bodyTextColorOnRegularColor(); break;
        case 7: text = group->bodyTextColorOnDarkerColor(); break;
        case 11: text = group->bodyTextColorOnAccentColor(); break;
        case 12: text = group->bodyTextColorOnBrightAccentColor(); break;
        default: break;
      }
      // "Aa" shows the table's colour on the swatch, and "Bb" under it shows the colour the
      // contrast rule picks, so the two can be compared by eye.
      drawText(g, "Aa", sample, text, {swatch.minX() + 6, swatch.minY() + 4, 34, 18});
      // Below it, the colour the contrast rule picks for body text on that tone.
      if (auto chosen = group->bodyTextColorOnTone(tone, sample))
        drawText(g, "Bb", sample, *chosen, {swatch.minX() + 6, swatch.minY() + 21, 34, 18});
    }
    // Each group takes one swatch height.
    y += kSwatch;
  }
  return g.makeImage().value();
}

// Fixes the folder of this file's references, relative to the kit's source folder.
void checkAgainstReference(const platform::Image& picture, const std::string& name) {
  kit_test::checkAgainstReference(picture, name, "Core/tests/references");
}

TEST(KitPictureTest, TheTypeScaleInEveryFaceMatchesItsReference) {
  checkAgainstReference(typeScalePicture(), "type_scale.png");
}

// The reference covers all 22 ids plus the generated group. Changing a tone or a text colour in
// any group changes this picture.
TEST(KitPictureTest, EveryColourGroupWithItsTextColoursMatchesItsReference) {
  checkAgainstReference(colorGroupsPicture(), "color_groups.png");
}

}  // namespace
