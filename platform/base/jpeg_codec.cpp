// JPEG through libjpeg-turbo. libjpeg reports fatal errors through a callback that must not return,
// so ours longjmps back to the setjmp in the step that called the library. Those steps keep no C++
// objects on their stack frames (a longjmp would skip their destructors); everything they touch
// lives in the decoder or encoder object, which the calling C++ code owns and destroys.
//
// Data that ends early is only a warning to libjpeg, which makes up the missing rows (grey). We
// refuse such a picture, as a PNG cut short is refused, but keep one that lacks only its end marker:
// - a scan whose data runs out before its blocks do warns JWRN_HIT_MARKER (reading ahead past the
//   last data does not). When the marker it ran into ends the image (the end marker, or the one the
//   source puts where the data stops), the picture lacks rows. A scan cut short by another marker,
//   which corrupt data can cause, stays a warning.
// - a file of several scans that stops between two of them (JWRN_JPEG_EOF, no end marker) lacks
//   scans when some component was in none of them or, progressive, some coefficient has not had
//   its last bit.
// Arithmetic-coded scans give no warning when their data runs out (it is allowed there), so a
// single-scan arithmetic-coded file cut short still decodes with its missing rows grey.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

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
  bool dataEnded;  // the data stopped before an end-of-image marker
};

[[noreturn]] void failWithMessage(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

[[noreturn]] void failWith(j_common_ptr info, const char* message) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  std::snprintf(error->message, sizeof error->message, "%s", message);
  std::longjmp(error->jump, 1);
}

void onErrorExit(j_common_ptr info) { failWithMessage(info); }

// Warnings (level -1) are tolerated, as other decoders do, but not without bound, and not where the
// data ends before the rows (see the top of the file); trace messages are dropped. Nothing is
// printed.
void onEmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  if (info->is_decompressor) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (info->err->msg_code == JWRN_JPEG_EOF) error->dataEnded = true;
    if (info->err->msg_code == JWRN_HIT_MARKER && decompress->unread_marker == JPEG_EOI)
      failWith(info, "it ends before the picture's last rows");
  }
  if (++error->warnings > kMaxWarnings) failWithMessage(info);
}

void onOutputMessage(j_common_ptr) {}

void installErrorManager(ErrorManager& error) {
  jpeg_std_error(&error.pub);
  error.pub.error_exit = onErrorExit;
  error.pub.emit_message = onEmitMessage;
  error.pub.output_message = onOutputMessage;
  error.warnings = 0;
  error.message[0] = '\0';
  error.dataEnded = false;
}

// libjpeg calls onProgress before each step of the decoder's input, the current scan's header read:
// it bounds the number of scans and notes the components each scan holds.
struct ProgressMonitor {
  jpeg_progress_mgr pub;  // first, so that the library's pointer is also ours
  unsigned componentsInScans = 0;  // bit i: component i was in a scan
};

void onProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > kMaxScans) failWith(info, "Too many scans in the JPEG data");
  auto* progress = reinterpret_cast<ProgressMonitor*>(decompress->progress);
  for (int i = 0; i < decompress->comps_in_scan; ++i)
    progress->componentsInScans |= 1u << decompress->cur_comp_info[i]->component_index;
}

// A source that reads the picture a piece at a time from an ImageInput (a file); its end reads as
// an end-of-image marker, as libjpeg's memory source does.
struct InputSource {
  jpeg_source_mgr pub;  // first, so that the library's pointer is also ours
  ImageInput* input;
  JOCTET buffer[16 * 1024];
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<InputSource*>(info->src);
  std::ptrdiff_t got = source->input->read(source->buffer, sizeof source->buffer);
  if (got < 0) failWith(reinterpret_cast<j_common_ptr>(info), source->input->failure().c_str());
  if (got == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<InputSource*>(info->src);
  while (static_cast<unsigned long>(count) > source->pub.bytes_in_buffer) {
    count -= static_cast<long>(source->pub.bytes_in_buffer);
    fillInput(info);
  }
  source->pub.next_input_byte += count;
  source->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

struct Decoder {
  jpeg_decompress_struct info{};
  ErrorManager error{};
  ProgressMonitor progress{};
  InputSource source{};
  bool created = false;
  bool multipleScans = false;  // progressive, or its components in scans of their own

  Decoder() {
    installErrorManager(error);
    info.err = &error.pub;
    progress.pub.progress_monitor = onProgress;
  }
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&info);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

// Steps that call into libjpeg: each returns false after a libjpeg error.
bool readHeader(Decoder* decoder, ImageInput* input) {
  if (setjmp(decoder->error.jump)) return false;
  decoder->created = true;  // destroying a half-created object is safe: it checks its memory manager
  jpeg_create_decompress(&decoder->info);
  decoder->info.progress = &decoder->progress.pub;
  if (const auto memory = input->memory()) {
    jpeg_mem_src(&decoder->info, memory->data(), static_cast<unsigned long>(memory->size()));
  } else {
    decoder->source.input = input;
    decoder->source.pub.init_source = initSource;
    decoder->source.pub.fill_input_buffer = fillInput;
    decoder->source.pub.skip_input_data = skipInput;
    decoder->source.pub.resync_to_restart = jpeg_resync_to_restart;
    decoder->source.pub.term_source = termSource;
    decoder->info.src = &decoder->source.pub;
  }
  jpeg_read_header(&decoder->info, TRUE);
  decoder->multipleScans = jpeg_has_multiple_scans(&decoder->info);
  return true;
}

bool calculateOutput(Decoder* decoder) {
  if (setjmp(decoder->error.jump)) return false;
  jpeg_calc_output_dimensions(&decoder->info);
  return true;
}

bool startDecompress(Decoder* decoder) {
  if (setjmp(decoder->error.jump)) return false;
  jpeg_start_decompress(&decoder->info);
  return true;
}

bool readScanline(Decoder* decoder, std::uint8_t* out) {
  if (setjmp(decoder->error.jump)) return false;
  JSAMPROW row = out;
  return jpeg_read_scanlines(&decoder->info, &row, 1) == 1;  // always 1 from memory
}

bool finishDecompress(Decoder* decoder) {
  if (setjmp(decoder->error.jump)) return false;
  jpeg_finish_decompress(&decoder->info);
  return true;
}

// After jpeg_start_decompress, which reads every scan of a file of several: whether a file that
// stopped without its end marker still had all its scans (see the top of the file).
bool lacksScans(const Decoder& decoder) {
  if (!decoder.error.dataEnded || !decoder.multipleScans) return false;
  const jpeg_decompress_struct& info = decoder.info;
  if (decoder.progress.componentsInScans != (1u << info.num_components) - 1) return true;
  if (info.progressive_mode)
    for (int component = 0; component < info.num_components; ++component)
      for (int k = 0; k < DCTSIZE2; ++k)
        if (info.coef_bits[component][k] != 0) return true;
  return false;
}

// CMYK as Adobe writes it (inverted) or plain, to RGBA.
void convertCmyk(std::uint8_t* pixels, std::size_t size, bool adobeInverted) {
  for (std::size_t i = 0; i + 3 < size; i += 4) {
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

// What the decoder holds besides its few rows: a progressive JPEG, or one whose components come in
// scans of their own, keeps every block's coefficients (64 of 2 bytes) until the last scan. Known
// once the header is read.
std::uint64_t coefficientMemory(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
  std::uint64_t bytes = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    const auto roundUp = [](std::uint64_t value, int multiple) {
      return multiple > 0 ? (value + multiple - 1) / multiple * multiple : value;
    };
    bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
             roundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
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
  destination->pub.free_in_buffer = 0;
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

bool startCompress(Encoder* encoder, PixelSize size, int quality) {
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
  return true;
}

bool writeScanline(Encoder* encoder, const std::uint8_t* rgba) {
  if (setjmp(encoder->error.jump)) return false;
  // libjpeg takes non-const rows but only reads them.
  JSAMPROW row = const_cast<std::uint8_t*>(rgba);
  jpeg_write_scanlines(&encoder->info, &row, 1);
  return true;
}

bool finishCompress(Encoder* encoder) {
  if (setjmp(encoder->error.jump)) return false;
  jpeg_finish_compress(&encoder->info);
  return true;
}

Error decodeFailure(const Decoder& decoder) {
  return imageError(kImageErrorCorruptData, std::string("Cannot decode the JPEG data: ") + decoder.error.message);
}

Error encodeFailure(const Encoder& encoder) {
  return imageError(kImageErrorEncodingFailed, std::string("Cannot encode JPEG: ") + encoder.error.message);
}

// Rows decoded as they are read; the decoder is finished after the last one, so that an error in
// the data's tail fails the last read as it fails a whole decode.
class JpegRows final : public RowSource {
 public:
  explicit JpegRows(ImageInput input) : input_(std::move(input)) {}

  Expected<void> open(const ImageDecodeOptions& options) {
    if (!readHeader(&decoder_, &input_)) return decodeFailure(decoder_);
    PixelSize full{static_cast<int>(decoder_.info.image_width), static_cast<int>(decoder_.info.image_height)};
    if (static_cast<std::uint64_t>(full.width) * static_cast<std::uint64_t>(full.height) > options.maxPixels)
      return imageError(kImageErrorTooLarge, "The JPEG image is " + std::to_string(full.width) + "x" +
                                                 std::to_string(full.height) + " pixels: too large to decode");
    held_ = coefficientMemory(decoder_.info);
    if (held_ > options.maxDecoderMemory)
      return imageError(kImageErrorTooLarge, "The JPEG image needs " + std::to_string(held_) +
                                                 " bytes to decode: more than allowed");
    cmyk_ = decoder_.info.jpeg_color_space == JCS_CMYK || decoder_.info.jpeg_color_space == JCS_YCCK;
    decoder_.info.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_RGBA;
    decoder_.info.scale_num = 1;
    decoder_.info.scale_denom = reductionFor(full, options.minimumSize);
    if (!calculateOutput(&decoder_)) return decodeFailure(decoder_);
    if (decoder_.info.output_components != 4) return imageError(kImageErrorCorruptData, "Unexpected JPEG output format");
    size_ = {static_cast<int>(decoder_.info.output_width), static_cast<int>(decoder_.info.output_height)};
    if (!startDecompress(&decoder_)) return decodeFailure(decoder_);
    if (lacksScans(decoder_)) return imageError(kImageErrorCorruptData, "Cannot decode the JPEG data: it ends before its last scan");
    return {};
  }

  PixelSize size() const override { return size_; }
  std::uint64_t decoderMemory() const override { return held_; }

  Expected<void> readRow(std::uint8_t* row) override {
    if (failed_ || decoder_.info.output_scanline >= decoder_.info.output_height)
      return imageError(kImageErrorInvalidArgument, "No JPEG rows are left to read");
    if (!readScanline(&decoder_, row) ||
        (decoder_.info.output_scanline == decoder_.info.output_height && !finishDecompress(&decoder_))) {
      failed_ = true;
      return decodeFailure(decoder_);
    }
    const std::size_t stride = static_cast<std::size_t>(size_.width) * 4;
    // JPEG is opaque: alpha 255 everywhere, so the pixels are already premultiplied.
    if (cmyk_) convertCmyk(row, stride, decoder_.info.saw_Adobe_marker);
    return {};
  }

 private:
  ImageInput input_;
  Decoder decoder_;
  PixelSize size_;
  std::uint64_t held_ = 0;
  bool cmyk_ = false;
  bool failed_ = false;
};

class JpegSink final : public JpegRowSink {
 public:
  Expected<void> start(PixelSize size, int quality) {
    size_ = size;
    if (!startCompress(&encoder_, size, quality)) return encodeFailure(encoder_);
    return {};
  }

  Expected<void> writeRow(const std::uint8_t* row) override {
    if (failed_ || encoder_.info.next_scanline >= encoder_.info.image_height)
      return imageError(kImageErrorInvalidArgument, "The JPEG has all its rows");
    if (!writeScanline(&encoder_, row)) {
      failed_ = true;
      return encodeFailure(encoder_);
    }
    return {};
  }

  std::size_t outputSize() const override { return encoder_.bytes.size() - encoder_.destination.pub.free_in_buffer; }

  Expected<Bytes> finish() override {
    if (failed_ || encoder_.info.next_scanline != encoder_.info.image_height)
      return imageError(kImageErrorInvalidArgument, "The JPEG is missing rows");
    failed_ = true;  // finished: no more rows
    if (!finishCompress(&encoder_)) return encodeFailure(encoder_);
    return std::move(encoder_.bytes);
  }

 private:
  Encoder encoder_;
  PixelSize size_;
  bool failed_ = false;
};

}  // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> data) {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

PixelSize jpegDecodedSize(PixelSize full, PixelSize minimum) {
  const int denominator = static_cast<int>(reductionFor(full, minimum));
  return {(full.width + denominator - 1) / denominator, (full.height + denominator - 1) / denominator};
}

Expected<std::unique_ptr<RowSource>> openJpegRows(ImageInput input, const ImageDecodeOptions& options) {
  auto rows = std::make_unique<JpegRows>(std::move(input));
  if (auto opened = rows->open(options); !opened) return opened.error();
  return std::unique_ptr<RowSource>(std::move(rows));
}

Expected<DecodedPixels> decodeJpeg(std::span<const std::uint8_t> data, const ImageDecodeOptions& options) {
  auto rows = openJpegRows(ImageInput(data), options);
  if (!rows) return rows.error();
  DecodedPixels result;
  result.size = (*rows)->size();
  const std::size_t stride = static_cast<std::size_t>(result.size.width) * 4;
  result.pixels.resize(stride * static_cast<std::size_t>(result.size.height));
  for (int y = 0; y < result.size.height; ++y)
    if (auto read = (*rows)->readRow(&result.pixels[static_cast<std::size_t>(y) * stride]); !read) return read.error();
  return result;
}

Expected<std::unique_ptr<JpegRowSink>> startJpeg(PixelSize size, int quality) {
  auto sink = std::make_unique<JpegSink>();
  if (auto started = sink->start(size, quality); !started) return started.error();
  return std::unique_ptr<JpegRowSink>(std::move(sink));
}

Expected<Bytes> encodeJpeg(const std::vector<std::uint8_t>& rgba, PixelSize size, int quality) {
  auto sink = startJpeg(size, quality);
  if (!sink) return sink.error();
  const std::size_t stride = static_cast<std::size_t>(size.width) * 4;
  for (int y = 0; y < size.height; ++y)
    if (auto written = (*sink)->writeRow(&rgba[static_cast<std::size_t>(y) * stride]); !written) return written.error();
  return (*sink)->finish();
}

}  // namespace platform::image_detail
