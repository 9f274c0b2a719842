// The protocols through which screens, headers and views take part in the navigation controller's
// transitions: the transition objects themselves (ZANTransitionProtocol, as the platform's animator
// with components, an operation, a context object and gestures); screens and headers that offer
// and accept transitioning views by key (ZANTransitioning); views that can fly as a copy
// (ZANTransitioningViewCopying); and the flying copies that want to hear of the transition's steps
// (ZANTransitioningView).
//
// Every operation but transitioningCopy is optional: an operation answered with nothing (nullopt or
// nullptr) counts as not implemented, and a notification not overridden does nothing. Of the paired
// forms (prepareTransition with and without the transition) the one with it is sent; by default it
// passes on to the one without.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controller/transitioning.h"
#include "platform/ui/controller/view_controller.h"
#include "platform/ui/gesture/gesture_recognizer.h"
#include "platform/ui/navigation/navigation_controller.h"
#include "platform/ui/view/view.h"

class ZANTransition;
class ZANTransitionGesture;
class ZANTransitioningViewLayout;

// Transition components, a bit set: the screens' views and their navigation headers.
using ZANTransitionComponents = std::uint64_t;
inline constexpr ZANTransitionComponents kZANTransitionComponentView = 2;
inline constexpr ZANTransitionComponents kZANTransitionComponentHeader = 4;

// A transitioning view's key.
using ZANTransitioningViewKey = std::string;
using ZANTransitioningViewKeys = std::vector<ZANTransitioningViewKey>;
using ZANTransitionGestures = std::vector<std::shared_ptr<ZANTransitionGesture>>;

// What every transition of the navigation controller answers beside the platform's animator.
class ZANTransitionProtocol : public platform::ui::AnimatedTransitioning {
 public:
  virtual ZANTransitionComponents supportedTransitionComponents() const = 0;
  virtual platform::ui::NavigationOperation navigationOperation() const = 0;
  virtual void setNavigationOperation(platform::ui::NavigationOperation operation) = 0;
  // An opaque object the transition carries for its users.
  virtual const std::shared_ptr<void>& transitionContext() const = 0;
  virtual void setTransitionContext(std::shared_ptr<void> context) = 0;
  // Gestures that can start this transition interactively; nullopt when there are none.
  virtual std::optional<ZANTransitionGestures> interactivePushTransitionGestures() const = 0;
  virtual std::optional<ZANTransitionGestures> interactivePopTransitionGestures() const = 0;
};

// Screens (view controllers) and headers that take part in transitions.
class ZANTransitioning {
 public:
  using View = platform::ui::View;
  using ViewController = platform::ui::ViewController;

  virtual ~ZANTransitioning() = default;

  virtual void willBeginTransition(ZANTransition& transition, const std::shared_ptr<ViewController>& destination) {
    (void)transition, (void)destination;
  }
  virtual void didEndTransition(ZANTransition& transition, const std::shared_ptr<ViewController>& destination) {
    (void)transition, (void)destination;
  }

  // The keys offered as the outgoing side, and accepted as the incoming side.
  virtual std::optional<ZANTransitioningViewKeys> outgoingTransitioningViewKeysForTransition(ZANTransition& transition) {
    (void)transition;
    return std::nullopt;
  }
  virtual std::optional<ZANTransitioningViewKeys> incomingTransitioningViewKeysForTransition(ZANTransition& transition) {
    (void)transition;
    return std::nullopt;
  }
  // The view to fly for a key; it must answer ZANTransitioningViewCopying.
  virtual std::shared_ptr<View> outgoingTransitioningViewForKey(const ZANTransitioningViewKey& key,
                                                               ZANTransition& transition) {
    (void)key, (void)transition;
    return nullptr;
  }
  // Where the flying copy ends, given the bounds of the incoming object.
  virtual std::shared_ptr<ZANTransitioningViewLayout> incomingTransitioningViewLayoutForKey(
      const ZANTransitioningViewKey& key, ZANTransition& transition, const std::shared_ptr<View>& transitioningView,
      platform::ui::Rect containerBounds) {
    (void)key, (void)transition, (void)transitioningView, (void)containerBounds;
    return nullptr;
  }

  // The incoming side hears of a copy added, the outgoing side of its view removed.
  virtual void transitionWillAddTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                                  const ZANTransitioningViewKey& key) {
    (void)transition, (void)view, (void)key;
  }
  virtual void transitionDidAddTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                                 const ZANTransitioningViewKey& key) {
    (void)transition, (void)view, (void)key;
  }
  virtual void transitionWillRemoveTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                                     const ZANTransitioningViewKey& key) {
    (void)transition, (void)view, (void)key;
  }
  virtual void transitionDidRemoveTransitioningView(ZANTransition& transition, const std::shared_ptr<View>& view,
                                                    const ZANTransitioningViewKey& key) {
    (void)transition, (void)view, (void)key;
  }
  // Whether the incoming side takes over the flying copy at the end.
  virtual std::optional<bool> transitionShouldReparentTransitioningView(ZANTransition& transition,
                                                                       const std::shared_ptr<View>& view,
                                                                       const ZANTransitioningViewKey& key) {
    (void)transition, (void)view, (void)key;
    return std::nullopt;
  }

  // A screen that installs and removes the pop recognisers itself answers true.
  virtual bool addPopGestureRecognizer(const std::shared_ptr<platform::ui::GestureRecognizer>& recognizer,
                                       const std::shared_ptr<ZANTransitionGesture>& gesture) {
    (void)recognizer, (void)gesture;
    return false;
  }
  virtual bool removePopGestureRecognizer(const std::shared_ptr<platform::ui::GestureRecognizer>& recognizer,
                                          const std::shared_ptr<ZANTransitionGesture>& gesture) {
    (void)recognizer, (void)gesture;
    return false;
  }
  virtual std::optional<ZANTransitionGestures> interactivePushTransitionGesturesForTransition(
      ZANTransitionProtocol& transition) {
    (void)transition;
    return std::nullopt;
  }
  virtual std::optional<ZANTransitionGestures> interactivePopTransitionGesturesForTransition(
      ZANTransitionProtocol& transition) {
    (void)transition;
    return std::nullopt;
  }
};

// A view that can fly: it makes a copy that looks like it.
class ZANTransitioningViewCopying {
 public:
  virtual ~ZANTransitioningViewCopying() = default;
  // A new view that looks like the receiver; it answers ZANTransitioningView where it wants to hear
  // of the transition's steps. nullptr when no copy can be made (a programming error).
  virtual std::shared_ptr<platform::ui::View> transitioningCopy() = 0;
  // The copy has been prepared.
  virtual void transitionDidStartForCopiedTransitioningView(ZANTransition& transition,
                                                            const std::shared_ptr<platform::ui::View>& copy) {
    (void)transition, (void)copy;
  }
  // The transition ended, completed or not.
  virtual void transitionDidCompleteForCopiedTransitioningView(ZANTransition& transition, bool completed,
                                                               const std::shared_ptr<platform::ui::View>& copy) {
    (void)transition, (void)completed, (void)copy;
  }
};

// A flying copy that hears of the transition's steps.
class ZANTransitioningView {
 public:
  virtual ~ZANTransitioningView() = default;
  // Before the animation.
  virtual void prepareTransition(ZANTransition& transition) {
    (void)transition;
    prepareTransition();
  }
  virtual void prepareTransition() {}
  // Inside the animation block.
  virtual void performTransition(ZANTransition& transition) {
    (void)transition;
    performTransition();
  }
  virtual void performTransition() {}
  // After the end.
  virtual void transitionDidComplete(ZANTransition& transition, bool completed) {
    (void)transition;
    transitionDidComplete(completed);
  }
  virtual void transitionDidComplete(bool completed) { (void)completed; }
  // The key the copy flies for (no behaviour depends on it).
  virtual std::optional<ZANTransitioningViewKey> transitioningViewKey() const { return std::nullopt; }
};
