// The widget's entries may be read on a thread still running while the program exits: the classes
// their archive may hold live for the whole process (see exit_test_support.h).
#include <gtest/gtest.h>

#include <cstdlib>

#include "Source/Store/NTRSharedUserDefaultsManager.h"
#include "platform/base/tests/exit_test_support.h"

namespace {

void readAnArchiveOfEntries() {
  auto archive = NTRSharedUserDefaultsManager::archiveOfEntries({});
  if (!archive.ok() || !NTRSharedUserDefaultsManager::entriesFromArchive(archive.value()).ok()) std::_Exit(3);
}

TEST(NTRProcessObjectsAtExit, TheWidgetsEntriesAreReadSafelyWhileTheProgramExits) {
  platform::test_support::expectUsableAfterTheStaticsWent({"the classes of the widget's entries", readAnArchiveOfEntries});
}

}  // namespace
