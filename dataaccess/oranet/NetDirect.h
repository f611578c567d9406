#pragma once
// Direct mode: the direct client's own implementations of the client-library entry points,
// stored into the server-access layer's process-wide function table. Calls that the layer
// makes on handles then land on the emulated handles of this library and travel over TCP.

#include "dataaccess/oracle/OraCall.h"

#include "platform/rtl/Types.h"

// Fills the function table with the emulated entry points (every slot the emulation does not
// fill goes back to the not-linked stub, so nothing points into a library unloaded before),
// sets version 9200, the 8.0 call style and the direct mode flag, and creates the
// process-wide environment and error handles. "Can't initialize Net client" when either
// cannot be created.
void InstallDirectOCI();
// Leaves direct mode: version 0, no call style, the process-wide handles freed, mode flags 0.
// The table keeps its entries until the client library is bound again.
void UninstallDirectOCI();
// Hands the two operations to the server-access layer's mode switch. Called at the
// components' unit start, and by tests.
void RegisterDirectOCIClient();

// Copies text out to a caller's buffer of bufferLength bytes and answers the byte count
// without the terminator. UTF-16: an even count of at most bufferLength - 2 bytes and two zero
// bytes; a buffer below 2 bytes gets nothing. 8-bit (system code page): at most
// bufferLength - 1 characters and a zero; an empty buffer gets nothing.
Cardinal CopyTextOut(const String& text, void* buffer, Cardinal bufferLength, bool utf16);
