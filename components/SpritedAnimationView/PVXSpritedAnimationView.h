// A short frame animation from a sprite sheet: one image holding square frames stacked from top
// to bottom, each as wide as the sheet. The view shows one frame at a time by moving the visible
// part of its sprite layer's contents, optionally re-coloured with a tint colour, at a fixed frame
// rate, once, a given number of times or without end, and reports the end of a run.
//
// A sheet wider than it is tall holds no frame: the view takes no frames from it, shows nothing
// and a run of it completes at once.
//
// Main thread only. The view owns its sprite layer; completions are held until they have run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/view/view.h"

class PVXSpritedAnimationView : public platform::ui::View {
 public:
  using Completion = std::function<void()>;
  // The key the run's animation is added under on the sprite layer.
  static constexpr const char* kSpriteAnimationKey = "spriteAnimate";

  explicit PVXSpritedAnimationView(std::optional<platform::ui::UiImage> spriteSheetImage);
  // No sheet yet, at `frame`.
  explicit PVXSpritedAnimationView(platform::ui::Rect frame);

  // The sheet as shown: already tinted when a tint colour is set. Setting no image clears only the
  // stored sheet; the layer keeps showing the previous one.
  const std::optional<platform::ui::UiImage>& spriteSheetImage() const { return spriteSheetImage_; }
  void setSpriteSheetImage(std::optional<platform::ui::UiImage> image);

  // The view's own colour for the sheet (not the tint inherited through the view tree); none keeps
  // the sheet's own colours. Setting none leaves the last tinted sheet as it is.
  const std::optional<platform::ui::Color>& tintColor() const { return spriteTintColor_; }
  void setTintColor(std::optional<platform::ui::Color> color);

  // Frames per second; the next run uses it.
  std::int64_t frameRate() const { return frameRate_; }
  void setFrameRate(std::int64_t rate) { frameRate_ = rate; }
  // How many runs; 0 repeats until stop(). Only a single run holds its last frame on screen.
  std::int64_t animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(std::int64_t count) { animationRepeatCount_ = count; }
  // Set from the sheet: floor(height / width) frames, each 1 / frames of the sheet's height.
  std::int64_t numberOfFrames() const { return numberOfFrames_; }
  void setNumberOfFrames(std::int64_t frames) { numberOfFrames_ = frames; }
  double singleFrameWidthInPercent() const { return singleFrameWidthInPercent_; }
  void setSingleFrameWidthInPercent(double fraction) { singleFrameWidthInPercent_ = fraction; }

  const std::shared_ptr<platform::ui::Layer>& spriteLayer() const { return spriteLayer_; }
  // While a run's animation is attached: a single run stays attached after it ends, until stop(),
  // a new run or a new sheet.
  bool isAnimating() const;

  // Plays the frames; `completion` runs when the run ends or is cut short (stop, a new run, a new
  // sheet), or at once when the sheet holds no frame.
  void startAnimatingWithCompletion(Completion completion);
  void stop();
  void seekToBeginning();
  void seekToEnd();

  void layoutSubviews() override;

 private:
  // The sheet re-coloured: its alpha, the tint's colour; unchanged without a tint.
  std::optional<platform::ui::UiImage> colorizedSpriteSheet(const std::optional<platform::ui::UiImage>& image) const;
  void updateSpriteAnimationLayer();

  std::shared_ptr<platform::ui::Layer> spriteLayer_;
  std::optional<platform::ui::UiImage> spriteSheetImage_;
  std::optional<platform::ui::Color> spriteTintColor_;
  std::int64_t frameRate_ = 60;
  std::int64_t animationRepeatCount_ = 1;
  std::int64_t numberOfFrames_ = 0;
  double singleFrameWidthInPercent_ = 1.0;
};

// The same view under its other registered name.
class QVASpritedAnimationView : public PVXSpritedAnimationView {
 public:
  using PVXSpritedAnimationView::PVXSpritedAnimationView;
};
