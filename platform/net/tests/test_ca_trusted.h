// A fixture with the test's own certificate authority, trusted while the test runs; the CA file
// trusted before is trusted again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/net/server_trust.h"
#include "tools/testserver/test_ca.h"

namespace platform::testing {

class TestCATrustedTest : public ::testing::Test {
 protected:
  TestCATrustedTest() : previousCA_(trustedCAFile()) { setTrustedCAFile(authority_.certificateFile()); }
  ~TestCATrustedTest() override { setTrustedCAFile(previousCA_); }

  testserver::TestCertificateAuthority authority_;

 private:
  std::optional<std::filesystem::path> previousCA_;
};

}  // namespace platform::testing
