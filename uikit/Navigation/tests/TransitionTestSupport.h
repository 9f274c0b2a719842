// The stage of the transition tests: a navigation controller that answers the transitions' upward
// calls, screens and headers that take part in the keyed protocol and write what they are told into
// a shared log, a view that flies, and a transition context that acts as the platform's (its
// completion ends the animator, its animations run the animator).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/navigation/navigation_controller.h"
#include "uikit/Navigation/ZANTransition.h"
#include "uikit/Navigation/tests/NavigationTestSupport.h"

namespace navigation_test {

using Log = std::vector<std::string>;
using platform::ui::Rect;
using platform::ui::View;
using platform::ui::ViewController;

// Both a platform navigation controller and the upcall interface, so a screen added as its child
// has a navigation controller that answers the transitions' upward calls. The tests fill its
// fields directly instead of running real navigation.
class UpcallingNavigationController : public platform::ui::NavigationController, public ZANNavigationControllerUpcalls {
 public:
  // Hands out the shared style object itself, so a test that changes `style` changes what every
  // later call sees.
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return style; }
  std::shared_ptr<View> headerViewForViewController(const std::shared_ptr<ViewController>& controller) override {
    // Looks the screen up by its raw address; a screen with no entry gets nullptr, the interface's
    // answer for a screen without a header. The keys keep nothing alive: the fixture's shared
    // pointers do.
    auto found = headers.find(controller.get());
    return found == headers.end() ? nullptr : found->second;
  }
  void reparentHeaderForViewControllerIfNeeded(const std::shared_ptr<ViewController>& controller) override {
    // Re-parents nothing: it only records each request, in order and with repeats, so a test can
    // read which screens the transition asked to put back.
    reparented.push_back(controller.get());
  }

  // Starts as whatever defaultStyle() answers; assign another to test a controller-wide style.
  std::shared_ptr<ZANNavigationStyle> style = ZANNavigationStyle::defaultStyle();
  std::map<const ViewController*, std::shared_ptr<View>> headers;
  std::vector<const ViewController*> reparented;
};

// What one side of the keyed protocol says and hears.
struct Participation {
  // Each field is returned as it stands by the matching LoggingParticipant method; left unset, the
  // participant answers nullopt or nullptr.
  std::optional<ZANTransitioningViewKeys> outgoingKeys;
  std::optional<ZANTransitioningViewKeys> incomingKeys;
  // A key missing from this map is answered with nullptr.
  std::map<ZANTransitioningViewKey, std::shared_ptr<View>> outgoingViews;
  std::shared_ptr<ZANTransitioningViewLayout> layout;
  // The answer to transitionShouldReparentTransitioningView; unset, that question gets nullopt.
  std::optional<bool> takesOver;
};

// Writes every call of the keyed protocol into the log under `name`.
class LoggingParticipant : public ZANTransitioning {
 public:
  // The log is shared by pointer, so every participant of a stage writes into one list and the
  // interleaving of their calls can be read in order.
  LoggingParticipant(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
  Participation participation;

  // Only the name is logged, not the controller passed in.
  void willBeginTransition(ZANTransition&, const std::shared_ptr<ViewController>&) override { note("willBegin"); }
  void didEndTransition(ZANTransition&, const std::shared_ptr<ViewController>&) override { note("didEnd"); }
  // The key questions are answered but not logged, so the log holds view requests and add/remove
  // notices only.
  std::optional<ZANTransitioningViewKeys> outgoingTransitioningViewKeysForTransition(ZANTransition&) override {
    return participation.outgoingKeys;
  }
  std::optional<ZANTransitioningViewKeys> incomingTransitioningViewKeysForTransition(ZANTransition&) override {
    return participation.incomingKeys;
  }
  std::shared_ptr<View> outgoingTransitioningViewForKey(const ZANTransitioningViewKey& key, ZANTransition&) override {
    // Logged before the lookup, so a request for a key with no view still shows in the log.
    note("outgoingView " + key);
    auto found = participation.outgoingViews.find(key);
    return found == participation.outgoingViews.end() ? nullptr : found->second;
  }
  std::shared_ptr<ZANTransitioningViewLayout> incomingTransitioningViewLayoutForKey(const ZANTransitioningViewKey& key,
                                                                                    ZANTransition&,
                                                                                    const std::shared_ptr<View>&,
                                                                                    Rect bounds) override {
    // The width is truncated to an int: bounds 375 wide log as "in 375". The same layout object is
    // returned for every key.
    note("layout " + key + " in " + std::to_string(int(bounds.size.width)));
    return participation.layout;
  }
  void transitionWillAddTransitioningView(ZANTransition&, const std::shared_ptr<View>&,
                                          const ZANTransitioningViewKey& key) override {
    // These four notices only log, so the order of will/did add and remove can be read from the
    // log.
    note("willAdd " + key);
  }
  void transitionDidAddTransitioningView(ZANTransition&, const std::shared_ptr<View>&,
                                         const ZANTransitioningViewKey& key) override {
    note("didAdd " + key);
  }
  void transitionWillRemoveTransitioningView(ZANTransition&, const std::shared_ptr<View>&,
                                             const ZANTransitioningViewKey& key) override {
    note("willRemove " + key);
  }
  void transitionDidRemoveTransitioningView(ZANTransition&, const std::shared_ptr<View>&,
                                            const ZANTransitioningViewKey& key) override {
    note("didRemove " + key);
  }
  std::optional<bool> transitionShouldReparentTransitioningView(ZANTransition&, const std::shared_ptr<View>&,
                                                               const ZANTransitioningViewKey&) override {
    // Answered without logging.
    return participation.takesOver;
  }

 private:
  // Entries read "name.what", e.g. "sourceHeader.didAdd k" for key k.
  void note(const std::string& what) { log_->push_back(name_ + "." + what); }
  std::string name_;
  std::shared_ptr<Log> log_;
};

// A view controller that is also a keyed-protocol participant and answers its own style; with
// `style` unset it answers nullptr, which leaves it to take the navigation controller's.
class Screen : public ViewController, public LoggingParticipant, public ZANNavigationStyleAnswering {
 public:
  Screen(std::string name, std::shared_ptr<Log> log) : LoggingParticipant(std::move(name), std::move(log)) {}
  std::shared_ptr<ZANNavigationStyle> navigationStyle() const override { return style; }
  std::shared_ptr<ZANNavigationStyle> style;
};

class Header : public View, public LoggingParticipant {
 public:
  // A plain view taking part under its own log name; the stage registers it in the navigation
  // controller's headers map.
  Header(std::string name, std::shared_ptr<Log> log) : LoggingParticipant(std::move(name), std::move(log)) {}
};

class FlyingCopy : public View, public ZANTransitioningView {
 public:
  FlyingCopy(Rect frame, std::shared_ptr<Log> log) : View(frame), log_(std::move(log)) {}
  using ZANTransitioningView::performTransition;
  using ZANTransitioningView::prepareTransition;
  using ZANTransitioningView::transitionDidComplete;
  // The using declarations above keep the base class's other overloads of these three names
  // visible, since declaring an override hides every inherited overload of the same name. Entries
  // carry no owner name, only "copy.".
  void prepareTransition(ZANTransition&) override { log_->push_back("copy.prepare"); }
  void performTransition(ZANTransition&) override { log_->push_back("copy.perform"); }
  void transitionDidComplete(ZANTransition&, bool completed) override {
    // The flag becomes one of two distinct log lines, so completion and cancellation can be told
    // apart.
    log_->push_back(completed ? "copy.completed" : "copy.cancelled");
  }

 private:
  std::shared_ptr<Log> log_;
};

// A view that flies as a FlyingCopy of its frame; with `copies` false it can make no copy.
class CopyableView : public View, public ZANTransitioningViewCopying {
 public:
  CopyableView(Rect frame, std::shared_ptr<Log> log, bool copies = true)
      : View(frame), log_(std::move(log)), copies_(copies) {}
  std::shared_ptr<View> transitioningCopy() override {
    // With copies_ false it answers nullptr, the case of a view that can make no copy.
    if (!copies_) return nullptr;
    // Each call makes a new copy at the view's current frame and keeps the latest in `copy`,
    // replacing any earlier one.
    copy = std::make_shared<FlyingCopy>(frame(), log_);
    return copy;
  }
  void transitionDidStartForCopiedTransitioningView(ZANTransition&, const std::shared_ptr<View>&) override {
    // Logged as "original.*" without the copy or the completion flag.
    log_->push_back("original.didStart");
  }
  void transitionDidCompleteForCopiedTransitioningView(ZANTransition&, bool, const std::shared_ptr<View>&) override {
    log_->push_back("original.didComplete");
  }
  std::shared_ptr<View> copy;

 private:
  std::shared_ptr<Log> log_;
  bool copies_;
};

// The platform's part: from and to screens in a container; completing ends the animator.
class StageContext : public platform::ui::ContextTransitioning {
 public:
  // The container is replaced per stage by setUpStage.
  std::shared_ptr<View> containerView() const override { return container; }
  bool isAnimated() const override { return animated; }
  bool isInteractive() const override { return interactive; }
  bool transitionWasCancelled() const override { return cancelled; }
  platform::ui::ModalPresentationStyle presentationStyle() const override {
    return platform::ui::ModalPresentationStyle::FullScreen;
  }
  void updateInteractiveTransition(double percent) override { updates.push_back(percent); }
  void finishInteractiveTransition() override {}
  void cancelInteractiveTransition() override { cancelled = true; }
  // Records the result first, then ends the animator as the platform would; without an animator
  // the result is only recorded.
  void completeTransition(bool didComplete) override {
    completions.push_back(didComplete);
    if (animator) animator->animationEnded(didComplete);
  }
  // Only the from and to keys are answered; any other key gets nullptr.
  std::shared_ptr<ViewController> viewControllerForKey(std::string_view key) const override {
    if (key == platform::ui::kTransitionContextFromViewControllerKey) return from;
    if (key == platform::ui::kTransitionContextToViewControllerKey) return to;
    return nullptr;
  }
  std::shared_ptr<View> viewForKey(std::string_view key) const override {
    // Answers the controllers' views, loading them through view(); nullptr when that controller is
    // unset.
    if (key == platform::ui::kTransitionContextFromViewKey && from) return from->view();
    if (key == platform::ui::kTransitionContextToViewKey && to) return to->view();
    return nullptr;
  }
  Rect initialFrameForViewController(const ViewController&) const override { return {}; }
  // The initial frame is always empty; the final frame is the test-set `finalFrame` for whichever
  // controller is asked.
  Rect finalFrameForViewController(const ViewController&) const override { return finalFrame; }
  // Asks the animator with this context; 0 when none is set.
  double animationDuration() const override { return animator ? animator->transitionDuration(this) : 0; }
  void runAnimations() override {
    // Runs animateTransition at once, so the animator's animations start only when the test calls
    // this.
    if (animator) animator->animateTransition(*this);
  }

  std::shared_ptr<View> container = std::make_shared<View>(Rect{0, 0, 375, 667});
  std::shared_ptr<ViewController> from;
  std::shared_ptr<ViewController> to;
  // Not owned: the test must keep the transition alive and set it before runAnimations or
  // completeTransition for them to reach it.
  ZANTransition* animator = nullptr;
  bool animated = true;
  bool interactive = false;
  // Set only by cancelInteractiveTransition and reported by transitionWasCancelled.
  bool cancelled = false;
  Rect finalFrame;
  // Every percent passed to updateInteractiveTransition, in order.
  std::vector<double> updates;
  std::vector<bool> completions;
};

// Two screens with their headers under a navigation controller that answers the transitions'
// upward calls; the source screen and its header stand in the context's container, `width` points
// wide, and the destination pair is to come in.
class TransitionStageTest : public ManualClockTest {
 protected:
  // Call once per test before using the stage: each call builds a fresh container and fresh
  // screens, and a second call would add two more children to the same navigation controller.
  void setUpStage(double width) {
    context.container = std::make_shared<View>(Rect{0, 0, width, 667});
    source = std::make_shared<Screen>("source", log);
    destination = std::make_shared<Screen>("destination", log);
    // The screens become children before their headers are registered, keyed by the screens'
    // addresses.
    navigation->addChildViewController(source);
    navigation->addChildViewController(destination);
    sourceHeader = std::make_shared<Header>("sourceHeader", log);
    sourceHeader->setFrame(Rect{0, 0, width, 76});
    // The destination header keeps its default frame; only the source header is 76 points tall and
    // `width` wide.
    destinationHeader = std::make_shared<Header>("destinationHeader", log);
    navigation->headers[source.get()] = sourceHeader;
    navigation->headers[destination.get()] = destinationHeader;
    context.from = source;
    context.to = destination;
    // Only the source side is placed in the container; bringing the destination in is left to the
    // transition under test.
    context.container->addSubview(source->view());
    context.container->addSubview(sourceHeader);
  }

  // One log for every participant and copy on the stage.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<UpcallingNavigationController> navigation = std::make_shared<UpcallingNavigationController>();
  std::shared_ptr<Screen> source;
  std::shared_ptr<Screen> destination;
  std::shared_ptr<Header> sourceHeader;
  std::shared_ptr<Header> destinationHeader;
  StageContext context;
};

}  // namespace navigation_test
