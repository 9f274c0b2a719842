// Reads one schema file into its declarations. The language is a subset of proto2, so that the
// same file also serves protoc:
//
//   syntax = "proto2";                       optional; only "proto2"
//   package vell.metrics;                    optional; qualifies names for lookups only
//   import "other.pbschema";                 messages and enums of imported files
//   option objc_class_prefix = "YRS";        prefix of every class name of the file
//   message Name {
//     optional int64 event_time_ms = 1 [default = 0];
//     repeated int32 test_code = 20 [packed = true];
//     optional group Item = 3 { ... }        a group: a nested message written inline
//     extensions 1000 to max;
//     option message_set_wire_format = true;
//     message Nested { ... }  enum Kind { ... }
//   }
//   enum Kind { option allow_alias = true; UNKNOWN = 0; }
//
// Anything else (extend, oneof, map, services, proto3) is refused with a SchemaError.
#pragma once

#include <string>
#include <string_view>

#include "schema.h"

namespace pbgen {

// `path` names the file in messages and in the result; `text` is its content.
FileDecl parseSchema(const std::string& path, std::string_view text);

}  // namespace pbgen
