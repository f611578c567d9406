// The control unit's stand-alone routines and the child component of a library control.
#include "controls/lookandfeel/cxControls.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Nls.h"

#include <algorithm>
#include <cstdlib>

// ---- TcxControlChildComponent

TcxControlChildComponent::TcxControlChildComponent(TComponent* AOwner) : TcxComponent(AOwner) {
    ChildComponentCreated();
}

TcxControlChildComponent* TcxControlChildComponent::CreateEx(TClass AClass, TcxControl* AControl,
                                                             bool AAssignOwner) {
    // Without AAssignOwner, or without a control, the component is created ownerless, so no owner
    // will free it and that duty stays with the caller. The link to the control made below is
    // separate from ownership.
    TComponent* owner = AAssignOwner && AControl ? AControl->Owner() : nullptr;
    auto* result = AClass->Create<TcxControlChildComponent>(owner);
    if (AControl) AControl->AddChildComponent(result);
    return result;
}

TcxControlChildComponent::~TcxControlChildComponent() {
    // Takes the component off the control's list before it is gone, so the control keeps no
    // pointer to a destroyed child.
    if (FControl) FControl->RemoveChildComponent(this);
}

TComponent* TcxControlChildComponent::GetParentComponent() const { return FControl; }

void TcxControlChildComponent::SetParentComponent(TComponent* Value) {
    TcxComponent::SetParentComponent(Value);
    // A parent that is not a TcxControl goes to the inherited method alone and adds no link here.
    if (auto* control = dynamic_cast<TcxControl*>(Value)) control->AddChildComponent(this);
}

// ---- Window and control routines

bool CanAllocateControlHandle(TWinControl* AControl) {
    // Answers whether asking for the handle could succeed, without creating one. An existing
    // handle wins even during destruction. Otherwise a control being destroyed is refused, a
    // ParentWindow is enough, and a parented control depends on its whole parent chain. A control
    // with no parent at all passes only if it is a form and Application exists.
    if (!AControl) return false;
    if (AControl->HandleAllocated()) return true;
    if (AControl->ComponentState().Contains(csDestroying)) return false;
    if (AControl->ParentWindow()) return true;
    if (TWinControl* parent = AControl->Parent()) return CanAllocateControlHandle(parent);
    return AControl->InheritsFrom(TCustomForm::StaticClass()) && Application != nullptr;
}

bool HasChildWindowStyle(HWND AWnd) {
    return (static_cast<DWORD>(GetWindowLong(AWnd, GWL_STYLE)) & WS_CHILD) != 0;
}

bool IsSameOrChildWindow(HWND AParentWnd, HWND AWnd) {
    return AParentWnd && (AParentWnd == AWnd || IsChild(AParentWnd, AWnd));
}

bool IsWindowChainEnabled(HWND AWnd) {
    if (!IsWindowEnabled(AWnd)) return false;
    // GetAncestor with GA_PARENT would return the desktop for a top-level window, so the walk goes
    // up only while the current window is a child. The first window without WS_CHILD is the last
    // one tested, and the owner of a popup or dialog is not consulted.
    for (HWND wnd = AWnd; HasChildWindowStyle(wnd);) {
        wnd = GetAncestor(wnd, GA_PARENT);
        if (!wnd) break;
        if (!IsWindowEnabled(wnd)) return false;
    }
    return true;
}

TWinControl* FindFrameworkControl(HWND AWnd) {
    // A window the framework did not create, such as one nested inside a control, resolves to its
    // nearest ancestor that has a control. The result is null when the chain ends without one.
    for (HWND wnd = AWnd; wnd; wnd = GetAncestor(wnd, GA_PARENT))
        if (TWinControl* control = FindControl(wnd)) return control;
    return nullptr;
}

TComponent* FindComponentOfClass(TComponent* AParentComponent, TClass AClass) {
    if (!AParentComponent) return nullptr;
    // Looks at directly owned components only, not at what they own in turn, and returns the first
    // match in component order.
    for (Integer i = 0; i < AParentComponent->ComponentCount(); ++i)
        if (AParentComponent->Components(i)->InheritsFrom(AClass)) return AParentComponent->Components(i);
    return nullptr;
}

TPoint ControlClientToParent(TControl* AControl, const TPoint& P, TWinControl* AParent) {
    return AControl->ClientToParent(P, AParent);
}

// The host draws no themed controls here.
bool IsThemingActive() { return false; }

// ---- Mouse and keyboard routines

TPoint SafeGetCursorPos() {
    TPoint p{};
    // The call can fail, for example while another desktop has the input; the caller then gets
    // (-1, -1) instead of the zeroed point.
    if (!GetCursorPos(&p)) return {-1, -1};
    return p;
}

namespace {

// The high bit tells that the key is down now. The low bit, which reports a press since an earlier
// call, is masked away.
bool IsAsyncKeyDown(int AKey) { return (static_cast<Word>(GetAsyncKeyState(AKey)) & 0x8000) != 0; }

}  // namespace

WPARAM GetAsyncMouseKeys() {
    // Builds the flags a mouse message carries in its WParam from the current key state, for
    // callers that have no message at hand. ShiftStateToMouseKeys gives the same flags from a
    // recorded shift state.
    WPARAM keys = 0;
    if (IsAsyncKeyDown(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (IsAsyncKeyDown(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (IsAsyncKeyDown(VK_SHIFT)) keys |= MK_SHIFT;
    if (IsAsyncKeyDown(VK_CONTROL)) keys |= MK_CONTROL;
    if (IsAsyncKeyDown(VK_MBUTTON)) keys |= MK_MBUTTON;
    return keys;
}

WPARAM ShiftStateToMouseKeys(TShiftState AShift) {
    WPARAM keys = 0;
    if (AShift.Contains(ssShift)) keys |= MK_SHIFT;
    if (AShift.Contains(ssCtrl)) keys |= MK_CONTROL;
    if (AShift.Contains(ssLeft)) keys |= MK_LBUTTON;
    if (AShift.Contains(ssRight)) keys |= MK_RBUTTON;
    if (AShift.Contains(ssMiddle)) keys |= MK_MBUTTON;
    return keys;
}

bool ShiftStateIsEmpty(TShiftState AShift) {
    // The intersection drops flags outside this list, so a state holding nothing but some other
    // flag still counts as empty.
    return (AShift * TShiftState{ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble}).Empty();
}

bool IsLeftButtonOnly(TShiftState AShift, bool ACanIncludeDoubleClick) {
    TShiftState others{ssShift, ssAlt, ssCtrl, ssRight, ssMiddle};
    // A double click arrives with ssDouble beside ssLeft. It disqualifies the state only when the
    // caller does not accept double clicks: {ssLeft, ssDouble} passes with true and fails with
    // false.
    if (!ACanIncludeDoubleClick) others.Include(ssDouble);
    return AShift.Contains(ssLeft) && (AShift * others).Empty();
}

bool IsCtrlKeyDown() { return IsAsyncKeyDown(VK_CONTROL); }

UINT GetDoubleClickInterval() { return GetDoubleClickTime(); }

bool IsInDragThreshold(const TPoint& AMouseDownPos, Integer X, Integer Y) {
    Integer threshold = Mouse()->DragThreshold();
    // Both distances must be below the threshold. With a threshold of 5, a move by (4, 4) is still
    // inside, while (5, 0) is outside and can start a drag.
    return std::abs(X - AMouseDownPos.X) < threshold && std::abs(Y - AMouseDownPos.Y) < threshold;
}

Word TranslateEditKey(Word AKey) { return AKey; }

namespace {

WORD CharTypeFlags(Char ACh) {
    WORD type = 0;
    GetStringTypeW(CT_CTYPE1, &ACh, 1, &type);
    return type;
}

}  // namespace

bool IsNumericInputChar(Char ACh, Integer AKind) {
    // Judges one character with no regard to its place in the text, so a sign is accepted
    // anywhere. Signs and digits pass for every AKind, 1 and 2 add the decimal separator, and 2
    // alone adds the exponent letter: 'e' fails with 1 and passes with 2.
    if (ACh == u'-' || ACh == u'+' || (CharTypeFlags(ACh) & C1_DIGIT) != 0) return true;
    if (AKind == 1 || AKind == 2)
        if (ACh == FormatSettings().DecimalSeparator) return true;
    return AKind == 2 && (ACh == u'e' || ACh == u'E');
}

bool IsNonControlChar(Char ACh) { return (CharTypeFlags(ACh) & C1_CNTRL) == 0; }

bool IsNonTextKey(Word AKey) {
    if (AKey > 255) return false;
    switch (AKey) {
    case VK_CANCEL:
    case 8:
    case 9:
    case 12:
    case 13:
    case 27:
    case 229: return true;
    default: break;
    }
    // Both ends of each range are included. What falls between the ranges counts as text: 32 and
    // 48 to 90 answer false, so key 65 is a text key and key 33 is not.
    auto within = [AKey](Word ALow, Word AHigh) { return AKey >= ALow && AKey <= AHigh; };
    return within(16, 20) || within(33, 47) || within(91, 145) || within(160, 165) || within(246, 254);
}

// ---- Work-area routines

TRect GetMonitorWorkAreaAtPoint(const TPoint& P) {
    return WorkAreaOfMonitor(MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST));
}

TRect WorkAreaOfMonitor(HMONITOR AMonitor) {
    // A missing monitor, or one whose data cannot be read, falls back to the screen's own work
    // area, so callers get a rectangle in either case.
    if (!AMonitor) return Screen->WorkAreaRect();
    MONITORINFO info;
    if (!GetMonitorInfo(AMonitor, &info)) return Screen->WorkAreaRect();
    return info.rcWork;
}

void MoveRectIntoWorkArea(TRect& R, const TPoint& P) {
    TRect area = GetMonitorWorkAreaAtPoint(P);
    // Right and bottom are corrected before left and top, so a rectangle larger than the area ends
    // with its top left corner visible. In an area from 0 to 1000, a rectangle from -100 to 1100
    // first moves to -200..1000 and then to 0..1200. The size does not change.
    if (R.Right > area.Right) OffsetRect(&R, area.Right - R.Right, 0);
    if (R.Bottom > area.Bottom) OffsetRect(&R, 0, area.Bottom - R.Bottom);
    if (R.Left < area.Left) OffsetRect(&R, area.Left - R.Left, 0);
    if (R.Top < area.Top) OffsetRect(&R, 0, area.Top - R.Top);
}

// ---- Popup-menu routines

namespace {

IcxPopupMenu* LibraryPopupMenuOf(TComponent* AComponent) { return dynamic_cast<IcxPopupMenu*>(AComponent); }

bool IsMenuItemMeasured(TMenu* AMenu, TMenuItem* AItem) {
    return AMenu->OwnerDraw() || AMenu->Images() != nullptr || (AItem->Bitmap() && !AItem->Bitmap()->Empty());
}

}  // namespace

bool SupportsPopupMenu(TComponent* AComponent) {
    return AComponent && (dynamic_cast<TPopupMenu*>(AComponent) || LibraryPopupMenuOf(AComponent));
}

bool IsPopupMenuShortCut(TComponent* AComponent, TMessage& Message) {
    // The library's interface is asked first, so a component that is both kinds of menu is handled
    // as a library menu. ShowPopupMenuAt keeps the same order.
    if (IcxPopupMenu* menu = LibraryPopupMenuOf(AComponent)) return menu->IsShortCutKey(Message);
    if (auto* popup = dynamic_cast<TPopupMenu*>(AComponent)) return popup->IsShortCut(Message);
    return false;
}

bool ShowPopupMenuAt(TControl* AControl, TComponent* AMenu, Integer X, Integer Y) {
    if (IcxPopupMenu* menu = LibraryPopupMenuOf(AMenu)) {
        menu->Popup(X, Y);
        return true;
    }
    auto* popup = dynamic_cast<TPopupMenu*>(AMenu);
    // Here false means that nothing was shown: the component is no popup menu, or its AutoPopup is
    // off. The library menu above is shown without such a test.
    if (!popup || !popup->AutoPopup()) return false;
    // Must precede Popup, so that handlers running while the menu is open can see which control it
    // was opened for.
    popup->SetPopupComponent(AControl);
    popup->Popup(X, Y);
    return true;
}

Integer CalculatePopupMenuHeight(TPopupMenu* AMenu) {
    // Estimates the height before the menu exists on screen, which ShowDropDownMenu needs to
    // choose a side of the button. Each visible item adds its measured height or the default text
    // height, and the tallest column counts. With items of 20, three items and a break before the
    // third give columns of 40 and 20, so the result is 44.
    TcxScreenCanvas* canvas = GetScreenCanvas();
    canvas->Font()->Assign(Screen->MenuFont());
    const Integer defaultHeight = canvas->TextHeight(u"Qg") + 4;
    Integer tallest = 0, column = 0;
    TMenuItem* items = AMenu->Items();
    for (Integer i = 0; i < items->Count(); ++i) {
        TMenuItem* item = items->Items(i);
        if (!item->Visible()) continue;
        // A break starts a new column with this item, so the finished column is recorded first.
        // The last column has no break after it and is compared in the return statement.
        if (item->Break() != mbNone) {
            tallest = std::max(tallest, column);
            column = 0;
        }
        Integer width = 0, height = defaultHeight;
        if (IsMenuItemMeasured(AMenu, item)) item->MeasureItem(canvas->Canvas(), width, height);
        column += height;
    }
    return std::max(tallest, column) + 4;
}

bool ShowDropDownMenu(TWinControl* AButton, TComponent* AMenu, const TRect& AButtonRect,
                      TPopupAlignment AAlignment) {
    TPoint p{AButtonRect.Left, AButtonRect.Bottom};
    if (AAlignment == paRight) p.X = AButtonRect.Right;
    if (AAlignment == paCenter) p.X = (AButtonRect.Left + AButtonRect.Right) / 2;
    if (auto* menu = dynamic_cast<IcxDropDownMenu*>(AMenu)) {
        menu->Popup(p.X, p.Y, AAlignment, AButtonRect);
        return true;
    }
    auto* popup = dynamic_cast<TPopupMenu*>(AMenu);
    if (!popup || !popup->AutoPopup()) return false;
    TRect area = GetMonitorWorkAreaAtPoint(p);
    Integer height = CalculatePopupMenuHeight(popup);
    // When the menu would pass the bottom of the work area it opens above the button. For a button
    // from 700 to 725, a menu of 100 and an area ending at 760, 825 is too low, so Y becomes 700 -
    // 100 - 2 = 598.
    if (p.Y + height > area.Bottom) p.Y = AButtonRect.Top - height - 2;
    TPopupAlignment alignment = AAlignment;
    if (p.X <= area.Left) alignment = paRight;
    else if (p.X >= area.Right) alignment = paLeft;
    TPopupAlignment saved = popup->Alignment();
    popup->SetAlignment(alignment);
    // The alignment is changed for this one showing. The guard puts the menu's own value back on
    // leaving the function, also when Popup throws.
    auto restore = Finally([popup, saved] { popup->SetAlignment(saved); });
    popup->SetPopupComponent(AButton);
    popup->Popup(p.X, p.Y);
    return true;
}

// ---- Designer

namespace {

TcxDesignerModifiedProc& DesignerModifiedProc() {
    // Created on first use, so a procedure can be registered during start-up whatever the
    // initialization order of the units.
    static TcxDesignerModifiedProc proc;
    return proc;
}

bool IsComponentBusy(TComponent* AComponent) {
    TComponentState busy{csLoading, csWriting, csDestroying};
    return !(AComponent->ComponentState() * busy).Empty();
}

bool IsDesignTime(TComponent* AComponent) {
    if (auto* control = dynamic_cast<TcxControl*>(AComponent)) return control->IsDesigning();
    return AComponent->ComponentState().Contains(csDesigning);
}

TComponent* RootOf(TComponent* AComponent) {
    // Climbs the owners and stops just below Application, so a form owned by the application is
    // itself the root. The argument must not be null.
    TComponent* root = AComponent;
    while (root->Owner() && root->Owner() != Application) root = root->Owner();
    return root;
}

}  // namespace

void SetDesignerModifiedProc(TcxDesignerModifiedProc AProc) { DesignerModifiedProc() = std::move(AProc); }

void NotifyDesignerOfChange(TComponent* AComponent) {
    // Changes made while the component is loaded, saved or destroyed are not edits by the user and
    // must not mark the design as modified.
    if (!AComponent || !IsDesignTime(AComponent) || IsComponentBusy(AComponent)) return;
    // A control may be idle while a container above it is still loading or going away, so the
    // whole parent chain is tested too.
    if (auto* control = dynamic_cast<TControl*>(AComponent))
        for (TWinControl* parent = control->Parent(); parent; parent = parent->Parent())
            if (IsComponentBusy(parent)) return;
    if (DesignerModifiedProc()) DesignerModifiedProc()(RootOf(AComponent));
}
