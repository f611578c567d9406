#include "platform/win/Cursors.h"

#include "platform/win/WindowsInternal.h"

#include <array>

namespace {

constexpr std::array<WORD, 16> StandardIds = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                               32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
// Cursor handles are numbers in their own range: the standard cursor at index i is
// CursorBase + 4 * i.
constexpr NativeUInt CursorBase = 0x50000;

struct TCursorState {
    HCURSOR current = nullptr;
    int showCount = 0;
};

TCursorState& State() {
    static TCursorState state{reinterpret_cast<HCURSOR>(CursorBase), 0};
    return state;
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name) {
    if (!instance && IS_INTRESOURCE(name)) {
        auto id = static_cast<WORD>(reinterpret_cast<NativeUInt>(name));
        for (std::size_t i = 0; i < StandardIds.size(); ++i)
            if (StandardIds[i] == id) return reinterpret_cast<HCURSOR>(CursorBase + 4 * i);
    }
    SetLastError(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    return nullptr;
}

WORD CursorResourceId(HCURSOR cursor) {
    auto n = reinterpret_cast<NativeUInt>(cursor);
    if (n < CursorBase || (n - CursorBase) % 4 != 0) return 0;
    std::size_t index = (n - CursorBase) / 4;
    return index < StandardIds.size() ? StandardIds[index] : 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& st = State();
    if (cursor && !CursorResourceId(cursor)) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
        return nullptr;
    }
    HCURSOR old = st.current;
    st.current = cursor;
    return old;
}

HCURSOR GetCursor() { return State().current; }

int ShowCursor(BOOL show) { return show ? ++State().showCount : --State().showCount; }

namespace WinInternal {
void ResetCursors() { State() = TCursorState{reinterpret_cast<HCURSOR>(CursorBase), 0}; }
}  // namespace WinInternal
