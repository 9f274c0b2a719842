// Images as views show them: a bitmap with a scale, an orientation, cap insets for resizing,
// a rendering mode for tinting, and the right-to-left flip; read from files, data or a bundle.
//
// A UiImage is an immutable value (copies share the bitmap); drawing and derived images are made
// on the main thread. Decoding untrusted data keeps platform::Image's pixel cap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/bundle.h"
#include "platform/base/image.h"
#include "platform/ui/draw/blend_mode.h"
#include "platform/ui/geometry/geometry.h"

typedef struct _cairo cairo_t;

namespace platform::ui {

enum class ImageOrientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };
enum class ImageResizingMode { Tile, Stretch };
// Template images are drawn as a shape in the tint colour of the view that shows them.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class UiImage {
 public:
  explicit UiImage(std::shared_ptr<const platform::Image> bitmap, ImageOrientation orientation = ImageOrientation::Up);

  // JPEG or PNG data at `scale` pixels per point.
  static Expected<UiImage> fromData(std::span<const std::uint8_t> data, double scale = 1);
  // A file; the scale comes from an "@2x" or "@3x" before the extension.
  static Expected<UiImage> fromFile(const std::filesystem::path& file);
  // "name" (with or without extension; PNG, else JPEG) in the bundle, the variant of the screen's
  // scale first ("name@2x.png" at scale 2), then the others from the highest; nothing when absent
  // or undecodable.
  static std::optional<UiImage> named(std::string_view name, const Bundle& bundle);

  const std::shared_ptr<const platform::Image>& bitmap() const { return bitmap_; }
  // In points, as shown: a left or right orientation swaps the sides.
  Size size() const;
  double scale() const { return bitmap_->scale(); }
  ImageOrientation orientation() const { return orientation_; }

  const EdgeInsets& capInsets() const { return capInsets_; }
  ImageResizingMode resizingMode() const { return resizingMode_; }
  // Drawn larger, the parts inside the insets stretch or tile and the corners keep their size.
  UiImage resizable(const EdgeInsets& capInsets, ImageResizingMode mode = ImageResizingMode::Tile) const;

  ImageRenderingMode renderingMode() const { return renderingMode_; }
  UiImage withRenderingMode(ImageRenderingMode mode) const;
  // Whether a view in a right-to-left layout shows it mirrored.
  bool flipsForRightToLeftLayoutDirection() const { return flipsForRightToLeft_; }
  UiImage imageFlippedForRightToLeftLayoutDirection() const;
  // The bitmap mirrored left to right (a new bitmap; cap insets mirror too).
  Expected<UiImage> horizontallyFlipped() const;

  // The image's own alpha coverage filled with `color`, drawn with `mode` over a transparent
  // bitmap at `alpha`; the cap insets carry over.
  Expected<UiImage> filledWith(const Color& color, BlendMode mode = BlendMode::Normal, double alpha = 1) const;
  // A bitmap at `scale` filled with `color`, then this image drawn over it destination-in: the
  // colour where the image covers, with its alpha.
  Expected<UiImage> tinted(const Color& color, double scale) const;

  Expected<Bytes> jpegData(double quality) const { return bitmap_->jpegData(quality); }
  Expected<Bytes> pngData() const { return bitmap_->pngData(); }

  // Draws into a Cairo context (for the drawing context and pictures of this library).
  void drawInCairo(cairo_t* cr, const Rect& rect) const;

 private:
  std::shared_ptr<const platform::Image> bitmap_;
  ImageOrientation orientation_;
  EdgeInsets capInsets_;
  ImageResizingMode resizingMode_ = ImageResizingMode::Tile;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
  bool flipsForRightToLeft_ = false;
};

}  // namespace platform::ui
