// The fontconfig configuration and Pango font map behind every font and text layout.
#include "platform/ui/font/internal/font_system.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>

#include "platform/base/assert.h"

namespace platform::ui::detail {

namespace {

PangoFontMap* makeFontMap() {
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PLATFORM_ASSERT(map != nullptr, "No FreeType font map: Pango was built without fontconfig.");
  return map;
}

PangoContext* newContext(PangoFontMap* map) {
  PangoContext* context = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  return context;
}

FontSystem* made = nullptr;

// Releases Pango's font map and its fonts at exit, so that leak checkers see none of them.
// fontconfig itself is not finalised: Cairo's font caches may still hold its patterns then.
void releaseFontSystem() {
  if (!made) return;
  g_object_unref(made->context);
  g_object_unref(made->fontMap);
  made = nullptr;
}

}  // namespace

FontSystem& fontSystem() {
  static FontSystem system = [] {
    FontSystem s;
    s.fontMap = makeFontMap();
    s.context = newContext(s.fontMap);
    return s;
  }();
  static bool registered = [] {
    made = &system;
    return std::atexit(releaseFontSystem) == 0;
  }();
  (void)registered;
  return system;
}

PangoContext* newMeasuringContext() { return newContext(fontSystem().fontMap); }

namespace {
unsigned configurationGeneration = 0;
}  // namespace

unsigned fontConfigurationGeneration() { return configurationGeneration; }

void fontConfigurationChanged() {
  ++configurationGeneration;
  FontSystem& system = fontSystem();
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(system.fontMap));
  pango_context_changed(system.context);
}

PangoFontDescription* newFontDescription(const std::string& family, int weight, bool italic, double size) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
  return description;
}

}  // namespace platform::ui::detail

// fontconfig keeps process-wide caches (patterns of the fonts it has scanned, language sets) for
// the life of the process; the leak checker of the sanitizer build is told about them here. Nothing of ours is allocated inside fontconfig, so no leak of ours hides behind this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
