// Colour groups: names, shared instances, the cache by id, making groups and reading tones.
#include "uikit/Core/KRVColorGroup.h"

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "uikit/Core/KRVColorTables.h"

using platform::ui::Color;

namespace {

// Position in this array is the group id 0-21, in the same order as the tone table in
// KRVColorTonesOfGroup, so name(), idOfName and the shared-group ids all depend on this order
// staying in step with that table.
constexpr std::array<const char*, 22> kGroupNames = {
    "zantorBlue", "zantorRed", "zantorGreen", "zantorYellow", "pink",  "purple", "deepPurple", "indigo",
    "lightBlue",  "cyan",      "teal",        "lightGreen",   "lime",  "yellow", "orange",     "deepOrange",
    "brown",      "blueGrey",  "grey",        "white",        "black", "clear"};

// Index of "grey" in kGroupNames; make() returns this group, and colorWithTone gives it black and
// white accents because its table has only ten tones.
constexpr KRVColorGroupID kGreyID = 18;
// Index of "black"; the generated id 22 has no table of its own and is made from this one instead.
constexpr KRVColorGroupID kBlackID = 20;

// Exact, case-sensitive match against kGroupNames; an unknown name gives nothing.
std::optional<KRVColorGroupID> idOfName(std::string_view name) {
  // Built once, on the first call; the string_view keys point at string literals, which live for
  // the whole program.
  static const std::map<std::string_view, KRVColorGroupID> kByName = [] {
    std::map<std::string_view, KRVColorGroupID> map;
    for (std::size_t i = 0; i < kGroupNames.size(); ++i) map.emplace(kGroupNames[i], static_cast<KRVColorGroupID>(i));
    return map;
  }();
  auto it = kByName.find(name);
  if (it == kByName.end()) return std::nullopt;
  return it->second;
}

// Groups by id, at most kLimit of them; the oldest entry goes first. Two threads that miss at once
// may each make a group; the later store wins.
class GroupCache {
 public:
  static constexpr std::size_t kLimit = 16;

  // Returns a copy of the shared_ptr, so a caller's group stays alive even after store() evicts
  // it.
  std::shared_ptr<const KRVColorGroup> find(KRVColorGroupID id) {
    std::lock_guard lock(mutex_);
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second;
  }

  void store(KRVColorGroupID id, std::shared_ptr<const KRVColorGroup> group) {
    std::lock_guard lock(mutex_);
    // insert_or_assign reports a new key only the first time an id is stored, so replacing a group
    // keeps the id's place in order_. An id's age therefore counts from its first store, not its
    // latest.
    if (groups_.insert_or_assign(id, std::move(group)).second) order_.push_back(id);
    // With 16 ids held, storing a 17th new id makes order_ 17 long, and one pass erases the id
    // stored first.
    while (order_.size() > kLimit) {
      groups_.erase(order_.front());
      order_.pop_front();
    }
  }

 private:
  std::mutex mutex_;
  std::map<KRVColorGroupID, std::shared_ptr<const KRVColorGroup>> groups_;
  std::deque<KRVColorGroupID> order_;
};

// Function-local static, made on first use, so other files' static initialisers can reach the
// cache safely.
GroupCache& groupCache() {
  static GroupCache cache;
  return cache;
}

}  // namespace

// The members are initialised in their declared order, so ownedTones_ is filled after tones_. The
// span is then re-pointed at the owned copy, because the vector is never changed afterwards.
KRVColorGroup::KRVColorGroup(KRVColorGroupID groupID, std::span<const KRVColorRGBA> tones,
                             std::vector<KRVColorRGBA> owned)
    : tones_(tones), numTones_(tones.size()), groupID_(groupID), ownedTones_(std::move(owned)) {
  if (!ownedTones_.empty()) {
    tones_ = ownedTones_;
    numTones_ = ownedTones_.size();
  }
  // Both init steps read groupID_ and the tones, so they must run after the span is settled.
  initBodyTextColors();
  initButtonColors();
}

// Not cached: each call makes a new grey group.
std::shared_ptr<const KRVColorGroup> KRVColorGroup::make() { return makeWithPredefinedColorGroupID(kGreyID); }

std::shared_ptr<const KRVColorGroup> KRVColorGroup::makeWithPredefinedColorGroupID(KRVColorGroupID groupID) {
  // A generated id maps to the black group, so asking for id 22 never yields a generated group.
  if (groupID == kKRVColorGroupGeneratedID) groupID = kBlackID;
  auto tones = KRVColorTonesOfGroup(groupID);
  // An empty span marks an id outside 0-21.
  if (tones.empty()) return nullptr;
  return std::make_shared<const KRVColorGroup>(groupID, tones);
}

std::shared_ptr<const KRVColorGroup> KRVColorGroup::makeWithName(std::string_view name) {
  auto id = idOfName(name);
  return id ? makeWithPredefinedColorGroupID(*id) : nullptr;
}

std::shared_ptr<const KRVColorGroup> KRVColorGroup::makeWithTargetColor(const Color& color, bool checkStandardGroups) {
  if (checkStandardGroups) {
    // Goes through the cache for all 22 ids, but only 16 are kept, so a full scan that finds no
    // match evicts the ids it visited first. The match is exact equality of tone 5.
    for (KRVColorGroupID id = 0; id < static_cast<KRVColorGroupID>(kGroupNames.size()); ++id) {
      auto group = colorGroupWithID(id);
      if (group && group->regularColor() == color) return group;
    }
  }
  // Every platform colour has an HSB form, so every tone can be made.
  std::vector<KRVColorRGBA> tones;
  tones.reserve(14);
  for (int tone = 0; tone < 14; ++tone) {
    auto made = tone < 10 ? KRVTintFromTargetColor(color, tone) : KRVAccentFromTargetColor(color, tone);
    // If any one tone cannot be made, the whole group fails rather than coming out partial.
    if (!made) return nullptr;
    tones.push_back({made->red, made->green, made->blue, made->alpha});
  }
  // An empty span plus the owned copy: the constructor re-points tones_ at the copy.
  return std::make_shared<const KRVColorGroup>(kKRVColorGroupGeneratedID, std::span<const KRVColorRGBA>(),
                                               std::move(tones));
}

std::shared_ptr<const KRVColorGroup> KRVColorGroup::colorGroupWithID(KRVColorGroupID groupID) {
  // The lookup and the make are separate locked steps. A nullptr is never stored, so a bad id is
  // made and rejected again on each call.
  if (auto cached = groupCache().find(groupID)) return cached;
  auto group = makeWithPredefinedColorGroupID(groupID);
  if (group) groupCache().store(groupID, group);
  return group;
}

// Not cached: each call makes a new group.
std::shared_ptr<const KRVColorGroup> KRVColorGroup::colorGroupWithName(std::string_view name) {
  return makeWithName(name);
}

std::shared_ptr<const KRVColorGroup> KRVColorGroup::colorGroupFromTargetColor(const Color& color) {
  return colorGroupFromTargetColor(color, true);
}

std::shared_ptr<const KRVColorGroup> KRVColorGroup::colorGroupFromTargetColor(const Color& color,
                                                                              bool checkStandardGroups) {
  return makeWithTargetColor(color, checkStandardGroups);
}

// Each function keeps its own static, made on the first call. This is separate from the id cache,
// so greyColors() and colorGroupWithID(18) are different instances that still compare equal by id.
#define KRV_SHARED_GROUP(function, id)                                                         \
  std::shared_ptr<const KRVColorGroup> KRVColorGroup::function() {                             \
    static const std::shared_ptr<const KRVColorGroup> shared = makeWithPredefinedColorGroupID(id); \
    return shared;                                                                             \
  }
// The literal ids must match the positions in kGroupNames.
KRV_SHARED_GROUP(whiteColors, 19)
KRV_SHARED_GROUP(greyColors, 18)
KRV_SHARED_GROUP(zantorBlueColors, 0)
KRV_SHARED_GROUP(zantorRedColors, 1)
KRV_SHARED_GROUP(zantorGreenColors, 2)
KRV_SHARED_GROUP(zantorYellowColors, 3)
KRV_SHARED_GROUP(clearColors, 21)
#undef KRV_SHARED_GROUP

std::optional<Color> KRVColorGroup::colorWithTone(std::int64_t tone) const {
  // Ids outside 0-13 are rejected here, so the tone is never negative when it is cast below.
  if (!colorToneIsTint(tone) && !colorToneIsAccent(tone)) return std::nullopt;
  if (groupID_ == kGreyID && colorToneIsAccent(tone)) return tone <= 11 ? Color::black() : Color::white(1);
  // Brown, blue grey and grey have ten tones, so their accents stop here; grey's accents were
  // already answered by the line above.
  if (static_cast<std::uint64_t>(tone) >= numTones_) return std::nullopt;
  return colorWithRGBA(tones_[static_cast<std::size_t>(tone)]);
}

std::optional<std::string> KRVColorGroup::name() const {
  // The generated id 22 lies outside the names array, so generated groups have no name.
  if (groupID_ < 0 || groupID_ >= static_cast<KRVColorGroupID>(kGroupNames.size())) return std::nullopt;
  return std::string(kGroupNames[static_cast<std::size_t>(groupID_)]);
}

std::string KRVColorGroup::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<KRVColorGroup: ") + address + "> " + name().value_or("(null)");
}

void KRVColorGroup::registerArchivableClass() {
  static std::once_flag once;
  // call_once makes registration happen once, even when several threads call at the same time.
  std::call_once(once, [] {
    platform::registerArchivableClass<KRVColorGroup>(
        "KRVColorGroup", [](const KRVColorGroup& group, platform::KeyedEncoder& coder) { group.encodeWithCoder(coder); },
        [](platform::KeyedDecoder& coder) -> std::shared_ptr<KRVColorGroup> {
          return std::const_pointer_cast<KRVColorGroup>(makeWithCoder(coder));
        });
  });
}

// Only the id is archived, so a generated group writes 22 and decodes as the black group.
void KRVColorGroup::encodeWithCoder(platform::KeyedEncoder& coder) const { coder.encodeInt64(groupID_, kKRVColorGroupIDKey); }

std::shared_ptr<const KRVColorGroup> KRVColorGroup::makeWithCoder(platform::KeyedDecoder& coder) {
  // A missing key gives the grey group; a key whose value cannot be decoded as an int64 gives
  // nullptr.
  if (!coder.containsValueForKey(kKRVColorGroupIDKey)) return make();
  auto id = coder.decodeInt64ForKey(kKRVColorGroupIDKey);
  if (!id) return nullptr;
  return makeWithPredefinedColorGroupID(*id);
}
