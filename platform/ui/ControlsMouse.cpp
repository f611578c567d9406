/*
 * Offers one shared mouse object that asks the system for wheel lines, pointer position and
 * capture at each call, so no answer is ever a stored one.
 */
#include "platform/ui/Controls.h"

#include "platform/win/SysMetrics.h"

Integer TMouse::WheelScrollLines() const {
    UINT lines = 0;
    // Three lines are used when the setting cannot be read.
    if (!SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) return 3;
    // The page-scrolling setting, UINT_MAX, comes out as -1.
    return static_cast<Integer>(lines);
}

TPoint TMouse::CursorPos() const {
    TPoint p{};
    GetCursorPos(&p);
    return p;
}

void TMouse::SetCursorPos(TPoint Value) { ::SetCursorPos(Value.X, Value.Y); }

bool TMouse::Capture() const { return GetCapture() != nullptr; }

TMouse* Mouse() {
    static auto& mouse = *new TMouse;  // never destroyed: exit handlers may still use it
    return &mouse;
}
