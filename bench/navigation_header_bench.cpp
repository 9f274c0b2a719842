// The navigation header layout evaluated at every height from 76 to 152 points in 1-point steps, as
// a growing header does while it follows a scroll, with two left and two right bar items (an image
// and a text button on each side) and a title, against measuring the same title (at the height's
// font) and the same button texts once per height with the text measurer.
//
// Prints "ratio: header-layout-vs-measure <layout / measuring>", the median of alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/base/image.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/text/label.h"
#include "platform/ui/text/text_measure.h"
#include "uikit/Navigation/ZANNavigationHeaderLayout.h"

namespace {

using platform::ui::Rect;

constexpr double kMinimumHeight = 76;
constexpr double kMaximumHeight = 152;
constexpr const char* kTitle = "Shared notes";

platform::ui::UiImage icon() {
  std::vector<std::uint8_t> pixels(24 * 24 * 4, 255);
  auto bitmap = platform::Image::fromPremultipliedRGBA({24, 24}, std::move(pixels)).value();
  return platform::ui::UiImage(std::make_shared<const platform::Image>(std::move(bitmap)));
}

// What a header view holds across its layout passes: style, title label and the items' buttons.
struct Header {
  Header() {
    style->setHeaderMaximumHeight(kMaximumHeight);
    style->setHeaderTitleBehavior(1);
    title->setText(kTitle);
    title->setFont(style->headerTitleMinimumFont());
    for (const char* text : {"Edit", "Save"}) {
      auto button = ZANNavigationBarButton::make();
      button->setTitle(text, platform::ui::kControlStateNormal);
      textButtons.push_back(button);
    }
    for (int i = 0; i < 2; ++i) {
      auto button = ZANNavigationBarButton::make();
      button->setImage(icon(), platform::ui::kControlStateNormal);
      imageButtons.push_back(button);
    }
  }
  std::shared_ptr<ZANNavigationStyle> style = ZANNavigationStyle::defaultStyle();
  std::shared_ptr<platform::ui::Label> title = std::make_shared<platform::ui::Label>();
  std::vector<std::shared_ptr<ZANNavigationBarButton>> textButtons;
  std::vector<std::shared_ptr<ZANNavigationBarButton>> imageButtons;
};

Header& header() {
  static Header shared;
  return shared;
}

void headerLayout(benchmark::State& state) {
  Header& h = header();
  const ZANNavigationHeaderLayout::Views left{h.imageButtons[0], h.textButtons[0]};
  const ZANNavigationHeaderLayout::Views right{h.imageButtons[1], h.textButtons[1]};
  for (auto _ : state) {
    for (double height = kMinimumHeight; height <= kMaximumHeight; height += 1) {
      ZANNavigationHeaderLayout layout;  // one per pass, as the header view makes it
      layout.setNavigationStyle(h.style);
      layout.setLeftBarViews(left);
      layout.setRightBarViews(right);
      layout.setTitleLabel(h.title);
      layout.evaluateWithBounds(Rect{0, 0, 375, height});
      benchmark::DoNotOptimize(layout.titleFrame());
    }
  }
}

void measureTexts(benchmark::State& state) {
  Header& h = header();
  const auto& minimum = h.style->headerTitleMinimumFont();
  const auto& maximum = h.style->headerTitleMaximumFont();
  const auto buttonFont = h.textButtons[0]->titleLabel()->font();
  const std::string edit = *h.textButtons[0]->currentTitle();
  const std::string save = *h.textButtons[1]->currentTitle();
  for (auto _ : state) {
    for (double height = kMinimumHeight; height <= kMaximumHeight; height += 1) {
      const double fraction = (height - kMinimumHeight) / (kMaximumHeight - kMinimumHeight);
      const double size = ZANNavigationHeaderLayout::tweenFrom(minimum.pointSize(), maximum.pointSize(), fraction);
      benchmark::DoNotOptimize(platform::ui::sizeOfText(kTitle, minimum.withSize(size)));
      benchmark::DoNotOptimize(platform::ui::sizeOfText(edit, buttonFont));
      benchmark::DoNotOptimize(platform::ui::sizeOfText(save, buttonFont));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The kit's resources (the Solvane faces) drawn into the bundle beside the program.
  ::setenv("VELL_MAIN_BUNDLE", VELL_KIT_BENCH_BUNDLE, 1);
  benchmark::Initialize(&argc, argv);
  platform::ui::AnimationClock::shared().useManualTime(1000);
  header();  // made outside the timing
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "layout").c_str(), headerLayout)->Unit(benchmark::kMillisecond)->MinTime(0.2);
    benchmark::RegisterBenchmark(roundName(round, "measure").c_str(), measureTexts)->Unit(benchmark::kMillisecond)->MinTime(0.2);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::pair<std::string, std::string>> rounds;
  for (const auto& [ours, peer] : roundPairs(kRounds, "layout", "measure"))
    rounds.emplace_back(ours + "/min_time:0.200", peer + "/min_time:0.200");
  reporter.printMedianRatio("header-layout-vs-measure", rounds);
  benchmark::Shutdown();
  return 0;
}
