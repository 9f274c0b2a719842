// Messages are read, parsed and described on threads that still run while the program exits (an
// event-log upload answered then): the values and descriptors they share live for the whole process
// (see exit_test_support.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "ProtocolBuffers2/PBClass.h"
#include "ProtocolBuffers2/PBEnumDescriptor.h"
#include "descriptor.pb.h"
#include "platform/base/tests/exit_test_support.h"
#include "tessic_descriptor.pb.h"
#include "test_messages.pb.h"

namespace {

using platform::test_support::UseAfterStaticsCase;

// A message whose string field is set to the empty string, written and parsed again.
void parseAnEmptyString() {
  auto written = PBTTestAllTypes_Child::message();
  written->setS("");
  std::optional<platform::Error> error;
  auto parsed = PBTTestAllTypes_Child::parseFromData(written->data(), error);
  if (!parsed || !parsed->hasS()) std::_Exit(3);
}

const UseAfterStaticsCase kMessageValueCases[] = {
    {"the empty string a parse hands out", parseAnEmptyString},
    {"an enumeration's descriptor",
     [] { (void)PBTColourEnumDescriptor::enumDescriptor()->textFormatNameForEnumValue(-2); }},
    {"a file's extension registry",
     [] { (void)PBTessicDescriptorRoot::extensionRegistry()->getExtension(PBFileOptions::descriptor().get(), 1002); }},
    {"the classes found by name", [] { (void)PBClassNamed("PBTTestAllTypes"); }},
    {"the empty enumeration's descriptor", [] { (void)PBGeneratedEnumDescriptor::enumDescriptor()->name(); }},
};

TEST(PBProcessObjectsAtExit, MessagesAreReadAndParsedSafelyWhileTheProgramExits) {
  for (const auto& useCase : kMessageValueCases) platform::test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
