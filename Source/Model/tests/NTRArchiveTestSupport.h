// Helpers for tests of keyed archives that another process wrote: the values of the archived
// objects of one class, and an archive with a class renamed (to forge what a writer of another
// version, or a hostile one, could leave behind).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/keyed_archive.h"
#include "platform/base/property_list.h"

namespace ntr_test {

// The "$objects" table of an archive.
inline platform::PropertyList::Array& archiveObjects(platform::PropertyList& archive) {
  return *archive.asDictionary()->find("$objects")->second.asArray();
}

// The keyed values of every archived object whose class is `className`, in table order.
inline std::vector<platform::PropertyList::Dictionary> archivedObjectsOfClass(const platform::Bytes& data,
                                                                             const std::string& className) {
  std::vector<platform::PropertyList::Dictionary> found;
  auto archive = platform::readPropertyList(data);
  EXPECT_TRUE(archive);
  if (!archive) return found;
  auto& objects = archiveObjects(*archive);
  for (const auto& object : objects) {
    const auto* values = object.asDictionary();
    const auto* classRef = object.find("$class");
    if (!values || !classRef || !classRef->asUid()) continue;
    const auto* name = objects.at(classRef->asUid()->value).find("$classname");
    if (name && name->asString() && *name->asString() == className) found.push_back(*values);
  }
  return found;
}

// The archive with every class named `from` named `to` instead.
inline platform::Bytes renamingClass(const platform::Bytes& data, const std::string& from, const std::string& to) {
  auto archive = platform::readPropertyList(data);
  EXPECT_TRUE(archive);
  for (auto& object : archiveObjects(*archive)) {
    auto* values = object.asDictionary();
    if (!values) continue;
    if (auto it = values->find("$classname"); it != values->end() && it->second == platform::PropertyList(from))
      it->second = platform::PropertyList(to);
    if (auto it = values->find("$classes"); it != values->end())
      for (auto& name : *it->second.asArray())
        if (name == platform::PropertyList(from)) name = platform::PropertyList(to);
  }
  return *platform::writePropertyList(*archive, platform::PropertyListFormat::Binary);
}

}  // namespace ntr_test
