// The URL session's process-wide objects stay usable while the program exits: the network thread
// asks for cookies and writes downloads until the exit handler stops it (see exit_test_support.h).
#include <gtest/gtest.h>

#include "platform/base/tests/exit_test_support.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/internal/url_session_internal.h"

namespace platform {
namespace {

const test_support::UseAfterStaticsCase kNetObjectCases[] = {
    {"the shared cookie storage", [] { (void)HttpCookieStorage::sharedStorage()->cookies(); }},
    {"the downloads' folder", [] { (void)detail::downloadDirectory().string(); }},
};

TEST(ProcessObjectsAtExit, TheSessionsObjectsServeTheNetworkThreadWhileTheProgramExits) {
  for (const auto& useCase : kNetObjectCases) test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
}  // namespace platform
