// The base layer's process-wide objects stay usable while the program exits: a worker thread still
// running then reads the time, ends a background task, draws random bytes, decodes an archive or
// reads a setting after main returned (see exit_test_support.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/base/application.h"
#include "platform/base/bundle.h"
#include "platform/base/collation.h"
#include "platform/base/date.h"
#include "platform/base/date_formatter.h"
#include "platform/base/keyed_archive.h"
#include "platform/base/settings.h"
#include "platform/base/tests/exit_test_support.h"
#include "platform/base/time_zone.h"
#include "platform/base/user_defaults.h"
#include "platform/base/uuid.h"

namespace platform {
namespace {

// A type registered only in this file, so archiving during exit goes through the class registry.
struct LatePoint {
  double x = 0;
};

// Registers an encoder and decoder, archives one point and unarchives it allowing only
// "LatePoint"; any failure ends the process at once with status 3, skipping the remaining exit
// handlers.
void archiveALatePoint() {
  registerArchivableClass<LatePoint>(
      "LatePoint", [](const LatePoint& point, KeyedEncoder& encoder) { encoder.encodeDouble(point.x, "x"); },
      [](KeyedDecoder& decoder) -> std::shared_ptr<LatePoint> {
        auto x = decoder.decodeDoubleForKey("x");
        // A missing "x" makes the decoder return nullptr.
        return x ? std::make_shared<LatePoint>(LatePoint{*x}) : nullptr;
      });
  auto data = archivedData(ArchiveObject::object(std::make_shared<LatePoint>(LatePoint{2.5})));
  if (!data.ok() || !unarchivedObject(data.value(), {"LatePoint"}).ok()) std::_Exit(3);
}

// Each case pairs a label for failure messages with a lambda that touches one process-wide object
// of the base layer.
const test_support::UseAfterStaticsCase kBaseObjectCases[] = {
    {"the clock", [] { (void)Date::now(); }},
    {"the application's background tasks",
     [] {
       auto application = Application::sharedApplication();
       // The task is begun and ended in one expression, so none is left open.
       application->endBackgroundTask(application->beginBackgroundTask("late upload", nullptr));
     }},
    {"the local and universal time zones",
     [] { (void)(TimeZone::local().secondsFromGMT(Date::now()) + TimeZone::utc().secondsFromGMT(Date::now())); }},
    {"the random source", [] { (void)makeUUIDString(); }},
    {"the archivable classes", archiveALatePoint},
    {"the main bundle", [] { (void)Bundle::mainBundle()->bundleIdentifier(); }},
    {"the collators", [] { (void)localizedCaseInsensitiveCompare("Ferry", "ferry"); }},
    {"the date patterns", [] { (void)bestDatePattern("jm", "en_US"); }},
    {"the registered defaults",
     [] {
       // Only registerDefaults is called, on a store for a file under a folder that does not
       // exist, so the case reaches the registered-defaults table.
       UserDefaults::makeWithFile("/nonexistent-vell-folder/late.plist")
           ->registerDefaults({{"a registered default of some length", PropertyList(true)}});
     }},
    {"the settings refused so far",
     [] {
       ::setenv("VELL_SCREEN_SCALE", "a scale that is no number at all", 1);
       (void)screenScaleSetting();
     }},
};

TEST(ProcessObjectsAtExit, TheBaseLayersObjectsServeThreadsStillRunningWhileTheProgramExits) {
  // Each case runs through the shared exit-test helper in turn.
  for (const auto& useCase : kBaseObjectCases) test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
}  // namespace platform
