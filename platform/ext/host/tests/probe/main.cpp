// A tiny extension for the host's tests: a principal that reports what it was given and ends its
// request as its command line says.
//
//   HostProbe [--text TEXT] [--complete | --cancel | --finish | (nothing: stays open)]
//             [--open URL] [--deadline SECONDS]
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/base/bundle.h"
#include "platform/base/class_registry.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/ext/host/extension_host.h"

namespace {

// How the probe ends its request after its view appears; with StayOpen the probe itself never ends
// the request.
enum class Ending { Complete, Cancel, Finish, StayOpen };

// Global so that the lambda queued from viewDidAppear can read the parsed options without
// capturing them.
struct ProbeOptions {
  Ending ending = Ending::StayOpen;
  std::string openURL;
} probe;

class HostProbeController : public platform::ExtensionViewController {
 public:
  // Prints lines starting with "probe:" that report the bundle's greeting string, resources,
  // version and the text of each input item, so a test reading the output can see what the host
  // gave the extension.
  void viewDidAppear(bool animated) override {
    ExtensionViewController::viewDidAppear(animated);
    auto bundle = platform::Bundle::mainBundle();
    std::cout << "probe: greeting " << bundle->localizedString("PROBE_GREETING") << std::endl;
    std::cout << "probe: model " << (bundle->pathForResource("VellModel", "momd") ? "present" : "missing") << std::endl;
    std::cout << "probe: resource " << (bundle->pathForResource("probe-note", "txt") ? "present" : "missing") << std::endl;
    std::cout << "probe: version " << bundle->shortVersionString().value_or("?") << " ("
              << bundle->version().value_or("?") << ")" << std::endl;
    for (const auto& item : extensionContext()->inputItems()) {
      std::cout << "probe: item " << (item.attributedContentText ? item.attributedContentText->string() : "") << std::endl;
    }
    auto context = extensionContext();
    // Queued on the main queue so the request ends after viewDidAppear has returned; a URL is
    // opened before the request is completed or cancelled.
    platform::DispatchQueue::main()->async([context] {
      if (!probe.openURL.empty()) {
        if (auto url = platform::Url::parse(probe.openURL)) context->openURL(*url);
      }
      if (probe.ending == Ending::Complete) context->completeRequestReturningItems({});
      if (probe.ending == Ending::Cancel) {
        context->cancelRequestWithError(platform::Error::withDescription("ProbeDomain", 42, "The probe gave up."));
      }
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  platform::ClassRegistry::shared().registerClass<HostProbeController>("HostProbeController");
  platform::ExtensionHostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Reads the following argument and moves i past it; if the option is last it yields an empty
    // string.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (argument == "--complete") probe.ending = Ending::Complete;
    else if (argument == "--cancel") probe.ending = Ending::Cancel;
    else if (argument == "--finish") probe.ending = Ending::Finish;
    else if (argument == "--open") probe.openURL = next();
    else if (argument == "--deadline") options.deadlineSeconds = std::atof(next().c_str());
    else if (argument == "--text") {
      platform::ExtensionItem item;
      item.attributedContentText = platform::ui::AttributedString(next());
      options.inputItems.push_back(std::move(item));
    } else {
      std::cerr << "HostProbe: unknown option " << argument << std::endl;
      // The probe stops at the first option it does not know and never starts the host.
      return 64;
    }
  }
  if (probe.ending == Ending::Finish) {
    // The Finish ending goes through the host session after the view appears instead of through
    // the extension context.
    options.afterAppear = [](platform::ExtensionHostSession& session) { session.finish(); };
  }
  return platform::runExtensionHost(options);
}
