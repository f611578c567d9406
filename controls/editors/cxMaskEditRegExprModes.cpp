// The regular-expression mask modes. The text is kept split at the cursor: the head (before
// it) has been fed to the engine, the tail (after it) has not. Every operation first brings
// the split in step with the editor, then moves characters between head and tail, feeding or
// stepping the engine as it goes. Every such move is clamped to what the giving side holds:
// a text set from code that the pattern refuses leaves the engine behind the head, and no
// count taken from the engine may then run past the text or keep a loop waiting for a
// character that is not there.

#include "controls/editors/cxMaskEdit.h"

#include "controls/core/dxCore.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/Input.h"

#include <algorithm>

namespace {

constexpr Char cxBackspaceChar = u'\b';

// The sign is tested before the cast, since -1 cast to size_t would be a huge count.
std::size_t Clamped(Integer ACount, const String& AFrom) {
    return ACount <= 0 ? 0 : std::min(static_cast<std::size_t>(ACount), AFrom.size());
}

// Compiles AMask into AEngine; EcxRegExprError passes.
void CompileMask(TcxRegExpr& AEngine, const String& AMask) {
    const UTF8String utf8 = StringToUtf8(AMask);
    TBytesStream stream(TBytes(utf8.begin(), utf8.end()));
    AEngine.Compile(&stream);
}

// Switches the engine's forced advance off for a scope and back on at its end (which lets
// the engine move on over what is forced at that point).
class TUpdateOff {
public:
    explicit TUpdateOff(TcxRegExpr& AEngine) : FEngine(AEngine) { FEngine.SetUpdateOn(false); }
    // Turning the advance on makes the engine run Update at once, so what is forced at the scope's
    // end reaches the handler here; code that needs it reads it after the closing brace.
    ~TUpdateOff() { FEngine.SetUpdateOn(true); }
    TUpdateOff(const TUpdateOff&) = delete;
    TUpdateOff& operator=(const TUpdateOff&) = delete;

private:
    TcxRegExpr& FEngine;
};

} // namespace

// ==== Regular-expression mode

TcxMaskEditRegExprMode::TcxMaskEditRegExprMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditCustomMode(AEdit, AProperties), FRegExpr(std::make_unique<TcxRegExpr>()) {
    SetRegExprCaseInsensitive();
}

TcxMaskEditRegExprMode::~TcxMaskEditRegExprMode() = default;

void TcxMaskEditRegExprMode::SetRegExprCaseInsensitive() {
    if (TcxCustomMaskEditProperties* properties = Properties()) FRegExpr->SetCaseInsensitive(properties->CaseInsensitive());
}

void TcxMaskEditRegExprMode::Compile(const String& AMask) {
    FEditMask = AMask;
    if (IsMaskEmpty(AMask)) return;
    try {
        CompileMask(*FRegExpr, AMask);
    } catch (const EcxRegExprError& E) {
        String message = LoadLocalizedString(&scxMaskEditRegExprError);
        const TcxRegExprErrors* errors = E.Errors();
        for (Integer i = 0; errors && i < errors->Count(); ++i) message += u"\r\n" + errors->Items(i)->FullMessage();
        throw EcxMaskEditError(message);
    }
}

// Filters rather than rejects: under a pattern of two digits "1a2" gives "12". Next may turn c
// into the pattern's case, and that form is kept. The live engine does the work, so afterwards it
// stands behind this result, whatever the split says.
String TcxMaskEditRegExprMode::GetFormattedText(const String& AText, bool) {
    if (!FRegExpr->IsCompiled()) return String();
    FRegExpr->Reset();
    String result;
    for (Char c : AText)
        if (FRegExpr->Next(c)) result += c;
    return result;
}

String TcxMaskEditRegExprMode::GetUpdatedText(const String& AText, bool) { return AText; }

void TcxMaskEditRegExprMode::GotoEnd() {
    if (!FRegExpr->IsCompiled()) return;
    SyncHeadAndTail();
    FeedToHead(static_cast<Integer>(FTail.size()));
}

bool TcxMaskEditRegExprMode::IsCursorBegin() { return SelStart() == 0; }

bool TcxMaskEditRegExprMode::IsCursorEnd() { return SelStart() == static_cast<Integer>(Text().size()); }

bool TcxMaskEditRegExprMode::IsFullValidText(const String& AText) {
    if (AText.empty()) return true;
    if (!FRegExpr->IsCompiled()) return false;
    TcxRegExpr engine;
    TcxCustomMaskEditProperties* properties = Properties();
    engine.SetCaseInsensitive(properties && properties->CaseInsensitive());
    try {
        CompileMask(engine, FEditMask);
    } catch (const EcxRegExprError&) {
        return false;
    }
    for (Char c : AText)
        if (!engine.Next(c)) return false;
    // Text that stops part way through the pattern passes with IgnoreMaskBlank; otherwise the last
    // character must leave the engine in a final state.
    return (properties && properties->IgnoreMaskBlank()) || engine.IsFinal();
}

// The cursor is not read here; the flag makes the next operation rebuild the split from the
// editor.
void TcxMaskEditRegExprMode::LMouseDown() { FMouseAction = true; }

void TcxMaskEditRegExprMode::SetText(const String& AText) {
    if (!FRegExpr->IsCompiled()) {
        FHead.clear();
        FTail = AText;
        return;
    }
    // After a paste the head has to include the pasted part: with the selection start at 3 and 4
    // characters pasted, 7 are fed. Zeroing the length keeps the next SetText from being taken for
    // a paste.
    if (ClipboardTextLength() >= 1 && !AText.empty()) {
        FRegExpr->Reset();
        FHead.clear();
        FTail = AText;
        FeedToHead(EditIsUsable() ? SelStart() + ClipboardTextLength() : ClipboardTextLength());
        SetClipboardTextLength(0);
    } else
        Restart(AText);
}

void TcxMaskEditRegExprMode::SynchronizeEditValue() {
    TcxMaskEditCustomMode::SynchronizeEditValue();
    if (!EditIsUsable()) return;
    const String text = EditText();
    SetSelStart(static_cast<Integer>(text.size()));
    if (FRegExpr->IsCompiled()) Restart(text);
}

// ---- Internal operations

void TcxMaskEditRegExprMode::SyncHeadAndTail() {
    if (!EditIsUsable()) return;
    const String text = EditText();
    // A text put into the inner edit past the mode leaves the split describing another text.
    if (FHead.size() + FTail.size() != text.size() || FHead + FTail != text) FMouseAction = true;
    if (!FMouseAction) return;
    FMouseAction = false;
    Restart(text);
    FeedToHead(CursorPos());
}

// Tries the tail from the engine's present place, then takes back each accepted character, so the
// engine ends where it began. This counts on one Prev undoing one Next, which holds while the
// forced advance is off. An empty tail fits.
bool TcxMaskEditRegExprMode::TailFits() {
    Integer accepted = 0;
    bool all = true;
    for (Char c : FTail) {
        if (!FRegExpr->Next(c)) {
            all = false;
            break;
        }
        ++accepted;
    }
    for (Integer i = 0; i < accepted; ++i) FRegExpr->Prev();
    return all;
}

void TcxMaskEditRegExprMode::DropTail() {
    if (!EditIsUsable()) {
        FTail.clear();
        return;
    }
    // The length is read before SetDisplayValue, which can rewrite the tail on its way through the
    // mode; the tail is cleared last for the same reason.
    const std::size_t tailLength = FTail.size();
    String text = VarToStr(DisplayValue());
    const std::size_t start = std::min(static_cast<std::size_t>(std::max(SelStart(), 0)), text.size());
    text.erase(start, std::min(tailLength, text.size() - start));
    SetDisplayValue(text);
    InternalSetCursor(static_cast<Integer>(text.size()));
    // Putting the text in passes it through the mode again (formatting, SetText), which
    // moves the engine; the split is rebuilt from the editor before the next operation.
    FMouseAction = true;
    FTail.clear();
}

void TcxMaskEditRegExprMode::Restart(const String& AText) {
    FHead.clear();
    FTail = AText;
    if (FRegExpr->IsCompiled()) FRegExpr->Reset();
}

void TcxMaskEditRegExprMode::FeedToHead(Integer ACount) {
    const std::size_t count = Clamped(ACount, FTail);
    for (std::size_t i = 0; i < count; ++i) {
        Char c = FTail[i];
        FRegExpr->Next(c);
    }
    FHead += FTail.substr(0, count);
    FTail.erase(0, count);
}

// Where the head holds refused characters the engine has fewer steps to undo than asked; the extra
// Prev calls then change nothing.
void TcxMaskEditRegExprMode::BackToTail(Integer ACount) {
    const std::size_t count = Clamped(ACount, FHead);
    for (std::size_t i = 0; i < count; ++i) FRegExpr->Prev();
    MoveToTail(static_cast<Integer>(count));
}

void TcxMaskEditRegExprMode::MoveToHead(Integer ACount) {
    const std::size_t count = Clamped(ACount, FTail);
    FHead += FTail.substr(0, count);
    FTail.erase(0, count);
}

void TcxMaskEditRegExprMode::MoveToTail(Integer ACount) {
    const std::size_t count = Clamped(ACount, FHead);
    FTail.insert(0, FHead.substr(FHead.size() - count));
    FHead.erase(FHead.size() - count);
}

// The cursor can stand at either end of a selection. At its end the selected text lies in the head
// and has been fed; at its start it lies in the tail.
bool TcxMaskEditRegExprMode::CursorAtSelectionEnd() {
    return SelLength() > 0 && CursorPos() == SelStart() + SelLength() && CursorPos() != SelStart();
}

void TcxMaskEditRegExprMode::CutSelection() {
    FSelect.clear();
    const Integer selStart = SelStart();
    const Integer selLength = SelLength();
    if (selLength <= 0) return;
    const Integer headLength = static_cast<Integer>(FHead.size());
    // The engine has not read this selection, so no step back is needed. With "bc" selected in
    // "abcd" and the cursor at 1, the head stays "a" and the tail becomes "d".
    if (selStart == headLength) {
        const std::size_t count = Clamped(selLength, FTail);
        FSelect = FTail.substr(0, count);
        FTail.erase(0, count);
        FBeginCursor = true;
    } else if (selStart + selLength == headLength) {
        const std::size_t count = Clamped(selLength, FHead);
        FSelect = FHead.substr(FHead.size() - count);
        FHead.erase(FHead.size() - count);
        // This selection had been fed, so the engine steps back over it. FBeginCursor keeps the
        // side, which tells RestoreSelection where the text belongs.
        for (std::size_t i = 0; i < count; ++i) FRegExpr->Prev();
        FBeginCursor = false;
    }
}

void TcxMaskEditRegExprMode::RestoreSelection() {
    if (FBeginCursor)
        FTail.insert(0, FSelect);
    else {
        for (Char c : FSelect) FRegExpr->Next(c);
        FHead += FSelect;
    }
    FSelect.clear();
}

// ---- Keys

bool TcxMaskEditRegExprMode::PressHome() {
    // True leaves the key to the editor; false means that the mode has already dealt with it.
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    if (!FHead.empty()) {
        FTail.insert(0, FHead);
        FHead.clear();
        FRegExpr->Reset();
    }
    return true;
}

bool TcxMaskEditRegExprMode::PressEnd() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    FeedToHead(static_cast<Integer>(FTail.size()));
    return true;
}

bool TcxMaskEditRegExprMode::PressLeft() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    if (FHead.empty()) return true;
    // Without Shift, Left collapses the selection to its start. A cursor already there needs no
    // change of the split; from the end the whole selection goes back.
    if (SelLength() > 0 && !ShiftOn()) {
        if (CursorAtSelectionEnd()) BackToTail(SelLength());
    } else
        BackToTail(1);
    return true;
}

bool TcxMaskEditRegExprMode::PressRight() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    if (FTail.empty()) return true;
    if (SelLength() > 0 && !ShiftOn()) {
        if (!CursorAtSelectionEnd()) FeedToHead(SelLength());
    } else
        FeedToHead(1);
    return true;
}

bool TcxMaskEditRegExprMode::PressSymbol(Char& ASymbol) {
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    const bool selected = SelLength() > 0;
    if (selected) CutSelection();
    bool result;
    // Next may put ASymbol into the pattern's case; as a reference it carries that change to the
    // head and to the caller.
    if (FRegExpr->Next(ASymbol)) {
        FHead += ASymbol;
        result = true;
        if (!TailFits()) {
            if (selected) {
                // The text after the selection will not stay: the selection is replaced here
                // and the tail dropped, so the key itself must not insert again.
                SendInternalKey(VK_DELETE);
                SendInternalChar(ASymbol);
                result = false;
            }
            // Without a selection the native insert is still to come: DropTail leaves the cursor
            // at the end of the shortened text, where the key then lands.
            DropTail();
        }
    } else {
        RestoreSelection();
        BeepOnError();
        result = false;
    }
    FSelect.clear();
    return result;
}

bool TcxMaskEditRegExprMode::PressBackSpace() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    bool result = true;
    if (SelLength() > 0) {
        CutSelection();
        if (!TailFits()) {
            SendInternalChar(cxBackspaceChar);
            DropTail();
            result = false;
        }
    } else if (!FHead.empty()) {
        // The native Backspace takes the character off the text.
        FRegExpr->Prev();
        FHead.pop_back();
        // With "12" before the cursor and "34" after it, DropTail leaves "12" and the cursor at
        // its end; the native Backspace then makes it "1".
        if (!TailFits()) DropTail();
    }
    FSelect.clear();
    return result;
}

bool TcxMaskEditRegExprMode::PressDelete() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncHeadAndTail();
    bool result = true;
    if (SelLength() > 0) {
        CutSelection();
        if (!TailFits()) {
            SendInternalKey(VK_DELETE);
            DropTail();
            result = false;
        }
    } else if (!FTail.empty()) {
        FTail.erase(0, 1);
        if (!TailFits()) {
            // DropTail moves the cursor to the end, so the head length is read first and the
            // cursor set back. With "12" before the cursor and "345" after it, the tail is now
            // "45", two characters go from position 2, "125" is left, and the native Delete takes
            // the "5".
            const Integer headLength = static_cast<Integer>(FHead.size());
            DropTail();
            InternalSetCursor(headLength);
        }
    }
    FSelect.clear();
    return result;
}

// ==== Extended regular-expression mode

TcxMaskEditRegExprExMode::TcxMaskEditRegExprExMode(TcxCustomMaskEdit* AEdit, TcxCustomMaskEditProperties* AProperties)
    : TcxMaskEditRegExprMode(AEdit, AProperties) {
    // The engine reports each forced character it adds or takes back; FUpdate collects the added
    // ones and FDeleteNumber counts the removed. Both pile up until ClearUpdate, which must
    // therefore come before a step whose result is read.
    FRegExpr->SetOnSymbolUpdate([this](TObject* ASender, Char ASymbol) { HandleSymbolUpdate(ASender, ASymbol); });
    FRegExpr->SetOnSymbolDelete([this](TObject* ASender) { HandleSymbolDelete(ASender); });
    FRegExpr->SetUpdateOn(true);
    ClearUpdate();
}

TcxMaskEditRegExprExMode::~TcxMaskEditRegExprExMode() = default;

void TcxMaskEditRegExprExMode::HandleSymbolUpdate(TObject*, Char ASymbol) { FUpdate += ASymbol; }

void TcxMaskEditRegExprExMode::HandleSymbolDelete(TObject*) { ++FDeleteNumber; }

void TcxMaskEditRegExprExMode::ClearUpdate() {
    FUpdate.clear();
    FDeleteNumber = 0;
}

void TcxMaskEditRegExprExMode::Compile(const String& AMask) {
    // Clearing comes first, since the compile itself runs over the forced prefix and leaves it in
    // FUpdate. Without a usable editor it waits there for UpdateEditValue.
    ClearUpdate();
    TcxMaskEditRegExprMode::Compile(AMask);
    if (!IsMaskEmpty(AMask) && !EditIsUsable()) FNeedUpdateEditValue = true;
}

// The characters this mode's pattern forces before any input, from an engine of its own; false
// when the pattern does not compile.
bool TcxMaskEditRegExprExMode::CollectForcedPrefix(TcxRegExpr& AEngine) {
    TcxCustomMaskEditProperties* properties = Properties();
    AEngine.SetCaseInsensitive(properties && properties->CaseInsensitive());
    AEngine.SetUpdateOn(false);
    try {
        CompileMask(AEngine, FEditMask);
    } catch (const EcxRegExprError&) {
        return false;
    }
    // The advance was off during the compile, so turning it on with the handler in place delivers
    // the prefix here, apart from the live engine's FUpdate.
    FInternalUpdate.clear();
    AEngine.SetOnSymbolUpdate([this](TObject*, Char ASymbol) { FInternalUpdate += ASymbol; });
    AEngine.SetUpdateOn(true);
    return true;
}

String TcxMaskEditRegExprExMode::GetEmptyString() {
    TcxRegExpr engine;
    if (!CollectForcedPrefix(engine)) return String();
    return FInternalUpdate;
}

String TcxMaskEditRegExprExMode::GetFormattedText(const String& AText, bool AMatchForBlanksAndLiterals) {
    if (!FRegExpr->IsCompiled()) return String();
    String result;
    {
        TUpdateOff off(*FRegExpr);
        // The text already spells out its forced characters; with the advance on, the engine would
        // have passed them and would refuse them. What is forced behind the text arrives as the
        // scope closes: under two digits, a hyphen and two digits, "12" becomes "12-".
        ClearUpdate();
        result = TcxMaskEditRegExprMode::GetFormattedText(AText, AMatchForBlanksAndLiterals);
    }
    return result + FUpdate;
}

void TcxMaskEditRegExprExMode::UpdateEditValue() {
    if (!FNeedUpdateEditValue) return;
    SetInternalEditValue(Variant(FUpdate));
    FNeedUpdateEditValue = false;
}

void TcxMaskEditRegExprExMode::GotoEnd() {
    TUpdateOff off(*FRegExpr);
    TcxMaskEditRegExprMode::GotoEnd();
}

bool TcxMaskEditRegExprExMode::IsFullValidText(const String& AText) {
    TcxRegExpr engine;
    if (!CollectForcedPrefix(engine)) return false;
    // A text of just the forced prefix counts as valid, as nothing has been entered beyond it.
    if (AText == FInternalUpdate) return true;
    engine.SetUpdateOn(false);
    engine.Reset();
    for (Char c : AText)
        if (!engine.Next(c)) return false;
    TcxCustomMaskEditProperties* properties = Properties();
    return (properties && properties->IgnoreMaskBlank()) || engine.IsFinal();
}

void TcxMaskEditRegExprExMode::SetText(const String& AText) {
    if (!FRegExpr->IsCompiled()) {
        TcxMaskEditRegExprMode::SetText(AText);
        return;
    }
    {
        TUpdateOff off(*FRegExpr);
        FRegExpr->Reset();
        for (Char c : AText) FRegExpr->Next(c);
        // Cleared while still inside the scope, so that FUpdate afterwards holds just what is
        // forced behind AText.
        ClearUpdate();
    }
    FHead = AText + FUpdate;
    FTail.clear();
    if (EditIsUsable()) {
        FMouseAction = true;
        SyncWithCursor();
    }
    SetClipboardTextLength(0);
}

void TcxMaskEditRegExprExMode::PrePasteFromClipboard() {
    if (FRegExpr->IsCompiled()) SyncWithCursor();
}

// ---- Internal operations

void TcxMaskEditRegExprExMode::SyncWithCursor() {
    if (!EditIsUsable() || !EditHandleAllocated()) return;
    const String text = EditText();
    // Both empty while text is shown, or a text put into the inner edit past the mode: the
    // split describes another text.
    if (FHead.size() + FTail.size() != text.size() || FHead + FTail != text) FMouseAction = true;
    if (!FMouseAction) return;
    FMouseAction = false;
    const Integer selStart = SelStart();
    const Integer selLength = SelLength();
    Restart(text);
    while (static_cast<Integer>(FHead.size()) < selStart && !FTail.empty()) StepForward();
    // A step takes forced characters along, so the head can overshoot the cursor. In "12-34" with
    // the hyphen forced and the cursor at 2, the step over "2" brings the head to 3; StepBack
    // returns it to 1 and the cursor follows.
    if (static_cast<Integer>(FHead.size()) > selStart) {
        StepBack();
        InternalSetCursor(static_cast<Integer>(FHead.size()));
    }
    if (selLength > 0) ExtendSelection(selStart + selLength);
}

void TcxMaskEditRegExprExMode::StepForward() {
    if (FTail.empty()) return;
    ClearUpdate();
    Char c = FTail[0];
    if (FRegExpr->Next(c))
        MoveToHead(1 + static_cast<Integer>(FUpdate.size()));
    else
        // A character the pattern refuses (a text set from code) passes without the engine.
        MoveToHead(1);
}

void TcxMaskEditRegExprExMode::StepBack() {
    if (FHead.empty()) return;
    ClearUpdate();
    FRegExpr->Prev();
    // Back at the start the whole head goes. A prefix "+7" is undone entirely as forced steps, so
    // FDeleteNumber is 2 and no typed character remains; elsewhere the added one stands for that
    // character.
    if (FRegExpr->IsStart())
        MoveToTail(static_cast<Integer>(FHead.size()));
    else
        MoveToTail(FDeleteNumber + 1);
}

// ALength is a position, the end of the selection. With "2" selected in "12-34" the selection
// grows to "2-", as the step carries the hyphen along. The break ends the loop when the tail has
// run out.
void TcxMaskEditRegExprExMode::ExtendSelection(Integer ALength) {
    do {
        const std::size_t before = FHead.size();
        StepForward();
        if (FHead.size() == before) break;
    } while (static_cast<Integer>(FHead.size()) < ALength);
    InternalSetSelLength(std::max(static_cast<Integer>(FHead.size()) - SelStart(), 0));
}

void TcxMaskEditRegExprExMode::CompleteTail() {
    // The engine is walked to the end of the tail, the advance is turned on for a moment to
    // collect what is forced there, and those characters are typed at that place. The engine then
    // steps back over both, one Prev a character, and the cursor returns to the split.
    ClearUpdate();
    if (FTail.empty()) return;
    const Integer tailStart = SelStart();
    Integer fed = 0;
    for (Char c : FTail) {
        if (!FRegExpr->Next(c)) break;
        ++fed;
    }
    InternalSetCursor(tailStart + fed);
    FRegExpr->SetUpdateOn(true);
    const String forced = FUpdate;
    FRegExpr->SetUpdateOn(false);
    for (Char c : forced) {
        FTail += c;
        SendInternalChar(c);
    }
    const Integer back = fed + static_cast<Integer>(forced.size());
    for (Integer i = 0; i < back; ++i) FRegExpr->Prev();
    InternalSetCursor(tailStart);
}

// Callers settle the head first. The advance has to be off, because TailFits and CompleteTail
// count one Prev for each accepted character.
void TcxMaskEditRegExprExMode::FinishEdit() {
    TUpdateOff off(*FRegExpr);
    if (TailFits())
        CompleteTail();
    else
        DropTail();
}

void TcxMaskEditRegExprExMode::CutSelection() {
    {
        TUpdateOff off(*FRegExpr);
        TcxMaskEditRegExprMode::CutSelection();
        FUpdate.clear();
    }
    // A cut that begins at 0 leaves the engine at its start, and closing the scope then runs it
    // over the forced prefix; Prev takes those steps back.
    if (!FUpdate.empty()) {
        FRegExpr->Prev();
        ClearUpdate();
    }
}

void TcxMaskEditRegExprExMode::RestoreSelection() {
    {
        TUpdateOff off(*FRegExpr);
        TcxMaskEditRegExprMode::RestoreSelection();
        FUpdate.clear();
    }
    if (!FUpdate.empty()) {
        FRegExpr->Prev();
        ClearUpdate();
    }
}

bool TcxMaskEditRegExprExMode::HasForcedPrefixHere() {
    // Setting the advance on while it is on does nothing, so it goes off first to make Update run.
    // On true the engine stands behind the prefix and FUpdate holds it: KeepForcedPrefix builds on
    // this, PressDelete undoes it.
    FRegExpr->SetUpdateOn(false);
    FUpdate.clear();
    FRegExpr->SetUpdateOn(true);
    return !FUpdate.empty();
}

// The selection reaches back into the forced prefix: the prefix stays, the selection is cut
// down to start after it.
void TcxMaskEditRegExprExMode::KeepForcedPrefix() {
    // With the prefix "+7" and "+712" selected in "+7123", the head becomes "+7", the selection
    // runs from 2 to 4 and the tail is "123". selEnd is read before the selection changes.
    const String prefix = FUpdate;
    const Integer selEnd = SelStart() + SelLength();
    String rest = FSelect;
    rest.erase(0, std::min(prefix.size(), rest.size()));
    FHead = prefix;
    ClearUpdate();
    SetSelStart(static_cast<Integer>(prefix.size()));
    SetSelLength(std::max(selEnd - static_cast<Integer>(prefix.size()), 0));
    FTail.insert(0, rest);
    FSelect.clear();
}

// ---- Keys

bool TcxMaskEditRegExprExMode::PressHome() {
    if (!FRegExpr->IsCompiled()) return true;
    // This goes before the inherited method, whose own sync does not allow for forced characters
    // and leaves a split in step alone.
    SyncWithCursor();
    ClearUpdate();
    TcxMaskEditRegExprMode::PressHome();
    return true;
}

bool TcxMaskEditRegExprExMode::PressEnd() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncWithCursor();
    ClearUpdate();
    TUpdateOff off(*FRegExpr);
    TcxMaskEditRegExprMode::PressEnd();
    return true;
}

bool TcxMaskEditRegExprExMode::PressLeft() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncWithCursor();
    ClearUpdate();
    if (SelLength() > 0 && !ShiftOn()) {
        if (CursorAtSelectionEnd()) {
            FRegExpr->SetUpdateOn(false);
            TcxMaskEditRegExprMode::PressLeft();
            ClearUpdate();
            FRegExpr->SetUpdateOn(true);
            if (!FUpdate.empty()) FRegExpr->Prev();
        }
        return true;
    }
    TcxMaskEditRegExprMode::PressLeft();
    if (FRegExpr->IsStart()) {
        // The inherited step moved one character, and the key itself moves the cursor by one.
        // After "12-" the engine undid the hyphen and the "2", so one more move and one VK_LEFT
        // remain. If just a prefix was undone, no typed character is among them: for "+7" the
        // count drops from 2 to 1.
        const Integer selStart = SelStart();
        if ((selStart != 0 && FDeleteNumber == selStart) || (selStart == 0 && FDeleteNumber == SelLength()))
            --FDeleteNumber;
    }
    const std::size_t count = Clamped(FDeleteNumber, FHead);
    MoveToTail(static_cast<Integer>(count));
    for (std::size_t i = 0; i < count; ++i) SendInternalKey(VK_LEFT);
    return true;
}

bool TcxMaskEditRegExprExMode::PressRight() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncWithCursor();
    ClearUpdate();
    if (SelLength() > 0 && !ShiftOn()) {
        if (!CursorAtSelectionEnd()) {
            FRegExpr->SetUpdateOn(false);
            TcxMaskEditRegExprMode::PressRight();
            ClearUpdate();
            FRegExpr->SetUpdateOn(true);
        }
        return true;
    }
    TcxMaskEditRegExprMode::PressRight();
    // The key covers the fed character and one VK_RIGHT goes out for each forced one behind it:
    // from 1 in "12-34" the cursor reaches 3.
    const std::size_t count = Clamped(static_cast<Integer>(FUpdate.size()), FTail);
    MoveToHead(static_cast<Integer>(count));
    for (std::size_t i = 0; i < count; ++i) SendInternalKey(VK_RIGHT);
    return true;
}

bool TcxMaskEditRegExprExMode::PressSymbol(Char& ASymbol) {
    if (!FRegExpr->IsCompiled()) return true;
    SyncWithCursor();
    ClearUpdate();
    bool cut = false;
    if (SelLength() > 0) {
        CutSelection();
        cut = true;
        if (SelStart() == 0 && HasForcedPrefixHere()) {
            KeepForcedPrefix();
            // The second call finds the selection starting behind the prefix, not at 0, so it does
            // not come here again.
            return PressSymbol(ASymbol);
        }
    }
    // Next also runs over what is forced behind the symbol: after "1", typing 2 makes the head
    // "12-" and sends both characters. The result is false even on success, since the text has
    // been sent here.
    if (FRegExpr->Next(ASymbol)) {
        const String forced = FUpdate;
        FHead += ASymbol;
        FHead += forced;
        SendInternalChar(ASymbol);
        for (Char c : forced) SendInternalChar(c);
        FinishEdit();
    } else {
        if (cut) RestoreSelection();
        BeepOnError();
    }
    FSelect.clear();
    return false;
}

bool TcxMaskEditRegExprExMode::PressBackSpace() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncWithCursor();
    ClearUpdate();
    if (SelLength() > 0) {
        CutSelection();
        if (SelStart() == 0 && HasForcedPrefixHere()) {
            KeepForcedPrefix();
            return PressBackSpace();
        }
        SendInternalChar(cxBackspaceChar);
        FinishEdit();
        FSelect.clear();
        return false;
    }
    if (FHead.empty()) return false;
    FRegExpr->Prev();
    if (FRegExpr->IsStart() && SelStart() == FDeleteNumber) {
        // Only the forced prefix lies before the cursor: it is never deleted.
        Char c = FHead[0];
        // Prev took the engine back to its start. Feeding the first character lets the advance
        // carry it over the rest of the prefix; the head was not touched.
        FRegExpr->Next(c);
        BeepOnError();
        return false;
    }
    const Integer before = static_cast<Integer>(EditText().size());
    for (Integer i = 0; i < FDeleteNumber + 1; ++i) SendInternalChar(cxBackspaceChar);
    // The loss is measured in the editor, not assumed. With "12-" before the cursor and "34" after
    // it, two Backspaces leave the head "1"; "34" does not fit behind that and is dropped.
    const Integer lost = before - static_cast<Integer>(EditText().size());
    FHead.erase(FHead.size() - Clamped(lost, FHead));
    FinishEdit();
    return false;
}

bool TcxMaskEditRegExprExMode::PressDelete() {
    if (!FRegExpr->IsCompiled()) return true;
    SyncWithCursor();
    ClearUpdate();
    if (SelLength() > 0) return PressBackSpace();
    if (FTail.empty()) return false;
    if (SelStart() == 0 && HasForcedPrefixHere()) {
        // HasForcedPrefixHere has moved the engine over the prefix; this takes it back before the
        // key is refused.
        FRegExpr->Prev();
        ClearUpdate();
        BeepOnError();
        return false;
    }
    Char c = FTail[0];
    // Fed to learn what is forced behind the character, so that they go together: at 1 in "12-34"
    // two Deletes are sent. Prev then returns the engine to the split; a refused character made no
    // step to undo.
    const bool accepted = FRegExpr->Next(c);
    const Integer count = static_cast<Integer>(Clamped(static_cast<Integer>(FUpdate.size()) + 1, FTail));
    for (Integer i = 0; i < count; ++i) SendInternalKey(VK_DELETE);
    FTail.erase(0, static_cast<std::size_t>(count));
    if (accepted) FRegExpr->Prev();
    FinishEdit();
    return false;
}
