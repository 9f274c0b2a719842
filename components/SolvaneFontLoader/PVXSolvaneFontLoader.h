// The loader of the eight Solvane faces, shipped as TrueType files in the font bundle beside the
// program and registered for this process on first use of each face.
//
// Main thread only. The shared instance lives for the process and becomes the type scale's default
// loader (it registers itself by class name when this library is linked). Each face's disk loader
// is made on first request and kept until the location changes.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "components/FontDiskLoader/PVXFontDiskLoader.h"
#include "components/Typography/PVXTypography.h"

inline constexpr const char* PVXSolvaneRegularFontName = "Solvane-Regular";
inline constexpr const char* PVXSolvaneRegularItalicFontName = "Solvane-Italic";
inline constexpr const char* PVXSolvaneBoldFontName = "Solvane-Bold";
inline constexpr const char* PVXSolvaneBoldItalicFontName = "Solvane-BoldItalic";
inline constexpr const char* PVXSolvaneMediumFontName = "Solvane-Medium";
inline constexpr const char* PVXSolvaneMediumItalicFontName = "Solvane-MediumItalic";
inline constexpr const char* PVXSolvaneLightFontName = "Solvane-Light";
inline constexpr const char* PVXSolvaneLightItalicFontName = "Solvane-LightItalic";

inline constexpr const char* PVXSolvaneRegularFontFilename = "Solvane-Regular.ttf";
inline constexpr const char* PVXSolvaneRegularItalicFontFilename = "Solvane-Italic.ttf";
inline constexpr const char* PVXSolvaneBoldFontFilename = "Solvane-Bold.ttf";
inline constexpr const char* PVXSolvaneBoldItalicFontFilename = "Solvane-BoldItalic.ttf";
inline constexpr const char* PVXSolvaneMediumFontFilename = "Solvane-Medium.ttf";
inline constexpr const char* PVXSolvaneMediumItalicFontFilename = "Solvane-MediumItalic.ttf";
inline constexpr const char* PVXSolvaneLightFontFilename = "Solvane-Light.ttf";
inline constexpr const char* PVXSolvaneLightItalicFontFilename = "Solvane-LightItalic.ttf";

inline constexpr const char* PVXSolvaneBundle = "PavexSolvaneFontLoader.bundle";

class PVXSolvaneFontLoader : public PVXTypographyFontLoading {
 public:
  // The faces, in the order of the loader's fields.
  enum class Face { Light, Regular, Medium, Bold, LightItalic, Italic, MediumItalic, BoldItalic };

  // A loader of the bundle PVXSolvaneBundle in baseBundle().
  PVXSolvaneFontLoader();

  static const std::shared_ptr<PVXSolvaneFontLoader>& sharedInstance();
  // The bundle that holds the loader's code: the program's main bundle, found once.
  static std::shared_ptr<platform::Bundle> classBaseBundle();
  // Makes the shared instance creatable by the type scale's class lookup (done once, on first use
  // of sharedInstance() and at load of this library).
  static void registerClass();

  platform::ui::Font lightFontOfSize(double size) override;
  platform::ui::Font regularFontOfSize(double size) override;
  platform::ui::Font mediumFontOfSize(double size) override;
  platform::ui::Font boldFontOfSize(double size);
  platform::ui::Font italicFontOfSize(double size);
  platform::ui::Font lightItalicFontOfSize(double size);
  platform::ui::Font mediumItalicFontOfSize(double size);
  platform::ui::Font boldItalicFontOfSize(double size);
  // The face at that size; when the face cannot be had, a programming error (unless sanity checks
  // are disabled) and then the system font of the face's weight and slant.
  platform::ui::Font fontOfSize(Face face, double size);

  // The face's disk loader, made on first use for the current location; nullptr when none can be
  // made.
  std::shared_ptr<PVXFontDiskLoader> fontResource(Face face);
  std::shared_ptr<PVXFontDiskLoader> regularFontResource() { return fontResource(Face::Regular); }
  std::shared_ptr<PVXFontDiskLoader> mediumFontResource() { return fontResource(Face::Medium); }
  std::shared_ptr<PVXFontDiskLoader> lightFontResource() { return fontResource(Face::Light); }
  std::shared_ptr<PVXFontDiskLoader> boldFontResource() { return fontResource(Face::Bold); }

  bool disableSanityChecks() const { return disableSanityChecks_; }
  void setDisableSanityChecks(bool disable) { disableSanityChecks_ = disable; }
  const std::shared_ptr<platform::Bundle>& baseBundle() const { return baseBundle_; }
  // A different bundle (null: the class's base bundle) drops the disk loaders.
  void setBaseBundle(std::shared_ptr<platform::Bundle> bundle);
  const std::string& bundleFileName() const { return bundleFileName_; }
  // A different name (nothing: PVXSolvaneBundle) drops the disk loaders.
  void setBundleFileName(std::optional<std::string> name);
  // Drops all eight disk loaders; faces already registered stay registered.
  void resetFontResources();

  static const char* fontName(Face face);
  static const char* fileName(Face face);

 private:
  bool disableSanityChecks_ = false;
  std::array<std::shared_ptr<PVXFontDiskLoader>, 8> resources_;
  std::shared_ptr<platform::Bundle> baseBundle_;
  std::string bundleFileName_ = PVXSolvaneBundle;
};
