// Rendering one window to a picture: 375 x 667 points at scale 2 holding 200 views (coloured
// rectangles, bordered rounded rectangles and one-line labels in a grid) through our view tree and
// picture painter, against Cairo and Pango drawing the same rectangles and texts straight into a
// surface of the same size.
//
// Prints "ratio: ui-render-window <ours / Cairo>".
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/pango_peer.h"
#include "bench/ratio_reporter.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/text/label.h"
#include "platform/ui/window/window.h"

namespace {

namespace ui = platform::ui;

constexpr double kWidth = 375, kHeight = 667, kScale = 2;
constexpr int kColumns = 10, kRows = 20;
constexpr double kFontSize = 11, kCornerRadius = 6, kBorderWidth = 1.5;

enum class Kind { Coloured, Bordered, Label };

struct Item {
  Kind kind;
  ui::Rect frame;
  ui::Color color;
  std::string text;
};

std::vector<Item> makeItems() {
  std::vector<Item> items;
  // Each grid cell is 375 / 10 = 37.5 by 667 / 20 = 33.35 points, and each frame is inset 2 on
  // every side. For example, item 13 (column 3, row 1) gets x 114.5, y 35.35 and a size of 33.5 by
  // 29.35.
  double cellWidth = kWidth / kColumns, cellHeight = kHeight / kRows;
  for (int i = 0; i < kColumns * kRows; ++i) {
    double x = (i % kColumns) * cellWidth, y = (i / kColumns) * cellHeight;
    ui::Rect frame{x + 2, y + 2, cellWidth - 4, cellHeight - 4};
    // Each channel is an index product modulo 255, scaled into 0..1. For i = 10 the red channel is
    // 370 % 255 = 115, so 115 / 255.
    ui::Color color = ui::Color::rgba((i * 37 % 255) / 255.0, (i * 91 % 255) / 255.0, (i * 53 % 255) / 255.0);
    // The kind cycles with the index modulo 3 (0 coloured, 1 bordered, 2 label, 3 coloured again),
    // so the 200 items split about evenly between the kinds. Each text is "N" followed by the
    // index, as in "N42".
    items.push_back({static_cast<Kind>(i % 3), frame, color, "N" + std::to_string(i)});
  }
  return items;
}

// The items are built on the first call and kept in a function-local static, so both benchmarks
// draw the very same items and later calls only return the reference.
const std::vector<Item>& items() {
  static const std::vector<Item> all = makeItems();
  return all;
}

std::shared_ptr<ui::Window> makeWindow() {
  auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, kWidth, kHeight});
  window->setBackgroundColor(ui::Color::white(1));
  window->setHidden(false);  // windows start hidden
  for (const Item& item : items()) {
    switch (item.kind) {
      case Kind::Coloured: {
        auto view = std::make_shared<ui::View>(item.frame);
        view->setBackgroundColor(item.color);
        window->addSubview(view);
        break;
      }
      case Kind::Bordered: {
        auto view = std::make_shared<ui::View>(item.frame);
        view->setBackgroundColor(item.color);
        // The rounded corners and the border belong to the view's layer; the Cairo side draws the
        // same result as a rounded fill followed by a stroke.
        view->layer()->setCornerRadius(kCornerRadius);
        view->layer()->setBorderWidth(kBorderWidth);
        view->layer()->setBorderColor(ui::Color::black());
        window->addSubview(view);
        break;
      }
      case Kind::Label: {
        auto label = std::make_shared<ui::Label>(item.frame);
        label->setFont(ui::Font::systemFont(kFontSize));
        label->setTextColor(item.color);
        label->setText(item.text);
        window->addSubview(label);
        break;
      }
    }
  }
  return window;
}

// The window is built once, before timing, so each iteration only renders the whole view tree into
// a new picture at scale 2. A failed picture marks the run with an error instead of giving it a
// plain time.
void BM_Ours(benchmark::State& state) {
  auto window = makeWindow();
  for (auto _ : state) {
    auto picture = ui::pictureOfView(*window, kScale);
    if (!picture.ok()) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture);
  }
}

// The path goes clockwise from the top-right corner as four quarter arcs in Cairo's y-down angles.
// Each arc joins the end of the one before with a straight edge, and close_path adds the last
// edge.
void roundedRect(cairo_t* cr, const ui::Rect& r, double radius) {
  double x = r.minX(), y = r.minY(), w = r.width(), h = r.height();
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void BM_Cairo(benchmark::State& state) {
  PangoPeer peer(kFontSize);
  // Pixel size is points times scale: 750 by 1334.
  int pixelWidth = static_cast<int>(kWidth * kScale), pixelHeight = static_cast<int>(kHeight * kScale);
  for (auto _ : state) {
    // A fresh surface and context are made every iteration, just as ours makes a new picture each
    // time.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_t* cr = cairo_create(surface);
    // Scaling the context lets every drawing call use the items' point coordinates unchanged.
    cairo_scale(cr, kScale, kScale);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Item& item : items()) {
      const ui::Rect& r = item.frame;
      const ui::Color& c = item.color;
      switch (item.kind) {
        case Kind::Coloured:
          cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
          cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
          cairo_fill(cr);
          break;
        case Kind::Bordered:
          roundedRect(cr, r, kCornerRadius);
          cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
          cairo_fill(cr);
          // A stroke is centred on its path, so the path is inset by half the border width and its
          // radius cut by the same amount. With a 1.5-point border that is an inset of 0.75 and a
          // radius of 5.25, which keeps the whole border inside the frame.
          roundedRect(cr, r.insetBy(kBorderWidth / 2, kBorderWidth / 2), kCornerRadius - kBorderWidth / 2);
          cairo_set_line_width(cr, kBorderWidth);
          cairo_set_source_rgb(cr, 0, 0, 0);
          cairo_stroke(cr);
          break;
        case Kind::Label: {
          PangoLayout* layout = peer.newLayout();
          pango_layout_set_text(layout, item.text.data(), static_cast<int>(item.text.size()));
          // Pango measures widths in Pango units, so points are multiplied by PANGO_SCALE. With
          // end ellipsizing, a text wider than the frame is cut short with an ellipsis.
          pango_layout_set_width(layout, static_cast<int>(r.width() * PANGO_SCALE));
          pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
          PangoRectangle logical;
          // The logical height centres the line vertically, (frame height − text height) / 2 from
          // the top. The offset is clamped at 0, so a text taller than its frame starts at the
          // frame's top.
          pango_layout_get_extents(layout, nullptr, &logical);
          double height = logical.height / double(PANGO_SCALE);
          // Save and restore keep the clip to this label alone, so the items after it draw
          // unclipped.
          cairo_save(cr);
          cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
          cairo_clip(cr);
          cairo_move_to(cr, r.minX(), r.minY() + std::max(0.0, (r.height() - height) / 2));
          cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
          pango_cairo_show_layout(cr, layout);
          cairo_restore(cr);
          g_object_unref(layout);
          break;
        }
      }
    }
    // The context is destroyed and the surface flushed before its data is read, and the data
    // pointer goes to DoNotOptimize so the drawing counts as used.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
}

// A loaded machine makes one run say little: ours and the peer run in turns, several rounds, and
// the printed figure is the median of the per-round ratios.
constexpr int kRounds = 7;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Each round registers ours and then Cairo, so the two alternate. The pairs given to
  // printMedianRatio are built from the same round count and side names.
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "Ours").c_str(), BM_Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(roundName(round, "Cairo").c_str(), BM_Cairo)->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printMedianRatio("ui-render-window", roundPairs(kRounds, "Ours", "Cairo"));
  return 0;
}
