#include "Source/Sync/internal/NTRParentLoops.h"

#include <cstddef>
#include <unordered_map>

namespace ntr_parent_loops {

std::vector<std::string> nodesOnParentLoops(const std::vector<std::string_view>& ids, const ParentOf& parentOf) {
  // Unseen: not walked yet. OnPath: on the walk under way, at `position` in it. Done: its chain's
  // outcome is known (it is on a loop or not), so a walk that reaches it stops there.
  enum class Mark { Unseen, OnPath, Done };
  struct State {
    Mark mark = Mark::Unseen;
    std::size_t position = 0;
  };
  std::unordered_map<std::string_view, State> states;
  states.reserve(ids.size());
  for (auto id : ids) states.emplace(id, State{});

  std::vector<std::string> onLoops;
  std::vector<std::string_view> path;
  for (auto start : ids) {
    if (states.at(start).mark != Mark::Unseen) continue;
    path.clear();
    std::string_view current = start;
    while (true) {
      auto& state = states.at(current);
      state = {Mark::OnPath, path.size()};
      path.push_back(current);
      const auto parent = parentOf(current);
      if (!parent) break;
      const auto next = states.find(std::string_view(*parent));
      if (next == states.end() || next->second.mark == Mark::Done) break;
      if (next->second.mark == Mark::OnPath) {
        // The walk came back to a node of its own path: from there on, the path is a loop.
        for (std::size_t i = next->second.position; i < path.size(); ++i) onLoops.emplace_back(path[i]);
        break;
      }
      current = next->first;  // the view of the set's own id, valid beyond this turn
    }
    for (auto walked : path) states.at(walked).mark = Mark::Done;
  }
  return onLoops;
}

}  // namespace ntr_parent_loops
