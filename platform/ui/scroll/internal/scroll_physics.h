// The motion of one axis of a scroll view after the finger lifts: exponential deceleration towards
// a resting offset, and a critically damped spring that brings an offset past an edge back to it.
// Also the rubber band that resists dragging past an edge, and the resting offset that a release
// velocity projects to.
//
// Plain values, any thread. Offsets are in points, times in seconds, velocities in points per
// second unless a name says otherwise.
#pragma once

namespace platform::ui::detail {

// How far an offset `excess` points past an edge shows while dragging, for a viewport `dimension`
// points long: grows ever more slowly and never reaches the dimension.
double rubberBand(double excess, double dimension);

// The offset at which a motion from `offset` with `velocity` comes to rest when it decelerates by
// `rate` per millisecond (0.998 normal, 0.99 fast).
double projectedOffset(double offset, double velocity, double rate);

class AxisMotion {
 public:
  // A motion that starts at `offset` at `time`, with `velocity`, and comes to rest at `target`;
  // [minimum, maximum] is the range the offset may rest in. A target outside it is reached only
  // when `bounces`; the motion then swings back to the edge on a spring. Without bounces the target
  // is held to the range.
  AxisMotion(double time, double offset, double velocity, double target, double minimum, double maximum,
             double rate, bool bounces);
  // A motion that stands still at `offset` (an axis that does not move).
  static AxisMotion still(double offset);

  // Advances to `time` (not before the last call) and gives the offset there.
  double step(double time);
  bool finished() const { return finished_; }
  double offset() const { return offset_; }
  // The point the motion ends at.
  double restingOffset() const;

 private:
  AxisMotion() = default;
  void startSpring(double time, double offset, double velocity);

  enum class Phase { Decay, Spring };
  Phase phase_ = Phase::Decay;
  double start_ = 0;       // time the current phase began
  double from_ = 0;        // offset the current phase began at
  double velocity0_ = 0;   // velocity the spring began with
  double target_ = 0;      // decay target, or the spring's edge
  double minimum_ = 0;
  double maximum_ = 0;
  double lnRate_ = 0;      // natural log of the rate per millisecond (negative)
  double offset_ = 0;
  bool bounces_ = false;
  bool finished_ = true;
};

}  // namespace platform::ui::detail
