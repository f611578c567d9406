/*
 * Keeps gesture records and per-window gesture settings in one process-wide state, and lets tests
 * send gestures to a window. An injected gesture is copied into the state under a new handle, the
 * window receives that handle in its message, and it can read or close the record through it while
 * handling the message. Settings live in a separate map under the same lock. Static initialization
 * registers the public calls with the module table.
 */
#include "platform/win/Gestures.h"

#include "platform/win/Modules.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

// The mutex guards both maps and the handle counter, so take it before touching any of them.
struct TGestureState {
    std::mutex lock;
    std::map<NativeUInt, GESTUREINFO> open;
    NativeUInt next = 0x70000;
    std::map<std::pair<HWND, DWORD>, GESTURECONFIG> configs;
};

TGestureState& GestureState() {
    static auto& state = *new TGestureState;  // never destroyed: exit handlers may still use it
    return state;
}

BOOL FailGesture(LONG error) {
    SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

// Handle values start at 0x70000 and step by 4, so the second is 0x70004. Closing does not give a
// value back, so a stale handle does not match a later record.
HGESTUREINFO OpenHandle(const GESTUREINFO& info) {
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    const NativeUInt h = st.next;
    st.next += 4;
    st.open.emplace(h, info);
    return reinterpret_cast<HGESTUREINFO>(h);
}

}  // namespace

BOOL GetGestureInfo(HGESTUREINFO handle, GESTUREINFO* info) {
    if (!info || info->cbSize != sizeof(GESTUREINFO)) return FailGesture(ERROR_INVALID_PARAMETER);
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    auto it = st.open.find(reinterpret_cast<NativeUInt>(handle));
    if (it == st.open.end()) return FailGesture(ERROR_INVALID_HANDLE);
    *info = it->second;
    return TRUE;
}

BOOL CloseGestureInfoHandle(HGESTUREINFO handle) {
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    // A second close of the same handle erases nothing and therefore fails.
    if (st.open.erase(reinterpret_cast<NativeUInt>(handle)) == 0) return FailGesture(ERROR_INVALID_HANDLE);
    return TRUE;
}

BOOL SetGestureConfig(HWND hwnd, DWORD, UINT count, const GESTURECONFIG* configs, UINT cbSize) {
    if (cbSize != sizeof(GESTURECONFIG) || (count && !configs)) return FailGesture(ERROR_INVALID_PARAMETER);
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    // When one identifier appears twice in the array, the later entry wins.
    for (UINT i = 0; i < count; ++i) st.configs[{hwnd, configs[i].dwID}] = configs[i];
    return TRUE;
}

BOOL GetGestureConfig(HWND hwnd, DWORD, DWORD, UINT* count, GESTURECONFIG* configs, UINT cbSize) {
    if (cbSize != sizeof(GESTURECONFIG) || !count || (*count && !configs)) return FailGesture(ERROR_INVALID_PARAMETER);
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    for (UINT i = 0; i < *count; ++i) {
        auto it = st.configs.find({hwnd, configs[i].dwID});
        // The identifier is read from the caller's entry before the whole entry is overwritten.
        configs[i] = it != st.configs.end() ? it->second : GESTURECONFIG{configs[i].dwID, 0, 0};
    }
    return TRUE;
}

BOOL LogicalToPhysicalPoint(HWND, TPoint* point) { return point ? TRUE : FailGesture(ERROR_INVALID_PARAMETER); }
BOOL PhysicalToLogicalPoint(HWND, TPoint* point) { return point ? TRUE : FailGesture(ERROR_INVALID_PARAMETER); }
BOOL IsProcessDPIAware() { return FALSE; }

LRESULT SendGestureNotifyForTest(HWND hwnd, TPoint screen) {
    GESTURENOTIFYSTRUCT notify;
    notify.hwndTarget = hwnd;
    // Coordinates are narrowed to 16 bits, so they must lie within -32768 to 32767.
    notify.ptsLocation = {static_cast<SHORT>(screen.X), static_cast<SHORT>(screen.Y)};
    return SendMessage(hwnd, WM_GESTURENOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

LRESULT SendGestureForTest(HWND hwnd, const GESTUREINFO& info) {
    GESTUREINFO copy = info;
    copy.cbSize = sizeof(GESTUREINFO);
    copy.hwndTarget = hwnd;
    const HGESTUREINFO handle = OpenHandle(copy);
    // The lock must not be held here: a handler that reads or closes the handle takes the same
    // non-recursive mutex and would deadlock.
    const LRESULT result = SendMessage(hwnd, WM_GESTURE, info.dwID, reinterpret_cast<LPARAM>(handle));
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    // Does nothing if the window already closed the handle.
    st.open.erase(reinterpret_cast<NativeUInt>(handle));
    return result;
}

std::size_t OpenGestureInfoHandles() {
    auto& st = GestureState();
    std::lock_guard guard(st.lock);
    return st.open.size();
}

namespace {
const bool gesturesExported = [] {
    RegisterModuleFunction(u"user32", "GetGestureInfo", &GetGestureInfo);
    RegisterModuleFunction(u"user32", "CloseGestureInfoHandle", &CloseGestureInfoHandle);
    RegisterModuleFunction(u"user32", "SetGestureConfig", &SetGestureConfig);
    RegisterModuleFunction(u"user32", "GetGestureConfig", &GetGestureConfig);
    RegisterModuleFunction(u"user32", "LogicalToPhysicalPoint", &LogicalToPhysicalPoint);
    RegisterModuleFunction(u"user32", "PhysicalToLogicalPoint", &PhysicalToLogicalPoint);
    RegisterModuleFunction(u"user32", "IsProcessDPIAware", &IsProcessDPIAware);
    return true;
}();
}  // namespace
