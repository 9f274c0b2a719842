// The demo: shows, step by step, what the system can do so far. Everything it writes goes to a
// fresh temporary folder that is removed at the end.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/base/command_line.h"
#include "platform/base/date.h"
#include "platform/base/date_formatter.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/image.h"
#include "platform/base/json.h"
#include "platform/base/settings.h"
#include "platform/base/url.h"
#include "platform/base/utf.h"
#include "platform/dispatch/dispatch_group.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/dispatch/timer.h"
#include "platform/security/digest.h"
#include "platform/security/keychain.h"

namespace {

void step(const char* title) { std::printf("\n== %s\n", title); }

void showFormatting() {
  step("Safe formatting and text");
  std::string note = "Groceries \xF0\x9F\x8D\x8E";  // ends with an emoji: a UTF-16 surrogate pair
  std::printf("%s\n", platform::format("%@ has %d items (%.1f%% done)", note, 7, 42.5).value_or("?").c_str());
  // The format has two %@ but only one argument, so format returns no value and this prints yes.
  std::printf("a format missing its argument is refused: %s\n",
              platform::format("%@ and %@", note).has_value() ? "no" : "yes");
  // "Groceries " is 10 UTF-16 units and the emoji is 2 more, so a cut at 11 falls between the two
  // halves of its surrogate pair.
  std::printf("cut to 11 UTF-16 units without splitting the emoji: \"%s\"\n",
              platform::utf16Prefix(note, 11).c_str());
}

void showDates() {
  step("Dates");
  auto formatter = platform::DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss.SSS", platform::kPOSIXLocale,
                                                        platform::TimeZone::utc());
  std::printf("now (UTC): %s\n", formatter->string(platform::Date::now()).c_str());
  // -0.25 s is a quarter second before the epoch, which this UTC pattern shows as 1969-12-31
  // 23:59:59.750.
  std::printf("before 1970: %s\n", formatter->string(platform::Date::fromSecondsSince1970(-0.25)).c_str());
  std::printf("en_US pattern for hours and minutes: %s\n", platform::bestDatePattern("jm", "en_US")->c_str());
}

void showJsonAndUrls() {
  step("JSON and URLs");
  // The last number is 2^64 − 1, beyond the signed 64-bit range, so the written-back text shows
  // how the parser stores such a value.
  const char* text = R"({"a":[1,2.5,true,null,"x",18446744073709551615]})";
  auto value = platform::json::parse(text);
  std::printf("parsed and written back: %s\n", platform::json::write(*value)->c_str());
  auto base = platform::Url::parse("https://notes.example.com/notes/v1/changes?x=1");
  auto media = platform::Url::parse("../v1/media/abc%20def", *base);
  std::printf("resolved: %s (host %s)\n", media ? media->absoluteString().c_str() : "?",
              media ? media->host().value_or("").c_str() : "?");
}

void showDispatch() {
  step("Run loop, queues and timers");
  // workers is atomic because the four tasks may run at the same time on the concurrent queue's
  // threads.
  std::atomic<int> workers{0};
  bool mainRan = false;
  int ticks = 0;
  auto group = platform::DispatchGroup::make();
  auto queue = platform::DispatchQueue::makeConcurrent("demo.workers");
  for (int i = 0; i < 4; ++i) group->async(queue, [&] { ++workers; });
  // The notify block runs on the main queue only after all four tasks finish. It and the timer
  // fire only while the main loop below is running.
  group->notify(platform::DispatchQueue::main(), [&] { mainRan = true; });
  // Repeats every 0.01 s and stops itself on the third tick, so ticks stays at 3.
  auto timer = platform::Timer::scheduled(0.01, true, [&](platform::Timer& t) {
    if (++ticks == 3) t.invalidate();
  });
  // Runs the main loop until the notify block has run and three ticks have passed, or until 5 s
  // have gone by; done tells which happened.
  bool done = platform::runMainLoopUntil([&] { return mainRan && ticks == 3; }, 5);
  std::printf("expected: 4 workers finished, the group notified on the main queue, 3 timer ticks within 5 s\n");
  std::printf("got: %d workers finished; group notified on the main queue: %s; timer ticks: %d (%s)\n",
              workers.load(), mainRan ? "yes" : "no", ticks, done ? "in time" : "late");
}

void showKeychainAndImages(const std::filesystem::path& folder) {
  step("Keychain and images");
  platform::KeychainSettings settings;
  // The keychain is kept inside the temporary folder, so the removal at the end deletes it too.
  settings.directory = folder / "Keychains";
  platform::Keychain keychain(settings);
  platform::KeychainItem item;
  item.service = "com.zantor.demo";
  item.account = "ada@example.com";
  item.data = platform::bytesFromString("refresh-token-kept-encrypted");
  // Status codes as the platform's keychain gives them: 0 for success, -25299 for a duplicate item.
  int first = static_cast<int>(keychain.add(item));
  int second = static_cast<int>(keychain.add(item));
  std::printf("keychain add of a new item: expected 0 (success), got %d\n", first);
  std::printf("the same item added again: expected -25299 (duplicate item), got %d\n", second);
  std::printf("MD5 of \"abc\": %s\n",
              platform::lowercaseHex(platform::md5(platform::bytesFromString("abc"))).c_str());

  // A blank 640x480 image is encoded and decoded again, to show that the round trip keeps its
  // pixel size.
  auto image = platform::Image::blank({640, 480});
  auto jpeg = image->jpegData(0.9);
  auto decoded = platform::Image::decode(*jpeg);
  std::printf("JPEG at quality 0.9: %zu bytes, decodes to %dx%d\n", jpeg->size(),
              static_cast<int>(decoded->pixelSize().width), static_cast<int>(decoded->pixelSize().height));
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: vell-demo\n"
      "Shows the platform layer at work: formatting, dates, JSON and URLs, run loops and queues, the\n"
      "keychain and images. It takes no options but --help.\n";
  // Options and invalid settings, such as a malformed VELL_FIXED_TIME, are answered before the
  // heading is printed, so a refused run prints none of the demo.
  if (auto status = platform::answerHelpOnlyCommandLine(argc, argv, "vell-demo", kUsage)) return *status;
  if (int status = platform::refuseInvalidSettings("vell-demo")) return status;
  std::printf("Vell platform demo\n");
  // Putting the process id in the name keeps runs at the same time from sharing a folder.
  auto folder = std::filesystem::temp_directory_path() / ("vell-demo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  showFormatting();
  showDates();
  showJsonAndUrls();
  showDispatch();
  showKeychainAndImages(folder);

  std::filesystem::remove_all(folder);
  return 0;
}
