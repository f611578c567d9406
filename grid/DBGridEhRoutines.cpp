// Small pieces of the data grid's unit that its other parts share: the list of
// selected records, the filter-row editor, font and canvas helpers, field reading,
// the nested wait cursor and the bitmap all grids share.
#include "grid/DBGridEhRoutines.h"

#include "grid/DBGridEh.h"
#include "grid/PlatformEh.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawText.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"

#include <algorithm>
#include <limits>

namespace {

// Backs the grid with stateless helpers, two counted resources and the selection code that touches
// the grid itself. One function-local static holds the counts for the wait cursor and the shared
// bitmap: the call that finds a count at zero sets the resource up, the one that brings it back to
// zero undoes it, so the calls must balance. TBookmarkListEh lets its base list do the work of a
// change first, then tells the grid's Selection object or repaints a row. SelectionToGridRect
// finds selected rows by moving the active record for a moment and putting it back.
struct TGridRoutinesStateEh {
    Integer waitCursorCount = 0;
    TCursor savedCursor = crDefault;
    std::unique_ptr<TBitmap> sharedBitmap;
    Integer sharedBitmapUsers = 0;
};

TGridRoutinesStateEh& GridRoutinesState() {
    // Built on the first call, so the state is ready whichever start-up code asks for it first.
    static TGridRoutinesStateEh state;
    return state;
}

bool InIntegerRangeEh(Double Value) {
    // A NaN fails both comparisons and so counts as out of range, which sends FieldAsIntegerDef to
    // its default.
    return Value >= std::numeric_limits<Integer>::min() && Value <= std::numeric_limits<Integer>::max();
}

}  // namespace

// --- fonts and canvas -----------------------------------------------------------------------

void SaveFontData(TFont* Font, TFontDataEh& Data) {
    Data.Height = Font->Height();
    Data.Pitch = Font->Pitch();
    Data.Style = Font->Style();
    Data.Charset = Font->Charset();
    Data.Name = Font->Name();
    Data.Color = Font->Color();
}

void RestoreFontData(const TFontDataEh& Data, TFont* Font) {
    // The snapshot holds no orientation or quality, so a change to those two between save and
    // restore stays in the font.
    if (Font->Height() != Data.Height) Font->SetHeight(Data.Height);
    if (Font->Pitch() != Data.Pitch) Font->SetPitch(Data.Pitch);
    if (Font->Style() != Data.Style) Font->SetStyle(Data.Style);
    if (Font->Charset() != Data.Charset) Font->SetCharset(Data.Charset);
    if (Font->Name() != Data.Name) Font->SetName(Data.Name);
    if (Font->Color() != Data.Color) Font->SetColor(Data.Color);
}

void MirrorCanvas(TCanvas* Canvas, bool Mirrored, Integer Width, Integer Height) {
    const HDC dc = Canvas->Handle();
    // The mode has to be set first: in the default text mode Windows ignores both extent calls
    // below.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, Mirrored ? Width : 0, 0, nullptr);
    SetViewportExtEx(dc, Width, Height, nullptr);
    // A negative window extent with its origin at Width flips x to Width - x. With Width 200,
    // logical 30 lands on (30 - 200) * 200 / -200 = 170. Unmirrored, both extents are equal and
    // coordinates pass through unchanged.
    SetWindowExtEx(dc, Mirrored ? -Width : Width, Height, nullptr);
}

void SwapRectExtent(TRect& Rect) {
    // Both sizes are read before an edge is written, as each new edge needs the other size. {10,
    // 20, 110, 50} is 100 by 30 and becomes {10, 20, 40, 120}.
    const Integer width = Rect.Right - Rect.Left;
    const Integer height = Rect.Bottom - Rect.Top;
    Rect.Right = Rect.Left + height;
    Rect.Bottom = Rect.Top + width;
}

bool FontsLookAlikeEh(const TFont& A, const TFont& B) {
    return A.Name() == B.Name() && A.Height() == B.Height() && A.Style() == B.Style() &&
           A.Charset() == B.Charset() && A.Pitch() == B.Pitch() && A.Orientation() == B.Orientation() &&
           A.Quality() == B.Quality() && A.Color() == B.Color();
}

HDC CanvasTextDC(TCanvas* Canvas) {
    Canvas->TextExtent(String());  // the canvas selects its font for its own text calls only
    return Canvas->Handle();
}

bool TextExceedsRect(UINT DrawFlags, TCanvas* Canvas, Integer Reserve, Integer& Height, Integer& Width,
                     bool WordWrap, const TRect& Rect, const String& Text, Integer VReserve) {
    // Two pixels go off on top of Reserve: a rectangle 100 wide with Reserve 4 leaves 94.
    const Integer room = Rect.Right - Rect.Left - Reserve - 2;
    // The measuring rectangle is at least one pixel wide even when the reserves use up the room.
    // The test at the end compares with the unclamped room, so a negative room reports text as not
    // fitting.
    TRect measured{0, 0, std::max(room, 1), 0};
    // DT_CALCRECT measures without drawing. DT_NOPREFIX counts an ampersand as a character instead
    // of an underline mark.
    UINT flags = DrawFlags | DT_CALCRECT | DT_NOPREFIX;
    if (WordWrap) flags |= DT_WORDBREAK;
    DrawText(CanvasTextDC(Canvas), Text.c_str(), static_cast<int>(Text.size()), &measured, flags);
    Width = measured.Right - measured.Left;
    Height = measured.Bottom - measured.Top;
    // One pixel of extra height is let through: in a rectangle 20 high with VReserve 3, a text 18
    // high still fits and one of 19 does not.
    return Width > room || Height > Rect.Bottom - Rect.Top - VReserve + 1;
}

Integer TextWidthNoPrefix(TCanvas* Canvas, const String& Text) {
    // The starting width of 1 does not limit the result, since without DT_WORDBREAK the
    // calculation moves the right edge out to the text.
    TRect measured{0, 0, 1, 0};
    DrawText(CanvasTextDC(Canvas), Text.c_str(), static_cast<int>(Text.size()), &measured, DT_CALCRECT | DT_NOPREFIX);
    return measured.Right - measured.Left;
}

// --- fields ---------------------------------------------------------------------------------

Integer FieldAsIntegerDef(TField* Field, Integer Default) {
    switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord: return Field->AsInteger();
    case ftFloat:
    case ftCurrency: return InIntegerRangeEh(Field->AsFloat()) ? Field->AsInteger() : Default;
    case ftBCD:
    // A Null BCD gives Default, unlike a Null float, so the Null test comes before the value is
    // read.
    case ftFMTBcd: return !Field->IsNull() && InIntegerRangeEh(Field->AsFloat()) ? Field->AsInteger() : Default;
    default: break;
    }
    if (dynamic_cast<TLargeintField*>(Field)) {
        const Int64 value = Field->AsLargeInt();
        // The range is checked on the 64-bit value, because the cast below would silently drop the
        // high bits.
        if (value >= std::numeric_limits<Integer>::min() && value <= std::numeric_limits<Integer>::max())
            return static_cast<Integer>(value);
    }
    return Default;
}

bool AllFieldsCanModify(const std::vector<TField*>& Fields) {
    // An empty list answers true.
    for (TField* field : Fields)
        if (!field->CanModify()) return false;
    return true;
}

// --- errors, messages, input ----------------------------------------------------------------

void RaiseGridOperationError(const String& Message) { throw EInvalidGridOperationEh(Message); }

void DiscardPendingMessage(HWND Window, UINT Msg) {
    MSG taken{};
    // PeekMessage can hand over a WM_QUIT whatever message range was asked for, and PM_REMOVE has
    // then taken it out. Without the new post, with the same exit code, the message loop would not
    // see the request to end.
    if (PeekMessage(&taken, Window, Msg, Msg, PM_REMOVE) && taken.message == WM_QUIT)
        PostQuitMessage(static_cast<int>(taken.wParam));
}

TShiftState CurrentShiftState() {
    TShiftState state;
    // The sign bit of GetKeyState means the key is down, as of the last message this thread took
    // from its queue and not at this very instant.
    if (GetKeyState(VK_SHIFT) < 0) state.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0) state.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0) state.Include(ssAlt);
    return state;
}

String GridDefaultSection(TComponent* Component) {
    if (!Component) return String();
    if (dynamic_cast<TCustomForm*>(Component)) return Component->ClassName();
    String section = Component->Name();
    // Owner names are put in front, nearest owner last, until the first form is met. Grid1 owned
    // by Pane1 becomes "Pane1.Grid1", and the form's class name goes before that with no dot.
    // Without a form in the chain the dotted path alone is the section.
    for (TComponent* owner = Component->Owner(); owner; owner = owner->Owner()) {
        if (dynamic_cast<TCustomForm*>(owner)) return owner->ClassName() + section;
        section = owner->Name() + u"." + section;
    }
    return section;
}

void BeginWaitCursor() {
    TGridRoutinesStateEh& state = GridRoutinesState();
    // Saving at depth zero alone matters: a nested call would save the hour-glass itself, and the
    // last EndWaitCursor would then leave it showing.
    if (state.waitCursorCount == 0 && Screen) {
        state.savedCursor = Screen->Cursor();
        Screen->SetCursor(crHourGlass);
    }
    ++state.waitCursorCount;
}

void EndWaitCursor() {
    TGridRoutinesStateEh& state = GridRoutinesState();
    // A surplus call is ignored, so the count cannot drop below zero and upset the next pair.
    if (state.waitCursorCount == 0) return;
    if (--state.waitCursorCount == 0 && Screen) Screen->SetCursor(state.savedCursor);
}

void InvalidateGridRow(TCustomGridEh* Grid, Integer Row) {
    // Row counts from the top of the grid, titles included, so a record position needs
    // TopDataOffset added first, as WriteCurrentRowSelected does.
    for (Integer col = 0; col < Grid->FullColCount(); ++col) Grid->InvalidateCell(col, Row);
}

// --- shared objects -------------------------------------------------------------------------

TDBGridEhStyle* DBGridEhStyleInstance() { return DBGridEhDefaultStyle(); }
TDBGridEhCenter* DBGridEhCenterInstance() { return DBGridEhDefaultCenter(); }

TBitmap* AcquireSharedGridBitmap() {
    TGridRoutinesStateEh& state = GridRoutinesState();
    // The count is tested before it rises, so the first user creates the bitmap and later ones get
    // the same pointer. That pointer is dead once the last user has released.
    if (state.sharedBitmapUsers++ == 0) state.sharedBitmap = std::make_unique<TBitmap>();
    return state.sharedBitmap.get();
}

void ReleaseSharedGridBitmap() {
    TGridRoutinesStateEh& state = GridRoutinesState();
    if (state.sharedBitmapUsers == 0) return;
    if (--state.sharedBitmapUsers == 0) state.sharedBitmap.reset();
}

// Null while nobody holds the bitmap. Looking it up here does not add a user.
TBitmap* SharedGridBitmap() { return GridRoutinesState().sharedBitmap.get(); }

void SetEditValueAndText(TCustomDBEditEh* Edit, const Variant& Value, const String& Text) {
    Edit->SetValue(Value);
    Edit->SetEditText(Text);
}

// --- TBookmarkListEh ------------------------------------------------------------------------

TDataSet* TBookmarkListEh::ReadDataSet() {
    TDataSource* source = FGrid->DataSource();
    // Null without a data source, which the callers here test for before they use it.
    return source ? source->DataSet() : nullptr;
}

void TBookmarkListEh::ListChanged() { FGrid->Invalidate(); }

void TBookmarkListEh::WriteCurrentRowSelected(bool Value) {
    TDataSet* dataSet = ReadDataSet();
    // The append position, or an inserted record not yet posted, has no bookmark to keep.
    if (Value && dataSet && (dataSet->IsEmpty() || dataSet->State() == dsInsert)) return;
    TBMListEh::WriteCurrentRowSelected(Value);
    // One row is enough to redraw, and even that is left out when the grid already has a repaint
    // waiting.
    if (FGrid->DataLink()->Active() && !FGrid->RepaintAfterUpdatePending())
        InvalidateGridRow(FGrid, FGrid->TopDataOffset() + FGrid->DataLink()->ActiveRecord());
    // Once a record is selected, a selection of another kind has to go. It is cleared while the
    // old type is still set, and the type changes to bookmarks after that.
    if (Count() > 0 && FGrid->Selection()->SelectionType() != gstRecordBookmarks) {
        FGrid->Selection()->Clear();
        FGrid->Selection()->SetSelectionType(gstRecordBookmarks);
    }
}

void TBookmarkListEh::ClearCache() {
    TBMListEh::ClearCache();
    // Notifications are held back while KeepInDataSetOrder sorts, as reordering leaves the same
    // records selected. Selection may also be null here.
    if (!FGrid->Selection() || FResorting) return;
    FGrid->Selection()->UpdateState();
    FGrid->Selection()->SelectionChanged();
}

void TBookmarkListEh::UpdateState() {
    if (FGrid->Selection()) FGrid->Selection()->UpdateState();
}

void TBookmarkListEh::Clear() {
    TBMListEh::Clear();
    if (FGrid->Selection()) FGrid->Selection()->SelectionChanged();
}

void TBookmarkListEh::KeepInDataSetOrder() {
    TDataSet* dataSet = ReadDataSet();
    if (!dataSet || !FGrid->DataLink()->Active() || Count() < 2) return;
    bool ordered = true;
    // Neighbouring pairs are compared first, so a list already in order is not sorted again. For
    // records 2, 5, 3 the pair 5, 3 ends the loop and leads to the sort; equal neighbours count as
    // ordered.
    for (Integer i = 1; i < Count() && ordered; ++i)
        ordered = DataSetCompareBookmarks(dataSet, GetItem(i - 1), GetItem(i)) <= 0;
    if (ordered) return;
    FResorting = true;
    // The guard lowers the flag even if a comparison throws; left raised, it would silence
    // ClearCache from then on.
    TScopeGuard done([this] { FResorting = false; });
    CustomSort(dataSet, [](TBMListEh* List, TDataSet* DataSet, Integer Index1, Integer Index2) {
        return DataSetCompareBookmarks(DataSet, List->GetItem(Index1), List->GetItem(Index2));
    });
}

TCellRectEh TBookmarkListEh::SelectionToGridRect() {
    // All -1 means that no selected row was found, or that the link is closed.
    TCellRectEh none{-1, -1, -1, -1};
    TGridDataLinkEh* link = FGrid->DataLink();
    if (!link->Active() || Count() == 0) return none;
    Integer first = -1, last = -1;
    const Integer kept = link->ActiveRecord();
    TDataSet* dataSet = link->DataSet();
    if (FGrid->IntMemTable()) {
        const Integer top = FGrid->TopDataOffset();
        // TopRow counts title rows, data rows do not. With TopRow 11, one title row and 20 visible
        // rows, from is 10 and to is at most 31, so rows 10 to 30 are looked at; the extra one
        // covers a row cut off at the bottom.
        const Integer from = std::max(0, FGrid->TopRow() - top);
        const Integer to = std::min(FGrid->DataRecordCount(), from + FGrid->VisibleRowCount() + 1);
        for (Integer row = from; row < to; ++row) {
            FGrid->SetDataRowActive(row);
            // Made anew for each row, so the active row is restored on the continue below and on
            // an exception too.
            TScopeGuard restore([this] { FGrid->RestoreDataRowActive(); });
            if (IndexOf(dataSet->Bookmark()) < 0) continue;
            if (first < 0) first = row;
            last = row;
        }
        if (first < 0) return none;
        // The rectangle spans full width from the first selected row to the last, so unselected
        // rows between them lie inside it.
        return TCellRectEh{0, first + top, FGrid->ColCount() - 1, last + top};
    }
    try {
        for (Integer row = 0; row < link->RecordCount(); ++row) {
            // Moving the active record within the link's buffer makes the data set answer with
            // that row's bookmark. The position in kept must be put back on both the normal and
            // the throwing path, or the grid would go on with the wrong current row.
            link->SetActiveRecord(row);
            if (IndexOf(dataSet->Bookmark()) < 0) continue;
            if (first < 0) first = row;
            last = row;
        }
    } catch (...) {
        link->SetActiveRecord(kept);
        throw;
    }
    link->SetActiveRecord(kept);
    if (first < 0) return none;
    const Integer top = FGrid->TopDataOffset();
    return TCellRectEh{0, first + top, FGrid->ColCount() - 1, last + top};
}

// --- TInplaceFilterEditEh -------------------------------------------------------------------

void TInplaceFilterEditEh::SelectAll() {
    // The range 0 to -1 is the edit control's way to say the whole text. Without a window nothing
    // is sent.
    if (HandleAllocated()) SendMessage(Handle(), EM_SETSEL, 0, static_cast<LPARAM>(-1));
}

TRect TInplaceFilterEditEh::GetEditingRect() {
    TRect r = TDBComboBoxEh::GetEditingRect();
    ++r.Top;
    return r;
}
