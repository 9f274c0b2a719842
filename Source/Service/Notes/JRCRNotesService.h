// The notes API's service: a JRCRService whose root is "https://" + the notes API host + "/", with
// the service path "notes/v1/", the upload paths and the notes kinds. It sets nothing else: no API
// key, no retry (callers that want retries turn them on), no extra headers.
//
// The notes API host is the setting VELL_NOTES_API_HOST ("host" or "host:port"), by default
// kJRCRNotesDefaultAPIHost.
//
// Threads and ownership: as JRCRService. Made with JRCRNotesService::make().
#pragma once

#include <memory>
#include <string>

#include "rest_client/service/JRCRService.h"

inline constexpr const char* kJRCRNotesDefaultAPIHost = "www.zantorapis.com";

// The host the notes API is reached at, read from the setting at each call.
std::string JRCRNotesAPIHost();

class JRCRNotesService : public JRCRService {
 public:
  // A configured service (the init of the notes API).
  static std::shared_ptr<JRCRNotesService> make();
  explicit JRCRNotesService(ConstructionKey key) : JRCRService(key) {}

  // The eleven kinds of the notes API and their classes.
  static JRCRObjectClassResolver::KindMap notesKindMap();
  JRCRObjectClassResolver::KindMap kindStringToClassMap() const override { return notesKindMap(); }
};
