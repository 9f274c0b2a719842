/*
 * Checks an up-sync body against the protocol's rules and collects every broken rule as one
 * readable line, instead of stopping at the first. A Checker gathers the problems. Its typed
 * getters return a member only when it is present and of the right kind, so callers check inner
 * members only when the outer one passed, and one bad member gives one line rather than a cascade.
 * checkUpSync walks the body from the top: kind, client time, target version, header, each node by
 * its type, then user info. Each line names where the problem lies with a path such as
 * nodes[2].timestamps.created.
 */
#include "tools/notesserver/request_checks.h"

#include <set>

namespace notesserver {

namespace {

using platform::json::Object;
using platform::json::Value;

class Checker {
 public:
  void fail(std::string problem) { problems_.push_back(std::move(problem)); }
  std::vector<std::string> take() { return std::move(problems_); }

  // A present member must be a string; `required` members must be present.
  const std::string* string(const Object& object, std::string_view key, const std::string& where, bool required) {
    // Passing the kind test as a member-function pointer lets string, object and array share one
    // path for missing and wrong-kind members.
    const Value* value = member(object, key, where, required, &Value::isString, "a string");
    return value ? value->string() : nullptr;
  }
  const Object* object(const Object& parent, std::string_view key, const std::string& where, bool required) {
    const Value* value = member(parent, key, where, required, &Value::isObject, "an object");
    return value ? value->object().get() : nullptr;
  }
  const platform::json::Array* array(const Object& parent, std::string_view key, const std::string& where,
                                     bool required) {
    const Value* value = member(parent, key, where, required, &Value::isArray, "an array");
    return value ? value->array().get() : nullptr;
  }
  void dateTime(const Object& object, std::string_view key, const std::string& where, bool required) {
    if (const auto* text = string(object, key, where, required); text && !isRFC3339DateTime(*text))
      fail(where + "." + std::string(key) + " is not an RFC 3339 date-time: \"" + *text + "\"");
  }
  // Booleans travel as the strings "true" and "false".
  void booleanString(const Object& object, std::string_view key, const std::string& where, bool required) {
    // Read directly rather than through string(), so a non-string and a string other than true or
    // false give the same single line.
    const Value* value = object.find(key);
    if (value == nullptr) {
      if (required) fail(where + "." + std::string(key) + " is missing");
      return;
    }
    const auto* text = value->string();
    if (text == nullptr || (*text != "true" && *text != "false"))
      fail(where + "." + std::string(key) + " is not the string \"true\" or \"false\"");
  }
  void kind(const Object& object, std::string_view expected, const std::string& where, bool required) {
    if (const auto* text = string(object, "kind", where, required); text && *text != expected)
      fail(where + ".kind is \"" + *text + "\", not \"" + std::string(expected) + "\"");
  }
  // An absent member passes; only a present one of another kind is a problem.
  void integer(const Object& object, std::string_view key, const std::string& where) {
    const Value* value = object.find(key);
    if (value != nullptr && !value->isInteger()) fail(where + "." + std::string(key) + " is not an integer");
  }

 private:
  // The member when it is present and of the kind; a missing required member or one of another kind
  // is a problem.
  const Value* member(const Object& object, std::string_view key, const std::string& where, bool required,
                      bool (Value::*isKind)() const, const char* kindName) {
    const Value* value = object.find(key);
    if (value == nullptr) {
      if (required) fail(where + "." + std::string(key) + " is missing");
      return nullptr;
    }
    if (!(value->*isKind)()) {
      fail(where + "." + std::string(key) + " is not " + kindName);
      return nullptr;
    }
    return value;
  }

  std::vector<std::string> problems_;
};

// Empty text is refused, so "" is not taken for a number, and signs, spaces and dots fail. The
// length is not limited here.
bool isDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

void checkHeader(Checker& check, const Object& body) {
  // A missing or non-object header gives one problem and none for its members.
  const Object* header = check.object(body, "requestHeader", "upSync", true);
  if (header == nullptr) return;
  const std::string where = "requestHeader";
  check.string(*header, "clientPlatform", where, true);
  // Present but empty is a problem of its own, apart from missing or not a string.
  if (const auto* session = check.string(*header, "clientSessionId", where, true); session && session->empty())
    check.fail("requestHeader.clientSessionId is empty");
  check.string(*header, "clientLocale", where, true);
  if (const auto* capabilities = check.array(*header, "capabilities", where, true)) {
    for (const auto& item : *capabilities) {
      if (!item.isObject())
        check.fail("requestHeader.capabilities holds a non-object");
      else
        check.string(*item.object(), "type", "requestHeader.capabilities[]", true);
    }
  }
  if (const Object* version = check.object(*header, "clientVersion", where, true)) {
    // Version parts are optional, but a present one must be a string of digits: a JSON number such
    // as 3 fails as not a string.
    for (const char* part : {"major", "minor", "build", "revision"}) {
      const Value* value = version->find(part);
      if (value == nullptr) continue;
      if (value->string() == nullptr || !isDigits(*value->string()))
        check.fail("requestHeader.clientVersion." + std::string(part) + " is not a string of digits");
    }
  }
}

void checkTimestamps(Checker& check, const Object& node, const std::string& where) {
  const Object* timestamps = check.object(node, "timestamps", where, true);
  if (timestamps == nullptr) return;
  check.kind(*timestamps, "notes#timestamp", where + ".timestamps", true);
  // Every timestamp here is optional, but a present one must be a valid RFC 3339 date-time.
  for (const char* key : {"created", "updated", "trashed", "deleted", "userEdited", "shareRequestProcessed",
                          "recentSharedChangesSeen"})
    check.dateTime(*timestamps, key, where + ".timestamps", false);
}

void checkNode(Checker& check, const Object& node, const std::string& where) {
  // kind, id, sortValue and timestamps are checked before the type, so a node of unknown type
  // still reports those.
  check.kind(node, "notes#node", where, true);
  if (const auto* id = check.string(node, "id", where, true); id && id->empty()) check.fail(where + ".id is empty");
  check.integer(node, "sortValue", where);
  checkTimestamps(check, node, where);
  const auto* type = check.string(node, "type", where, true);
  // Without a readable type, the type-specific rules cannot apply, so they are skipped.
  if (type == nullptr) return;
  if (*type == "NOTE" || *type == "LIST") {
    check.booleanString(node, "isArchived", where, true);
    // Only NOTE and LIST reach this branch, so text is refused on top-level nodes while list items
    // are not checked for it.
    if (node.contains("text")) check.fail(where + " is a top-level node and carries text");
    if (const auto* labels = check.array(node, "labelIds", where, true)) {
      for (const auto& item : *labels) {
        if (!item.isObject()) {
          check.fail(where + ".labelIds holds a non-object");
          continue;
        }
        check.string(*item.object(), "labelId", where + ".labelIds[]", true);
        check.dateTime(*item.object(), "deleted", where + ".labelIds[]", false);
      }
    }
    // A LIST must carry nodeSettings as an object; a NOTE must not carry it at all, whatever its
    // kind.
    if (*type == "LIST") check.object(node, "nodeSettings", where, true);
    if (*type == "NOTE" && node.contains("nodeSettings")) check.fail(where + " is a note and carries nodeSettings");
    if (const auto* requests = check.array(node, "shareRequests", where, false)) {
      for (const auto& item : *requests) {
        // Non-object share requests are skipped without a problem, unlike non-object labels.
        if (!item.isObject()) continue;
        const auto* requestType = check.string(*item.object(), "type", where + ".shareRequests[]", true);
        if (requestType && *requestType != "WR" && *requestType != "RM")
          check.fail(where + ".shareRequests[].type is \"" + *requestType + "\", not \"WR\" or \"RM\"");
        check.string(*item.object(), "email", where + ".shareRequests[]", true);
      }
    }
  } else if (*type == "LIST_ITEM") {
    check.booleanString(node, "checked", where, true);
  } else if (*type == "BLOB") {
    // The blob member is optional on a BLOB node, and its rules apply only when it is present.
    if (const Object* blob = check.object(node, "blob", where, false)) {
      check.kind(*blob, "notes#blob", where + ".blob", true);
      check.string(*blob, "media_id", where + ".blob", true);
      if (const auto* blobType = check.string(*blob, "type", where + ".blob", true);
          blobType && *blobType != "IMAGE" && *blobType != "AUDIO")
        check.fail(where + ".blob.type is \"" + *blobType + "\"");
    }
  } else {
    check.fail(where + ".type is \"" + *type + "\", not NOTE, LIST, LIST_ITEM or BLOB");
  }
}

void checkUserInfo(Checker& check, const Object& userInfo) {
  if (const auto* labels = check.array(userInfo, "labels", "userInfo", false)) {
    for (const auto& item : *labels) {
      if (!item.isObject()) {
        check.fail("userInfo.labels holds a non-object");
        continue;
      }
      check.string(*item.object(), "mainId", "userInfo.labels[]", true);
      if (const Object* timestamps = check.object(*item.object(), "timestamps", "userInfo.labels[]", false)) {
        for (const char* key : {"created", "updated", "userEdited", "deleted", "trashed"})
          check.dateTime(*timestamps, key, "userInfo.labels[].timestamps", false);
      }
    }
  }
  if (const Object* settings = check.object(userInfo, "settings", "userInfo", false)) {
    // singleSettings is required only once settings is present; non-object items in it pass
    // without a line.
    if (const auto* items = check.array(*settings, "singleSettings", "userInfo.settings", true)) {
      for (const auto& item : *items)
        if (item.isObject()) check.string(*item.object(), "type", "userInfo.settings.singleSettings[]", true);
    }
  }
}

}  // namespace

// Reads the text left to right with one cursor, `at`. literal moves it only on a match, and any
// failed step ends the check with false.
bool isRFC3339DateTime(std::string_view text) {
  std::size_t at = 0;
  // `count` digits whose value lies in [low, high].
  auto number = [&](std::size_t count, int low, int high) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    at += count;
    return value >= low && value <= high;
  };
  auto literal = [&](std::string_view choices) {
    if (at >= text.size() || choices.find(text[at]) == std::string_view::npos) return false;
    ++at;
    return true;
  };
  // Seconds may reach 60 for a leap second, and the date-time separator may be T or t.
  if (!(number(4, 0, 9999) && literal("-") && number(2, 1, 12) && literal("-") && number(2, 1, 31) && literal("Tt") &&
        number(2, 0, 23) && literal(":") && number(2, 0, 59) && literal(":") && number(2, 0, 60)))
    return false;
  // A dot must be followed by at least one digit; any number of fraction digits is accepted.
  if (at < text.size() && text[at] == '.') {
    ++at;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return false;
  }
  // Nothing may follow Z. An offset is +hh:mm or -hh:mm with hh up to 23. Example:
  // 2024-05-01T10:20:30.5+02:00 passes, while +2:00 fails because the hour needs two digits.
  if (literal("Zz")) return at == text.size();
  return literal("+-") && number(2, 0, 23) && literal(":") && number(2, 0, 59) && at == text.size();
}

std::vector<std::string> checkUpSync(const Value& body) {
  Checker check;
  // No member can be read from a body that is not an object, so this is its only problem.
  if (!body.isObject()) {
    check.fail("the body is not a JSON object");
    return check.take();
  }
  const Object& upSync = *body.object();
  // kind is optional here, unlike on nodes and timestamps, but a present one must be notes#upSync.
  check.kind(upSync, "notes#upSync", "upSync", false);
  check.dateTime(upSync, "clientTimestamp", "upSync", true);
  // Only the digits are checked; applyUpSync reads the value and treats a number past 64 bits as a
  // version far ahead.
  if (const auto* version = check.string(upSync, "targetVersion", "upSync", false); version && !isDigits(*version))
    check.fail("upSync.targetVersion is not a string of digits");
  checkHeader(check, upSync);
  if (const auto* nodes = check.array(upSync, "nodes", "upSync", false)) {
    // An oversized list is reported, but each node is still checked, so the answer lists their
    // problems as well.
    if (nodes->size() > kMaxNodesPerRequest)
      check.fail("upSync.nodes holds " + std::to_string(nodes->size()) + " nodes, more than " +
                 std::to_string(kMaxNodesPerRequest));
    // Holds the ids seen so far. A repeat is reported at each later node that carries it, after
    // that node's own problems.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < nodes->size(); ++i) {
      const std::string where = "nodes[" + std::to_string(i) + "]";
      const Value& node = (*nodes)[i];
      if (!node.isObject()) {
        check.fail(where + " is not an object");
        continue;
      }
      checkNode(check, *node.object(), where);
      if (const Value* id = node.object()->find("id"); id && id->string() && !ids.insert(*id->string()).second)
        check.fail(where + ".id \"" + *id->string() + "\" is sent twice");
    }
  }
  if (const Object* userInfo = check.object(upSync, "userInfo", "upSync", false)) checkUserInfo(check, *userInfo);
  return check.take();
}

}  // namespace notesserver
