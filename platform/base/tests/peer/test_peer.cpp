// The second process of the tests that share files between processes.
//
//   test_peer defaults-set <suite> <key> <text>     stores a string in the suite
//   test_peer defaults-get <suite> <key>            prints the string, or "(absent)"
//   test_peer defaults-fill <suite> <prefix> <n>    stores <prefix>0 .. <prefix>n-1 as integers
//   test_peer vendor-id <container>                 prints the container's vendor identifier
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/user_defaults.h"
#include "platform/base/vendor_identifier.h"

int main(int argc, char** argv) {
  using namespace platform;
  if (argc < 3) return 2;
  const std::string command = argv[1];
  if (command == "vendor-id") {
    auto identifier = vendorIdentifierInContainer(argv[2]);
    if (!identifier) return 1;
    std::printf("%s\n", identifier->c_str());
    return 0;
  }
  auto defaults = UserDefaults::makeWithSuiteName(argv[2]);
  if (!defaults) return 1;
  if (command == "defaults-set" && argc == 5) return defaults->setObject(PropertyList(argv[4]), argv[3]) ? 0 : 1;
  if (command == "defaults-get" && argc == 4) {
    auto value = defaults->stringForKey(argv[3]);
    std::printf("%s\n", value ? value->c_str() : "(absent)");
    return 0;
  }
  if (command == "defaults-fill" && argc == 5) {
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i)
      if (!defaults->setInteger(i, std::string(argv[3]) + std::to_string(i))) return 1;
    return 0;
  }
  return 2;
}
