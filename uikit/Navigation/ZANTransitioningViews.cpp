// The transition's keyed transitioning views: matching the outgoing side's keys with the incoming
// side's, copying the outgoing views, flying the copies and handing them over at the end.
#include "uikit/Navigation/ZANTransition.h"

#include <set>

#include "fetcher/NFKLogger.h"
#include "platform/base/assert.h"
#include "uikit/Navigation/internal/ZANTransitionGeometry.h"

using platform::ui::Point;
using platform::ui::Rect;
using zan_transition_detail::convertCenter;

// --- Transitioning views ------------------------------------------------------------------------------

ZANTransitioningViewKeys ZANTransition::filterViewKeys(ZANTransitioningViewKeys keys) const {
  // Keys for which the subclass's filter answers true are dropped; the horizontal slide filters
  // every key, so it flies no views.
  std::erase_if(keys, [this](const ZANTransitioningViewKey& key) { return shouldFilterTransitioningViewKey(key); });
  return keys;
}

std::shared_ptr<platform::ui::View> ZANTransition::copyOfOutgoingView(const std::shared_ptr<View>& view,
                                                                      const ZANTransitioningViewKey& key) {
  // A view that does not implement copying gives no copy and falls into the error path below.
  auto* copying = dynamic_cast<ZANTransitioningViewCopying*>(view.get());
  std::shared_ptr<View> copy = copying ? copying->transitioningCopy() : nullptr;
  // A debug build asserts; a release build logs the error and returns null, and the caller skips
  // the key.
  if (!copy) {
    // A programming error of the outgoing side; a release build flies nothing for the key.
#ifndef NDEBUG
    platform::assertionFailed({__func__, __FILE__, __LINE__},
                              "the outgoing view for key \"" + key + "\" cannot make its transitioningCopy");
#else
    NFKLogger::sharedLogger()->logFuncError(__func__, "The outgoing view for key %@ has no transitioning copy", key);
#endif
  }
  return copy;
}

void ZANTransition::loadTransitioningViewStates() {
  // Earlier results are cleared, so each load starts fresh and leaves nothing behind when it
  // returns early.
  states_.clear();
  stateByKey_.clear();
  std::vector<Participant> outgoing;
  std::vector<Participant> incoming;
  std::map<ZANTransitioningViewKey, Participant> outgoingByKey;
  std::map<ZANTransitioningViewKey, Participant> incomingByKey;
  ZANTransitioningViewKeys incomingKeys;

  for (const Participant& object : sourceSides()) {
    if (!object.protocol) continue;
    // An answer of nullopt means the side does not take part; an empty list still counts as a
    // participant.
    if (auto keys = object.protocol->outgoingTransitioningViewKeysForTransition(*this)) {
      outgoing.push_back(object);
      // When two sides offer the same key, the later one in order wins.
      for (const auto& key : *keys) outgoingByKey.insert_or_assign(key, object);
    }
  }
  for (const Participant& object : destinationSides()) {
    if (!object.protocol) continue;
    if (auto keys = object.protocol->incomingTransitioningViewKeysForTransition(*this)) {
      incoming.push_back(object);
      for (const auto& key : *keys) {
        incomingByKey.insert_or_assign(key, object);
        // This list keeps the acceptance order and any duplicates. A key accepted twice is copied
        // twice; states_ holds both copies and stateByKey_ holds the last.
        incomingKeys.push_back(key);
      }
    }
  }
  // Flying needs at least one participant on each side.
  if (outgoing.empty() || incoming.empty()) return;

  ZANTransitioningViewKeys both;
  // The map iterates in sorted key order, but only membership is kept; the order of the states
  // comes from incomingKeys.
  for (const auto& [key, object] : incomingByKey) {
    if (outgoingByKey.count(key)) both.push_back(key);
  }
  const ZANTransitioningViewKeys matchedList = filterViewKeys(std::move(both));
  const std::set<ZANTransitioningViewKey> matched(matchedList.begin(), matchedList.end());
  if (matched.empty()) return;

  for (const auto& key : incomingKeys) {
    if (!matched.count(key)) continue;
    const Participant& from = outgoingByKey.at(key);
    const Participant& to = incomingByKey.at(key);
    // The bounds of the incoming participant are handed to its layout answer as the container
    // bounds.
    const Rect containerBounds = to.bounds();
    auto original = from.protocol->outgoingTransitioningViewForKey(key, *this);
    if (!original) continue;
    auto copy = copyOfOutgoingView(original, key);
    if (!copy) continue;
    auto state = std::make_shared<ZANTransitioningViewState>();
    state->key = key;
    state->originalView = std::move(original);
    state->transitioningView = copy;
    // The layout may be null; the copy is still recorded, and the run then leaves it where it is.
    state->destinationLayout = to.protocol->incomingTransitioningViewLayoutForKey(key, *this, copy, containerBounds);
    states_.push_back(state);
    stateByKey_.insert_or_assign(key, state);
  }
}

void ZANTransition::transitioningView(View& view, const ZANTransitioningViewState& state, Point containerCenter,
                                      Rect containerBounds) {
  (void)state;
  // The base ignores the state and sets only the centre and bounds, not the layout's transform.
  view.setCenter(containerCenter);
  view.setBounds(containerBounds);
}

void ZANTransition::runTransitioningViewTransition() {
  for (const auto& state : states_) {
    const auto& layout = state->destinationLayout;
    if (!layout) continue;  // the incoming side named no landing place: the copy stays
    // The layout's centre is given in its superview's coordinates and is converted into the
    // container's coordinates before use.
    const Point center = convertCenter(layout->center, layout->superview.get(), containerView_.get());
    transitioningView(*state->transitioningView, *state, center, layout->bounds);
  }
  // A second pass notifies the copies only after every copy has been placed.
  for (const auto& state : states_) {
    if (auto* flying = dynamic_cast<ZANTransitioningView*>(state->transitioningView.get())) {
      flying->performTransition(*this);
    }
  }
}

bool ZANTransition::shouldReparentTransitioningViewsWithState(const ZANTransitioningViewState& state) {
  // The flag forces reparenting for every state. Otherwise the first destination side that gives
  // an answer decides, and when none answers the copy is not reparented.
  if (reparentOnCompletion_) return true;
  for (const Participant& side : destinationSides()) {
    if (!side.protocol) continue;
    if (auto answer = side.protocol->transitionShouldReparentTransitioningView(*this, state.transitioningView, state.key)) {
      return *answer;
    }
  }
  return false;
}

