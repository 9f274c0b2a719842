// The peer side of the text and rendering benchmarks: a Pango context set up as our text system
// sets up its own (the same fonts, unhinted metrics, unrounded glyph positions), made straight
// from Pango and Cairo so that the comparison runs none of our code.
#pragma once

#include <pango/pangocairo.h>

class PangoPeer {
 public:
  explicit PangoPeer(double fontSize) {
    map_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    context_ = pango_font_map_create_context(map_);
    options_ = cairo_font_options_create();
    cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options_);
    pango_context_set_round_glyph_positions(context_, FALSE);
    description_ = pango_font_description_from_string("Lato,DejaVu Sans");
    pango_font_description_set_absolute_size(description_, fontSize * PANGO_SCALE);
  }
  ~PangoPeer() {
    pango_font_description_free(description_);
    cairo_font_options_destroy(options_);
    g_object_unref(context_);
    g_object_unref(map_);
  }
  PangoPeer(const PangoPeer&) = delete;
  PangoPeer& operator=(const PangoPeer&) = delete;

  // A new layout in the peer's font (the caller unrefs it).
  PangoLayout* newLayout() const {
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, description_);
    return layout;
  }

 private:
  PangoFontMap* map_;
  PangoContext* context_;
  cairo_font_options_t* options_;
  PangoFontDescription* description_;
};
