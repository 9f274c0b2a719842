// API classes for the tests: one property of every accessor row, a subclass with a key map of its
// own, a sibling class, and a class whose kind never decides.
#pragma once

#include "rest_client/objects/JRCRCollectionObject.h"
#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRProperties.h"

class TestChild : public JRCRObject {
  JRCR_CLASS(TestChild)

 public:
  JRCR_STRING_PROPERTY(name, setName)
  JRCR_INT64_PROPERTY(rank, setRank)
};

class TestSpecialChild : public TestChild {
  JRCR_CLASS(TestSpecialChild)
};

class TestObject : public JRCRObject {
  JRCR_CLASS(TestObject)

 public:
  JRCR_INT64_PROPERTY(count, setCount)
  JRCR_UINT64_PROPERTY(size, setSize)
  JRCR_FLOAT_PROPERTY(ratio, setRatio)
  JRCR_DOUBLE_PROPERTY(score, setScore)
  JRCR_BOOL_PROPERTY(isDone, setDone)
  JRCR_STRING_PROPERTY(title, setTitle)
  JRCR_STRING_PROPERTY(identifier, setIdentifier)
  JRCR_NUMBER_PROPERTY(version, setVersion)
  JRCR_DATETIME_PROPERTY(created, setCreated)
  JRCR_ARRAY_PROPERTY(children, setChildren)
  JRCR_ARRAY_PROPERTY(tags, setTags)
  JRCR_ARRAY_PROPERTY(stamps, setStamps)
  JRCR_ARRAY_PROPERTY(counts, setCounts)
  JRCR_ANY_PROPERTY(extra, setExtra)
  JRCR_CLASS_PROPERTY(child, setChild, TestChild)
};

class TestSubObject : public TestObject {
  JRCR_CLASS(TestSubObject)

 public:
  JRCR_STRING_PROPERTY(subtitle, setSubtitle)
};

class TestSibling : public JRCRObject {
  JRCR_CLASS(TestSibling)
};

class TestFixedKind : public JRCRObject {
  JRCR_CLASS(TestFixedKind)
};

class TestList : public JRCRCollectionObject {
  JRCR_CLASS(TestList)

 public:
  JRCR_ARRAY_PROPERTY(items, setItems)
};
