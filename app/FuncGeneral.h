#pragma once
// Plain text routines for the fixed-width declaration file and the validation log. They
// count characters, not bytes, and hold no state.

#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

String RepiteCaracter(Char c, Integer n);
String Espacios(Integer n);
// Pads on the right with spaces, or cuts, to exactly n characters.
String RellenaEspacios(const String& s, Integer n);
// Pads on the right with c, or cuts, to exactly n characters.
String RellenaCaracter(const String& s, Integer n, Char c);
// Pads on the left with "0" up to n characters; a longer text is kept whole.
String RellenaCeros(const String& s, Integer n);
// Replaces every occurrence of f in s, matching case, without re-scanning replaced text.
String Reemplaza(const String& f, const String& s, const String& r);
// The last n characters of s; s whole when n reaches its length.
String Derecha(const String& s, Integer n);
// a when the condition holds, else b.
Variant Iif(bool condicion, const Variant& a, const Variant& b);
