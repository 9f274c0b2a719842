// The account carousel at the top of the side view: a black strip showing the selected profile
// large at the top left over its background picture, with its name and e-mail address near the
// bottom, the next two profiles as small avatars at the top right, and a chevron at the bottom right
// that opens the list of profiles. The user changes profile by tapping a small avatar or panning
// the strip sideways; carousel items move between locations by their transitions.
//
// Modes: 0 normal (pan allowed, every item enabled); 1 the profile list is open (chevron turned,
// pan off, only the selected item enabled); 2 switching is off (chevron hidden, pan off, only the
// selected item enabled and every other one hidden).
//
// Main thread only. Make it with make(). Holds its data source and delegate weakly; at most five
// items live (besides the entering ones of a long turn), each making its views on first use. A pan
// re-runs the same transitions with a new progress and allocates nothing on its moves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/gesture/pan_gesture_recognizer.h"
#include "platform/ui/view/view.h"
#include "uikit/Panel/SideView/ZANSideViewBackgroundContainerView.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselItemTransition.h"
#include "uikit/Panel/SideView/ZANSideViewChevronButton.h"
#include "uikit/Panel/SideView/ZANSideViewProfileDataSource.h"

class ZANSideViewCarouselView;

inline constexpr const char* kZANChevronButtonAccessiblityIdentifier = "ZANChevronButtonAccessiblityIdentifier";
// Below this release speed (points per second) a pan completes by how far it went.
inline constexpr double kZANCarouselFlingVelocity = 750;
// How far a slowly released pan must have gone to complete, as a share of one step.
inline constexpr double kZANCarouselCompleteShare = 0.66;

// Every method optional: a delegate says which it answers.
class ZANSideViewCarouselViewDelegate {
 public:
  virtual ~ZANSideViewCarouselViewDelegate() = default;
  virtual bool respondsToWillChangeViewMode() const { return false; }
  // The chevron was used; the carousel has already taken the new mode.
  virtual void carouselViewWillChangeViewMode(ZANSideViewCarouselView&, std::int64_t /*mode*/) {}
  virtual bool respondsToDidSelectProfile() const { return false; }
  virtual void carouselViewDidSelectProfile(ZANSideViewCarouselView&, const std::shared_ptr<ZANSideViewProfileProtocol>&,
                                            std::int64_t /*atIndex*/) {}
  virtual bool respondsToDidFinishSelectingProfile() const { return false; }
  // The animation of a completed selection that asked for notification has finished.
  virtual void carouselViewDidFinishSelectingProfile(ZANSideViewCarouselView&) {}
};

class ZANSideViewCarouselView : public platform::ui::View, public ZANSideViewContainer {
 public:
  using Item = std::shared_ptr<ZANSideViewCarouselItem>;
  using Transitions = std::vector<std::shared_ptr<ZANSideViewCarouselItemTransition>>;

  static std::shared_ptr<ZANSideViewCarouselView> make(platform::ui::Rect frame);
  explicit ZANSideViewCarouselView(platform::ui::Rect frame);

  std::weak_ptr<ZANSideViewProfileDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<ZANSideViewProfileDataSource> source) { dataSource_ = std::move(source); }
  std::weak_ptr<ZANSideViewCarouselViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ZANSideViewCarouselViewDelegate> delegate) { delegate_ = std::move(delegate); }

  std::int64_t viewMode() const { return viewMode_; }
  // Sets the chevron, the pan and the items by the mode's rules and lays the items out again over
  // 0.2 s; the delegate is not told.
  void setViewMode(std::int64_t mode);

  const std::shared_ptr<ZANSideViewProfileProtocol>& selectedProfile() const { return selectedProfile_; }
  // Animated when there are at least two profiles.
  void setSelectedProfile(const std::shared_ptr<ZANSideViewProfileProtocol>& profile);
  // Animated, with a profile already selected: the carousel turns (leftwards) to the profile. A
  // profile that is not among the current ones changes nothing. Never notifies.
  void setSelectedProfile(const std::shared_ptr<ZANSideViewProfileProtocol>& profile, bool animated);

  // The height and outset of the background pictures' viewport (152 and 20 in the side view).
  void setBackgroundViewportHeight(double height, double outset);
  // Reads the profiles again and lays out new items.
  void reloadData();
  // Replaces the items showing a profile with that profile's id.
  void reloadProfile(const std::shared_ptr<ZANSideViewProfileProtocol>& profile);

  // --- For the side view and tests ---
  const std::shared_ptr<ZANSideViewChevronButton>& chevronButton() const { return chevron_; }
  const std::shared_ptr<ZANSideViewBackgroundContainerView>& backgroundContainer() const { return background_; }
  const std::shared_ptr<platform::ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }
  const std::shared_ptr<platform::ui::View>& accessibilitySummaryView() const { return summaryView_; }
  // The item at a location (0 to 4) without making one; null when none.
  Item itemAtLocation(std::int64_t location) const;
  std::int64_t selectedProfileIndex() const { return selectedIndex_; }
  std::int64_t profileCount() const { return static_cast<std::int64_t>(profiles_.size()); }
  bool isPanning() const { return !panTransitions_.empty(); }
  void chevronTouched();

  // --- View, accessibility and recogniser answers ---
  void layoutSubviews() override;
  std::size_t accessibilityElementCount() const override { return accessibilityElements_.size(); }
  std::shared_ptr<platform::ui::Accessible> accessibilityElement(std::size_t index) const override;
  std::optional<std::size_t> indexOfAccessibilityElement(const platform::ui::Accessible& element) const override;
  // The pan's delegate answers: it begins only in mode 0 with at least two profiles, and the
  // panel's own pan waits for it to fail.
  bool panShouldBegin() const;
  static bool panShouldBeRequiredToFailBy(platform::ui::GestureRecognizer& other);

 private:
  static constexpr std::int64_t kLocations = 5;
  void setUp();
  void removeAllCarouselItemsFromSuperviews();
  void updateVisibleCarouselItems();
  void updateNonVisibleCarouselItems();
  void removeNonVisibleCarouselItems();
  Item carouselItemForLocation(std::int64_t location);
  Item generateItemForProfileIndex(std::int64_t index);
  std::int64_t profileIndexForLocation(std::int64_t location) const;
  std::int64_t profileIndexForProfile(const std::shared_ptr<ZANSideViewProfileProtocol>& profile) const;
  Transitions transitionsWithShift(std::int64_t shift);
  std::shared_ptr<ZANSideViewCarouselItemTransition> makeTransition(const Item& item, std::int64_t from, std::int64_t to,
                                                                    std::int64_t overshoot);
  void performTransitions(const Transitions& transitions, bool complete, bool shouldSelect, bool shouldNotify,
                          double duration);
  void animateTransitionToProfile(const std::shared_ptr<ZANSideViewProfileProtocol>& profile, bool shouldNotify);
  void internalSetSelectedProfile(const std::shared_ptr<ZANSideViewProfileProtocol>& profile, bool notifyDelegate);
  void updateProfileCount();
  bool itemShouldBeEnabled(const ZANSideViewCarouselItem& item) const;
  bool itemShouldBeHidden(const ZANSideViewCarouselItem& item) const;
  bool locationShouldReceiveAccessibilityFocus(std::int64_t location) const;
  static std::string accessibilityLabelForProfile(const ZANSideViewProfileProtocol& profile);
  void updateAccessibilityElements();
  void resetItems();
  void handlePan(platform::ui::GestureRecognizer& recognizer);
  void panBegan(platform::ui::PanGestureRecognizer& pan);
  void panChanged(platform::ui::PanGestureRecognizer& pan);
  void panEnded(platform::ui::PanGestureRecognizer& pan);
  void finishPan(bool complete);
  void avatarTouched(platform::ui::Control& sender);

  std::weak_ptr<ZANSideViewProfileDataSource> dataSource_;
  std::weak_ptr<ZANSideViewCarouselViewDelegate> delegate_;
  std::int64_t viewMode_ = 0;
  std::shared_ptr<ZANSideViewProfileProtocol> selectedProfile_;
  std::vector<std::shared_ptr<ZANSideViewProfileProtocol>> profiles_;
  std::int64_t selectedIndex_ = 0;
  std::array<Item, kLocations> items_;
  std::shared_ptr<ZANSideViewBackgroundContainerView> background_;
  double viewportHeight_ = 0;
  double viewportOutset_ = 0;
  platform::ui::Rect lastBounds_{-1, -1, -1, -1};
  std::shared_ptr<platform::ui::PanGestureRecognizer> pan_;
  std::shared_ptr<platform::ui::GestureRecognizerDelegate> panDelegate_;
  // 0 none, 1 leftwards only, 2 rightwards only, 3 both ways.
  int panDirection_ = 0;
  double panTrackDistance_ = 0;
  Transitions panTransitions_;
  double lastPanProgress_ = 0;
  std::shared_ptr<ZANSideViewChevronButton> chevron_;
  std::shared_ptr<platform::ui::View> summaryView_;
  std::vector<std::shared_ptr<platform::ui::Accessible>> accessibilityElements_;
};
