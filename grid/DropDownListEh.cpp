/*
 * Places drop-down windows beside their editors, draws image list items, and implements a popup
 * list box, a limited list of recently used texts and a list box variant with a scroll bar of its
 * own. Placement sizes the control and then tells it by message which way it extends; the popup
 * list box passes that on to its size grip. The popup works in whole rows: its bounds are rounded
 * to them, and the scroll bar's range and page count them. The list of texts filters into a
 * caller's string list and leaves opening and closing to callbacks.
 */
#include "grid/DropDownListEh.h"

#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/win/DrawControls.h"
#include "platform/win/ImageList.h"
#include "platform/win/ListBox.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {
// In milliseconds: after a longer pause the next character starts a new search.
constexpr Cardinal TypeAheadTimeout = 2000;
// Characters beyond this length are still consumed but no longer extend the search text.
constexpr std::size_t TypeAheadLimit = 32;
// The number of items handled between two looks at the message queue.
constexpr Integer FilterCheckEvery = 100;
}  // namespace

// ---- Placement

void PlaceDropDownWindow(const TRect& EditorRect, TWinControl* Control, TDropDownAlign Align, TPoint& P) {
    MONITORINFO info;
    GetMonitorInfo(MonitorFromRect(&EditorRect, MONITOR_DEFAULTTONEAREST), &info);
    const TRect work = info.rcWork;
    Integer width = Control->Width(), height = Control->Height();
    // Below is preferred, then above. If the full height fits on neither side, the roomier one
    // wins, and a tie goes below. With a work area from 0 to 1000, an editor from 500 to 520 and a
    // height of 600, there is 480 below and 500 above, so the window opens upwards, cut to 500.
    bool down;
    if (EditorRect.Bottom + height <= work.Bottom)
        down = true;
    else if (EditorRect.Top - height >= work.Top)
        down = false;
    else
        down = work.Bottom - EditorRect.Bottom >= EditorRect.Top - work.Top;
    TSizeGripChangePosition vertical;
    if (down) {
        if (EditorRect.Bottom + height > work.Bottom) height = work.Bottom - EditorRect.Bottom;
        P.Y = EditorRect.Bottom;
        vertical = sgcpToBottom;
    } else {
        if (EditorRect.Top - height < work.Top) height = EditorRect.Top - work.Top;
        P.Y = EditorRect.Top - height;
        vertical = sgcpToTop;
    }
    // Alignment uses the control's full width. Centred, a 200 wide control under a 100 wide editor
    // starts 50 to the left of it.
    P.X = EditorRect.Left;
    if (Align == daRight)
        P.X = EditorRect.Right - width;
    else if (Align == daCenter)
        P.X -= (width - EditorRect.Width()) / 2;
    // A control wider than the work area is cut to it, and ends up at the area's left edge
    // whichever branch below is taken.
    if (work.Width() < width) width = work.Width();
    TSizeGripChangePosition horizontal;
    // A window pushed back from an edge of the work area extends away from that edge, whatever its
    // alignment.
    if (P.X + width > work.Right) {
        P.X = work.Right - width;
        horizontal = sgcpToLeft;
    } else if (P.X < work.Left) {
        P.X = work.Left;
        horizontal = sgcpToRight;
    } else {
        horizontal = Align == daRight ? sgcpToLeft : sgcpToRight;
    }
    // Only the size is applied here. The position goes back to the caller in P.
    Control->SetBounds(Control->Left(), Control->Top(), width, height);
    // Each message carries one direction, so two are sent, after the control has its new size.
    Control->Perform(WM_SIZEGRIPPOSITION, static_cast<WPARAM>(vertical), 0);
    Control->Perform(WM_SIZEGRIPPOSITION, static_cast<WPARAM>(horizontal), 0);
}

void PlaceDropDownUnderEdit(TWinControl* Edit, TWinControl* Control, TDropDownAlign Align, TPoint& P) {
    // The editor's position is relative to its parent and must become a screen position; without a
    // parent it is taken as one already.
    TPoint topLeft = Edit->Parent() ? Edit->Parent()->ClientToScreen({Edit->Left(), Edit->Top()})
                                    : TPoint{Edit->Left(), Edit->Top()};
    PlaceDropDownWindow(TRect{topLeft.X, topLeft.Y, topLeft.X + Edit->Width(), topLeft.Y + Edit->Height()}, Control,
                        Align, P);
}

// ---- Images

void DrawImageListItem(HDC DC, TCustomImageList* Images, Integer X, Integer Y, Integer Index, bool Selected) {
    if (!Images || !Images->HandleAllocated()) return;
    auto toColorRef = [](TColor c) -> COLORREF {
        // These two are symbolic colours with constants of their own in the image list API, so
        // they must not go through ColorToRGB.
        if (c == clNone) return CLR_NONE;
        if (c == clDefault) return CLR_DEFAULT;
        return static_cast<COLORREF>(ColorToRGB(c));
    };
    // The foreground is the colour that ILD_SELECTED blends into the image.
    const COLORREF fg = Selected ? GetSysColor(COLOR_HIGHLIGHT) : toColorRef(Images->BlendColor());
    UINT style = Images->ImageType() == itMask ? ILD_MASK : ILD_NORMAL;
    if (Selected) style |= ILD_SELECTED;
    ImageList_DrawEx(Images->Handle(), Index, DC, X, Y, 0, 0, toColorRef(Images->BkColor()), fg, style);
}

void DrawImageCentredClipped(HDC DC, const TRect& Rect, TCustomImageList* Images, Integer Index, bool Selected) {
    if (!Images) return;
    // An image larger than Rect is centred too and sticks out on both sides: 32 wide in a cell
    // from 0 to 20, it starts at (0 + 20 - 32) / 2 = -6. That is the case that needs clipping.
    const Integer x = (Rect.Left + Rect.Right - Images->Width()) / 2;
    const Integer y = (Rect.Top + Rect.Bottom - Images->Height()) / 2;
    const bool fits = x >= Rect.Left && y >= Rect.Top && x + Images->Width() <= Rect.Right &&
                      y + Images->Height() <= Rect.Bottom;
    if (fits) {
        DrawImageListItem(DC, Images, x, y, Index, Selected);
        return;
    }
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only if the DC has a clipping region. If it had none, selecting null
    // below removes the one IntersectClipRect creates.
    const bool hadClip = GetClipRgn(DC, saved) == 1;
    IntersectClipRect(DC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    DrawImageListItem(DC, Images, x, y, Index, Selected);
    SelectClipRgn(DC, hadClip ? saved : nullptr);
    // SelectClipRgn works on a copy, so the region is still ours to delete.
    DeleteObject(saved);
}

// ---- Popup list box

TPopupListboxEh::TPopupListboxEh(TComponent* AOwner) : TCustomListBox(AOwner) {
    SetStyle(lbOwnerDrawFixed);
    SetItemHeight(16);
    SetAutoComplete(false);  // the list's own type-ahead, with its longer pause, replaces it
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    SetTabStop(false);
    SetColor(clWindow);
    // Owned by this component, which frees it. It gets its parent in CreateWnd.
    FSizeGrip = new TSizeGripEh(this);
    FSizeGrip->SetTriangleWindow(true);
    // Supplies the texts in the virtual style, where the list box stores none itself.
    SetOnData([this](TWinControl*, Integer Index, String& Data) { Data = GetExtItemData(Index); });
}

TPopupListboxEh::~TPopupListboxEh() = default;

void TPopupListboxEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Keeps the list's painting off the size grip, which is a child window.
    Params.Style |= WS_CLIPCHILDREN;
    if (!FCtl3D) Params.Style |= WS_BORDER;
    // The frame comes from DrawBorder when FCtl3D is on and from WS_BORDER when it is off, so the
    // system's sunken edge is taken out.
    Params.ExStyle = (Params.ExStyle & ~WS_EX_CLIENTEDGE) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupListboxEh::CreateWnd() {
    inherited::CreateWnd();
    // A top-level drop-down that draws as focused while the focus stays in its editor.
    ::SetParent(Handle(), nullptr);
    // Goes straight to the default handler, so the control's own focus handling does not run.
    TMessage focus{WM_SETFOCUS, 0, 0, 0};
    DefaultHandler(focus);
    // The window can be created more than once, and the grip keeps the parent it got the first
    // time.
    if (!FSizeGrip->Parent()) FSizeGrip->SetParent(this);
}

void TPopupListboxEh::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    // Two pixels, one for each of the two edges DrawBorder draws.
    FBorderWidth = Value ? 2 : 0;
    // CreateParams chooses the border style, so an existing window has to be made anew.
    if (HandleAllocated()) RecreateWnd();
}

Integer TPopupListboxEh::GetTextHeight() {
    // A screen DC allows measuring before the list box has a window.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

// The result is at least 1, because callers divide by it.
Integer TPopupListboxEh::RowHeight() {
    const Integer height = ItemHeight();
    return height > 0 ? height : std::max(1, GetTextHeight());
}

Integer TPopupListboxEh::FrameHeight() {
    DWORD style, exStyle;
    if (HandleAllocated()) {
        style = static_cast<DWORD>(GetWindowLong(Handle(), GWL_STYLE));
        exStyle = static_cast<DWORD>(GetWindowLong(Handle(), GWL_EXSTYLE));
    } else {
        // Without a window, the styles it would be created with are used, so rows can be counted
        // beforehand.
        TCreateParams params;
        CreateParams(params);
        style = params.Style;
        exStyle = params.ExStyle;
    }
    // An empty client rectangle grows by just the frame, so its height is the frame's. The band
    // that WM_NCCALCSIZE takes off at top and bottom is added to that.
    TRect r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r.Height() + 2 * FBorderWidth;
}

void TPopupListboxEh::SetRowCount(Integer Value) {
    FRowCount = std::max(Value, 1);
    // Calls the base class directly, as this height is already a whole number of rows and needs no
    // rounding.
    TCustomListBox::SetBounds(Left(), Top(), Width(), FRowCount * RowHeight() + FrameHeight());
}

void TPopupListboxEh::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    const Integer frame = FrameHeight();
    // Rounds down to whole rows, but to no fewer than one. With a frame of 4 and rows of 16, a
    // height of 110 gives 106 / 16 = 6 rows, and the window becomes 4 + 96 = 100 high.
    const Integer rows = std::max(1, (AHeight - frame) / RowHeight());
    FRowCount = rows;
    inherited::SetBounds(ALeft, ATop, AWidth, frame + rows * RowHeight());
}

void TPopupListboxEh::SetImageList(TCustomImageList* Value) {
    if (FImageList == Value) return;
    FImageList = Value;
    Invalidate();
}

void TPopupListboxEh::SetExtItems(TStrings* Value) {
    FExtItems = Value;
    // In the virtual style the list box asks for each text through OnData; null returns to stored
    // items.
    SetStyle(Value ? lbVirtualOwnerDraw : lbOwnerDrawFixed);
}

String TPopupListboxEh::GetExtItemData(Integer Index) {
    if (!FExtItems || Index < 0 || Index >= FExtItems->Count()) return String();
    return FExtItems->Strings(Index);
}

void TPopupListboxEh::DrawBorder() {
    if (!FCtl3D || !HandleAllocated()) return;
    // A window DC also covers the area outside the client rectangle, where the frame lies, and
    // counts from the window's corner.
    HDC dc = GetWindowDC(Handle());
    TRect r{0, 0, Width(), Height()};
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
    TRect inner{1, 1, Width() - 1, Height() - 1};
    DrawEdge(dc, &inner, BDR_RAISEDINNER, BF_RECT);
    ReleaseDC(Handle(), dc);
}

void TPopupListboxEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCCALCSIZE: {
        inherited::Dispatch(Message);
        // Takes the border band off the client area the default handling has worked out. LParam
        // points to a rectangle in both forms of the message, since the longer structure begins
        // with one.
        if (auto* r = reinterpret_cast<TRect*>(Message.LParam))
            *r = TRect{r->Left + FBorderWidth, r->Top + FBorderWidth, r->Right - FBorderWidth, r->Bottom - FBorderWidth};
        return;
    }
    case WM_NCPAINT:
        inherited::Dispatch(Message);
        DrawBorder();
        return;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
        const bool reading = ComponentState().Contains(csReading) || ComponentState().Contains(csDestroying);
        // The size can still be altered at this point, before it takes effect. A message without a
        // size is left alone, as is one that arrives during loading or destruction.
        if (pos && !reading && !(pos->flags & SWP_NOSIZE)) {
            pos->cx = std::max(pos->cx, static_cast<int>(GetSystemMetrics(SM_CXVSCROLL)));
            pos->cy = std::max(pos->cy, static_cast<int>(GetSystemMetrics(SM_CYVSCROLL)));
        }
        inherited::Dispatch(Message);
        return;
    }
    case WM_SIZE:
        inherited::Dispatch(Message);
        // A size message can arrive before CreateWnd has given the grip its parent.
        if (FSizeGrip->Parent()) FSizeGrip->UpdatePosition();
        FSizeGripResized = true;
        return;
    case WM_SIZEGRIPPOSITION:
        // The mask keeps the value within 0 to 3 whatever the sender passed.
        FSizeGrip->ChangePosition(static_cast<TSizeGripChangePosition>(Message.WParam & 3));
        return;
    default: inherited::Dispatch(Message); return;
    }
}

void TPopupListboxEh::KeyPress(Char& Key) {
    // Both keys restart the search and still reach the inherited handling, as do the other control
    // characters.
    if (Key == VK_BACK || Key == VK_ESCAPE) {
        FSearchText.clear();
    } else if (Key > 31) {
        const Cardinal now = GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // gives 0x200, or 512 ms, and the search goes on.
        if (now - FSearchTickCount > TypeAheadTimeout) FSearchText.clear();
        FSearchTickCount = now;
        if (FSearchText.size() < TypeAheadLimit) FSearchText += Key;
        if (HandleAllocated())
            SendMessage(Handle(), LB_SELECTSTRING, 0xFFFF, reinterpret_cast<LPARAM>(FSearchText.c_str()));
        // The character is used up, so the inherited handling receives 0 instead.
        Key = 0;
    }
    inherited::KeyPress(Key);
}

void TPopupListboxEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseMove(Shift, X, Y);
    const bool buttonHeld = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    // Windows also sends move messages when the pointer has not moved, for example after a window
    // appears under it. Comparing positions keeps those from overriding a selection made with the
    // keyboard.
    if (buttonHeld || TPoint{X, Y} == FMousePos) return;
    FMousePos = {X, Y};
    const Integer index = ItemAtPos({X, Y}, true);
    if (index >= 0 && index != ItemIndex()) SetItemIndex(index);
}

bool TPopupListboxEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (WheelDelta == 0) return false;
    // Moves one row for each message, whatever the size of the delta.
    SetTopIndex(std::max(0, TopIndex() + (WheelDelta < 0 ? 1 : -1)));
    return true;
}

void TPopupListboxEh::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
    if (!FImageList) {
        inherited::DrawItem(Index, Rect, State);
        return;
    }
    TCanvas* canvas = Canvas();
    const bool selected = State.Contains(odSelected);
    // The item's own index is the default image, which the callback may replace.
    Integer image = Index;
    if (FOnGetImageIndex) FOnGetImageIndex(Owner(), Index, image);
    // Leaves two pixels on each side of the image. With one 16 wide the column is 20, the image
    // covers 2 to 18 and the text starts at 21, all counted from Rect.Left.
    const Integer column = FImageList->Width() + 4;
    TRect imageRect{Rect.Left, Rect.Top, Rect.Left + column, Rect.Bottom};
    TRect textRect{Rect.Left + column, Rect.Top, Rect.Right, Rect.Bottom};
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(imageRect);
    DrawImageCentredClipped(canvas->Handle(), imageRect, FImageList, image, selected);
    // Only the text part takes the highlight colour; the image column keeps the list's own.
    canvas->Brush()->SetColor(selected ? clHighlight : Color());
    canvas->Font()->Assign(Font());
    if (selected) canvas->Font()->SetColor(clHighlightText);
    const String text = IsVirtual() ? GetExtItemData(Index) : Items()->Strings(Index);
    canvas->TextRect(textRect, Rect.Left + FImageList->Width() + 5, Rect.Top, text);
}

// ---- Recently used texts

TMRUListEh::TMRUListEh(TPersistent* AOwner) : FOwner(AOwner), FItems(std::make_unique<TStringList>()) {}

TMRUListEh::~TMRUListEh() = default;

bool TMRUListEh::SameText(const String& A, const String& B) const {
    return FCaseSensitive ? A == B : AnsiCompareText(std::u16string_view(A), std::u16string_view(B)) == 0;
}

// The first entry is the one unused for longest, as Add puts each text it receives at the end. A
// limit of 0 or less empties the list.
void TMRUListEh::TrimToLimit() {
    while (FItems->Count() > std::max(FLimit, 0)) FItems->Delete(0);
}

void TMRUListEh::Add(const String& S) {
    if (Trim(S).empty()) return;
    for (Integer i = 0; i < FItems->Count(); ++i) {
        if (SameText(FItems->Strings(i), S)) {
            // A known text moves to the end instead of being added twice, and keeps the spelling
            // it was first stored with.
            FItems->Move(i, FItems->Count() - 1);
            return;
        }
    }
    FItems->Add(S);
    TrimToLimit();
}

void TMRUListEh::SetLimit(Integer Value) {
    if (FLimit == Value) return;
    FLimit = Value;
    TrimToLimit();
}

// Collects the items that begin with MaskText; an empty mask matches all of them. False means that
// a waiting key stopped the work, and FilteredItems then holds just the matches found up to there.
bool TMRUListEh::FilterItemsTo(TStrings* FilteredItems, const String& MaskText) {
    FilteredItems->Clear();
    FilteredItems->BeginUpdate();
    bool completed = true;
    ThenClosing(
        [&] {
            for (Integer i = 0; i < FItems->Count(); ++i) {
                const String item = FItems->Strings(i);
                // substr stops at the item's end, so an item shorter than the mask needs no check
                // of its own.
                const String head = item.substr(0, MaskText.size());
                bool accept = FCaseSensitive
                                  ? AnsiCompareStr(std::u16string_view(head), std::u16string_view(MaskText)) == 0
                                  : AnsiCompareText(std::u16string_view(head), std::u16string_view(MaskText)) == 0;
                // The handler receives the result of the prefix test and may overturn it.
                if (FOnFilterItem) FOnFilterItem(this, accept);
                if (accept) FilteredItems->Add(item);
                // Item 0 passes this test too, so a key that is already waiting stops the
                // filtering after a single item.
                if (i % FilterCheckEvery == 0 && FCancelIfKeyInQueue) {
                    // A key the typist already pressed makes this filtering stale.
                    MSG msg;
                    // PM_NOREMOVE leaves the key in the queue, to be processed normally
                    // afterwards.
                    if (PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) {
                        completed = false;
                        return;
                    }
                }
            }
        },
        [FilteredItems] { FilteredItems->EndUpdate(); });
    return completed;
}

void TMRUListEh::DropDown() {
    if (FOnSetDropDown) FOnSetDropDown(this);
}

void TMRUListEh::CloseUp(bool Accept) {
    if (FOnSetCloseUp) FOnSetCloseUp(this, Accept);
}

void TMRUListEh::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    if (FOnActiveChanged) FOnActiveChanged(this);
}

void TMRUListEh::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TMRUListEh*>(Source);
    if (!source) {
        inherited::Assign(Source);
        return;
    }
    SetActive(source->Active());
    SetItems(source->Items());
    // Set after the items, so that a changed limit trims the list just taken over.
    SetLimit(source->Limit());
    SetRows(source->Rows());
    SetCaseSensitive(source->CaseSensitive());
}

// ---- List box of recently used texts

TMRUListboxEh::TMRUListboxEh(TComponent* AOwner) : TPopupListboxEh(AOwner) {
    FScrollBar = new TScrollBar(this);
    FScrollBar->SetKind(sbVertical);
    TControlStyle style = FScrollBar->ControlStyle();
    style.Include(csReplicatable);
    FScrollBar->SetControlStyle(style);
    FScrollBar->SetTabStop(false);
    FScrollBar->SetCtl3D(false);
    FScrollBar->SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), 100);
    FScrollBar->SetVisible(false);
    // Kept so that ScrollBarWndProc can pass on the messages it does not handle itself.
    FScrollBarDefaultProc = FScrollBar->WindowProc();
    FScrollBar->SetWindowProc([this](TMessage& Message) { ScrollBarWndProc(Message); });
}

void TMRUListboxEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // FScrollBar replaces the system's bars, because it can stop short of the size grip.
    Params.Style &= ~(WS_HSCROLL | WS_VSCROLL);
}

void TMRUListboxEh::CreateWnd() {
    inherited::CreateWnd();
    if (!FScrollBar->Parent()) FScrollBar->SetParent(this);
    UpdateScrollBar();
}

void TMRUListboxEh::ScrollBarWndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CN_VSCROLL:
        // The list scrolls itself; the bar follows it afterwards.
        if (HandleAllocated()) SendMessage(Handle(), WM_VSCROLL, Message.WParam, 0);
        UpdateScrollBar();
        return;
    case WM_MOVE:
        FScrollBarDefaultProc(Message);
        // A bar moved by anything else is put back in place. The flag stops the move made by
        // UpdateScrollBarPos itself from starting that again.
        if (!FPlacingScrollBar) {
            UpdateScrollBarPos();
            UpdateScrollBar();
        }
        return;
    default: FScrollBarDefaultProc(Message); return;
    }
}

void TMRUListboxEh::UpdateScrollBarPos() {
    if (!FScrollBar->Parent()) return;
    const Integer width = GetSystemMetrics(SM_CXVSCROLL);
    const Integer clientWidth = ClientWidth(), clientHeight = ClientHeight();
    // A grip on the right takes its height off the bar's near end. With a client height of 100 and
    // a grip 16 high at the bottom right, the bar runs from 0 to 84; with the grip on the left it
    // has the full height.
    Integer top = 0, bottom = clientHeight;
    if (FSizeGrip->Position() == sgpBottomRight)
        bottom = clientHeight - FSizeGrip->Height();
    else if (FSizeGrip->Position() == sgpTopRight)
        top = FSizeGrip->Height();
    FPlacingScrollBar = true;
    // Clears the flag even when SetBounds raises.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FPlacingScrollBar};
    FScrollBar->SetBounds(clientWidth - width, top, width, std::max(0, bottom - top));
}

void TMRUListboxEh::UpdateScrollBar() {
    if (!HandleAllocated()) return;
    const Integer visible = ClientHeight() / RowHeight();
    const Integer count = Count();
    const bool gripOnRight = FSizeGrip->Position() == sgpTopRight || FSizeGrip->Position() == sgpBottomRight;
    if (count > 0 && visible < count) {
        UpdateScrollBarPos();
        // The page is 0 while the range changes, so that the old page never meets a smaller new
        // range.
        FScrollBar->SetPageSize(0);
        // With 20 items and 7 visible, the range is 0 to 19 and the page 7. The thumb then stops
        // at 19 - 7 + 1 = 13, the top row at which the last item is in view.
        FScrollBar->SetParams(TopIndex(), 0, count - 1);
        FScrollBar->SetPageSize(visible);
        FScrollBar->SetVisible(true);
        if (gripOnRight) FSizeGrip->SetTriangleWindow(false);
    } else {
        FScrollBar->SetVisible(false);
        FSizeGrip->SetTriangleWindow(true);
    }
}

bool TMRUListboxEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    const bool result = inherited::DoMouseWheel(Shift, WheelDelta, MousePos);
    // The wheel can scroll through SetTopIndex, without the WM_VSCROLL that Dispatch watches for,
    // so the bar is updated here.
    UpdateScrollBar();
    return result;
}

void TMRUListboxEh::Dispatch(TMessage& Message) {
    // Handled first, so that the item count, size and top row are already the new ones when the
    // bar is updated.
    inherited::Dispatch(Message);
    switch (Message.Msg) {
    case WM_SIZE:
    case WM_SIZEGRIPPOSITION:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCOUNT:
    case WM_VSCROLL: UpdateScrollBar(); break;
    default: break;
    }
}

namespace {

// The constant exists for its initialiser, which registers the properties while static data is set
// up. A property equal to its Default is normally left out when streamed, so each Default must
// match what a new list starts with.
const bool mruListEhPublished = PublishProperties(TMRUListEh::StaticClass(), {
    PublishedProperty(u"AutoAdd", &TMRUListEh::AutoAdd, &TMRUListEh::SetAutoAdd).Default(true),
    PublishedProperty(u"Active", &TMRUListEh::Active, &TMRUListEh::SetActive).Default(false),
    PublishedProperty(u"CaseSensitive", &TMRUListEh::CaseSensitive, &TMRUListEh::SetCaseSensitive).Default(false),
    PublishedProperty(u"Items", &TMRUListEh::Items, &TMRUListEh::SetItems),
    PublishedProperty(u"Limit", &TMRUListEh::Limit, &TMRUListEh::SetLimit).Default(100),
    PublishedProperty(u"Rows", &TMRUListEh::Rows, &TMRUListEh::SetRows).Default(7),
});

}  // namespace
