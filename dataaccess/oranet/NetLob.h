#pragma once
// LOB locators and ROWIDs of the direct client. A locator keeps the bytes the server sent in
// a row or an out-bind; a ROWID descriptor keeps the row address of a statement's last status
// message and renders it as ROWID text.

#include "dataaccess/oranet/NetHandles.h"

#include "platform/rtl/Types.h"

class TNetRowidDescriptor : public TNetDescriptor {
public:
    using TNetDescriptor::TNetDescriptor;

    Byte Kind = 0;
    Cardinal ObjectNumber = 0;
    Word FileNumber = 0;
    Cardinal BlockNumber = 0;
    Word RowNumber = 0;

    // With an object number the 18-character extended form (6 + 3 + 6 + 3 base-64 digits),
    // else the restricted form block.row.file in hexadecimal.
    AnsiString ToString() const;
};

class TNetLobLocator : public TNetDescriptor {
public:
    using TNetDescriptor::TNetDescriptor;

    TBytes Locator;
    Word DataType = 113;
    Cardinal EmptyLobValue = 0;
    Cardinal ReadPosition = 0;
    bool Temporary = false;
    Byte CharsetForm = 1;
    Cardinal Length = 0;

    // 45: the empty-LOB value.
    Integer SetAttrBuffer(void* buffer, Cardinal size, TNetErrorHandle* error, Integer attribute) override;
    Integer SetAttr(Cardinal value, Cardinal size, TNetErrorHandle* error, Integer attribute) override;
};
