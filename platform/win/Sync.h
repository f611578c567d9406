#pragma once
// Kernel objects for synchronisation: event handles and the waits on them, the wait that also
// wakes for the calling thread's messages, the process's work-item pool and the processor
// yield. Handles are numbers in a table, never addresses; a stale or forged handle is refused
// with ERROR_INVALID_HANDLE.

#include "platform/win/Messages.h"

struct HANDLE__ {};
using HANDLE = HANDLE__*;
using PVOID = void*;
using LPVOID = void*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(NativeInt(-1));

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Wake masks of MsgWaitForMultipleObjects.
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;

// Flags of QueueUserWorkItem; accepted and not acted on (every item may run long).
constexpr ULONG WT_EXECUTEDEFAULT = 0x00000000;
constexpr ULONG WT_EXECUTELONGFUNCTION = 0x00000010;

// The pseudo handle of the calling process, valid only where a process handle is asked for.
HANDLE GetCurrentProcess();

// An unnamed event (names are not supported: a name gives ERROR_INVALID_PARAMETER).
HANDLE CreateEvent(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Threads still waiting on a closed handle end their wait with WAIT_FAILED.
BOOL CloseHandle(HANDLE object);

// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (bad handle). An automatic-reset event is reset
// by the wait it releases.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Waits for any (waitAll FALSE) of the handles, or for the calling thread's queue: with
// QS_SENDMESSAGE a message sent by another thread and not yet delivered, with QS_POSTMESSAGE
// or QS_ALLPOSTMESSAGE a posted message. Answers WAIT_OBJECT_0 + the index of the signalled
// handle, WAIT_OBJECT_0 + count for the queue, WAIT_TIMEOUT or WAIT_FAILED. waitAll TRUE is
// refused with ERROR_INVALID_PARAMETER: nothing here needs it.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

// A manual-reset event signalled whenever another thread hands work to the main thread
// (TThread.Synchronize and Queue); whoever serves CheckSynchronize resets it first.
HANDLE GetSyncEvent();

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
// Runs function(context) on a thread of the process's pool, which grows on demand (up to 64
// threads; beyond that items wait their turn). FALSE with ERROR_INVALID_PARAMETER for a null
// function. Also exported by the "kernel32" module.
BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, PVOID context, ULONG flags);
// Refuses the n-th request from now on (1 is the next one) with ERROR_NOT_ENOUGH_MEMORY, once;
// 0 switches the refusal off.
void RefuseWorkItemForTest(Integer nth);

// Gives the rest of the time slice to another ready thread; TRUE when one ran.
BOOL SwitchToThread();
