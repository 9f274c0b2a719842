// Feeds arbitrary bytes to the JSON reader and, when they read as JSON, to the building of a single
// call's answer and to the sorting of a batch answer.
#include <cstddef>
#include <cstdint>

#include "jsonrpc_client/JRCBatchQuery.h"
#include "jsonrpc_client/JRCJSONParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<platform::Error> error;
  auto json = JRCJSONParser::objectWithData(std::span<const std::uint8_t>(data, size), &error);
  if (!json) return 0;
  const JRCBatchClassMap classes{{"jrc_1", &JRCObject::staticClass()}};
  auto batch = JRCObject::objectForJSON(*json, &JRCBatchResult::staticClass(), nullptr, &classes);
  if (auto result = std::dynamic_pointer_cast<JRCBatchResult>(batch)) {
    for (const auto& [id, failure] : result->failures()) (void)failure->foundationError();
    for (const auto& [id, success] : result->successes()) {
      if (auto object = std::dynamic_pointer_cast<JRCObject>(success)) (void)object->JSONString();
    }
  }
  if (const auto& object = json->object()) {
    if (const auto* member = object->find("result")) (void)JRCObject::objectForJSON(*member, nullptr, nullptr, nullptr);
    if (const auto* member = object->find("error"); member && member->isObject()) {
      (void)JRCErrorObject::objectWithJSON(member->object())->foundationError();
    }
  }
  return 0;
}
