// TWinControl and TCustomControl: the window behind a control, child controls, alignment,
// painting of graphic children, focus, tab order and keyboard routing; the window
// procedure that turns window messages into control messages; the capture and mouse
// control; hidden utility windows.

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Forms.h"
#include "platform/win/Gestures.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The one record of which window belongs to which control. The first message of a window adds its
// entry and WM_NCDESTROY takes it out; message delivery, FindControl and the reflected
// notifications all look here.
std::unordered_map<HWND, TWinControl*>& ControlMap() {
    static auto& map = *new std::unordered_map<HWND, TWinControl*>;  // never destroyed: exit handlers may still use it
    return map;
}

// The control whose window CreateWindowEx is making: the first message of the new window
// binds it to its control.
thread_local TWinControl* creatingControl = nullptr;
// May be a graphic control, in which case its parent's window holds the system's capture. It can
// go stale when the capture is lost, so GetCaptureControl checks it against the system before use.
TControl* captureControl = nullptr;
// The control that was last told the mouse entered it, and that is owed the matching leave.
TControl* mouseControl = nullptr;

// Wheel messages are left out: they carry screen coordinates, and WndProc would compare those with
// the bounds of the children.
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL && msg != WM_MOUSEHWHEEL; }

}  // namespace

// The window procedure of the control windows. It finds the control, or binds a window that is
// just being made, and passes the message to the control's WindowProc; from WndProc it goes on to
// Dispatch and the single handlers.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& map = ControlMap();
    TWinControl* control = nullptr;
    auto it = map.find(hwnd);
    if (it != map.end()) {
        control = it->second;
    } else if (creatingControl) {
        control = creatingControl;
        // Cleared at once, so a window made while this message is handled is not taken for the
        // same control.
        creatingControl = nullptr;
        control->handle_ = hwnd;
        map[hwnd] = control;
        // A child window without an id takes its handle as one, so that the messages a parent
        // finds its child by (WM_MEASUREITEM) reach this control and not a sibling.
        if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && GetWindowLongPtr(hwnd, GWLP_ID) == 0)
            SetWindowLongPtr(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(hwnd));
    }
    // Windows whose entry is gone, such as one being destroyed by its control's destructor, get
    // the default processing.
    if (!control) return DefWindowProc(hwnd, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    try {
        control->WindowProc()(m);
    } catch (...) {
        // A handler's failure is the application's to report; the window system goes on.
        Application->HandleException(control);
    }
    return m.Result;
}

// Climbs from a window that has no control of its own, such as the edit inside a native combo box,
// to the nearest one that has. It follows parents and not owners, so a popup does not lead to the
// form that owns it.
TWinControl* FindControl(HWND Handle) {
    auto& map = ControlMap();
    for (HWND h = Handle; h; h = GetAncestor(h, GA_PARENT)) {
        auto it = map.find(h);
        if (it != map.end()) return it->second;
        if (h == GetDesktopWindow()) break;
    }
    return nullptr;
}

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
    HWND wnd = WindowFromPoint(Pos);
    TWinControl* win = FindControl(wnd);
    if (!win) return nullptr;
    TControl* child = win->ControlAtPos(win->ScreenToClient(Pos), AllowDisabled);
    // With no child at the point, the control of the window itself is the target.
    return child ? child : win;
}

TControl* GetCaptureControl() {
    // The remembered control counts only while the system's capture is still with the window that
    // stands for it: its own window, or its parent's for a graphic control.
    if (captureControl) {
        HWND cap = GetCapture();
        HWND expected = nullptr;
        if (auto* w = dynamic_cast<TWinControl*>(captureControl))
            expected = w->HandleAllocated() ? w->Handle() : nullptr;
        else if (captureControl->Parent() && captureControl->Parent()->HandleAllocated())
            expected = captureControl->Parent()->Handle();
        if (cap && cap == expected) return captureControl;
        // The capture went elsewhere without SetCaptureControl; the record is dropped and the
        // window that has it now decides.
        captureControl = nullptr;
    }
    HWND cap = GetCapture();
    return cap ? FindControl(cap) : nullptr;
}

void SetCaptureControl(TControl* Control) {
    // Cleared before the capture moves, since the window losing it is told at once and its
    // handlers could otherwise still find the old control.
    captureControl = nullptr;
    if (!Control) {
        ReleaseCapture();
        return;
    }
    HWND wnd = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(Control))
        wnd = w->Handle();
    else if (Control->Parent())
        wnd = Control->Parent()->Handle();
    // Without a window nothing can hold the capture, so it is let go as for a null control.
    if (!wnd) {
        ReleaseCapture();
        return;
    }
    SetCapture(wnd);
    captureControl = Control;
}

TControl* MouseControl() { return mouseControl; }

// Sends the leave and enter messages in pairs: the old control hears the leave before the new one
// hears the enter.
void SetMouseControl(TControl* Control) {
    if (mouseControl == Control) return;
    TControl* old = mouseControl;
    mouseControl = Control;
    if (old) old->Perform(CM_MOUSELEAVE);
    // The leave handler may itself have changed the mouse control; the enter then is no longer due
    // to this one.
    if (Control && mouseControl == Control) Control->Perform(CM_MOUSEENTER);
}

void UpdateMouseControl() {
    TPoint p;
    GetCursorPos(&p);
    // Disabled controls are included, so they too hear the mouse enter and leave.
    SetMouseControl(FindDragTarget(p, true));
}

// ---- Hidden utility windows

namespace {

constexpr const Char* UtilWindowClass = u"TPUtilWindow";

std::unordered_map<HWND, TWndMethod>& UtilMethods() {
    static auto& map = *new std::unordered_map<HWND, TWndMethod>;  // never destroyed: exit handlers may still use it
    return map;
}

LRESULT UtilWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& map = UtilMethods();
    auto it = map.find(hwnd);
    // Messages that come while the window is being created find no method yet and get the default
    // processing.
    if (it == map.end() || !it->second) return DefWindowProc(hwnd, msg, wParam, lParam);
    TWndMethod method = it->second;  // the method may deallocate its window
    TMessage m{msg, wParam, lParam, 0};
    try {
        method(m);
    } catch (...) {
        Application->HandleException(nullptr);
    }
    return m.Result;
}

}  // namespace

// Makes an invisible window of no size whose messages go to Method. The window class is registered
// at the first call. The caller has to give the window back with DeallocateHWnd, which also drops
// the stored method.
HWND AllocateHWnd(TWndMethod Method) {
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, UtilWindowClass, &existing)) {
        WNDCLASSEX wc;
        wc.lpfnWndProc = UtilWindowProc;
        wc.lpszClassName = UtilWindowClass;
        RegisterClassEx(&wc);
    }
    HWND wnd = CreateWindowEx(WS_EX_TOOLWINDOW, UtilWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                              nullptr);
    if (wnd) UtilMethods()[wnd] = std::move(Method);
    return wnd;
}

void DeallocateHWnd(HWND Wnd) {
    // The entry goes first, so the messages of the destruction no longer reach the method. A
    // window that is already gone only loses its entry.
    UtilMethods().erase(Wnd);
    if (IsWindow(Wnd)) DestroyWindow(Wnd);
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), brush_(std::make_unique<TBrush>()) {}

TBrush* TWinControl::Brush() {
    // The colour is taken over at each call, so one set directly on the brush lasts only until the
    // next call.
    brush_->SetColor(Color());
    return brush_.get();
}

// Takes the control out of everything that points to it before the object falls apart: first the
// screen and the form's focus, then the window, the parent, the dock manager and last the
// children. The order matters, since each step still uses what the later ones remove.
TWinControl::~TWinControl() {
    if (Screen && Screen->activeControl_ == this) Screen->SetActiveControl(nullptr);
    if (parent_) {
        if (TCustomForm* form = ::GetParentForm(this)) form->DefocusControl(this, true);
    }
    if (handle_) {
        // Past this point the object is no longer whole: the window's last messages go to
        // the default procedure.
        ControlMap().erase(handle_);
        HWND h = handle_;
        // Cleared before DestroyWindow, so code that runs during the destruction finds a control
        // without a window.
        handle_ = nullptr;
        DestroyWindow(h);
    }
    // Leaves the parent while this is still a windowed control, so the parent drops it from
    // its windowed children (past this destructor it would look for it among the others).
    if (parent_) parent_->RemoveControl(this);
    // The manager goes before the clients, which then leave a plain list.
    dockManager_.reset();
    // The parent frees its children. RemoveControl shortens the lists at each turn and clears the
    // child's parent, so the child's own destructor has none left to leave.
    while (!winControls_.empty() || !controls_.empty()) {
        TControl* child = !winControls_.empty() ? static_cast<TControl*>(winControls_.back()) : controls_.back();
        RemoveControl(child);
        child->Free();
    }
}

// The result has no owner, so the caller must free it.
TWinControl* TWinControl::CreateParented(HWND ParentWindow) {
    auto* c = new TWinControl(nullptr);
    c->SetParentWindow(ParentWindow);
    return c;
}

// Asking for the handle creates the window; use HandleAllocated to look without that effect.
HWND TWinControl::Handle() {
    HandleNeeded();
    return handle_;
}

void TWinControl::HandleNeeded() {
    if (handle_) return;
    // The parent's window comes first, as a child window cannot be created without it.
    if (parent_) parent_->HandleNeeded();
    CreateHandle();
}

// For a control that lives in a window without a control; one with a real parent ignores the call.
// An existing window moves to the new parent window, while a null value destroys it.
void TWinControl::SetParentWindow(HWND Value) {
    if (parentWindow_ == Value || parent_) return;
    if (handle_ && Value) {
        ::SetParent(handle_, Value);
    } else {
        DestroyHandle();
    }
    parentWindow_ = Value;
    // The new parent window is already stored here, so a visible control gets its window now.
    UpdateControlState();
}

// Fills in a plain child window from the control's fields. CreateWnd reads the result.
void TWinControl::CreateParams(TCreateParams& Params) {
    Params = TCreateParams();
    Params.Caption = text_;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    // A container leaves its children's pixels alone when it paints, and takes part in the
    // dialog navigation of its children.
    if (controlStyle_.Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled()) Params.Style |= WS_DISABLED;
    if (tabStop_) Params.Style |= WS_TABSTOP;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    if (parent_)
        Params.WndParent = parent_->Handle();
    else
        Params.WndParent = parentWindow_;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // This does not become the window's procedure: CreateWnd keeps it in defWndProc_ for
    // DefaultHandler and registers the class with ControlWindowProc.
    Params.WindowClass.lpfnWndProc = DefWindowProc;
    Params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    Params.WinClassName = ClassName();
}

// Bases the control's class on an existing one. The procedure copied here ends up in defWndProc_,
// which is how the native behaviour is reached. An unknown class name leaves Params as they were.
void TWinControl::CreateSubClass(TCreateParams& Params, LPCWSTR ControlClassName) {
    WNDCLASSEX wc;
    if (!ControlClassName || !GetClassInfoEx(nullptr, ControlClassName, &wc)) return;
    // Device-context sharing is the class's own business; the control's class is private.
    constexpr UINT keptStyles = ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS);
    wc.style &= keptStyles;
    // The copied name is dropped, because CreateWnd registers the class under WinClassName.
    wc.lpszClassName = nullptr;
    Params.WindowClass = wc;
}

// Asks for the parameters, makes sure of a window class that runs ControlWindowProc, creates the
// window and gives it the font.
void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
    defWndProc_ = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : DefWindowProc;
    WNDCLASSEX existing;
    if (!GetClassInfoEx(nullptr, params.WinClassName.c_str(), &existing) ||
        existing.lpfnWndProc != ControlWindowProc) {
        if (existing.lpfnWndProc && existing.lpfnWndProc != ControlWindowProc) {
            // A class of someone else's under this name: ours gets a name of its own.
            params.WinClassName += u".Control";
        }
        if (!GetClassInfoEx(nullptr, params.WinClassName.c_str(), &existing)) {
            // Registered once per name. Later controls of the same class name reuse it, so the
            // style, icon and cursor of the first one hold for them too.
            WNDCLASSEX wc = params.WindowClass;
            wc.lpfnWndProc = ControlWindowProc;
            wc.lpszClassName = params.WinClassName.c_str();
            if (!RegisterClassEx(&wc)) throw EOutOfResources(u"Error creating window class");
        }
    }
    params.WindowClass.lpszClassName = params.WinClassName.c_str();
    CreateWindowHandle(params);
    // The handle was stored by ControlWindowProc at the first message and not from the result of
    // CreateWindowHandle.
    if (!handle_) throw EOutOfResources(u"Error creating window");
    Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
}

// Announces this control in creatingControl, so that the first message, which arrives before
// CreateWindowEx returns, can be matched to it.
void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    TWinControl* previous = creatingControl;
    creatingControl = this;
    auto restore = Finally([&] {
        // Still this control means that no message came and nothing was bound; the announcement
        // must not stay for the next window created.
        if (creatingControl == this) creatingControl = previous;
    });
    HWND h = CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                            Params.Y, Params.Width, Params.Height, Params.WndParent, nullptr, nullptr, Params.Param);
    if (!h && handle_) {
        // Creation refused after the first message bound the window.
        ControlMap().erase(handle_);
        handle_ = nullptr;
    }
}

void TWinControl::CreateHandle() {
    // Several paths ask for the window; one that exists is kept.
    if (handle_) return;
    controlState_.Include(csCreating);
    auto done = Finally([this] { controlState_.Exclude(csCreating); });
    CreateWnd();
    // A new child window goes to the bottom of its siblings; it takes the control's place among them.
    if (parent_ && handle_)
        SetWindowPos(handle_, parent_->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The window starts with the control's bounds, order and state; the children's windows
    // follow when they are showing.
    for (TWinControl* child : winControls_)
        if (child->handle_) ::SetParent(child->handle_, handle_);
    // Reads back what the system made of the requested bounds, which may differ from what was
    // asked.
    UpdateBounds();
    // While this control is not marked as showing, the children return at once; CMShowingChanged
    // reaches them later.
    for (TWinControl* child : winControls_) child->UpdateControlState();
}

// The list runs from the bottom window to the top one, so the next sibling that has a window lies
// directly above, and SetWindowPos puts the new window behind it. With A, B, C listed and only A
// and C having windows, B goes behind C. With none above, it goes to the top.
HWND TWinControl::PrecedingWindow(const TWinControl* Control) const {
    auto it = std::find(winControls_.begin(), winControls_.end(), Control);
    if (it == winControls_.end()) return HWND_TOP;
    for (++it; it != winControls_.end(); ++it)
        if ((*it)->handle_) return (*it)->handle_;
    return HWND_TOP;
}

void TWinControl::DestroyWnd() {
    // The text is fetched while the window still exists, and CreateParams hands it to the next
    // one.
    text_ = GetText();
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    controlState_.Include(csDestroyingHandle);
    auto done = Finally([this] { controlState_.Exclude(csDestroyingHandle); });
    if (handle_) DestroyWindow(handle_);
    // Usually WM_NCDESTROY has cleared the handle by now; this covers a window that ended without
    // it reaching the control.
    if (handle_) {
        ControlMap().erase(handle_);
        handle_ = nullptr;
    }
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    // Children go first, so that each can save its text before the parent's destruction takes its
    // window along.
    for (TWinControl* child : winControls_) child->DestroyHandle();
    DestroyWnd();
}

// Used when a change can only be made at creation. Without a window there is nothing to do, since
// the next one picks up the new settings anyway.
void TWinControl::RecreateWnd() {
    if (!handle_) return;
    controlState_.Include(csRecreating);
    auto done = Finally([this] { controlState_.Exclude(csRecreating); });
    DestroyHandle();
    // WM_NCDESTROY cleared showing_, so a visible control counts as newly shown here: it gets a
    // window, and its children follow through CMShowingChanged.
    UpdateControlState();
}

void TWinControl::WndProc(TMessage& Message) {
    // Mouse messages over a graphic child (or to one holding the capture) are the child's.
    if (IsMouseMessage(Message.Msg)) {
        TControl* target = nullptr;
        // While this window holds the capture the pointer's place does not matter: the graphic
        // child that asked for it gets the message even outside its bounds. With no such child the
        // message stays with this control.
        if (handle_ && GetCapture() == handle_) {
            TControl* cap = GetCaptureControl();
            if (cap && cap != this && cap->Parent() == this) target = cap;
        } else {
            target = ControlAtPos(MessagePoint(Message), false);
        }
        if (target) {
            // The child expects its own coordinates: a point at 25 over a child whose Left is 10
            // becomes 15.
            TPoint p = MessagePoint(Message);
            p.X -= target->Left();
            p.Y -= target->Top();
            Message.Result = target->Perform(Message.Msg, Message.WParam, PointToLParam(p));
            // The message ends with the child; this control's own mouse handlers do not see it.
            return;
        }
    }
    inherited::WndProc(Message);
}

bool IsSystemMouseMessage(UINT Msg) {
    return Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK || Msg == WM_LBUTTONUP || Msg == WM_MOUSEMOVE;
}

// Routes a message to its handler. Subclasses act either by overriding a handler or by taking
// messages before calling this one.
void TWinControl::Dispatch(TMessage& Message) {
    // Every control over a system window class (edits, memos, rich edits, lists, buttons)
    // lets that window place the caret, select or push before its own mouse events run.
    if (IsSystemMouseMessage(Message.Msg) && HasSystemWindowClass()) DefaultHandler(Message);
    switch (Message.Msg) {
    case WM_COMMAND: WMCommand(Message); break;
    case WM_NOTIFY: WMNotify(Message); break;
    case WM_DRAWITEM: WMDrawItem(Message); break;
    case WM_MEASUREITEM: WMMeasureItem(Message); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: WMCtlColor(Message); break;
    case WM_HSCROLL: WMHScroll(Message); break;
    case WM_VSCROLL: WMVScroll(Message); break;
    case WM_PAINT:
    case WM_PRINTCLIENT: WMPaint(Message); break;  // WM_PRINTCLIENT brings the DC, as a paint may
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_MOVE: WMMove(Message); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_KEYDOWN: WMKeyDown(Message); break;
    case WM_KEYUP: WMKeyUp(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_SYSKEYDOWN: WMSysKeyDown(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_MOUSEACTIVATE: WMMouseActivate(Message); break;
    case WM_NCDESTROY: WMNCDestroy(Message); break;
    case WM_GESTURENOTIFY: WMGestureNotify(Message); break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(Message); break;
    case CN_KEYUP: CNKeyUp(Message); break;
    case CN_CHAR:
    case CN_SYSCHAR: CNChar(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_CHILDKEY: CMChildKey(Message); break;
    case CM_FOCUSCHANGED: CMFocusChanged(Message); break;
    case CM_ENTER: CMEnter(Message); break;
    case CM_EXIT: CMExit(Message); break;
    case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case CM_RECREATEWND: CMRecreateWnd(Message); break;
    case CM_INVALIDATE: CMInvalidate(Message); break;
    case CM_SHOWHINTCHANGED: CMShowHintChanged(Message); break;
    case CM_BIDIMODECHANGED: CMBiDiModeChanged(Message); break;
    // What is not listed goes to the base control, the button and move messages among them.
    default: inherited::Dispatch(Message); break;
    }
}

void TWinControl::DoGetGestureOptions(TInteractiveGestures& Gestures, TInteractiveGestureOptions& Options) {
    Gestures = Touch()->InteractiveGestures();
    Options = Touch()->InteractiveGestureOptions();
}

// Configures the gestures each time the system announces one, so a change in the touch settings
// counts from the next gesture on.
void TWinControl::WMGestureNotify(TMessage& Message) {
    TInteractiveGestures gestures;
    TInteractiveGestureOptions options;
    DoGetGestureOptions(gestures, options);
    if (handle_) {
        // The pan flags that can be wanted. Those not wanted are blocked by name below, because a
        // flag in neither field would keep its earlier setting.
        constexpr DWORD panFlags = GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY |
                                   GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY | GC_PAN_WITH_GUTTER | GC_PAN_WITH_INERTIA;
        DWORD pan = 0;
        if (gestures.Contains(igPan)) {
            pan = GC_PAN;
            if (options.Contains(igoPanSingleFingerVertical)) pan |= GC_PAN_WITH_SINGLE_FINGER_VERTICALLY;
            if (options.Contains(igoPanSingleFingerHorizontal)) pan |= GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
            if (options.Contains(igoPanGutter)) pan |= GC_PAN_WITH_GUTTER;
            if (options.Contains(igoPanInertia)) pan |= GC_PAN_WITH_INERTIA;
        }
        // Gives the want field of the gestures that have a single flag, with one minus it as the
        // block field. For panning with only the vertical option, GC_PAN and that flag are wanted
        // while horizontal, gutter and inertia are blocked.
        const auto wanted = [&](TInteractiveGesture AGesture) { return gestures.Contains(AGesture) ? DWORD(1) : 0; };
        const GESTURECONFIG configs[] = {
            {GID_ZOOM, wanted(igZoom), 1 - wanted(igZoom)},
            {GID_PAN, pan, panFlags & ~pan},
            {GID_ROTATE, wanted(igRotate), 1 - wanted(igRotate)},
            {GID_TWOFINGERTAP, wanted(igTwoFingerTap), 1 - wanted(igTwoFingerTap)},
            {GID_PRESSANDTAP, wanted(igPressAndTap), 1 - wanted(igPressAndTap)},
        };
        SetGestureConfig(handle_, 0, static_cast<UINT>(std::size(configs)), configs, sizeof(GESTURECONFIG));
    }
    // The default procedure must see this message in either case.
    DefaultHandler(Message);
}

// The last stop of a message: the procedure kept by CreateWnd, which for a native control is that
// of the system class. The reflected colour messages are answered before, as that procedure does
// not know the CN_ numbers.
void TWinControl::DefaultHandler(TMessage& Message) {
    if (Message.Msg >= CN_CTLCOLORMSGBOX && Message.Msg <= CN_CTLCOLORSTATIC) {
        // Nobody chose the colours of this native control: its font's and its own.
        auto dc = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(Brush()->Color())));
        // The brush stays the control's property; the window system only uses it for painting.
        Message.Result = reinterpret_cast<LRESULT>(Brush()->Handle());
        return;
    }
    if (!handle_) {
        inherited::DefaultHandler(Message);
        return;
    }
    Message.Result = CallWindowProc(defWndProc_ ? defWndProc_ : DefWindowProc, handle_, Message.Msg, Message.WParam,
                                    Message.LParam);
}

// ---- Children

TControl* TWinControl::Controls(Integer Index) const {
    // Graphic children come first and windowed ones after them: with two graphic children, index 3
    // is the second windowed one. An index out of range gives null.
    if (Index < 0) return nullptr;
    auto i = static_cast<std::size_t>(Index);
    if (i < controls_.size()) return controls_[i];
    i -= controls_.size();
    return i < winControls_.size() ? winControls_[i] : nullptr;
}

// Only the lists and the parent link change here; InsertControl adds the messages, the window and
// the alignment. A windowed child goes to the front of its siblings and to the end of the tab
// order.
void TWinControl::InsertChild(TControl* AControl) {
    AControl->parent_ = this;
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        winControls_.push_back(w);
        tabList_.push_back(w);
    } else {
        controls_.push_back(AControl);
    }
}

void TWinControl::RemoveChild(TControl* AControl) {
    // The list is chosen by the control's type, so this must run while the control is still whole.
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        std::erase(winControls_, w);
        std::erase(tabList_, w);
    } else {
        std::erase(controls_, AControl);
    }
    AControl->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
    if (!AControl || AControl->parent_ == this) return;
    // The old parent lets go first, which also destroys the child's window there and realigns the
    // siblings it leaves.
    if (AControl->parent_) AControl->parent_->RemoveControl(AControl);
    InsertChild(AControl);
    // While a stream is read the child only joins the lists; inherited properties, window and
    // alignment are skipped.
    if (!ComponentState().Contains(csReading)) {
        // What follows the parent is taken over before the window is made, so the window starts
        // with the right font and colours.
        AControl->Perform(CM_PARENTCOLORCHANGED);
        AControl->Perform(CM_PARENTFONTCHANGED);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED);
        AControl->Perform(CM_PARENTBIDIMODECHANGED);
        if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
            w->UpdateControlState();
        } else if (handle_) {
            AControl->Invalidate();
        }
        AlignControl(AControl);
    }
    // Sent once the child is in the lists, with 1 for insertion. RemoveControl sends 0 before the
    // removal, so a handler finds the child in the lists both times.
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

// Undoes InsertControl in the opposite order: announcement, focus, window, capture, docking, and
// the lists last, since the earlier steps still need the parent link.
void TWinControl::RemoveControl(TControl* AControl) {
    if (!AControl || AControl->parent_ != this) return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
        // The form gives up the focus while the window exists, so its active control does not
        // point to one that has left.
        if (TCustomForm* form = ::GetParentForm(this)) form->DefocusControl(w, true);
        if (!ComponentState().Contains(csDestroying)) w->DestroyHandle();
    } else if (handle_) {
        // A graphic child has no window to vanish, so the place where it was drawn has to be
        // repainted.
        AControl->InvalidateControl(AControl->Visible(), false);
    }
    // Otherwise later mouse messages would still be meant for a control that is no longer here.
    if (GetCaptureControl() == AControl) SetCaptureControl(nullptr);
    if (AControl->hostDockSite_ == this) RemoveDockClient(AControl);
    RemoveChild(AControl);
    if (!ComponentState().Contains(csDestroying)) Realign();
}

// A control contains itself; null is contained in none.
bool TWinControl::ContainsControl(TControl* Control) const {
    for (TControl* c = Control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

// Finds the topmost direct child at a point. Both lists run from back to front and are searched
// from the end; windowed children go first because their windows lie over what the parent draws.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) {
    auto hits = [&](TControl* c) {
        if (!c->Visible() || (!AllowDisabled && !c->Enabled())) return false;
        TRect r = c->BoundsRect();
        if (!PtInRect(&r, Pos)) return false;
        TPoint local{Pos.X - c->Left(), Pos.Y - c->Top()};
        // A child may refuse a point inside its bounds, for instance where it is transparent. It
        // is asked in its own coordinates.
        return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
    };
    if (AllowWinControls)
        for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
            if (hits(*it)) return *it;
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
        if (hits(*it)) return *it;
    return nullptr;
}

// Offers a message to the children in turn and stops at the first that answers other than zero.
// The dialog key handlers use this to find a taker.
void TWinControl::Broadcast(TMessage& Message) {
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c) continue;
        c->windowProc_(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT Msg) {
    TMessage m{Msg, 0, 0, 0};
    // A copy: a child may leave the parent while it is told.
    std::vector<TControl*> children(controls_.begin(), controls_.end());
    children.insert(children.end(), winControls_.begin(), winControls_.end());
    for (TControl* c : children) {
        // Each child is to be told, whatever the one before it answered.
        m.Result = 0;
        c->windowProc_(m);
    }
}

// ---- Showing

void TWinControl::UpdateShowing() {
    // Showing means visible along the whole chain: the control's own flag and the parent's showing
    // state, or an outer window to live in.
    bool show = Visible() && (parent_ ? parent_->showing_ : (parentWindow_ != nullptr || handle_ != nullptr));
    if (!parent_ && !parentWindow_) show = Visible();
    // The window is created before showing_ changes, so CMShowingChanged has something to show.
    if (show && !handle_) CreateHandle();
    if (showing_ != show) {
        showing_ = show;
        try {
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            // A handler failed, so the state goes back and the next call tries the change again.
            showing_ = !show;
            throw;
        }
    }
}

void TWinControl::UpdateControlState() {
    // Only when every parent is showing does the control's window follow its own state.
    for (TWinControl* p = parent_; p; p = p->parent_)
        if (!p->showing_) return;
    // A control with no parent of either kind has no place to appear and gets no window; a form is
    // its own top-level window.
    if (parent_ || parentWindow_ || dynamic_cast<TCustomForm*>(this)) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
    if (!handle_) return;
    // Only the visibility changes: size, place, order and activation stay as they are.
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // The children follow their parent's showing.
    for (TWinControl* child : std::vector<TWinControl*>(winControls_)) child->UpdateShowing();
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
    if (!Visible() && parent_) {
        // The focus moves away before the window is hidden, or keys would go on to a control
        // nobody sees.
        if (TCustomForm* form = ::GetParentForm(this)) form->DefocusControl(this, false);
    }
    (void)Message;
    UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    if (!Enabled() && parent_) {
        // A window keeps the keyboard focus when it is disabled, so the form has to take it away
        // first.
        if (TCustomForm* form = ::GetParentForm(this)) form->DefocusControl(this, false);
    }
    if (handle_) EnableWindow(handle_, Enabled() ? TRUE : FALSE);
    inherited::CMEnabledChanged(Message);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    if (handle_) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
    inherited::CMFontChanged(Message);
    // Children are told once this control has its new font, so one that follows the parent reads
    // the new value. Colours and reading direction go the same way.
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    inherited::CMColorChanged(Message);
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMTextChanged(TMessage& Message) { inherited::CMTextChanged(Message); }

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

void TWinControl::CMBiDiModeChanged(TMessage& Message) {
    inherited::CMBiDiModeChanged(Message);
    NotifyControls(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::CMRecreateWnd(TMessage&) { RecreateWnd(); }

void TWinControl::CMInvalidate(TMessage& Message) {
    // WParam 1 only tells the control that something inside it changed: its window stays valid.
    if (Message.WParam != 0) return;
    // The background is erased only for controls that do not cover their whole area themselves;
    // for opaque ones that would only flicker.
    if (handle_) InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
    // The parent repaints too when the control lets the parent show through.
    if (parent_ && controlStyle_.Contains(csParentBackground)) parent_->Invalidate();
}

// ---- Bounds and alignment

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
    KeepBoundsInRange(ALeft, ATop, AWidth, AHeight);
    // A refused size still lets the control move: only width and height fall back to the current
    // ones.
    if (!CanResize(AWidth, AHeight)) {
        AWidth = Width();
        AHeight = Height();
    }
    DoConstrainedResize(AWidth, AHeight);
    // Checked again, since the constraints may have changed the size.
    KeepBoundsInRange(ALeft, ATop, AWidth, AHeight);
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    bool sized = AWidth != Width() || AHeight != Height();
    // With a window the system decides the final bounds, and the fields follow from its messages.
    // A minimized or missing window sends nothing useful, so the fields are set directly.
    if (handle_ && !IsIconic(handle_)) {
        // WM_SIZE and WM_MOVE bring the new bounds back through UpdateBounds.
        SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        left_ = ALeft;
        top_ = ATop;
        width_ = AWidth;
        height_ = AHeight;
        if (sized) {
            // No WM_SIZE comes on this path, so the work of WMSize is done here.
            Realign();
            if (!ComponentState().Contains(csLoading)) Resize();
        }
    }
    UpdateAnchorRules();
    RequestAlign();
}

// Copies the window's real place into the fields without moving anything.
void TWinControl::UpdateBounds() {
    if (!handle_) return;
    TRect r;
    GetWindowRect(handle_, &r);
    HWND parentWnd = GetParent(handle_);
    if ((GetWindowLong(handle_, GWL_STYLE) & WS_CHILD) && parentWnd) {
        // The system reports screen coordinates, while a child counts from its parent's client
        // area: with that area starting at 100,50 a window at 130,80 gets Left 30 and Top 30.
        TPoint pts[2] = {r.TopLeft(), r.BottomRight()};
        ::ScreenToClient(parentWnd, &pts[0]);
        ::ScreenToClient(parentWnd, &pts[1]);
        r = Rect(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y);
    }
    bool moved = r.Left != left_ || r.Top != top_ || r.Width() != width_ || r.Height() != height_;
    if (!moved) return;
    left_ = r.Left;
    top_ = r.Top;
    width_ = r.Width();
    height_ = r.Height();
    UpdateAnchorRules();
}

void TWinControl::WMSize(TMessage& Message) {
    Integer oldW = width_, oldH = height_;
    // The fields are brought up to date before the default processing, the alignment and the
    // Resize handler, which read them.
    UpdateBounds();
    inherited::DefaultHandler(Message);
    (void)oldW;
    (void)oldH;
    Realign();
    if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TMessage& Message) {
    UpdateBounds();
    DefaultHandler(Message);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    // The default processing sends WM_MOVE and WM_SIZE.
    DefaultHandler(Message);
}

TRect TWinControl::ClientRect() {
    if (handle_) {
        TRect r;
        GetClientRect(handle_, &r);
        return r;
    }
    return inherited::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
    if (handle_ || (!parent_ && parentWindow_)) {
        // Calling Handle creates the window here when only an outer parent window is known.
        TPoint p{0, 0};
        ::ClientToScreen(Handle(), &p);
        return p;
    }
    if (!parent_) return {Left(), Top()};
    return inherited::ClientOrigin();
}

// Calls nest; each needs its EnableAlign. Requests made in between leave only a flag, so many
// changes cost one alignment.
void TWinControl::DisableAlign() { ++alignLevel_; }

void TWinControl::EnableAlign() {
    if (alignLevel_ > 0) --alignLevel_;
    // Only the outermost call catches up, and only if an alignment was asked for.
    if (alignLevel_ == 0 && controlState_.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

// Aligns the children, with AControl as the one that gave cause, or null when there is none in
// particular.
void TWinControl::AlignControl(TControl* AControl) {
    if (ComponentState().Contains(csDestroying)) return;
    if (alignLevel_ != 0) {
        controlState_.Include(csAlignmentNeeded);
        return;
    }
    // Moving the children asks for alignment again. The raised level turns those requests into a
    // flag instead of a recursion.
    DisableAlign();
    auto done = Finally([this] {
        // The flag is dropped before EnableAlign looks at it, or the requests made by this pass
        // would start another one.
        controlState_.Exclude(csAlignmentNeeded);
        EnableAlign();
    });
    TRect r = ClientRect();
    AlignControls(AControl, r);
}

// Does nothing by default, so alCustom controls keep their bounds until an override changes them.
// It may also cut down the area left for others.
void TWinControl::CustomAlignPosition(TControl*, Integer&, Integer&, Integer&, Integer&, TRect&) {}

namespace {

// Whether c1 goes before c2 among the controls of one alignment.
bool InsertBefore(TControl* c1, TControl* c2, TAlign align) {
    switch (align) {
    case alTop: return c1->Top() < c2->Top();
    // Equal edges count as before, unlike at the top: of two controls that both end at 200, the
    // one tested later gets the place at the edge.
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
    }
}

}  // namespace

// Hands out the client area. Each aligned control takes a strip from Rect and the next gets what
// is left; controls without alignment are moved by their anchors instead.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    TRect parentClient = ClientRect();
    AdjustClientRect(Rect);
    auto doPosition = [&](TControl* c, TAlign align) {
        Integer newLeft = Rect.Left, newTop = Rect.Top;
        Integer newWidth = Rect.Width(), newHeight = Rect.Height();
        if (align == alNone) {
            newLeft = c->Left();
            newTop = c->Top();
            newWidth = c->Width();
            newHeight = c->Height();
            TAnchors a = c->Anchors();
            TPoint size{parentClient.Width(), parentClient.Height()};
            // Zero means that no parent size was recorded to measure from, so the control stays
            // where it is.
            if (c->originalParentSize_.X > 0) {
                if (a.Contains(akRight)) {
                    // The distance to the parent's right edge is kept. With a recorded parent
                    // width of 200, a rule of 150 and a parent now 260 wide, the result is 260 -
                    // (200 - 150) = 210: the new width when both sides are anchored, the new Left
                    // when only the right one is.
                    if (a.Contains(akLeft))
                        newWidth = size.X - (c->originalParentSize_.X - c->anchorRules_.X);
                    else
                        newLeft = size.X - (c->originalParentSize_.X - c->anchorRules_.X);
                } else if (!a.Contains(akLeft)) {
                    // Anchored to neither side, the centre keeps its share of the width: a rule of
                    // 50 in 200 becomes 100 in 400, and a control 40 wide starts at 80. The
                    // product is taken in 64 bits so that it cannot overflow.
                    newLeft = static_cast<Integer>(static_cast<Int64>(c->anchorRules_.X) * size.X /
                                                   c->originalParentSize_.X) - newWidth / 2;
                }
            }
            if (c->originalParentSize_.Y > 0) {
                if (a.Contains(akBottom)) {
                    if (a.Contains(akTop))
                        newHeight = size.Y - (c->originalParentSize_.Y - c->anchorRules_.Y);
                    else
                        newTop = size.Y - (c->originalParentSize_.Y - c->anchorRules_.Y);
                } else if (!a.Contains(akTop)) {
                    newTop = static_cast<Integer>(static_cast<Int64>(c->anchorRules_.Y) * size.Y /
                                                  c->originalParentSize_.Y) - newHeight / 2;
                }
            }
            // Marks the move as the alignment's own; the mark is taken back even when a handler
            // raises.
            c->anchorMove_ = true;
            auto reset = Finally([c] { c->anchorMove_ = false; });
            c->SetBounds(newLeft, newTop, std::max(newWidth, 0), std::max(newHeight, 0));
            return;
        }
        switch (align) {
        case alTop:
            newHeight = c->Height();
            // In an area from 0 to 100 a top control of height 20 sits at 0, and the next one
            // starts at 20.
            Rect.Top += newHeight;
            break;
        case alBottom:
            newHeight = c->Height();
            // The edge moves first, because the new bottom of the area is the top of the control.
            Rect.Bottom -= newHeight;
            newTop = Rect.Bottom;
            break;
        case alLeft:
            newWidth = c->Width();
            Rect.Left += newWidth;
            break;
        case alRight:
            newWidth = c->Width();
            Rect.Right -= newWidth;
            newLeft = Rect.Right;
            break;
        case alCustom:
            newLeft = c->Left();
            newTop = c->Top();
            newWidth = c->Width();
            newHeight = c->Height();
            CustomAlignPosition(c, newLeft, newTop, newWidth, newHeight, Rect);
            break;
        default: break;
        }
        c->anchorMove_ = true;
        {
            auto reset = Finally([c] { c->anchorMove_ = false; });
            // Controls that together need more than the area would get negative sizes here; they
            // get zero.
            c->SetBounds(newLeft, newTop, std::max(newWidth, 0), std::max(newHeight, 0));
        }
        // A control that kept another size (constraints) leaves the rest of the area to the
        // next ones as it really is.
        if (c->Width() != newWidth || c->Height() != newHeight) {
            switch (align) {
            // A top control that was to be 20 high and came out 30 changes Top by 20 - 30, so the
            // next one starts ten pixels lower.
            case alTop: Rect.Top -= newHeight - c->Height(); break;
            case alBottom: Rect.Bottom += newHeight - c->Height(); break;
            case alLeft: Rect.Left -= newWidth - c->Width(); break;
            case alRight: Rect.Right += newWidth - c->Width(); break;
            case alClient:
                Rect.Right -= newWidth - c->Width();
                Rect.Bottom -= newHeight - c->Height();
                break;
            default: break;
            }
        }
    };
    // Collects the visible controls of one alignment in the order of their current places and then
    // positions them. The list is complete before anything moves, so the moves cannot disturb the
    // sorting.
    auto doAlign = [&](TAlign align) {
        std::vector<TControl*> list;
        auto takes = [&](TControl* c) {
            if (c->Align() != align) return false;
            // Anchored to left and top only, a control does not depend on the parent's size.
            if (align == alNone && c->Anchors() == TAnchors{akLeft, akTop}) return false;
            return c->Visible();
        };
        // The control that gave cause enters the list first, so at the top and left it stays ahead
        // of others with the same edge.
        if (AControl && AControl->Parent() == this && takes(AControl)) list.push_back(AControl);
        for (Integer i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (c == AControl || !takes(c)) continue;
            std::size_t j = 0;
            while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
        }
        for (TControl* c : list) doPosition(c, align);
    };
    // The order shapes the layout: top and bottom take the full width, left and right the height
    // between them, and alClient the remainder. The anchored ones do not use the area and come
    // last.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone}) doAlign(a);
    // Docked clients are the dock manager's to place.
    if (dockSite_ && useDockManager_ && dockManager_) dockManager_->ResetBounds(false);
}

// ---- Painting

void TWinControl::Invalidate() { Perform(CM_INVALIDATE); }

void TWinControl::Update() {
    if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
    // Update paints at once only what is marked invalid, so the marking must come first.
    Invalidate();
    Update();
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    auto dc = reinterpret_cast<HDC>(Message.WParam);
    if (!dc || !handle_) return;
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())));
    TRect r = ClientRect();
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // Tells the system that the background is done, so it does not erase with the class brush.
    Message.Result = 1;
}

// Lets the native window draw into the given DC, passed in WParam as many system controls accept
// it. TCustomControl draws with its canvas instead.
void TWinControl::PaintWindow(HDC DC) {
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(m);
}

// Draws the graphic children from back to front, starting with First when it is given. One that is
// not in the list means starting from the beginning.
void TWinControl::PaintControls(HDC DC, TControl* First) {
    std::size_t start = 0;
    if (First) {
        auto it = std::find(controls_.begin(), controls_.end(), First);
        start = it == controls_.end() ? 0 : static_cast<std::size_t>(it - controls_.begin());
    }
    // A copy, since a paint handler may add or remove children.
    std::vector<TControl*> list(controls_.begin() + static_cast<std::ptrdiff_t>(start), controls_.end());
    for (TControl* c : list) {
        if (!c->Visible()) continue;
        TRect r = c->BoundsRect();
        if (!RectVisible(DC, &r)) continue;
        int saved = SaveDC(DC);
        TPoint org;
        GetWindowOrgEx(DC, &org);
        // Moves the origin so that the child draws from its own 0,0: with Left 30 the origin
        // becomes -30, and x 0 lands on pixel 30. The clipping after it keeps the child inside its
        // bounds, and RestoreDC undoes both.
        SetWindowOrgEx(DC, org.X - c->Left(), org.Y - c->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
        c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, saved);
    }
    // The grabbers go over the site once everything under them is drawn.
    if (!First && dockSite_ && useDockManager_ && dockManager_) dockManager_->PaintSite(DC);
}

// Paints the control and then its graphic children over it. A DC in WParam is used as it is; only
// without one does the control begin a paint of its own.
void TWinControl::PaintHandler(TMessage& Message) {
    auto dc = reinterpret_cast<HDC>(Message.WParam);
    PAINTSTRUCT ps;
    bool own = dc == nullptr;
    if (own) dc = BeginPaint(handle_, &ps);
    auto done = Finally([&] {
        // Must run even when painting raises: without EndPaint the paint would never be closed.
        if (own) EndPaint(handle_, &ps);
    });
    if (!dc) return;
    if (doubleBuffered_ && own) {
        // Everything is drawn off screen first and copied in one go, so nothing flickers.
        TRect r = ClientRect();
        HDC mem = CreateCompatibleDC(dc);
        // At least one pixel each way, so an empty control still gets a bitmap.
        HBITMAP bmp = CreateCompatibleBitmap(dc, std::max<LONG>(r.Width(), 1), std::max<LONG>(r.Height(), 1));
        HGDIOBJ old = SelectObject(mem, bmp);
        auto free = Finally([&] {
            // The bitmap has to leave the DC before it can be deleted.
            SelectObject(mem, old);
            DeleteObject(bmp);
            DeleteDC(mem);
        });
        // BeginPaint erased the window only; the new bitmap needs a background of its own.
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), reinterpret_cast<LPARAM>(mem));
        PaintWindow(mem);
        PaintControls(mem, nullptr);
        BitBlt(dc, 0, 0, r.Width(), r.Height(), mem, 0, 0, SRCCOPY);
        return;
    }
    PaintWindow(dc);
    PaintControls(dc, nullptr);
}

void TWinControl::WMPaint(TMessage& Message) {
    if (!handle_) return;
    // A native control paints itself, unless graphic children need painting over it.
    if (HasSystemWindowClass() && controls_.empty() && !controlState_.Contains(csCustomPaint)) {
        DefaultHandler(Message);
        return;
    }
    PaintHandler(Message);
}

// ---- Notifications reflected to child controls

bool TWinControl::DoControlMsg(HWND ControlHandle, TMessage& Message) {
    // No window means that the message came from a menu or from the control's own scroll bars, and
    // the default processing takes it.
    if (!ControlHandle) return false;
    auto& map = ControlMap();
    auto it = map.find(ControlHandle);
    // The control's own window does not count as a child, so it never reflects a message to
    // itself.
    if (it == map.end() || it->second == this) return false;
    // The child gets the message under its CN_ number, so it can tell a notification about itself
    // from one sent by its own children. The answer is true even when the result is zero.
    Message.Result = it->second->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TWinControl::WMCommand(TMessage& Message) {
    // LParam holds the window of the child that sends the command and is null for menus and
    // accelerators.
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
}

void TWinControl::WMNotify(TMessage& Message) {
    auto* header = reinterpret_cast<const NMHDR*>(Message.LParam);
    if (!header || !DoControlMsg(header->hwndFrom, Message)) DefaultHandler(Message);
}

void TWinControl::WMDrawItem(TMessage& Message) {
    auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
    // For a menu item hwndItem is a menu and not a window, so it must not be looked up.
    if (!item || item->CtlType == ODT_MENU || !DoControlMsg(item->hwndItem, Message)) DefaultHandler(Message);
}

void TWinControl::WMMeasureItem(TMessage& Message) {
    auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(Message.LParam);
    // This message names its sender only by id, which is why ControlWindowProc gives each child
    // window one of its own.
    HWND child = item && item->CtlType != ODT_MENU && handle_ ? GetDlgItem(handle_, static_cast<int>(item->CtlID)) : nullptr;
    if (!DoControlMsg(child, Message)) DefaultHandler(Message);
}

void TWinControl::WMCtlColor(TMessage& Message) {
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
}

void TWinControl::WMHScroll(TMessage& Message) {
    // A null LParam means the window's own scroll bar; otherwise the message belongs to a scroll
    // bar child.
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
}

void TWinControl::WMVScroll(TMessage& Message) {
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
}

// Draws the control and everything in it at X,Y of a foreign DC, without using the screen. The
// caller's origin and clipping come back at the end.
void TWinControl::PaintTo(HDC DC, Integer X, Integer Y) {
    int saved = SaveDC(DC);
    auto done = Finally([&] { RestoreDC(DC, saved); });
    TPoint org;
    GetWindowOrgEx(DC, &org);
    SetWindowOrgEx(DC, org.X - X, org.Y - Y, nullptr);
    IntersectClipRect(DC, 0, 0, Width(), Height());
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    // The origin is already moved to this control, so a child needs only its own place; each level
    // adds to the one above.
    for (TWinControl* child : winControls_)
        if (child->Visible()) child->PaintTo(DC, child->Left(), child->Top());
}

void TWinControl::SetParentBackground(bool Value) {
    if (ParentBackground() == Value) return;
    if (Value)
        controlStyle_.Include(csParentBackground);
    else
        controlStyle_.Exclude(csParentBackground);
    Invalidate();
}

void TWinControl::BringToFront() {
    if (parent_) {
        auto& list = parent_->winControls_;
        std::erase(list, this);
        // The end of the list is the front, as PrecedingWindow and ControlAtPos assume. The tab
        // order has its own list and does not change.
        list.push_back(this);
    }
    if (handle_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::SendToBack() {
    if (parent_) {
        auto& list = parent_->winControls_;
        std::erase(list, this);
        list.insert(list.begin(), this);
    }
    if (handle_) SetWindowPos(handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::WMNCDestroy(TMessage& Message) {
    // The default processing still needs the handle, so it runs before the handle is forgotten.
    DefaultHandler(Message);
    if (handle_) ControlMap().erase(handle_);
    handle_ = nullptr;
    // Lets a control that gets a new window later count as newly shown, which is what makes that
    // window visible.
    showing_ = false;
}

void TWinControl::WMSetCursor(TMessage& Message) {
    // The screen's cursor wins over the controls'; then the control under the pointer's.
    if (reinterpret_cast<HWND>(Message.WParam) == handle_ && LOWORD(Message.LParam) == HTCLIENT) {
        // Asked only over the client area; borders and captions keep the cursors of the system.
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) {
            TPoint p;
            GetCursorPos(&p);
            TControl* c = ControlAtPos(ScreenToClient(p), false);
            cursor = c ? c->Cursor() : Cursor();
        }
        // With no cursor chosen anywhere the default processing sets that of the window class.
        if (cursor != crDefault && Screen) {
            ::SetCursor(Screen->Cursors(cursor));
            // Keeps the system from putting another cursor in its place.
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

namespace {

// The button whose press WM_MOUSEACTIVATE announces (its high word).
TMouseButton ActivatingButton(LPARAM LParam) {
    switch (HIWORD(LParam)) {
    case WM_RBUTTONDOWN: return mbRight;
    case WM_MBUTTONDOWN: return mbMiddle;
    default: return mbLeft;
    }
}

}  // namespace

void TWinControl::WMMouseActivate(TMessage& Message) {
    TPoint screen;
    GetCursorPos(&screen);
    const TMouseButton button = ActivatingButton(Message.LParam);
    const TShiftState shift = KeyboardStateToShiftState();
    // Hit test codes can be negative, so the word is widened with its sign.
    const auto hitTest = static_cast<Integer>(static_cast<SHORT>(LOWORD(Message.LParam)));
    // A handler that fails is reported and leaves the decision to the others, as one that
    // answered nothing: the press still activates the window as the window decides.
    auto ask = [&](TControl* AControl) {
        const TPoint at = AControl->ScreenToClient(screen);
        try {
            return AControl->MouseActivate(button, shift, at.X, at.Y, hitTest);
        } catch (...) {
            Application->HandleException(AControl);
            return maDefault;
        }
    };
    TMouseActivate answer = maDefault;
    // A graphic child is asked before the control. Windowed children are passed over, since a
    // press on them sends this message to their own window first.
    if (TControl* child = ControlAtPos(ScreenToClient(screen), false); child && !dynamic_cast<TWinControl*>(child))
        answer = ask(child);
    if (answer == maDefault) answer = ask(this);
    if (answer == maDefault) {
        DefaultHandler(Message);
        return;
    }
    Message.Result = static_cast<LRESULT>(answer);
}

// ---- Focus and tab order

Integer TWinControl::TabOrder() const {
    // Without a parent there is no order, which -1 says.
    if (!parent_) return -1;
    auto& list = parent_->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

// Moves the control within the parent's tab list and shifts the others; windows are not touched.
void TWinControl::SetTabOrder(Integer Value) {
    // While loading, the siblings may not be there yet, so the number is only remembered for
    // FixupTabList.
    if (ComponentState().Contains(csLoading)) {
        loadedTabOrder_ = Value;
        return;
    }
    loadedTabOrder_ = -1;
    if (!parent_) return;
    auto& list = parent_->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    // Taken out first, so the places count without this control: among three siblings 0 to 2 are
    // valid. A negative or larger number means the end.
    list.erase(it);
    Integer count = static_cast<Integer>(list.size());
    if (Value < 0 || Value > count) Value = count;
    list.insert(list.begin() + Value, this);
}

void TWinControl::ReadState(TReader* Reader) {
    DisableAlign();
    // The controls read are aligned when it is enabled again: their handlers may raise.
    ThenClosing([&] { inherited::ReadState(Reader); }, [this] { EnableAlign(); });
}

void TWinControl::Loaded() {
    inherited::Loaded();
    // Each loaded child asks for this again. The same stored numbers give the same order, so the
    // repetition changes nothing.
    if (parent_ && loadedTabOrder_ >= 0) parent_->FixupTabList();
}

// Orders the windowed children as the stream stored them: each child with a stored order
// takes that place (the first stored of equal orders first), and the children without one
// fill the places left, in the order they had.
void TWinControl::FixupTabList() {
    // With A unnumbered, B stored as 2 and C as 0, place 0 goes to C, place 1 to A and place 2 to
    // B.
    std::vector<TWinControl*> stored, unstored;
    for (TWinControl* child : tabList_) (child->loadedTabOrder_ >= 0 ? stored : unstored).push_back(child);
    std::stable_sort(stored.begin(), stored.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->loadedTabOrder_ < b->loadedTabOrder_; });
    auto nextStored = stored.begin();
    auto nextUnstored = unstored.begin();
    for (std::size_t place = 0; place < tabList_.size(); ++place) {
        // A stored child is due once its number is reached, or at once when no unstored ones are
        // left. Gaps and equal numbers therefore leave no place empty.
        const bool storedHere = nextStored != stored.end() &&
                                (nextUnstored == unstored.end() ||
                                 static_cast<std::size_t>((*nextStored)->loadedTabOrder_) <= place);
        tabList_[place] = storedHere ? *nextStored++ : *nextUnstored++;
    }
}

// Names the components to be stored. The root adds those without a place in the window, such as
// non-visual ones; after that each control gives its children that belong to Root, so nothing is
// named twice.
void TWinControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
    auto written = [](TComponent* AComponent) { return !AComponent->ComponentStyle().Contains(csSubComponent); };
    if (Root == this)
        for (Integer i = 0; i < ComponentCount(); ++i) {
            TComponent* component = Components(i);
            auto* control = dynamic_cast<TControl*>(component);
            if (written(component) && (!control || !control->Parent())) Proc(component);
        }
    for (Integer i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Owner() == Root && written(control)) Proc(control);
    }
}

void TWinControl::SetTabStop(bool Value) {
    if (tabStop_ == Value) return;
    tabStop_ = Value;
    if (handle_) {
        LONG style = GetWindowLong(handle_, GWL_STYLE);
        // An existing window is changed in place, so its style agrees with what CreateParams would
        // give it.
        SetWindowLong(handle_, GWL_STYLE, Value ? (style | WS_TABSTOP) : (style & ~LONG(WS_TABSTOP)));
    }
    Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() {
    TCustomForm* form = ::GetParentForm(this);
    if (!form) return false;
    // One hidden or disabled parent on the way to the form is enough to rule the focus out.
    for (TWinControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return form->Visible() && form->Enabled();
}

bool TWinControl::Focused() { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
    TCustomForm* form = ::GetParentForm(this);
    if (form) {
        // The form moves the focus, so its record of the active control goes along. Only a control
        // in an outer window takes it directly.
        form->FocusControl(this);
    } else if (parentWindow_) {
        ::SetFocus(Handle());
    } else {
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    }
}

// Lists each container directly before its own children, at all depths. Controls that cannot take
// the focus are in it too; FindNextControl filters them.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    for (TWinControl* c : tabList_) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

// Walks once round the tab order from CurControl and returns the first control that passes the
// checks, or null when none does.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    auto n = static_cast<Integer>(list.size());
    Integer start = -1;
    for (Integer i = 0; i < n; ++i)
        if (list[static_cast<std::size_t>(i)] == CurControl) start = i;
    // For an unknown or null CurControl the start is chosen so that the first step lands on the
    // first control going forward and on the last going back.
    if (start < 0) start = GoForward ? n - 1 : 0;
    Integer i = start;
    for (Integer step = 0; step < n; ++step) {
        i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        // The walk gets back to CurControl only at its last step, so it is returned when no other
        // control qualifies.
        if (c == CurControl && step != n - 1) continue;
        if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // Without the tab stop check the search stays among the direct children, so the two flags are
    // opposites.
    TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (next) next->SetFocus();
}

void TWinControl::WMSetFocus(TMessage& Message) {
    DefaultHandler(Message);
    // imDontCare leaves the input method as the user set it; WMKillFocus takes back what was set
    // here.
    if (imeMode_ != imDontCare && handle_) ::SetImeMode(handle_, imeMode_);
    if (TCustomForm* form = ::GetParentForm(this)) {
        // A form that has an active control does not record itself, which would replace that
        // control.
        if (form != this || !form->ActiveControl()) form->SetFocusedControl(this);
    }
}

void TWinControl::WMKillFocus(TMessage& Message) {
    DefaultHandler(Message);
    if (imeMode_ != imDontCare && handle_) ResetImeMode(handle_);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::DoEnter() {
    if (onEnter_) onEnter_(this);
}

void TWinControl::DoExit() {
    if (onExit_) onExit_(this);
}

// ---- Keyboard

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
    if (onKeyDown_) onKeyDown_(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
    if (onKeyUp_) onKeyUp_(this, Key, Shift);
}

void TWinControl::KeyPress(Char& Key) {
    if (onKeyPress_) onKeyPress_(this, Key);
}

// Returns true when the key was used up. A form with KeyPreview sees it first; then the control's
// own handler may change the key or set it to 0 to swallow it.
bool TWinControl::DoKeyDown(TMessage& Message) {
    TCustomForm* form = ::GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message)) return true;
    Word key = static_cast<Word>(Message.WParam);
    KeyDown(key, KeyDataToShiftState(Message.LParam));
    // The changed key goes back into the message, so the native window acts on the new one.
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TCustomForm* form = ::GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message)) return true;
    Word key = static_cast<Word>(Message.WParam);
    KeyUp(key, KeyDataToShiftState(Message.LParam));
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    TCustomForm* form = ::GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message)) return true;
    Char ch = static_cast<Char>(Message.WParam);
    KeyPress(ch);
    // A handler that replaces the character, say by a capital, decides what the native window
    // types.
    Message.WParam = ch;
    return ch == 0;
}

void TWinControl::WMKeyDown(TMessage& Message) {
    // A key that was used up does not reach the native window. The other key handlers work in the
    // same way.
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyDown(TMessage& Message) {
    if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
    if (!DoKeyPress(Message)) DefaultHandler(Message);
}

void TWinControl::CNKeyDown(TMessage& Message) {
    // Answers 1 when the key was used here (a dialog key of the form, a child key); 0 lets
    // the key message go on to the window.
    Message.Result = 1;
    // Shortcuts come first, then the parents through CM_CHILDKEY, and only then the dialog keys of
    // the form.
    if (IsMenuKey(Message)) return;
    if (Perform(CM_CHILDKEY, Message.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    // The answer bit by which a control claims this key for itself; zero for keys that dialogs do
    // not use.
    LRESULT mask = 0;
    switch (Message.WParam) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
    }
    // The form gets the key only if the control claims it in neither way. A control that answers
    // DLGC_WANTTAB keeps the Tab key for itself.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam) == 0 &&
        (Perform(WM_GETDLGCODE) & mask) == 0) {
        TCustomForm* form = ::GetParentForm(this);
        if (form && form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) return;
    }
    Message.Result = 0;
}

// Looks for a shortcut from the inside out: popup menus of the control and its parents, then the
// form, then the application. While designing only the application is asked.
bool TWinControl::IsMenuKey(TMessage& Message) {
    if (!ComponentState().Contains(csDesigning)) {
        for (TControl* control = this; control; control = control->Parent())
            if (control->PopupMenu() && control->PopupMenu()->IsShortCut(Message)) return true;
        TCustomForm* form = ::GetParentForm(this);
        if (form && form->IsShortCut(Message)) return true;
    }
    return SendAppMessage(CM_APPKEYDOWN, Message.WParam, Message.LParam) != 0;
}

void TWinControl::CNKeyUp(TMessage& Message) { Message.Result = 0; }

void TWinControl::CNChar(TMessage& Message) {
    // Characters of dialog keys (Enter and Escape) that a dialog key used are not typed.
    Message.Result = 0;
    // Asked before either case below: a control that takes characters keeps Enter, Escape and
    // plain letters.
    bool wantsChars = (Perform(WM_GETDLGCODE) & (DLGC_WANTALLKEYS | DLGC_WANTCHARS)) != 0;
    if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
        if (!wantsChars) Message.Result = 1;
        return;
    }
    // A letter typed with Alt, or into a control that takes no characters, may be the
    // accelerator of a caption on the form.
    bool withAlt = Message.Msg == CN_SYSCHAR;
    // Alt with the space bar is left out because it opens the window's system menu.
    if ((withAlt && Message.WParam != VK_SPACE) || (!withAlt && !wantsChars)) {
        TCustomForm* form = ::GetParentForm(this);
        if (form && form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) Message.Result = 1;
    }
}

// Each child passes it on to its own children in the same way, until one of them uses the key.
void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMFocusChanged(TMessage& Message) {
    // A copy, as handlers may move controls while they are told. Each child gets a fresh message,
    // so the answers do not mix.
    std::vector<TControl*> children(controls_.begin(), controls_.end());
    children.insert(children.end(), winControls_.begin(), winControls_.end());
    for (TControl* c : children) {
        TMessage m{CM_FOCUSCHANGED, Message.WParam, Message.LParam, 0};
        c->windowProc_(m);
    }
}

void TWinControl::CMChildKey(TMessage& Message) {
    // Climbs from parent to parent until an override answers; at the top the key counts as unused.
    Message.Result = parent_ ? parent_->Perform(CM_CHILDKEY, Message.WParam, Message.LParam) : 0;
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
    canvas_ = std::make_unique<TControlCanvas>();
    canvas_->SetControl(this);
}

// The canvas outlives this body by a moment and must not refer to a control that is going.
TCustomControl::~TCustomControl() { canvas_->SetControl(nullptr); }

// Lends the DC to the canvas for the length of Paint, which subclasses override to draw. The
// handle is taken back before the lock is released, even when Paint raises, so the canvas never
// keeps a DC that is no longer valid.
void TCustomControl::PaintWindow(HDC DC) {
    canvas_->Lock();
    auto done = Finally([&] {
        canvas_->SetHandle(nullptr);
        canvas_->Unlock();
    });
    canvas_->SetHandle(DC);
    Paint();
}
