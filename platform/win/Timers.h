#pragma once
// Timers, with or without a window, and the clock that drives them, message times and
// double clicks. The clock is the system's monotonic one unless a test takes it over; then
// it moves only when the test advances it, so nothing depends on real time passing.

#include "platform/win/Messages.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD time);

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window: the timer (hwnd, id) is created or replaced; answers id (1 when id is 0).
// Without one: a new timer with its own non-zero id, which is answered. Intervals are kept
// within USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM. 0 for a window that is not valid or not of
// the calling thread. A due timer makes the retrieval produce WM_TIMER (wParam the id,
// lParam the callback) once, however late it is read, and is due again one interval later.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Milliseconds of the window system's clock.
UInt64 WindowClockMs();
// Takes the clock over for a test, starting at startMs; AdvanceTestClock moves it and wakes
// a waiting GetMessage. UseSystemClock gives it back.
void UseTestClock(UInt64 startMs);
void AdvanceTestClock(UInt64 ms);
void UseSystemClock();
bool TestClockActive();
