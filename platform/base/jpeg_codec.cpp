// JPEG through libjpeg-turbo. libjpeg reports fatal errors through a callback that must not return,
// so ours longjmps back to the setjmp in the step that called the library. Those steps keep no C++
// objects on their stack frames (a longjmp would skip their destructors); everything they touch
// lives in the decoder or encoder object, which the calling C++ code owns and destroys.
#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

#include "platform/base/internal/image_codecs.h"

namespace platform::image_detail {
namespace {

constexpr int kMaxWarnings = 1000;  // corrupt data can warn once per block: give up long before
constexpr int kMaxScans = 500;      // progressive files need ~10; thousands make decoding quadratic

struct ErrorManager {
  jpeg_error_mgr pub;  // first, so that the library's pointer is also ours
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warnings;
};

[[noreturn]] void failWithMessage(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void onErrorExit(j_common_ptr info) { failWithMessage(info); }

// Warnings (level -1) are tolerated, as other decoders do, but not without bound; trace messages
// are dropped. Nothing is printed.
void onEmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  if (++error->warnings > kMaxWarnings) failWithMessage(info);
}

void onOutputMessage(j_common_ptr) {}

void onProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) {
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(error->message, sizeof error->message, "Too many scans in the JPEG data");
    std::longjmp(error->jump, 1);
  }
}

void installErrorManager(ErrorManager& error) {
  jpeg_std_error(&error.pub);
  error.pub.error_exit = onErrorExit;
  error.pub.emit_message = onEmitMessage;
  error.pub.output_message = onOutputMessage;
  error.warnings = 0;
  error.message[0] = '\0';
}

struct Decoder {
  jpeg_decompress_struct info{};
  ErrorManager error{};
  jpeg_progress_mgr progress{};
  bool created = false;

  Decoder() {
    installErrorManager(error);
    info.err = &error.pub;
    progress.progress_monitor = onProgress;
  }
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&info);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

// Steps that call into libjpeg: each returns false after a libjpeg error.
bool readHeader(Decoder* decoder, const std::uint8_t* data, std::size_t size) {
  if (setjmp(decoder->error.jump)) return false;
  decoder->created = true;  // destroying a half-created object is safe: it checks its memory manager
  jpeg_create_decompress(&decoder->info);
  decoder->info.progress = &decoder->progress;
  jpeg_mem_src(&decoder->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&decoder->info, TRUE);
  return true;
}

bool calculateOutput(Decoder* decoder) {
  if (setjmp(decoder->error.jump)) return false;
  jpeg_calc_output_dimensions(&decoder->info);
  return true;
}

bool readPixels(Decoder* decoder, std::uint8_t* out, std::size_t stride) {
  if (setjmp(decoder->error.jump)) return false;
  jpeg_start_decompress(&decoder->info);
  while (decoder->info.output_scanline < decoder->info.output_height) {
    JSAMPROW row = out + decoder->info.output_scanline * stride;
    if (jpeg_read_scanlines(&decoder->info, &row, 1) != 1) return false;  // cannot happen from memory
  }
  jpeg_finish_decompress(&decoder->info);
  return true;
}

// CMYK as Adobe writes it (inverted) or plain, to RGBA.
void convertCmyk(std::vector<std::uint8_t>& pixels, bool adobeInverted) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
    if (!adobeInverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    pixels[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
    pixels[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    pixels[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    pixels[i + 3] = 255;
  }
}

// Reduced decoding: the largest of 8, 4, 2 that keeps both sides at least the minimum.
unsigned reductionFor(PixelSize full, PixelSize minimum) {
  if (minimum.width <= 0 && minimum.height <= 0) return 1;
  for (unsigned denominator : {8u, 4u, 2u}) {
    long long width = (full.width + denominator - 1) / denominator;
    long long height = (full.height + denominator - 1) / denominator;
    if (width >= minimum.width && height >= minimum.height) return denominator;
  }
  return 1;
}

// A destination that appends to a vector; growth failures become libjpeg errors.
struct VectorDestination {
  jpeg_destination_mgr pub;  // first, so that the library's pointer is also ours
  Bytes* bytes;
};

constexpr std::size_t kChunk = 64 * 1024;

// Resizes without letting an exception into libjpeg's frames (the error must longjmp instead).
bool grow(Bytes& bytes, std::size_t size) {
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Room for the whole output up front, so a large picture's bytes are never copied into a doubled
// buffer (for a moment both copies would be resident). Pages the output never reaches are never
// touched, so they cost address space only. 1.5 bytes per pixel is well above what photos need;
// a larger output still grows as usual.
void reserveForOutput(Bytes& bytes, const jpeg_compress_struct& info) {
  const std::size_t estimate = std::size_t(info.image_width) * info.image_height * 3 / 2 + kChunk;
  try {
    bytes.reserve(estimate);
  } catch (const std::bad_alloc&) {
    // Growing as the output comes is still possible.
  }
}

void initDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
  reserveForOutput(*destination->bytes, *info);
  if (!grow(*destination->bytes, kChunk)) ERREXIT(info, JERR_OUT_OF_MEMORY);
  destination->pub.next_output_byte = destination->bytes->data();
  destination->pub.free_in_buffer = kChunk;
}

boolean emptyBuffer(j_compress_ptr info) {
  auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
  std::size_t used = destination->bytes->size();  // the whole buffer is full when this is called
  if (!grow(*destination->bytes, used + kChunk)) ERREXIT(info, JERR_OUT_OF_MEMORY);
  destination->pub.next_output_byte = destination->bytes->data() + used;
  destination->pub.free_in_buffer = kChunk;
  return TRUE;
}

void termDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
  destination->bytes->resize(destination->bytes->size() - destination->pub.free_in_buffer);
}

struct Encoder {
  jpeg_compress_struct info{};
  ErrorManager error{};
  VectorDestination destination{};
  Bytes bytes;
  bool created = false;

  Encoder() {
    installErrorManager(error);
    info.err = &error.pub;
    destination.pub.init_destination = initDestination;
    destination.pub.empty_output_buffer = emptyBuffer;
    destination.pub.term_destination = termDestination;
    destination.bytes = &bytes;
  }
  ~Encoder() {
    if (created) jpeg_destroy_compress(&info);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

bool compress(Encoder* encoder, const std::uint8_t* rgba, PixelSize size, int quality) {
  if (setjmp(encoder->error.jump)) return false;
  encoder->created = true;
  jpeg_create_compress(&encoder->info);
  encoder->info.dest = &encoder->destination.pub;
  encoder->info.image_width = static_cast<JDIMENSION>(size.width);
  encoder->info.image_height = static_cast<JDIMENSION>(size.height);
  encoder->info.input_components = 4;
  encoder->info.in_color_space = JCS_EXT_RGBX;  // the alpha byte is skipped
  jpeg_set_defaults(&encoder->info);
  jpeg_set_quality(&encoder->info, quality, TRUE);
  jpeg_start_compress(&encoder->info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(size.width) * 4;
  while (encoder->info.next_scanline < encoder->info.image_height) {
    // libjpeg takes non-const rows but only reads them.
    JSAMPROW row = const_cast<std::uint8_t*>(rgba + encoder->info.next_scanline * stride);
    jpeg_write_scanlines(&encoder->info, &row, 1);
  }
  jpeg_finish_compress(&encoder->info);
  return true;
}

}  // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> data) {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Expected<DecodedPixels> decodeJpeg(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  Decoder decoder;
  if (!readHeader(&decoder, data.data(), data.size()))
    return imageError(kImageErrorCorruptData, std::string("Cannot decode the JPEG data: ") + decoder.error.message);

  PixelSize full{static_cast<int>(decoder.info.image_width), static_cast<int>(decoder.info.image_height)};
  if (static_cast<std::uint64_t>(full.width) * static_cast<std::uint64_t>(full.height) > options.maxPixels)
    return imageError(kImageErrorTooLarge, "The JPEG image is " + std::to_string(full.width) + "x" +
                                               std::to_string(full.height) + " pixels: too large to decode");

  bool cmyk = decoder.info.jpeg_color_space == JCS_CMYK || decoder.info.jpeg_color_space == JCS_YCCK;
  decoder.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  decoder.info.scale_num = 1;
  decoder.info.scale_denom = reductionFor(full, options.minimumSize);
  if (!calculateOutput(&decoder))
    return imageError(kImageErrorCorruptData, std::string("Cannot decode the JPEG data: ") + decoder.error.message);
  if (decoder.info.output_components != 4)
    return imageError(kImageErrorCorruptData, "Unexpected JPEG output format");

  DecodedPixels result;
  result.size = {static_cast<int>(decoder.info.output_width), static_cast<int>(decoder.info.output_height)};
  const std::size_t stride = static_cast<std::size_t>(result.size.width) * 4;
  result.pixels.resize(stride * static_cast<std::size_t>(result.size.height));
  if (!readPixels(&decoder, result.pixels.data(), stride))
    return imageError(kImageErrorCorruptData, std::string("Cannot decode the JPEG data: ") + decoder.error.message);
  if (cmyk) convertCmyk(result.pixels, decoder.info.saw_Adobe_marker);
  return result;  // JPEG is opaque: alpha 255 everywhere, so the pixels are already premultiplied
}

Expected<Bytes> encodeJpeg(const std::vector<std::uint8_t>& rgba, PixelSize size, int quality) {
  Encoder encoder;
  if (!compress(&encoder, rgba.data(), size, quality))
    return imageError(kImageErrorEncodingFailed, std::string("Cannot encode JPEG: ") + encoder.error.message);
  return std::move(encoder.bytes);
}

}  // namespace platform::image_detail
