// The navigation header in transitions: its background and title fly under fixed keys (offered by
// the incoming header of a push and the outgoing header of a pop); everything else is the custom
// background's to answer.
#include "uikit/Navigation/ZANNavigationHeaderView.h"

#include "uikit/Navigation/ZANTransition.h"

using platform::ui::View;

// These fixed keys are the background first, then the title, and they are the same for every
// header.
std::vector<std::string> ZANNavigationHeaderView::transitioningViewKeys() {
  return {kZANTransitionNavHeaderBackgroundKey, kZANTransitionNavHeaderTitleKey};
}

// Only views that exist are paired, so a missing default background or title label leaves its key
// unmatched, and a lookup by that key yields nullptr.
std::vector<std::pair<std::string, std::shared_ptr<View>>> ZANNavigationHeaderView::transitioningViewByKey() const {
  std::vector<std::pair<std::string, std::shared_ptr<View>>> views;
  if (defaultBackgroundView_) views.emplace_back(kZANTransitionNavHeaderBackgroundKey, defaultBackgroundView_);
  if (titleLabel_) views.emplace_back(kZANTransitionNavHeaderTitleKey, titleLabel_);
  return views;
}

namespace {

// This is a linear search in which the first pair with the key wins; it returns nullptr when no
// pair matches.
std::shared_ptr<View> viewForKey(const std::vector<std::pair<std::string, std::shared_ptr<View>>>& views,
                                 const std::string& key) {
  for (const auto& [name, view] : views) {
    if (name == key) return view;
  }
  return nullptr;
}

// The header's fixed keys join only when the transition's operation matches the one given: pop for
// outgoing, push for incoming. The background's keys follow, with duplicates kept. For example, a
// push with the background offering {"x"} gives the incoming side {background, title, "x"} and the
// outgoing side {"x"}.
ZANTransitioningViewKeys keysFor(ZANTransition& transition, platform::ui::NavigationOperation operation,
                                 ZANTransitioning* background, bool outgoing) {
  ZANTransitioningViewKeys keys;
  if (transition.navigationOperation() == operation) keys = ZANNavigationHeaderView::transitioningViewKeys();
  if (background) {
    auto own = outgoing ? background->outgoingTransitioningViewKeysForTransition(transition)
                        : background->incomingTransitioningViewKeysForTransition(transition);
    if (own) keys.insert(keys.end(), own->begin(), own->end());
  }
  return keys;
}

}  // namespace

// This is nullptr when there is no custom background or when it does not implement
// ZANTransitioning.
ZANTransitioning* ZANNavigationHeaderView::customBackgroundTransitioning() const {
  return dynamic_cast<ZANTransitioning*>(customBackgroundView_.get());
}

// keysFor always returns a list, so this never answers nullopt; an empty list can come back.
std::optional<ZANTransitioningViewKeys> ZANNavigationHeaderView::outgoingTransitioningViewKeysForTransition(
    ZANTransition& transition) {
  return keysFor(transition, platform::ui::NavigationOperation::Pop, customBackgroundTransitioning(), true);
}

std::optional<ZANTransitioningViewKeys> ZANNavigationHeaderView::incomingTransitioningViewKeysForTransition(
    ZANTransition& transition) {
  return keysFor(transition, platform::ui::NavigationOperation::Push, customBackgroundTransitioning(), false);
}

// The background gets the first say, and a non-null view from it wins. Otherwise the header's own
// background or title is used, or nullptr for any other key.
std::shared_ptr<View> ZANNavigationHeaderView::outgoingTransitioningViewForKey(const ZANTransitioningViewKey& key,
                                                                              ZANTransition& transition) {
  if (auto* background = customBackgroundTransitioning()) {
    if (auto view = background->outgoingTransitioningViewForKey(key, transition)) return view;
  }
  return viewForKey(transitioningViewByKey(), key);
}

// A layout from the background wins. Otherwise the layout comes from the header's own view for the
// key, but only when that view is a ZANTransitionableView; else the result is nullptr.
std::shared_ptr<ZANTransitioningViewLayout> ZANNavigationHeaderView::incomingTransitioningViewLayoutForKey(
    const ZANTransitioningViewKey& key, ZANTransition& transition, const std::shared_ptr<View>& transitioningView,
    platform::ui::Rect containerBounds) {
  if (auto* background = customBackgroundTransitioning()) {
    if (auto layout =
            background->incomingTransitioningViewLayoutForKey(key, transition, transitioningView, containerBounds)) {
      return layout;
    }
  }
  auto view = viewForKey(transitioningViewByKey(), key);
  if (auto* transitionable = dynamic_cast<ZANTransitionableView*>(view.get())) return transitionable->incomingLayout();
  return nullptr;
}

// The transition hooks only forward to a transitioning custom background; without one they do
// nothing.
void ZANNavigationHeaderView::willBeginTransition(ZANTransition& transition,
                                                  const std::shared_ptr<ViewController>& destination) {
  if (auto* background = customBackgroundTransitioning()) background->willBeginTransition(transition, destination);
}

void ZANNavigationHeaderView::didEndTransition(ZANTransition& transition,
                                               const std::shared_ptr<ViewController>& destination) {
  if (auto* background = customBackgroundTransitioning()) background->didEndTransition(transition, destination);
}

void ZANNavigationHeaderView::transitionWillAddTransitioningView(ZANTransition& transition,
                                                                 const std::shared_ptr<View>& view,
                                                                 const ZANTransitioningViewKey& key) {
  if (auto* background = customBackgroundTransitioning()) {
    background->transitionWillAddTransitioningView(transition, view, key);
  }
}

void ZANNavigationHeaderView::transitionDidAddTransitioningView(ZANTransition& transition,
                                                                const std::shared_ptr<View>& view,
                                                                const ZANTransitioningViewKey& key) {
  if (auto* background = customBackgroundTransitioning()) {
    background->transitionDidAddTransitioningView(transition, view, key);
  }
}

void ZANNavigationHeaderView::transitionWillRemoveTransitioningView(ZANTransition& transition,
                                                                    const std::shared_ptr<View>& view,
                                                                    const ZANTransitioningViewKey& key) {
  if (auto* background = customBackgroundTransitioning()) {
    background->transitionWillRemoveTransitioningView(transition, view, key);
  }
}

void ZANNavigationHeaderView::transitionDidRemoveTransitioningView(ZANTransition& transition,
                                                                   const std::shared_ptr<View>& view,
                                                                   const ZANTransitioningViewKey& key) {
  if (auto* background = customBackgroundTransitioning()) {
    background->transitionDidRemoveTransitioningView(transition, view, key);
  }
}

// The background's answer wins when it gives one; otherwise the result is an explicit false, never
// an empty answer.
std::optional<bool> ZANNavigationHeaderView::transitionShouldReparentTransitioningView(
    ZANTransition& transition, const std::shared_ptr<View>& view, const ZANTransitioningViewKey& key) {
  if (auto* background = customBackgroundTransitioning()) {
    if (auto answer = background->transitionShouldReparentTransitioningView(transition, view, key)) return answer;
  }
  return false;
}
