// Small helpers shared by the runtime's tests: bytes from hex text, and expectations on the
// runtime's named exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ProtocolBuffers2/PBData.h"
#include "platform/base/bytes.h"
#include "platform/base/exception.h"

// "08 96 01" → {0x08, 0x96, 0x01}; blanks are ignored.
inline platform::Bytes Hex(const std::string& text) {
  platform::Bytes bytes;
  int high = -1;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  return bytes;
}

inline std::shared_ptr<PBData> HexData(const std::string& text) { return PBData::dataWithBytes(Hex(text)); }

// Runs `action` and checks that it raises platform::Exception with this name and reason.
inline ::testing::AssertionResult Raises(const std::function<void()>& action, const std::string& name,
                                         const std::string& reason) {
  try {
    action();
  } catch (const platform::Exception& exception) {
    if (exception.name() == name && exception.reason() == reason) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "raised " << exception.name() << " \"" << exception.reason()
                                         << "\", expected " << name << " \"" << reason << "\"";
  }
  return ::testing::AssertionFailure() << "raised nothing, expected " << name << " \"" << reason << "\"";
}

// Runs `action` and checks that it raises platform::Exception with this name and a reason that
// starts with `prefix`.
inline ::testing::AssertionResult RaisesWithPrefix(const std::function<void()>& action, const std::string& name,
                                                   const std::string& prefix) {
  try {
    action();
  } catch (const platform::Exception& exception) {
    if (exception.name() == name && exception.reason().rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "raised " << exception.name() << " \"" << exception.reason() << "\"";
  }
  return ::testing::AssertionFailure() << "raised nothing, expected " << name;
}
