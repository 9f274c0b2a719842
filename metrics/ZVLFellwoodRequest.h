// One pending upload: a queue file and the request context its events belong to. A value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "metrics/ZVLLogRequestContext.h"

struct ZVLFellwoodRequest {
  std::shared_ptr<const ZVLLogRequestContext> logContext;
  std::filesystem::path path;

  // A file of the older layout: the context has only account and source.
  static ZVLFellwoodRequest initWithLogSource(std::int32_t logSource, std::string account, std::filesystem::path path) {
    return {ZVLLogRequestContext::make(std::move(account), logSource, std::nullopt, nullptr), std::move(path)};
  }
  static ZVLFellwoodRequest initWithLogContext(std::shared_ptr<const ZVLLogRequestContext> logContext,
                                               std::filesystem::path path) {
    return {std::move(logContext), std::move(path)};
  }
};
