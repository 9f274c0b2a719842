// Feeds arbitrary bytes to the JPEG and PNG decoders, with a small pixel limit so that a forged
// header cannot make the run slow; a picture that decodes is also drawn smaller and re-encoded.
#include <cstddef>
#include <cstdint>

#include "platform/base/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ImageDecodeOptions options;
  options.maxPixels = 1 << 20;
  if (size > 0 && (data[0] & 1)) options.minimumSize = {16, 16};  // also the reduced JPEG decoding
  auto image = platform::Image::decode(std::span<const std::uint8_t>(data, size), options);
  if (!image) return 0;
  auto small = image->drawnScaled(platform::PixelSize{7, 5}, 1);
  if (small) {
    (void)small->pngData();
    (void)small->jpegData(0.5);
  }
  return 0;
}
