// Cell tool-tips: the full text of a title, data or footer cell that does not fit, placed
// exactly over the cell's text so that it reads as the cell extended, and a title's own
// hint. The grid answers the host's hint-show and hint-pause requests.
#include "grid/DBGridEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Input.h"

#include <algorithm>

namespace {

// The part of a hint before its first "|".
String ShortToolTipHint(const String& Hint) {
    const size_t bar = Hint.find(u'|');
    // A hint of "Sort|Click to sort" gives "Sort", and one that begins with the bar gives empty
    // text.
    return bar == String::npos ? Hint : Hint.substr(0, bar);
}

}  // namespace

// Created on first use and owned by the grid. Later calls return the same object, so assigning to
// it also changes the font seen through a pointer stored earlier in Info.HintData.
TFont* TCustomDBGridEh::HintFont() {
    if (!FHintFont) FHintFont = std::make_unique<TFont>();
    return FHintFont.get();
}

// The inherited dispatch runs first, so the handlers below start from its answer. True means the
// message is dealt with; false leaves it to the caller.
bool TCustomDBGridEh::HandleHintMessage(TMessage& Message) {
    if (Message.Msg == CM_HINTSHOW) {
        TCustomGridEh::Dispatch(Message);
        auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
        // A non-zero result means the hint was refused, so Info is then left as it is.
        if (Message.Result == 0 && info) CMHintShow(*info);
        return true;
    }
    if (Message.Msg == CM_HINTSHOWPAUSE) {
        TCustomGridEh::Dispatch(Message);
        auto* pause = reinterpret_cast<Integer*>(Message.LParam);
        if (pause) CMHintShowPause(*pause);
        return true;
    }
    return false;
}

// Cell is set in every case, but Area only once the cell has passed the first test, so callers
// must check for null before they read Area.
TColumnEh* TCustomDBGridEh::HintColumnAt(TPoint At, TGridCoord& Cell, TCellAreaEh& Area) {
    Cell = MouseCoord(At.X, At.Y);
    if (Cell.X < FIndicatorOffset || Cell.Y < 0) return nullptr;
    Area = GetCellType(Cell.X, Cell.Y);
    if (Area.Col < 0 || Area.Col >= FColumns->Count()) return nullptr;
    return FColumns->Items(Area.Col);
}

// The first matching case wins: the title's hint, then the title, data and footer tips. Returning
// with Info untouched keeps the inherited hint, while an empty HintStr means that no tip is shown.
void TCustomDBGridEh::CMHintShow(THintInfo& Info) {
    const TPoint at = Info.CursorPos;
    TGridCoord cell;
    TCellAreaEh area;
    TColumnEh* column = HintColumnAt(at, cell, area);
    if (!column) return;
    const TRect cellRect = CalcCellRect(cell.X, cell.Y);
    const bool lastTitleRow = area.RowArea == 0 && area.Row == GetTitleRowCount() - 1;
    // This stands before the capture and Ctrl test, so neither of them holds back a title's own
    // hint.
    if (lastTitleRow && !column->Title()->Hint().empty()) {
        Info.HintStr = ShortToolTipHint(column->Title()->Hint());
        Info.CursorRect = cellRect;
        return;
    }
    if (GetCapture() != nullptr || CurrentShiftState().Contains(ssCtrl)) return;
    TRect rect = cellRect;
    // The right edge at the column's full width. PlaceCellToolTip compares it with the rectangle's
    // right edge to notice text space that ends short of the column.
    Integer columnRight = cellRect.Left + column->Width();
    Info.HintWindowClass = TToolTipsWindow::StaticClass();
    Info.HintData = HintFont();
    if (lastTitleRow && column->Title()->ToolTips()) {
        TColumnTitleEh* title = column->Title();
        if (title->SortMarker() != smNoneEh) {
            // Both edges move by the same amount, so the marker alone does not look like a cut-off
            // column. An area 16 wide takes 14 off each; one narrower than 2 takes nothing.
            const Integer marker = std::max(0, title->SortMarkerAreaWidth() - 2);
            rect.Right -= marker;
            columnRight -= marker;
        }
        String text = title->Caption();
        const bool leafKnown = FUseMultiTitle && area.Col < static_cast<Integer>(FLeafFieldArr.size()) &&
                               FLeafFieldArr[area.Col];
        if (leafKnown) {
            THeadTreeNode* leaf = FLeafFieldArr[area.Col];
            text = leaf->Text;
            // Only the leaf's part of the title cell counts: with a bottom of 60 and a leaf height
            // of 20 the top becomes 41, and a pointer above that gets no tip.
            rect.Top = cellRect.Bottom - leaf->Height + 1;
            if (at.Y < rect.Top) {
                Info.HintStr = String();
                return;
            }
        }
        const bool vertical = title->Orientation() == tohVertical;
        const bool wrap = !vertical && (FUseMultiTitle || FTitleHeight > 0 || FTitleLines > 0);
        if (vertical) SwapRectExtent(rect);
        PlaceCellToolTip(Info, text, rect, columnRight, title->Alignment(), wrap, title->Font(), false);
        return;
    }
    if (area.RowArea == 2 && FDataLink->Active() && area.Row < DataRecordCount()) {
        SetDataRowActive(area.Row);
        // The guard puts the active row back on every way out of this block, including an
        // exception from a handler.
        TScopeGuard restore([this] { RestoreDataRowActive(); });
        // Info.HintData already points at this font, so handlers must change it in place; a
        // different pointer put into params.HintFont is not copied back.
        HintFont()->Assign(Screen ? Screen->HintFont() : Font());
        TDBGridEhDataHintParams params;
        params.HintPos = ScreenToClient(Info.HintPos);
        params.HintMaxWidth = Info.HintMaxWidth;
        params.HintColor = Info.HintColor;
        params.HintFont = HintFont();
        params.CursorRect = cellRect;
        params.ReshowTimeout = Info.ReshowTimeout;
        params.HideTimeout = Info.HideTimeout;
        const TPoint inCell{at.X - cellRect.Left, at.Y - cellRect.Top};
        bool processed = false;
        // The grid's handler goes first, then the column's, then the default fill. A handler that
        // sets its own text must also set processed, because the default fill overwrites HintStr
        // whenever the column has tool-tips on.
        if (FOnDataHintShow) FOnDataHintShow(this, at, cell, inCell, column, params, processed);
        if (!processed && column->OnDataHintShow())
            column->OnDataHintShow()(this, at, cell, inCell, column, params, processed);
        if (!processed && column->ToolTips()) DefaultFillDataHintShowInfo(at, cell, params, column);
        Info.HintPos = ClientToScreen(params.HintPos);
        Info.HintMaxWidth = params.HintMaxWidth;
        Info.HintColor = params.HintColor;
        Info.CursorRect = params.CursorRect;
        Info.ReshowTimeout = params.ReshowTimeout;
        Info.HideTimeout = params.HideTimeout;
        Info.HintStr = params.HintStr;
        return;
    }
    if (area.RowArea == 4 && column->UsedFooter(area.Row)->ToolTips()) {
        TColumnFooterEh* footer = column->UsedFooter(area.Row);
        PlaceCellToolTip(Info, GetFooterValue(area.Row, column), rect, columnRight, footer->Alignment(),
                         footer->WordWrap(), footer->Font(), false);
        return;
    }
    Info.HintStr = String();
}

// Measures Text in the cell's own font, and either clears the hint or places it over the text. The
// hint font gets the same font, without which the tip would not line up with the cell. NeverFits
// forces a tip even for text that has room.
void TCustomDBGridEh::PlaceCellToolTip(THintInfo& Info, const String& Text, TRect Rect, Integer ColumnRight,
                                       TAlignment Alignment, bool WordWrap, TFont* Font, bool NeverFits) {
    HintFont()->Assign(Font);
    TGridMeasureCanvasEh measuring(this);
    TCanvas* canvas = measuring.Canvas();
    canvas->Font()->Assign(Font);
    Integer height = 0, width = 0;
    const bool exceeds = TextExceedsRect(0, canvas, 0, height, width, WordWrap, Rect, Text, FInterlinear);
    // Right-aligned text in a rectangle that ends early gets a tip even if it fits: with
    // ColumnRight at 200, a right edge of 190 qualifies and 198 does not.
    const bool shortRight = Alignment == taRightJustify && Rect.Right < ColumnRight - 2;
    if (!(NeverFits || exceeds || shortRight)) {
        Info.HintStr = String();
        return;
    }
    if (NeverFits) width = TextWidthNoPrefix(canvas, Text);
    const Integer e = Flat() ? 2 : 1;
    Integer x = Rect.Left - 1;
    // For a rectangle from 100, ColumnRight 200 and a text width of 120, right alignment gives x =
    // 74 and centring gives 200 + 60 - 120 - 48 - 5 = 87, so the longer text spreads evenly to
    // both sides.
    if (Alignment == taRightJustify)
        x = ColumnRight - width - 6;
    else if (Alignment == taCenter)
        x = ColumnRight + width / 2 - width - (ColumnRight - Rect.Left - 4) / 2 - 5;
    Info.HintStr = Text;
    Info.CursorRect = Rect;
    Info.HintPos = ClientToScreen(TPoint{x, Rect.Top - e});
    if (WordWrap) Info.HintMaxWidth = Rect.Width() - 4;
}

// The column calls take no row argument, so the caller must have made the row active first. The
// result passes through a temporary THintInfo, because PlaceCellToolTip works in screen
// coordinates and Params in client ones.
void TCustomDBGridEh::DefaultFillDataHintShowInfo(TPoint CursorPos, TGridCoord Cell, TDBGridEhDataHintParams& Params,
                                                  TColumnEh* Column) {
    const TColumnEhType kind = Column->GetColumnType();
    const bool pictureKind = kind == ctKeyImageList || kind == ctCheckboxes;
    String text;
    if (Column->Field()) {
        if (kind == ctKeyImageList || kind == ctCheckboxes) {
            const Integer index = kind == ctCheckboxes ? static_cast<Integer>(Column->CheckboxState())
                                                       : Column->GetImageIndex();
            TStrings* pick = Column->PickList();
            // An index outside the pick list leaves the text empty, which ends as no tip.
            if (index >= 0 && index < pick->Count()) text = pick->Strings(index);
        } else {
            text = Column->DisplayText();
        }
    }
    const TRect cellRect = Params.CursorRect;
    TRect rect = cellRect;
    if (Column->AlwaysShowEditButton()) {
        rect.Right -= Column->EditButtonsWidth();
        // A pointer over the edit buttons gets no tip; elsewhere the buttons only narrow the space
        // for the text.
        if (CursorPos.X >= rect.Right) {
            Params.HintStr = String();
            return;
        }
    }
    if (FVisibleColumns->Count() > 0 && FVisibleColumns->Items(0) == Column) rect.Left += GetCellTreeElmentsAreaWidth();
    if (Column->ShowImageAndText() && Column->ImageList()) rect.Left += Column->ImageList()->Width() + 5;
    TAlignment alignment = pictureKind ? taLeftJustify : Column->Alignment();
    const bool wrap = Column->WordWrap() && Column->CurLineWordWrap(cellRect.Height());
    // The texts, font and alignment the cell would be painted with.
    TColCellParamsEh* params = FColCellParamsEh.get();
    // The handlers below receive the hint font itself, so a font change they make for the cell
    // reaches the tip too.
    Params.HintFont->Assign(Column->Font());
    params->Font = Params.HintFont;
    params->Text = text;
    params->Alignment = alignment;
    params->Background = Column->Color();
    params->Col = Cell.X;
    params->Row = Cell.Y;
    params->CellRect = cellRect;
    TColor background = params->Background;
    if (FOnGetCellParams) FOnGetCellParams(this, Column, params->Font, background, TGridDrawState());
    // Runs after the grid's event, so the column has the last word on font, text and alignment,
    // which are read back only afterwards.
    Column->GetColCellParams(false, params);
    THintInfo info;
    info.HintPos = ClientToScreen(Params.HintPos);
    info.HintMaxWidth = Params.HintMaxWidth;
    info.CursorRect = Params.CursorRect;
    TFont font;
    // A separate copy, because PlaceCellToolTip assigns its Font argument to the grid's hint font,
    // which Params.HintFont normally is.
    font.Assign(Params.HintFont);
    PlaceCellToolTip(info, params->Text, rect, cellRect.Left + Column->Width(), params->Alignment, wrap, &font,
                     pictureKind);
    Params.HintStr = info.HintStr;
    Params.CursorRect = info.CursorRect;
    Params.HintPos = ScreenToClient(info.HintPos);
    Params.HintMaxWidth = info.HintMaxWidth;
}

// The message carries only the pause, so the pointer position is read afresh. Over no column the
// inherited pause stands.
void TCustomDBGridEh::CMHintShowPause(Integer& Pause) {
    TPoint at{};
    GetCursorPos(&at);
    at = ScreenToClient(at);
    TGridCoord cell;
    TCellAreaEh area;
    TColumnEh* column = HintColumnAt(at, cell, area);
    if (!column) return;
    const TRect cellRect = CalcCellRect(cell.X, cell.Y);
    const TPoint inCell{at.X - cellRect.Left, at.Y - cellRect.Top};
    bool processed = false;
    if (FOnHintShowPause) FOnHintShowPause(this, at, cell, inCell, column, Pause, processed);
    if (!processed && column->OnHintShowPause())
        column->OnHintShowPause()(this, at, cell, inCell, column, Pause, processed);
    if (processed) return;
    const bool footerTip = area.RowArea == 4 && column->UsedFooter(area.Row)->ToolTips();
    const bool dataTip =
        area.RowArea == 2 && FDataLink->Active() && area.Row < DataRecordCount() && column->ToolTips();
    const bool titleTip = area.RowArea == 0 && column->Title()->ToolTips() && column->Title()->Hint().empty();
    // Cell tips appear without delay, while a title with its own hint waits the usual time. This
    // also overwrites a pause that a handler changed without setting processed.
    Pause = footerTip || dataTip || titleTip ? 0 : Application->HintPause();
}
