// Fuzz target of the notes API's answers: arbitrary JSON is built into the class its "kind" names
// (a down-sync answer by default), every declared property is read through its accessor down to
// three levels, and the helpers the sync's merge reads answers with walk the nodes, labels and
// settings. Nothing may crash, whatever the members hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "Source/Service/Notes/JRCRNotesService.h"
#include "platform/base/json_reader.h"

namespace {

void exercise(const std::shared_ptr<JRCRObject>& object, int depth) {
  for (const auto& name : JRCRObject::allDeclaredProperties(object->objectClass())) {
    const JRCRAPIValue value = object->valueForKey(name);
    if (depth >= 3) continue;
    if (const auto* child = value.object()) exercise(*child, depth + 1);
    if (const auto* array = value.array()) {
      for (const auto& element : **array)
        if (const auto* child = element.object()) exercise(*child, depth + 1);
    }
  }
}

void walkAnswer(const JRCRNotes_DownSync& answer) {
  (void)JRCRNotesBoolean(answer, "truncated");
  (void)JRCRNotesBoolean(answer, "upgradeRecommended");
  for (const auto& node : JRCRNotesElements<JRCRNotes_Node>(answer.nodes())) {
    (void)node->identifier();
    if (auto timestamps = node->timestamps()) {
      if (auto deleted = timestamps.value()->deleted()) (void)deleted.value()->date();
    }
    if (auto blob = node->blob()) (void)blob.value()->byteSize();
  }
  if (auto userInfo = answer.userInfo()) {
    for (const auto& label : JRCRNotesElements<JRCRNotes_UserInfoLabelsItem>(userInfo.value()->labels())) {
      (void)JRCRNotesStrings(label->mergedIds());
      (void)label->revision();
    }
    if (auto settings = userInfo.value()->settings())
      (void)JRCRNotesElements<JRCRNotes_UserInfoSettingsSingleSettingsItem>(settings.value()->singleSettings());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto resolver = JRCRObjectClassResolver::resolverWithKindMap(JRCRNotesService::notesKindMap());
  auto json = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto object = JRCRObject::objectForJSON(*json, &JRCRNotes_DownSync::staticClass(), resolver);
  if (!object) return 0;
  exercise(object, 0);
  if (auto answer = std::dynamic_pointer_cast<JRCRNotes_DownSync>(object)) walkAnswer(*answer);
  return 0;
}
