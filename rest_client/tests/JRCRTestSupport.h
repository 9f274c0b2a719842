// Small helpers of the REST client tests.
#pragma once

#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/base/json.h"

// The dictionary a JSON text holds (the test fails on anything else).
inline std::shared_ptr<platform::json::Object> jsonObject(std::string_view text) {
  auto parsed = platform::json::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  if (!parsed.ok() || !parsed->isObject()) return platform::json::makeObject();
  return parsed->object();
}

inline platform::json::Value jsonValue(std::string_view text) {
  platform::json::ParseOptions options;
  options.allowFragments = true;
  auto parsed = platform::json::parse(text, options);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : platform::json::Value();
}

inline std::string jsonText(const platform::json::Value& value) {
  platform::json::WriteOptions options;
  options.sortedKeys = true;
  auto text = platform::json::write(value, options);
  return text.ok() ? *text : std::string("<unwritable>");
}
