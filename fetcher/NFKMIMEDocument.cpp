// Building multipart bodies: parts, header blocks, the boundary and the three output forms.
#include "fetcher/NFKMIMEDocument.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "fetcher/NFKGatherInputStream.h"
#include "platform/base/random.h"
#include "platform/net/http_headers.h"

using platform::DispatchData;

namespace {

// The first candidate boundary() tries; random suffixes are added only when some part contains it.
constexpr std::string_view kDefaultBoundary = "END_OF_PART";

std::string address(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

// Sizes are compared first, so bodies of different lengths are never flattened, and two empty
// bodies are equal without flattening.
bool sameBytes(const DispatchData& a, const DispatchData& b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return a.flattened() == b.flattened();
}

// The pieces concatenated in order, as a balanced tree of concatenations, so that many pieces cost
// n log n region copies rather than n squared.
DispatchData concatenate(const std::vector<DispatchData>& pieces, std::size_t from, std::size_t to) {
  if (from >= to) return DispatchData();
  if (to - from == 1) return pieces[from];
  // Example: five pieces split into 0..2 and 2..5, and these split again until single pieces are
  // returned as they are.
  std::size_t middle = from + (to - from) / 2;
  return DispatchData::concat(concatenate(pieces, from, middle), concatenate(pieces, middle, to));
}

}  // namespace

// ---- Parts

std::shared_ptr<NFKMIMEDocumentPart> NFKMIMEDocumentPart::partWithHeaders(std::optional<NFKMIMEHeaders> headers,
                                                                          DispatchData body) {
  return std::make_shared<NFKMIMEDocumentPart>(std::move(headers), std::move(body));
}

NFKMIMEDocumentPart::NFKMIMEDocumentPart(std::optional<NFKMIMEHeaders> headers, DispatchData body)
    : headers_(std::move(headers)), body_(std::move(body)) {}

const DispatchData& NFKMIMEDocumentPart::headerData() const {
  // The block is built on first use and then reused by length(), containsBytes() and the generated
  // output.
  if (!headerData_) headerData_ = NFKMIMEDocument::dataWithHeaders(headers_);
  return *headerData_;
}

std::uint64_t NFKMIMEDocumentPart::length() const { return headerData().size() + body_.size(); }

bool NFKMIMEDocumentPart::containsBytes(const std::uint8_t* bytes, std::size_t length) const {
  std::vector<std::uint64_t> found;
  NFKMIMEDocument::searchData(headerData(), bytes, length, &found);
  // The header block is searched before the body, so a hit there avoids scanning the body.
  if (!found.empty()) return true;
  NFKMIMEDocument::searchData(body_, bytes, length, &found);
  return !found.empty();
}

bool NFKMIMEDocumentPart::operator==(const NFKMIMEDocumentPart& other) const {
  // The same object is equal without comparing any bytes.
  if (this == &other) return true;
  return headers_ == other.headers_ && sameBytes(body_, other.body_);
}

std::size_t NFKMIMEDocumentPart::hash() const {
  std::size_t headersHash = 0;
  if (headers_) {
    for (const auto& [name, value] : *headers_)
      headersHash = headersHash * 31 + std::hash<std::string>()(name) * 17 + std::hash<std::string>()(value);
  }
  return std::hash<std::size_t>()(body_.size()) | headersHash;
}

std::string NFKMIMEDocumentPart::description() const {
  return "NFKMIMEDocumentPart " + address(this) + " (headers " + std::to_string(headers_ ? headers_->size() : 0) +
         " keys, body " + std::to_string(body_.size()) + " bytes)";
}

// ---- Document

std::shared_ptr<NFKMIMEDocument> NFKMIMEDocument::MIMEDocument() { return std::make_shared<NFKMIMEDocument>(); }

bool NFKMIMEDocument::addPartWithHeaders(std::optional<NFKMIMEHeaders> headers, DispatchData body) {
  if (headers) {
    // A CR or LF in a name or value would split the header line, so such a part is refused and the
    // document is left unchanged.
    auto breaksLine = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    for (const auto& [name, value] : *headers)
      if (breaksLine(name) || breaksLine(value)) return false;
  }
  parts_.push_back(NFKMIMEDocumentPart::partWithHeaders(std::move(headers), std::move(body)));
  // Any chosen boundary, even one given through setBoundary, may occur in the new part, so it is
  // chosen again on next use.
  boundary_.reset();
  return true;
}

// A caller's boundary is used as it is, without searching the parts for it.
void NFKMIMEDocument::setBoundary(std::optional<std::string> boundary) { boundary_ = std::move(boundary); }

void NFKMIMEDocument::seedRandomWith(std::uint32_t seed) {
  randomSeed_ = seed;
  boundary_.reset();
}

std::uint32_t NFKMIMEDocument::random() {
  // A seed of 0 means unseeded, and each call takes a fresh platform value. With a seed, values
  // count upward from it, so the same seed and parts give the same boundaries.
  if (randomSeed_ == 0) return platform::randomUInt32();
  return randomSeed_++;
}

std::string NFKMIMEDocument::boundary() {
  if (boundary_) return *boundary_;
  // Each candidate is searched for in every part's header block and body.
  auto clashes = [this](const std::string& candidate) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(candidate.data());
    return std::any_of(parts_.begin(), parts_.end(),
                       [&](const auto& part) { return part->containsBytes(bytes, candidate.size()); });
  };
  char text[64];
  std::string candidate(kDefaultBoundary);
  // The fixed candidate and nine random ones.
  for (int tries = 1; clashes(candidate); ++tries) {
    if (tries == 10) {
      (void)random();  // the candidate that would have been tested next
      std::uint32_t first = random();
      std::uint32_t second = random();
      std::snprintf(text, sizeof text, "%08x_palmoru_%08x", first, second);
      candidate = text;
      break;
    }
    std::snprintf(text, sizeof text, "%s_%08x", std::string(kDefaultBoundary).c_str(), random());
    candidate = text;
  }
  // The boundary is kept until a part is added or the seed changes.
  boundary_ = candidate;
  return candidate;
}

DispatchData NFKMIMEDocument::dataWithHeaders(const std::optional<NFKMIMEHeaders>& headers) {
  std::string block;
  if (headers) {
    std::vector<const std::pair<const std::string, std::string>*> entries;
    for (const auto& entry : *headers) entries.push_back(&entry);
    // Headers are sorted by lower-cased name; the sort is stable, so names that differ only in
    // case keep their iteration order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
      return platform::asciiLowercase(a->first) < platform::asciiLowercase(b->first);
    });
    for (const auto* entry : entries) block += entry->first + ": " + entry->second + "\r\n";
  }
  // The blank line ends the block, so a part without headers gets only these two bytes.
  block += "\r\n";
  return DispatchData(std::string_view(block));
}

void NFKMIMEDocument::generateDataArray(std::vector<DispatchData>* dataArray, std::uint64_t* length,
                                        std::string* boundaryOut) {
  std::string chosen = boundary();
  DispatchData delimiter(std::string_view("\r\n--" + chosen + "\r\n"));
  DispatchData closing(std::string_view("\r\n--" + chosen + "--\r\n"));
  std::uint64_t total = 0;
  for (const auto& part : parts_) {
    if (dataArray) {
      dataArray->push_back(delimiter);
      dataArray->push_back(part->headerData());
      dataArray->push_back(part->body());
    }
    // The length is counted even when no pieces are collected, so a caller can ask for the size
    // alone.
    total += part->length() + delimiter.size();
  }
  if (dataArray) dataArray->push_back(closing);
  // Example with boundary END_OF_PART: a delimiter is 17 bytes and the closing 19. One part with
  // no headers and a 10-byte body totals 17 + 2 + 10 + 19 = 48; a document with no parts totals
  // 19.
  total += closing.size();
  if (length) *length = total;
  if (boundaryOut) *boundaryOut = chosen;
}

void NFKMIMEDocument::generateDispatchData(DispatchData* dispatchData, std::uint64_t* length, std::string* boundaryOut) {
  // Without an output slot, only the length and boundary are produced, and no pieces are
  // collected.
  if (!dispatchData) {
    generateDataArray(nullptr, length, boundaryOut);
    return;
  }
  std::vector<DispatchData> pieces;
  generateDataArray(&pieces, length, boundaryOut);
  *dispatchData = concatenate(pieces, 0, pieces.size());
}

void NFKMIMEDocument::generateInputStream(std::shared_ptr<platform::InputStream>* inputStream, std::uint64_t* length,
                                          std::string* boundaryOut) {
  if (!inputStream) {
    generateDataArray(nullptr, length, boundaryOut);
    return;
  }
  std::vector<DispatchData> pieces;
  // The pieces are handed to the stream separately, not concatenated as generateDispatchData does.
  generateDataArray(&pieces, length, boundaryOut);
  *inputStream = NFKGatherInputStream::streamWithArray(std::move(pieces));
}

std::string NFKMIMEDocument::description() const {
  return "NFKMIMEDocument " + address(this) + " (" + std::to_string(parts_.size()) + " parts)";
}
