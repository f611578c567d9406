// Incremental search: the typed characters gather into a search text, and the grid
// moves to the first record whose current cell starts with it, whatever the letter
// case. The mode times out on window timer 2 after the last keystroke unless it was
// started by the search shortcut; navigation ends it.
#include "grid/DBGridEh.h"

#include "platform/ui/Clipbrd.h"
#include "platform/ui/Menus.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"

namespace {

// Gathers typed characters into FInplaceSearchText and moves the grid to a matching record. The
// key and character handlers call StartInplaceSearch, which tries the held text with the new part
// added, keeps it only on a match, hides the editor and starts the timer afresh. StopInplaceSearch
// clears the mode, on the timer, on the keys that leave it or when the record moves;
// FInplaceSearchStepping marks the moves the search makes itself, so that they do not end it.
// DrawInplaceSearchText paints the matched head over the cell's text.
constexpr UINT_PTR kInplaceSearchTimerIdEh = 2;

// A search moves the record, which would break into an edit, an insert or a key being entered.
bool DataSetTakesSearchEh(TDataSet* DataSet) {
    const TDataSetState state = DataSet->State();
    return state != dsEdit && state != dsInsert && state != dsSetKey;
}

bool IsTrailSurrogateEh(Char Ch) { return Ch >= 0xDC00 && Ch <= 0xDFFF; }
bool IsLeadSurrogateEh(Char Ch) { return Ch >= 0xD800 && Ch <= 0xDBFF; }

bool NoModifiersEh(TShiftState Shift) {
    return !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
}

}  // namespace

// An empty ss searches again for the text already held, as the next and prior keys do, or just
// enters the mode if there is none. With "ab" held, a typed "c" is kept only if some cell starts
// with "abc"; otherwise "ab" stays. A negative TimeOut sets no timer.
void TCustomDBGridEh::StartInplaceSearch(const String& ss, Integer TimeOut, TLocateTextDirectionEh Direction) {
    if (!FDataLink->Active()) return;
    String text = FInplaceSearchText + ss;
    bool found = false;
    if (!text.empty()) {
        BeginUpdate();
        FInplaceSearchStepping = true;
        ThenClosing(
            [&] {
                found = LocateText(String(), text, {ltoCaseInsensitiveEh, ltoMatchFormatEh, ltoStopOnEscape},
                                   Direction, ltmFromBegingEh, lttInAllNodesEh);
                const Integer dataCol = SelectedIndex();
                // The text takes the letter case of the data it matched.
                if (found && dataCol >= 0 && dataCol < FColumns->Count())
                    text = FColumns->Items(dataCol)->DisplayText().substr(0, text.size());
            },
            [this] {
                FInplaceSearchStepping = false;
                EndUpdate();
            });
    }
    // Over the whole table the found row would only just come into view at an edge; in the
    // middle the rows around it show as well.
    if (found && FIntMemTable && HandleAllocated()) SafeMoveTop(Row() - VisibleRowCount() / 2, false);
    // From here on the steps also run when nothing was found, so a key without a match still keeps
    // the mode alive and renews its time.
    HideEditor();
    FInplaceSearching = true;
    if (found) FInplaceSearchText = text;
    InvalidateRow(Row());
    InvalidateIndicatorRow();
    FInplaceSearchTimeOut = TimeOut;
    RestartInplaceSearchTimer();
}

void TCustomDBGridEh::StopInplaceSearch() {
    if (!FInplaceSearching) return;
    StopInplaceSearchTimer();
    FInplaceSearching = false;
    FInplaceSearchText.clear();
    InvalidateRow(Row());
    InvalidateIndicatorRow();
    // The search hid the editor, which also left the editor mode; an always-shown editor
    // comes back (ShowEditor still asks whether the cell may show one).
    if (FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TCustomDBGridEh::InplaceSearchRecordMoved() {
    if (!FInplaceSearchStepping) StopInplaceSearch();
}

void TCustomDBGridEh::RestartInplaceSearchTimer() {
    StopInplaceSearchTimer();
    if (FInplaceSearchTimeOut < 0 || !HandleAllocated()) return;
    SetTimer(Handle(), kInplaceSearchTimerIdEh, static_cast<UINT>(FInplaceSearchTimeOut), nullptr);
    FInplaceSearchTimerActive = true;
}

void TCustomDBGridEh::StopInplaceSearchTimer() {
    if (!FInplaceSearchTimerActive) return;
    // Without a window handle its timer is gone as well, and only the flag is left to clear.
    if (HandleAllocated()) KillTimer(Handle(), kInplaceSearchTimerIdEh);
    FInplaceSearchTimerActive = false;
}

bool TCustomDBGridEh::HandleInplaceSearchTimer(TMessage& Message) {
    if (Message.Msg != WM_TIMER || Message.WParam != kInplaceSearchTimerIdEh) return false;
    StopInplaceSearch();
    Message.Result = 0;
    return true;
}

void TCustomDBGridEh::ShowFindDialogFor(const String& Text) {
    const Integer dataCol = SelectedIndex();
    const String fieldName =
        dataCol >= 0 && dataCol < FColumns->Count() ? FColumns->Items(dataCol)->FieldName() : String();
    // The grid's own centre goes before the default one, and the plain procedure is used only if
    // there is neither.
    if (TDBGridEhCenter* center = FCenter ? FCenter : DBGridEhDefaultCenter())
        center->ShowFindDialog(this, Text, IsFindDialogShowAsModal(), fieldName);
    else if (const TShowFindDialogProcEh& proc = DBGridEhShowFindDialogProc())
        proc(this, Text, fieldName, IsFindDialogShowAsModal());
}

bool TCustomDBGridEh::InplaceSearchKeyDown(Word& Key, TShiftState Shift) {
    if (!FDataLink->Active()) return false;
    const TShortCut shortCut = ShortCut(Key, Shift);
    if (shortCut != 0 && shortCut == DBGridEhIncSearchKey) {
        if (FOptionsEh.Contains(dghIncSearch)) {
            if (FInplaceSearching && FOptionsEh.Contains(dghDialogFind)) {
                // Copied first, because StopInplaceSearch clears it.
                const String text = FInplaceSearchText;
                StopInplaceSearch();
                ShowFindDialogFor(text);
            } else {
                StartInplaceSearch(String(), -1, ltdAllEh);
            }
            Key = 0;
            return true;
        }
        if (FOptionsEh.Contains(dghDialogFind)) {
            ShowFindDialogFor(String());
            Key = 0;
            return true;
        }
    }
    if (!FInplaceSearching) return false;
    if (NoModifiersEh(Shift) && (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_F2)) {
        StopInplaceSearch();
    } else if (NoModifiersEh(Shift) && Key == VK_BACK) {
        if (!FInplaceSearchText.empty()) {
            // A character stored as a surrogate pair loses both halves at once.
            const bool pair = FInplaceSearchText.size() >= 2 && IsTrailSurrogateEh(FInplaceSearchText.back());
            FInplaceSearchText.resize(FInplaceSearchText.size() - (pair ? 2 : 1));
        }
        // The shorter text is the head of what already matched, so the row is repainted without a
        // new search.
        InvalidateRow(Row());
        RestartInplaceSearchTimer();
    } else if (shortCut != 0 && shortCut == DBGridEhIncSearchNextKey) {
        // The time-out in force is passed on, so a search begun by the shortcut stays without one.
        StartInplaceSearch(String(), FInplaceSearchTimeOut, ltdDownEh);
    } else if (shortCut != 0 && shortCut == DBGridEhIncSearchPriorKey) {
        StartInplaceSearch(String(), FInplaceSearchTimeOut, ltdUpEh);
    } else if (shortCut == ShortCut(VK_INSERT, TShiftState{ssShift}) || shortCut == ShortCut('V', TShiftState{ssCtrl})) {
        StartInplaceSearch(Clipboard()->AsText(), FInplaceSearchTimeOut, ltdAllEh);
    } else {
        // The key stays as it is for the caller, and the search goes on.
        return false;
    }
    Key = 0;
    return true;
}

bool TCustomDBGridEh::InplaceSearchTakesChar(Char Ch) {
    // Backspace is let through although InplaceSearchKeyPress drops it: during a search
    // InplaceSearchKeyDown has already shortened the text.
    if (Ch < u' ' && Ch != VK_BACK) return false;
    if (!FDataLink->Active() || !DataSetTakesSearchEh(FDataLink->DataSet())) return false;
    if (FInplaceSearching) return true;
    if (FOptionsEh.Contains(dghIncSearch) && !ColumnEditable(SelectedIndex())) return true;
    return FOptionsEh.Contains(dghPreferIncSearch) && !FOptions.Contains(dgAlwaysShowEditor) && !EditorVisible();
}

void TCustomDBGridEh::InplaceSearchKeyPress(Char Ch) {
    if (Ch < u' ') return;
    String typed(1, Ch);
    // A character outside the basic plane arrives in two messages: both go together.
    if (IsLeadSurrogateEh(Ch) && HandleAllocated()) {
        MSG next{};
        // Taken out of the queue, the second half does not arrive again as a character of its own.
        if (PeekMessage(&next, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE)) typed += static_cast<Char>(next.wParam);
    }
    if (FInplaceSearching)
        StartInplaceSearch(typed, FInplaceSearchTimeOut, ltdAllEh);
    else if (FOptionsEh.Contains(dghPreferIncSearch) && !FOptions.Contains(dgAlwaysShowEditor) && !EditorVisible())
        StartInplaceSearch(typed, DBGridEhIncSearchTimeOut, ltdAllEh);
}

void TCustomDBGridEh::DrawInplaceSearchText(TColumnEh* Column, const TRect& TextRect, Integer DX, Integer DY,
                                            TAlignment Alignment, const String& Text) {
    // The cell's own letters are drawn, not the typed ones: a search text of 3 characters over
    // "Berlin" gives "Ber".
    const String shown = Text.substr(0, FInplaceSearchText.size());
    if (shown.empty()) return;
    TCanvas* canvas = Canvas();
    // Right-aligned and centred text is placed by the width of the whole text, so the head must be
    // too, or it would not lie over the letters already drawn.
    const Integer fullWidth = canvas->TextWidth(Text);
    const Integer shownWidth = canvas->TextWidth(shown);
    Integer x = TextRect.Left + DX;
    if (Alignment == taRightJustify)
        x = TextRect.Right - fullWidth - 3;
    else if (Alignment == taCenter)
        x = TextRect.Left + TextRect.Width() / 2 - fullWidth / 2;
    Integer y = TextRect.Top + DY;
    const Integer height = canvas->TextHeight(shown);
    const TTextLayout layout = Column->Layout();
    if (layout != tlTop && height < TextRect.Height() - DY)
        y = layout == tlCenter ? (TextRect.Top + TextRect.Bottom - height) / 2 : TextRect.Bottom - height;
    // Only the box is clipped to the cell; x and y stay as they are, so a head that starts outside
    // shows its visible part in place.
    const TRect box{std::max(x, TextRect.Left), std::max(y, TextRect.Top), std::min(x + shownWidth, TextRect.Right),
                    std::min(y + height, TextRect.Bottom)};
    if (box.Right <= box.Left || box.Bottom <= box.Top) return;
    // Both colours are put back because the canvas is drawn on further.
    const TColor savedBrush = canvas->Brush()->Color();
    const TColor savedFont = canvas->Font()->Color();
    canvas->Brush()->SetColor(DBGridEhInplaceSearchColor);
    canvas->Font()->SetColor(DBGridEhInplaceSearchTextColor);
    canvas->TextRect(box, x, y, shown);
    canvas->Brush()->SetColor(savedBrush);
    canvas->Font()->SetColor(savedFont);
}
