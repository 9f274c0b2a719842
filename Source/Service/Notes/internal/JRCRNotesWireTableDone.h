// Ends one use of the wire table: removes the row macros its includer defined. Not a header of its
// own; included after each inclusion of JRCRNotesWireTable.h.
#undef NOTES_CLASS
#undef NOTES_STRING
#undef NOTES_STRING_KEY
#undef NOTES_NUMBER
#undef NOTES_NUMBER_KEY
#undef NOTES_DATETIME
#undef NOTES_OBJECT
#undef NOTES_ARRAY
#undef NOTES_END
