// Reading multipart bodies: the byte search over non-contiguous buffers, header blocks and the
// split into parts. Bodies stay sub-ranges of the received buffer; only header blocks and the few
// bytes around each delimiter are made contiguous.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fetcher/NFKMIMEDocument.h"
#include "platform/base/utf.h"

using platform::DispatchData;

namespace {

// The search of NFKMIMEDocument::searchData, stopping after `limit` occurrences.
void searchRegions(const DispatchData& data, const std::uint8_t* targetBytes, std::size_t targetLength,
                   std::vector<std::uint64_t>* foundOffsets, std::vector<std::int64_t>* foundBlockNumbers,
                   std::size_t limit) {
  if (foundOffsets) foundOffsets->clear();
  if (foundBlockNumbers) foundBlockNumbers->clear();
  if (targetLength == 0 || data.size() < targetLength) return;
  std::size_t count = 0;
  auto record = [&](std::size_t offset, std::int64_t region) {
    if (foundOffsets) foundOffsets->push_back(offset);
    if (foundBlockNumbers) foundBlockNumbers->push_back(region);
    return ++count < limit;
  };
  // Matches never overlap: the next one may begin at `nextAllowed` at the earliest.
  std::size_t nextAllowed = 0;
  std::int64_t regionNumber = -1;
  data.applyRegions([&](std::size_t start, const std::uint8_t* bytes, std::size_t size) {
    ++regionNumber;
    std::size_t end = start + size;
    // Whole matches inside the region.
    std::size_t position = std::max(start, nextAllowed);
    while (position < end) {
      std::size_t found = 0;
      std::size_t matched =
          NFKMIMEDocument::findBytesWithNeedle(targetBytes, targetLength, bytes + (position - start), end - position, &found);
      if (matched != targetLength) break;  // none, or only the target's beginning at the region's end
      if (!record(position + found, regionNumber)) return false;
      position += found + targetLength;
      nextAllowed = position;
    }
    // A match that begins in the region's last bytes and runs on into the following regions.
    if (end < data.size() && targetLength > 1) {
      std::size_t from = std::max({start, nextAllowed, end > targetLength - 1 ? end - (targetLength - 1) : 0});
      if (from < end) {
        auto window = data.subrange(from, (end - from) + (targetLength - 1)).flattened();
        for (std::size_t s = 0; s < end - from; ++s) {
          if (s + targetLength > window.size()) break;
          if (std::memcmp(window.data() + s, targetBytes, targetLength) == 0) {
            if (!record(from + s, regionNumber)) return false;
            nextAllowed = from + s + targetLength;
            break;
          }
        }
      }
    }
    return true;
  });
}


// The byte at `offset` of `data`, which must be below its size.
std::uint8_t byteAt(const DispatchData& data, std::size_t offset) {
  return data.subrange(offset, 1).flattened()[0];
}

bool hasBytesAt(const DispatchData& data, std::size_t offset, std::string_view bytes) {
  if (offset > data.size() || data.size() - offset < bytes.size()) return false;
  auto window = data.subrange(offset, bytes.size()).flattened();
  return std::equal(window.begin(), window.end(), bytes.begin(), bytes.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// One delimiter line found in a multipart body.
struct Delimiter {
  std::size_t lineStart;     // where the line break before "--" begins (the end of the previous part)
  std::size_t contentStart;  // the first byte after the delimiter line
  bool closing;              // "--B--"
};

// The delimiter whose boundary occurrence is at `offset`, if that occurrence is one: "--" right
// before it, at the start of the data or of a line (CRLF or LF), and after it "--", or white space
// and a line break.
std::optional<Delimiter> delimiterAt(const DispatchData& data, std::size_t offset, std::size_t boundaryLength) {
  if (offset < 2 || !hasBytesAt(data, offset - 2, "--")) return std::nullopt;
  Delimiter delimiter{};
  std::size_t dashes = offset - 2;
  if (dashes == 0) {
    delimiter.lineStart = 0;
  } else if (dashes >= 2 && hasBytesAt(data, dashes - 2, "\r\n")) {
    delimiter.lineStart = dashes - 2;
  } else if (byteAt(data, dashes - 1) == '\n') {
    delimiter.lineStart = dashes - 1;
  } else {
    return std::nullopt;  // the boundary's text inside a body, not a delimiter
  }
  std::size_t after = offset + boundaryLength;
  if (hasBytesAt(data, after, "--")) {
    delimiter.closing = true;
    delimiter.contentStart = data.size();
    return delimiter;
  }
  while (after < data.size() && (byteAt(data, after) == ' ' || byteAt(data, after) == '\t')) ++after;
  if (hasBytesAt(data, after, "\r\n")) {
    delimiter.contentStart = after + 2;
  } else if (after < data.size() && byteAt(data, after) == '\n') {
    delimiter.contentStart = after + 1;
  } else {
    return std::nullopt;
  }
  delimiter.closing = false;
  return delimiter;
}

// The offset of the first blank line (CRLF CRLF or LF LF) in `content` and the length of its
// separator.
std::optional<std::pair<std::size_t, std::size_t>> findHeaderEnd(const DispatchData& content) {
  std::vector<std::uint64_t> crlf, lf;
  const std::uint8_t crlfcrlf[] = {'\r', '\n', '\r', '\n'};
  const std::uint8_t lflf[] = {'\n', '\n'};
  searchRegions(content, crlfcrlf, sizeof crlfcrlf, &crlf, nullptr, 1);
  // A bare LF LF counts only before the first CRLF CRLF.
  searchRegions(crlf.empty() ? content : content.subrange(0, crlf.front()), lflf, sizeof lflf, &lf, nullptr, 1);
  if (!lf.empty()) return std::make_pair(static_cast<std::size_t>(lf.front()), std::size_t{2});
  if (!crlf.empty()) return std::make_pair(static_cast<std::size_t>(crlf.front()), std::size_t{4});
  return std::nullopt;
}

// The lines of a header block, without their line breaks.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    start = end + 1;
  }
  return result;
}

bool isHeaderBlank(char c) { return c == ' ' || c == '\t'; }

// Whether every line of `text` is a header line or continues one: then a part without a blank
// line is all headers; otherwise it is all body.
bool looksLikeHeaderBlock(std::string_view text) {
  bool any = false;
  for (std::string_view line : lines(text)) {
    if (line.empty()) continue;
    if (isHeaderBlank(line.front()) && any) continue;  // a folded line
    while (!line.empty() && isHeaderBlank(line.front())) line.remove_prefix(1);
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    any = true;
  }
  return any;
}

// A part made of the bytes between two delimiters.
std::shared_ptr<NFKMIMEDocumentPart> partOfContent(const DispatchData& content) {
  if (content.empty()) return NFKMIMEDocumentPart::partWithHeaders(std::nullopt, DispatchData());
  if (hasBytesAt(content, 0, "\r\n"))
    return NFKMIMEDocumentPart::partWithHeaders(std::nullopt, content.subrange(2, content.size()));
  if (hasBytesAt(content, 0, "\n"))
    return NFKMIMEDocumentPart::partWithHeaders(std::nullopt, content.subrange(1, content.size()));
  if (auto end = findHeaderEnd(content)) {
    auto headers = NFKMIMEDocument::headersWithData(content.subrange(0, end->first));
    return NFKMIMEDocumentPart::partWithHeaders(std::move(headers),
                                                content.subrange(end->first + end->second, content.size()));
  }
  // No blank line: headers without a body, or a body without headers. Only a short part is looked
  // at as text; a long one is a body.
  constexpr std::size_t kLongestHeaderBlock = 64 * 1024;
  if (content.size() <= kLongestHeaderBlock) {
    auto bytes = content.flattened();
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (platform::isValidUtf8(text) && looksLikeHeaderBlock(text))
      return NFKMIMEDocumentPart::partWithHeaders(NFKMIMEDocument::headersWithData(content), DispatchData());
  }
  return NFKMIMEDocumentPart::partWithHeaders(std::nullopt, content);
}

}  // namespace

std::size_t NFKMIMEDocument::findBytesWithNeedle(const std::uint8_t* needle, std::size_t needleLength,
                                                 const std::uint8_t* haystack, std::size_t haystackLength,
                                                 std::size_t* foundOffset) {
  if (foundOffset) *foundOffset = 0;
  if (haystackLength == 0 || needleLength == 0) return 0;
  std::size_t position = 0;
  while (position < haystackLength) {
    const void* first = std::memchr(haystack + position, needle[0], haystackLength - position);
    if (!first) return 0;
    position = static_cast<std::size_t>(static_cast<const std::uint8_t*>(first) - haystack);
    std::size_t compared = std::min(needleLength, haystackLength - position);
    if (std::memcmp(haystack + position, needle, compared) == 0) {
      if (foundOffset) *foundOffset = position;
      return compared;
    }
    ++position;
  }
  return 0;
}

void NFKMIMEDocument::searchData(const DispatchData& data, const std::uint8_t* targetBytes, std::size_t targetLength,
                                 std::vector<std::uint64_t>* foundOffsets, std::vector<std::int64_t>* foundBlockNumbers) {
  searchRegions(data, targetBytes, targetLength, foundOffsets, foundBlockNumbers, SIZE_MAX);
}

std::optional<NFKMIMEHeaders> NFKMIMEDocument::headersWithData(const DispatchData& data) {
  auto bytes = data.flattened();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!platform::isValidUtf8(text)) return std::nullopt;
  NFKMIMEHeaders headers;
  std::string* previous = nullptr;
  for (std::string_view line : lines(text)) {
    if (line.empty()) continue;
    if (isHeaderBlank(line.front()) && previous) {
      // A folded line: the value goes on, the line break removed.
      previous->append(line);
      continue;
    }
    while (!line.empty() && isHeaderBlank(line.front())) line.remove_prefix(1);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      previous = nullptr;
      continue;  // not a header line; the lines after it are still read
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && isHeaderBlank(value.front())) value.remove_prefix(1);
    if (name.empty()) {
      previous = nullptr;
      continue;
    }
    auto [it, inserted] = headers.try_emplace(std::string(name), std::string(value));
    if (!inserted) {
      // A repeated field: its values joined, as HTTP combines them.
      it->second.append(", ");
      it->second.append(value);
    }
    previous = &it->second;
  }
  return headers;
}

std::optional<NFKMIMEDocument::PartList> NFKMIMEDocument::MIMEPartsWithBoundary(std::string_view boundary,
                                                                                const DispatchData& data) {
  if (boundary.empty()) return std::nullopt;
  std::vector<std::uint64_t> offsets;
  searchData(data, reinterpret_cast<const std::uint8_t*>(boundary.data()), boundary.size(), &offsets);
  std::vector<Delimiter> delimiters;
  for (std::uint64_t offset : offsets) {
    auto delimiter = delimiterAt(data, static_cast<std::size_t>(offset), boundary.size());
    if (!delimiter) continue;
    delimiters.push_back(*delimiter);
    if (delimiter->closing) break;  // the epilogue after the last delimiter is not read
  }
  if (delimiters.size() < 2) return std::nullopt;
  PartList parts;
  for (std::size_t i = 1; i < delimiters.size(); ++i) {
    const Delimiter& previous = delimiters[i - 1];
    const Delimiter& current = delimiters[i];
    if (current.lineStart < previous.contentStart) continue;  // nothing lies between them
    parts.push_back(partOfContent(data.subrange(previous.contentStart, current.lineStart - previous.contentStart)));
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}
