// Binds an ink recogniser on any touchable view to an ink view: a touch spreads ink where it came
// down (at once, or 0.1 s later with delayResponseToTouch, so that a touch that turns into a scroll
// shows none), lifting evaporates it, and a cancel or drag-out condenses it into the finger. The
// delegate may choose the ink view per touch, place the default one, or turn touches off.
//
// Main thread only. The controller owns its recogniser and ink views, and holds the touchable view
// and its delegate weakly; a delayed start holds the controller until it runs. When the controller
// goes, its recogniser leaves the view.
#pragma once

#include <memory>
#include <optional>

#include "uikit/Core/Ink/KRVInkGestureRecognizer.h"
#include "uikit/Core/Ink/KRVInkView.h"

class KRVInkTouchController;

// Every method is optional; the defaults stand for "not implemented".
class KRVInkTouchControllerDelegate {
 public:
  virtual ~KRVInkTouchControllerDelegate() = default;
  // Places the default ink view into the touchable view; false when not implemented (the ink view
  // then becomes the view's top subview).
  virtual bool inkTouchControllerInsertInkView(KRVInkTouchController&, const std::shared_ptr<KRVInkView>&,
                                               platform::ui::View&) {
    return false;
  }
  // Whether the delegate chooses the ink view per touch (the next method); when it does not, the
  // default ink view answers every touch.
  virtual bool respondsToInkViewAtTouchLocation() const { return false; }
  // The ink view that answers a touch at a point of the base view, or null to refuse the touch.
  virtual std::shared_ptr<KRVInkView> inkTouchControllerInkViewAtTouchLocation(KRVInkTouchController&,
                                                                               platform::ui::Point) {
    return nullptr;
  }
  // Whether touches are followed at all (nothing: yes).
  virtual std::optional<bool> shouldInkTouchControllerProcessInkTouches(KRVInkTouchController&) { return std::nullopt; }
  // Told after a ripple started, with the touch point in the base view.
  virtual void inkTouchControllerDidProcessInkView(KRVInkTouchController&, KRVInkView&, platform::ui::Point) {}
};

class KRVInkTouchController : public platform::ui::GestureRecognizerDelegate,
                              public std::enable_shared_from_this<KRVInkTouchController> {
  struct Passkey {};

 public:
  using Delegate = KRVInkTouchControllerDelegate;

  static std::shared_ptr<KRVInkTouchController> make(const std::shared_ptr<platform::ui::View>& view,
                                                     std::optional<platform::ui::Color> inkColor,
                                                     const std::shared_ptr<Delegate>& delegate);
  static std::shared_ptr<KRVInkTouchController> make(const std::shared_ptr<platform::ui::View>& view,
                                                     const KRVColorGroup& backgroundColorGroup,
                                                     const std::shared_ptr<Delegate>& delegate);
  static std::shared_ptr<KRVInkTouchController> make(const std::shared_ptr<platform::ui::View>& view,
                                                     const std::shared_ptr<Delegate>& delegate) {
    return make(view, std::nullopt, delegate);
  }

  KRVInkTouchController(Passkey, const std::shared_ptr<platform::ui::View>& view,
                        std::optional<platform::ui::Color> inkColor, const std::shared_ptr<Delegate>& delegate);
  ~KRVInkTouchController() override;

  // Evaporates the current ink view's ripple.
  void cancelInkTouchProcessing();

  bool delayResponseToTouch() const { return delayResponseToTouch_; }
  void setDelayResponseToTouch(bool delay) { delayResponseToTouch_ = delay; }
  // From touch-down until the touch's ripple started or the touch moved, ended or was cancelled.
  bool shouldRespondToTouch() const { return shouldRespondToTouch_; }
  const std::shared_ptr<KRVInkView>& inkView() const { return inkView_; }
  const std::shared_ptr<KRVInkView>& defaultInkView() const { return defaultInkView_; }
  std::shared_ptr<platform::ui::View> baseView() const { return baseView_.lock(); }
  std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<KRVInkGestureRecognizer>& gestureRecognizer() const { return gestureRecognizer_; }

  std::optional<bool> gestureRecognizerShouldBegin(platform::ui::GestureRecognizer&) override;
  std::optional<bool> shouldRecognizeSimultaneouslyWith(platform::ui::GestureRecognizer&,
                                                        platform::ui::GestureRecognizer&) override {
    return true;
  }

 private:
  void setUp(const std::shared_ptr<platform::ui::View>& view);
  void handleInkGesture(platform::ui::GestureRecognizer& recognizer);
  // Runs `start` on the main queue after `delay` seconds of the animation clock (0: at once).
  void scheduleStart(double delay, std::function<void()> start);
  void spreadInkFromPoint(platform::ui::Point point, platform::ui::Point touchLocation);

  bool delayResponseToTouch_ = false;
  bool shouldRespondToTouch_ = false;
  std::shared_ptr<KRVInkGestureRecognizer> gestureRecognizer_;
  std::shared_ptr<KRVInkView> inkView_;
  std::weak_ptr<platform::ui::View> baseView_;
  std::weak_ptr<Delegate> delegate_;
  std::shared_ptr<KRVInkView> defaultInkView_;
  platform::ui::Point previousLocation_;
};
