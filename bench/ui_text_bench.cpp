// Measuring 10 000 labels of mixed text (Latin, accented, Hebrew, emoji; one to four lines) at
// varying widths: through our measurer, and through Pango directly with the same fonts, widths
// and unhinted metrics. Each label is a fresh layout, as a label that sizes itself makes one.
//
// Prints "ratio: text-measure <ours / Pango>".
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "bench/pango_peer.h"
#include "bench/ratio_reporter.h"
#include "platform/ui/text/text_measure.h"

namespace {

namespace ui = platform::ui;

constexpr int kLabels = 10000;

struct Label {
  std::string text;
  double width;
};

std::vector<Label> makeLabels() {
  const char* pieces[] = {"Buy milk", "Réunion à 14 h", "שלום עולם", "Call Zoë 📞", "Notes for the trip",
                          "Draft: quarterly report, second pass", "日本語のメモ", "ok"};
  std::vector<Label> labels;
  for (int i = 0; i < kLabels; ++i) {
    std::string text;
    for (int j = 0; j <= i % 5; ++j) {
      if (j) text += ' ';
      text += pieces[(i * 7 + j * 3) % 8];
    }
    labels.push_back({text, 80.0 + (i % 9) * 25});
  }
  return labels;
}

const std::vector<Label>& labels() {
  static const std::vector<Label> all = makeLabels();
  return all;
}

void BM_Ours(benchmark::State& state) {
  ui::TextAttributes attributes;
  attributes.font = ui::Font::systemFont(15);
  for (auto _ : state) {
    double total = 0;
    for (const Label& label : labels()) {
      ui::TextLayoutOptions options;
      options.width = label.width;
      total += ui::measureText(ui::AttributedString(label.text, attributes), options).size.height;
    }
    benchmark::DoNotOptimize(total);
  }
}

void BM_Pango(benchmark::State& state) {
  PangoPeer peer(15);
  for (auto _ : state) {
    double total = 0;
    for (const Label& label : labels()) {
      PangoLayout* layout = peer.newLayout();
      pango_layout_set_text(layout, label.text.data(), static_cast<int>(label.text.size()));
      pango_layout_set_width(layout, static_cast<int>(label.width * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      total += logical.height;
      g_object_unref(layout);
    }
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Pango)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio("text-measure", "BM_Ours/repeats:3", "BM_Pango/repeats:3");
  benchmark::Shutdown();
  return 0;
}
