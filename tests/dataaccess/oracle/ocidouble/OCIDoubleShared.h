#pragma once
// What the double's sources share: the call log, error records and describe parameters of the
// main source, and the object cache's answers to the entry points the main source also serves
// (describe by name, collection size and elements, reset).

#include "platform/rtl/Strings.h"

#include <string>

using sword = int;
using ub1 = unsigned char;
using sb1 = signed char;
using sb2 = short;
using ub2 = unsigned short;
using ub4 = unsigned int;
using sb4 = int;
using uword = unsigned int;

namespace ocidouble {

void LogCall(const std::string& call);
// Records the error in the error handle and answers -1.
sword FailCall(void* errhp, sb4 code, const String& text);
bool EnvIsUtf16(const void* env);
// What a temporary LOB holds; null for anything else.
const std::string* TemporaryLobContents(const void* locator);
// The environment a service context belongs to; null for an unknown handle.
void* EnvOfService(const void* svchp);

// Describe parameters (descriptor 53), freed with the describe handle that holds them.
void* NewDescribeParam();
void SetParamNumber(void* param, ub4 attribute, ub4 value);
void SetParamText(void* param, ub4 attribute, const std::string& text);
void SetParamList(void* param, ub4 attribute, void* list);
void AddParamItem(void* list, void* item);

// --- the object cache (OCIDoubleObjects.cpp) ---
// The describe parameter of a catalogued type ("SCHEMA.NAME" upper-cased, or "NAME" for the
// schema SCOTT); null when the catalogue has none.
void* DescribeCataloguedType(const std::string& name);
bool IsObjectCollection(const void* coll);
sword ObjectCollSize(void* errhp, const void* coll, sb4* size);
sword ObjectCollGetElem(void* errhp, const void* coll, sb4 index, int* exists, void** elem, void** elemind);
void ResetObjectCache();
// One fetched row of an object, collection, XML or REF column: the scripted value (an instance,
// a REF, or null) is copied into the instance or REF the cell holds, or into a new one the cell
// then holds; the indicator cell, when given, receives the instance's null structure.
void FillFetchedValue(bool isRef, const void* scripted, void** cell, void** indicatorCell);

}  // namespace ocidouble
