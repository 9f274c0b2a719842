// The notes API's wire objects: the JSON bodies of the "notes/v1" interface (the up-sync request, the
// down-sync answer, nodes, media, labels, settings, users). Each class is a direct subclass of
// JRCRObject that declares only fields; it holds nothing outside its JSON dictionary. The classes and
// their fields come from one table, JRCRNotesWireTable.h.
//
// Threads and ownership: as JRCRObject (one thread at a time; held by std::shared_ptr).
#pragma once

#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRProperties.h"

// Every class first, so that fields may name classes declared further down.
#define NOTES_CLASS(Name) class Name;
#define NOTES_STRING(name, setter)
#define NOTES_STRING_KEY(name, setter, key)
#define NOTES_NUMBER(name, setter)
#define NOTES_NUMBER_KEY(name, setter, key)
#define NOTES_DATETIME(name, setter)
#define NOTES_OBJECT(name, setter, Class)
#define NOTES_ARRAY(name, setter, elementClass)
#define NOTES_END(Name)
#include "Source/Service/Notes/JRCRNotesWireTable.h"
#include "Source/Service/Notes/internal/JRCRNotesWireTableDone.h"

// Then each class with its typed accessors.
#define NOTES_CLASS(Name)         \
  class Name : public JRCRObject { \
    JRCR_CLASS(Name)              \
   public:
#define NOTES_STRING(name, setter) JRCR_STRING_PROPERTY(name, setter)
#define NOTES_STRING_KEY(name, setter, key) JRCR_STRING_PROPERTY(name, setter)
#define NOTES_NUMBER(name, setter) JRCR_NUMBER_PROPERTY(name, setter)
#define NOTES_NUMBER_KEY(name, setter, key) JRCR_NUMBER_PROPERTY(name, setter)
#define NOTES_DATETIME(name, setter) JRCR_DATETIME_PROPERTY(name, setter)
#define NOTES_OBJECT(name, setter, Class) JRCR_CLASS_PROPERTY(name, setter, Class)
#define NOTES_ARRAY(name, setter, elementClass) JRCR_ARRAY_PROPERTY(name, setter)
#define NOTES_END(Name) \
  }                     \
  ;
#include "Source/Service/Notes/JRCRNotesWireTable.h"
#include "Source/Service/Notes/internal/JRCRNotesWireTableDone.h"

// The kinds the client writes itself.
inline constexpr const char* kJRCRNotesKindNode = "notes#node";
inline constexpr const char* kJRCRNotesKindBlob = "notes#blob";
inline constexpr const char* kJRCRNotesKindTimestamp = "notes#timestamp";
inline constexpr const char* kJRCRNotesKindInsertMedia = "notes#insertMedia";
inline constexpr const char* kJRCRNotesKindDownSync = "notes#downSync";
inline constexpr const char* kJRCRNotesKindUpSync = "notes#upSync";

// The elements of an array field that are objects of class T, in order; others are skipped.
template <class T>
std::vector<std::shared_ptr<T>> JRCRNotesElements(const JRCRPropertyValue<std::shared_ptr<JRCRArray>>& array) {
  std::vector<std::shared_ptr<T>> elements;
  if (!array) return elements;
  elements.reserve(array.value()->size());
  for (const auto& element : *array.value())
    if (auto object = element.objectAs<T>()) elements.push_back(std::move(object));
  return elements;
}

// The strings of an array field, in order; other elements are skipped. Nothing when absent.
std::optional<std::vector<std::string>> JRCRNotesStrings(const JRCRPropertyValue<std::shared_ptr<JRCRArray>>& array);

// A boolean field's JSON member as it is stored: true for a true boolean, a non-zero number or the
// string "true"; false for anything else, absence included.
bool JRCRNotesBoolean(const JRCRObject& object, std::string_view member);
