#pragma once
// The packet layer's seam for tests that must make another thread act in the gap between a
// call's start and its request going out (a break from another thread that comes as a call
// starts). Apart from TNSConnection.h, whose includes clash with the server-access layer's
// client-library declarations, so that the components' tests can use it too.

#include <functional>

class TTNSConnection;

// Hook runs once, on the calling thread, when the next request of any connection of the process
// is whole in its packet buffer and about to go out, with that connection; the request goes out
// when it returns. An empty hook disarms it.
void SetTNSBeforeRequestOutForTest(std::function<void(TTNSConnection&)> hook);
// Whether a break from another thread waits for the request in progress on Connection to go out
// whole before it sends its marker (TTNSConnection::BreakAwaitsRequest).
bool TNSBreakAwaitsRequest(TTNSConnection& connection);
