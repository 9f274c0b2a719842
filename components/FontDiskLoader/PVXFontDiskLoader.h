// One font file on disk, registered with the text system for this process the first time one of
// its fonts is asked for.
//
// Main thread for fonts; the process-wide set of registered files is guarded by its own lock, so
// isRegistered() may be read from any thread. A loader that failed to register its file does not
// try again; a new loader for the same file does.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/bundle.h"
#include "platform/ui/font/font.h"

class PVXFontDiskLoader {
 public:
  PVXFontDiskLoader(std::string fontName, std::filesystem::path fontURL);
  // The file `fileName` in the folder `bundleFileName` of the base bundle; nullptr (and a log
  // line) when no location can be made.
  static std::shared_ptr<PVXFontDiskLoader> make(std::string fontName, const std::string& fileName,
                                                 const std::string& bundleFileName,
                                                 const std::shared_ptr<platform::Bundle>& baseBundle);

  const std::string& fontName() const { return fontName_; }
  const std::filesystem::path& fontURL() const { return fontURL_; }
  bool hasFailedRegistration() const { return hasFailedRegistration_; }

  // Registers the file for this process once; true when it is registered (also when another
  // loader registered it first).
  bool registerFont();
  // Unregisters the file; true when it is no longer registered.
  bool unregisterFont();
  // registerFont(), then the font of that name; nothing when the text system does not know it.
  std::optional<platform::ui::Font> fontOfSize(double size);

  // Whether the file is in the process-wide set of registered font files.
  bool isRegistered() const;
  void setIsRegistered(bool registered);

  std::size_t hash() const;
  std::string description() const;
  bool operator==(const PVXFontDiskLoader& other) const {
    return fontName_ == other.fontName_ && fontURL_ == other.fontURL_;
  }

 private:
  bool hasFailedRegistration_ = false;
  std::string fontName_;
  std::filesystem::path fontURL_;
};
