// The data grid's shape: the re-layout that builds the columns and the base grid's
// counts, the text metrics of rows and titles, the automatic fitting of column
// widths, the row count that follows the records fitting the client height, the
// vertical scroll bar, the current row that follows the active record, and the
// settings objects of the scroll bars, the filter row and the title tree.
#include "grid/DBGridEh.h"

#include "grid/DBGridEhRoutines.h"
#include "grid/GridRoutinesEh.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Focus.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/SysMetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr Integer kIndicatorImageWidthEh = 11;

}  // namespace

// --- measuring with a font -----------------------------------------------------------------

// Inside a paint the canvas holds the paint's context and measures on it; outside one a
// context of the grid's window would stay with the canvas, so a screen context is taken
// and given back.
TGridFontDCEh::TGridFontDCEh(TCustomDBGridEh* Grid, TFont* Font) {
    if (Grid && Grid->HandleAllocated() && Grid->Canvas()->HandleAllocated()) {
        FDC = Grid->Canvas()->Handle();
    } else {
        FDC = GetDC(nullptr);
        FScreen = true;
    }
    FOldFont = SelectObject(FDC, Font->Handle());
}

TGridFontDCEh::~TGridFontDCEh() {
    SelectObject(FDC, FOldFont);
    if (FScreen) ReleaseDC(nullptr, FDC);
}

TSize TGridFontDCEh::TextExtent(const String& Text) const {
    TSize size{};
    GetTextExtentPoint32(FDC, Text.c_str(), static_cast<int>(Text.size()), &size);
    return size;
}

TEXTMETRIC TGridFontDCEh::Metrics() const {
    TEXTMETRIC tm{};
    GetTextMetrics(FDC, &tm);
    return tm;
}

TGridMeasureCanvasEh::TGridMeasureCanvasEh(TCustomDBGridEh* Grid) {
    if (Grid->HandleAllocated() && Grid->Canvas()->HandleAllocated()) {
        FCanvas = Grid->Canvas();
        return;
    }
    FOwn = std::make_unique<TCanvas>();
    FOwn->Font()->Assign(Grid->Canvas()->Font());
    FScreen = GetDC(nullptr);
    FOwn->SetHandle(FScreen);
    FCanvas = FOwn.get();
}

TGridMeasureCanvasEh::~TGridMeasureCanvasEh() {
    if (!FOwn) return;
    FOwn->SetHandle(nullptr);
    ReleaseDC(nullptr, FScreen);
}

// --- the full re-layout ---------------------------------------------------------------------

void TCustomDBGridEh::InternalLayout() {
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
    FColWidthsChanged = false;
    if (HandleAllocated()) {
        MSG pending{};
        while (PeekMessage(&pending, Handle(), WM_DEFERREDLAYOUTEH, WM_DEFERREDLAYOUTEH, PM_REMOVE)) {
        }
    }
    LockPaint();
    const Integer leftCol = LeftCol();
    // A row-selecting grid keeps its horizontal scroll, unless the layout fixed that column
    // (the first column of a grid that had none is fixed by the indicator).
    ThenClosing(
        [this] {
            try {
                if (FColumns->State() == csDefault) RebuildDefaultColumns();
                ListColumns();
                CalcRowMetrics();
                CalcMultiTitleHeight();
                UpdateHorzScrollBarShown();
                UpdateColumnTabStopsAndWidths();
                FitColumnWidths();
                UpdateColumnTabStopsAndWidths();
                UpdateRowCount();
                UpdateActive();
                Invalidate();
                UpdateLineColors();
            } catch (...) {
                RelistColumnsAfterFailure();
                throw;
            }
        },
        [this, leftCol] {
            if (FOptions.Contains(dgRowSelect) && leftCol >= FixedCols() && leftCol < ColCount())
                WriteLeftCol(leftCol);
            UnlockPaint();
        });
}

void TCustomDBGridEh::ListColumns() {
    FDataLink->ClearMapping();
    if (FDataLink->Active()) DefineFieldMap();
    FIndicatorOffset = IndicatorVisible() ? 1 : 0;
    FVisibleColumns->Clear();
    for (Integer i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Visible()) FVisibleColumns->Add(FColumns->Items(i));
    // Hidden columns inside the frozen range do not count: FrozenCols counts visible ones.
    Integer hidden = 0;
    Integer i = 0;
    for (; i < FColumns->Count() && i < FFrozenCols + hidden; ++i)
        if (!FColumns->Items(i)->Visible()) ++hidden;
    for (; i < FColumns->Count() && !FColumns->Items(i)->Visible(); ++i) ++hidden;
    const bool hasLayout = FDataLink->Active() || FColumns->State() == csCustomized;
    const Integer noneVisible = FVisibleColumns->Count() == 0 ? 1 : 0;
    const Integer fixed = FIndicatorOffset + (hasLayout ? FFrozenCols : 0) + hidden - noneVisible;
    // Columns fixed at the right come off the scrolling ones and never eat the frozen ones.
    const Integer contra =
        hasLayout ? std::clamp(std::min(FContraColCountEh, FColumns->Count() - FFrozenCols - hidden), 0,
                               std::max(0, FColumns->Count() - 1))
                  : 0;
    TCustomGridEh::SetContraColCount(0);
    SetColCount(std::max(1, FColumns->Count() + FIndicatorOffset - contra));
    SetFixedCols(std::clamp(fixed, 0, ColCount() - 1));
    TCustomGridEh::SetContraColCount(contra);
}

void TCustomDBGridEh::RelistColumnsAfterFailure() noexcept {
    try {
        ListColumns();
    } catch (...) {
        // The layout's own error is the one on its way to the caller.
    }
}

// The grid's own horizontal bar shows when its settings say so, never while the
// columns fit the width themselves.
void TCustomDBGridEh::UpdateHorzScrollBarShown() {
    const bool designing = ComponentState().Contains(csDesigning);
    const bool wanted =
        FHorzScrollBar->Visible() && !FHorzScrollBar->ExtScrollBar() && (!FAutoFitColWidths || designing);
    const TScrollStyle style = wanted ? ssHorizontal : ssNone;
    if (ScrollBars() == style) return;
    SetScrollBars(style);
    UpdateVertScrollBar();
}

// Lines between fixed cells are dark: grey on a flat grid, black on a raised one; the
// footer area's vertical lines are dark when the footers look raised or coloured.
void TCustomDBGridEh::UpdateLineColors() {
    TGridLineColorsEh* colors = GridLineColors();
    TColor dark = clBlack;
    if (Flat())
        dark = clGray;
    else if (ThemesEnabledEh())
        dark = cl3DDkShadow;
    colors->SetDarkColor(dark);
    const bool raisedFooters = FOptionsEh.Contains(dghFooter3D) || FFooterColor != clWindow;
    colors->SetVertAreaContraVertColor(raisedFooters ? colors->GetDarkColor() : colors->GetBrightColor());
}

// Default columns that still show the visible fields in order are kept, so that
// references to them outlive a layout.
bool TCustomDBGridEh::DefaultColumnsMatchFields() {
    if (!FDataLink->Active()) return FColumns->Count() == 0;
    std::vector<TField*> fields;
    GetDataSetFieldList(fields);
    std::erase_if(fields, [](TField* f) { return !f->Visible(); });
    if (static_cast<Integer>(fields.size()) != FColumns->Count()) return false;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        if (!column->IsDefaultColumn() || column->Field() != fields[i]) return false;
    }
    return true;
}

// Default columns are rebuilt from the fields; a column the user has just added
// survives and turns the grid into one with customized columns.
void TCustomDBGridEh::RebuildDefaultColumns() {
    if (DefaultColumnsMatchFields()) return;
    bool customized = false;
    for (Integer i = FColumns->Count() - 1; i >= 0; --i) {
        if (FColumns->Items(i)->IsDefaultColumn())
            FColumns->Delete(i);
        else
            customized = true;
    }
    if (customized || !FDataLink->Active()) return;
    std::vector<TField*> fields;
    GetDataSetFieldList(fields);
    for (TField* field : fields)
        if (field->Visible()) FColumns->AddDefaultColumn()->SetField(field);
}

void TCustomDBGridEh::CalcRowMetrics() {
    TGridFontDCEh dc(this, Font());
    const Integer margin = (Flat() ? 1 : 3) + RowLineWidth();
    const Integer textH = std::max(1, dc.TextHeight(u"Wg"));
    const TEXTMETRIC tm = dc.Metrics();
    Integer standard = FNewRowHeight > 0 || FRowLines > 0
                           ? FNewRowHeight + (tm.tmHeight + tm.tmExternalLeading) * FRowLines
                           : textH + margin;
    if (FOptionsEh.Contains(dghFitRowHeightToText)) {
        const Integer lines = (standard - margin) / textH;
        const Integer rest = (standard - margin) % textH;
        standard = rest <= textH / 2 && lines != 0 ? lines * textH + margin : (lines + 1) * textH + margin;
        FRowLines = (standard - margin) / textH;
        FNewRowHeight = margin;
    }
    FStdDefaultRowHeight = standard;
    if (FInplaceEditorButtonWidth > 0) {
        const Integer proportional = static_cast<Integer>(std::nearbyint(FInplaceEditorButtonWidth * 1.5));
        FInplaceEditorButtonHeight =
            standard <= proportional ? standard : CalcEditButtonHeight(FInplaceEditorButtonWidth, Flat());
    }
    FAllowWordWrap = tm.tmHeight + tm.tmExternalLeading + tm.tmInternalLeading + FInterlinear < standard;
    if (!FOptions.Contains(dgTitles)) return;
    Integer titleH = 0;
    // Columns mostly share one title font; each look is measured once, as measuring is
    // what a layout of many columns would otherwise spend its time on.
    std::vector<TFont*> measured;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TFont* font = FColumns->Items(i)->Title()->Font();
        if (std::ranges::any_of(measured, [font](TFont* f) { return FontsLookAlikeEh(*f, *font); })) continue;
        measured.push_back(font);
        TGridFontDCEh titleDC(this, font);
        titleH = std::max(titleH, titleDC.TextHeight(u"Wg"));
    }
    if (FColumns->Count() == 0) {
        TGridFontDCEh titleDC(this, FTitleFont.get());
        titleH = titleDC.TextHeight(u"Wg");
    }
    FTitleRowHeight = titleH + FInterlinear;
    if (FTitleHeight == 0 && FTitleLines == 0) return;
    TFont* largest = FTitleFont.get();
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TFont* font = FColumns->Items(i)->Title()->Font();
        if (std::abs(font->Height()) > std::abs(largest->Height())) largest = font;
    }
    TGridFontDCEh titleDC(this, largest);
    const TEXTMETRIC titleMetrics = titleDC.Metrics();
    FTitleHeightFull = FTitleLines * titleMetrics.tmHeight + titleMetrics.tmExternalLeading + FTitleHeight + 2 +
                       (FOptions.Contains(dgRowLines) ? 1 : 0);
    FTitleRowHeight = FTitleHeightFull;
}

// The multi-level title's height from the title tree, once the tree is built.
void TCustomDBGridEh::CalcMultiTitleHeight() {
    if (!FUseMultiTitle || !FOptions.Contains(dgTitles)) return;
    UpdateHeadTree();
    if (!FHeadTree->Child) return;
    FTitleRowHeight = std::max(0, SetChildTreeHeight(FHeadTree.get()) - (FOptionsEh.Contains(dghFixed3D) ? 1 : 3));
}

void TCustomDBGridEh::UpdateColumnTabStopsAndWidths() {
    if (FIndicatorOffset > 0 && GetColWidths(0) != CalcIndicatorColWidth()) SetColWidths(0, CalcIndicatorColWidth());
    const Integer hiddenWidth = FOptions.Contains(dgColLines) ? -1 : 0;
    for (Integer i = 0; i < FColumns->Count() && DataToRawColumn(i) < FullColCount(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        UpdateColumnTabStop(i);
        const Integer raw = DataToRawColumn(i);
        const Integer width = column->Visible() ? column->Width() : hiddenWidth;
        if (GetColWidths(raw) != width) SetColWidths(raw, width);
    }
}

// A column is a tab stop when it is shown and its field can be written.
void TCustomDBGridEh::UpdateColumnTabStop(Integer DataCol) {
    TColumnEh* column = FColumns->Items(DataCol);
    TField* field = column->Field();
    bool fieldWritable = field && field->FieldKind() != fkCalculated && !field->ReadOnly();
    if (field && field->FieldKind() == fkLookup) fieldWritable = FieldCanModify(field);
    const bool tabStop = column->Visible() && !column->ReadOnly() && FDataLink->Active() && fieldWritable;
    SetTabStops(DataToRawColumn(DataCol), tabStop);
}

// Each auto-fitting column gets its share of the free width in proportion to its
// InitWidth; a column its limits stop is taken out and the rest share again. With
// every share 0 the free width is split evenly, so no width comes out negative.
void TCustomDBGridEh::FitColumnWidths() {
    if (!FAutoFitColWidths || ComponentState().Contains(csDesigning) || !HandleAllocated()) return;
    const Integer visibleCount = FVisibleColumns->Count();
    std::vector<bool> outOfRange(visibleCount, false);
    Integer avail = 0;
    for (Integer pass = 0; pass < std::max(1, visibleCount); ++pass) {
        UpdateVertScrollBar();
        Integer fixed = 0, init = 0, fitting = 0;
        for (Integer i = 0; i < visibleCount; ++i) {
            TColumnEh* column = FVisibleColumns->Items(i);
            if (!column->AutoFitColWidth() || outOfRange[i]) {
                fixed += column->Width();
            } else {
                init += column->InitWidth();
                ++fitting;
            }
        }
        avail = std::max(ClientWidth(), FMinAutoFitWidth) - fixed;
        if (FIndicatorOffset > 0) avail -= GetColWidths(0);
        if (FOptions.Contains(dgColLines)) avail -= visibleCount + (FIndicatorOffset > 0 ? 1 : 0);
        avail = std::max(0, avail);
        bool marked = false;
        for (Integer i = 0; i < visibleCount; ++i) {
            TColumnEh* column = FVisibleColumns->Items(i);
            if (!column->AutoFitColWidth() || outOfRange[i]) continue;
            const Integer share = init > 0 ? MulDiv(column->InitWidth(), avail, init) : avail / std::max(1, fitting);
            if (column->FitWidthToRange(share) != share) {
                outOfRange[i] = true;
                marked = true;
            }
            column->ApplyWidth(share);
        }
        if (!marked) break;
    }
    Integer total = 0;
    TColumnEh* last = nullptr;
    for (Integer i = 0; i < visibleCount; ++i) {
        TColumnEh* column = FVisibleColumns->Items(i);
        if (!column->AutoFitColWidth() || outOfRange[i]) continue;
        total += column->Width();
        last = column;
    }
    if (last && total != avail) last->ApplyWidth(std::max(0, last->Width() + avail - total));
}

Integer TCustomDBGridEh::CalcIndicatorColWidth() {
    Integer width = FOptions.Contains(dgIndicator) ? kIndicatorImageWidthEh : 0;
    if (!FOptionsEh.Contains(dghShowRecNo)) return width;
    TDataSet* dataSet = FDataLink->DataSet();
    if (!dataSet || !dataSet->IsSequenced()) return width;
    const Integer records = FDataLink->Active() ? std::max(0, dataSet->RecordCount()) : 0;
    const String digits(std::min<size_t>(IntToStr(records).size(), 102), u'0');
    TFont smaller;
    smaller.Assign(Font());
    smaller.SetSize(Font()->Size() - 1);
    TGridFontDCEh dc(this, &smaller);
    const Integer base = FOptions.Contains(dgIndicator) ? kIndicatorImageWidthEh : 2;
    return std::max(kIndicatorImageWidthEh, base + dc.TextWidth(digits) + 2);
}

// --- rows -----------------------------------------------------------------------------------

void TCustomDBGridEh::SetRowCountKeepCurrent(Integer NewCount) {
    if (Row() >= NewCount && NewCount > 0) MoveCurrentCell(Col(), NewCount - 1, false, false);
    WriteRowCount(NewCount);
}

void TCustomDBGridEh::UpdateRowCount() {
    if (!FDataLink) return;
    const Integer top = TopDataOffset();
    const Integer oldCount = RowCount();
    if (top >= RowCount()) SetRowCountKeepCurrent(top + 1);
    SetFixedRows(top);
    const Integer line = RowLineWidth();
    const Integer step = FStdDefaultRowHeight + line;
    Integer used = 0;
    if (FOptions.Contains(dgTitles)) used += FTitleRowHeight + line;
    used += GetFilterRowCount() * step;
    if (FFooterRowCount > 0) used += FFooterRowCount * step + line;
    SetDefaultRowHeight(FStdDefaultRowHeight);
    if (FOptions.Contains(dgTitles)) SetRowHeights(0, FTitleRowHeight);
    if (RowCount() > top && !(FIntMemTable && FDataLink->Active())) WriteTopRow(top);
    TDataSet* dataSet = FDataLink->DataSet();
    const bool hasRecords = FDataLink->Active() && (!dataSet->IsEmpty() || dataSet->State() == dsInsert);
    if (FIntMemTable && FDataLink->Active()) {
        SetContraRowCount(FFooterRowCount);
        UpdateMemTableRowCount();
        UpdateAllDataRowHeights();
    } else if (hasRecords && HandleAllocated()) {
        const Integer fit = step > 0 ? (ClientHeight() - used) / step : 1;
        FDataLink->SetBufferCount(std::max(fit, 1));
        SetRowCountKeepCurrent(FDataLink->RecordCount() + top);
        SetContraRowCount(FFooterRowCount);
        UpdateActive();
    } else {
        SetRowCountKeepCurrent(top + 1);
        SetContraRowCount(FFooterRowCount);
    }
    if (RowCount() != oldCount) Invalidate();
}

void TCustomDBGridEh::UpdateActive() {
    if (!FDataLink->Active() || !HandleAllocated() || ComponentState().Contains(csLoading)) return;
    if (FIntMemTable) return UpdateMemTableRowCount();
    const Integer row = TopDataOffset() + FDataLink->ActiveRecord();
    if (row == Row() || row >= RowCount() || Col() >= ColCount()) return;
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    MoveCurrentCell(Col(), row, false, false);
    InvalidateEditor();
}

// --- the vertical scroll bar ----------------------------------------------------------------

// With record numbers the bar follows them; without, it has three positions: first,
// somewhere in between, last.
void TCustomDBGridEh::UpdateVertScrollBar() {
    if (!FDataLink || !HandleAllocated()) return;
    SCROLLINFO old{};
    old.fMask = SIF_ALL;
    const bool hadInfo = FVertScrollBar->GetScrollInfo(old);
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 1;
    info.nPage = 2;
    info.nPos = 0;
    if (FDataLink->Active()) {
        TDataSet* dataSet = FDataLink->DataSet();
        if (FIntMemTable) {
            FillMemTableScrollInfo(info);
        } else if (FSumList->IsSequenced()) {
            info.nMin = 1;
            info.nPage = static_cast<UINT>(std::max(0, VisibleDataRowCount()));
            info.nMax = FSumList->RecordCount() + static_cast<Integer>(info.nPage) - 1;
            const bool keepPos = dataSet->State() == dsInsert || dataSet->State() == dsSetKey;
            info.nPos = keepPos ? old.nPos : FSumList->RecNo();
        } else {
            info.nMin = 0;
            info.nPage = 0;
            info.nMax = 4;
            info.nPos = dataSet->Bof() ? 0 : dataSet->Eof() ? 4 : 2;
        }
    }
    TScrollBar* external = FVertScrollBar->ExtScrollBar();
    const Integer wantedMax = info.nMax;
    if (!FVertScrollBar->Visible() || external) info.nMax = info.nMin;
    const TScrollBarVisibleModeEh mode = FVertScrollBar->VisibleMode();
    SCROLLINFO own{};
    own.fMask = SIF_ALL;
    const bool hadOwn = external ? ::GetScrollInfo(Handle(), SB_VERT, &own) != FALSE : hadInfo;
    if (!external) own = old;
    const bool same = hadOwn && own.nMin == info.nMin && own.nMax == info.nMax && own.nPage == info.nPage &&
                      own.nPos == info.nPos;
    if (!same || mode != FVertScrollBarVisibleMode) {
        if (mode == sbAlwaysShowEh && !external) info.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
        FVertScrollBarVisibleMode = mode;
    }
    if (!external) return;
    // The outside bar gets the whole range, its page last so that no position is cut.
    external->SetPageSize(0);
    external->SetParams(info.nPos, std::min(info.nMin, wantedMax), wantedMax);
    external->SetPageSize(static_cast<Integer>(info.nPage));
}

Integer TCustomDBGridEh::VisibleDataRowCount() { return VisibleRowCount(); }

// --- after loading --------------------------------------------------------------------------

// The columns read from a form description come into effect at once: their count, the
// shares of fitted columns, the sort-marked list and the footers' sums; a full layout
// follows later.
void TCustomDBGridEh::Loaded() {
    TCustomGridEh::Loaded();
    SyncColumnResizeOptions(FOptions, FOptionsEh);
    if (FColumns->Count() > 0) SetColCount(FColumns->Count() + FIndicatorOffset);
    if (FAutoFitColWidths && !ComponentState().Contains(csDesigning)) {
        FColumns->BeginUpdate();
        for (Integer i = 0; i < FColumns->Count(); ++i)
            FColumns->Items(i)->SetInitWidth(FColumns->Items(i)->Width());
        FColumns->EndUpdate();
        SetScrollBars(ssNone);
    }
    SetSortMarkedColumns();
    if (DataSource()) FSumList->AfterOwnerLoaded();
    for (Integer i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->EnsureFooterSumValues();
    AutoFitIfNeeded();
    BeginLayout();
    EndLayoutDeferred();
}

// --- multi-level title heights -------------------------------------------------------------

Integer TCustomDBGridEh::SetChildTreeHeight(THeadTreeNode* Node) {
    if (!Node->Child) return 0;
    struct TChildHeightEh {
        THeadTreeNode* Node;
        Integer Below;
        Integer Total;
    };
    std::vector<TChildHeightEh> children;
    THeadTreeNode* child = Node->Child;
    do {
        const Integer below = SetChildTreeHeight(child);
        TColumnEh* column = child->Column;
        TGridFontDCEh dc(this, column ? column->Title()->Font() : FTitleFont.get());
        const String text = child->Text.empty() ? String(u" ") : child->Text;
        const bool vertical = column && column->Title()->Orientation() == tohVertical;
        Integer measured = 0;
        if (child->Width > 0) {
            TRect r{0, 0, std::max(1, child->Width - child->WIndent - 4), 0};
            if (vertical) {
                measured = dc.TextWidth(text);
            } else {
                DrawText(dc.DC(), text.c_str(), static_cast<int>(text.size()), &r,
                         DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                measured = r.Height();
            }
        }
        measured = std::max(0, measured) + (vertical ? (child->Width > 0 ? 6 : 0) : FVTitleMargin);
        children.push_back({child, below, below + measured});
        child = child->Next;
    } while (child != Node->Child);
    Integer height = 0;
    for (const TChildHeightEh& c : children) height = std::max(height, c.Total);
    for (const TChildHeightEh& c : children) c.Node->Height = height - c.Below;
    Node->Height = height;
    return height;
}

// --- scaled forms ---------------------------------------------------------------------------

namespace {

void ScaleFontSizeEh(TFont* Font, Integer M, Integer D) { Font->SetSize(MulDiv(Font->Size(), M, D)); }

}  // namespace

// Widths scale by their running sum, so that the columns together stay within a
// pixel of the scaled total however many there are.
void TCustomDBGridEh::ScaleColumns(Integer M, Integer D) {
    Integer unscaledSum = 0, scaledSum = 0;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
        TColumnEh* column = FColumns->Items(i);
        if (column->AssignedValues().Contains(cvFont)) ScaleFontSizeEh(column->Font(), M, D);
        if (column->AssignedValues().Contains(cvTitleFont)) ScaleFontSizeEh(column->Title()->Font(), M, D);
        if (column->Footer()->FontAssigned()) ScaleFontSizeEh(column->Footer()->Font(), M, D);
        for (Integer f = 0; f < column->Footers()->Count(); ++f) {
            TColumnFooterEh* footer = column->Footers()->Items(f);
            if (footer->FontAssigned()) ScaleFontSizeEh(footer->Font(), M, D);
        }
        unscaledSum += column->Width();
        const Integer scaled = MulDiv(unscaledSum, M, D);
        column->SetWidth(scaled - scaledSum);
        scaledSum = scaled;
    }
}

void TCustomDBGridEh::ChangeScale(Integer M, Integer D) {
    if (M != D && D != 0) {
        if (!ParentFont()) {
            FSelfChangingTitleFont = true;
            TScopeGuard done([this] { FSelfChangingTitleFont = false; });
            FTitleFont->SetSize(MulDiv(Font()->Size(), M, D));
            ScaleFontSizeEh(FFooterFont.get(), M, D);
        }
        FColumns->BeginUpdate();
        ThenClosing([&] { ScaleColumns(M, D); }, [this] { FColumns->EndUpdate(); });
    }
    TCustomGridEh::ChangeScale(M, D);
}

// --- following the data link ----------------------------------------------------------------

void TCustomDBGridEh::LinkActive(bool Value) {
    UpdateIntMemTable();
    if (!Value) HideEditor();
    SyncSumListDataSet();
    FUpdateFields = true;
    AutoFitIfNeeded();
    // An always-shown editor comes back with the data, unless the filter row is being edited.
    if (Value && FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditMode && HandleAllocated()) ShowEditor();
    UpdateVertScrollBar();
    FColumns->ActiveChanged();
}

void TCustomDBGridEh::LayoutChanged() {
    if (!HandleAllocated() || FSumListRecalcing) return;
    if (ComponentState().Contains(csDesigning) && FSumList->Active()) {
        FSumListRecalcing = true;
        TScopeGuard done([this] { FSumListRecalcing = false; });
        FSumList->RecalcAll();
    }
    const Integer indicatorWidth = CalcIndicatorColWidth();
    if (indicatorWidth == FRecNoTextWidth) {
        UpdateRowCount();
    } else {
        FRecNoTextWidth = indicatorWidth;
        FSizeChanged = true;
        AutoFitIfNeeded();
    }
    const bool barShown = FVertScrollBar->IsScrollBarVisible();
    UpdateVertScrollBar();
    if (barShown != FVertScrollBar->IsScrollBarVisible() && FAutoFitColWidths &&
        !ComponentState().Contains(csDesigning)) {
        BeginLayout();
        EndLayoutDeferred();
    }
    UpdateActive();
    InvalidateEditor();
    ValidateRect(Handle(), nullptr);
    Invalidate();
}

void TCustomDBGridEh::RecordChanged(Integer Distance) {
    if (!HandleAllocated()) return;
    if (FIntMemTable) {
        const Integer oldRow = Row();
        UpdateMemTableRowCount();
        UpdateVertScrollBar();
        InvalidateRow(oldRow);
        InvalidateRow(Row());
        InvalidateFooter();
        if (FUpdateLock == 0) UpdateWindow(Handle());
        return;
    }
    if (FDataLink->ActiveRecord() >= RowCount() - TopDataOffset()) UpdateRowCount();
    if (Distance != 0 && FUpdateLock > 0) return ScrolledWhileLocked();
    const bool barShown = FVertScrollBar->IsScrollBarVisible();
    UpdateVertScrollBar();
    if (barShown != FVertScrollBar->IsScrollBarVisible() && FAutoFitColWidths &&
        !ComponentState().Contains(csDesigning)) {
        BeginLayout();
        EndLayoutDeferred();
    }
    const Integer oldRow = Row();
    UpdateActive();
    InvalidateRow(oldRow);
    InvalidateRow(Row());
    if (Distance != 0) {
        HideEditor();
        ScrollDataRows(Distance);
        if (FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
    }
    InvalidateFooter();
    if (FUpdateLock == 0) UpdateWindow(Handle());
}

// A walk under the paint lock moves many records and is painted once, when the lock ends
// (EndUpdate): moving the window's pixels, the scroll bar and the rows at every step would
// cost a screenful per record.
void TCustomDBGridEh::ScrolledWhileLocked() {
    UpdateActive();
    if (FRepaintAfterUpdate) return;
    FRepaintAfterUpdate = true;
    HideEditor();
    Invalidate();
}

void TCustomDBGridEh::EndUpdate() {
    if (FUpdateLock > 0) --FUpdateLock;
    if (FUpdateLock > 0 || !FRepaintAfterUpdate) return;
    FRepaintAfterUpdate = false;
    if (!HandleAllocated()) return;
    UpdateVertScrollBar();
    UpdateActive();
    Invalidate();
    if (FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
}

// Fewer records than a page move the painted rows' pixels; only the uncovered rows,
// the indicator's old and new current rows and the first row of hidden duplicates
// are painted again.
void TCustomDBGridEh::ScrollDataRows(Integer Distance) {
    if (std::abs(Distance) > VisibleDataRowCount()) return Invalidate();
    if (FIndicatorOffset > 0) InvalidateCell(0, FSelRow);
    const TRect first = CalcCellRect(0, TopDataOffset());
    const TRect last = CalcCellRect(0, RowCount() - 1);
    const TRect area{0, first.Top, ClientWidth(), last.Bottom + RowLineWidth()};
    const Integer step = FStdDefaultRowHeight + RowLineWidth();
    ScrollWindowEx(Handle(), 0, -Distance * step, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    if (FIndicatorOffset > 0) InvalidateCell(0, Row());
    InvalidateRow(Row());
    bool hidesDuplicates = false;
    for (Integer i = 0; i < FColumns->Count(); ++i) hidesDuplicates = hidesDuplicates || FColumns->Items(i)->HideDuplicates();
    if (hidesDuplicates) InvalidateRow(TopDataOffset());
}

bool TCustomDBGridEh::AcquireFocus() {
    if (!FAcquireFocus || !CanFocus() || ComponentState().Contains(csDesigning)) return true;
    SetFocus();
    if (GridOrEditorFocused()) return true;
    // An MDI frame keeps the focus on its client window: set it on the grid directly.
    TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
    if (active && active->FormStyle() == fsMDIForm && HandleAllocated()) {
        ::SetFocus(Handle());
        return GridOrEditorFocused();
    }
    return false;
}

// --- filter-row settings --------------------------------------------------------------------

void TSTDBGridEhFilter::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TSTDBGridEhFilter*>(Source);
    if (!src) return TPersistent::Assign(Source);
    SetLocal(src->Local());
    SetVisible(src->Visible());
}

// A hidden filter row ends its editing; a shown cell editor moves with the rows.
void TSTDBGridEhFilter::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    if (!Value) FGrid->StopFilterEdit();
    FGrid->AutoFitIfNeeded();
    if (FGrid->EditorMode()) FGrid->InvalidateEditor();
}

void TSTColumnFilterEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TSTColumnFilterEh*>(Source);
    if (!src) return TPersistent::Assign(Source);
    FDataField = src->DataField();
    FKeyField = src->KeyField();
    FListField = src->ListField();
    SetListSource(src->ListSource());
    SetVisible(src->Visible());
}

TPersistent* TSTColumnFilterEh::GetOwner() { return FColumn; }

void TSTColumnFilterEh::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    if (TCustomDBGridEh* grid = FColumn ? FColumn->Grid() : nullptr) grid->Invalidate();
}

// --- the title tree -------------------------------------------------------------------------

THeadTreeNode::~THeadTreeNode() {
    if (!Host) FreeChildren();
}

void THeadTreeNode::FreeChildren() {
    if (!Child) return;
    THeadTreeNode* first = Child;
    THeadTreeNode* node = first;
    do {
        THeadTreeNode* next = node->Next;
        node->FreeChildren();
        delete node;
        node = next;
    } while (node != first);
    Child = nullptr;
}

bool THeadTreeNode::Contains(const THeadTreeNode* ANode) const {
    if (ANode == this) return true;
    if (!Child) return false;
    const THeadTreeNode* node = Child;
    do {
        if (node->Contains(ANode)) return true;
        node = node->Next;
    } while (node != Child);
    return false;
}

THeadTreeNode* THeadTreeNode::Add(THeadTreeNode* AAfter, const String& AText, Integer AHeight, Integer AWidth) {
    if (!AAfter || !Contains(AAfter)) throw Exception(u"Node not in Tree");
    auto* node = new THeadTreeNode(AText, AHeight, AWidth);
    node->Host = AAfter->Host;
    node->Next = AAfter->Next;
    AAfter->Next = node;
    return node;
}

THeadTreeNode* THeadTreeNode::AddChild(THeadTreeNode* ANode, const String& AText, Integer AHeight, Integer AWidth) {
    if (!ANode || !Contains(ANode)) throw Exception(u"Node not in Tree");
    if (!ANode->Child) {
        auto* node = new THeadTreeNode(AText, AHeight, AWidth);
        node->Host = ANode;
        ANode->Child = node;
        return node;
    }
    THeadTreeNode* last = ANode->Child;
    while (last->Next != ANode->Child) last = last->Next;
    return Add(last, AText, AHeight, AWidth);
}

bool TCustomDBGridEh::ValidFieldIndex(Integer FieldIndex) const {
    if (FieldIndex < 0) return false;
    for (Integer i = 0; i < FDataLink->FieldCount(); ++i)
        if (FDataLink->MappedIndex(i) == FieldIndex) return true;
    return false;
}
