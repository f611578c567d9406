// The text editor's keys, typed characters and mouse wheel: which keys change the value,
// which characters are accepted, navigation through the lookup items, and incremental search,
// where each typed character extends a prefix, the first item starting with it shows and its
// completion is selected.

#include "controls/editors/cxTextEdit.h"

#include "controls/core/cxVariants.h"
#include "controls/lookandfeel/cxControls.h"
#include "platform/win/Input.h"

namespace {

bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The text without its last character (a surrogate pair counts as one).
String WithoutLastCharacter(String AText) {
    // Needed because back() and pop_back() are undefined on an empty string, and Backspace with
    // the whole text selected passes an empty prefix here.
    if (AText.empty()) return AText;
    const bool low = IsLowSurrogate(AText.back());
    AText.pop_back();
    // A low surrogate takes its high half along. "a" followed by D83D DE00 becomes "a", while a
    // low unit without a high one before it goes alone.
    if (low && !AText.empty() && AText.back() >= 0xD800 && AText.back() <= 0xDBFF) AText.pop_back();
    return AText;
}

}  // namespace

// ==== Which keys and characters change the value

bool TcxCustomTextEdit::IsSpecialKey(Word Key, TShiftState Shift) {
    // Delete counts whatever the lookup state; the keys below count just while they could step
    // through a non-empty list with no popup window open.
    if (Key == VK_DELETE) return true;
    if (!HasLookupData() || ILookupData()->IsEmpty() || !CanNavigateLookupItems(false) || HasPopupWindow()) return false;
    if (Key == VK_PRIOR || Key == VK_NEXT) return true;
    return (Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt);
}

bool TcxCustomTextEdit::IsSpecialChar(Char AChar) {
    return AChar == 8 || AChar == 22 || AChar == 24 || IsNonControlChar(AChar);
}

// The valid characters are a set of 8-bit codes: a character above U+00FF is never in it.
bool TcxCustomTextEdit::IsValidCharForProvider(Char AChar) {
    if (TcxCustomEdit::IsValidCharForProvider(AChar)) return true;
    // The range test stands first so that a wider code is not looked up in a set of 8-bit codes.
    return AChar <= 0xFF && ActiveProperties()->ValidChars().test(std::size_t(AChar));
}

// Free editing follows the property. The two list styles search regardless of it, since
// DoEditKeyPress drops a character that leads to no item.
bool TcxCustomTextEdit::AllowsIncrementalSearch() {
    switch (EditingStyle()) {
        case esEdit: return ActiveProperties()->IncrementalSearch();
        case esEditList:
        case esFixedList: return true;
        default: return false;
    }
}

// In free editing a search needs the caret at the end, a selection or a search under way. With
// "abc", the caret after "a" and nothing selected, the character is plain typing.
bool TcxCustomTextEdit::CanSearchHere() {
    if (EditingStyle() != esEdit) return true;
    const Integer length = Integer(GetInnerEditText().size());
    return (SelStart() == length && SelLength() == 0) || FFindSelection || SelLength() > 0;
}

// ==== Keys

void TcxCustomTextEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
    const TcxEditEditingStyle style = EditingStyle();
    // Must run before Key is zeroed: Key is captured by reference, so the handler would otherwise
    // be told 0.
    auto afterKeyDown = [this, &Key, Shift] {
        FireAfterKeyDown(Key, Shift);
    };
    // In a fixed list these keys end the search and are consumed. The base call below then gets
    // Key 0 and the switch is skipped.
    if (style == esFixedList && !IsClearShortCut(Key, Shift) &&
        (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_DELETE)) {
        SetFindSelection(false);
        afterKeyDown();
        Key = 0;
    }
    // Raised before the base handler runs and lowered at the end if Key is still set; a consumed
    // key leaves it raised.
    SetInnerInternalUpdating(true);
    // Both copies are taken before the base call, which may zero Key or end the search; the Return
    // and End checks need the earlier state.
    const Word key = Key;
    const bool findSelection = FFindSelection;
    TcxCustomEdit::DoEditKeyDown(Key, Shift);
    if (key == VK_RETURN && HasLookupData() && CanSelectFoundItemOnEnter(findSelection)) {
        ILookupData()->SelectItem();
        SelectAll();
    }
    if (Key != 0) {
        switch (Key) {
            case VK_LEFT:
            case VK_RIGHT: SetFindSelection(false); break;
            case VK_DELETE:
                // An edit list swallows Delete, so that the text is not cut down to something that
                // is no item.
                if (style == esEditList) {
                    afterKeyDown();
                    Key = 0;
                } else {
                    SetFindSelection(false);
                }
                break;
            case VK_HOME:
            case VK_END:
                // Home and End step through the items in a fixed list; in the other styles they
                // stay caret keys.
                if (style != esFixedList) break;
                [[fallthrough]];
            case VK_PRIOR:
            case VK_NEXT:
            case VK_UP:
            case VK_DOWN: {
                const Word navigationKey = Key;
                if (HasLookupData() && CanNavigateLookupItems(false) && !ILookupData()->IsEmpty()) {
                    MoveLookupItem(Key, Shift);
                    Key = 0;
                }
                // A single-line edit would move the caret with these.
                if (Key != 0 && navigationKey != VK_HOME && navigationKey != VK_END) {
                    afterKeyDown();
                    Key = 0;
                }
                break;
            }
            default: break;
        }
    }
    if (key == VK_END && SelLength() == 0 && style != esFixedList) SetFindSelection(false);
    if (Key != 0) SetInnerInternalUpdating(false);
}

// Ctrl turns a page step into a jump to the first or last item. Down has no case of its own and
// takes the default.
void TcxCustomTextEdit::MoveLookupItem(Word Key, TShiftState Shift) {
    TcxEditLookupDataGoDirection direction = egdNext;
    switch (Key) {
        case VK_PRIOR: direction = Shift.Contains(ssCtrl) ? egdBegin : egdPageUp; break;
        case VK_NEXT: direction = Shift.Contains(ssCtrl) ? egdEnd : egdPageDown; break;
        case VK_END: direction = egdEnd; break;
        case VK_HOME: direction = egdBegin; break;
        case VK_UP: direction = egdPrev; break;
        default: direction = egdNext; break;
    }
    StepLookupItem(direction);
}

// One step through the items, never round from the last to the first; a new item clicks and,
// with ImmediatePost, is posted.
void TcxCustomTextEdit::StepLookupItem(TcxEditLookupDataGoDirection ADirection) {
    WithChangeEventsLocked([this, ADirection] {
        FLookupItemsScrolling = true;
        TScopeGuard done([this] { FLookupItemsScrolling = false; });
        // Go reports nothing, so a step is recognised by comparing the key before and after it.
        const Variant oldKey = ILookupData()->GetCurrentKey();
        {
            // The inner scope releases the click lock before MarkModifiedAndClick below, also when
            // Go throws.
            LockClick(true);
            TScopeGuard unlock([this] { LockClick(false); });
            ILookupData()->Go(ADirection, false);
        }
        // On the last item a step down leaves the key as it was, so nothing is marked, clicked or
        // posted.
        if (VarIsEqualEx(oldKey, ILookupData()->GetCurrentKey())) return;
        MarkModifiedAndClick();
        if (CanPostEditValue() && ActiveProperties()->ImmediatePost() && ValidateWithPropertiesOptions(false))
            InternalPostEditValue(false);
    });
}

void TcxCustomTextEdit::KeyPress(Char& Key) {
    if (Key == VK_ESCAPE && FIsKeyPressHandled && FIsPopupWindowJustClosed && !HasPopupWindow())
        FIsPopupWindowJustClosed = false;
    TcxCustomEdit::KeyPress(Key);
}

// ==== Typed characters and incremental search

bool TcxCustomTextEdit::LocateLookupText(String& AText) {
    String tail;
    // Locate may rewrite AText in the item's own letter case. In a list style "be" with the item
    // "Berlin" gives "Be" and the tail "rlin": "Berlin" shows, the caret stands at 2 and 4
    // characters are selected.
    const bool found = ILookupData()->Locate(AText, tail, false);
    if (!FDisableRefresh) FFindSelection = found;
    // An empty prefix ends the search. A fixed list keeps its shown item; the other styles empty
    // the text.
    if (AText.empty()) {
        if (EditingStyle() != esFixedList) StoreDisplayValue(Variant(String()));
        FFindSelection = false;
    }
    if (found) {
        DataBinding()->SetDisplayValue(Variant(AText + tail));
        SetSelStart(Integer(AText.size()));
        SetSelLength(Integer(tail.size()));
    }
    UpdateDrawValue();
    return found;
}

void TcxCustomTextEdit::DoEditKeyPress(Char& Key) {
    const TcxEditEditingStyle style = EditingStyle();
    const bool notFixed = style != esFixedList;
    SetInnerInternalUpdating(true);
    TcxCustomEdit::DoEditKeyPress(Key);
    if (Key == 0) return;
    // Cleared for each character that gets this far and raised again just before a search.
    FLookupDataTextChangedLocked = false;
    const bool hasLookupData = HasLookupData();
    const Variant oldKey = hasLookupData ? ILookupData()->GetCurrentKey() : Variant();
    bool found = false;
    AsUserAction(true, [&] {
        TcxCustomTextEditProperties* properties = ActiveProperties();
        // Without FixedListSelection, Backspace in a fixed list ends the search instead of
        // shortening the prefix.
        if (style == esFixedList && Key == VK_BACK && !properties->FixedListSelection()) {
            Key = 0;
            SetFindSelection(false);
        }
        // LocateLookupText overwrites FFindSelection, and the refusal branch below needs to know
        // whether a search was running before.
        const bool findSelection = FFindSelection;
        LockClick(true);
        TScopeGuard unlock([this] { LockClick(false); });
        if (Key == VK_BACK) {
            if (!hasLookupData || !AllowsIncrementalSearch()) return;
            const String text = GetInnerEditText();
            // Backspace can start a search in an edit list: the text after the caret is treated as
            // the completion. In "Berlin" with the caret at 3, "lin" is selected, "Ber" is kept
            // and "Be" is searched.
            if (style == esEditList && !text.empty() && !FFindSelection) {
                const Integer caret = SelStart();
                SetSelection(caret, Integer(text.size()) - caret);
                FFindSelection = true;
            }
            if (FFindSelection) {
                const Integer kept = std::max(Integer(text.size()) - SelLength(), 0);
                String prefix = WithoutLastCharacter(text.substr(0, std::size_t(kept)));
                FLookupDataTextChangedLocked = true;
                found = LocateLookupText(prefix);
            }
            if (style == esFixedList) Key = 0;
            return;
        }
        if (!IsNonControlChar(Key) || !hasLookupData) return;
        if (AllowsIncrementalSearch() && CanSearchHere()) {
            FLookupDataTextChangedLocked = true;
            String text = GetInnerEditText();
            // The typed character replaces the completion: "Be" with "rlin" selected and "r" typed
            // gives "Ber". The clamp keeps substr from throwing when the start lies past the end.
            if (SelLength() >= 1) {
                text = text.substr(0, std::size_t(std::clamp(SelStart(), 0, Integer(text.size())))) + Key;
            } else if (notFixed) {
                text.insert(std::size_t(std::clamp(SelStart(), 0, Integer(text.size()))), 1, Key);
            } else if (FFindSelection) {
                // A fixed list with nothing selected first tries to extend the text, then starts
                // afresh: "Red" and "G" try "RedG", then "G".
                text += Key;
                found = LocateLookupText(text);
                if (!found) text = String(1, Key);
            } else {
                text = String(1, Key);
            }
            if (!found) found = LocateLookupText(text);
            if (style == esFixedList && !properties->FixedListSelection() && !found) {
                text = String(1, Key);
                found = LocateLookupText(text);
            }
        }
        // A list style refuses a character that leads to no item. The failed search cleared
        // FFindSelection, so it is set again to let the next key continue from the same prefix.
        if ((style == esEditList || style == esFixedList) && !found) {
            Key = 0;
            if (style == esEditList) {
                if (!GetInnerEditText().empty()) FFindSelection = true;
            } else if (properties->FixedListSelection() && findSelection) {
                FFindSelection = true;
            }
        }
    });
    // Runs after the click lock is released, so several searches for one character give one click.
    if (hasLookupData && !VarIsEqualEx(oldKey, ILookupData()->GetCurrentKey())) MarkModifiedAndClick();
    // The text already holds the typed character; passing Key on would enter it a second time.
    if (found) Key = 0;
    if (Key != 0) SetInnerInternalUpdating(false);
}

// ==== The wheel

// One item per notch, whatever the system's lines per notch.
bool TcxCustomTextEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TcxCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (!CanNavigateLookupItems(true) || HasPopupWindow() || !HasLookupData() || ILookupData()->IsEmpty()) return false;
    if (!CanHandleMouseWheel(Shift)) return false;
    // A positive delta steps back, zero or less steps forward. The wheel counts as handled even
    // when DoEditing refuses the change.
    if (DoEditing()) StepLookupItem(WheelDelta <= 0 ? egdNext : egdPrev);
    return true;
}

void TcxCustomTextEdit::DoExit() {
    TcxCustomEdit::DoExit();
    SetFindSelection(false);
}
