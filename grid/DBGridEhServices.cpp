// Services the data grid's painting and input rest on: the flat window border,
// buffered painting, the indicator glyphs, the grid's answers to several window
// messages (size, cancel mode, special keys, fonts), leaving the grid with an
// untouched inserted record, and keeping the current record's screen row.
#include "grid/DBGridEh.h"

#include "grid/GridRoutinesEh.h"
#include "grid/PlatformEh.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Gdi.h"
#include "platform/win/GdiBlt.h"
#include "platform/win/Imm.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <cmath>

namespace {

// c + c / Factor rounded half to even, at most 255.
Integer BrightenChannelEh(Integer C, Integer Factor) {
    return std::min(255, C + static_cast<Integer>(std::nearbyint(static_cast<double>(C) / Factor)));
}

}  // namespace

TColor BrightenColor(TColor AColor, Integer Factor) {
    const Integer rgb = ColorToRGB(AColor);
    if (Factor == 0) return static_cast<TColor>(rgb);
    return static_cast<TColor>(RGB(BrightenChannelEh(GetRValue(rgb), Factor),
                                   BrightenChannelEh(GetGValue(rgb), Factor),
                                   BrightenChannelEh(GetBValue(rgb), Factor)));
}

// --- accessors ------------------------------------------------------------------------------

bool TCustomDBGridEh::ShouldDrawRowFocusRect() {
    return !ComponentState().Contains(csDesigning) && FOptions.Contains(dgRowSelect) && FDefaultDrawing &&
           Focused();
}

void TCustomDBGridEh::InvalidateTitle() {
    if (!HandleAllocated() || TopDataOffset() == 0) return;
    const TRect last = CalcCellRect(0, TopDataOffset() - 1);
    const TRect r{0, 0, ClientWidth(), last.Bottom + GridLineWidth()};
    InvalidateRect(Handle(), &r, FALSE);
}

void TCustomDBGridEh::SetContraColCount(Integer Value) {
    if (Value < 0 || Value == FContraColCountEh) return;
    FContraColCountEh = Value;
    AutoFitIfNeeded();
}

void TCustomDBGridEh::SetReadOnly(bool Value) {
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    Invalidate();
    if (!ComponentState().Contains(csReading)) UpdateColumnTabStopsAndWidths();
}

void TCustomDBGridEh::SetDrawMemoText(bool Value) {
    if (FDrawMemoText == Value) return;
    FDrawMemoText = Value;
    Invalidate();
}

void TCustomDBGridEh::FlatChanged() {
    FInterlinear = Flat() ? 2 : 4;
    if (HandleAllocated()) RecreateWnd();
    AutoFitIfNeeded();
}

// --- the indicator's glyphs -----------------------------------------------------------------

void TCustomDBGridEh::DrawIndicatorImage(Integer /*ACol*/, Integer /*ARow*/, const TRect& ARect, bool /*Flag*/,
                                         Integer Kind) {
    TImageList* glyphs = DBGridEhIndicators();
    if (!glyphs) return;
    // The list: arrow, edit, insert, multi-dot, multi-arrow, white arrow, search arrow.
    static const Integer kGlyphOfKind[] = {0, 5, 1, 2, 6};
    if (Kind < 0 || Kind > 4) return;
    if (!IsRightToLeft() || ARect.Width() <= 0 || ARect.Height() <= 0) {
        DrawClippedImage(glyphs, nullptr, Canvas(), ARect, kGlyphOfKind[Kind], 0, taCenter);
        return;
    }
    // A right-to-left grid shows the glyph mirrored, the arrow pointing at its row: drawn as
    // in a left-to-right cell over the cell's own pixels, turned round, and put back.
    const Integer w = ARect.Width(), h = ARect.Height();
    TBitmap turned;
    turned.SetWidth(w);
    turned.SetHeight(h);
    HDC dc = Canvas()->Handle();
    StretchBlt(turned.Canvas()->Handle(), w, 0, -w, h, dc, ARect.Left, ARect.Top, w, h, SRCCOPY);
    DrawClippedImage(glyphs, nullptr, turned.Canvas(), TRect{0, 0, w, h}, kGlyphOfKind[Kind], 0, taCenter);
    StretchBlt(dc, ARect.Right, ARect.Top, -w, h, turned.Canvas()->Handle(), 0, 0, w, h, SRCCOPY);
}

void TCustomDBGridEh::DrawIndicatorTitleSign(bool /*Pressed*/, const TRect& ARect) {
    DrawClippedImage(DBGridEhSortMarkerImages(), nullptr, Canvas(), ARect, 2, 0, taCenter);
}

// --- the window's frame and painting --------------------------------------------------------

void TCustomDBGridEh::CreateParams(TCreateParams& Params) {
    TCustomGridEh::CreateParams(Params);
    Params.Style |= WS_CLIPCHILDREN;
    FBorderWidth = Flat() && Ctl3D() && BorderStyle() == bsSingle ? 1 : 0;
    // A flat grid draws its own thin sunken edge instead of the window border.
    if (Flat() && Ctl3D()) {
        Params.Style &= ~static_cast<DWORD>(WS_BORDER);
        Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
    }
}

void TCustomDBGridEh::DestroyWnd() {
    if (auto* canvas = dynamic_cast<TControlCanvas*>(Canvas())) canvas->FreeHandle();
    TCustomGridEh::DestroyWnd();
}

void TCustomDBGridEh::PaintFlatBorder() {
    if (!Flat() || BorderStyle() != bsSingle || !Ctl3D() || !HandleAllocated()) return;
    HDC dc = GetWindowDC(Handle());
    TRect r{0, 0, Width(), Height()};
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    ReleaseDC(Handle(), dc);
}

bool TCustomDBGridEh::BufferedPaintNeeded() { return false; }

// Paints into a bitmap of the client's size and copies it to the window at once.
void TCustomDBGridEh::PaintBuffered(TMessage& Message) {
    PAINTSTRUCT ps;
    HDC windowDC = BeginPaint(Handle(), &ps);
    TScopeGuard endPaint([&] { EndPaint(Handle(), &ps); });
    const Integer w = ClientWidth(), h = ClientHeight();
    HDC memoryDC = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateCompatibleBitmap(windowDC, std::max(1, w), std::max(1, h));
    HGDIOBJ old = SelectObject(memoryDC, bitmap);
    TScopeGuard release([&] {
        SelectObject(memoryDC, old);
        DeleteObject(bitmap);
        DeleteDC(memoryDC);
    });
    IntersectClipRect(memoryDC, ps.rcPaint.Left, ps.rcPaint.Top, ps.rcPaint.Right, ps.rcPaint.Bottom);
    TMessage paint{WM_PAINT, reinterpret_cast<WPARAM>(memoryDC), 0, 0};
    TCustomGridEh::Dispatch(paint);
    BitBlt(windowDC, 0, 0, w, h, memoryDC, 0, 0, SRCCOPY);
    Message.Result = 0;
}

// --- messages -------------------------------------------------------------------------------

bool TCustomDBGridEh::HandleServiceMessage(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        TCustomGridEh::Dispatch(Message);
        if (FBorderWidth == 0) return true;
        TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                  : reinterpret_cast<TRect*>(Message.LParam);
        if (r) InflateRect(r, -FBorderWidth, -FBorderWidth);
        return true;
    }
    case WM_NCPAINT:
        TCustomGridEh::Dispatch(Message);
        PaintFlatBorder();
        return true;
    case WM_ERASEBKGND:
        // Every pixel is painted by the cells.
        Message.Result = 1;
        return true;
    case WM_PAINT:
        if (PaintLocked()) return true;
        if (BufferedPaintNeeded() && !DBGridEhNoBufferedPaint) FBufferedPaint = true;
        if (!FBufferedPaint || Message.WParam != 0 || !HandleAllocated()) return false;
        PaintBuffered(Message);
        return true;
    case CM_WANTSPECIALKEY:
        TCustomGridEh::Dispatch(Message);
        if (Message.WParam == VK_ESCAPE && FDataLink->Active() && FDataLink->DataSet()->Modified())
            Message.Result = 1;
        return true;
    case WM_SIZE:
        TCustomGridEh::Dispatch(Message);
        if (FUpdateLock > 0)
            FSizeChanged = true;
        else
            FollowClientSize(false);
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TCustomGridEh::Dispatch(Message);
        FocusChanged();
        return true;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        TCustomGridEh::Dispatch(Message);
        CancelGridState();
        return true;
    case WM_IME_STARTCOMPOSITION:
        // What the input method composes is typed into the cell, so its editor comes up first.
        TCustomGridEh::Dispatch(Message);
        ShowCellEditor();
        return true;
    case WM_SETCURSOR:
        // Over a child (an editor, a drop-down) the child's cursor shows, not the cells'.
        if (LOWORD(Message.LParam) != HTCLIENT || reinterpret_cast<HWND>(Message.WParam) != Handle() ||
            !SetGridCursor())
            return false;
        Message.Result = 1;
        return true;
    case CM_DESIGNHITTEST:
        // Columns that follow the dataset's fields are not the designer's to size.
        if (FColumns->State() == csDefault) {
            Message.Result = 0;
            return true;
        }
        return false;
    case CM_FONTCHANGED:
        // The columns take the new font under one layout.
        BeginLayout();
        try {
            TCustomGridEh::Dispatch(Message);
        } catch (...) {
            try {
                EndLayoutQuiet();
            } catch (...) {
            }
            throw;
        }
        EndLayout();
        return true;
    default: return false;
    }
}

// The rows that fit follow the client height; fitted columns follow its width.
void TCustomDBGridEh::FollowClientSize(bool CheckIndicator) {
    const bool designing = ComponentState().Contains(csDesigning);
    const bool indicatorChanged = CheckIndicator && FIndicatorOffset > 0 && GetColWidths(0) != CalcIndicatorColWidth();
    if ((FAutoFitColWidths && !designing) || indicatorChanged) {
        AutoFitIfNeeded();
        InvalidateEditor();
    } else if (FLayoutLock == 0) {
        UpdateRowCount();
        UpdateVertScrollBar();
    }
    UpdateHorzExtScrollBar();
}

void TCustomDBGridEh::SizeChanged() {
    FSizeChanged = false;
    FollowClientSize(true);
}

// A whole selected row and the selection change their colours with the focus.
void TCustomDBGridEh::FocusChanged() {
    if (!HandleAllocated()) return;
    if (FOptions.Contains(dgRowSelect)) InvalidateRow(Row());
    if (GridOrEditorFocused() != FSelectionActive) UpdateSelectionActive();
}

void TCustomDBGridEh::CancelGridState() {
    if (FDBGridEhState == dgsRowMoving) EndDataRowMoving(0, 0, false);
    if (FDBGridEhState == dgsColSizing) Invalidate();
    if (FDBGridEhState == dgsTitleDown && FIndicatorTitle->Down()) {
        FIndicatorTitle->SetDown(false);
        InvalidateCell(0, 0);
    }
    StopGridTimer();
    FDBGridEhState = dgsNormal;
}

// Leaving the grid gives up a record inserted and never touched; otherwise the
// editor's text goes to the field, and a refused value keeps the focus here.
void TCustomDBGridEh::DoExit() {
    ApplySortMarkingOnExit();
    if (FDataLink->Active()) {
        TDataSet* dataSet = FDataLink->DataSet();
        const bool editorModified = InplaceEditor() && InplaceEditor()->Modified();
        if (FOptions.Contains(dgCancelOnExit) && dataSet->State() == dsInsert && !dataSet->Modified() &&
            !editorModified) {
            dataSet->Cancel();
        } else {
            try {
                // Through the link: only an edited cell is written back.
                FDataLink->UpdateData();
            } catch (...) {
                SetFocus();
                throw;
            }
        }
    }
    TCustomGridEh::DoExit();
}

// --- the current record's screen row --------------------------------------------------------

// The kept bookmark is the middle shown record's; a dataset that centres the record
// it goes to then shows the current one on the same row again.
void TCustomDBGridEh::SaveBookmark() {
    TDataSet* dataSet = FDataLink->DataSet();
    // A record being inserted has no bookmark yet.
    FLockedCurrent = dataSet->BookmarkAvailable() ? dataSet->Bookmark() : TBookmark();
    const Integer count = FDataLink->RecordCount();
    FLockedOffset = FDataLink->ActiveRecord() + ((count + 1) % 2) - count / 2;
    const Integer moved = dataSet->MoveBy(-FLockedOffset);
    FLockedBookmark = dataSet->Bookmark();
    dataSet->MoveBy(-moved);
    FLockedOffset = -moved;
}

void TCustomDBGridEh::RestoreBookmark() {
    TDataSet* dataSet = FDataLink->DataSet();
    if (!FLockedBookmark.empty() && DataSetBookmarkValid(dataSet, FLockedBookmark)) {
        dataSet->GotoBookmark(FLockedBookmark);
        dataSet->MoveBy(FLockedOffset);
    }
    if (FLockedCurrent.empty() || !DataSetBookmarkValid(dataSet, FLockedCurrent)) return;
    if (dataSet->CompareBookmarks(dataSet->Bookmark(), FLockedCurrent) != 0) dataSet->GotoBookmark(FLockedCurrent);
}

// --- sizing zones, cursors and drags ----------------------------------------------------------

// Columns are sized over the title rows only, rows over the indicator column only.
void TCustomDBGridEh::CalcSizingState(Integer X, Integer Y, const TGridMetricsEh& M, TGridState& State,
                                      Integer& Index, Integer& SizingPos, Integer& SizingOfs) {
    TCustomGridEh::CalcSizingState(X, Y, M, State, Index, SizingPos, SizingOfs);
    if (State == gsColSizing) {
        const Integer titles = GetTitleRowCount();
        const bool overTitles = titles > 0 && Y < CalcCellRect(0, titles - 1).Bottom + GridLineWidth();
        if (!overTitles) State = gsNormal;
    } else if (State == gsRowSizing) {
        const bool overIndicator = FIndicatorOffset > 0 && X < CalcCellRect(0, 0).Right + GridLineWidth();
        if (!overIndicator) State = gsNormal;
    }
    if (State == gsNormal) Index = -1;
}

// The cursor over the client: a split over a sizing zone (the base grid's), the column
// arrow over the foot of a title that selects its column, the row arrow over the
// indicator's data rows; false leaves it to the base grid.
bool TCustomDBGridEh::SetGridCursor() {
    if (ComponentState().Contains(csDesigning) && FColumns->State() == csDefault) {
        ::SetCursor(Screen->Cursors(crArrow));
        return true;
    }
    TPoint p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    if (GridState() != gsNormal || HitTestSizing(p.X, p.Y)) return false;
    const TGridCoord cell = MouseCoord(p.X, p.Y);
    if (cell.X < 0 || cell.Y < 0) return false;
    const bool selecting = FOptions.Contains(dgMultiSelect);
    const bool titleRow = FOptions.Contains(dgTitles) && cell.Y < GetTitleRowCount();
    if (titleRow && cell.X >= FIndicatorOffset && selecting && !FOptions.Contains(dgRowSelect) &&
        SelectionTypeAllowed(gstColumns) && DBGridEhColSelectCursor()) {
        const TRect title = CalcCellRect(cell.X, cell.Y);
        if (p.Y >= title.Bottom - 7) {
            ::SetCursor(DBGridEhColSelectCursor());
            return true;
        }
    }
    const bool dataRow = cell.Y >= TopDataOffset() && cell.Y < TCustomGridEh::RowCount();
    if (cell.X == 0 && FIndicatorOffset > 0 && dataRow && selecting && DBGridEhRowSelectCursor()) {
        ::SetCursor(DBGridEhRowSelectCursor());
        return true;
    }
    return false;
}

// The grid decides itself when a press becomes a drag: the press runs with the drag mode
// manual (so the control base does not start the drag before the grid sees the press), and
// the automatic mode comes back whatever the press raised.
void TCustomDBGridEh::WndProc(TMessage& Message) {
    const bool press = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
    if (!press || DragMode() != dmAutomatic || ComponentState().Contains(csDesigning)) {
        TCustomGridEh::WndProc(Message);
        return;
    }
    SetDragMode(dmManual);
    FAutoDrag = true;
    TScopeGuard restore([this] {
        FAutoDrag = false;
        SetDragMode(dmAutomatic);
    });
    TCustomGridEh::WndProc(Message);
}
