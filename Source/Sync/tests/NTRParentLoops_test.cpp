// Which nodes of an answer lie on a parent loop, and that finding out asks each node for its parent
// once, however the chains run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Source/Sync/internal/NTRParentLoops.h"

namespace {

// Node id to parent id; an empty parent id stands for none.
using Parents = std::map<std::string, std::string>;

struct Outcome {
  std::vector<std::string> onLoops;  // sorted
  std::size_t parentLookups = 0;
};

Outcome check(const Parents& parents) {
  std::vector<std::string_view> ids;
  for (const auto& [id, parent] : parents) ids.emplace_back(id);
  Outcome outcome;
  outcome.onLoops = ntr_parent_loops::nodesOnParentLoops(ids, [&](std::string_view id) -> std::optional<std::string> {
    ++outcome.parentLookups;
    const auto& parent = parents.at(std::string(id));
    if (parent.empty()) return std::nullopt;
    return parent;
  });
  std::sort(outcome.onLoops.begin(), outcome.onLoops.end());
  return outcome;
}

TEST(NTRParentLoopsTest, OnlyTheNodesOfALoopAreOnOne) {
  struct Case {
    const char* name;
    Parents parents;
    std::vector<std::string> onLoops;
  };
  const std::vector<Case> cases = {
      {"its own parent", {{"a", "a"}}, {"a"}},
      {"two that are each other's", {{"a", "b"}, {"b", "a"}}, {"a", "b"}},
      {"a tail leading into a loop", {{"tail", "a"}, {"a", "b"}, {"b", "c"}, {"c", "a"}}, {"a", "b", "c"}},
      {"a chain leaving the set", {{"a", "b"}, {"b", "note"}}, {}},
      {"a chain ending without a parent", {{"a", "b"}, {"b", ""}}, {}},
      {"two chains sharing a root", {{"a", "root"}, {"b", "root"}, {"c", "a"}, {"root", ""}}, {}},
      {"a loop beside a plain chain", {{"x", "y"}, {"y", "x"}, {"p", "q"}, {"q", ""}}, {"x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.parents).onLoops, c.onLoops);
  }
}

// A long chain (item i's parent is item i-1) and a long loop are each walked once: the parent of
// each node is asked for once, not once for every node below it.
TEST(NTRParentLoopsTest, EachNodesParentIsAskedForOnceHoweverLongTheChains) {
  constexpr int kCount = 10000;
  auto name = [](int i) {
    char text[16];
    std::snprintf(text, sizeof text, "n%05d", i);
    return std::string(text);
  };
  Parents chain, loop;
  for (int i = 0; i < kCount; ++i) {
    chain[name(i)] = i == 0 ? "note" : name(i - 1);
    loop[name(i)] = name((i + 1) % kCount);
  }
  const auto chained = check(chain);
  EXPECT_TRUE(chained.onLoops.empty());
  EXPECT_EQ(chained.parentLookups, static_cast<std::size_t>(kCount));
  const auto looped = check(loop);
  EXPECT_EQ(looped.onLoops.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(looped.parentLookups, static_cast<std::size_t>(kCount));
}

}  // namespace
