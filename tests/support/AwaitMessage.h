#pragma once

// The step of a wait (AwaitCondition.h) whose condition changes as the thread's messages are
// handled: a click or key from the X server, a posted reply of a worker, a shell notification.
// It blocks until a message is posted or sent to this thread, so the wait moves on the event
// itself; the slice only lets the caller look again at a condition that another thread changes
// without posting anything, and is no limit: the caller's safety net is.

#include "platform/win/Sync.h"

namespace qv::test {

inline void AwaitNextMessage() {
    constexpr DWORD LookAgainSlice = 10;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, LookAgainSlice, QS_ALLPOSTMESSAGE | QS_SENDMESSAGE);
}

}  // namespace qv::test
