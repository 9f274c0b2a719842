// The media clock that drives animations, and display links called once per frame.
//
// In a program the clock follows the monotonic clock and delivers frames about 60 times a second
// from a timer on the main run loop, in the common modes, while anything needs frames (a display
// link that is not paused, a running animation, a pending completion); it sleeps otherwise. A test
// switches the shared clock to manual time and moves it with advance(), which delivers the frames
// on the way at once.
//
// Main thread only: frames, display-link callbacks and animation events all run on it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Timer;
}

namespace platform::ui {

class AnimationEngine;
class AnimationClock;

struct DisplayFrame {
  double timestamp;  // media time of this frame, seconds
  double duration;   // the time between frames, seconds
};

class DisplayLink {
 public:
  using Callback = std::function<void(const DisplayFrame&)>;

  // Stops the callbacks for good and releases the callback.
  void invalidate();
  bool isValid() const { return static_cast<bool>(callback_); }
  bool isPaused() const { return paused_; }
  void setPaused(bool paused);

 private:
  friend class AnimationClock;
  DisplayLink(AnimationClock& clock, Callback callback) : clock_(&clock), callback_(std::move(callback)) {}
  AnimationClock* clock_;
  Callback callback_;
  bool paused_ = false;
};

class AnimationClock {
 public:
  // The process's clock, which all layers use. Starts in real time.
  static AnimationClock& shared();

  AnimationClock();
  ~AnimationClock();
  AnimationClock(const AnimationClock&) = delete;
  AnimationClock& operator=(const AnimationClock&) = delete;

  // The current media time in seconds.
  double now() const;
  double frameInterval() const { return 1.0 / 60; }

  // Manual time starts at `start` and moves only with advance(). Switching drops nothing: running
  // animations go on from the new time.
  void useManualTime(double start = 1000);
  void useRealTime();
  bool isManual() const { return manual_; }
  // Manual time: moves the clock forward by `seconds` in frames of at most frameInterval(), the last
  // one landing exactly on the target, and delivers each frame. advance(0) delivers one frame.
  void advance(double seconds);

  // A display link called at every frame until invalidated. The clock holds the callback; the
  // caller holds the link.
  std::shared_ptr<DisplayLink> addDisplayLink(DisplayLink::Callback callback);

  AnimationEngine& engine() { return *engine_; }
  // Asks for frames to keep coming (real time); the engine calls it when it has work.
  void requestFrames();

 private:
  friend class DisplayLink;
  void deliverFrame(double timestamp);
  bool needsFrames() const;
  void scheduleTimer();

  bool manual_ = false;
  double manualTime_ = 0;
  std::vector<std::weak_ptr<DisplayLink>> links_;
  std::unique_ptr<AnimationEngine> engine_;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform::ui
