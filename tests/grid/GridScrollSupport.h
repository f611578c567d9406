#pragma once
// The grid's own vertical bar as a user works it: its state, where its thumb is drawn,
// and a thumb dragged with the mouse to a position.
#include "grid/GridsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/SysMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

inline SCROLLINFO GridVertBarInfo(TCustomGridEh* Grid) {
    SCROLLINFO info{};
    info.fMask = SIF_ALL;
    GetScrollInfo(Grid->Handle(), SB_VERT, &info);
    return info;
}

// The middle of the vertical bar's thumb on the screen, worked out as the bar places it:
// arrows at both ends, the thumb sized by the page.
inline TPoint GridVertThumbCentre(TCustomGridEh* Grid) {
    const SCROLLINFO info = GridVertBarInfo(Grid);
    const TPoint clientOrigin = Grid->ClientToScreen(TPoint{0, 0});
    const Integer length = Grid->ClientHeight();
    const Integer arrow = GetSystemMetrics(SM_CYVSCROLL);
    const Integer track = length - 2 * arrow;
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    Integer thumb = info.nPage ? std::max<Integer>(8, static_cast<Integer>(track * info.nPage / range))
                               : GetSystemMetrics(SM_CYVTHUMB);
    thumb = std::min(thumb, track);
    const long long positions = range - std::max<long long>(info.nPage, 1) + 1;
    const long long offset =
        positions > 1 ? (static_cast<long long>(info.nPos) - info.nMin) * (track - thumb) / (positions - 1) : 0;
    return TPoint{clientOrigin.X + Grid->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2,
                  clientOrigin.Y + arrow + static_cast<Integer>(offset) + thumb / 2};
}

inline Integer GridVertTrackPos(TCustomGridEh* Grid) {
    SCROLLINFO info{};
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(Grid->Handle(), SB_VERT, &info);
    return info.nTrackPos;
}

// Presses the thumb and moves the mouse until the thumb stands on Target; OnMove runs
// after each step that changed the tracked position. Released at the end.
inline void DragGridVertThumbTo(TCustomGridEh* Grid, Integer Target, const std::function<void()>& OnMove = {}) {
    TPoint at = GridVertThumbCentre(Grid);
    InjectMouseButton(VK_LBUTTON, true, at);
    Application->ProcessMessages();
    const Integer step = Target >= GridVertTrackPos(Grid) ? 1 : -1;
    for (Integer i = 0; i < 600 && GridVertTrackPos(Grid) != Target; ++i) {
        const Integer before = GridVertTrackPos(Grid);
        at.Y += step;
        InjectMouseMove(at);
        Application->ProcessMessages();
        if (OnMove && GridVertTrackPos(Grid) != before) OnMove();
    }
    EXPECT_EQ(GridVertTrackPos(Grid), Target) << "the thumb reached its place";
    InjectMouseButton(VK_LBUTTON, false, at);
    Application->ProcessMessages();
}
