#pragma once
// A column title dragged sideways along the title row with the left button, as a user
// reorders columns: pressed in the middle of one title, moved a few pixels, then along
// the row to the middle of another title, and released there.
#include "grid/DBGridEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

inline void DragTitleAlongTitleRow(TCustomDBGridEh* Grid, Integer FromDataCol, Integer ToDataCol) {
    const auto middle = [Grid](Integer DataCol) {
        const TRect r = Grid->CalcCellRect(Grid->DataToRawColumn(DataCol), 0);
        return Grid->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    };
    const TPoint from = middle(FromDataCol);
    const TPoint to = middle(ToDataCol);
    const Integer step = to.X > from.X ? 5 : -5;
    AdvanceTestClock(1000);
    InjectMouseMove(from);
    InjectMouseButton(VK_LBUTTON, true, from);
    Application->ProcessMessages();
    InjectMouseMove(TPoint{from.X + step, from.Y});
    Application->ProcessMessages();
    InjectMouseMove(to);
    Application->ProcessMessages();
    InjectMouseButton(VK_LBUTTON, false, to);
    Application->ProcessMessages();
}
