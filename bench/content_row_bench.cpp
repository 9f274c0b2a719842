// The class heights of 1 000 mixed content rows (text, section header, wrapped text, weighted
// value, checkbox, error) at widths 320 and 768, against measuring the same texts in the same
// faces and sizes at the same text widths through Pango directly, a fresh layout per text as a
// row's measuring makes one.
//
// Prints "ratio: content-row-height <rows / Pango>", the median of alternating rounds.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/pango_peer.h"
#include "bench/ratio_reporter.h"
#include "uikit/ContentViews/ZANCheckboxContentView.h"
#include "uikit/ContentViews/ZANErrorContentView.h"
#include "uikit/ContentViews/ZANSectionHeaderContentView.h"
#include "uikit/ContentViews/ZANWeightedValueContentView.h"
#include "uikit/ContentViews/ZANWrappedTextContentView.h"

namespace {

constexpr int kRows = 1000;
constexpr double kWidths[] = {320, 768};
// The rows' padding (15 on every side off a tablet) and the checkbox's room (box and margin).
constexpr double kPadding = 30;
constexpr double kCheckbox = 34;

// What the peer measures of one row: each text in its face at its share of the text width.
struct PeerText {
  std::string text;
  int weight;     // Pango weight: 400 regular, 500 medium
  double size;    // points
  double share;   // of the text width
  double offset;  // taken off the text width first
};

struct Rows {
  std::vector<std::shared_ptr<ZANContentViewObject>> objects;
  std::vector<std::vector<PeerText>> texts;
};

Rows makeRows() {
  const char* words[] = {"Shopping list", "Trip to Lisbon", "Quarterly report draft", "Ideas for the garden",
                         "Books to read this summer", "Meeting notes", "Recipes", "Call the plumber"};
  Rows rows;
  for (int i = 0; i < kRows; ++i) {
    const std::string title = std::string(words[i % 8]) + " " + std::to_string(i);
    const std::string detail = std::string("Edited ") + std::to_string(i % 60) + " minutes ago by " + words[(i + 3) % 8];
    switch (i % 6) {
      case 0:
        rows.objects.push_back(ZANTextContentViewObject::objectWithTitleSubtitle(title, detail, 0));
        rows.texts.push_back({{title, 500, 14, 1, 0}, {detail, 400, 14, 1, 0}});
        break;
      case 1:
        rows.objects.push_back(
            ZANTextContentViewObject::objectWithTitle<ZANSectionHeaderContentViewObject>(title, 0));
        rows.texts.push_back({{title, 500, 14, 1, 0}});
        break;
      case 2: {
        const std::string longer = title + ": " + detail + ", with a few more words to wrap over lines";
        rows.objects.push_back(
            ZANTextContentViewObject::objectWithTitleSubtitle<ZANWrappedTextContentViewObject>(longer, detail, 0));
        rows.texts.push_back({{longer, 500, 14, 1, 0}, {detail, 400, 14, 1, 0}});
        break;
      }
      case 3:
        rows.objects.push_back(ZANTextContentViewObject::objectWithTitleSubtitle<ZANWeightedValueContentViewObject>(
            title, std::to_string(i) + " MB", 0));
        rows.texts.push_back({{title, 500, 14, 0.5, 0}, {std::to_string(i) + " MB", 400, 14, 0.5, 0}});
        break;
      case 4:
        rows.objects.push_back(ZANCheckboxContentViewObject::objectWithTextDetailText(title, detail, i % 2 == 0, i));
        rows.texts.push_back({{title, 500, 14, 1, kCheckbox}, {detail, 400, 14, 1, kCheckbox}});
        break;
      default:
        rows.objects.push_back(ZANErrorContentViewObject::objectWithTitle(title, detail));
        rows.texts.push_back({{title, 500, 14, 1, 0}, {detail, 400, 14, 1, 0}});
        break;
    }
  }
  return rows;
}

const Rows& rows() {
  static const Rows all = makeRows();
  return all;
}

void classHeights(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (double width : kWidths)
      for (const auto& object : rows().objects) total += object->contentViewClass().heightForObject(*object, width).value_or(0);
    benchmark::DoNotOptimize(total);
  }
}

void pangoHeights(benchmark::State& state) {
  PangoPeer peer(14);
  std::vector<PangoFontDescription*> faces;
  const auto face = [&](int weight, double size) {
    PangoFontDescription* description = pango_font_description_from_string("Lato");
    pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    faces.push_back(description);
    return description;
  };
  PangoFontDescription* regular = face(400, 14);
  PangoFontDescription* medium = face(500, 14);
  for (auto _ : state) {
    double total = 0;
    for (double width : kWidths) {
      for (const auto& texts : rows().texts) {
        for (const PeerText& text : texts) {
          PangoLayout* layout = peer.newLayout();
          pango_layout_set_font_description(layout, text.weight == 500 ? medium : regular);
          pango_layout_set_text(layout, text.text.data(), static_cast<int>(text.text.size()));
          pango_layout_set_width(layout, static_cast<int>((width - kPadding - text.offset) * text.share * PANGO_SCALE));
          pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
          PangoRectangle logical;
          pango_layout_get_extents(layout, nullptr, &logical);
          total += logical.height;
          g_object_unref(layout);
        }
      }
    }
    benchmark::DoNotOptimize(total);
  }
  for (PangoFontDescription* description : faces) pango_font_description_free(description);
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces, the error image) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  rows();  // made outside the timing
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "rows").c_str(), classHeights)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark(roundName(round, "pango").c_str(), pangoHeights)->Unit(benchmark::kMillisecond)->Iterations(5);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [ours, peer] : roundPairs(kRounds, "rows", "pango"))
    rounds.emplace_back(ours + "/iterations:5", peer + "/iterations:5");
  reporter.printMedianRatio("content-row-height", rounds);
  benchmark::Shutdown();
  return 0;
}
