// Multipart bodies: NFKMIMEDocument builds one from parts (header fields and a body each) with a
// boundary that occurs in none of them, without copying the parts' bytes, and splits a received
// multipart body back into parts whose bodies share the received bytes. Header values and bodies
// are opaque here; header text is UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/dispatch_data.h"
#include "platform/net/input_stream.h"

// Header name to value. Names are kept as written and looked up with exact letter case.
using NFKMIMEHeaders = std::map<std::string, std::string>;

class NFKMIMEDocumentPart {
 public:
  // partWithHeaders:body: / initWithHeaders:body:. Both are shared, not copied.
  static std::shared_ptr<NFKMIMEDocumentPart> partWithHeaders(std::optional<NFKMIMEHeaders> headers,
                                                              platform::DispatchData body);
  NFKMIMEDocumentPart(std::optional<NFKMIMEHeaders> headers, platform::DispatchData body);

  const std::optional<NFKMIMEHeaders>& headers() const { return headers_; }
  // The serialised header block, made from the headers on first request and kept.
  const platform::DispatchData& headerData() const;
  const platform::DispatchData& body() const { return body_; }
  // The header block's length and the body's.
  std::uint64_t length() const;
  // Whether the header block or the body (each searched on its own) holds the whole byte string.
  bool containsBytes(const std::uint8_t* bytes, std::size_t length) const;

  // Equal bodies (bytes) and equal headers.
  bool operator==(const NFKMIMEDocumentPart& other) const;
  std::size_t hash() const;
  // "NFKMIMEDocumentPart 0x... (headers N keys, body N bytes)".
  std::string description() const;

 private:
  std::optional<NFKMIMEHeaders> headers_;
  mutable std::optional<platform::DispatchData> headerData_;
  platform::DispatchData body_;
};

class NFKMIMEDocument {
 public:
  using PartList = std::vector<std::shared_ptr<NFKMIMEDocumentPart>>;

  // MIMEDocument / init: no parts, no boundary, unseeded.
  static std::shared_ptr<NFKMIMEDocument> MIMEDocument();
  NFKMIMEDocument() = default;

  // Appends a part; the boundary is chosen afresh at the next generation (also after setBoundary).
  // A header name or value holding CR or LF would end the header block early and move bytes from
  // the headers into the body: such a part is refused (false, nothing added).
  bool addPartWithHeaders(std::optional<NFKMIMEHeaders> headers, platform::DispatchData body);
  const PartList& parts() const { return parts_; }

  // The boundary set, or the one chosen: "END_OF_PART" unless a part holds it, then
  // "END_OF_PART_%08x" with a random number, up to nine times, else "%08x_palmoru_%08x" untested.
  std::string boundary();
  // A set boundary is used as it is, never tested against the parts; nothing clears it.
  void setBoundary(std::optional<std::string> boundary);
  // Makes the random numbers seed, seed + 1, ... (0: unpredictable ones) and clears the boundary.
  void seedRandomWith(std::uint32_t seed);
  std::uint32_t random();

  // The body: for each part "\r\n--B\r\n", its header block and its body; then "\r\n--B--\r\n".
  // Each out argument may be null. The array form appends the pieces to `dataArray`.
  void generateDataArray(std::vector<platform::DispatchData>* dataArray, std::uint64_t* length, std::string* boundary);
  // The same bytes as one non-contiguous buffer that refers to the pieces.
  void generateDispatchData(platform::DispatchData* dispatchData, std::uint64_t* length, std::string* boundary);
  // The same bytes as a gather stream over the pieces.
  void generateInputStream(std::shared_ptr<platform::InputStream>* inputStream, std::uint64_t* length,
                           std::string* boundary);

  // "NFKMIMEDocument 0x... (N parts)".
  std::string description() const;

  // ---- Class operations
  // One "name: value\r\n" line per header, names in case-insensitive order, then "\r\n".
  static platform::DispatchData dataWithHeaders(const std::optional<NFKMIMEHeaders>& headers);
  // The headers of a header block, or nothing when it is not UTF-8. One header per line, name
  // before the first ":" and value after it, each without leading white space; a line beginning
  // with white space after a header continues its value; a repeated name gets its values joined
  // with ", "; a line without ":" is skipped and reading goes on.
  static std::optional<NFKMIMEHeaders> headersWithData(const platform::DispatchData& data);
  // The parts of a multipart body between its delimiter lines ("--B" at the start of a line,
  // followed by white space and a line break, or by "--" for the last). Each body is a sub-range of
  // `data`. Nothing when fewer than two delimiters are found or no part lies between them.
  static std::optional<PartList> MIMEPartsWithBoundary(std::string_view boundary, const platform::DispatchData& data);
  // Offsets of all non-overlapping occurrences of the target, found region by region, also where
  // one straddles regions; optionally the number of the region in which each begins.
  static void searchData(const platform::DispatchData& data, const std::uint8_t* targetBytes, std::size_t targetLength,
                         std::vector<std::uint64_t>* foundOffsets, std::vector<std::int64_t>* foundBlockNumbers = nullptr);
  // The first position holding the needle, or its beginning against the haystack's last bytes:
  // the number of bytes matched (the needle's length for a whole match; 0 when none), and the
  // position in `foundOffset`.
  static std::size_t findBytesWithNeedle(const std::uint8_t* needle, std::size_t needleLength, const std::uint8_t* haystack,
                                         std::size_t haystackLength, std::size_t* foundOffset);

 private:
  PartList parts_;
  std::optional<std::string> boundary_;
  std::uint32_t randomSeed_ = 0;
};
