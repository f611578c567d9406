#pragma once
// Resource strings: texts compiled into the program and reached through a record, so that a
// localisation can replace them without touching the code that reads them.
//
// The program's string table holds each record's built-in text; a translation loaded at run
// time (SetResStringTranslation) takes precedence for the identifiers it covers.

#include "platform/rtl/Types.h"

struct TResStringRec {
    // The number of the string in the program's string table; unique within the process.
    Integer Identifier;
    // The text compiled into the program.
    const Char* Text;
};
using PResStringRec = const TResStringRec*;

// The text of a resource string: its translation when one is loaded, else its built-in text.
// A null record gives the empty string.
String LoadResString(PResStringRec ResStringRec);

// Replaces the text of one identifier for every later LoadResString; an empty text is a valid
// translation. ClearResStringTranslations returns to the built-in texts.
void SetResStringTranslation(Integer Identifier, const String& Text);
void RemoveResStringTranslation(Integer Identifier);
void ClearResStringTranslations();
