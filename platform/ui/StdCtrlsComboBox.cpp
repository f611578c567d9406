// TCustomComboBox over the system's combo box: the settings become CBS_* styles, the items
// and selection are CB_* messages to the window, its notifications (reflected as CN_COMMAND)
// raise OnChange, OnSelect, OnDropDown and OnCloseUp, and owner-drawn rows are drawn on the
// control's canvas. Keys typed in the edit child go through the control's key events, which
// complete the text from the items.

#include "platform/ui/StdCtrls.h"
#include "platform/ui/StdCtrlsOwnerDraw.h"

#include "platform/ui/Forms.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Updating.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Timers.h"

#include <unordered_map>

namespace {


// Keeps the items, their objects and the selection in the combo box window itself;
// TComboBoxStrings holds no copy and turns each call into messages to its box. Because they vanish
// with the window, DestroyWnd copies them into saved_ and CreateWnd puts them back. The edit
// child's messages arrive at EditHook, which finds the owning box in this map and passes them to
// EditWndProc. A typed character reaches KeyPress, which completes the text through CompleteText
// when there is an edit and moves the selection through SelectTyped when there is none. The map
// entry, edit_ and editProc_ belong together and must change together.
std::unordered_map<HWND, TCustomComboBox*>& EditOwners() {
    static std::unordered_map<HWND, TCustomComboBox*> owners;
    return owners;
}

}  // namespace

// Text and object must both match, so items with equal text are told apart by their objects. The
// comparison is case-sensitive, unlike IndexOf. Gives -1 when nothing matches.
Integer FindItem(TStrings* Items, const String& Text, TObject* Object) {
    for (Integer i = 0; i < Items->Count(); ++i)
        if (Items->Get(i) == Text && Items->GetObject(i) == Object) return i;
    return -1;
}

// ---- TComboBoxStrings

Integer TComboBoxStrings::Count() const { return static_cast<Integer>(comboBox_->Send(CB_GETCOUNT)); }

String TComboBoxStrings::Get(Integer Index) const {
    LRESULT length = comboBox_->Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(Index));
    if (length == CB_ERR) RaiseListIndexError(Index);
    // CB_GETLBTEXTLEN does not count the terminating null that CB_GETLBTEXT writes, hence the
    // extra character, trimmed off again below.
    String text(static_cast<std::size_t>(length) + 1, u'\0');
    LRESULT got = comboBox_->Send(CB_GETLBTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(text.data()));
    // A failed read returns CB_ERR, which is -1; the clamp turns it into an empty string instead
    // of a huge size.
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, length)));
    return text;
}

TObject* TComboBoxStrings::GetObject(Integer Index) const {
    LRESULT data = comboBox_->Send(CB_GETITEMDATA, static_cast<WPARAM>(Index));
    if (data == CB_ERR) RaiseListIndexError(Index);
    return reinterpret_cast<TObject*>(data);
}

// A combo box has no message that changes an item's text, so the item is deleted and inserted
// again at the same place. GetObject comes first: it saves the object and raises on a bad index
// before anything is deleted. The selection is read beforehand and set again because deleting the
// selected item clears it.
void TComboBoxStrings::Put(Integer Index, const String& S) {
    Integer selected = comboBox_->ItemIndex();
    TObject* object = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, object);
    comboBox_->SetItemIndex(selected);
}

void TComboBoxStrings::PutObject(Integer Index, TObject* AObject) {
    if (comboBox_->Send(CB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject)) == CB_ERR)
        RaiseListIndexError(Index);
}

void TComboBoxStrings::Insert(Integer Index, const String& S) {
    // Both failures, CB_ERR and CB_ERRSPACE, are negative.
    if (comboBox_->Send(CB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
        throw EOutOfResources(u"Unable to insert a line");
}

Integer TComboBoxStrings::Add(const String& S) {
    LRESULT index = comboBox_->Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
    if (index < 0) throw EOutOfResources(u"Unable to insert a line");
    // With CBS_SORT the window picks the place, so the index returned need not be the last one.
    return static_cast<Integer>(index);
}

void TComboBoxStrings::Delete(Integer Index) { comboBox_->Send(CB_DELETESTRING, static_cast<WPARAM>(Index)); }

void TComboBoxStrings::Clear() { comboBox_->Clear(); }

Integer TComboBoxStrings::IndexOf(const String& S) const {
    // Starting at -1 searches the whole list, ignoring case. CB_ERR equals -1, so it serves
    // directly as the "not found" result.
    return static_cast<Integer>(
        comboBox_->Send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(S.c_str())));
}

void TComboBoxStrings::SetUpdateState(bool Updating) {
    comboBox_->Send(WM_SETREDRAW, Updating ? FALSE : TRUE);
    // Changes made while redrawing was off were not painted, so the whole control is repainted
    // once at the end.
    if (!Updating) comboBox_->Invalidate();
}

// ---- TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    controlStyle_ = {csDoubleClicks, csOpaque, csFixedHeight};
    SetBounds(Left(), Top(), 145, 21);
    SetTabStop(true);
    color_ = clWindow;
    parentColor_ = false;
    items_ = std::make_unique<TComboBoxStrings>(this);
    canvas_ = std::make_unique<TControlCanvas>();
    canvas_->SetControl(this);
}

// DestroyWnd clears edit_, so this acts only if the hook is still in place. The map entry must go
// in either case, or EditHook could reach a destroyed object.
TCustomComboBox::~TCustomComboBox() {
    if (!edit_) return;
    if (IsWindow(edit_)) SetWindowLongPtr(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    EditOwners().erase(edit_);
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"COMBOBOX");
    // Indexed by style_, so the order here must follow the values of TComboBoxStyle.
    static constexpr DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                       CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
    // CBS_HASSTRINGS makes owner-drawn boxes store the item texts too; without it CB_GETLBTEXT
    // would not return them.
    Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[style_];
    if (sorted_) Params.Style |= CBS_SORT;
    if (charCase_ == ecUpperCase) Params.Style |= CBS_UPPERCASE;
    if (charCase_ == ecLowerCase) Params.Style |= CBS_LOWERCASE;
}

void TCustomComboBox::CreateWnd() {
    inherited::CreateWnd();
    Send(CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_));
    if (style_ == csOwnerDrawFixed) Send(CB_SETITEMHEIGHT, 0, itemHeight_);
    COMBOBOXINFO info;
    if (GetComboBoxInfo(handle_, &info) && info.hwndItem && info.hwndItem != handle_) {
        edit_ = info.hwndItem;
        // The owner is registered before the procedure is replaced, so EditHook can already find
        // it at the first message.
        EditOwners()[edit_] = this;
        editProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditHook)));
        if (maxLength_ > 0) Send(CB_LIMITTEXT, static_cast<WPARAM>(maxLength_));
    }
    Integer selected = -1;
    // Set only if DestroyWnd found items, so a first creation or an empty list skips the refill.
    if (saved_) {
        // The edit's text survives refilling the list.
        String text = HasEdit() ? Text() : String();
        WhileUpdating(items_.get(), [&] {
            for (Integer i = 0; i < saved_->Count(); ++i) items_->AddObject(saved_->Get(i), saved_->GetObject(i));
            // A sorted list places the items anew: the selection follows its item, not its place.
            if (savedItemIndex_ >= 0 && savedItemIndex_ < saved_->Count())
                selected = FindItem(items_.get(), saved_->Get(savedItemIndex_), saved_->GetObject(savedItemIndex_));
            // CB_SETCURSEL copies the item's text into the edit, so the selection is restored
            // first and the user's text last.
            if (selected >= 0) SetItemIndex(selected);
            if (HasEdit()) Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        });
    }
    saved_.reset();
    savedItemIndex_ = -1;
}

void TCustomComboBox::DestroyWnd() {
    if (handle_) {
        // Everything is read before the inherited call destroys the window that holds it.
        savedItemIndex_ = ItemIndex();
        Integer count = items_->Count();
        if (count > 0) {
            saved_ = std::make_unique<TStringList>();
            for (Integer i = 0; i < count; ++i) saved_->AddObject(items_->Get(i), items_->GetObject(i));
        }
    }
    if (edit_) {
        // The box still reads its edit while it goes: the edit gets its own procedure back.
        if (IsWindow(edit_)) SetWindowLongPtr(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
        EditOwners().erase(edit_);
        edit_ = nullptr;
        editProc_ = nullptr;
    }
    inherited::DestroyWnd();
}

void TCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    default: inherited::Dispatch(Message); break;
    }
}

LRESULT TCustomComboBox::EditHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = EditOwners().find(hwnd);
    // A handle without an owner gets default handling, as there is no object to ask for the edit's
    // former procedure.
    if (it == EditOwners().end()) return DefWindowProc(hwnd, msg, wParam, lParam);
    return it->second->EditWndProc(msg, wParam, lParam);
}

LRESULT TCustomComboBox::EditWndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // Taken before any handler runs: an event handler may recreate the window, and DestroyWnd then
    // nulls both fields while this call still needs them.
    HWND edit = edit_;
    WNDPROC base = editProc_;
    TMessage message{Msg, WParam, LParam, 0};
    switch (Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (DoKeyDown(message)) return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (DoKeyUp(message)) return 0;
        break;
    case WM_CHAR:
        if (DoKeyPress(message)) return 0;
        break;
    case WM_SETFOCUS: {
        // The edit handles the focus first; then the form is told that the box, not its child
        // window, is the focused control.
        LRESULT result = CallWindowProc(base, edit, Msg, WParam, LParam);
        if (TCustomForm* form = ::GetParentForm(this)) form->SetFocusedControl(this);
        return result;
    }
    default: break;
    }
    // The parameters come from message rather than the arguments, so a change made to it during
    // key handling reaches the edit.
    return CallWindowProc(base, edit, Msg, message.WParam, message.LParam);
}

bool TCustomComboBox::Focused() {
    HWND focus = GetFocus();
    // While the user types, the system focus is on the edit child, which counts as the box having
    // it.
    return handle_ && focus && (focus == handle_ || focus == edit_);
}

void TCustomComboBox::CNCommand(TMessage& Message) {
    switch (HIWORD(Message.WParam)) {
    case CBN_SELCHANGE:
        Click();
        Select();
        break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN: DropDown(); break;
    case CBN_CLOSEUP: CloseUp(); break;
    default: break;
    }
}

void TCustomComboBox::Change() {
    if (onChange_) onChange_(this);
}

// OnChange is only the fallback here: with OnSelect assigned, choosing an item does not raise
// OnChange.
void TCustomComboBox::Select() {
    if (onSelect_) onSelect_(this);
    else Change();
}

void TCustomComboBox::DropDown() {
    if (onDropDown_) onDropDown_(this);
}

void TCustomComboBox::CloseUp() {
    if (onCloseUp_) onCloseUp_(this);
}

void TCustomComboBox::CNDrawItem(TMessage& Message) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    TOwnerDrawState state;
    if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
    if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
    if (dis->itemState & ODS_FOCUS) state.Include(odFocused);
    if (dis->itemState & ODS_COMBOBOXEDIT) state.Include(odComboBoxEdit);
    PaintOwnerDrawnItem(canvas_.get(), Font(), Brush(), *dis, state, onDrawItem_,
                        [this](Integer AIndex, const TRect& ARect, TOwnerDrawState AState) {
                            DrawItem(AIndex, ARect, AState);
                        });
    Message.Result = TRUE;
}

void TCustomComboBox::CNMeasureItem(TMessage& Message) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    Integer height = itemHeight_;
    // For the selection field the system passes itemID -1, so a measuring handler can see Index
    // -1.
    if (style_ == csOwnerDrawVariable) MeasureItem(static_cast<Integer>(mis->itemID), height);
    // Keeps a handler's result within 1 to 255: 0 becomes 1 and 300 becomes 255.
    mis->itemHeight = static_cast<UINT>(std::clamp(height, 1, 255));
    Message.Result = TRUE;
}

void TCustomComboBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
    if (onDrawItem_) {
        onDrawItem_(this, Index, Rect, State);
        return;
    }
    canvas_->FillRect(Rect);
    if (Index < items_->Count()) canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Get(Index));
}

void TCustomComboBox::MeasureItem(Integer Index, Integer& Height) {
    if (onMeasureItem_) onMeasureItem_(this, Index, Height);
}

// ---- Typing

void TCustomComboBox::KeyPress(Char& Key) {
    // The inherited call comes first so that a key set to 0 there stops everything below.
    inherited::KeyPress(Key);
    if (Key == 0) return;
    // Control characters such as Backspace (8) and Enter (13) do not open the list.
    bool printable = Key >= u' ';
    if (autoDropDown_ && printable && !DroppedDown()) SetDroppedDown(true);
    if (!autoComplete_) return;
    if (HasEdit()) CompleteText(Key);
    else SelectTyped(Key);
}

// The typed text before the selection plus the key, completed with the first item that
// begins with it; the completion stays selected so that typing goes on over it.
void TCustomComboBox::CompleteText(Char& Key) {
    if (Key < u' ' || !edit_) return;
    // With "Green" in the edit and "een" selected, SelStart is 2; typing "e" gives "Gre". If
    // "Green" is the first match, the text becomes "Gre" plus "en" with characters 3 to 5
    // selected, ready for the next key.
    String typed = Text().substr(0, static_cast<std::size_t>(std::max(SelStart(), 0))) + Key;
    LRESULT found = Send(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str()));
    // Without a match Key is left as it is, and the edit inserts the character itself.
    if (found < 0) return;
    String item = items_->Get(static_cast<Integer>(found));
    // What was typed keeps its case; the rest comes from the item.
    String completed = typed + item.substr(typed.size());
    SendMessage(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(completed.c_str()));
    SendMessage(edit_, EM_SETSEL, typed.size(), static_cast<LPARAM>(completed.size()));
    // The character is already in the new text; passing it on would replace the selected
    // completion with a second copy.
    Key = 0;
    // Closes only when the typed text is as long as the item, so nothing was left to complete.
    // CB_SETCURSEL sends no notification, hence the direct call to Select.
    if (autoCloseUp_ && DroppedDown() && completed.size() == typed.size()) {
        Send(CB_SETCURSEL, static_cast<WPARAM>(found));
        SetDroppedDown(false);
        Select();
    }
}

void TCustomComboBox::SelectTyped(Char& Key) {
    Cardinal now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (now - lastKeyTime_ >= autoCompleteDelay_) filter_.clear();
    lastKeyTime_ = now;
    // Backspace shortens the search text without searching again, so the selection stays put.
    if (Key == VK_BACK) {
        if (!filter_.empty()) filter_.pop_back();
        Key = 0;
        return;
    }
    if (Key < u' ') return;
    // With Beige, Black and Blue, typing "b", "l", "u" without a long pause selects 0, then 1,
    // then 2.
    filter_.push_back(Key);
    Key = 0;  // the box's own type-ahead would search again
    LRESULT found = Send(CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(filter_.c_str()));
    // A character that matches nothing stays in filter_, so further keys fail too until a pause or
    // Backspace. Finding the item already selected raises no events.
    if (found < 0 || found == ItemIndex()) return;
    SetItemIndex(static_cast<Integer>(found));
    if (DroppedDown()) return;  // the open list only highlights; Enter or a click chooses
    // Selecting by message sends no CBN_SELCHANGE, so the events CNCommand would raise are raised
    // here in the same order.
    Click();
    Select();
}

// ---- Settings

void TCustomComboBox::SetCharCase(TEditCharCase Value) {
    if (charCase_ == Value) return;
    charCase_ = Value;
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(Integer Value) {
    if (Value <= 0) return;
    dropDownCount_ = Value;
    if (HandleAllocated()) Send(CB_SETMINVISIBLE, static_cast<WPARAM>(Value));
}

bool TCustomComboBox::DroppedDown() { return HandleAllocated() && Send(CB_GETDROPPEDSTATE) != 0; }

void TCustomComboBox::SetDroppedDown(bool Value) { Send(CB_SHOWDROPDOWN, Value ? TRUE : FALSE); }

Integer TCustomComboBox::ItemHeight() {
    // Owner-drawn styles report the stored setting; for the others the window knows the real
    // height.
    if (HandleAllocated() && (style_ != csOwnerDrawFixed && style_ != csOwnerDrawVariable))
        return static_cast<Integer>(Send(CB_GETITEMHEIGHT, 0));
    return itemHeight_;
}

void TCustomComboBox::SetItemHeight(Integer Value) {
    if (Value <= 0 || Value > 255) return;
    itemHeight_ = Value;
    // Only the fixed style has one height to send; variable rows get theirs through CNMeasureItem.
    if (HandleAllocated() && style_ == csOwnerDrawFixed) {
        Send(CB_SETITEMHEIGHT, 0, Value);
        Invalidate();
    }
}

Integer TCustomComboBox::ItemIndex() { return static_cast<Integer>(Send(CB_GETCURSEL)); }

void TCustomComboBox::SetItemIndex(Integer Value) {
    // Setting the same index again would overwrite text typed in the edit with the item's text.
    if (ItemIndex() != Value) Send(CB_SETCURSEL, static_cast<WPARAM>(Value));
}

void TCustomComboBox::SetMaxLength(Integer Value) {
    // Negative values become 0, which means no limit of its own.
    maxLength_ = std::max(Value, 0);
    if (HandleAllocated() && HasEdit()) Send(CB_LIMITTEXT, static_cast<WPARAM>(maxLength_));
}

// Sorting is a creation style, so the window is rebuilt. With b, c, a and item 2 selected, the
// refilled list is a, b, c and FindItem moves the selection to 0.
void TCustomComboBox::SetSorted(bool Value) {
    if (sorted_ == Value) return;
    sorted_ = Value;
    RecreateWnd();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (style_ == Value) return;
    style_ = Value;
    RecreateWnd();
}

// Creates the window if needed; the result is still null for a box without an edit child, which
// the callers check.
HWND TCustomComboBox::EditHandle() {
    HandleNeeded();
    return edit_;
}

Integer TCustomComboBox::SelStart() {
    DWORD start = 0;
    // A drop-down list has no edit selection and answers CB_ERR, reported as position 0.
    if (Send(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0) == CB_ERR) return 0;
    return static_cast<Integer>(start);
}

void TCustomComboBox::SetSelStart(Integer Value) {
    if (EditHandle()) SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(Value), static_cast<LPARAM>(Value));
}

Integer TCustomComboBox::SelLength() {
    DWORD start = 0, end = 0;
    if (Send(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)) == CB_ERR) return 0;
    return static_cast<Integer>(end - start);
}

void TCustomComboBox::SetSelLength(Integer Value) {
    if (!EditHandle()) return;
    Integer start = SelStart();
    // The start stays where it is and the end moves; a negative length leaves just the caret.
    SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + std::max(Value, 0)));
}

String TCustomComboBox::SelText() {
    Integer start = SelStart(), length = SelLength();
    String text = Text();
    // substr throws when the start lies beyond the text, so that case returns an empty string; a
    // length that is too long is simply cut.
    if (start < 0 || static_cast<std::size_t>(start) > text.size()) return String();
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(length, 0)));
}

void TCustomComboBox::SetSelText(const String& Value) {
    // TRUE lets the user undo the replacement.
    if (EditHandle()) SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomComboBox::AddItem(const String& Item, TObject* AObject) { items_->AddObject(Item, AObject); }

void TCustomComboBox::Clear() {
    Send(CB_RESETCONTENT);
    SetText(String());
}

void TCustomComboBox::ClearSelection() { SetItemIndex(-1); }

void TCustomComboBox::DeleteSelected() {
    Integer index = ItemIndex();
    // With nothing selected the index is -1 and no item is deleted.
    if (index >= 0) items_->Delete(index);
}

void TCustomComboBox::SelectAll() {
    if (EditHandle()) SendMessage(edit_, EM_SETSEL, 0, -1);
}
