// The month calendar: layout from the font, painting in the classic colours, hit testing and
// the mouse and keys that change the month and the date.

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/ComCtrls.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// Shows one month as a grid of seven columns and six rows, and lets the user page through the
// months or pick a date. Two values drive it: date_, the chosen day, and month_, the first day of
// the month on view, which can differ once the user pages. Painting, hit testing and sizing
// measure the font afresh through the same layout routine, so what is drawn and what is clicked
// agree. Mouse, keys and the message that sets the date end in two setters, which store the values
// and ask for a repaint.
constexpr Integer Margin = 6;
constexpr Integer ButtonWidth = 16;

TDate FirstOfMonth(TDate Value) {
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    return EncodeDate(y, m, 1);
}

SYSTEMTIME ToSystemTime(TDate Value) {
    SYSTEMTIME st;
    Word y, m, d;
    DecodeDate(Value, y, m, d);
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    // DayOfWeek counts from 1 for Sunday and wDayOfWeek from 0, so a Sunday goes from 1 to 0 and a
    // Saturday from 7 to 6.
    st.wDayOfWeek = static_cast<WORD>(DayOfWeek(Value) - 1);
    return st;
}

}  // namespace

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TWinControl(AOwner) {
    // Whole days are kept, as the fraction of a date is its time of day: painting compares cells
    // with date_ by ==, which a leftover time would defeat.
    date_ = std::floor(::Date());
    month_ = FirstOfMonth(date_);
    SetColor(clWindow);
    SetTabStop(true);
    TRect r = MinRequiredRect();
    SetBounds(Left(), Top(), r.Width(), r.Height());
}

void TMonthCalendar::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    Params.WindowClass.style |= CS_DBLCLKS;
}

void TMonthCalendar::SetDate(TDate Value) {
    Value = std::floor(Value);
    // The month is tested too: after paging away, picking the same date again must still bring its
    // month back into view.
    if (date_ == Value && month_ == FirstOfMonth(Value)) return;
    date_ = Value;
    ShowMonth(Value);
}

// Turns the page and leaves date_ alone, so the chosen day may lie outside the month on view.
void TMonthCalendar::ShowMonth(TDate AnyDay) {
    month_ = FirstOfMonth(AnyDay);
    Invalidate();
}

void TMonthCalendar::SetAutoSize(bool Value) {
    autoSize_ = Value;
    if (Value) AdjustSizeToMin();
}

void TMonthCalendar::AdjustSizeToMin() {
    TRect r = MinRequiredRect();
    SetBounds(Left(), Top(), r.Width() + AutoSizeExtra(), r.Height() + AutoSizeExtra());
}

// Gives the first column's weekday with 0 for Sunday, as the day name table is indexed. The
// locale's "0" (Monday) becomes 1 and its "6" (Sunday) becomes (6 + 1) % 7 = 0. If the locale
// can't be read or answers something else, weeks start on Sunday.
Integer TMonthCalendar::FirstWeekDay() {
    Char buffer[8] = {};
    // The locale counts from Monday (0) to Sunday (6).
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, buffer, 8) > 0 && buffer[0] >= u'0' && buffer[0] <= u'6')
        return (buffer[0] - u'0' + 1) % 7;
    return 0;
}

TDate TMonthCalendar::FirstCellDate() {
    const Integer weekDay = DayOfWeek(month_) - 1;  // 0 Sunday
    // Adding 7 keeps the remainder from going negative: a month starting on Sunday (0) in weeks
    // starting on Monday (1) gives (0 - 1 + 7) % 7 = 6 days back. With at most 7 days before it, a
    // month of 31 days ends by cell 38 of the 42.
    Integer back = (weekDay - FirstWeekDay() + 7) % 7;
    if (back == 0) back = 7;  // a whole week of the month before, as the classic look shows
    return month_ - back;
}

// Measures with the screen's device context, so it needs no window and the constructor can call
// it. Nothing is cached: a changed font takes effect at the next call.
TMonthCalendar::TLayout TMonthCalendar::Layout() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    Integer widest = 0;
    for (const String& name : FormatSettings().ShortDayNames) {
        TSize size{};
        // Names are cut to three characters here exactly as in painting; the two must change
        // together or the columns would no longer fit their headings.
        String shortName = name.substr(0, 3);
        GetTextExtentPoint32(dc, shortName.c_str(), static_cast<int>(shortName.size()), &size);
        widest = std::max<Integer>(widest, size.cx);
    }
    TSize digits{};
    GetTextExtentPoint32(dc, u"30", 2, &digits);
    // The old font goes back in before the context is released, so the control's font isn't left
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    TLayout l;
    // With text 20 wide and 13 high, cells are 26 by 15, the title is 30 high, the grid starts at
    // 30 + 15 + 4 = 49, the today line at 49 + 90 + 2 = 141, and the whole measures 194 by 160.
    l.CellWidth = std::max<Integer>(widest, digits.cx) + 6;
    l.CellHeight = tm.tmHeight + 2;
    l.TitleHeight = l.CellHeight * 2;
    l.GridTop = l.TitleHeight + l.CellHeight + 4;
    l.TodayTop = l.GridTop + 6 * l.CellHeight + 2;
    l.Width = 7 * l.CellWidth + 2 * Margin;
    l.Height = l.TodayTop + l.CellHeight + 4;
    const Integer buttonTop = (l.TitleHeight - l.CellHeight) / 2;
    l.PrevButton = TRect{Margin, buttonTop, Margin + ButtonWidth, buttonTop + l.CellHeight};
    l.NextButton = TRect{l.Width - Margin - ButtonWidth, buttonTop, l.Width - Margin, buttonTop + l.CellHeight};
    return l;
}

TRect TMonthCalendar::MinRequiredRect() {
    TLayout l = Layout();
    return TRect{0, 0, l.Width, l.Height};
}

// Tests from the top down, and the later tests rely on the earlier ones having returned. HitDate
// is written for the three date results alone, so a caller that wants to tell must set it
// beforehand.
UINT TMonthCalendar::HitTest(TPoint P, TDate* HitDate) {
    TLayout l = Layout();
    if (P.X < 0 || P.Y < 0 || P.X >= l.Width || P.Y >= l.Height) return MCHT_NOWHERE;
    if (P.Y < l.TitleHeight) {
        if (PtInRect(&l.PrevButton, P)) return MCHT_TITLEBTNPREV;
        if (PtInRect(&l.NextButton, P)) return MCHT_TITLEBTNNEXT;
        const Integer middle = l.Width / 2;
        // The caption is centred, so the clickable part is two cells to either side of the middle.
        // With a width of 194 and cells of 26, x from 46 to 148 counts, and the month gives way to
        // the year at 97 + 13 = 110.
        if (std::abs(P.X - middle) < l.CellWidth * 2) return P.X < middle + l.CellWidth / 2 ? MCHT_TITLEMONTH : MCHT_TITLEYEAR;
        return MCHT_TITLEBK;
    }
    if (P.Y >= l.TodayTop) return P.Y < l.TodayTop + l.CellHeight ? MCHT_TODAYLINK : MCHT_NOWHERE;
    const Integer column = (P.X - Margin) / l.CellWidth;
    // The left margin needs its own test: integer division rounds towards zero, so x = 5 gives (5
    // - 6) / 26 = 0 and would pass for the first column.
    if (P.X < Margin || column > 6) return MCHT_CALENDARBK;
    if (P.Y < l.GridTop) return P.Y >= l.TitleHeight && P.Y < l.TitleHeight + l.CellHeight ? MCHT_CALENDARDAY : MCHT_CALENDARBK;
    const Integer row = (P.Y - l.GridTop) / l.CellHeight;
    const TDate day = FirstCellDate() + row * 7 + column;
    // Cells run on from the first one week by week: row 2, column 3 is the first cell's date plus
    // 17.
    if (HitDate) *HitDate = day;
    if (day < month_) return MCHT_CALENDARDATEPREV;
    if (day >= IncMonth(month_, 1)) return MCHT_CALENDARDATENEXT;
    return MCHT_CALENDARDATE;
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    TDate day = 0;
    const UINT hit = HitTest({X, Y}, &day);
    switch (hit) {
    case MCHT_TITLEBTNPREV: ShowMonth(IncMonth(month_, -1)); break;
    case MCHT_TITLEBTNNEXT: ShowMonth(IncMonth(month_, 1)); break;
    case MCHT_CALENDARDATE:
    case MCHT_CALENDARDATEPREV:
    // A click on a grey neighbouring day also turns the page, since SetDate shows the month of the
    // date it stores.
    case MCHT_CALENDARDATENEXT: SetDate(day); break;
    case MCHT_TODAYLINK: SetDate(std::floor(::Date())); break;
    default: break;
    }
}

void TMonthCalendar::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    switch (Key) {
    case VK_LEFT: SetDate(date_ - 1); break;
    case VK_RIGHT: SetDate(date_ + 1); break;
    case VK_UP: SetDate(date_ - 7); break;
    case VK_DOWN: SetDate(date_ + 7); break;
    case VK_PRIOR: SetDate(IncMonth(date_, -1)); break;
    case VK_NEXT: SetDate(IncMonth(date_, 1)); break;
    default: return;
    }
    // A zeroed key tells the caller it was used up; keys not handled here return earlier and keep
    // their value.
    Key = 0;
}

void TMonthCalendar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case MCM_GETMINREQRECT:
        // The answer goes through the caller's pointer; with a null one nothing is written and the
        // result is 0.
        if (auto* r = reinterpret_cast<TRect*>(Message.LParam)) *r = MinRequiredRect();
        Message.Result = Message.LParam != 0;
        return;
    case MCM_HITTEST: {
        auto* info = reinterpret_cast<MCHITTESTINFO*>(Message.LParam);
        if (!info || info->cbSize < 32) {
            Message.Result = static_cast<LRESULT>(-1);
            return;
        }
        TDate day = 0;
        info->uHit = HitTest(info->pt, &day);
        if (day != 0) info->st = ToSystemTime(day);
        Message.Result = static_cast<LRESULT>(info->uHit);
        return;
    }
    case MCM_GETCURSEL:
        if (auto* st = reinterpret_cast<SYSTEMTIME*>(Message.LParam)) *st = ToSystemTime(date_);
        Message.Result = Message.LParam != 0;
        return;
    case MCM_SETCURSEL: {
        auto* st = reinterpret_cast<const SYSTEMTIME*>(Message.LParam);
        TDateTime value;
        // The parts are checked before anything changes, so a month of 13 is refused with FALSE
        // and the old date stays.
        if (!st || !TryEncodeDate(st->wYear, st->wMonth, st->wDay, value)) {
            Message.Result = FALSE;
            return;
        }
        SetDate(value);
        Message.Result = TRUE;
        return;
    }
    // Without this answer a dialog would take the arrow keys to move the focus, and KeyDown
    // wouldn't see them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    default: inherited::Dispatch(Message); return;
    }
}

void TMonthCalendar::PaintWindow(HDC DC) {
    TLayout l = Layout();
    TRect client{0, 0, Width(), Height()};
    GetClientRect(Handle(), &client);
    HBRUSH window = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
    FillRect(DC, &client, window);
    // This brush was created here and must be deleted; those from GetSysColorBrush belong to the
    // system and must not be.
    DeleteObject(window);
    HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
    // Text is drawn without its own background, which would otherwise leave boxes on the title
    // band and the highlighted day.
    SetBkMode(DC, TRANSPARENT);
    // Title band.
    TRect title{0, 0, l.Width, l.TitleHeight};
    FillRect(DC, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
    TRect prev = l.PrevButton, next = l.NextButton;
    DrawFrameControl(DC, &prev, DFC_SCROLL, DFCS_SCROLLLEFT);
    DrawFrameControl(DC, &next, DFC_SCROLL, DFCS_SCROLLRIGHT);
    Word y, m, d;
    DecodeDate(month_, y, m, d);
    // DecodeDate gives months from 1, the name table starts at 0.
    String caption = FormatSettings().LongMonthNames[m - 1] + u" " + IntToStr(static_cast<Integer>(y));
    SetTextColor(DC, GetSysColor(COLOR_CAPTIONTEXT));
    DrawText(DC, caption.c_str(), static_cast<int>(caption.size()), &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // Day names and their rule.
    SetTextColor(DC, GetSysColor(COLOR_ACTIVECAPTION));
    const Integer first = FirstWeekDay();
    for (Integer c = 0; c < 7; ++c) {
        // The index wraps round the week: with Monday first (1), column 6 takes (1 + 6) % 7 = 0,
        // Sunday.
        String name = FormatSettings().ShortDayNames[static_cast<std::size_t>((first + c) % 7)].substr(0, 3);
        TRect cell{Margin + c * l.CellWidth, l.TitleHeight, Margin + (c + 1) * l.CellWidth, l.TitleHeight + l.CellHeight};
        DrawText(DC, name.c_str(), static_cast<int>(name.size()), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    TRect rule{Margin, l.GridTop - 2, l.Width - Margin, l.GridTop - 1};
    FillRect(DC, &rule, GetSysColorBrush(COLOR_BTNSHADOW));
    // Days: the month's in window text, the neighbours' in grey, the date highlighted.
    const TDate start = FirstCellDate();
    // An exclusive upper bound, which spares working out the length of the month.
    const TDate nextMonth = IncMonth(month_, 1);
    for (Integer i = 0; i < 42; ++i) {
        const TDate day = start + i;
        TRect cell{Margin + (i % 7) * l.CellWidth, l.GridTop + (i / 7) * l.CellHeight,
                   Margin + (i % 7 + 1) * l.CellWidth, l.GridTop + (i / 7 + 1) * l.CellHeight};
        const bool inMonth = day >= month_ && day < nextMonth;
        // The chosen day is highlighted even when it shows as a neighbour's day, so this test
        // comes before the choice of grey.
        if (day == date_) {
            FillRect(DC, &cell, GetSysColorBrush(COLOR_ACTIVECAPTION));
            SetTextColor(DC, GetSysColor(COLOR_CAPTIONTEXT));
        } else {
            SetTextColor(DC, GetSysColor(inMonth ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        }
        Word dy, dm, dd;
        DecodeDate(day, dy, dm, dd);
        String text = IntToStr(static_cast<Integer>(dd));
        DrawText(DC, text.c_str(), static_cast<int>(text.size()), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Today.
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    String today = DateToStr(::Date());
    TRect todayRect{Margin, l.TodayTop, l.Width - Margin, l.TodayTop + l.CellHeight};
    DrawText(DC, today.c_str(), static_cast<int>(today.size()), &todayRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The caller's font must be back in the context before it goes on being used.
    SelectObject(DC, oldFont);
}
