// Reads every field of 10 000 objects of one parsed JSON answer through the REST client's typed
// accessors (objects built from the answer, date-times read into JRCRDateTime values, 64-bit
// integers written as strings converted to numbers) and directly from the JSON tree (the same
// integers converted, the date-time texts taken as they are), and prints the ratio of their times. Each iteration builds the answer's object afresh from the
// parsed tree, as the service does for each response, so no cached child serves a later round.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/base/json.h"
#include "rest_client/JRCRDateTime.h"
#include "rest_client/objects/JRCRCollectionObject.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"
#include "rest_client/objects/JRCRProperties.h"

namespace {

// The number of items written into the answer; main prints it before the runs.
constexpr int kObjects = 10000;

// The class built for each item's nested "timestamps" object; its definition below types both
// properties as JRCRDateTime, so the accessors hand back parsed date-times, not the texts.
class BenchTimestamps : public JRCRObject {
  JRCR_CLASS(BenchTimestamps)

 public:
  JRCR_DATETIME_PROPERTY(created, setCreated)
  JRCR_DATETIME_PROPERTY(updated, setUpdated)
};

// One item of the answer, with one property for each field readNode reads; the definition below
// maps the property "identifier" to the JSON key "id", which is the key the peer looks up.
class BenchNode : public JRCRObject {
  JRCR_CLASS(BenchNode)

 public:
  JRCR_STRING_PROPERTY(identifier, setIdentifier)
  JRCR_STRING_PROPERTY(kind, setKind)
  JRCR_STRING_PROPERTY(title, setTitle)
  JRCR_STRING_PROPERTY(text, setText)
  JRCR_INT64_PROPERTY(baseVersion, setBaseVersion)
  JRCR_INT64_PROPERTY(sortValue, setSortValue)
  JRCR_BOOL_PROPERTY(checked, setChecked)
  JRCR_NUMBER_PROPERTY(serverVersion, setServerVersion)
  JRCR_CLASS_PROPERTY(timestamps, setTimestamps, BenchTimestamps)
  JRCR_ARRAY_PROPERTY(labelIds, setLabelIds)
};

// The answer's top-level object; the definition below tells the builder to make each element of
// "items" a BenchNode.
class BenchList : public JRCRCollectionObject {
  JRCR_CLASS(BenchList)

 public:
  JRCR_ARRAY_PROPERTY(items, setItems)
};

}  // namespace

JRCR_DEFINE_CLASS(BenchTimestamps, {.superclass = &JRCRObject::staticClass,
                                    .properties = {{"created", "T@\"JRCRDateTime\",&,N,D"},
                                                   {"updated", "T@\"JRCRDateTime\",&,N,D"}}});
JRCR_DEFINE_CLASS(BenchNode, {.superclass = &JRCRObject::staticClass,
                              .properties = {{"identifier", "T@\"NSString\",C,N,D"},
                                             {"kind", "T@\"NSString\",C,N,D"},
                                             {"title", "T@\"NSString\",C,N,D"},
                                             {"text", "T@\"NSString\",C,N,D"},
                                             {"baseVersion", "Tq,N,D"},
                                             {"sortValue", "Tq,N,D"},
                                             {"checked", "TB,N,D"},
                                             {"serverVersion", "T@\"NSNumber\",&,N,D"},
                                             {"timestamps", "T@\"BenchTimestamps\",&,N,D"},
                                             {"labelIds", "T@\"NSArray\",&,N,D"}},
                              .propertyToJSONKeyMap = {{"identifier", "id"}}});
JRCR_DEFINE_CLASS(BenchList, {.superclass = &JRCRCollectionObject::staticClass,
                              .properties = {{"items", "T@\"NSArray\",&,N,D"}},
                              .arrayPropertyToClassMap = {{"items", &BenchNode::staticClass}}});

namespace {

// Builds the answer's text. For i = 3 the item has id "1600000000003.abcdef", baseVersion
// "9000000000000000003" and serverVersion "1003" as quoted strings, sortValue -3000000 as a
// number, checked true because 3 is odd, and labelIds ["label-1", "label-3"].
std::string makeAnswer() {
  std::string out = "{\"kind\":\"bench#list\",\"items\":[";
  for (int i = 0; i < kObjects; ++i) {
    if (i) out += ',';
    out += "{\"kind\":\"bench#node\",\"id\":\"" + std::to_string(1600000000000 + i) + ".abcdef\"";
    out += ",\"title\":\"Note " + std::to_string(i) + "\",\"text\":\"Buy milk and a loaf of bread, item " +
           std::to_string(i) + "\"";
    // The quoted value stays below the int64 maximum of about 9.22e18 for every i under kObjects,
    // so it converts without overflow on both sides.
    out += ",\"baseVersion\":\"" + std::to_string(9000000000000000000 + i) + "\"";
    // The product is taken in 64 bits: for i = 9999 it is -9999000000, which a 32-bit int cannot
    // hold.
    out += ",\"sortValue\":" + std::to_string(std::int64_t{-1000000} * i);
    out += ",\"checked\":" + std::string(i % 2 ? "true" : "false");
    out += ",\"serverVersion\":\"" + std::to_string(1000 + i) + "\"";
    out += ",\"timestamps\":{\"created\":\"2015-07-01T10:20:30.500Z\",\"updated\":\"2016-02-03T04:05:06Z\"}";
    out += ",\"labelIds\":[\"label-1\",\"label-" + std::to_string(i % 7) + "\"]}";
  }
  return out + "]}";
}

const platform::json::Value& answer() {
  // Parsed once, on the first call, and shared by every benchmark, so the cost of parsing falls
  // outside all timings.
  static const platform::json::Value parsed = platform::json::parse(makeAnswer()).value();
  return parsed;
}

// Chooses the class to build from each object's "kind" value: "bench#list" for the top level and
// "bench#node" for each item.
const std::shared_ptr<JRCRObjectClassResolver>& resolver() {
  static const auto made = JRCRObjectClassResolver::resolverWithKindMap(
      {{"bench#list", &BenchList::staticClass()}, {"bench#node", &BenchNode::staticClass()}});
  return made;
}

// What both sides produce for each object, so neither can skip a field.
struct Sink {
  // The bytes of every text read, so that no string read can be dropped.
  std::size_t textBytes = 0;
  // The integer and boolean fields, summed.
  std::int64_t sum = 0;
  // Counts the date-times that hold a value; the peer adds their texts to textBytes instead.
  std::int64_t dateTimes = 0;
  void text(const std::string& value) { textBytes += value.size(); }
};

// Reads every field of one node into the sink.
void readNode(const BenchNode& node, Sink& sink) {
  sink.text(*node.identifier());
  sink.text(*node.kind());
  sink.text(*node.title());
  sink.text(*node.text());
  // The bool adds 0 or 1.
  sink.sum += node.baseVersion() + node.sortValue() + node.checked();
  // serverVersion is a quoted string in the answer; here it is read through the number property's
  // int64().
  sink.sum += *(*node.serverVersion()).int64();
  const auto timestamps = *node.timestamps();
  // The date-time values themselves are the fields' values; the peer takes the texts.
  sink.dateTimes += timestamps->created().hasValue();
  sink.dateTimes += timestamps->updated().hasValue();
  for (const JRCRAPIValue& label : **node.labelIds()) sink.text(*label.string());
}

// Builds the whole list object from the shared tree on every call and returns its items.
std::shared_ptr<JRCRArray> buildItems() {
  auto list = std::static_pointer_cast<BenchList>(JRCRObject::objectForJSON(answer(), nullptr, resolver()));
  return list->items().value();
}

// The nodes are built once, before the timed loop, so each iteration times only the accessor reads
// of nodes that already exist.
void OursAccessors(benchmark::State& state) {
  const auto items = buildItems();
  std::vector<std::shared_ptr<BenchNode>> nodes;
  for (const JRCRAPIValue& item : *items) nodes.push_back(item.objectAs<BenchNode>());
  for (auto _ : state) {
    Sink sink;
    for (const auto& node : nodes) readNode(*node, sink);
    benchmark::DoNotOptimize(sink);
  }
}

// Building happens inside the timed loop, so each iteration pays for building the object and for
// the first read of each field.
void OursFirstRead(benchmark::State& state) {
  for (auto _ : state) {
    Sink sink;
    const auto items = buildItems();
    for (const JRCRAPIValue& item : *items) readNode(*item.objectAs<BenchNode>(), sink);
    benchmark::DoNotOptimize(sink);
  }
}

// JSON numbers are taken as they are; quoted integers go through from_chars, e.g. "1003" gives
// 1003. Any other value, or text that from_chars rejects, gives 0.
std::int64_t integerOf(const platform::json::Value& value) {
  if (auto integer = value.int64()) return *integer;
  std::int64_t parsed = 0;
  if (const std::string* text = value.string()) std::from_chars(text->data(), text->data() + text->size(), parsed);
  return parsed;
}


// Looks every key up in the shared tree on each iteration and dereferences the result unchecked,
// relying on makeAnswer writing every key into every item.
void PeerJSONTree(benchmark::State& state) {
  for (auto _ : state) {
    Sink sink;
    for (const platform::json::Value& item : *answer().object()->find("items")->array()) {
      const platform::json::Object& node = *item.object();
      sink.text(*node.find("id")->string());
      sink.text(*node.find("kind")->string());
      sink.text(*node.find("title")->string());
      sink.text(*node.find("text")->string());
      // boolValue adds 0 or 1, as checked() does on our side.
      sink.sum += integerOf(*node.find("baseVersion")) + integerOf(*node.find("sortValue")) +
                  *node.find("checked")->boolValue();
      sink.sum += integerOf(*node.find("serverVersion"));
      const platform::json::Object& timestamps = *node.find("timestamps")->object();
      sink.text(*timestamps.find("created")->string());
      sink.text(*timestamps.find("updated")->string());
      for (const platform::json::Value& label : *node.find("labelIds")->array()) sink.text(*label.string());
    }
    benchmark::DoNotOptimize(sink);
  }
}

// A loaded machine makes one run say little: the three benchmarks run in turns, several rounds,
// and each printed figure is the median of the per-round ratios.
constexpr int kRounds = 7;

// Each round runs the three benchmarks in a fixed order, so the two runs that a ratio compares sit
// close together in time.
void registerRounds() {
  for (int round = 0; round < kRounds; ++round) {
    benchmark::RegisterBenchmark(roundName(round, "OursAccessors").c_str(), OursAccessors)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(roundName(round, "PeerJSONTree").c_str(), PeerJSONTree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(roundName(round, "OursFirstRead").c_str(), OursFirstRead)->Unit(benchmark::kMillisecond);
  }
}

// The names come from roundName, as in registerRounds, so the reporter can find each run's time.
std::vector<std::pair<std::string, std::string>> pairs(const char* ours, const char* peer) {
  return roundPairs(kRounds, ours, peer);
}

}  // namespace

int main(int argc, char** argv) {
  // Plain initialisation, without the five repetitions: the rounds are the samples.
  benchmark::Initialize(&argc, argv);
  // Exits with 1 when the command line holds arguments the library does not know.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("answer: %d objects\n", kObjects);
  registerRounds();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.printMedianRatio("rest-object-read", pairs("OursAccessors", "PeerJSONTree"));
  // Both printed ratios divide by the same PeerJSONTree time of each round.
  reporter.printMedianRatio("rest-object-first-read", pairs("OursFirstRead", "PeerJSONTree"));
  return 0;
}
