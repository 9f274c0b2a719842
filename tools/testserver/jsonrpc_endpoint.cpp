/*
 * Answers JSON-RPC bodies for a loopback test server. The constructor registers a POST handler
 * that always replies with status 200 and the text that answerBody builds. answerBody parses the
 * body, then answers each call under the mutex from the replies_ map filled by setReply, so
 * scripts may change while requests arrive. A batch collects the answers that exist and may be
 * reversed.
 */
#include "tools/testserver/jsonrpc_endpoint.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <boost/json.hpp>

namespace testserver {
namespace {

// Used for scripted JSON texts: a text that does not parse becomes the fallback, which is null at
// both callers, rather than failing the answer.
boost::json::value parsedOr(const std::string& text, boost::json::value fallback) {
  boost::system::error_code error;
  auto value = boost::json::parse(text, error);
  return error ? fallback : value;
}

boost::json::object errorAnswer(const boost::json::value& id, int code, const std::string& message) {
  return boost::json::object{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace

JsonRpcEndpoint::JsonRpcEndpoint(LoopbackServer& server, const std::string& path) {
  server.on("POST", path, [this](const httplib::Request& request, httplib::Response& response) {
    response.status = 200;
    response.set_content(answerBody(request.body), "application/json; charset=utf-8");
  });
}

void JsonRpcEndpoint::setReply(const std::string& method, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[method] = std::move(reply);
}

void JsonRpcEndpoint::setAnswersReversed(bool reversed) {
  std::lock_guard lock(mutex_);
  reversed_ = reversed;
}

std::string JsonRpcEndpoint::answerBody(const std::string& requestBody) {
  boost::system::error_code parseError;
  const boost::json::value request = boost::json::parse(requestBody, parseError);
  if (parseError) return boost::json::serialize(errorAnswer(nullptr, -32700, "Parse error"));

  std::lock_guard lock(mutex_);
  auto answerOne = [this](const boost::json::value& call) -> std::optional<boost::json::value> {
    const auto* object = call.if_object();
    const auto* method = object ? object->if_contains("method") : nullptr;
    const boost::json::value id = (object && object->contains("id")) ? object->at("id") : boost::json::value(nullptr);
    // A call that is not an object, or whose method is missing or not a string, gets -32600,
    // carrying its id when it has one.
    if (method == nullptr || !method->is_string()) return boost::json::value(errorAnswer(id, -32600, "Invalid Request"));
    auto found = replies_.find(std::string(method->as_string()));
    if (found == replies_.end()) return boost::json::value(errorAnswer(id, -32601, "Method not found"));
    const Reply& reply = found->second;
    // An empty idOverride keeps the call's id; otherwise its JSON text is parsed, so a scripted
    // null or string replaces the id.
    const boost::json::value answerID = reply.idOverride.empty() ? id : parsedOr(reply.idOverride, nullptr);
    switch (reply.kind) {
      case Reply::Kind::NoAnswer:
        return std::nullopt;
      case Reply::Kind::Error:
        return boost::json::value(errorAnswer(answerID, reply.code, reply.message));
      case Reply::Kind::NeitherResultNorError:
        return boost::json::value(boost::json::object{{"jsonrpc", "2.0"}, {"id", answerID}});
      case Reply::Kind::Result:
        break;
    }
    return boost::json::value(boost::json::object{
        {"jsonrpc", "2.0"}, {"id", answerID}, {"result", parsedOr(reply.result, nullptr)}});
  };

  if (const auto* calls = request.if_array()) {
    // An empty array gets a single -32600 error object, not an empty array.
    if (calls->empty()) return boost::json::serialize(errorAnswer(nullptr, -32600, "Invalid Request"));
    boost::json::array answers;
    for (const auto& call : *calls) {
      if (auto answer = answerOne(call)) answers.push_back(std::move(*answer));
    }
    if (reversed_) std::reverse(answers.begin(), answers.end());
    return boost::json::serialize(answers);
  }
  auto answer = answerOne(request);
  // A lone call scripted with NoAnswer yields an empty body, still with status 200.
  return answer ? boost::json::serialize(*answer) : std::string();
}

}  // namespace testserver
