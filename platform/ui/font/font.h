// Fonts: a face of a family at a point size, with its metrics; the system font in its weights.
//
// Main thread only (fonts are resolved through the process's one text system). A Font is a small
// value: copies share the resolved face, and two fonts are equal when they name the same face at
// the same size.
//
// The system font is Lato (light, regular, medium, semibold, bold, each also italic); characters
// Lato lacks come from DejaVu Sans, as the text system falls back per character.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

enum class FontWeight { Light, Regular, Medium, Semibold, Bold };

// What a font is, apart from its size: its family, weight and slant, and the face's own name.
struct FontDescriptor {
  std::string familyName;
  // The face's PostScript name ("Lato-BoldItalic").
  std::string fontName;
  FontWeight weight = FontWeight::Regular;
  bool italic = false;

  bool isBold() const { return weight >= FontWeight::Semibold; }
  bool operator==(const FontDescriptor&) const = default;
  // The same family with other traits; nothing when the family has no such face.
  std::optional<FontDescriptor> withTraits(FontWeight weight, bool italic) const;
};

class Font {
 public:
  static Font systemFont(double size, FontWeight weight = FontWeight::Regular);
  static Font boldSystemFont(double size) { return systemFont(size, FontWeight::Bold); }
  static Font italicSystemFont(double size);

  // The installed or registered face with this PostScript name ("Lato-Light", "DejaVuSans-Bold"),
  // else the regular face of a family of this name ("DejaVu Sans"); nothing when neither exists.
  static std::optional<Font> named(std::string_view name, double size);
  // named(), or the system font of that size when the name is unknown.
  static Font namedOrSystem(std::string_view name, double size);
  static std::optional<Font> withDescriptor(const FontDescriptor& descriptor, double size);

  const FontDescriptor& descriptor() const { return face_->descriptor; }
  const std::string& fontName() const { return face_->descriptor.fontName; }
  const std::string& familyName() const { return face_->descriptor.familyName; }
  double pointSize() const { return size_; }
  Font withSize(double size) const;

  // Metrics in points. The descender is negative (below the baseline); the line height is
  // ascender - descender + leading.
  double ascender() const;
  double descender() const;
  double capHeight() const;
  double xHeight() const;
  double leading() const;
  double lineHeight() const;

  // Whether this face (without fallback to other fonts) has a glyph for every character.
  bool hasGlyphsFor(std::string_view text) const;

  bool operator==(const Font& other) const {
    return size_ == other.size_ && face_->descriptor == other.face_->descriptor;
  }

  // For the text layout: the family, Pango weight and slant the face is asked for by.
  struct Face {
    FontDescriptor descriptor;
    // What Pango is asked for: the family (with fallbacks for the system font) and weight.
    std::string pangoFamily;
    int pangoWeight = 400;
  };
  const Face& face() const { return *face_; }

 private:
  static Font systemFontFace(double size, FontWeight weight, bool italic);
  Font(std::shared_ptr<const Face> face, double size) : face_(std::move(face)), size_(size) {}
  struct Metrics;
  Metrics metrics() const;
  Metrics measureMetrics() const;

  std::shared_ptr<const Face> face_;
  double size_;
};

}  // namespace platform::ui
