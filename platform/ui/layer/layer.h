// Layers: the geometry, appearance and tree that every view draws with, plus free-standing layers.
//
// Main thread only. A layer is held by std::shared_ptr; it owns its sublayers and its mask, and
// holds its superlayer and the view it backs weakly.
//
// Geometry: `bounds` is the layer's own coordinate space; `position` is where `anchorPoint` (a unit
// point of the bounds, default the centre) lies in the superlayer; `transform` turns the layer
// about its anchor point, and the superlayer's `sublayerTransform` applies on top of it.
//
// Model and presentation: every property setter changes the model value. presentationValue()
// answers what is on screen: the model value unless a presentation source (set by the animation
// system) overrides it. A change hook, when installed, is told about every model change with the
// key and the old value, so that implicit animations and observers can follow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/layer/layer_value.h"

namespace platform {
class Image;
}

namespace platform::ui {

class View;
class Layer;
class GraphicsContext;

// How the contents image fills the bounds.
enum class ContentsGravity {
  Center, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
  Resize, ResizeAspect, ResizeAspectFill,
};

// Overrides model values while they are animated; installed on a layer by the animation system.
class PresentationSource {
 public:
  virtual ~PresentationSource() = default;
  // The on-screen value of `key` now, or nothing to show the model value.
  virtual std::optional<LayerValue> presentationValue(const Layer& layer, std::string_view key) const = 0;
};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  // Told after a model property changed: the layer, the property's key and its old value.
  using ChangeHook = std::function<void(Layer&, std::string_view key, const LayerValue& oldValue)>;

  Layer();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Process-wide hook for model changes (empty: none). Installed by the animation and observing
  // systems; costs nothing while empty.
  static void setChangeHook(ChangeHook hook);

  // --- Geometry ------------------------------------------------------------------------------
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds);
  Point position() const { return position_; }
  void setPosition(Point position);
  Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(Point anchorPoint);
  double zPosition() const { return extras().zPosition; }
  void setZPosition(double z);
  const Transform3D& transform() const { return extras().transform; }
  void setTransform(const Transform3D& transform);
  bool hasIdentityTransform() const { return transformIsIdentity_; }
  const Transform3D& sublayerTransform() const { return extras().sublayerTransform; }
  void setSublayerTransform(const Transform3D& transform);
  // The bounds as the superlayer sees them (the box of the transformed bounds). Setting it moves
  // and sizes the layer as if its transform were the identity.
  Rect frame() const;
  void setFrame(Rect frame);

  // --- Appearance ----------------------------------------------------------------------------
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);  // clamped to 0…1
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  const std::optional<Color>& backgroundColor() const { return extras().backgroundColor; }
  void setBackgroundColor(std::optional<Color> color);
  double cornerRadius() const { return extras().cornerRadius; }
  void setCornerRadius(double radius);
  double borderWidth() const { return extras().borderWidth; }
  void setBorderWidth(double width);
  const std::optional<Color>& borderColor() const { return extras().borderColor; }
  void setBorderColor(std::optional<Color> color);
  bool masksToBounds() const { return extras().masksToBounds; }
  void setMasksToBounds(bool masks);
  // A layer whose alpha masks this one; it belongs to no tree while it is a mask.
  const std::shared_ptr<Layer>& mask() const { return extras().mask; }
  void setMask(std::shared_ptr<Layer> mask);

  const std::optional<Color>& shadowColor() const { return extras().shadowColor; }
  void setShadowColor(std::optional<Color> color);
  double shadowOpacity() const { return extras().shadowOpacity; }
  void setShadowOpacity(double opacity);  // clamped to 0…1
  Size shadowOffset() const { return extras().shadowOffset; }
  void setShadowOffset(Size offset);
  double shadowRadius() const { return extras().shadowRadius; }
  void setShadowRadius(double radius);
  const std::optional<Path>& shadowPath() const { return extras().shadowPath; }
  void setShadowPath(std::optional<Path> path);

  const std::shared_ptr<const Image>& contents() const { return extras().contents; }
  void setContents(std::shared_ptr<const Image> image);
  // The part of the contents shown, in unit coordinates of the image.
  Rect contentsRect() const { return extras().contentsRect; }
  void setContentsRect(Rect rect);
  ContentsGravity contentsGravity() const { return extras().contentsGravity; }
  void setContentsGravity(ContentsGravity gravity);
  double contentsScale() const { return extras().contentsScale; }
  void setContentsScale(double scale);

  bool shouldRasterize() const { return extras().shouldRasterize; }
  void setShouldRasterize(bool rasterize);
  double rasterizationScale() const { return extras().rasterizationScale; }
  void setRasterizationScale(double scale);
  // Whether the layer and its sublayers are composited as one group before its opacity applies.
  bool allowsGroupOpacity() const { return extras().allowsGroupOpacity; }
  void setAllowsGroupOpacity(bool allows);

  const std::optional<std::string>& name() const { return extras().name; }
  void setName(std::optional<std::string> name) { mutableExtras().name = std::move(name); }

  // --- Tree ----------------------------------------------------------------------------------
  std::shared_ptr<Layer> superlayer() const;
  // Back to front.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Each insertion first removes the layer from its old superlayer. Inserting an ancestor of this
  // layer (or itself) is a programming error.
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);  // clamped
  // Below or above `sibling`; a sibling that is not a sublayer of this layer appends the layer.
  void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
  void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
  void removeFromSuperlayer();
  bool isDescendant(const Layer& ancestor) const;

  // The view this layer backs, if any; the view clears it when it goes away.
  View* view() const { return view_; }

  // --- Layout --------------------------------------------------------------------------------
  // Marks the layer for layout; the next layout pass over its tree runs layoutSublayers() once,
  // however often this was called. A change of the bounds' size marks it too.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out every marked layer of this subtree, parents before children.
  void layoutIfNeeded();
  // The layout of this layer's sublayers. The base lays out the view it backs (its
  // layoutSubviews()); subclasses override it and call the base.
  virtual void layoutSublayers();

  // --- Drawing -------------------------------------------------------------------------------
  // Draws the layer and its sublayers as they show now into `context`, as pictures draw them, in
  // the layer's bounds space: the context's current transform places the bounds. A kind of layer
  // that must prepare before it is drawn overrides it and calls the base.
  virtual void renderInContext(GraphicsContext& context);

  // --- Coordinates ---------------------------------------------------------------------------
  // Maps a point or rectangle of this layer's bounds space into `other`'s (nullptr: into the space
  // of this tree's root's superlayer, the screen for a window). Layers in different trees meet in
  // that outer space. A transform that cannot be undone maps to a point at infinity or a null
  // rectangle.
  Point convertPoint(Point p, const Layer* to) const;
  Point convertPointFrom(Point p, const Layer* from) const;
  Rect convertRect(const Rect& r, const Layer* to) const;
  Rect convertRectFrom(const Rect& r, const Layer* from) const;
  // A point of this layer's bounds space in its superlayer's, and back (nothing when the
  // transforms cannot be undone).
  Point toSuperlayer(Point p) const;
  std::optional<Point> fromSuperlayer(Point p) const;
  // Whether a point of the superlayer's space lies in the bounds.
  bool containsPoint(Point p) const { return bounds_.contains(p); }

  // --- Model and presentation ----------------------------------------------------------------
  // The model value of a property by its key ("position", "bounds", "opacity", "transform",
  // "shadowPath", ...); nothing for an unknown key. Subclasses add their own keys.
  virtual std::optional<LayerValue> valueForKey(std::string_view key) const;
  // Sets a property by key; false for an unknown key or a value of the wrong type.
  virtual bool setValueForKey(std::string_view key, const LayerValue& value);
  // What is on screen for `key`: the presentation source's value, else the model value.
  std::optional<LayerValue> presentationValue(std::string_view key) const;
  void setPresentationSource(std::shared_ptr<PresentationSource> source) {
    mutableExtras().presentation = std::move(source);
  }
  const std::shared_ptr<PresentationSource>& presentationSource() const { return extras().presentation; }

 protected:
  // Sets a model field and tells the change hook; no effect when the value is unchanged.
  template <class T>
  void changeValue(std::string_view key, T& field, T value) {
    if (field == value) return;
    if (!changeHook()) {
      field = std::move(value);
      return;
    }
    LayerValue old{std::move(field)};
    field = std::move(value);
    notifyChange(key, old);
  }
  static const ChangeHook& changeHook();
  void notifyChange(std::string_view key, const LayerValue& oldValue);

 private:
  friend class View;

  void insertAt(const std::shared_ptr<Layer>& layer, std::size_t index);
  void markSubtreeNeedsLayout();
  void layoutPass();
  // Maps `p` from the space of this tree's root's superlayer into this layer's bounds space, from
  // the root down; false when a transform on the way cannot be undone.
  bool fromOuterSpace(Point& p) const;
  // Starts loading what the layout pass will read of `layer` (a sublayer about to be visited).
  static void prefetchForLayout(const Layer* layer);

  // What is set on few layers: kept apart, made on the first change, so that the layers of a
  // large tree stay small and a layout pass over it touches little memory.
  struct Extras {
    Transform3D transform;
    Transform3D sublayerTransform;
    bool sublayerTransformIsIdentity = true;
    double zPosition = 0;
    std::optional<Color> backgroundColor;
    double cornerRadius = 0;
    double borderWidth = 0;
    std::optional<Color> borderColor = Color::black();
    bool masksToBounds = false;
    std::shared_ptr<Layer> mask;
    std::optional<Color> shadowColor = Color::black();
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    std::optional<Path> shadowPath;
    std::shared_ptr<const Image> contents;
    Rect contentsRect{0, 0, 1, 1};
    ContentsGravity contentsGravity = ContentsGravity::Resize;
    double contentsScale = 1;
    bool shouldRasterize = false;
    double rasterizationScale = 1;
    bool allowsGroupOpacity = true;
    std::optional<std::string> name;
    std::shared_ptr<PresentationSource> presentation;
  };
  static const Extras& defaultExtras();
  const Extras& extras() const { return extras_ ? *extras_ : defaultExtras(); }
  Extras& mutableExtras();
  // changeValue for a property kept in the extras, which are made only when a value changes.
  template <class T, class V>
  void changeExtra(std::string_view key, T Extras::*member, V&& value) {
    if (extras().*member == value) return;
    changeValue(key, mutableExtras().*member, T(std::forward<V>(value)));
  }

  // The superlayer owns this layer while it is one of its sublayers, and clears this pointer when
  // it lets go or goes away.
  // What the layout pass reads comes first: the tree, the flags, then the geometry.
  Layer* superlayer_ = nullptr;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  View* view_ = nullptr;
  bool needsLayout_ = false;
  // Some layer of this subtree (this one included) is marked for layout.
  bool subtreeNeedsLayout_ = false;
  bool transformIsIdentity_ = true;
  bool hidden_ = false;
  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5, 0.5};
  double opacity_ = 1;
  std::unique_ptr<Extras> extras_;
};

}  // namespace platform::ui
