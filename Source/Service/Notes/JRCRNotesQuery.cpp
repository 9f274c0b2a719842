/*
 * Defines the class objects of the notes queries, including the parameter properties each adds to
 * the base's "fields", and the builders that set each query up. Every builder goes through
 * makeQuery, which fixes the path template, method, path parameters, expected result class and
 * logging name, then adds its own body and parameter values. Builders that send a body return
 * nullptr when given no object, before anything is built. Builders without a body take no such
 * check.
 */
#include "Source/Service/Notes/JRCRNotesQuery.h"

namespace {
// Same copy-semantics string attribute text as the wire objects' string properties.
constexpr const char* kStringParameter = "T@\"NSString\",C,N,D";

// A query of class Q with its method, template and path parameters, expected class and logging name.
template <class Q>
std::shared_ptr<Q> makeQuery(const char* method, const char* pathTemplate, std::vector<std::string> pathParameters,
                             const JRCRClass* resultClass, const char* loggingName) {
  // A null method is passed on as std::nullopt, so JRCRQuery's own choice of method applies.
  auto query = JRCRQuery::make<Q>(pathTemplate, method ? std::optional<std::string>(method) : std::nullopt,
                                  std::move(pathParameters));
  query->setExpectedObjectClass(resultClass);
  query->setLoggingName(loggingName);
  return query;
}
}  // namespace

// Every query class names JRCRNotesQuery as its superclass, so each inherits the "fields"
// parameter on top of its own.
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery,
                        {.superclass = &JRCRQuery::staticClass, .properties = {{"fields", kStringParameter}}});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesSync, {.superclass = &JRCRNotesQuery::staticClass});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesInsertmedia,
                        {.superclass = &JRCRNotesQuery::staticClass, .properties = {{"nodeId", kStringParameter}}});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesGet,
                        {.superclass = &JRCRNotesQuery::staticClass, .properties = {{"version", kStringParameter}}});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesWipe, {.superclass = &JRCRNotesQuery::staticClass});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesInsertdrawing,
                        {.superclass = &JRCRNotesQuery::staticClass, .properties = {{"serverId", kStringParameter}}});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesInsertmediabyurl, {.superclass = &JRCRNotesQuery::staticClass});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_ChangesRequestaccess,
                        {.superclass = &JRCRNotesQuery::staticClass, .properties = {{"serverId", kStringParameter}}});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_NodesGet,
                        {.superclass = &JRCRNotesQuery::staticClass, .properties = {{"nodeId", kStringParameter}}});
// "Tq" is the Objective-C encoding of a 64-bit integer, matching the int64 limit property; it has
// no copy or retain mark because it is not an object.
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_NodesList,
                        {.superclass = &JRCRNotesQuery::staticClass,
                         .properties = {{"limit", "Tq,N,D"}, {"searchQuery", kStringParameter}}});
JRCR_DEFINE_QUERY_CLASS(JRCRNotesQuery_UsersGet,
                        {.superclass = &JRCRNotesQuery::staticClass, .properties = {{"userId", kStringParameter}}});

std::shared_ptr<JRCRNotesQuery_ChangesSync> JRCRNotesQuery_ChangesSync::queryWithObject(
    std::shared_ptr<JRCRNotes_UpSync> object) {
  if (!object) return nullptr;
  // No path parameters and no method-specific values: only the up-sync body is added.
  auto query = makeQuery<JRCRNotesQuery_ChangesSync>("POST", "changes", {}, &JRCRNotes_DownSync::staticClass(),
                                                     "notes.changes.sync");
  query->setBodyObject(std::move(object));
  return query;
}

std::shared_ptr<JRCRNotesQuery_ChangesInsertmedia> JRCRNotesQuery_ChangesInsertmedia::queryWithObject(
    std::shared_ptr<JRCRNotes_InsertMedia> object, const std::string& nodeId,
    const std::shared_ptr<JRCRUploadParameters>& uploadParameters) {
  if (!object) return nullptr;
  // The path parameter "nodeId" names the property set just below, which fills the {nodeId} in the
  // template.
  auto query = makeQuery<JRCRNotesQuery_ChangesInsertmedia>("POST", "media/{nodeId}", {"nodeId"},
                                                            &JRCRNotes_Blob::staticClass(), "notes.changes.insertmedia");
  query->setBodyObject(std::move(object));
  query->setNodeId(nodeId);
  // The upload parameters are shared with the caller through the same std::shared_ptr, not copied.
  query->setUploadParameters(uploadParameters);
  return query;
}

std::shared_ptr<JRCRNotesQuery_ChangesGet> JRCRNotesQuery_ChangesGet::query() {
  // Built with no method and no body; version stays unset until the caller sets it.
  return makeQuery<JRCRNotesQuery_ChangesGet>(nullptr, "changes", {}, &JRCRNotes_DownSync::staticClass(),
                                              "notes.changes.get");
}

std::shared_ptr<JRCRNotesQuery_ChangesWipe> JRCRNotesQuery_ChangesWipe::query() {
  // A POST with no body and no parameters.
  return makeQuery<JRCRNotesQuery_ChangesWipe>("POST", "changes/wipe", {}, &JRCRNotes_DownSync::staticClass(),
                                               "notes.changes.wipe");
}

std::shared_ptr<JRCRNotesQuery_ChangesInsertdrawing> JRCRNotesQuery_ChangesInsertdrawing::queryWithObject(
    std::shared_ptr<JRCRNotes_InsertDrawingRequest> object, const std::string& serverId) {
  if (!object) return nullptr;
  // serverId fills {serverId} in the path; the answer is decoded as a drawing response.
  auto query = makeQuery<JRCRNotesQuery_ChangesInsertdrawing>("POST", "drawing/{serverId}", {"serverId"},
                                                              &JRCRNotes_InsertDrawingResponse::staticClass(),
                                                              "notes.changes.insertdrawing");
  query->setBodyObject(std::move(object));
  query->setServerId(serverId);
  return query;
}

std::shared_ptr<JRCRNotesQuery_ChangesInsertmediabyurl> JRCRNotesQuery_ChangesInsertmediabyurl::queryWithObject(
    std::shared_ptr<JRCRNotes_InsertMediaByUrl> object) {
  if (!object) return nullptr;
  // Only the body is added; the answer is decoded as a blob.
  auto query = makeQuery<JRCRNotesQuery_ChangesInsertmediabyurl>("POST", "mediaByUrl", {}, &JRCRNotes_Blob::staticClass(),
                                                                 "notes.changes.insertmediabyurl");
  query->setBodyObject(std::move(object));
  return query;
}

std::shared_ptr<JRCRNotesQuery_ChangesRequestaccess> JRCRNotesQuery_ChangesRequestaccess::queryWithServerId(
    const std::string& serverId) {
  // No body is sent, so there is no null check, and the expected class is nullptr.
  auto query = makeQuery<JRCRNotesQuery_ChangesRequestaccess>("POST", "request_access/{serverId}", {"serverId"},
                                                              nullptr, "notes.changes.requestaccess");
  query->setServerId(serverId);
  return query;
}

std::shared_ptr<JRCRNotesQuery_NodesGet> JRCRNotesQuery_NodesGet::queryWithNodeId(const std::string& nodeId) {
  // GET-style query with no method given; nodeId fills the path.
  auto query = makeQuery<JRCRNotesQuery_NodesGet>(nullptr, "nodes/{nodeId}", {"nodeId"},
                                                  &JRCRNotes_Node::staticClass(), "notes.nodes.get");
  query->setNodeId(nodeId);
  return query;
}

std::shared_ptr<JRCRNotesQuery_NodesList> JRCRNotesQuery_NodesList::query() {
  // No path parameters; limit and searchQuery stay unset until the caller sets them.
  return makeQuery<JRCRNotesQuery_NodesList>(nullptr, "nodes", {}, &JRCRNotes_NodesList::staticClass(),
                                             "notes.nodes.list");
}

std::shared_ptr<JRCRNotesQuery_UsersGet> JRCRNotesQuery_UsersGet::queryWithUserId(const std::string& userId) {
  // userId fills {userId}; the answer is decoded as a user.
  auto query = makeQuery<JRCRNotesQuery_UsersGet>(nullptr, "users/{userId}", {"userId"},
                                                  &JRCRNotes_User::staticClass(), "notes.users.get");
  query->setUserId(userId);
  return query;
}
