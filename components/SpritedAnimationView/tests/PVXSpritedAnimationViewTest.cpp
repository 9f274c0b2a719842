#include "components/SpritedAnimationView/PVXSpritedAnimationView.h"

#include <gtest/gtest.h>

#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/animation/layer_animations.h"

using platform::ui::AnimationClock;
using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::UiImage;

namespace {

// A sheet of `width` × `height` points, opaque black in its top half, transparent below.
UiImage sheet(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width; ++x) pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = 255;
  auto image = platform::Image::fromPremultipliedRGBA({width, height}, std::move(pixels)).value();
  return UiImage(std::make_shared<const platform::Image>(std::move(image)));
}

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override { clock().useManualTime(1000); }
  void TearDown() override {
    clock().advance(0);
    clock().useRealTime();
  }
  static AnimationClock& clock() { return AnimationClock::shared(); }
  static Rect shownFrame(const PVXSpritedAnimationView& view) {
    return platform::ui::layerValueAs<Rect>(view.spriteLayer()->presentationValue("contentsRect")).value();
  }
};

TEST_F(SpriteTest, FramesAreTheWholeSquaresOfTheSheet) {
  struct Case {
    int width, height;
    std::int64_t frames;
    double fraction;
  };
  const Case cases[] = {
      {24, 240, 10, 0.10000000149011612},  // the single-precision tenth
      {24, 250, 10, 0.10000000149011612},  // the last 10 points are never shown
      {24, 24, 1, 1},
      {24, 72, 3, static_cast<double>(1.0f / 3.0f)},
      {30, 20, 0, 1},  // wider than tall: refused
  };
  for (const auto& c : cases) {
    PVXSpritedAnimationView view(sheet(c.width, c.height));
    EXPECT_EQ(view.numberOfFrames(), c.frames) << c.width << "x" << c.height;
    EXPECT_EQ(view.singleFrameWidthInPercent(), c.fraction) << c.width << "x" << c.height;
    if (c.frames > 0) {
      EXPECT_EQ(view.spriteLayer()->contentsRect(), (Rect{0, 0, 1, c.fraction}));
      EXPECT_EQ(view.spriteLayer()->bounds(), (Rect{0, 0, double(c.width), double(c.width)}));
    } else {
      EXPECT_EQ(view.spriteLayer()->contents(), nullptr);
    }
  }
}

TEST_F(SpriteTest, ASheetWithoutFramesCompletesARunAtOnceWithoutAnimating) {
  PVXSpritedAnimationView view(sheet(30, 20));
  int completions = 0;
  view.startAnimatingWithCompletion([&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(view.isAnimating());
}

TEST_F(SpriteTest, ASingleRunStepsThroughTheFramesAndHoldsTheLast) {
  PVXSpritedAnimationView view(sheet(24, 240));
  int completions = 0;
  view.startAnimatingWithCompletion([&] { ++completions; });
  clock().advance(0.5 / 60);
  EXPECT_NEAR(shownFrame(view).minY(), 0, 1e-9);
  clock().advance(3.0 / 60);
  EXPECT_NEAR(shownFrame(view).minY(), 0.3, 1e-6);  // frame 3, no blending between frames
  EXPECT_EQ(completions, 0);
  clock().advance(6.5 / 60);  // 10 / 60 s in all
  EXPECT_EQ(completions, 1);
  EXPECT_NEAR(shownFrame(view).minY(), 0.9, 1e-6);
  EXPECT_TRUE(view.isAnimating());  // the finished run stays attached
  view.stop();
  EXPECT_FALSE(view.isAnimating());
  clock().advance(0);
  EXPECT_EQ(completions, 1);
}

TEST_F(SpriteTest, RepeatedRunsEndOnTheLayersOwnFrameAndEndlessRunsStopOnlyWhenAsked) {
  PVXSpritedAnimationView view(sheet(24, 240));
  view.setAnimationRepeatCount(3);
  int completions = 0;
  view.startAnimatingWithCompletion([&] { ++completions; });
  clock().advance(25.5 / 60);  // frame 5 of the third run
  EXPECT_NEAR(shownFrame(view).minY(), 0.5, 1e-6);
  EXPECT_EQ(completions, 0);
  clock().advance(5.0 / 60);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(shownFrame(view).minY(), 0);

  view.setAnimationRepeatCount(0);
  view.startAnimatingWithCompletion([&] { ++completions; });
  clock().advance(100);
  EXPECT_TRUE(view.isAnimating());
  EXPECT_EQ(completions, 1);
  view.stop();
  clock().advance(0);
  EXPECT_EQ(completions, 2);  // a run cut short completes too
}

TEST_F(SpriteTest, ANewSheetCutsTheRunShortAndItsCompletionRuns) {
  PVXSpritedAnimationView view(sheet(24, 240));
  bool completed = false;
  view.startAnimatingWithCompletion([&] { completed = true; });
  clock().advance(2.0 / 60);
  view.setSpriteSheetImage(sheet(24, 48));
  clock().advance(0);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(view.numberOfFrames(), 2);
}

TEST_F(SpriteTest, ATintKeepsTheSheetsAlphaInTheTintsColourAndTheSameTintTintsOnce) {
  PVXSpritedAnimationView view(sheet(4, 8));
  view.setTintColor(Color{1, 0, 0, 1});
  auto tinted = view.spriteSheetImage()->bitmap();
  EXPECT_EQ(tinted->pixelAt(1, 1), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(tinted->pixelAt(1, 6)[3], 0);
  EXPECT_EQ(view.spriteLayer()->contents(), tinted);

  view.setTintColor(Color{1, 0, 0, 1});
  EXPECT_EQ(view.spriteSheetImage()->bitmap(), tinted);  // not tinted again
  view.setTintColor(std::nullopt);
  EXPECT_EQ(view.spriteSheetImage()->bitmap(), tinted);  // no colour keeps the last tint

  view.setTintColor(Color{0, 0, 1, 1});
  EXPECT_EQ(view.spriteSheetImage()->bitmap()->pixelAt(1, 1), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(view.spriteSheetImage()->bitmap()->pixelAt(1, 6)[3], 0);
}

TEST_F(SpriteTest, ClearingTheSheetKeepsWhatTheLayerShows) {
  PVXSpritedAnimationView view(sheet(24, 240));
  auto shown = view.spriteLayer()->contents();
  view.setSpriteSheetImage(std::nullopt);
  EXPECT_FALSE(view.spriteSheetImage());
  EXPECT_EQ(view.spriteLayer()->contents(), shown);
  EXPECT_EQ(view.numberOfFrames(), 10);
}

TEST_F(SpriteTest, SeekingShowsTheFirstOrTheLastBand) {
  PVXSpritedAnimationView view(sheet(24, 96));
  view.seekToEnd();
  EXPECT_EQ(view.spriteLayer()->contentsRect(), (Rect{0, 0.75, 1, 0.25}));
  view.seekToBeginning();
  EXPECT_EQ(view.spriteLayer()->contentsRect(), (Rect{0, 0, 1, 0.25}));
}

}  // namespace
