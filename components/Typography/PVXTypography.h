// The kit's type scale: eleven text styles, each a face, a size and a text opacity, answered
// through a replaceable font loader (the Solvane faces when that loader is in the process, else
// the system font).
//
// Main thread only (fonts come from the process's one text system). The current loader is shared
// by every caller; the type scale holds it strongly.
#pragma once

#include <memory>

#include "platform/ui/font/font.h"

// Opacities of text over light backgrounds.
inline constexpr double PVXTypographyStandardOpacity = 0.87;
inline constexpr double PVXTypographySecondaryOpacity = 0.54;

// What the type scale asks of a font loader.
class PVXTypographyFontLoading {
 public:
  virtual ~PVXTypographyFontLoading() = default;
  virtual platform::ui::Font lightFontOfSize(double size) = 0;
  virtual platform::ui::Font regularFontOfSize(double size) = 0;
  virtual platform::ui::Font mediumFontOfSize(double size) = 0;
};

// The system font: regular and light are its regular face, medium its bold face.
class PVXSystemFontLoader : public PVXTypographyFontLoading {
 public:
  platform::ui::Font lightFontOfSize(double size) override;
  platform::ui::Font regularFontOfSize(double size) override;
  platform::ui::Font mediumFontOfSize(double size) override;
};

class PVXTypography {
 public:
  // The class name under which a loader with a shared instance registers itself, to become the
  // default loader when it is linked into the program.
  static constexpr const char* kSolvaneFontLoaderClassName = "PVXSolvaneFontLoader";

  // The current loader; on first use, when none was set, defaultFontLoader().
  static std::shared_ptr<PVXTypographyFontLoading> fontLoader();
  // Replaces the loader for all later calls. A null loader is a programming error; the loader
  // becomes the default one before the assertion reports it.
  static void setFontLoader(std::shared_ptr<PVXTypographyFontLoading> loader);
  // The shared instance of the class registered as kSolvaneFontLoaderClassName, else a new system
  // font loader.
  static std::shared_ptr<PVXTypographyFontLoading> defaultFontLoader();

  static platform::ui::Font display4Font();
  static platform::ui::Font display3Font();
  static platform::ui::Font display2Font();
  static platform::ui::Font display1Font();
  static platform::ui::Font headlineFont();
  static platform::ui::Font titleFont();
  static platform::ui::Font subheadFont();
  static platform::ui::Font body2Font();
  static platform::ui::Font body1Font();
  static platform::ui::Font captionFont();
  static platform::ui::Font buttonFont();

  // The opacities are the single-precision values 0.54 and 0.87 widened to double.
  static double display4FontOpacity();
  static double display3FontOpacity();
  static double display2FontOpacity();
  static double display1FontOpacity();
  static double headlineFontOpacity();
  static double titleFontOpacity();
  static double subheadFontOpacity();
  static double body2FontOpacity();
  static double body1FontOpacity();
  static double captionFontOpacity();
  static double buttonFontOpacity();
};
