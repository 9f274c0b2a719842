// The notes API's queries: one class per operation of "notes/v1", each built by its class
// constructor with its method, path template, path parameters, body, expected result class and
// logging name. Parameters are fields of the query's JSON parameters, sent under their own names.
// Only the sync ("changes") and the media upload ("media/{nodeId}") are used by the system; the
// other eight complete the interface.
//
// Threads and ownership: as JRCRQuery (set up on one thread, then executed by a JRCRNotesService,
// which executes a copy). Held by std::shared_ptr.
#pragma once

#include <memory>
#include <string>

#include "Source/Service/Notes/JRCRNotesObjects.h"
#include "rest_client/JRCRUploadParameters.h"
#include "rest_client/queries/JRCRQuery.h"

// The base of the notes queries: the partial-response selector "fields".
class JRCRNotesQuery : public JRCRQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery, JRCRQuery)

 public:
  JRCR_STRING_PROPERTY(fields, setFields)
};

// POST changes: the combined up-sync and down-sync; answers a JRCRNotes_DownSync.
class JRCRNotesQuery_ChangesSync : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesSync, JRCRNotesQuery)

 public:
  // Nothing without an object.
  static std::shared_ptr<JRCRNotesQuery_ChangesSync> queryWithObject(std::shared_ptr<JRCRNotes_UpSync> object);
};

// POST media/{nodeId} as an upload: the media of a node; answers a JRCRNotes_Blob.
class JRCRNotesQuery_ChangesInsertmedia : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesInsertmedia, JRCRNotesQuery)

 public:
  JRCR_STRING_PROPERTY(nodeId, setNodeId)
  // Nothing without an object.
  static std::shared_ptr<JRCRNotesQuery_ChangesInsertmedia> queryWithObject(
      std::shared_ptr<JRCRNotes_InsertMedia> object, const std::string& nodeId,
      const std::shared_ptr<JRCRUploadParameters>& uploadParameters);
};

// GET changes?version=: answers a JRCRNotes_DownSync.
class JRCRNotesQuery_ChangesGet : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesGet, JRCRNotesQuery)

 public:
  JRCR_STRING_PROPERTY(version, setVersion)
  static std::shared_ptr<JRCRNotesQuery_ChangesGet> query();
};

// POST changes/wipe: answers a JRCRNotes_DownSync.
class JRCRNotesQuery_ChangesWipe : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesWipe, JRCRNotesQuery)

 public:
  static std::shared_ptr<JRCRNotesQuery_ChangesWipe> query();
};

// POST drawing/{serverId}: answers a JRCRNotes_InsertDrawingResponse.
class JRCRNotesQuery_ChangesInsertdrawing : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesInsertdrawing, JRCRNotesQuery)

 public:
  JRCR_STRING_PROPERTY(serverId, setServerId)
  // Nothing without an object.
  static std::shared_ptr<JRCRNotesQuery_ChangesInsertdrawing> queryWithObject(
      std::shared_ptr<JRCRNotes_InsertDrawingRequest> object, const std::string& serverId);
};

// POST mediaByUrl: answers a JRCRNotes_Blob.
class JRCRNotesQuery_ChangesInsertmediabyurl : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesInsertmediabyurl, JRCRNotesQuery)

 public:
  // Nothing without an object.
  static std::shared_ptr<JRCRNotesQuery_ChangesInsertmediabyurl> queryWithObject(
      std::shared_ptr<JRCRNotes_InsertMediaByUrl> object);
};

// POST request_access/{serverId}: no expected class; the answer is decoded by its kind alone.
class JRCRNotesQuery_ChangesRequestaccess : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_ChangesRequestaccess, JRCRNotesQuery)

 public:
  JRCR_STRING_PROPERTY(serverId, setServerId)
  static std::shared_ptr<JRCRNotesQuery_ChangesRequestaccess> queryWithServerId(const std::string& serverId);
};

// GET nodes/{nodeId}: answers a JRCRNotes_Node.
class JRCRNotesQuery_NodesGet : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_NodesGet, JRCRNotesQuery)

 public:
  JRCR_STRING_PROPERTY(nodeId, setNodeId)
  static std::shared_ptr<JRCRNotesQuery_NodesGet> queryWithNodeId(const std::string& nodeId);
};

// GET nodes?limit=&searchQuery=: answers a JRCRNotes_NodesList.
class JRCRNotesQuery_NodesList : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_NodesList, JRCRNotesQuery)

 public:
  JRCR_INT64_PROPERTY(limit, setLimit)
  JRCR_STRING_PROPERTY(searchQuery, setSearchQuery)
  static std::shared_ptr<JRCRNotesQuery_NodesList> query();
};

// GET users/{userId}: answers a JRCRNotes_User.
class JRCRNotesQuery_UsersGet : public JRCRNotesQuery {
  JRCR_QUERY_CLASS(JRCRNotesQuery_UsersGet, JRCRNotesQuery)

 public:
  JRCR_STRING_PROPERTY(userId, setUserId)
  static std::shared_ptr<JRCRNotesQuery_UsersGet> queryWithUserId(const std::string& userId);
};
