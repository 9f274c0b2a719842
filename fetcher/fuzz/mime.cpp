// Feeds arbitrary bodies to the multipart parser. The input's first byte gives the boundary's
// length, the second the size of the regions the body is split into, then come the boundary and
// the body. Checks that the split search finds what a contiguous search finds, that parts lie
// inside the body, and that the bodies survive a generate-and-split round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fetcher/NFKMIMEDocument.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

platform::DispatchData inRegions(std::string_view bytes, std::size_t regionSize) {
  platform::DispatchData all;
  for (std::size_t offset = 0; offset < bytes.size(); offset += regionSize)
    all = platform::DispatchData::concat(all, platform::DispatchData(bytes.substr(offset, regionSize)));
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t boundaryLength = 1 + data[0] % 70;
  std::size_t regionSize = 1 + data[1] % 64;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  if (rest.size() < boundaryLength) return 0;
  std::string_view boundary = rest.substr(0, boundaryLength);
  std::string_view body = rest.substr(boundaryLength);

  platform::DispatchData contiguous(body);
  platform::DispatchData split = inRegions(body, regionSize);
  const auto* target = reinterpret_cast<const std::uint8_t*>(boundary.data());
  std::vector<std::uint64_t> whole, pieces;
  std::vector<std::int64_t> regions;
  NFKMIMEDocument::searchData(contiguous, target, boundary.size(), &whole);
  NFKMIMEDocument::searchData(split, target, boundary.size(), &pieces, &regions);
  check(whole == pieces);
  check(regions.size() == pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) check(static_cast<std::uint64_t>(regions[i]) == pieces[i] / regionSize);

  (void)NFKMIMEDocument::headersWithData(split);
  auto parts = NFKMIMEDocument::MIMEPartsWithBoundary(boundary, split);
  if (!parts) return 0;
  std::size_t total = 0;
  NFKMIMEDocument document;
  for (const auto& part : *parts) {
    total += part->body().size();
    document.addPartWithHeaders(std::nullopt, part->body());
  }
  check(total <= body.size());

  platform::DispatchData generated;
  std::uint64_t length = 0;
  std::string used;
  document.generateDispatchData(&generated, &length, &used);
  check(length == generated.size());
  auto again = NFKMIMEDocument::MIMEPartsWithBoundary(used, generated);
  check(again && again->size() == parts->size());
  for (std::size_t i = 0; i < parts->size(); ++i) check((*again)[i]->body().flattened() == (*parts)[i]->body().flattened());
  return 0;
}
