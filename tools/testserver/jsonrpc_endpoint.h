// A JSON-RPC 2.0 endpoint on a loopback server, for the tests of the JSON-RPC client. It reads
// single calls and batches with Boost.JSON (not with the client's own reader), answers each call
// by the script of its method, and can answer a batch in order or reversed. A method's script may
// answer with a result, with an error object, with an answer that has neither, or not at all (a
// batch answer then misses that call). Unknown methods get error -32601; a body that is no JSON
// gets -32700 and an empty batch -32600, each with a null id.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tools/testserver/loopback_server.h"

namespace testserver {

class JsonRpcEndpoint {
 public:
  // How a method's calls are answered. `result` and `errorData` are JSON texts.
  struct Reply {
    enum class Kind { Result, Error, NeitherResultNorError, NoAnswer };
    Kind kind = Kind::Result;
    std::string result = "null";
    int code = 0;
    std::string message;
    // The answer's id is replaced by this JSON text when set ("\"other\"", "null").
    std::string idOverride;

    static Reply withResult(std::string json) { return Reply{Kind::Result, std::move(json), 0, "", ""}; }
    static Reply withError(int code, std::string message) { return Reply{Kind::Error, "null", code, std::move(message), ""}; }
    static Reply neither() { return Reply{Kind::NeitherResultNorError, "null", 0, "", ""}; }
    static Reply none() { return Reply{Kind::NoAnswer, "null", 0, "", ""}; }
  };

  // Answers POSTs to `path` on `server`.
  JsonRpcEndpoint(LoopbackServer& server, const std::string& path);

  void setReply(const std::string& method, Reply reply);
  // Batches are answered in reverse order of their calls.
  void setAnswersReversed(bool reversed);

 private:
  std::string answerBody(const std::string& requestBody);

  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  bool reversed_ = false;
};

}  // namespace testserver
