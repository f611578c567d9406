// The inner list view of containers with its painted column header, the icon options and the
// list container.

#include "controls/shell/cxListView.h"
#include "controls/shell/cxInnerViewImpl.h"

#include "platform/ui/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Header.h"
#include "platform/win/ImageList.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Windows.h"

#include <algorithm>

namespace {


// Compares the window's class name with that of the system header control. A null window or a
// failed GetClassName gives false.
bool IsHeaderWindow(HWND AWindow) {
    Char name[64] = {};
    return AWindow && GetClassName(AWindow, name, 64) > 0 && String(name) == WC_HEADERW;
}

}  // namespace

// ---- TcxBaseInnerListView

template class TcxContainerInnerView<TListView, TcxListViewContainer>;

TcxBaseInnerListView::TcxBaseInnerListView(TComponent* AOwner)
    : TcxContainerInnerView<TListView, TcxListViewContainer>(AOwner) {}

TcxBaseInnerListView::~TcxBaseInnerListView() { ReleaseHeader(); }

// Messages that can move the content or change its extent. WndProc asks after the host view has
// handled the message, so the scroll bars are updated from the new state.
bool TcxBaseInnerListView::IsScrollBarsUpdateMessage(const TMessage& Message) {
    switch (Message.Msg) {
        case WM_WINDOWPOSCHANGED:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
        case LVM_SETITEMCOUNT:
        case CM_WININICHANGE: return true;
        default: return false;
    }
}

// Sections show no sort mark unless a descendant overrides this.
TdxSortOrder TcxBaseInnerListView::GetColumnSortOrder(Integer) { return soNone; }

void TcxBaseInnerListView::InvalidateHeader() {
    if (FHeaderHandle) InvalidateRect(FHeaderHandle, nullptr, FALSE);
}

// Takes the hook off the header and forgets its window. Both fields are null afterwards, so a
// repeated call does nothing, as when DestroyWnd is followed by the destructor.
void TcxBaseInnerListView::ReleaseHeader() {
    if (FWindowProcObject)
        if (TcxWindowProcController* controller = GetWindowProcController()) controller->Remove(FWindowProcObject);
    FWindowProcObject = nullptr;
    FHeaderHandle = nullptr;
}

void TcxBaseInnerListView::DestroyWnd() {
    // The header is a child window and is destroyed along with the list, so its hook has to come
    // off first.
    ReleaseHeader();
    TListView::DestroyWnd();
}

void TcxBaseInnerListView::WndProc(TMessage& Message) {
    // The order matters: the container's menu gets the first chance at a key, then the shared
    // answers apply, and only the remaining messages reach the switch and the host view.
    if (ContainerMenuTookKey(Message)) return;
    if (HandleSharedMessage(Message)) return;
    switch (Message.Msg) {
        case WM_NCPAINT:
            // With library scroll bars the host view's non-client painting is skipped, and only
            // the size grip corner is drawn, when it is visible.
            if (FContainer && AreLibraryScrollBarsUsed()) {
                Message.Result = 1;
                const TcxContainerSizeGripData& grip = FContainer->SizeGripData();
                if (grip.Visible) FContainer->PaintSizeGripArea(grip.Bounds);
                return;
            }
            break;
        case DXM_LVHEADERITEMINFO:
            // LParam points to the sender's own structure, which is filled in place. SendMessage
            // returns only after that, so the sender can read it at once.
            GetHeaderItemInfo(static_cast<Integer>(Message.WParam), *reinterpret_cast<THeaderItemInfo*>(Message.LParam));
            Message.Result = 1;
            return;
        default: break;
    }
    TListView::WndProc(Message);
    if (Message.Msg == WM_PAINT && FContainer) FContainer->UpdateScrollBarsParameters();
    // The host list creates its header itself, and WM_PARENTNOTIFY tells of it: WM_CREATE in the
    // low word of WParam, the child window in LParam. This is where the header gets hooked.
    if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE) {
        auto child = reinterpret_cast<HWND>(Message.LParam);
        // A new header replaces the old one, whose hook is released first. The same window
        // announced again is not hooked twice.
        if (IsHeaderWindow(child) && child != FHeaderHandle) {
            ReleaseHeader();
            FHeaderHandle = child;
            if (TcxWindowProcController* controller = GetWindowProcController())
                FWindowProcObject = controller->Add(child, [this](TMessage& M) { HeaderWndProc(M); });
            // HDS_HOTTRACK is added to the bits the header already has, so its other styles
            // survive.
            SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) | LONG(HDS_HOTTRACK));
        }
    }
    if (FContainer && IsScrollBarsUpdateMessage(Message)) FContainer->InnerScrollBarsChanged();
}

// ---- The header

void TcxBaseInnerListView::HeaderWndProc(TMessage& Message) {
    // Hands the message on to the procedure the header had before the hook; does nothing once the
    // hook has been released.
    auto defaultProc = [&] {
        if (FWindowProcObject) FWindowProcObject->DefaultProc(Message);
    };
    switch (Message.Msg) {
        case WM_PAINT:
        case WM_PRINTCLIENT: {
            // A device context in WParam is drawn on directly. Otherwise BeginPaint supplies one
            // and also validates the update region, without which WM_PAINT would keep coming back.
            if (Message.WParam) {
                DrawHeader(reinterpret_cast<HDC>(Message.WParam));
            } else {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(FHeaderHandle, &ps);
                DrawHeader(dc);
                EndPaint(FHeaderHandle, &ps);
            }
            Message.Result = 0;
            return;
        }
        // Claims the background as erased without painting it; DrawHeader covers the header's
        // width itself, and skipping the erase avoids flicker.
        case WM_ERASEBKGND: Message.Result = 1; return;
        case WM_LBUTTONDOWN:
            // The header's own handling runs first because it captures the mouse for a press, and
            // the capture is what the next test looks at.
            defaultProc();
            if (ColumnClick() && GetCapture() == FHeaderHandle) {
                HDHITTESTINFO hit;
                hit.pt = TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
                auto index = static_cast<Integer>(SendMessage(FHeaderHandle, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
                // A press on a divider starts a resize, so no section counts as pressed. The hit
                // test itself gives -1 when the point is on no section, which means the same here.
                FPressedHeaderItemIndex = (hit.flags & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) ? -1 : index;
                InvalidateHeader();
            }
            return;
        case WM_CAPTURECHANGED:
            // The pressed section is invalidated while its index is still known; once that is -1,
            // it repaints in its normal look.
            if (FPressedHeaderItemIndex != -1) {
                TRect r = HeaderSectionRect(FPressedHeaderItemIndex);
                InvalidateRect(FHeaderHandle, &r, FALSE);
            }
            FPressedHeaderItemIndex = -1;
            defaultProc();
            return;
        case DXM_LVHEADERITEMINFO:
            // The header passes the question on to the list view's window, where WndProc has
            // GetHeaderItemInfo fill in the answer.
            Message.Result = SendMessage(Handle(), Message.Msg, Message.WParam, Message.LParam);
            return;
        default: defaultProc(); return;
    }
}

TRect TcxBaseInnerListView::HeaderSectionRect(Integer AIndex) {
    TRect r{};
    if (!FHeaderHandle) return r;
    // AIndex is a display position, while the header wants an item index. If items are shown in
    // the order 2, 0, 1, position 0 yields the rectangle of item 2.
    const auto index = static_cast<Integer>(SendMessage(FHeaderHandle, HDM_ORDERTOINDEX, WPARAM(AIndex), 0));
    SendMessage(FHeaderHandle, HDM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

void TcxBaseInnerListView::GetHeaderItemInfo(Integer AIndex, THeaderItemInfo& AInfo) {
    // Starts from the defaults, so the section past the last column has no text, no image and no
    // sort mark.
    AInfo = THeaderItemInfo{};
    const Integer count = ColumnCount();
    if (AIndex >= 0 && AIndex < count) {
        TListColumn* column = Column(AIndex);
        AInfo.ImageIndex = column->ImageIndex();
        AInfo.SectionAlignment = column->Alignment();
        AInfo.Text = column->Caption();
        AInfo.SortOrder = GetColumnSortOrder(AIndex);
    }
    // Index ColumnCount() stands for the empty stretch right of the last column. With columns
    // ending at 300 in a header 400 wide it runs from 300 to 400; with no columns it starts at 0.
    if (AIndex < count) {
        AInfo.Rect = HeaderSectionRect(AIndex);
    } else {
        TRect client{};
        if (FHeaderHandle) GetClientRect(FHeaderHandle, &client);
        const Integer left = count > 0 ? HeaderSectionRect(count - 1).Right : 0;
        AInfo.Rect = TRect{left, client.Top, client.Right, client.Bottom};
    }
    // The first state that fits wins: a disabled parent hides pressed, and pressed hides hot. Hot
    // is looked for only when columns are clickable and no column has an image.
    if (Parent() && !Parent()->Enabled()) {
        AInfo.State = cxbsDisabled;
    } else if (AIndex == FPressedHeaderItemIndex) {
        AInfo.State = cxbsPressed;
    } else if (ColumnClick() && FHeaderHandle && AIndex < count && !AnyColumnImage()) {
        TPoint cursor;
        GetCursorPos(&cursor);
        ::ScreenToClient(FHeaderHandle, &cursor);
        HDHITTESTINFO hit;
        hit.pt = cursor;
        const auto hot = static_cast<Integer>(SendMessage(FHeaderHandle, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // HHT_ONHEADER is set over the body of a section, so a pointer on a divider makes nothing
        // hot.
        AInfo.State = (hit.flags & HHT_ONHEADER) && hot == AIndex ? cxbsHot : cxbsNormal;
    } else {
        AInfo.State = cxbsNormal;
    }
}

bool TcxBaseInnerListView::AnyColumnImage() {
    for (Integer i = 0; i < ColumnCount(); ++i)
        if (Column(i)->ImageIndex() >= 0) return true;
    return false;
}

void TcxBaseInnerListView::DrawHeader(HDC DC) {
    if (!FHeaderHandle || !FContainer) return;
    TCanvas canvas;
    canvas.SetHandle(DC);
    // The device context belongs to the caller, so the canvas lets go of it before being
    // destroyed. Locals end in reverse order: the wrapper, this guard, then the canvas.
    TScopeGuard release([&canvas] { canvas.SetHandle(nullptr); });
    TcxCanvas cxCanvas(&canvas);
    TcxCustomLookAndFeelPainter* painter = FContainer->HeaderPainter();
    cxCanvas.Brush()->SetColor(painter->DefaultHeaderColor());
    cxCanvas.Font()->Assign(Font());
    cxCanvas.Font()->SetColor(painter->DefaultHeaderTextColor());
    TRect client{};
    GetClientRect(FHeaderHandle, &client);
    if (ColumnCount() == 0) {
        cxCanvas.FillRect(client, painter->DefaultHeaderColor());
        return;
    }
    // The bound is inclusive on purpose: three columns give four passes, and the last one paints
    // the stretch after the final column.
    for (Integer n = 0; n <= ColumnCount(); ++n) DrawHeaderSection(&cxCanvas, n, client.Width());
}

void TcxBaseInnerListView::DrawHeaderSection(TcxCanvas* ACanvas, Integer AIndex, Integer AHeaderWidth) {
    THeaderItemInfo info;
    // The look is asked for by message, not by a direct call, so it goes through the header's
    // window procedure and the list view's WndProc before GetHeaderItemInfo answers.
    SendMessage(FHeaderHandle, DXM_LVHEADERITEMINFO, WPARAM(AIndex), reinterpret_cast<LPARAM>(&info));
    TcxCustomLookAndFeelPainter* painter = FContainer->HeaderPainter();
    TcxLookAndFeel* lookAndFeel = FContainer->Style()->LookAndFeel();
    TRect bounds = info.Rect;
    // The last stretch runs 10 pixels past the header, which puts its right border out of sight.
    // In the ultra-flat look a section is one pixel wider and overlaps the next.
    if (AIndex == ColumnCount()) bounds.Right = AHeaderWidth + 10;
    else if (lookAndFeel->Kind() == lfUltraFlat && !lookAndFeel->NativeStyle()) bounds.Right += 1;
    const TRect content = painter->HeaderControlSectionContentBounds(bounds, info.State);
    TRect text = content;
    text.Left += 4;
    // A sort mark needs more room. With content from 0 to 100, the text gets 4 to 85 and the mark
    // 89 to 96; without a mark the text runs from 4 to 96.
    text.Right -= info.SortOrder != soNone ? 15 : 4;
    TAlignment alignment = info.SectionAlignment;
    TCustomImageList* images = SmallImages();
    TRect image{};
    if (images && info.ImageIndex >= 0) {
        // Includes a gap of 2 pixels between image and text, so a 16 pixel image takes 18.
        const Integer imageWidth = images->Width() + 2;
        const Integer textWidth = ACanvas->Canvas()->TextWidth(info.Text);
        // Image at the left edge, text after it. It is also the fallback when image and text do
        // not fit together; image must be set before text.Left moves.
        auto placeLeft = [&] {
            image = TRect{text.Left, content.Top, text.Left + imageWidth, content.Bottom};
            text.Left += imageWidth;
            alignment = taLeftJustify;
        };
        if (alignment == taRightJustify) {
            // The text stays right-aligned and the image goes just before it. With text from 4 to
            // 96, a caption of 30 and an image of 18, the image takes 48 to 66 and the caption 66
            // to 96.
            const Integer left = text.Right - textWidth - imageWidth;
            if (left < text.Left) placeLeft();
            else image = TRect{left, content.Top, left + imageWidth, content.Bottom};
        } else if (alignment == taCenter) {
            const Integer pair = imageWidth + textWidth;
            if (pair > text.Width()) {
                placeLeft();
            } else {
                // Image and caption are centred as one block. With text from 4 to 96, 18 + 30 = 48
                // of 92 pixels leaves 22 on either side: image 26 to 44, caption 44 to 74. The
                // text rectangle is cut to the caption, so left alignment keeps it there.
                const Integer left = text.Left + (text.Width() - pair) / 2;
                image = TRect{left, content.Top, left + imageWidth, content.Bottom};
                text.Left = image.Right;
                alignment = taLeftJustify;
                text.Right = text.Left + textWidth;
            }
        } else {
            placeLeft();
        }
    }
    ACanvas->SaveClipRegion();
    ACanvas->IntersectClipRect(bounds);
    painter->DrawHeaderControlSection(ACanvas, bounds, text, TcxNeighbors{}, cxBordersAll, info.State, alignment,
                                      vaCenter, false, true, info.Text, ACanvas->Font(),
                                      painter->DefaultHeaderTextColor(), painter->DefaultHeaderColor());
    // Narrows the clip further for the image and sort mark, so that neither can run over the
    // section's borders.
    ACanvas->IntersectClipRect(content);
    if (images && info.ImageIndex >= 0 && !IsRectEmpty(&image)) {
        // Centres the image vertically: 16 pixels high in a 20 pixel section, it starts 2 pixels
        // down.
        const Integer top = image.Top + (image.Height() - images->Height()) / 2;
        ImageList_Draw(reinterpret_cast<HIMAGELIST>(images->Handle()), info.ImageIndex, ACanvas->Canvas()->Handle(),
                       image.Left, top, ILD_NORMAL);
    }
    if (info.SortOrder != soNone)
        painter->DrawSortingMark(ACanvas, TRect{content.Right - 11, content.Top, content.Right - 4, content.Bottom},
                                 info.SortOrder == soAscending);
    // Undoes both clips; left in place, they would cut off the sections drawn next.
    ACanvas->RestoreClipRegion();
}

// ---- TcxIconOptions

TcxIconOptions::TcxIconOptions(TcxListViewContainer* AOwner)
    : FInnerIconOptions(AOwner->InnerListView()->IconOptions()), FListViewContainer(AOwner) {}

// Copies through the setters, so the values land in this container's own inner view. A null source
// or one of another class goes to TPersistent::Assign.
void TcxIconOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxIconOptions*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    SetArrangement(source->Arrangement());
    SetAutoArrange(source->AutoArrange());
    SetWrapText(source->WrapText());
}

// These accessors keep no copy: the inner view's icon options are the only storage, so a change
// made there directly shows here too.
TIconArrangement TcxIconOptions::Arrangement() const { return FInnerIconOptions->Arrangement(); }
void TcxIconOptions::SetArrangement(TIconArrangement Value) { FInnerIconOptions->SetArrangement(Value); }
bool TcxIconOptions::AutoArrange() const { return FInnerIconOptions->AutoArrange(); }
void TcxIconOptions::SetAutoArrange(bool Value) { FInnerIconOptions->SetAutoArrange(Value); }
bool TcxIconOptions::WrapText() const { return FInnerIconOptions->WrapText(); }
void TcxIconOptions::SetWrapText(bool Value) { FInnerIconOptions->SetWrapText(Value); }

namespace {

// The constant is there for its initialiser, which registers the properties during static
// initialisation.
[[maybe_unused]] const bool iconOptionsPublished = PublishProperties(
    TcxIconOptions::StaticClass(),
    {PublishedProperty(u"Arrangement", &TcxIconOptions::Arrangement, &TcxIconOptions::SetArrangement).Default(iaTop),
     PublishedProperty(u"AutoArrange", &TcxIconOptions::AutoArrange, &TcxIconOptions::SetAutoArrange).Default(false),
     PublishedProperty(u"WrapText", &TcxIconOptions::WrapText, &TcxIconOptions::SetWrapText).Default(true)});

}  // namespace

// ---- TcxListViewContainer

TcxListViewContainer::TcxListViewContainer(TComponent* AOwner, TcxInnerListViewFactory AFactory,
                                           TcxIconOptionsFactory AOptionsFactory)
    : TcxInnerViewContainer(AOwner) {
    // The inner view must exist before the icon options, whose constructor reads it through the
    // container. Virtual calls made from a constructor do not reach a descendant's overrides, so a
    // descendant supplies its own classes through the two factories.
    FInnerListView = AFactory ? AFactory(this) : new TcxBaseInnerListView(this);
    FIconOptions.reset(AOptionsFactory ? AOptionsFactory(this) : new TcxIconOptions(this));
    InitializeInnerListView();
    SetInnerControl(FInnerListView);
}

TcxListViewContainer::~TcxListViewContainer() {
    TcxBaseInnerListView* inner = FInnerListView;
    // The container drops the view first, then the icon options go while the view's options they
    // point to still exist. FInnerListView is cleared before the delete, so methods that test it
    // do nothing while the view is being destroyed.
    SetInnerControl(nullptr);
    FIconOptions.reset();
    FInnerListView = nullptr;
    delete inner;
}

TClass TcxListViewContainer::GetIconOptionsClass() { return TcxIconOptions::StaticClass(); }

TClass TcxListViewContainer::GetInnerListViewClass() { return TcxBaseInnerListView::StaticClass(); }

void TcxListViewContainer::InitializeInnerListView() {
    // The view's container link is still null during SetParent, so messages raised there get the
    // host view's plain handling.
    FInnerListView->SetParent(this);
    FInnerListView->SetContainer(this);
}

void TcxListViewContainer::WriteReadOnly(bool Value) { FInnerListView->SetReadOnly(Value); }

void TcxListViewContainer::WriteViewStyle(TViewStyle Value) {
    FInnerListView->SetViewStyle(Value);
    // Another style scrolls in other units and directions, so the scroll bars are worked out
    // again.
    SetScrollBarsParameters(false);
}

void TcxListViewContainer::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) {
    TcxInnerViewContainer::LookAndFeelChanged(Sender, AChangedValues);
    // The header is painted with the look-and-feel's colours, so it has to be redrawn. This is
    // skipped during creation and once the inner view is gone.
    if (!IsCreating() && FInnerListView) FInnerListView->InvalidateHeader();
}

void TcxListViewContainer::CMHitTest(TMessage& Message) {
    TcxInnerViewContainer::CMHitTest(Message);
    if (!FInnerListView || FInnerListView->ViewStyle() != vsReport) return;
    HWND header = FInnerListView->HeaderHandle();
    if (!header || !IsWindowVisible(header)) return;
    // The halves of LParam are signed: 0xFFFB means -5, not 65531, for a point left of or above
    // the control.
    const TPoint local{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))};
    // GetWindowRect answers in screen coordinates, so the point is converted before the two are
    // compared.
    const TPoint screen = ClientToScreen(local);
    TRect bounds{};
    GetWindowRect(header, &bounds);
    if (PtInRect(&bounds, screen)) Message.Result = HTNOWHERE;
}

// AScrollPos comes in as the position asked for and goes out as the one the list really reached.
void TcxListViewContainer::HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) {
    if (!Enabled() || !FInnerListView || !FInnerListView->HandleAllocated()) return;
    HWND inner = FInnerListView->Handle();
    const bool horizontal = AScrollBarKind == sbHorizontal;
    const TViewStyle style = FInnerListView->ViewStyle();
    if (AScrollCode == SB_THUMBTRACK) {
        if (horizontal) {
            // LVM_SCROLL takes a distance, not a position, so the current position is subtracted.
            // In the list style the difference is multiplied by the column width: from 3 to 5 with
            // columns of 120 gives 240.
            Integer dx = AScrollPos - GetScrollPos(inner, SB_HORZ);
            if (style == vsList) {
                const auto width = static_cast<Integer>(SendMessage(inner, LVM_GETCOLUMNWIDTH, 0, 0));
                if (width != 0) dx *= width;
            }
            SendMessage(inner, LVM_SCROLL, WPARAM(dx), 0);
        } else if (style == vsIcon || style == vsSmallIcon) {
            TPoint origin{};
            SendMessage(inner, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
            // In the icon styles the distance is measured from the view's current origin.
            SendMessage(inner, LVM_SCROLL, 0, LPARAM(AScrollPos - origin.Y));
        } else if (style == vsReport) {
            const auto top = static_cast<Integer>(SendMessage(inner, LVM_GETTOPINDEX, 0, 0));
            TRect row{};
            // LVM_GETITEMRECT reads from Left which part of the item is wanted, so it is set
            // before the call and overwritten by the answer.
            row.Left = LVIR_BOUNDS;
            SendMessage(inner, LVM_GETITEMRECT, WPARAM(top), reinterpret_cast<LPARAM>(&row));
            // The position counts rows here: from top row 10 to 12 with rows 17 pixels high, the
            // list scrolls by 34.
            SendMessage(inner, LVM_SCROLL, 0, LPARAM((AScrollPos - top) * row.Height()));
        }
    } else {
        TMessage message{horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(AScrollCode, WORD(AScrollPos)),
                         reinterpret_cast<LPARAM>(cxViewContainer::ScrollBarWindow(horizontal ? HScrollBar() : VScrollBar())), 0};
        // Line, page and end codes go to the list as ordinary scroll messages. The qualified call
        // skips the inner view's own DefaultHandler, which would offer the message to the
        // container first.
        FInnerListView->TListView::DefaultHandler(message);
    }
    // The list may stop short of the requested position, so the real one is read back before the
    // scroll bars are refreshed.
    AScrollPos = GetScrollPos(inner, horizontal ? SB_HORZ : SB_VERT);
    SetScrollBarsParameters(false);
}
