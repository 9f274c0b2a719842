// Laying out a 128 KB title of one unbroken word, wrapped to the share sheet's width, against the
// same 128 KB with a space after every seventh letter (words Pango breaks between). Both through
// our measurer, in the share sheet's bold title font; the two run in alternating rounds.
//
//   ratio: text-long-word   the word's time over the spaced text's (work that grows with the
//                           length alone gives about 1; a word measured again on every line gives
//                           hundreds)
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "platform/ui/text/text_measure.h"

namespace {

namespace ui = platform::ui;

constexpr std::size_t kLength = 128 * 1024;
constexpr double kWidth = 343;

std::string letters(bool spaced) {
  std::string text;
  text.reserve(kLength);
  for (std::size_t i = 0; i < kLength; ++i) text += spaced && i % 8 == 7 ? ' ' : static_cast<char>('a' + (i * 7) % 26);
  return text;
}

void layOut(benchmark::State& state, const std::string& text) {
  ui::TextAttributes attributes;
  attributes.font = ui::Font::boldSystemFont(14);
  const ui::AttributedString attributed(text, attributes);
  ui::TextLayoutOptions options;
  options.width = kWidth;
  for (auto _ : state) benchmark::DoNotOptimize(ui::measureText(attributed, options).lineCount);
}

}  // namespace

int main(int argc, char** argv) {
  if (!initializeWithMedianOfFive(argc, argv)) return 1;
  const std::string word = letters(false);
  const std::string spaced = letters(true);
  runAlternatingRoundsAndPrintRatio(
      "text-long-word", "long-word", [&](benchmark::State& state) { layOut(state, word); }, "spaced-words",
      [&](benchmark::State& state) { layOut(state, spaced); });
  benchmark::Shutdown();
  return 0;
}
