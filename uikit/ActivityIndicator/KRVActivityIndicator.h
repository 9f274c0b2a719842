// The kit's circular activity indicator: a coloured arc on a circle. Indeterminate, the arc spins
// without end while it grows to three quarters of the circle and shrinks back to a dot, once per
// rotation cycle; determinate, it fills clockwise from the top to show a fraction. Switching modes
// while it runs waits for the current step to end, then carries the arc to where the other mode
// needs it. Without a colour group the arc takes the next of four brand colours after every
// rotation cycle. A faint track circle can be shown under the arc.
//
// All motion is layer animations added in one transaction per step (rotation cycle, transition,
// progress step); no code runs per frame, and each step's completion starts the next.
//
// Main thread only. The indicator owns its layers and holds its delegate weakly; a step's
// completion holds the indicator until it has run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/notification_center.h"
#include "platform/ui/layer/shape_layer.h"
#include "platform/ui/view/view.h"
#include "uikit/Core/KRVColorGroup.h"

class KRVActivityIndicator;

class KRVActivityIndicatorDelegate {
 public:
  virtual ~KRVActivityIndicatorDelegate() = default;
  // The indicator has stopped: after its fade-out, or at once for an immediate stop.
  virtual void loadingAnimationFinished(KRVActivityIndicator& indicator) = 0;
};

using KRVActivityIndicatorMode = std::int64_t;
inline constexpr KRVActivityIndicatorMode KRVActivityIndicatorModeIndeterminate = 0;
inline constexpr KRVActivityIndicatorMode KRVActivityIndicatorModeDeterminate = 1;

class KRVActivityIndicator : public platform::ui::View {
 public:
  using Color = platform::ui::Color;

  explicit KRVActivityIndicator(platform::ui::Rect frame = {},
                                std::weak_ptr<KRVActivityIndicatorDelegate> delegate = {});
  ~KRVActivityIndicator() override;

  static double defaultHeight() { return 24; }
  // Whether the program runs as an app extension (its executable inside an ".appex/" bundle);
  // extensions never go to the background, so they do not watch for it.
  static bool isExtension();

  std::shared_ptr<KRVActivityIndicatorDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRVActivityIndicatorDelegate> delegate) { delegate_ = std::move(delegate); }

  // The caller's wish to animate, whatever the window and background state. Setting it directly
  // starts and stops nothing.
  bool isAnimating() const { return animating_; }
  void setAnimating(bool animating) { animating_ = animating; }
  void startAnimating();
  // Fades the arc out over 0.1 s, then tells the delegate; starting again within the fade cancels it.
  void stopAnimating();
  void stopAnimatingImmediately();

  double spinnerRadius() const { return spinnerRadius_; }
  // Clamped to 8..72.
  void setSpinnerRadius(double radius);
  double strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(double width);
  // None: the four-colour cycle.
  const std::shared_ptr<const KRVColorGroup>& strokeColorGroup() const { return strokeColorGroup_; }
  void setStrokeColorGroup(std::shared_ptr<const KRVColorGroup> group);
  std::int64_t cycleStart() const { return cycleStart_; }
  void setCycleStart(std::int64_t cycle) { cycleStart_ = cycle; }
  std::uint64_t polychromeColorCount() const { return polychromeColorCount_; }
  void setPolychromeColorCount(std::uint64_t count) { polychromeColorCount_ = count; }
  bool showTrack() const { return showTrack_; }
  void setShowTrack(bool show);
  // The determinate fraction, clamped to 0..1.
  double progress() const { return progress_; }
  void setProgress(double progress);
  KRVActivityIndicatorMode indicatorMode() const { return indicatorMode_; }
  void setIndicatorMode(KRVActivityIndicatorMode mode);

  // The current rotation cycle, 0..4 while spinning.
  std::int64_t cycleCount() const { return cycleCount_; }
  // Blue, red, yellow and green at their regular tone.
  const std::array<Color, 4>& polyColors() const { return polyColors_; }
  const std::shared_ptr<platform::ui::Layer>& outerRotationLayer() const { return outerRotationLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& strokeLayer() const { return strokeLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& trackLayer() const { return trackLayer_; }
  // The fraction of the circle that one stroke width covers.
  double minStrokeDifference() const { return minStrokeDifference_; }

  // The arc in `color`, the track in the same colour at alpha 0.3.
  void setStrokeColor(const Color& color);
  // Back to the first colour: the group's regular tone, else the first of polyColors().
  void resetStrokeColor();

  void layoutSubviews() override;
  void willMoveToWindow(const std::shared_ptr<platform::ui::Window>& newWindow) override;

 private:
  // The steps; each does nothing while another is in progress.
  enum Step : std::int64_t { kRotationCycle = 0, kTransitionToDeterminate = 1, kProgress = 2, kTransitionToIndeterminate = 3 };

  void updateStrokePath();
  void updatePolychromeStrokeColor();
  void actuallyStartAnimating();
  void actuallyStopAnimating();
  void removeAnimations();
  void controlAnimatingOnForegroundChange(bool enteredBackground);

  // Opens the step's transaction, lets `add` add its animations, commits, and marks it in progress.
  template <class Add>
  void runStep(Step step, const Add& add);
  void addStrokeRotationCycle();
  void addProgressAnimation();
  void addProgressAnimationIfRequired();
  void addTransitionToDeterminateCycle();
  void addTransitionToIndeterminateCycle();
  void strokeRotationCycleFinished();

  std::weak_ptr<KRVActivityIndicatorDelegate> delegate_;
  std::shared_ptr<const KRVColorGroup> strokeColorGroup_;
  std::array<Color, 4> polyColors_;
  std::shared_ptr<platform::ui::Layer> outerRotationLayer_;
  std::shared_ptr<platform::ui::ShapeLayer> strokeLayer_;
  std::shared_ptr<platform::ui::ShapeLayer> trackLayer_;
  std::vector<platform::NotificationCenter::ObserverToken> observers_;
  double spinnerRadius_ = 12;
  double strokeWidth_ = 2;
  double progress_ = 0;
  double minStrokeDifference_ = 0;
  double currentProgress_ = 0;
  double lastProgress_ = 0;
  std::int64_t cycleStart_ = 0;
  std::int64_t cycleCount_ = 0;
  std::uint64_t polychromeColorCount_ = 0;
  KRVActivityIndicatorMode indicatorMode_ = KRVActivityIndicatorModeIndeterminate;
  std::int64_t lastCompletedStep_ = kRotationCycle;
  bool animating_ = false;
  bool showTrack_ = false;
  bool animatingOut_ = false;
  bool animationsAdded_ = false;
  bool animationInProgress_ = false;
  bool backgrounded_ = false;
};
