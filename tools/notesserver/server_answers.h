// The answers the stand-in notes server writes: JSON texts and the API's error body, shared by its
// sync and media handlers.
#pragma once

#include <httplib.h>

#include <string>

#include "platform/base/json_value.h"
#include "platform/base/json_writer.h"

namespace notesserver {

inline constexpr const char* kJSONType = "application/json; charset=UTF-8";

// The JSON text of a value the server built itself (always writable); "{}" should writing fail.
std::string written(const platform::json::Value& value, const platform::json::WriteOptions& options = {});

// The API's error body: {"error": {"code": 400, "message": "...", "errors": [{"reason": ..., "message": ...}]}}
std::string errorBody(int status, const std::string& reason, const std::string& message);

// Answers `status` with the error body.
void answerError(httplib::Response& response, int status, const std::string& reason, const std::string& message);

}  // namespace notesserver
