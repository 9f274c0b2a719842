// The nodes of a set whose parent chain, followed through the set's own nodes, comes back to them
// (a node that is its own parent, or a loop through others). A node whose chain only leads into a
// loop, or leaves the set, is not on one.
//
// Each node's parent is asked for once, and each node is walked over once: a chain's outcome is
// remembered for every node on it, so a long chain costs what as many separate nodes cost.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ntr_parent_loops {

// The parent id of a node of the set; nothing for a node without one.
using ParentOf = std::function<std::optional<std::string>(std::string_view id)>;

// The ids of `ids` that lie on a loop, in no particular order. `ids` are the set's distinct ids;
// the views must stay valid for the call.
std::vector<std::string> nodesOnParentLoops(const std::vector<std::string_view>& ids, const ParentOf& parentOf);

}  // namespace ntr_parent_loops
