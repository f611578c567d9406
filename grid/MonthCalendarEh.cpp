/*
 * Turns the system month calendar into a pop-up window that starts hidden and sizes itself to one
 * month once its window exists. Dispatch translates keys, clicks and focus changes into CloseUp,
 * with true when a date is taken and false when the choice is dropped. FCtl3D and FBorderWidth
 * link the window style, the client area and the painted frame, so they must change together
 * through SetCtl3D.
 */
#include "grid/MonthCalendarEh.h"

#include "platform/win/DrawControls.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

TPopupMonthCalendarEh::TPopupMonthCalendarEh(TComponent* AOwner) : TMonthCalendar(AOwner) {
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    SetColor(clWindow);
    SetVisible(false);
    SetAutoSize(true);
}

void TPopupMonthCalendarEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // WS_CHILD and WS_POPUP exclude each other. As a parentless pop-up, the calendar isn't cut off
    // at the edges of a form.
    Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
    if (!FCtl3D) Params.Style |= WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

void TPopupMonthCalendarEh::CreateWnd() {
    inherited::CreateWnd();
    TRect r{0, 0, 0, 0};
    // The control can only be measured once its window exists, so this follows the inherited call.
    // The border is added on both sides: 2 pixels wide adds 4.
    SendMessage(Handle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r));
    SetBounds(Left(), Top(), r.Width() + 2 * FBorderWidth, r.Height() + 2 * FBorderWidth);
}

void TPopupMonthCalendarEh::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    FBorderWidth = Value ? 2 : 0;
    // CreateParams chooses the border style, so an existing window must be built again.
    if (HandleAllocated()) RecreateWnd();
}

bool TPopupMonthCalendarEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (WheelDelta == 0) return false;
    // Wheel down goes one day forward, up one day back, however large the delta.
    SetDate(Date() + (WheelDelta < 0 ? 1 : -1));
    return true;
}

void TPopupMonthCalendarEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
        if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
            CloseUp(Message.WParam == VK_RETURN);
            return;
        }
        break;
    case CM_WANTSPECIALKEY:
        if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
            CloseUp(Message.WParam == VK_RETURN);
            Message.Result = 1;
            return;
        }
        break;
    case WM_GETDLGCODE:
        inherited::Dispatch(Message);
        Message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
        return;
    case WM_LBUTTONDOWN: {
        const TPoint p = MessagePoint(Message);
        if (p.X < 0 || p.Y < 0 || p.X >= Width() || p.Y >= Height()) {
            CloseUp(false);
            return;
        }
        break;
    }
    case WM_LBUTTONUP: {
        inherited::Dispatch(Message);
        const TPoint p = MessagePoint(Message);
        if (p.X < 0 || p.Y < 0 || p.X >= Width() || p.Y >= Height()) return;
        MCHITTESTINFO info;
        info.cbSize = 32;
        info.pt = p;
        SendMessage(Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
        const UINT hit = info.uHit;
        const bool chosen = (hit & MCHT_CALENDAR) != 0 || (hit & 0x1) != 0;
        // The title buttons' codes carry the low bit too, so they are excluded by name, as are the
        // weekday names: clicking those leaves the calendar open.
        if (chosen && hit != MCHT_CALENDARDAY && hit != MCHT_TITLEBTNNEXT && hit != MCHT_TITLEBTNPREV) CloseUp(true);
        return;
    }
    case WM_KILLFOCUS: {
        inherited::Dispatch(Message);
        // Closing waits for the focus change to finish.
        const HWND gaining = reinterpret_cast<HWND>(Message.WParam);
        // Focus moving to a child window of the calendar itself doesn't close it.
        if (!gaining || GetParent(gaining) != Handle()) PostMessage(Handle(), WM_CLOSEUPPOPUP, 0, 0);
        return;
    }
    case WM_CLOSEUPPOPUP: CloseUp(false); return;
    case MCM_SETCURSEL:
        inherited::Dispatch(Message);
        Message.Result = TRUE;
        return;
    case WM_NCCALCSIZE: {
        inherited::Dispatch(Message);
        if (auto* r = reinterpret_cast<TRect*>(Message.LParam))
            *r = TRect{r->Left + FBorderWidth, r->Top + FBorderWidth, r->Right - FBorderWidth, r->Bottom - FBorderWidth};
        return;
    }
    case WM_NCPAINT: {
        inherited::Dispatch(Message);
        if (!FCtl3D) return;
        // The frame lies outside the client area, hence the window DC. Two one-pixel edges fill
        // the 2 pixel border that WM_NCCALCSIZE reserved.
        HDC dc = GetWindowDC(Handle());
        TRect outer{0, 0, Width(), Height()};
        DrawEdge(dc, &outer, BDR_RAISEDOUTER, BF_RECT);
        TRect inner{1, 1, Width() - 1, Height() - 1};
        DrawEdge(dc, &inner, BDR_RAISEDINNER, BF_RECT);
        ReleaseDC(Handle(), dc);
        return;
    }
    default: break;
    }
    inherited::Dispatch(Message);
}
