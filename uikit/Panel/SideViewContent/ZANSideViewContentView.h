// The side view's whole screen: at the top the sign-in header or the profile carousel (or both, or
// neither, by the display options), below them the list of items or profiles, whose rows ink
// where they are touched.
//
// Main thread only. Make it with make(). The view owns its subviews and its ink touch controller;
// the controller holds the view weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/collection/collection_view.h"
#include "uikit/Core/Ink/KRVInkTouchController.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/Panel/SideView/ZANSideViewCarouselView.h"
#include "uikit/Panel/SideView/ZANSideViewFlowLayout.h"
#include "uikit/Panel/SideViewContent/ZANSideViewSignInHeader.h"

// Bits of ZANSideViewContentView::displayOptions.
using ZANSideViewDisplayOptions = std::uint64_t;
inline constexpr ZANSideViewDisplayOptions ZANSideViewDisplayOptionCarousel = 1;
inline constexpr ZANSideViewDisplayOptions ZANSideViewDisplayOptionSignInHeader = 2;

inline constexpr const char* kZANSidePanelAccessibilityIdentifier = "ZANSidePanelAccessibilityIdentifier";

class ZANSideViewContentView : public platform::ui::View, public KRVInkTouchControllerDelegate {
 public:
  // The colour group is the sign-in header's (null: brand blue).
  static std::shared_ptr<ZANSideViewContentView> make(platform::ui::Rect frame = {},
                                                      std::shared_ptr<const KRVColorGroup> colorGroup = nullptr);
  explicit ZANSideViewContentView(platform::ui::Rect frame);

  const std::shared_ptr<ZANSideViewCarouselView>& carouselView() const { return carouselView_; }
  void setCarouselView(std::shared_ptr<ZANSideViewCarouselView> view) { carouselView_ = std::move(view); }
  const std::shared_ptr<platform::ui::CollectionView>& collectionView() const { return collectionView_; }
  void setCollectionView(std::shared_ptr<platform::ui::CollectionView> view) { collectionView_ = std::move(view); }
  const std::shared_ptr<ZANSideViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }
  void setCollectionViewLayout(std::shared_ptr<ZANSideViewFlowLayout> layout) { collectionViewLayout_ = std::move(layout); }
  const std::shared_ptr<ZANSideViewSignInHeader>& headerButton() const { return headerButton_; }
  void setHeaderButton(std::shared_ptr<ZANSideViewSignInHeader> header) { headerButton_ = std::move(header); }

  ZANSideViewDisplayOptions displayOptions() const { return displayOptions_; }
  // A new value shows and hides the header and the carousel and marks the view for layout; the same
  // value again does nothing.
  void setDisplayOptions(ZANSideViewDisplayOptions options);

  // Header (the kit's header height), carousel (152) and the list below them, each full width.
  void layoutSubviews() override;

  // Touches ink only over a row, in that row's ink view.
  std::optional<bool> shouldInkTouchControllerProcessInkTouches(KRVInkTouchController& controller) override;
  bool respondsToInkViewAtTouchLocation() const override { return true; }
  std::shared_ptr<KRVInkView> inkTouchControllerInkViewAtTouchLocation(KRVInkTouchController& controller,
                                                                       platform::ui::Point location) override;

  const std::shared_ptr<KRVInkTouchController>& inkTouchController() const { return inkTouchController_; }

 private:
  void setUp(std::shared_ptr<const KRVColorGroup> colorGroup);
  std::optional<platform::ui::IndexPath> touchedIndexPath(KRVInkTouchController& controller) const;

  std::shared_ptr<ZANSideViewCarouselView> carouselView_;
  std::shared_ptr<platform::ui::CollectionView> collectionView_;
  std::shared_ptr<ZANSideViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ZANSideViewSignInHeader> headerButton_;
  ZANSideViewDisplayOptions displayOptions_ = 0;
  std::shared_ptr<KRVInkTouchController> inkTouchController_;
};
