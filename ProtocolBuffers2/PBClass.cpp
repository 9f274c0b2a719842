#include "ProtocolBuffers2/PBClass.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/base/assert.h"

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, const PBClass*, std::less<>> classes;
};

// Made on first use, so registrations from any file's static initialisers find it ready. Never
// destroyed: messages are parsed on any thread, also while the program exits.
Registry& registry() {
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

void PBRegisterClass(const PBClass& cls) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const auto [it, inserted] = r.classes.emplace(cls.name, &cls);
  PLATFORM_ASSERT(inserted || it->second == &cls, std::string("Class registered twice: ") + cls.name);
}

const PBClass* PBClassNamed(std::string_view name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const auto it = r.classes.find(name);
  return it == r.classes.end() ? nullptr : it->second;
}
