// A shared picture made ready for its note while the sheet is shown: the note's JPEG and the notes
// store's reduced copy of it, both made in one pass over the decoded rows. Neither the picture nor
// its reduced copy is ever a whole bitmap in memory (JPEG and PNG are decoded a few rows at a time),
// and Post has only files to write.
//
// What one share may hold is bounded: its images are made one at a time (a shared file is read a
// piece at a time), and together they may have at most kNTRSharedImagesMaximumPixels pixels and
// take kNTRSharedImagesMaximumBytes of memory; an image past that is left out of the note as
// unavailable. So a share's memory stays within an extension's budget (about 120 MB) whatever is
// shared.
//
// Made on any thread (the item's load queue); a value, moved to the main thread as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/image.h"

// The pixels of all images of one share together, each image counted with its reduced copy: a
// picture at the largest size decoded, or nine 12-megapixel photos. The time to make a share's
// images grows with them.
inline constexpr std::uint64_t kNTRSharedImagesMaximumPixels = 110'000'000;
// The memory one share's images may take, in bytes: their JPEGs (a photo's is a few megabytes),
// and while an image is made, what its decoder holds for the whole picture (a progressive JPEG's
// coefficients, an interlaced PNG's bitmap) and its data when it came in memory rather than as a
// file. With the rest of the program this keeps a share within about 110 MB.
inline constexpr std::uint64_t kNTRSharedImagesMaximumBytes = std::uint64_t{64} << 20;

// What the images of one share may still take. Used by one thread at a time (the share's image
// queue).
class NTRSharedImageAllowance {
 public:
  NTRSharedImageAllowance(std::uint64_t pixels = kNTRSharedImagesMaximumPixels,
                          std::uint64_t bytes = kNTRSharedImagesMaximumBytes)
      : pixelsLeft_(pixels), bytesLeft_(bytes) {}

  std::uint64_t pixelsLeft() const { return pixelsLeft_; }
  std::uint64_t bytesLeft() const { return bytesLeft_; }
  // Takes that much when it is left; otherwise takes nothing.
  bool takePixels(std::uint64_t pixels);
  bool takeBytes(std::uint64_t bytes);
  void givePixelsBack(std::uint64_t pixels) { pixelsLeft_ += pixels; }

 private:
  std::uint64_t pixelsLeft_;
  std::uint64_t bytesLeft_;
};

struct NTRSharedImage {
  // The whole picture as the note keeps it: JPEG at quality 0.9, the same size.
  platform::Bytes content;
  // NTRBlobStore's reduced copy of `content` for a screen of the scale it was made for.
  platform::Bytes reducedCopy;
  platform::PixelSize size;

  // Decodes JPEG or PNG data with platform::Image's checks (another format, corrupt data and more
  // pixels than kMaxImagePixels are errors in the image domain, never a crash) and encodes both
  // pictures, taking their pixels and bytes from `allowance`. An image past what the allowance
  // still holds is unavailable (kItemProviderItemUnavailableError in kItemProviderErrorDomain,
  // or, for a decoder that would hold too much, kImageErrorTooLarge) and takes nothing from it.
  static platform::Expected<NTRSharedImage> make(std::span<const std::uint8_t> data, double screenScale,
                                                 NTRSharedImageAllowance& allowance);
  // The same for a shared file, read a piece at a time as the rows need it. Only a regular file of
  // at most kItemProviderMaximumFileSize bytes is read; anything else is unavailable as a load of
  // it would be.
  static platform::Expected<NTRSharedImage> makeFromFile(const std::filesystem::path& file, double screenScale,
                                                         NTRSharedImageAllowance& allowance);
};
