// Fuzz target of a batch answer: the first line is the multipart boundary, the rest the body. The
// answer is split into embedded responses and read into per-query successes and failures; every
// query gets exactly one of the two or neither, never both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rest_client/service/JRCRBatchQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos || newline == 0) return 0;
  const std::string boundary(input.substr(0, newline));
  const std::string_view body = input.substr(newline + 1);
  auto batch = JRCRBatchQuery::batchQuery();
  for (const char* id : {"q1", "q2"}) {
    auto query = JRCRQuery::make("items");
    query->setRequestID(id);
    batch->addQuery(query);
  }
  auto result = JRCRBatchResultFromBody(boundary, platform::Bytes(body.begin(), body.end()), *batch, nullptr);
  if (!result) return 0;
  for (const auto& [id, object] : result->successes()) {
    if (result->failures().contains(id)) std::abort();
  }
  for (const auto& [id, failure] : result->failures()) {
    if (!failure) std::abort();
    (void)failure->foundationError();
  }
  return 0;
}
