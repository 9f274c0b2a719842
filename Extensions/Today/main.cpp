// Peeklet, the today widget, as the extension host runs it: the host makes the widget's controller
// from the bundle description, shows it, and then plays the notification centre and the user.
//
//   Peeklet [--location LAT,LON] [--tap ROW|note|list|photo|audio|all] [--picture FILE.png]
//
// It asks the widget to update and prints what it shows, one line each:
//   widget: update <new data|no data|failed>
//   widget: header <text>              (or "widget: header hidden")
//   widget: row <n> title="..." content="..." details="..."   (rows the layout shows)
//   widget: show-all "<text>"
//   widget: preferred-size <width>x<height>
// then taps what --tap names (a row by its number from 1, a create button, or the show-all row), on
// which the host prints the deep link it was asked to open ("host: open-url ..."), and writes a
// picture of the widget at its preferred size. --location sets where the device is (else the
// setting VELL_LOCATION). Exit status: the host's, or 2 for a command line it cannot run.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "Extensions/Today/NTRTodayViewController.h"
#include "platform/base/class_registry.h"
#include "platform/base/settings.h"
#include "platform/ext/host/extension_host.h"
#include "platform/ext/location/location_manager.h"
#include "platform/ui/animation/animation_clock.h"
#include "platform/ui/touch/touch_injection.h"
#include "platform/ui/window/window.h"

namespace {

constexpr const char* kUsage = "usage: Peeklet [--location LAT,LON] [--tap ROW|note|list|photo|audio|all] [--picture FILE.png]\n";

struct Options {
  std::optional<platform::Location> location;
  std::optional<std::string> tap;
  std::optional<std::string> picture;
};

// A text on one line, quoted.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '\n' ? ' ' : c;
  return out + "\"";
}

void printWidget(std::ostream& out, NTRTodayViewController& controller) {
  auto& view = controller.todayView();
  out << "widget: header " << (view.sectionHeader()->isHidden() ? std::string("hidden") : view.sectionTitle()) << "\n";
  int number = 0;
  for (const auto& subview : view.notesContainer()->subviews()) {
    auto row = std::dynamic_pointer_cast<NTRTodayNoteRowView>(subview);
    if (!row || row->isHidden()) continue;
    out << "widget: row " << ++number << " title=" << quoted(row->title())
        << " content=" << quoted(row->content().string())
        << " details=" << quoted(row->reminderDetailsLabel()->text().value_or("")) << "\n";
  }
  out << "widget: show-all " << quoted(view.showAllNotesRow()->content().string()) << "\n";
  const auto size = controller.preferredContentSize();
  out << "widget: preferred-size " << size.width << "x" << size.height << std::endl;
}

// The view the tap target names, or nullptr.
std::shared_ptr<platform::ui::View> tapTarget(NTRTodayViewController& controller, const std::string& target) {
  auto& view = controller.todayView();
  const std::string buttons[] = {"note", "list", "photo", "audio"};
  for (std::size_t i = 0; i < 4; ++i) {
    if (target != buttons[i]) continue;
    const auto& cells = view.buttonsContainer()->subviews();
    return i < cells.size() && !cells[i]->subviews().empty() ? cells[i]->subviews()[0] : nullptr;
  }
  if (target == "all") return view.showAllNotesRow();
  if (target.empty() || target.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  std::size_t wanted = std::stoul(target), number = 0;
  for (const auto& row : view.notesContainer()->subviews())
    if (!row->isHidden() && ++number == wanted) return row;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (int refused = platform::refuseInvalidSettings("Peeklet")) return refused;
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (argument == "--location" && hasValue) {
      options.location = platform::Location::fromText(argv[++i]);
      if (!options.location) {
        std::cerr << "Peeklet: --location needs LATITUDE,LONGITUDE in degrees\n" << kUsage;
        return 2;
      }
    } else if (argument == "--tap" && hasValue) {
      options.tap = argv[++i];
    } else if (argument == "--picture" && hasValue) {
      options.picture = argv[++i];
    } else {
      std::cerr << "Peeklet: cannot use " << argument << (hasValue ? "" : " here") << "\n" << kUsage;
      return 2;
    }
  }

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
        std::cerr << "Peeklet: nothing to tap for '" << *options.tap << "'\n";
        status = 2;
      } else {
        const auto opened = session.context()->openedURLs().size();
        const auto bounds = target->bounds();
        const auto point = target->convertPoint({bounds.midX(), bounds.midY()}, window.get());
        const double now = platform::ui::AnimationClock::shared().now();
        platform::ui::injectTouches(*window, platform::ui::TouchSequence::tap(point, now + 0.01));
        if (!session.runUntil([&] { return session.context()->openedURLs().size() > opened; })) status = 1;
      }
    }
    if (options.picture) {
      auto written = session.writePicture(*options.picture);
      if (!written.ok()) {
        std::cerr << "Peeklet: cannot write " << *options.picture << ": " << written.error().localizedDescription() << "\n";
        status = 1;
      }
    }
    session.finish();
  };
  const int hostStatus = platform::runExtensionHost(host);
  return status != 0 ? status : hostStatus;
}
