// A shared picture made ready for its note while the sheet is shown: the note's JPEG and the notes
// store's reduced copy of it, both made in one pass over the decoded rows. Neither the picture nor
// its reduced copy is ever a whole bitmap in memory (a JPEG is decoded a few rows at a time), and
// Post has only files to write.
//
// Made on any thread (the item's load queue); a value, moved to the main thread as it is.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/image.h"

struct NTRSharedImage {
  // The whole picture as the note keeps it: JPEG at quality 0.9, the same size.
  platform::Bytes content;
  // NTRBlobStore's reduced copy of `content` for a screen of the scale it was made for.
  platform::Bytes reducedCopy;
  platform::PixelSize size;

  // Decodes JPEG or PNG data with platform::Image's checks (another format, corrupt data and more
  // pixels than kMaxImagePixels are errors, never a crash) and encodes both pictures.
  static platform::Expected<NTRSharedImage> make(std::span<const std::uint8_t> data, double screenScale);
};
