// Fonts resolved through fontconfig, measured through Pango and HarfBuzz.
#include "platform/ui/font/font.h"

#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb-ot.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/base/utf.h"
#include "platform/ui/font/internal/font_system.h"

namespace platform::ui {

namespace {

constexpr const char* kSystemFamily = "Lato";
// Pango's family list: Lato first, then DejaVu Sans for what Lato lacks.
constexpr const char* kSystemPangoFamily = "Lato,DejaVu Sans";

int pangoWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::Light: return 300;
    case FontWeight::Regular: return 400;
    case FontWeight::Medium: return 500;
    case FontWeight::Semibold: return 600;
    case FontWeight::Bold: return 700;
  }
  return 400;
}

int fcWeightOf(FontWeight weight) {
  switch (weight) {
    case FontWeight::Light: return FC_WEIGHT_LIGHT;
    case FontWeight::Regular: return FC_WEIGHT_REGULAR;
    case FontWeight::Medium: return FC_WEIGHT_MEDIUM;
    case FontWeight::Semibold: return FC_WEIGHT_DEMIBOLD;
    case FontWeight::Bold: return FC_WEIGHT_BOLD;
  }
  return FC_WEIGHT_REGULAR;
}

// The nearest of our weights: thin and extra-light faces count as light, black and heavy as bold.
FontWeight weightOfFcWeight(int fcWeight) {
  if (fcWeight < (FC_WEIGHT_LIGHT + FC_WEIGHT_REGULAR) / 2) return FontWeight::Light;
  if (fcWeight < (FC_WEIGHT_REGULAR + FC_WEIGHT_MEDIUM) / 2) return FontWeight::Regular;
  if (fcWeight < (FC_WEIGHT_MEDIUM + FC_WEIGHT_DEMIBOLD) / 2) return FontWeight::Medium;
  if (fcWeight < (FC_WEIGHT_DEMIBOLD + FC_WEIGHT_BOLD) / 2) return FontWeight::Semibold;
  return FontWeight::Bold;
}

struct ListedFace {
  FontDescriptor descriptor;
  int fcWeight = FC_WEIGHT_REGULAR;
};

// Every face of the current configuration that matches `pattern`, as descriptors.
std::vector<ListedFace> listFaces(FcPattern* pattern) {
  detail::fontSystem();  // fontconfig is set up (and released at exit) by the text system
  std::vector<ListedFace> faces;
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      FcChar8* postscript = nullptr;
      int weight = FC_WEIGHT_REGULAR;
      int slant = FC_SLANT_ROMAN;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
      if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &postscript) != FcResultMatch) continue;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      faces.push_back({{reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(postscript),
                        weightOfFcWeight(weight), slant != FC_SLANT_ROMAN},
                       weight});
    }
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  return faces;
}

std::vector<ListedFace> facesWhere(const char* object, std::string_view value) {
  std::string text(value);
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(text.c_str()));
  auto faces = listFaces(pattern);
  FcPatternDestroy(pattern);
  return faces;
}

// Faces are resolved once per descriptor and shared by every font of that face.
std::shared_ptr<const Font::Face> shareFace(const FontDescriptor& descriptor, std::string pangoFamily) {
  static std::map<std::tuple<std::string, std::string>, std::shared_ptr<const Font::Face>> faces;
  auto key = std::make_tuple(descriptor.fontName, pangoFamily);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  auto face = std::make_shared<Font::Face>(Font::Face{descriptor, std::move(pangoFamily), pangoWeight(descriptor.weight)});
  faces.emplace(key, face);
  return face;
}

// The face of that slant whose weight is nearest the one asked for, among faces of that weight
// class (a family with thin and light faces answers light for light).
const FontDescriptor* pickFace(const std::vector<ListedFace>& faces, FontWeight weight, bool italic) {
  const ListedFace* best = nullptr;
  for (const auto& face : faces) {
    if (face.descriptor.weight != weight || face.descriptor.italic != italic) continue;
    if (!best || std::abs(face.fcWeight - fcWeightOf(weight)) < std::abs(best->fcWeight - fcWeightOf(weight)))
      best = &face;
  }
  return best ? &best->descriptor : nullptr;
}

// The PangoFont that stands for a font, from the shared context.
PangoFont* loadPangoFont(const Font& font) {
  auto& system = detail::fontSystem();
  const auto& face = font.face();
  PangoFontDescription* description =
      detail::newFontDescription(face.pangoFamily, face.pangoWeight, face.descriptor.italic, font.pointSize());
  PangoFont* loaded = pango_font_map_load_font(system.fontMap, system.context, description);
  pango_font_description_free(description);
  return loaded;
}

}  // namespace

std::optional<FontDescriptor> FontDescriptor::withTraits(FontWeight newWeight, bool newItalic) const {
  auto faces = facesWhere(FC_FAMILY, familyName);
  const FontDescriptor* face = pickFace(faces, newWeight, newItalic);
  if (!face) return std::nullopt;
  return *face;
}

Font Font::systemFont(double size, FontWeight weight) {
  return systemFontFace(size, weight, false);
}

Font Font::italicSystemFont(double size) { return systemFontFace(size, FontWeight::Regular, true); }

Font Font::systemFontFace(double size, FontWeight weight, bool italic) {
  static std::map<std::pair<FontWeight, bool>, std::shared_ptr<const Face>> faces;
  auto key = std::make_pair(weight, italic);
  auto it = faces.find(key);
  if (it == faces.end()) {
    auto lato = facesWhere(FC_FAMILY, kSystemFamily);
    const FontDescriptor* found = pickFace(lato, weight, italic);
    // Without Lato (not installed) the family list still finds DejaVu Sans.
    FontDescriptor descriptor = found ? *found : FontDescriptor{kSystemFamily, "Lato", weight, italic};
    it = faces.emplace(key, std::make_shared<Face>(Face{descriptor, kSystemPangoFamily, pangoWeight(weight)})).first;
  }
  return Font(it->second, size);
}

namespace {

// Faces found by name, kept until the set of fonts changes: each fontconfig query lists every face
// of the system, which a view made many times over (a button's font) would pay again each time.
struct NamedFaces {
  unsigned generation = 0;
  std::map<std::string, std::shared_ptr<const Font::Face>, std::less<>> faces;
};

NamedFaces& namedFaces() {
  static NamedFaces cache;
  if (cache.generation != detail::fontConfigurationGeneration()) {
    cache.faces.clear();
    cache.generation = detail::fontConfigurationGeneration();
  }
  return cache;
}

std::shared_ptr<const Font::Face> faceNamed(std::string_view name) {
  auto faces = facesWhere(FC_POSTSCRIPT_NAME, name);
  if (faces.empty()) {
    auto family = facesWhere(FC_FAMILY, name);
    const FontDescriptor* regular = pickFace(family, FontWeight::Regular, false);
    if (!regular && !family.empty()) regular = &family.front().descriptor;
    if (!regular) return nullptr;
    return shareFace(*regular, regular->familyName);
  }
  const FontDescriptor& face = faces.front().descriptor;
  return shareFace(face, face.familyName);
}

}  // namespace

std::optional<Font> Font::named(std::string_view name, double size) {
  auto& cache = namedFaces();
  if (auto it = cache.faces.find(name); it != cache.faces.end()) return Font(it->second, size);
  auto face = faceNamed(name);
  if (!face) return std::nullopt;  // not kept: a font registered later may bring the name
  cache.faces.emplace(std::string(name), face);
  return Font(std::move(face), size);
}

Font Font::namedOrSystem(std::string_view name, double size) {
  if (auto font = named(name, size)) return *font;
  return systemFont(size);
}

std::optional<Font> Font::withDescriptor(const FontDescriptor& descriptor, double size) {
  if (!descriptor.fontName.empty()) return named(descriptor.fontName, size);
  auto faces = facesWhere(FC_FAMILY, descriptor.familyName);
  const FontDescriptor* face = pickFace(faces, descriptor.weight, descriptor.italic);
  if (!face) return std::nullopt;
  return Font(shareFace(*face, face->familyName), size);
}

Font Font::withSize(double size) const { return Font(face_, size); }

struct Font::Metrics {
  double ascender = 0;
  double descender = 0;
  double height = 0;
  double capHeight = 0;
  double xHeight = 0;
};

// Metrics measured once per face, size and font configuration: text layout asks for them on every
// cell, and loading the face and reading its tables costs far more than the layout itself. One
// cache per thread, so that no lock is taken.
Font::Metrics Font::metrics() const {
  using Key = std::tuple<std::string, int, bool, double>;
  struct Cache {
    unsigned generation = 0;
    std::map<Key, Metrics> metrics;
  };
  thread_local Cache cache;
  const unsigned generation = detail::fontConfigurationGeneration();
  if (cache.generation != generation) cache = {generation, {}};
  Key key{face_->pangoFamily, face_->pangoWeight, face_->descriptor.italic, size_};
  if (auto found = cache.metrics.find(key); found != cache.metrics.end()) return found->second;
  Metrics result = measureMetrics();
  cache.metrics.emplace(std::move(key), result);
  return result;
}

Font::Metrics Font::measureMetrics() const {
  Metrics result;
  PangoFont* font = loadPangoFont(*this);
  if (!font) return result;
  PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
  if (metrics) {
    result.ascender = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
    result.descender = -pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
    result.height = pango_font_metrics_get_height(metrics) / double(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
  }
  if (hb_font_t* hb = pango_font_get_hb_font(font)) {
    int xScale = 0, yScale = 0;
    hb_font_get_scale(hb, &xScale, &yScale);
    hb_position_t position = 0;
    if (yScale != 0) {
      if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &position))
        result.capHeight = position * size_ / yScale;
      if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_X_HEIGHT, &position))
        result.xHeight = position * size_ / yScale;
    }
  }
  g_object_unref(font);
  return result;
}

double Font::ascender() const { return metrics().ascender; }
double Font::descender() const { return metrics().descender; }
double Font::capHeight() const { return metrics().capHeight; }
double Font::xHeight() const { return metrics().xHeight; }

double Font::leading() const {
  Metrics m = metrics();
  return std::max(0.0, m.height - (m.ascender - m.descender));
}

double Font::lineHeight() const {
  Metrics m = metrics();
  return std::max(m.height, m.ascender - m.descender);
}

bool Font::hasGlyphsFor(std::string_view text) const {
  PangoFont* font = loadPangoFont(*this);
  if (!font) return false;
  bool all = true;
  // The face asked for, not a fallback: a system font's family list starts with Lato.
  for (std::size_t offset = 0; all && offset < text.size();) {
    char32_t c = decodeUtf8(text, offset);
    all = pango_font_has_char(font, c);
  }
  g_object_unref(font);
  return all;
}

}  // namespace platform::ui
