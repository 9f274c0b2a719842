// Peeklet, the today widget, as the extension host runs it: the host makes the widget's controller
// from the bundle description, shows it, and then plays the notification centre and the user.
//
//   Peeklet [--container DIR] [--location LAT,LON] [--tap ROW|note|list|photo|audio|all] [--picture FILE.png]
//
// It asks the widget to update and prints what it shows, one line each:
//   widget: update <new data|no data|failed>
//   widget: header <text>              (or "widget: header hidden")
//   widget: row <n> title="..." content="..." details="..."   (rows the layout shows)
//   widget: show-all "<text>"
//   widget: preferred-size <width>x<height>
// then taps what --tap names (a row by its number from 1, a create button, or the show-all row), on
// which the host prints the deep link it was asked to open ("host: open-url ..."), and writes a
// picture of the widget at its preferred size. --container names the app-group container (else the
// setting VELL_APP_GROUP_CONTAINER, else VELL_APP_GROUPS_DIR/group.com.zantor.Vell); --location sets
// where the device is (else VELL_LOCATION).
//
// Exit status: 0 when the widget showed and did what was asked; 1 when the tapped row has no link or
// nothing opened, or the picture could not be written; 3 when the bundle could not be loaded; 64 for
// a command line, a setting or a container it cannot use.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "Extensions/Today/NTRTodayViewController.h"
#include "Source/Store/NTRCoreDataManager.h"
#include "platform/base/class_registry.h"
#include "platform/base/command_line.h"
#include "platform/base/file_manager.h"
#include "platform/base/settings.h"
#include "platform/ext/host/extension_host.h"
#include "platform/ext/host/host_container.h"
#include "platform/ext/host/picture_folder.h"
#include "platform/ext/location/location_manager.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"

namespace {

constexpr const char* kUsage =
    "usage: Peeklet [--container DIR] [--location LAT,LON] [--tap ROW|note|list|photo|audio|all] [--picture FILE.png]\n"
    "  --container DIR     the app-group container the main app prepared (else VELL_APP_GROUP_CONTAINER,\n"
    "                      else VELL_APP_GROUPS_DIR/group.com.zantor.Vell)\n"
    "  --location LAT,LON  where the device is, in degrees (else VELL_LOCATION)\n"
    "  --tap TARGET        tap a row by its number (1 to 3), a create button or the show-all row, and print\n"
    "                      the link it opens\n"
    "  --picture FILE.png  write a picture of the widget (in a folder that exists)\n"
    "Exit status: 0 done; 1 the tap opened nothing or the picture was not written; 3 the bundle could not\n"
    "be loaded; 64 a command line, setting, container or picture folder it cannot use.\n";

// How long a tap may take to open its link.
constexpr double kTapAnswerSeconds = 5;

const std::string kButtons[] = {"note", "list", "photo", "audio"};

struct Options {
  std::optional<std::filesystem::path> container;
  std::optional<platform::Location> location;
  std::optional<std::string> tap;
  std::optional<std::filesystem::path> picture;
};

int usageError(const std::string& problem) {
  std::cerr << "Peeklet: " << problem << "\n" << kUsage;
  return platform::kUsageExitStatus;
}

bool isTapTarget(const std::string& target) {
  for (const auto& button : kButtons)
    if (target == button) return true;
  return target == "all" || platform::wholeNumberFromText(target, 1, kNTRTodayMaxRows).has_value();
}

// A text on one line, quoted.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '\n' ? ' ' : c;
  return out + "\"";
}

// The rows the layout shows, in their order.
std::vector<std::shared_ptr<NTRTodayNoteRowView>> shownRows(NTRTodayViewController& controller) {
  std::vector<std::shared_ptr<NTRTodayNoteRowView>> rows;
  for (const auto& subview : controller.todayView().notesContainer()->subviews()) {
    auto row = std::dynamic_pointer_cast<NTRTodayNoteRowView>(subview);
    if (row && !row->isHidden()) rows.push_back(std::move(row));
  }
  return rows;
}

void printWidget(std::ostream& out, NTRTodayViewController& controller) {
  auto& view = controller.todayView();
  out << "widget: header " << (view.sectionHeader()->isHidden() ? std::string("hidden") : view.sectionTitle()) << "\n";
  int number = 0;
  for (const auto& row : shownRows(controller)) {
    out << "widget: row " << ++number << " title=" << quoted(row->title())
        << " content=" << quoted(row->content().string())
        << " details=" << quoted(row->reminderDetailsLabel()->text().value_or("")) << "\n";
  }
  out << "widget: show-all " << quoted(view.showAllNotesRow()->content().string()) << "\n";
  const auto size = controller.preferredContentSize();
  out << "widget: preferred-size " << size.width << "x" << size.height << std::endl;
}

// The view the tap target names, or why there is none to tap.
platform::Expected<std::shared_ptr<platform::ui::View>> tapTarget(NTRTodayViewController& controller,
                                                                  const std::string& target) {
  auto& view = controller.todayView();
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    if (target != kButtons[i]) continue;
    const auto& cells = view.buttonsContainer()->subviews();
    if (i < cells.size() && !cells[i]->subviews().empty()) return cells[i]->subviews()[0];
    return platform::Error::withDescription("Peeklet", 1, "the widget shows no " + target + " button");
  }
  if (target == "all") return std::shared_ptr<platform::ui::View>(view.showAllNotesRow());
  const auto number = static_cast<std::size_t>(*platform::wholeNumberFromText(target, 1, kNTRTodayMaxRows));
  const auto rows = shownRows(controller);
  if (number > rows.size()) {
    return platform::Error::withDescription(
        "Peeklet", 1,
        "no row " + target + " to tap: the widget shows " + std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows"));
  }
  const auto& row = rows[number - 1];
  // The "No notes" row stands for no note: it opens nothing.
  if (!row->delegate()) {
    return platform::Error::withDescription("Peeklet", 1,
                                            "row " + target + " (" + quoted(row->content().string()) + ") has no link to open");
  }
  return std::shared_ptr<platform::ui::View>(row);
}

// Says on stderr when the container holds no notes store: the widget then shows "No notes".
void noteMissingStore(const std::filesystem::path& container) {
  const auto size = platform::fileSize(container / kNTRStoreFileName);
  if (size && *size > 0) return;
  std::cerr << "Peeklet: the container " << container.string() << " holds no notes store, so the widget shows no notes"
            << " (the main app makes one: vell-mainapp --container " << container.string() << " create-store)\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::cout << kUsage;
      return 0;
    }
    const bool takesValue = argument == "--container" || argument == "--location" || argument == "--tap" || argument == "--picture";
    if (!takesValue) return usageError("unknown option " + argument);
    if (i + 1 >= argc) return usageError(argument + " needs a value");
    const std::string value = argv[++i];
    if (argument == "--container") {
      options.container = value;
    } else if (argument == "--location") {
      options.location = platform::Location::fromText(value);
      if (!options.location)
        return usageError("--location " + value + ": needs LATITUDE,LONGITUDE in degrees (-90 to 90, -180 to 180)");
    } else if (argument == "--tap") {
      if (!isTapTarget(value))
        return usageError("--tap " + value + ": needs a row number from 1 to " + std::to_string(kNTRTodayMaxRows) +
                          ", or note, list, photo, audio or all");
      options.tap = value;
    } else {
      const std::filesystem::path file = value;
      const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
      if (value.empty()) return usageError("--picture needs a file name");
      if (auto usable = platform::preparePictureFolder(folder, false); !usable)
        return usageError("--picture " + value + ": " + usable.error().localizedDescription());
      options.picture = file;
    }
  }
  if (int refused = platform::refuseInvalidSettings("Peeklet")) return refused;
  if (auto bundle = platform::checkMainBundleSetting(); !bundle) {
    std::cerr << "Peeklet: " << bundle.error().localizedDescription() << "\n";
    return platform::kUsageExitStatus;
  }
  auto container = platform::hostAppGroupContainer(options.container);
  if (!container) {
    std::cerr << "Peeklet: " << container.error().localizedDescription()
              << "; the main app makes one with vell-mainapp --container DIR create-store\n";
    return platform::kUsageExitStatus;
  }
  noteMissingStore(*container);

  platform::ClassRegistry::shared().registerClass<NTRTodayViewController>("NTRTodayViewController");
  if (options.location) platform::LocationManager::setDeviceLocation(options.location);

  int status = 0;
  platform::ExtensionHostOptions host;
  host.afterAppear = [&](platform::ExtensionHostSession& session) {
    auto controller = std::dynamic_pointer_cast<NTRTodayViewController>(session.controller());
    if (!controller) {
      std::cerr << "Peeklet: the principal class is not the widget's controller\n";
      status = 1;
      session.finish();
      return;
    }
    std::optional<platform::WidgetUpdateResult> result;
    controller->widgetPerformUpdateWithCompletionHandler([&](platform::WidgetUpdateResult r) { result = r; });
    session.output() << "widget: update "
                     << (result ? platform::widgetUpdateResultName(*result) : std::string_view("no answer")) << "\n";
    // The notification centre gives the widget its preferred height, over its dark backdrop.
    const auto& window = session.window();
    window->setBackgroundColor(platform::ui::Color::rgba(0.15, 0.16, 0.18, 1));
    const auto size = controller->preferredContentSize();
    window->setFrame({0, 0, window->bounds().width(), size.height});
    window->layoutIfNeeded();
    printWidget(session.output(), *controller);

    if (options.tap) {
      auto target = tapTarget(*controller, *options.tap);
      if (!target) {
        std::cerr << "Peeklet: " << target.error().localizedDescription() << "\n";
        status = 1;
      } else {
        const auto opened = session.context()->openedURLs().size();
        const auto bounds = (*target)->bounds();
        const auto point = (*target)->convertPoint({bounds.midX(), bounds.midY()}, window.get());
        const double now = platform::ui::AnimationClock::shared().now();
        platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(point, now + 0.01));
        const auto giveUp = platform::deadlineAfter(kTapAnswerSeconds);
        const bool answered = session.runUntil([&] {
          return session.context()->openedURLs().size() > opened || platform::MonotonicClock::now() >= giveUp;
        }) && session.context()->openedURLs().size() > opened;
        if (!answered) {
          std::cerr << "Peeklet: the tap on " << *options.tap << " opened nothing\n";
          status = 1;
        }
      }
    }
    if (options.picture) {
      auto written = session.writePicture(*options.picture);
      if (!written.ok()) {
        std::cerr << "Peeklet: cannot write " << options.picture->string() << ": "
                  << written.error().localizedDescription() << "\n";
        status = 1;
      }
    }
    session.finish();
  };
  const int hostStatus = platform::runExtensionHost(host);
  return status != 0 ? status : hostStatus;
}
