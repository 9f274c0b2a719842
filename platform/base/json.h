// JSON with shared mutable containers: values, reading and writing.
#pragma once

#include "platform/base/json_reader.h"
#include "platform/base/json_value.h"
#include "platform/base/json_writer.h"
