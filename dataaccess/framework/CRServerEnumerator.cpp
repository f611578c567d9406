/*
 * Base behaviour for server enumerators: both property calls fail through RaiseUnknownProp, and
 * the server list comes back empty.
 */
#include "dataaccess/framework/CRServerEnumerator.h"

#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/StringList.h"

bool TCRServerEnumerator::SetProp(Integer Prop, const Variant&) { RaiseUnknownProp(Prop); }

bool TCRServerEnumerator::GetProp(Integer Prop, Variant&) { RaiseUnknownProp(Prop); }

void TCRServerEnumerator::GetServerList(TStrings* List) { List->Clear(); }
