// The base controller of every list screen of the collection kit. It owns one collection view,
// made on first use, the model that is the collection view's data source, an ink touch controller
// for the rows' ripple, and keyboard avoidance; the collection view holds the style and editing
// controllers the controller makes for it. As the collection view's delegate it sizes rows, headers
// and footers from their content-view objects, passes section insets and line spacing on from the
// style controller and decides selection while editing; it runs the two information bars of
// editing (the gesture hint at the top, Delete at the bottom).
//
// Subclasses make it with std::make_shared and give it a model; the collection view is made only
// once the controller is held by a shared pointer (it hands itself to the collection view, the
// style controller, the ink and the bars as their delegate).
//
// Main thread only. The collection view, the style controller, the ink touch controller and the
// bars hold the controller weakly.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/collection/collection_view.h"
#include "platform/ui/controller/view_controller.h"
#include "uikit/Core/Ink/KRVInkTouchController.h"
#include "uikit/Core/Keyboard/ZANScrollViewKeyboardManager.h"
#include "uikit/KorvelCollections/KRVCollectionView.h"
#include "uikit/KorvelCollections/KRVCollectionViewInfoBar.h"
#include "uikit/KorvelCollections/KRVCollectionViewModel.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleDelegate.h"
#include "uikit/Navigation/ZANNavigationCustomization.h"

class KRVCollectionViewController : public platform::ui::ViewController,
                                    public KRVInkTouchControllerDelegate,
                                    public ZANScrollViewKeyboardManagerDelegate,
                                    public KRVCollectionViewModelDelegate,
                                    public KRVCollectionViewInfoBarDelegate,
                                    public KRVCollectionViewStyleDelegate,
                                    public platform::ui::CollectionViewDelegateFlowLayout,
                                    public ZANNavigationDependency {
 public:
  using IndexPath = platform::ui::IndexPath;
  using Size = platform::ui::Size;
  using CollectionView = platform::ui::CollectionView;
  using Layout = platform::ui::CollectionViewLayout;
  using Object = std::shared_ptr<ZANContentViewObject>;

  KRVCollectionViewController() = default;
  // Lets go of the collection view as its data source and delegate.
  ~KRVCollectionViewController() override;

  // --- The collection view -------------------------------------------------------------------------
  // Made on first read (loadCollectionView, then collectionViewDidLoad).
  const std::shared_ptr<KRVCollectionView>& collectionView();
  // Replaces the held view (taking the old one out of the view tree) and wires the new one; the
  // same view again does nothing.
  void setCollectionView(std::shared_ptr<KRVCollectionView> collectionView);
  bool isCollectionViewLoaded() const { return collectionView_ != nullptr; }
  // A new kit collection view with `layout`, flexible in width and height, to setCollectionView.
  virtual void loadCollectionView();
  virtual void collectionViewDidLoad() {}
  // Makes the controller the new view's delegate, the model its data source, and gives it new
  // editing, style and ink touch controllers.
  virtual void receivedCollectionView();

  const std::shared_ptr<KRVCollectionViewModel>& model() const { return model_; }
  // With a collection view, also its data source and a new editing controller.
  void setModel(std::shared_ptr<KRVCollectionViewModel> model);
  // Before the collection view exists, the layout it will be made with (a kit flow layout unless
  // set); afterwards the collection view's.
  std::shared_ptr<Layout> layout();
  void setLayout(std::shared_ptr<Layout> layout) { layout_ = std::move(layout); }
  bool respondsToKeyboardEvents() const { return respondsToKeyboardEvents_; }
  void setRespondsToKeyboardEvents(bool responds);
  // Set by viewDidLoad; a value set before is overwritten.
  bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }
  const std::shared_ptr<KRVInkTouchController>& touchController() const { return touchController_; }
  const std::shared_ptr<KRVCollectionViewInfoBar>& headerInfoBar() const { return headerInfoBar_; }
  const std::shared_ptr<KRVCollectionViewInfoBar>& footerInfoBar() const { return footerInfoBar_; }

  // --- Hooks -----------------------------------------------------------------------------------------
  // The row's width in its section and the cell class's height for the object at that width (plus
  // room for the first-appearance slide while it waits).
  virtual Size sizeForObject(const Object& object, IndexPath indexPath);
  // An inlaid row grows by the gaps the layout cuts from it: 8 points to a neighbour or a header
  // or footer, 4 to an inlaid neighbour.
  virtual Size inlaidSizeForObject(const Object& object, Size size, IndexPath indexPath);
  // The model's answers, NO without a model.
  using KRVCollectionViewModelDelegate::canEditItemAtIndexPath;
  using KRVCollectionViewModelDelegate::canSelectItemDuringEditingAtIndexPath;
  virtual bool canEditItemAtIndexPath(IndexPath indexPath);
  virtual bool canSelectItemDuringEditingAtIndexPath(IndexPath indexPath);
  // The Delete bar's action: the selected rows go in one batch; the model hears the paths selected
  // before. While a batch of the model still animates, the delete waits for it (once, however
  // often it is asked) and then deletes what is selected at that time.
  virtual void deleteSelectedItems();
  virtual void updateHeaderInfoBarIfNecessary();
  virtual void updateFooterInfoBarIfNecessary();
  // Animates the bottom content inset by `delta`.
  virtual void updateContentWithBottomInset(double delta);
  // Gives the controller the ink view of the row under its touch; the row's path, if any.
  virtual std::optional<IndexPath> updateInkTouchControllerInkView(KRVInkTouchController& controller);

  // --- The collection view's delegate ----------------------------------------------------------------
  std::optional<Size> sizeForItemAtIndexPath(CollectionView& collectionView, Layout& layout, IndexPath indexPath) override;
  std::optional<platform::ui::EdgeInsets> insetForSectionAtIndex(CollectionView&, Layout&, int section) override;
  std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView&, Layout& layout, int section) override;
  std::optional<Size> referenceSizeForHeaderInSection(CollectionView&, Layout& layout, int section) override;
  std::optional<Size> referenceSizeForFooterInSection(CollectionView&, Layout& layout, int section) override;
  bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath indexPath) override;
  // Only a multiple selection lets a tap take a row's selection away.
  bool shouldDeselectItemAtIndexPath(CollectionView& collectionView, IndexPath) override;
  void didSelectItemAtIndexPath(CollectionView&, IndexPath) override { updateFooterInfoBarIfNecessary(); }
  void didDeselectItemAtIndexPath(CollectionView&, IndexPath) override { updateFooterInfoBarIfNecessary(); }

  // --- The model's delegate --------------------------------------------------------------------------
  void collectionViewWillBeginEditing(KRVCollectionView&) override { updateHeaderInfoBarIfNecessary(); }
  void collectionViewWillEndEditing(KRVCollectionView&) override { updateFooterInfoBarIfNecessary(); }
  void didEndSwipeToDismissItemAtIndexPath(KRVCollectionView&, IndexPath) override { updateFooterInfoBarIfNecessary(); }

  // --- The style controller's delegate: every section has the list's style -----------------------------
  std::optional<KRVCollectionViewCellStyle> cellStyleForSection(KRVCollectionView& collectionView, int) override;

  // --- The information bars' delegate ----------------------------------------------------------------
  void updateControllerWithInfoBar(KRVCollectionViewInfoBar& infoBar) override;
  void didPerformTapWithInfoBar(KRVCollectionViewInfoBar& infoBar) override;
  void infoBarWillShow(KRVCollectionViewInfoBar& infoBar, bool animated, bool willAutoDismiss) override;
  void infoBarWillDismiss(KRVCollectionViewInfoBar& infoBar, bool animated, bool willAutoDismiss) override;

  // --- The ink touch controller's delegate -----------------------------------------------------------
  std::optional<bool> shouldInkTouchControllerProcessInkTouches(KRVInkTouchController& controller) override;
  bool respondsToInkViewAtTouchLocation() const override { return true; }
  std::shared_ptr<KRVInkView> inkTouchControllerInkViewAtTouchLocation(KRVInkTouchController& controller,
                                                                       platform::ui::Point) override;
  void inkTouchControllerDidProcessInkView(KRVInkTouchController& controller, KRVInkView& inkView,
                                           platform::ui::Point) override;

  // --- Navigation: the list steers the navigation header ----------------------------------------------
  std::shared_ptr<platform::ui::ScrollView> navigationPrimaryScrollView() const override;

  // --- Life cycle ------------------------------------------------------------------------------------
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  std::shared_ptr<KRVCollectionViewController> self();
  void installEditingController();

  std::shared_ptr<KRVCollectionView> collectionView_;
  std::shared_ptr<Layout> layout_;
  std::shared_ptr<KRVCollectionViewModel> model_;
  bool respondsToKeyboardEvents_ = false;
  bool clearsSelectionOnViewWillAppear_ = false;
  std::shared_ptr<KRVCollectionViewInfoBar> headerInfoBar_;
  std::shared_ptr<KRVCollectionViewInfoBar> footerInfoBar_;
  bool headerInfoBarDismissed_ = false;
  bool deleteWaiting_ = false;
  std::shared_ptr<KRVInkTouchController> touchController_;
};
