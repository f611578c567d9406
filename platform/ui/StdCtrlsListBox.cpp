// TCustomListBox over the system's list box: the settings become LBS_* styles, the items
// and selection are LB_* messages to the window, LBN_SELCHANGE and LBN_DBLCLK (reflected as
// CN_COMMAND) raise OnClick and OnDblClick, and owner-drawn rows are drawn on the control's
// canvas. The virtual styles keep only a count in the window and ask the data events for the
// rest.

#include "platform/ui/StdCtrls.h"
#include "platform/ui/StdCtrlsOwnerDraw.h"

#include "platform/rtl/Lists.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/Updating.h"
#include "platform/win/DrawControls.h"

namespace {

// The width of a column when AColumns share the list's width (one pixel of each edge left
// out, rounded up), reckoned wide enough for any count a form may give.
Integer ListBoxColumnWidth(Integer AWidth, Integer AColumns) {
    // AColumns must be above zero, which the callers check. A width of 121 in 3 columns leaves 119
    // inside the edges, and (121 + 3 - 3) / 3 gives 40, which is 119 / 3 rounded up.
    return static_cast<Integer>((Int64(AWidth) + AColumns - 3) / AColumns);
}

}  // namespace

// ---- TListBoxStrings

Integer TListBoxStrings::Count() const { return static_cast<Integer>(listBox_->Send(LB_GETCOUNT)); }

String TListBoxStrings::Get(Integer Index) const {
    // A virtual list has no text in the window, so the answer comes from the OnData handler and
    // the index is not checked here.
    if (listBox_->IsVirtual()) return listBox_->DoGetData(Index);
    LRESULT length = listBox_->Send(LB_GETTEXTLEN, static_cast<WPARAM>(Index));
    if (length == LB_ERR) RaiseListIndexError(Index);
    // One character more than the length, for the terminating null that LB_GETTEXT writes.
    String text(static_cast<std::size_t>(length) + 1, u'\0');
    LRESULT got = listBox_->Send(LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(text.data()));
    // Cuts the text to what was really copied; a failed read gives -1, which the clamp turns into
    // an empty string.
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, length)));
    return text;
}

TObject* TListBoxStrings::GetObject(Integer Index) const {
    if (listBox_->IsVirtual()) return listBox_->DoGetDataObject(Index);
    LRESULT data = listBox_->Send(LB_GETITEMDATA, static_cast<WPARAM>(Index));
    // The error value is -1, so a null object, stored as 0, is not mistaken for a bad index.
    if (data == LB_ERR) RaiseListIndexError(Index);
    return reinterpret_cast<TObject*>(data);
}

void TListBoxStrings::Put(Integer Index, const String& S) {
    if (listBox_->IsVirtual()) return;
    Integer selected = listBox_->ItemIndex();
    // Read before the deletion, which would lose it. A bad index also raises here, while the list
    // is still whole.
    TObject* object = GetObject(Index);
    // A list box has no message to change a text in place, so the row is taken out and put back at
    // the same index, with its object.
    Delete(Index);
    InsertObject(Index, S, object);
    // Deleting the selected row drops the selection, so it is set again by index.
    listBox_->SetItemIndex(selected);
}

void TListBoxStrings::PutObject(Integer Index, TObject* AObject) {
    if (listBox_->IsVirtual()) return;
    if (listBox_->Send(LB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject)) == LB_ERR)
        RaiseListIndexError(Index);
}

void TListBoxStrings::Insert(Integer Index, const String& S) {
    if (listBox_->IsVirtual()) return;
    // LB_INSERTSTRING does not sort, even with LBS_SORT, so the row lands where it is asked to; an
    // index of -1 appends. Both LB_ERR and LB_ERRSPACE are negative and raise.
    if (listBox_->Send(LB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
        throw EOutOfResources(u"Unable to insert a line");
}

Integer TListBoxStrings::Add(const String& S) {
    if (listBox_->IsVirtual()) return -1;
    // With LBS_SORT the window picks the place, so the index returned need not be the last one.
    LRESULT index = listBox_->Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
    if (index < 0) throw EOutOfResources(u"Unable to insert a line");
    return static_cast<Integer>(index);
}

void TListBoxStrings::Delete(Integer Index) { listBox_->Send(LB_DELETESTRING, static_cast<WPARAM>(Index)); }

void TListBoxStrings::Clear() { listBox_->Clear(); }

Integer TListBoxStrings::IndexOf(const String& S) const {
    if (listBox_->IsVirtual()) return listBox_->DoFindData(S);
    // Starting at -1 searches the whole list for the full text, ignoring case. LB_ERR is -1, which
    // serves as the usual answer for not found.
    return static_cast<Integer>(
        listBox_->Send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(S.c_str())));
}

void TListBoxStrings::Exchange(Integer Index1, Integer Index2) {
    if (listBox_->IsVirtual() || Index1 == Index2) return;
    Integer count = Count();
    // Both indexes are checked before anything changes, so a bad one leaves the list as it was.
    if (Index1 < 0 || Index1 >= count) RaiseListIndexError(Index1);
    if (Index2 < 0 || Index2 >= count) RaiseListIndexError(Index2);
    WhileUpdating(this, [&] {
        // Both rows are read in full before the first Put, which would overwrite one of them.
        String s1 = Get(Index1), s2 = Get(Index2);
        TObject* o1 = GetObject(Index1);
        TObject* o2 = GetObject(Index2);
        Put(Index1, s2);
        // Put keeps the object the row already had, so the object has to be swapped in a step of
        // its own.
        PutObject(Index1, o2);
        Put(Index2, s1);
        PutObject(Index2, o1);
    });
}

void TListBoxStrings::Move(Integer CurIndex, Integer NewIndex) {
    if (listBox_->IsVirtual() || CurIndex == NewIndex) return;
    WhileUpdating(this, [&] {
        String s = Get(CurIndex);
        TObject* object = GetObject(CurIndex);
        Delete(CurIndex);
        // NewIndex counts in the list without the moved row: moving 1 to 3 in A B C D first leaves
        // A C D and then gives A C D B.
        InsertObject(NewIndex, s, object);
    });
}

void TListBoxStrings::SetUpdateState(bool Updating) {
    listBox_->Send(WM_SETREDRAW, Updating ? FALSE : TRUE);
    // Switching redraw back on does not paint what was missed meanwhile, so the whole list is
    // invalidated.
    if (!Updating) listBox_->Invalidate();
}

// ---- TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
    controlStyle_ = {csSetCaption, csDoubleClicks, csOpaque};
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    color_ = clWindow;
    parentColor_ = false;
    // The strings object keeps no texts; it works through the window of the list box it is given.
    items_ = std::make_unique<TListBoxStrings>(this);
    canvas_ = std::make_unique<TControlCanvas>();
    canvas_->SetControl(this);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"LISTBOX");
    // Indexed by style_. The two virtual styles share their bits because the system accepts
    // LBS_NODATA just with LBS_OWNERDRAWFIXED, so even the plain virtual list has its rows drawn
    // by DrawItem.
    static constexpr DWORD styles[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE, LBS_OWNERDRAWFIXED | LBS_NODATA,
                                       LBS_OWNERDRAWFIXED | LBS_NODATA};
    // LBS_NOTIFY makes the window send the selection and double-click codes that CNCommand waits
    // for.
    Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY | styles[style_];
    // Strings are the window's to keep except in the virtual styles, which have none.
    if (!IsVirtual()) Params.Style |= LBS_HASSTRINGS;
    // The system does not allow LBS_SORT together with LBS_NODATA, so a virtual list ignores the
    // setting.
    if (sorted_ && !IsVirtual()) Params.Style |= LBS_SORT;
    // extendedSelect_ has no effect unless multiSelect_ is on.
    if (multiSelect_) Params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (!integralHeight_) Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (columns_ > 0) Params.Style |= LBS_MULTICOLUMN;
    if (tabWidth_ != 0) Params.Style |= LBS_USETABSTOPS;
    if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
    inherited::CreateWnd();
    // The window sizes standard rows itself from its font, and variable rows are measured one at a
    // time through CNMeasureItem.
    if (style_ != lbStandard && style_ != lbOwnerDrawVariable) Send(LB_SETITEMHEIGHT, 0, itemHeight_);
    if (columns_ > 0) Send(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(ListBoxColumnWidth(Width(), columns_)));
    if (tabWidth_ != 0) {
        // A single entry sets the distance between repeated stops, in dialog units: 8 puts them at
        // 8, 16, 24 and so on.
        int stops[1] = {tabWidth_};
        Send(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
    }
    if (scrollWidth_ > 0) Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(scrollWidth_));
    if (IsVirtual()) Send(LB_SETCOUNT, static_cast<WPARAM>(savedCount_));
    // The items are told to the window once they are all back, which may raise: the selection
    // and scroll position come back all the same.
    ThenClosing(
        [&] {
            // saved_ is set when DestroyWnd had rows to keep, so a first creation has nothing to
            // add.
            if (IsVirtual() || !saved_) return;
            WhileUpdating(items_.get(), [&] {
                for (Integer i = 0; i < saved_->Count(); ++i) items_->AddObject(saved_->Get(i), saved_->GetObject(i));
                // A sorted list places the items anew: the selection follows its item, not its place.
                if (savedItemIndex_ >= 0 && savedItemIndex_ < saved_->Count())
                    savedItemIndex_ =
                        FindItem(items_.get(), saved_->Get(savedItemIndex_), saved_->GetObject(savedItemIndex_));
            });
        },
        [&] {
            saved_.reset();
            if (savedItemIndex_ >= 0) SetItemIndex(savedItemIndex_);
            // Done after the selection, because selecting a row may scroll the list to show it.
            if (savedTopIndex_ > 0) SetTopIndex(savedTopIndex_);
            // Reset so that a later creation does not apply the old positions again.
            savedItemIndex_ = -1;
            savedTopIndex_ = 0;
        });
}

void TCustomListBox::DestroyWnd() {
    // The rows and positions live in the window, so they must be copied out before the inherited
    // call destroys it.
    if (handle_) {
        savedCount_ = Count();
        // A multi-select list records no row here, so CreateWnd selects none.
        savedItemIndex_ = multiSelect_ ? -1 : ItemIndex();
        savedTopIndex_ = TopIndex();
        if (!IsVirtual() && savedCount_ > 0) {
            saved_ = std::make_unique<TStringList>();
            for (Integer i = 0; i < savedCount_; ++i) saved_->AddObject(items_->Get(i), items_->GetObject(i));
        }
    }
    inherited::DestroyWnd();
}

void TCustomListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    default: inherited::Dispatch(Message); break;
    }
}

void TCustomListBox::CNCommand(TMessage& Message) {
    // The system sends LBN_SELCHANGE for the user's own choices, not for LB_SETCURSEL; that is why
    // KeyPress and FindTyped call Click themselves.
    switch (HIWORD(Message.WParam)) {
    case LBN_SELCHANGE: Click(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
    }
}

void TCustomListBox::CNDrawItem(TMessage& Message) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    TOwnerDrawState state;
    // The state bits are independent, so one row can be selected, focused and disabled at once.
    if (dis->itemState & ODS_SELECTED) state.Include(odSelected);
    if (dis->itemState & ODS_GRAYED) state.Include(odGrayed);
    if (dis->itemState & ODS_DISABLED) state.Include(odDisabled);
    if (dis->itemState & ODS_CHECKED) state.Include(odChecked);
    if (dis->itemState & ODS_FOCUS) state.Include(odFocused);
    PaintOwnerDrawnItem(canvas_.get(), Font(), Brush(), *dis, state, onDrawItem_,
                        [this](Integer AIndex, const TRect& ARect, TOwnerDrawState AState) {
                            DrawItem(AIndex, ARect, AState);
                        });
    // TRUE tells the system that the message was handled.
    Message.Result = TRUE;
}

void TCustomListBox::CNMeasureItem(TMessage& Message) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    // The common height is the starting value, and it stands when no OnMeasureItem handler changes
    // it.
    Integer height = itemHeight_;
    if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<Integer>(mis->itemID), height);
    // Keeps the height within what a list box row can have: 0 becomes 1 and 300 becomes 255.
    mis->itemHeight = static_cast<UINT>(std::clamp(height, 1, 255));
    Message.Result = TRUE;
}

void TCustomListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
    // A handler replaces the default drawing altogether, background included.
    if (onDrawItem_) {
        onDrawItem_(this, Index, Rect, State);
        return;
    }
    canvas_->FillRect(Rect);
    // The text comes through items_, so a virtual row shows what OnData supplies.
    if (Index < Count()) canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Get(Index));
}

void TCustomListBox::MeasureItem(Integer Index, Integer& Height) {
    if (onMeasureItem_) onMeasureItem_(this, Index, Height);
}

String TCustomListBox::DoGetData(Integer Index) {
    String data;
    // With no handler, a virtual list answers with an empty text here, a null object in
    // DoGetDataObject and -1 in DoFindData.
    if (onData_) onData_(this, Index, data);
    return data;
}

TObject* TCustomListBox::DoGetDataObject(Integer Index) {
    TObject* object = nullptr;
    if (onDataObject_) onDataObject_(this, Index, object);
    return object;
}

Integer TCustomListBox::DoFindData(const String& Data) {
    Integer index = -1;
    if (onDataFind_) onDataFind_(this, Data, index);
    return index;
}

void TCustomListBox::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    // A key of 0 was already used up by the inherited handling.
    if (!autoComplete_ || Key == 0) return;
    Cardinal now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds. After a long enough pause, the typed text starts anew.
    if (now - lastKeyTime_ >= autoCompleteDelay_) filter_.clear();
    lastKeyTime_ = now;
    if (Key == VK_BACK) {
        if (!filter_.empty()) filter_.pop_back();
    } else {
        filter_.push_back(Key);
    }
    // Reached by Backspace alone, since any other key has just been added to the filter; the list
    // then goes back to its first row.
    if (filter_.empty()) {
        SetItemIndex(0);
        Click();
        return;
    }
    FindTyped(Key);
}

void TCustomListBox::FindTyped(Char& Key) {
    // The search is for a row beginning with the typed text, from the top of the list and not from
    // the current row.
    LRESULT found = IsVirtual() ? DoFindData(filter_)
                                : Send(LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(filter_.c_str()));
    // The upper bound matters for a virtual list, whose handler may return any number.
    if (found >= 0 && found < Count()) {
        // In a multi-select list SetItemIndex just moves the caret, so the row found has to be
        // selected separately, after the others are cleared.
        if (multiSelect_) {
            ClearSelection();
            Send(LB_SELITEMRANGE, TRUE, MAKELPARAM(static_cast<int>(found), static_cast<int>(found)));
        }
        SetItemIndex(static_cast<Integer>(found));
        Click();
    }
    // The list's own type-ahead would search again.
    if (Key != VK_RETURN && Key != VK_BACK && Key != VK_ESCAPE) Key = 0;
}

// ---- Settings that shape the window

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    RecreateWnd();
}

void TCustomListBox::SetColumns(Integer Value) {
    if (columns_ == Value || Value < 0) return;
    // LBS_MULTICOLUMN is fixed at creation, so going from 0 to 2 columns needs a new window, while
    // going from 2 to 3 sends a new column width.
    bool wasMulti = columns_ > 0;
    columns_ = Value;
    if (wasMulti != (Value > 0)) RecreateWnd();
    else if (HandleAllocated() && Value > 0) Send(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(ListBoxColumnWidth(Width(), Value)));
}

void TCustomListBox::SetExtendedSelect(bool Value) {
    if (extendedSelect_ == Value) return;
    extendedSelect_ = Value;
    RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool Value) {
    if (integralHeight_ == Value) return;
    integralHeight_ = Value;
    RecreateWnd();
}

Integer TCustomListBox::ItemHeight() {
    // Standard rows take their height from the window, so the stored itemHeight_ would not tell
    // the real one.
    if (HandleAllocated() && style_ == lbStandard) return static_cast<Integer>(Send(LB_GETITEMHEIGHT));
    return itemHeight_;
}

void TCustomListBox::SetItemHeight(Integer Value) {
    if (itemHeight_ == Value || Value <= 0) return;
    itemHeight_ = Value;
    // For the other styles the value is still stored, and CreateWnd or CNMeasureItem uses it once
    // the style calls for it.
    if (HandleAllocated() && style_ != lbStandard && style_ != lbOwnerDrawVariable) {
        Send(LB_SETITEMHEIGHT, 0, Value);
        Invalidate();
    }
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (multiSelect_ == Value) return;
    multiSelect_ = Value;
    RecreateWnd();
}

void TCustomListBox::SetSorted(bool Value) {
    if (sorted_ == Value) return;
    sorted_ = Value;
    // The recreation adds the rows anew under the changed LBS_SORT bit; turning sorting off leaves
    // them in the order they had.
    RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (style_ == Value) return;
    if (HandleAllocated() && IsVirtual()) Send(LB_SETCOUNT, 0);
    // Items stay where strings stay: leaving the virtual styles starts empty, entering them
    // keeps only the count.
    bool wasVirtual = IsVirtual();
    if (HandleAllocated() && !wasVirtual && (Value == lbVirtual || Value == lbVirtualOwnerDraw)) {
        savedCount_ = Count();
        Send(LB_RESETCONTENT);
    }
    style_ = Value;
    if (wasVirtual && !IsVirtual()) savedCount_ = 0;
    RecreateWnd();
}

void TCustomListBox::SetTabWidth(Integer Value) {
    if (tabWidth_ == Value || Value < 0) return;
    tabWidth_ = Value;
    RecreateWnd();
}

Integer TCustomListBox::ScrollWidth() {
    if (HandleAllocated()) return static_cast<Integer>(Send(LB_GETHORIZONTALEXTENT));
    return scrollWidth_;
}

void TCustomListBox::SetScrollWidth(Integer Value) {
    if (Value < 0) return;
    // Stored even when a window exists, because CreateWnd sends it again after a recreation.
    scrollWidth_ = Value;
    if (HandleAllocated()) Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(Value));
}

// ---- Items and selection

Integer TCustomListBox::Count() {
    // Without a window, the count of a virtual list is the one CreateWnd will hand over.
    if (!HandleAllocated() && IsVirtual()) return savedCount_;
    return static_cast<Integer>(Send(LB_GETCOUNT));
}

void TCustomListBox::SetCount(Integer Value) {
    // The window counts the rows of an ordinary list itself, so setting the count makes sense just
    // for a virtual one.
    if (!IsVirtual())
        throw EInvalidOperation(u"Listbox (" + Name() + u") style must be virtual in order to set Count");
    if (Value < 0) return;
    if (!HandleAllocated()) {
        savedCount_ = Value;
        return;
    }
    Send(LB_SETCOUNT, static_cast<WPARAM>(Value));
}

Integer TCustomListBox::ItemIndex() {
    // A multi-select list has no single selected row, so the row with the caret stands for it.
    LRESULT index = multiSelect_ ? Send(LB_GETCARETINDEX) : Send(LB_GETCURSEL);
    // The range check covers an empty list as well: a caret reported at 0 with a count of 0 gives
    // -1.
    return index < 0 || index >= Count() ? -1 : static_cast<Integer>(index);
}

void TCustomListBox::SetItemIndex(Integer Value) {
    if (ItemIndex() == Value) return;
    if (multiSelect_) Send(LB_SETCARETINDEX, static_cast<WPARAM>(Value), FALSE);
    else Send(LB_SETCURSEL, static_cast<WPARAM>(Value));
}

Integer TCustomListBox::SelCount() {
    LRESULT count = Send(LB_GETSELCOUNT);
    // LB_GETSELCOUNT fails on a single-select list, where the answer is 1 or 0 depending on
    // ItemIndex.
    if (count >= 0) return static_cast<Integer>(count);
    return ItemIndex() >= 0 ? 1 : 0;
}

bool TCustomListBox::Selected(Integer Index) {
    LRESULT on = Send(LB_GETSEL, static_cast<WPARAM>(Index));
    if (on == LB_ERR) RaiseListIndexError(Index);
    return on != 0;
}

void TCustomListBox::SetSelected(Integer Index, bool Value) {
    // Checked first because LB_SETSEL takes -1 to mean every row.
    if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
    if (multiSelect_) {
        Send(LB_SETSEL, Value ? TRUE : FALSE, Index);
    } else if (Value) {
        SetItemIndex(Index);
    } else if (ItemIndex() == Index) {
        SetItemIndex(-1);
    }
}

Integer TCustomListBox::TopIndex() { return static_cast<Integer>(Send(LB_GETTOPINDEX)); }

void TCustomListBox::SetTopIndex(Integer Value) {
    if (TopIndex() != Value) Send(LB_SETTOPINDEX, static_cast<WPARAM>(Value));
}

void TCustomListBox::AddItem(const String& Item, TObject* AObject) { items_->AddObject(Item, AObject); }

void TCustomListBox::Clear() {
    if (IsVirtual()) SetCount(0);
    else Send(LB_RESETCONTENT);
}

void TCustomListBox::ClearSelection() {
    // The index -1 applies the message to every row.
    if (multiSelect_) Send(LB_SETSEL, FALSE, -1);
    else SetItemIndex(-1);
}

void TCustomListBox::DeleteSelected() {
    if (IsVirtual()) return;
    if (!multiSelect_) {
        Integer index = ItemIndex();
        if (index >= 0) items_->Delete(index);
        return;
    }
    // Runs from the last row down, so a deletion does not shift rows still to be tested. Going up
    // with rows 1 and 2 selected, deleting 1 would move 2 into its place and skip it.
    for (Integer i = Count() - 1; i >= 0; --i)
        if (Selected(i)) items_->Delete(i);
}

void TCustomListBox::SelectAll() {
    if (multiSelect_) Send(LB_SETSEL, TRUE, -1);
}

Integer TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
    TRect client = ClientRect();
    if (PtInRect(&client, Pos)) {
        LRESULT hit = Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(Pos.X, Pos.Y));
        // The low word names the nearest row even when the point is off it, so the high word
        // decides whether there is a hit.
        if (HIWORD(static_cast<DWORD>(hit)) == 0) return static_cast<Integer>(LOWORD(static_cast<DWORD>(hit)));
    }
    // For a miss the caller gets -1, or with Existing off the count, which is the index where a
    // new row would go.
    return Existing ? -1 : Count();
}

TRect TCustomListBox::ItemRect(Integer Index) {
    TRect r;
    Integer count = Count();
    // Index 0 is asked for even in an empty list, where the branch below would otherwise ask for
    // row -1.
    if (Index == 0 || Index < count) {
        Send(LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
    } else if (Index == count) {
        // Just below the last item, where a new one would go.
        Send(LB_GETITEMRECT, static_cast<WPARAM>(Index - 1), reinterpret_cast<LPARAM>(&r));
        // Moves the last row's rectangle down by its own height: one from 32 to 48 becomes 48 to
        // 64.
        OffsetRect(&r, 0, r.Height());
    }
    return r;
}
