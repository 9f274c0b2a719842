// The views a collection view shows and reuses: reusable views (supplementary and decoration
// views) and cells, which add a content view, background views and the selected and highlighted
// states.
//
// Main thread only. The collection view owns the views it shows and those waiting for reuse.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/collection/layout_attributes.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

class CollectionReusableView : public View {
 public:
  using View::View;

  const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
  // Called before the view is handed out again; the default does nothing.
  virtual void prepareForReuse();
  // Applies the layout's attributes; called only when they differ from those last applied.
  // Subclasses with attributes of their own read their fields here and call this base.
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);
  // The attributes the view would like for its content, asked when the layout sizes cells
  // itself: by default those given with the size that sizeThatFits answers for their size.
  virtual std::shared_ptr<CollectionViewLayoutAttributes> preferredLayoutAttributesFittingAttributes(
      const CollectionViewLayoutAttributes& attributes);
  // The attributes last applied, if any.
  const std::shared_ptr<CollectionViewLayoutAttributes>& appliedAttributes() const { return applied_; }

 private:
  friend class CollectionView;
  std::optional<std::string> reuseIdentifier_;
  std::shared_ptr<CollectionViewLayoutAttributes> applied_;
};

class CollectionViewCell : public CollectionReusableView {
 public:
  explicit CollectionViewCell(Rect frame = {});

  // Subviews go here. Installed on first use (a view's tree changes only once it is shared).
  const std::shared_ptr<View>& contentView() const;
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  // Shown while selected or highlighted; none by default.
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  // Clears the selected and highlighted states; subclasses call this base.
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void updateBackgrounds();

  std::shared_ptr<View> contentView_;
  mutable bool installed_ = false;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace platform::ui
