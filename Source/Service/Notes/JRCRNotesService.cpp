/*
 * Builds the notes API service and its table of answer kinds. make() reads the host once, so a
 * later change to the setting only affects services made afterwards. notesKindMap() is the same
 * table that kindStringToClassMap() returns and that resolvers are built from.
 */
#include "Source/Service/Notes/JRCRNotesService.h"

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "platform/base/settings.h"

// Reads the setting at every call and falls back to the built-in default host when the setting is
// not set.
std::string JRCRNotesAPIHost() { return platform::hostSetting("VELL_NOTES_API_HOST", kJRCRNotesDefaultAPIHost); }

std::shared_ptr<JRCRNotesService> JRCRNotesService::make() {
  auto service = JRCRService::make<JRCRNotesService>();
  service->setRootURLString("https://" + JRCRNotesAPIHost() + "/");
  service->setServicePath("notes/v1/");
  service->setResumableUploadPath("resumable/upload/");
  service->setSimpleUploadPath("upload/");
  service->setBatchPath("batch");
  // Registers "prettyPrint" as the query parameter name that the base service treats as
  // pretty-printing.
  service->setPrettyPrintQueryParameterNames(std::vector<std::string>{"prettyPrint"});
  return service;
}

// Maps the "kind" string of an answer to its class. A kind not listed here is built from the type
// its parent declares.
JRCRObjectClassResolver::KindMap JRCRNotesService::notesKindMap() {
  return {
      {"notes#annotationsGroup", &JRCRNotes_AnnotationsGroup::staticClass()},
      {"notes#blob", &JRCRNotes_Blob::staticClass()},
      {"notes#downSync", &JRCRNotes_DownSync::staticClass()},
      {"notes#insertDrawingRequest", &JRCRNotes_InsertDrawingRequest::staticClass()},
      {"notes#insertDrawingResponse", &JRCRNotes_InsertDrawingResponse::staticClass()},
      {"notes#insertMedia", &JRCRNotes_InsertMedia::staticClass()},
      {"notes#insertMediaByUrl", &JRCRNotes_InsertMediaByUrl::staticClass()},
      {"notes#node", &JRCRNotes_Node::staticClass()},
      {"notes#nodesList", &JRCRNotes_NodesList::staticClass()},
      {"notes#upSync", &JRCRNotes_UpSync::staticClass()},
      {"notes#user", &JRCRNotes_User::staticClass()},
  };
}
