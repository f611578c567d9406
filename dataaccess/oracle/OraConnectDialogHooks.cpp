// The busy cursors, the main-window hook and the filling of the data-access layers' slots.
#include "dataaccess/framework/DASQLMonitor.h"
#include "dataaccess/framework/REZevivoCommand.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraConnectDialog.h"
#include "platform/win/Cursors.h"
#include "platform/win/Locale.h"
#include "platform/win/Timers.h"

#include <array>

namespace {

// Touched on the main thread only.
struct TSQLCursorState {
    // Identifier returned by SetTimer; 0 means no wait cursor is waiting to be restored.
    UINT_PTR Timer = 0;
    // Tick count of the latest wait request, not of the first, so repeated waits push the restore
    // further out.
    Cardinal StartTick = 0;
    // Number of arrow requests not yet ended by a crDefault request; the arrow stays up while it
    // is above 0.
    Integer ArrowDepth = 0;
    HCURSOR Arrow = nullptr;
    // Identifier from HookMainWindow, needed to unhook; 0 when the hook is not installed.
    Integer MainWindowHook = 0;
};

TSQLCursorState& SQLCursorState() {
    static TSQLCursorState state;
    return state;
}

// The cursor state has no lock, so SetSQLCursor uses this test to drop requests from other
// threads.
bool SQLCursorOnMainThread() { return GetCurrentThreadId() == MainThreadID(); }

void ShowSQLScreenCursor(TCursor Cursor) {
    if (Screen) Screen->SetCursor(Cursor);
}

TCursor SQLScreenCursor() { return Screen ? Screen->Cursor() : crDefault; }

void SQLWaitTimerTick(bool Force) {
    TSQLCursorState& state = SQLCursorState();
    if (!state.Timer) return;
    // The unsigned subtraction stays right when the tick count wraps to 0. With the last wait at
    // tick 1000, a tick at 1030 changes nothing and one at 1031 restores the cursor. Force skips
    // the test, for shutdown.
    if (!Force && GetTickCount() - state.StartTick <= SQLWaitCursorDelay) return;
    KillTimer(nullptr, state.Timer);
    // Cleared before the cursor is restored, so the next wait request starts a new timer.
    state.Timer = 0;
    state.StartTick = 0;
    SetSQLCursor(crDefault);
}

// A timer without a window is delivered by the thread's message dispatch. A statement that blocks
// the main thread therefore keeps the wait cursor until messages are handled again.
void SQLWaitTimerProc(HWND, UINT, UINT_PTR, DWORD) { SQLWaitTimerTick(false); }

// The SQL arrow: the usual pointer with a small database drum beside its tail, so a user sees
// that the program still works on a statement while it takes input.
HCURSOR MakeSQLArrowCursor() {
    constexpr Integer size = 32;
    constexpr Cardinal black = 0xFF000000u;
    constexpr Cardinal white = 0xFFFFFFFFu;
    std::array<Cardinal, size * size> pixels{};
    // Draws text rows into the pixel array: X is opaque black, a dot opaque white, and a space
    // leaves the pixel as it was. The second drawing can thus overlap the first. For Left 12 and y
    // 13 the first character lands at index 13 * 32 + 12 = 428.
    auto rows = [&](Integer Left, Integer Top, std::initializer_list<const char*> Rows) {
        Integer y = Top;
        for (const char* row : Rows) {
            for (Integer x = 0; row[x]; ++x) {
                if (row[x] == 'X') pixels[y * size + Left + x] = black;
                if (row[x] == '.') pixels[y * size + Left + x] = white;
            }
            ++y;
        }
    };
    rows(0, 0, {"X", "XX", "X.X", "X..X", "X...X", "X....X", "X.....X", "X......X", "X.......X", "X........X",
                "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X", "      XX"});
    rows(12, 12, {" XXXXXXX ", "X.......X", "XX.....XX", "X.XXXXX.X", "X.......X", "XX.....XX", "X.XXXXX.X",
                  "X.......X", "XX.....XX", " XXXXXXX "});
    HBITMAP color = CreateBitmap(size, size, 1, 32, pixels.data());
    ICONINFO info;
    info.fIcon = FALSE;
    info.hbmColor = color;
    HCURSOR cursor = CreateIconIndirect(&info);
    DeleteObject(color);
    return cursor;
}

// Regional settings changed: the Oracle layer's timestamp texts follow the new time format.
bool OraMainWindowHook(TMessage& Message) {
    if (Message.Msg == WM_WININICHANGE && Application && Application->UpdateFormatSettings()) {
        SetThreadLocale(LOCALE_USER_DEFAULT);
        LoadLocaleTimeFormat();
    }
    // False lets the main window go on handling the message.
    return false;
}

// Null for an object that is no component; the window's caption then has no name in it.
TComponent* DebugFormComponent(TObject* Obj) { return dynamic_cast<TComponent*>(Obj); }

// The monitor class of the connection a dataset or statement component runs on.
TClass DebugFormMonitorClass(TObject* Obj) {
    TCustomDAConnection* connection = nullptr;
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(Obj))
        connection = dataSet->UsedConnection();
    else if (auto* sql = dynamic_cast<TCustomDASQL*>(Obj))
        connection = sql->UsedConnection();
    return connection ? connection->SQLMonitorClass() : nullptr;
}

}  // namespace

// Arrow requests nest, wait requests do not. Two arrow requests and one crDefault leave the depth
// at 1 and the arrow showing; a second crDefault brings back the default cursor. Cursor values
// other than the three handled here are ignored.
void SetSQLCursor(Integer Cursor) {
    if (!ChangeCursorEnabled || !SQLCursorOnMainThread()) return;
    TSQLCursorState& state = SQLCursorState();
    switch (Cursor) {
        case crSQLArrow:
            ++state.ArrowDepth;
            ShowSQLScreenCursor(crSQLArrow);
            break;
        case crSQLWait:
            // One timer serves overlapping waits. If SetTimer fails it returns 0, and the next
            // wait request tries again.
            if (!state.Timer) state.Timer = SetTimer(nullptr, 0, SQLWaitCursorDelay, SQLWaitTimerProc);
            if (SQLScreenCursor() != crSQLWait) ShowSQLScreenCursor(crSQLWait);
            state.StartTick = GetTickCount();
            break;
        case crDefault:
            if (state.ArrowDepth > 0) {
                // While the wait cursor shows, crDefault ends the wait and not the arrow under it:
                // with depth 1 the depth stays 1 and the arrow comes back.
                if (SQLScreenCursor() != crSQLWait) --state.ArrowDepth;
                ShowSQLScreenCursor(state.ArrowDepth > 0 ? crSQLArrow : crDefault);
            } else {
                ShowSQLScreenCursor(crDefault);
            }
            break;
        default: break;
    }
}

bool SQLWaitTimerRunning() { return SQLCursorState().Timer != 0; }

void OraConnectDialogInitialization() {
    TSQLCursorState& state = SQLCursorState();
    if (!state.Arrow) {
        state.Arrow = MakeSQLArrowCursor();
        if (Screen) Screen->SetCursors(crSQLArrow, state.Arrow);
    }
    ChangeCursorProc = SetSQLCursor;
    StartWaitProc = [] { SetSQLCursor(crSQLWait); };
    StopWaitProc = [] { SetSQLCursor(crDefault); };
    ApplicationTitleProc = [] { return Application ? Application->Title() : String(); };
    ShowConnectDialog = ShowConnectForm;
    ShowDebugProc = [](TObject* Obj, const String& SQL, const String& Caption, TParams* Params) {
        // The slot's Caption becomes the note in brackets; the window's caption itself comes from
        // the monitor.
        ShowDebugForm(DebugFormMonitorClass(Obj), DebugFormComponent(Obj), SQL, Caption, Params);
    };
    DefConnectDialogClassProc = [] { return TConnectDialog::StaticClass(); };
    // The stored identifier keeps a repeated call from hooking the main window twice.
    if (Application && !state.MainWindowHook) state.MainWindowHook = Application->HookMainWindow(OraMainWindowHook);
}

void OraConnectDialogFinalization() {
    TSQLCursorState& state = SQLCursorState();
    // Runs while the state is still whole, and calls SetSQLCursor directly, so it does not depend
    // on the slots emptied below.
    SQLWaitTimerTick(true);
    if (Application && state.MainWindowHook) Application->UnhookMainWindow(state.MainWindowHook);
    state.MainWindowHook = 0;
    ChangeCursorProc = nullptr;
    StartWaitProc = nullptr;
    StopWaitProc = nullptr;
    ApplicationTitleProc = nullptr;
    ShowConnectDialog = nullptr;
    ShowDebugProc = nullptr;
    DefConnectDialogClassProc = nullptr;
    state.ArrowDepth = 0;
    if (state.Arrow) {
        if (Screen) {
            // The screen moves off the arrow before its table entry is removed, so it never shows
            // a cursor number without a handle.
            if (Screen->Cursor() == crSQLArrow) Screen->SetCursor(crDefault);
            Screen->SetCursors(crSQLArrow, nullptr);
        }
        DestroyCursor(state.Arrow);
        state.Arrow = nullptr;
    }
}
