/*
 * Registers the runtime descriptions of the test API classes. Each JRCR_DEFINE_CLASS names a
 * superclass and lists property attribute strings in the Objective-C property encoding: T is the
 * type, C copy, & retain, N nonatomic, D dynamic, and G a custom getter. Some classes add JSON key
 * renames, element classes for array properties, or a class for additional properties. Subclasses
 * point at their parent's staticClass, so TestSubObject builds on TestObject's table and
 * TestSpecialChild on TestChild's.
 */
#include "rest_client/tests/JRCRTestClasses.h"

JRCR_DEFINE_CLASS(TestChild, {.superclass = &JRCRObject::staticClass,
                              .properties = {{"name", "T@\"NSString\",C,N,D"}, {"rank", "Tq,N,D"}}});

JRCR_DEFINE_CLASS(TestSpecialChild, {.superclass = &TestChild::staticClass});

// The getter attribute GisDone matches the isDone accessor declared for done. local has no D
// attribute. small ("Ti", int) has no declared accessor. The array class map has an entry under
// the JSON key "kids" (TestChild) and another under the property name "children"
// (TestSpecialChild), and children is renamed to "kids". Lookup can therefore pick either class,
// depending on which name it uses. Keys not in the table are decoded as TestChild.
JRCR_DEFINE_CLASS(TestObject,
                  {.superclass = &JRCRObject::staticClass,
                   .properties = {{"count", "Tq,N,D"},
                                  {"size", "TQ,N,D"},
                                  {"ratio", "Tf,N,D"},
                                  {"score", "Td,N,D"},
                                  {"done", "TB,N,GisDone,D"},
                                  {"title", "T@\"NSString\",C,N,D"},
                                  {"identifier", "T@\"NSString\",C,N,D"},
                                  {"version", "T@\"NSNumber\",&,N,D"},
                                  {"created", "T@\"JRCRDateTime\",&,N,D"},
                                  {"children", "T@\"NSArray\",&,N,D"},
                                  {"tags", "T@\"NSArray\",&,N,D"},
                                  {"stamps", "T@\"NSArray\",&,N,D"},
                                  {"counts", "T@\"NSArray\",&,N,D"},
                                  {"extra", "T@,&,N,D"},
                                  {"child", "T@\"TestChild\",&,N,D"},
                                  {"local", "T@\"NSString\",C,N"},
                                  {"small", "Ti,N,D"},
                                  {"stranger", "T@\"NoSuchClass\",&,N,D"}},
                   .propertyToJSONKeyMap = {{"identifier", "id"}, {"children", "kids"}},
                   .arrayPropertyToClassMap = {{"kids", &TestChild::staticClass},
                                               {"children", &TestSpecialChild::staticClass},
                                               {"stamps", &JRCRDateTimeClass},
                                               {"counts", &JRCRNumberClass}},
                   .classForAdditionalProperties = &TestChild::staticClass});

// Only subtitle is new here. Its own map sends title to "headline", alongside the renames
// TestObject declares.
JRCR_DEFINE_CLASS(TestSubObject, {.superclass = &TestObject::staticClass,
                                  .properties = {{"subtitle", "T@\"NSString\",C,N,D"}},
                                  .propertyToJSONKeyMap = {{"title", "headline"}}});

JRCR_DEFINE_CLASS(TestSibling, {.superclass = &JRCRObject::staticClass});

JRCR_DEFINE_CLASS(TestFixedKind, {.superclass = &JRCRObject::staticClass, .isKindValidForClassRegistry = false});

// A collection subclass whose items elements are described as TestChild.
JRCR_DEFINE_CLASS(TestList, {.superclass = &JRCRCollectionObject::staticClass,
                             .properties = {{"items", "T@\"NSArray\",&,N,D"}},
                             .arrayPropertyToClassMap = {{"items", &TestChild::staticClass}}});
