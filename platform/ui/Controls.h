#pragma once
// The host's control model: TControl (bounds, alignment, anchors, parent font and colour,
// mouse events, the component messages), TGraphicControl (drawn by its parent),
// TWinControl (a window of its own, child controls, focus and tab order, painting of its
// graphic children) and TCustomControl (a windowed control with a canvas).
//
// Messages reach a control through its WindowProc (WndProc unless replaced). WndProc hands
// them to Dispatch, which each class overrides with a switch on the message number and which
// ends in DefaultHandler for numbers nobody handles; a windowed control's DefaultHandler is
// the window class's procedure. The handlers the base classes have are virtual (WMPaint,
// CMFontChanged, ...), so a descendant can override one and call inherited::Name(Message).

#include "platform/rtl/Component.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Ime.h"
#include "platform/ui/Touch.h"
#include "platform/win/Cursors.h"
#include "platform/win/DrawText.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"

#include <functional>
#include <vector>


// ---- Component messages: the host's numbers (CM_BASE plus an offset).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;
constexpr UINT CM_INVALIDATEDOCKHOST = CM_BASE + 70;
constexpr UINT CM_SETACTIVECONTROL = CM_BASE + 71;
constexpr UINT CM_POPUPHWNDDESTROY = CM_BASE + 72;
constexpr UINT CM_CREATEPOPUP = CM_BASE + 73;
constexpr UINT CM_DESTROYHANDLE = CM_BASE + 74;
constexpr UINT CM_MOUSEACTIVATE = CM_BASE + 75;
constexpr UINT CM_CONTROLLISTCHANGING = CM_BASE + 76;
constexpr UINT CM_BUFFEREDPRINTCLIENT = CM_BASE + 77;
constexpr UINT CM_UNTHEMECONTROL = CM_BASE + 78;
constexpr UINT CM_DOUBLEBUFFEREDCHANGED = CM_BASE + 79;
constexpr UINT CM_PARENTDOUBLEBUFFEREDCHANGED = CM_BASE + 80;
constexpr UINT CM_STYLECHANGED = CM_BASE + 81;
constexpr UINT CM_GESTURE = CM_BASE + 82;
constexpr UINT CM_CUSTOMGESTURESCHANGED = CM_BASE + 83;
constexpr UINT CM_GESTUREMANAGERCHANGED = CM_BASE + 84;
constexpr UINT CM_STANDARDGESTURESCHANGED = CM_BASE + 85;
constexpr UINT CM_INPUTLANGCHANGE = CM_BASE + 86;
constexpr UINT CM_TABLETOPTIONSCHANGED = CM_BASE + 87;
constexpr UINT CM_PARENTTABLETOPTIONSCHANGED = CM_BASE + 88;

// Notifications a parent reflects back to the child window they concern.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CHARTOITEM = CN_BASE + 0x002F;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// ---- Messages as the handlers see them.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};
using TWndMethod = std::function<void(TMessage& Message)>;

// The client point of a mouse message (signed, as packed in LParam).
inline TPoint MessagePoint(const TMessage& Message) {
    return {GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
}
inline LPARAM PointToLParam(TPoint P) { return MAKELPARAM(P.X, P.Y); }

// ---- Enumerations and sets.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
QV_ENUM_NAMES(TAlign, u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom")
using TAlignSet = TSet<TAlign, 8>;
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
QV_ENUM_NAMES(TAnchorKind, u"akLeft", u"akTop", u"akRight", u"akBottom")
using TAnchors = TSet<TAnchorKind, 8>;
// The anchors a control takes with an alignment ([akLeft, akTop] for none and custom).
TAnchors AnchorAlign(TAlign Value);

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Reading order and alignment of a control: left to right; right to left with the layout and
// alignment mirrored; right to left without mirrored alignment; right to left reading only.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
QV_ENUM_NAMES(TBiDiMode, u"bdLeftToRight", u"bdRightToLeft", u"bdRightToLeftNoAlign", u"bdRightToLeftReadingOnly")
enum TDragMode { dmManual, dmAutomatic };
QV_ENUM_NAMES(TDragMode, u"dmManual", u"dmAutomatic")
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem, 8>;

enum TControlStyleItem {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
    csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
    csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint,
    csParentBackground, csPannable, csAlignWithMargins, csGestures, csPaintBlackOpaqueOnGlass,
    csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleItem>;
enum TControlStateItem {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
    csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking, csDesignerHide, csPanning, csRecreating,
    csAligning, csGlassPaint, csPrintClient
};
using TControlState = TSet<TControlStateItem>;

// Border styles of controls and forms (a control uses only bsNone and bsSingle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
QV_ENUM_NAMES(TFormBorderStyle, u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin")
using TBorderStyle = TFormBorderStyle;

using TCursor = SmallInt;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

// ---- Events.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;
using TCanResizeEvent = std::function<void(TObject* Sender, Integer& NewWidth, Integer& NewHeight, bool& Resize)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TGestureEvent = std::function<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;
// How a press on an inactive window's control activates it: maDefault leaves the answer to the
// window's parents; the others are the MA_* answers to WM_MOUSEACTIVATE, in their order.
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };
using TMouseActivateEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                                               Integer Y, Integer HitTest, TMouseActivate& MouseActivate)>;
// The limits a resize is about to be held to; the handler may change them.
using TConstrainedResizeEvent = std::function<void(TObject* Sender, Integer& MinWidth, Integer& MinHeight,
                                                   Integer& MaxWidth, Integer& MaxHeight)>;
// Whether F1 looks the control's help up by keyword or by context number.
enum THelpType { htKeyword, htContext };
QV_ENUM_NAMES(THelpType, u"htKeyword", u"htContext")

// The shift state of mouse message keys and of the keyboard now.
TShiftState KeysToShiftState(WPARAM Keys);
TShiftState KeyDataToShiftState(LPARAM KeyData);
TShiftState KeyboardStateToShiftState();

// Hands a message to the application object (TApplication::WndProc); 0 while there is none.
LRESULT SendAppMessage(UINT Msg, WPARAM WParam, LPARAM LParam);

class TControl;
class TWinControl;
class TControlActionLink;
class TCustomForm;
class TPopupMenu;
class TDragObject;
class TDragImageList;

// ---- Dragging
// A target hears a drag as it enters, moves over and leaves it; at the drop the leave decides
// whether the drop is taken.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// What a CM_DRAG message (WParam) tells the target; the first three match TDragState.
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
// The LParam of CM_DRAG: the pointer on screen, the drag object and the target.
struct TDragRec {
    TPoint Pos{};
    TDragObject* Source = nullptr;
    TObject* Target = nullptr;
};
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;

class TDragDockObject;

// ---- Docking
// A control with dkDock is dragged to be docked into a dock site instead of being dropped.
enum TDragKind { dkDrag, dkDock };
QV_ENUM_NAMES(TDragKind, u"dkDrag", u"dkDock")
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockOverEvent = std::function<void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y,
                                          TDragState State, bool& Accept)>;
using TDockDropEvent = std::function<void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y)>;
using TUnDockEvent = std::function<void(TObject* Sender, TControl* Client, TWinControl* NewTarget, bool& Allow)>;

// What a dock site asks of the manager that places and decorates its docked clients.
class IDockManager {
public:
    virtual ~IDockManager() = default;
    virtual void InsertControl(TControl* Control) = 0;
    virtual void RemoveControl(TControl* Control) = 0;
    // Places every docked client again (Force: even when the site's size is unchanged).
    virtual void ResetBounds(bool Force) = 0;
    // Draws the grabbers over the site's surface after the site and its children painted.
    virtual void PaintSite(HDC DC) = 0;
    // The client's zone in the site's client coordinates, grabber included.
    virtual void GetControlBounds(TControl* Control, TRect& CtlBounds) = 0;
};


// Size limits a control keeps when it is resized; 0 means no limit.
class TSizeConstraints : public TPersistent {
    QV_CLASS(TSizeConstraints, TPersistent)
    explicit TSizeConstraints(TControl* Control) : control_(Control) {}

    void Assign(TPersistent* Source) override;
    Integer MinWidth() const { return minWidth_; }
    Integer MinHeight() const { return minHeight_; }
    Integer MaxWidth() const { return maxWidth_; }
    Integer MaxHeight() const { return maxHeight_; }
    // Negative values count as 0; a maximum below the minimum raises the minimum's partner.
    void SetMinWidth(Integer Value);
    void SetMinHeight(Integer Value);
    void SetMaxWidth(Integer Value);
    void SetMaxHeight(Integer Value);
    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

private:
    void Change();
    TControl* control_;
    Integer minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
    TNotifyEvent onChange_;
};

// A canvas that draws on a control: the control's own window DC, or for a graphic control
// its part of the parent's window DC. A paint handler gives it the paint DC instead.
class TControlCanvas : public TCanvas {
    QV_CLASS(TControlCanvas, TCanvas)
    TControlCanvas() = default;
    ~TControlCanvas() override;

    TControl* Control() const { return control_; }
    void SetControl(TControl* Value);
    // Releases a DC this canvas got for itself (not one given through SetHandle).
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* control_ = nullptr;
    HDC ownDC_ = nullptr;
    HWND ownWnd_ = nullptr;
};

// The furthest a control's edge lies from its parent's client origin, either way, and its
// largest width and height: a form stream or a caller asking for more gets this much. Edges,
// sizes and an origin summed through the few hundred parents a form stream may nest then stay
// within an Integer.
constexpr Integer MaxControlCoordinate = 1 << 23;

class TControl : public TComponent {
    QV_CLASS(TControl, TComponent)
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    void BeforeDestruction() override;

    // ---- Messages
    TWndMethod WindowProc() const { return windowProc_; }
    // Replaces the message entry point (subclassing); an empty method restores WndProc.
    void SetWindowProc(TWndMethod Value);
    virtual void WndProc(TMessage& Message);
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);
    // Sends a message through WindowProc and answers its result.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    // ---- Tree and bounds
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* AParent);
    // A control read nested in a windowed control takes it as its parent.
    void SetParentComponent(TComponent* Value) override;
    TCustomForm* GetParentForm() const;
    Integer Left() const { return left_; }
    Integer Top() const { return top_; }
    Integer Width() const { return width_; }
    Integer Height() const { return height_; }
    void SetLeft(Integer Value) { SetBounds(Value, top_, width_, height_); }
    void SetTop(Integer Value) { SetBounds(left_, Value, width_, height_); }
    void SetWidth(Integer Value) { SetBounds(left_, top_, Value, height_); }
    void SetHeight(Integer Value) { SetBounds(left_, top_, width_, Value); }
    // Keeps the constraints (and OnCanResize), moves the window when there is one, realigns
    // the parent and the children and raises OnResize when the size changed.
    virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
    // Brings bounds into the range MaxControlCoordinate gives (sizes not below 0).
    static void KeepBoundsInRange(Integer& ALeft, Integer& ATop, Integer& AWidth, Integer& AHeight);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    virtual TRect ClientRect();
    Integer ClientWidth() { return ClientRect().Width(); }
    Integer ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(Integer Value) { SetClientSize({Value, ClientHeight()}); }
    void SetClientHeight(Integer Value) { SetClientSize({ClientWidth(), Value}); }
    // The client area's top-left corner in the parent's client coordinates.
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(TPoint P);
    TPoint ScreenToClient(TPoint P);
    TPoint ClientToParent(TPoint P, TWinControl* AParent = nullptr);
    TPoint ParentToClient(TPoint P, TWinControl* AParent = nullptr);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors Value);
    TSizeConstraints* Constraints() const { return constraints_.get(); }

    // ---- State
    bool Visible() const { return visible_; }
    void SetVisible(bool Value);
    void Show();
    void Hide();
    // Visible with every parent up to a top-level window showing.
    virtual bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool Value);
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle Value) { controlStyle_ = Value; }
    TControlState ControlState() const { return controlState_; }
    void SetControlState(TControlState Value) { controlState_ = Value; }

    TFont* Font() const { return font_.get(); }
    void SetFont(TFont* Value) { font_->Assign(Value); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool Value);

    String Caption() { return GetText(); }
    void SetCaption(const String& Value) { SetText(Value); }
    String Text() { return GetText(); }
    void SetText(const String& Value);
    const String& Hint() const { return hint_; }
    void SetHint(const String& Value) { hint_ = Value; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool Value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* Value);
    // ---- Help (F1): by context number or by keyword, as HelpType says; an action of a
    // windowed control may supply the context.
    THelpType HelpType() const { return helpType_; }
    void SetHelpType(THelpType Value) { helpType_ = Value; }
    const String& HelpKeyword() const { return helpKeyword_; }
    void SetHelpKeyword(const String& Value) { helpKeyword_ = Value; }
    Integer HelpContext() const { return helpContext_; }
    void SetHelpContext(Integer Value) { helpContext_ = Value; }
    // With dmAutomatic a press may start a drag of the control.
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode Value) { dragMode_ = Value; }
    // The cursor over a target that accepts the drag.
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor Value) { dragCursor_ = Value; }
    // ---- Reading order
    TBiDiMode BiDiMode() const { return biDiMode_; }
    // Sets the mode and stops following the parent's; the children that follow hear of it.
    void SetBiDiMode(TBiDiMode Value);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    // A mode taken from the parent is not stored.
    bool IsBiDiModeStored() const { return !parentBiDiMode_; }
    // Following the parent again takes its mode at once.
    void SetParentBiDiMode(bool Value);
    // Any right-to-left mode.
    bool IsRightToLeft() const { return biDiMode_ != bdLeftToRight; }
    bool UseRightToLeftReading() const { return biDiMode_ != bdLeftToRight; }
    // Only bdRightToLeft mirrors the layout and the alignment.
    bool UseRightToLeftAlignment() const { return biDiMode_ == bdRightToLeft; }
    bool UseRightToLeftScrollBar() const { return biDiMode_ == bdRightToLeft || biDiMode_ == bdRightToLeftNoAlign; }
    // DrawText flags for the mode: left and right trade places under a mirrored alignment, and
    // right-to-left reading is added for every right-to-left mode.
    UINT DrawTextBiDiModeFlags(UINT Flags) const;
    UINT DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? DT_RTLREADING : 0; }
    // Left becomes right under a mirrored alignment; centre stays.
    TAlignment BiDiAlignment(TAlignment Value) const;

    // ---- Dragging
    // Starts a drag of the control: at once with Immediate, else once the pointer moved
    // Threshold pixels on either axis (a negative Threshold takes Mouse()->DragThreshold()).
    // Nothing happens while another drag runs.
    void BeginDrag(bool Immediate, Integer Threshold = -1);
    // Ends this control's drag, dropping on the target under the pointer with Drop.
    void EndDrag(bool Drop);
    bool Dragging() const;
    // Asked while a drag passes over the control; Accept starts true only with OnDragOver.
    virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, Integer X, Integer Y);
    // The images that follow the pointer while the control is dragged; none by default.
    virtual TDragImageList* GetDragImages() { return nullptr; }

    // ---- Docking
    TDragKind DragKind() const { return dragKind_; }
    void SetDragKind(TDragKind Value) { dragKind_ = Value; }
    // The dock site the control is docked in, or null.
    TWinControl* HostDockSite() const { return hostDockSite_; }
    // Docks the control into NewDockSite (undocking it from its present site first); a null
    // site only undocks it. False when the present site's OnUnDock refuses.
    bool ManualDock(TWinControl* NewDockSite);
    const TStartDockEvent& OnStartDock() const { return onStartDock_; }
    void SetOnStartDock(TStartDockEvent Value) { onStartDock_ = std::move(Value); }
    const TEndDragEvent& OnEndDock() const { return onEndDock_; }
    void SetOnEndDock(TEndDragEvent Value) { onEndDock_ = std::move(Value); }
    // The dock drag ended; Target is the site docked into, null when none took it.
    virtual void DoEndDock(TObject* Target, Integer X, Integer Y);

    // ---- Painting and order
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    virtual void BringToFront();
    virtual void SendToBack();
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);

    // ---- Events
    const TNotifyEvent& OnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent Value) { onClick_ = std::move(Value); }
    const TNotifyEvent& OnDblClick() const { return onDblClick_; }
    void SetOnDblClick(TNotifyEvent Value) { onDblClick_ = std::move(Value); }
    const TMouseEvent& OnMouseDown() const { return onMouseDown_; }
    void SetOnMouseDown(TMouseEvent Value) { onMouseDown_ = std::move(Value); }
    const TMouseEvent& OnMouseUp() const { return onMouseUp_; }
    void SetOnMouseUp(TMouseEvent Value) { onMouseUp_ = std::move(Value); }
    const TMouseMoveEvent& OnMouseMove() const { return onMouseMove_; }
    void SetOnMouseMove(TMouseMoveEvent Value) { onMouseMove_ = std::move(Value); }
    const TNotifyEvent& OnMouseEnter() const { return onMouseEnter_; }
    void SetOnMouseEnter(TNotifyEvent Value) { onMouseEnter_ = std::move(Value); }
    const TNotifyEvent& OnMouseLeave() const { return onMouseLeave_; }
    void SetOnMouseLeave(TNotifyEvent Value) { onMouseLeave_ = std::move(Value); }
    const TMouseWheelEvent& OnMouseWheel() const { return onMouseWheel_; }
    void SetOnMouseWheel(TMouseWheelEvent Value) { onMouseWheel_ = std::move(Value); }
    const TMouseWheelUpDownEvent& OnMouseWheelDown() const { return onMouseWheelDown_; }
    void SetOnMouseWheelDown(TMouseWheelUpDownEvent Value) { onMouseWheelDown_ = std::move(Value); }
    const TMouseWheelUpDownEvent& OnMouseWheelUp() const { return onMouseWheelUp_; }
    void SetOnMouseWheelUp(TMouseWheelUpDownEvent Value) { onMouseWheelUp_ = std::move(Value); }
    const TNotifyEvent& OnResize() const { return onResize_; }
    void SetOnResize(TNotifyEvent Value) { onResize_ = std::move(Value); }
    const TCanResizeEvent& OnCanResize() const { return onCanResize_; }
    void SetOnCanResize(TCanResizeEvent Value) { onCanResize_ = std::move(Value); }
    const TContextPopupEvent& OnContextPopup() const { return onContextPopup_; }
    void SetOnContextPopup(TContextPopupEvent Value) { onContextPopup_ = std::move(Value); }
    const TMouseActivateEvent& OnMouseActivate() const { return onMouseActivate_; }
    void SetOnMouseActivate(TMouseActivateEvent Value) { onMouseActivate_ = std::move(Value); }
    const TConstrainedResizeEvent& OnConstrainedResize() const { return onConstrainedResize_; }
    void SetOnConstrainedResize(TConstrainedResizeEvent Value) { onConstrainedResize_ = std::move(Value); }
    const TDragOverEvent& OnDragOver() const { return onDragOver_; }
    void SetOnDragOver(TDragOverEvent Value) { onDragOver_ = std::move(Value); }
    const TDragDropEvent& OnDragDrop() const { return onDragDrop_; }
    void SetOnDragDrop(TDragDropEvent Value) { onDragDrop_ = std::move(Value); }
    const TStartDragEvent& OnStartDrag() const { return onStartDrag_; }
    void SetOnStartDrag(TStartDragEvent Value) { onStartDrag_ = std::move(Value); }
    const TEndDragEvent& OnEndDrag() const { return onEndDrag_; }
    void SetOnEndDrag(TEndDragEvent Value) { onEndDrag_ = std::move(Value); }

    // Runs OnClick, or the action when the control has one and OnClick is not its own.
    virtual void Click();

    // ---- Action
    // With an action the control shows the action's caption, enabled state, hint and
    // visibility (and what descendants add) while it still shares them, and a click runs it.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* Value);
    // Whether the control shows its action's caption. Not where the caption is the value the
    // user edits: an action would replace what was typed.
    virtual bool TakesActionCaption() const { return true; }
    TControlActionLink* ActionLink() const { return actionLink_.get(); }
    // Lets the action refresh itself (its OnUpdate or the routing) before it is offered.
    virtual void InitiateAction();

    // Called by the drag object when the control's drag ends; Target is null unless dropped.
    virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);
    // A drag of the control that was not dropped.
    virtual void DragCanceled() {}
    virtual void DblClick();

protected:
    friend class TWinControl;
    friend class TControlCanvas;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;
    // After its own values are read, a control on its parent's colour, font, hint switch or
    // reading order takes the parent's: the switches were read while those were not followed.
    void ReadState(TReader* Reader) override;
    // Takes the action's properties; with CheckDefaults only into properties still at their
    // defaults (a control read from a stream keeps what the stream gave it).
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    // The class of the link SetAction makes (a TControlActionLink descendant).
    virtual TClass GetActionLinkClass();
    virtual String GetText();
    virtual void SetClientSize(TSize Value);
    virtual void VisibleChanging() {}
    virtual void Resize();
    virtual bool CanResize(Integer& NewWidth, Integer& NewHeight);
    // Raises OnConstrainedResize with the limits the constraints give, before they are applied.
    virtual void ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight);
    // A press on the control while its window is inactive: OnMouseActivate's answer (X and Y in
    // the control's client coordinates), maDefault without a handler.
    virtual TMouseActivate MouseActivate(TMouseButton Button, TShiftState Shift, Integer X, Integer Y, Integer HitTest);
    void DoConstrainedResize(Integer& NewWidth, Integer& NewHeight);
    // The bounds a parent gives (alignment): the same as SetBounds, without undoing anchors.
    void UpdateAnchorRules();
    virtual void RequestAlign();
    virtual void ChangeScale(Integer M, Integer D);
    virtual void FontChanged(TObject* Sender);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
    virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
    virtual void MouseEnter() {
        if (onMouseEnter_) onMouseEnter_(this);
    }
    virtual void MouseLeave() {
        if (onMouseLeave_) onMouseLeave_(this);
    }
    // OnMouseWheel first; a turn it leaves unhandled goes to OnMouseWheelDown or OnMouseWheelUp.
    virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    // The part of the parent's surface a graphic control paints over stays the parent's.
    void InvalidateControl(bool IsVisible, bool IsOpaque);

    // Message handlers.
    virtual void WMLButtonDown(TMessage& Message);
    virtual void WMLButtonUp(TMessage& Message);
    virtual void WMLButtonDblClk(TMessage& Message);
    virtual void WMRButtonDown(TMessage& Message);
    virtual void WMRButtonUp(TMessage& Message);
    virtual void WMMButtonDown(TMessage& Message);
    virtual void WMMButtonUp(TMessage& Message);
    virtual void WMMouseMove(TMessage& Message);
    virtual void WMMouseWheel(TMessage& Message);
    virtual void WMCancelMode(TMessage& Message);
    virtual void WMContextMenu(TMessage& Message);
    virtual void CMEnabledChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);
    virtual void CMColorChanged(TMessage& Message);
    virtual void CMTextChanged(TMessage& Message);
    virtual void CMParentFontChanged(TMessage& Message);
    virtual void CMParentColorChanged(TMessage& Message);
    virtual void CMParentShowHintChanged(TMessage& Message);
    virtual void CMBiDiModeChanged(TMessage& Message);
    virtual void CMParentBiDiModeChanged(TMessage& Message);
    virtual void CMMouseEnter(TMessage& Message);
    virtual void CMMouseLeave(TMessage& Message);
    virtual void CMHitTest(TMessage& Message);
    virtual void CMHintShow(TMessage& Message) { Message.Result = 0; }
    virtual void CMDrag(TMessage& Message);
    // A left press on an automatic-drag control starts its drag instead of reaching it.
    virtual void BeginAutoDrag();
    // Before the drag starts: OnStartDrag may hand over a drag object of its own.
    virtual void DoStartDrag(TDragObject*& DragObject);
    // Before a dock drag starts: OnStartDock may hand over a dock object of its own.
    virtual void DoStartDock(TDragDockObject*& DragObject);
    // LParam points at a TGestureEventInfo; the result is 1 when DoGesture handled it.
    virtual void CMGesture(TMessage& Message);
    // Runs OnGesture.
    virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);

public:
    // The control's touch settings.
    TTouchManager* Touch() const { return &touch_; }
    // Whether a form stream keeps one of the touch settings: here, when it differs from what
    // a new touch manager holds; controls with touch defaults of their own compare with those.
    virtual bool IsTouchPropertyStored(TTouchProperty AProperty) const;
    // Whether the stream must hold the property (not while the action supplies it).
    bool IsCaptionStored() const;
    bool IsEnabledStored() const;
    bool IsHintStored() const;
    bool IsVisibleStored() const;
    const TGestureEvent& OnGesture() const { return onGesture_; }
    void SetOnGesture(TGestureEvent Value) { onGesture_ = std::move(Value); }

protected:

    TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState controlState_;
    String text_;
    TColor color_ = clWindow;
    bool parentColor_ = true;

private:
    mutable TTouchManager touch_;
    TGestureEvent onGesture_;
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TMessage& Message, TMouseButton Button);
    void SetZOrderPosition(bool Top);

    TWinControl* parent_ = nullptr;
    Integer left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_{akLeft, akTop};
    TPoint anchorRules_;
    TPoint originalParentSize_;
    bool anchorMove_ = false;
    std::unique_ptr<TSizeConstraints> constraints_;
    bool visible_ = true;
    bool enabled_ = true;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    bool fontFromParent_ = false;
    String hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TBiDiMode biDiMode_ = bdLeftToRight;
    bool parentBiDiMode_ = true;
    TCursor cursor_ = crDefault;
    THelpType helpType_ = htContext;
    String helpKeyword_;
    Integer helpContext_ = 0;
    TPopupMenu* popupMenu_ = nullptr;
    TDragMode dragMode_ = dmManual;
    TCursor dragCursor_ = crDrag;
    TDragKind dragKind_ = dkDrag;
    TWinControl* hostDockSite_ = nullptr;
    TStartDockEvent onStartDock_;
    TEndDragEvent onEndDock_;
    TWndMethod windowProc_;
    std::unique_ptr<TControlActionLink> actionLink_;

    TNotifyEvent onClick_, onDblClick_, onMouseEnter_, onMouseLeave_, onResize_;
    TMouseEvent onMouseDown_, onMouseUp_;
    TMouseMoveEvent onMouseMove_;
    TMouseWheelEvent onMouseWheel_;
    TMouseWheelUpDownEvent onMouseWheelDown_, onMouseWheelUp_;
    TCanResizeEvent onCanResize_;
    TContextPopupEvent onContextPopup_;
    TMouseActivateEvent onMouseActivate_;
    TConstrainedResizeEvent onConstrainedResize_;
    TDragOverEvent onDragOver_;
    TDragDropEvent onDragDrop_;
    TStartDragEvent onStartDrag_;
    TEndDragEvent onEndDrag_;
};

// A control's link to its action: a property is linked while the control still shows the
// action's value, and only a linked property follows the action's changes.
class TControlActionLink : public TActionLink {
    QV_CLASS(TControlActionLink, TActionLink)
    explicit TControlActionLink(TObject* AClient);

    bool IsCaptionLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsVisibleLinked() override;
    void SetCaption(const String& Value) override;
    void SetEnabled(bool Value) override;
    void SetHint(const String& Value) override;
    void SetVisible(bool Value) override;

protected:
    TControl* FClient;
};

// The link of a windowed control, which also follows the action's help context.
class TWinControlActionLink : public TControlActionLink {
    QV_CLASS(TWinControlActionLink, TControlActionLink)
    explicit TWinControlActionLink(TObject* AClient);

    bool IsHelpContextLinked() override;
    void SetHelpContext(Integer Value) override;

protected:
    TWinControl* FClient;
};

// The thing being dragged: where the pointer is, the target under it, the cursor and images.
class TDragObject : public TObject {
    QV_CLASS(TDragObject, TObject)
    TDragObject() = default;

    virtual TCursor GetDragCursor(bool Accepted, Integer X, Integer Y);
    virtual TDragImageList* GetDragImages() { return nullptr; }
    virtual void HideDragImage();
    virtual void ShowDragImage();
    // The drag ended; Target is the control dropped on (also when not accepted).
    virtual void Finished(TObject* /*Target*/, Integer /*X*/, Integer /*Y*/, bool /*Accepted*/) {}

    TObject* DragTarget() const { return dragTarget_; }
    void SetDragTarget(TObject* Value) { dragTarget_ = Value; }
    HWND DragHandle() const { return dragHandle_; }
    void SetDragHandle(HWND Value) { dragHandle_ = Value; }
    // The pointer on screen, and over the target in its client coordinates.
    TPoint DragPos() const { return dragPos_; }
    void SetDragPos(TPoint Value) { dragPos_ = Value; }
    TPoint DragTargetPos() const { return dragTargetPos_; }
    void SetDragTargetPos(TPoint Value) { dragTargetPos_ = Value; }
    // True while the drag is ending; a second end request is ignored.
    bool Cancelling() const { return cancelling_; }
    void SetCancelling(bool Value) { cancelling_ = Value; }
    bool Dropped() const { return dropped_; }
    void SetDropped(bool Value) { dropped_ = Value; }

private:
    TObject* dragTarget_ = nullptr;
    HWND dragHandle_ = nullptr;
    TPoint dragPos_{};
    TPoint dragTargetPos_{};
    bool cancelling_ = false;
    bool dropped_ = false;
};

// A drag of a control: the control hears how it ended.
class TBaseDragControlObject : public TDragObject {
    QV_CLASS(TBaseDragControlObject, TDragObject)
    using TCreateArg = TControl;
    explicit TBaseDragControlObject(TControl* AControl) : control_(AControl) {}

    TControl* Control() const { return control_; }
    void SetControl(TControl* Value) { control_ = Value; }
    void Finished(TObject* Target, Integer X, Integer Y, bool Accepted) override;

protected:
    virtual void EndDrag(TObject* Target, Integer X, Integer Y);

private:
    TControl* control_;
};

// The control's cursor and drag images stand for the drag.
class TDragControlObject : public TBaseDragControlObject {
    QV_CLASS(TDragControlObject, TBaseDragControlObject)
    using TBaseDragControlObject::TBaseDragControlObject;

    TCursor GetDragCursor(bool Accepted, Integer X, Integer Y) override;
    TDragImageList* GetDragImages() override;
};

// A drag of a control towards a dock site: its targets are dock sites only, and a drop docks it.
class TDragDockObject : public TBaseDragControlObject {
    QV_CLASS(TDragDockObject, TBaseDragControlObject)
    using TBaseDragControlObject::TBaseDragControlObject;

    // The site under the pointer that would take the control, or null.
    TWinControl* DockSite() const { return dockSite_; }
    void SetDockSite(TWinControl* Value) { dockSite_ = Value; }
    TCursor GetDragCursor(bool Accepted, Integer X, Integer Y) override;

protected:
    void EndDrag(TObject* Target, Integer X, Integer Y) override;

private:
    TWinControl* dockSite_ = nullptr;
};

// The dock site under a screen point: the nearest control there, or one of its parents, that
// is a dock site; null without one.
TWinControl* FindDockSite(TPoint Pos);

// Ends the running drag without a drop; nothing when no drag runs.
void CancelDrag();
// The running drag's object, or null.
TDragObject* ActiveDragObject();
// The hidden window holding the capture for the running drag (null without one); the
// application hands it the keys first, so Escape cancels and Ctrl updates the cursor.
HWND DragCaptureWindow();

// Presses and moves of the left button reach a system control's own procedure first (it
// selects, places the caret, pushes and captures), then the control's mouse events.
bool IsSystemMouseMessage(UINT Msg);

// A control without a window: its parent paints it (WM_PAINT with the parent's DC moved to
// the control's corner) and routes mouse messages to it.
class TGraphicControl : public TControl {
    QV_CLASS(TGraphicControl, TControl)
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    TCanvas* Canvas() const { return canvas_.get(); }

protected:
    void Dispatch(TMessage& Message) override;
    virtual void Paint() {}
    virtual void WMPaint(TMessage& Message);

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

// The window a TWinControl asks CreateWindowEx for.
struct TCreateParams {
    String Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    Integer X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSEX WindowClass;
    String WinClassName;
};

class TWinControl : public TControl {
    QV_CLASS(TWinControl, TControl)
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    // A control made from an existing window of someone else (parented by handle).
    static TWinControl* CreateParented(HWND ParentWindow);

    // ---- Window
    // Made on first use (with the parent's window first); EInvalidOperation "Control '%s'
    // has no parent window" for a child control without a parent.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded();
    HWND ParentWindow() const { return parentWindow_; }
    void SetParentWindow(HWND Value);
    bool Showing() const override { return showing_; }
    void RecreateWnd();
    void DefaultHandler(TMessage& Message) override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

    // ---- Children
    Integer ControlCount() const { return static_cast<Integer>(controls_.size() + winControls_.size()); }
    // Graphic controls first, then windowed ones, each in insertion order; null outside.
    TControl* Controls(Integer Index) const;
    // What a form stream writes inside this control: the controls on it that the root owns, so
    // a control on a panel is read back onto that panel. Written as the root, it first gives
    // the components it owns that sit on no control (non-visual ones among them).
    void GetChildren(TGetChildProc Proc, TComponent* Root) override;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);

    bool ContainsControl(TControl* Control) const;
    // The child (graphic ones first, topmost first) under a client point.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
    void DisableAlign();
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return alignLevel_ > 0; }
    // Sends the message to every child and stops at the first non-zero result.
    void Broadcast(TMessage& Message);
    void NotifyControls(UINT Msg);
    void PaintTo(HDC DC, Integer X, Integer Y);

    // ---- Focus and tab order
    Integer TabOrder() const;
    // While the control is read from a stream the order is only remembered: its siblings are
    // not all there yet. Loaded puts the parent's list in the stored order.
    void SetTabOrder(Integer Value);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool Value);
    virtual bool CanFocus();
    virtual bool Focused();
    virtual void SetFocus();
    // The windowed children in tab order, depth first: each child, then what its own
    // GetTabOrderList adds (a control that stands for its inner windows may list them
    // differently, or not at all).
    virtual void GetTabOrderList(std::vector<TWinControl*>& List);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool Value) { doubleBuffered_ = Value; }

    // ---- Input method
    // The input method the window takes while it has the focus (imDontCare: the window's as
    // it is), and the name of the one to use.
    TImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(TImeMode Value) { imeMode_ = Value; }
    const TImeName& ImeName() const { return imeName_; }
    void SetImeName(const TImeName& Value) { imeName_ = Value; }

    // ---- Dock site
    // A dock site takes controls dragged with dkDock; with UseDockManager its dock manager
    // (made by CreateDockManager) places them and paints their grabbers.
    bool DockSite() const { return dockSite_; }
    void SetDockSite(bool Value);
    bool UseDockManager() const { return useDockManager_; }
    void SetUseDockManager(bool Value);
    IDockManager* DockManager() const { return dockManager_.get(); }
    Integer DockClientCount() const { return static_cast<Integer>(dockClients_.size()); }
    TControl* DockClients(Integer Index) const;
    // Asked while a dock drag passes over the site; Accept starts true, OnDockOver may refuse.
    virtual void DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
    // The dragged control is docked here, then OnDockDrop hears of it.
    virtual void DockDrop(TDragDockObject* Source, Integer X, Integer Y);
    // Asked before a client leaves for NewTarget (null: floating or gone).
    virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
    const TDockOverEvent& OnDockOver() const { return onDockOver_; }
    void SetOnDockOver(TDockOverEvent Value) { onDockOver_ = std::move(Value); }
    const TDockDropEvent& OnDockDrop() const { return onDockDrop_; }
    void SetOnDockDrop(TDockDropEvent Value) { onDockDrop_ = std::move(Value); }
    const TUnDockEvent& OnUnDock() const { return onUnDock_; }
    void SetOnUnDock(TUnDockEvent Value) { onUnDock_ = std::move(Value); }

    bool ParentBackground() const { return controlStyle_.Contains(csParentBackground); }
    void SetParentBackground(bool Value);
    // The background brush, in the control's colour; a native control's parent hands it out
    // through CN_CTLCOLOR*.
    TBrush* Brush();

    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
    TRect ClientRect() override;
    TPoint ClientOrigin() override;
    void BringToFront() override;
    void SendToBack() override;

    // ---- Keyboard events
    const TKeyEvent& OnKeyDown() const { return onKeyDown_; }
    void SetOnKeyDown(TKeyEvent Value) { onKeyDown_ = std::move(Value); }
    const TKeyEvent& OnKeyUp() const { return onKeyUp_; }
    void SetOnKeyUp(TKeyEvent Value) { onKeyUp_ = std::move(Value); }
    const TKeyPressEvent& OnKeyPress() const { return onKeyPress_; }
    void SetOnKeyPress(TKeyPressEvent Value) { onKeyPress_ = std::move(Value); }
    const TNotifyEvent& OnEnter() const { return onEnter_; }
    void SetOnEnter(TNotifyEvent Value) { onEnter_ = std::move(Value); }
    const TNotifyEvent& OnExit() const { return onExit_; }
    void SetOnExit(TNotifyEvent Value) { onExit_ = std::move(Value); }

protected:
    friend class TControl;
    friend class TCustomForm;

    virtual void CreateParams(TCreateParams& Params);
    // Makes the control a subclass of a window class (a predefined one such as "Edit"): the
    // class's settings are taken and its procedure becomes the control's default handler.
    void CreateSubClass(TCreateParams& Params, LPCWSTR ControlClassName);
    // The window is of a system class, whose procedure handles input and painting itself.
    bool HasSystemWindowClass() const { return handle_ && defWndProc_ && defWndProc_ != DefWindowProc; }
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    virtual void CreateHandle();
    void DestroyHandle();
    virtual void UpdateShowing();
    void UpdateControlState();
    // The alignment of the children (alTop, alBottom, alLeft, alRight, alClient, then
    // anchors), inside Rect, which starts as the client rectangle.
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // The manager a dock site with UseDockManager gets: a TDockTree by default.
    virtual IDockManager* CreateDockManager();
    virtual void AdjustClientRect(TRect& Rect) { (void)Rect; }
    virtual void CustomAlignPosition(TControl* Control, Integer& NewLeft, Integer& NewTop, Integer& NewWidth,
                                     Integer& NewHeight, TRect& AlignRect);
    void AlignControl(TControl* AControl);
    virtual void PaintWindow(HDC DC);
    void PaintHandler(TMessage& Message);
    void PaintControls(HDC DC, TControl* First);
    virtual bool DoKeyDown(TMessage& Message);
    virtual bool DoKeyUp(TMessage& Message);
    virtual bool DoKeyPress(TMessage& Message);
    virtual void KeyDown(Word& Key, TShiftState Shift);
    virtual void KeyUp(Word& Key, TShiftState Shift);
    virtual void KeyPress(Char& Key);
    virtual void DoEnter();
    virtual void DoExit();
    void UpdateBounds();

    // A notification of a child window (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, ...) goes back
    // to the child's control as CN_BASE + the message; false when no control has that window.
    bool DoControlMsg(HWND ControlHandle, TMessage& Message);

    // Message handlers.
    virtual void WMCommand(TMessage& Message);
    virtual void WMNotify(TMessage& Message);
    virtual void WMDrawItem(TMessage& Message);
    virtual void WMMeasureItem(TMessage& Message);
    virtual void WMCtlColor(TMessage& Message);
    virtual void WMHScroll(TMessage& Message);
    virtual void WMVScroll(TMessage& Message);
    virtual void WMPaint(TMessage& Message);
    virtual void WMEraseBkgnd(TMessage& Message);
    virtual void WMSize(TMessage& Message);
    virtual void WMMove(TMessage& Message);
    virtual void WMWindowPosChanged(TMessage& Message);
    virtual void WMSetFocus(TMessage& Message);
    virtual void WMKillFocus(TMessage& Message);
    virtual void WMKeyDown(TMessage& Message);
    virtual void WMKeyUp(TMessage& Message);
    virtual void WMChar(TMessage& Message);
    virtual void WMSysKeyDown(TMessage& Message);
    virtual void WMSetCursor(TMessage& Message);
    // Asks the control under the pointer (a graphic child, else this one) and then this one
    // how the press activates the window; maDefault from both leaves it to the parents.
    virtual void WMMouseActivate(TMessage& Message);
    virtual void WMNCDestroy(TMessage& Message);
    // A touch is announced: the control says which gestures it wants, and how it pans, through
    // DoGetGestureOptions; the answer becomes the window's gesture configuration.
    virtual void WMGestureNotify(TMessage& Message);
    // The gestures and options of Touch(); controls narrow them to what the touch point serves.
    virtual void DoGetGestureOptions(TInteractiveGestures& Gestures, TInteractiveGestureOptions& Options);
    // A key on its way to the control (CN_KEYDOWN, CN_SYSKEYDOWN) is first offered as a
    // shortcut: the popup menus of the control and its parents, the parent form
    // (IsShortCut), then the application (CM_APPKEYDOWN); answers whether one took it.
    bool IsMenuKey(TMessage& Message);
    virtual void CNKeyDown(TMessage& Message);
    virtual void CNKeyUp(TMessage& Message);
    virtual void CNChar(TMessage& Message);
    virtual void CMDialogKey(TMessage& Message);
    virtual void CMDialogChar(TMessage& Message);
    virtual void CMChildKey(TMessage& Message);
    // Tells every child which control got the focus (LParam), as default buttons need.
    virtual void CMFocusChanged(TMessage& Message);
    virtual void CMEnter(TMessage& Message);
    virtual void CMExit(TMessage& Message);
    virtual void CMShowingChanged(TMessage& Message);
    virtual void CMRecreateWnd(TMessage& Message);
    virtual void CMInvalidate(TMessage& Message);
    void CMEnabledChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMTextChanged(TMessage& Message) override;
    void CMShowHintChanged(TMessage& Message);
    void CMBiDiModeChanged(TMessage& Message) override;
    void Loaded() override;
    // The children read from a stream are aligned once all of them are there, with the
    // bounds and alignments the stream gave them.
    void ReadState(TReader* Reader) override;
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TClass GetActionLinkClass() override;

    WNDPROC defWndProc_ = nullptr;
    HWND handle_ = nullptr;
    bool showing_ = false;

private:
    friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    void InsertChild(TControl* AControl);
    void RemoveChild(TControl* AControl);
    // The window a child's new window goes below so that the windows stack as the children do
    // (the nearest later child with a window), or HWND_TOP when no later child has one.
    HWND PrecedingWindow(const TWinControl* Control) const;

    friend class TControl;
    friend class TDockTree;
    // The dock site's own list of its clients, kept with the manager's.
    void AddDockClient(TControl* Client);
    void RemoveDockClient(TControl* Client);
    void UpdateDockManager();

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> winControls_;
    std::vector<TWinControl*> tabList_;
    Integer loadedTabOrder_ = -1;  // the tab order a stream gave, until Loaded places it
    void FixupTabList();
    bool dockSite_ = false, useDockManager_ = false;
    std::unique_ptr<IDockManager> dockManager_;
    std::vector<TControl*> dockClients_;
    TDockOverEvent onDockOver_;
    TDockDropEvent onDockDrop_;
    TUnDockEvent onUnDock_;
    HWND parentWindow_ = nullptr;
    bool tabStop_ = false;
    bool doubleBuffered_ = false;
    TImeMode imeMode_ = imDontCare;
    TImeName imeName_;
    std::unique_ptr<TBrush> brush_;
    Integer alignLevel_ = 0;
    bool realigning_ = false;
    TKeyEvent onKeyDown_, onKeyUp_;
    TKeyPressEvent onKeyPress_;
    TNotifyEvent onEnter_, onExit_;
};

// The plain dock manager: the clients share the site in docking order, stacked from the top
// when the grabbers stand on top of them and side by side from the left otherwise; each
// client's zone gives up a grabber band at its top (or left).
class TDockTree : public TObject, public IDockManager {
    QV_CLASS(TDockTree, TObject)
    using TCreateArg = TWinControl;
    explicit TDockTree(TWinControl* DockSite);
    ~TDockTree() override = default;

    void InsertControl(TControl* Control) override;
    void RemoveControl(TControl* Control) override;
    void ResetBounds(bool Force) override;
    void PaintSite(HDC DC) override;
    void GetControlBounds(TControl* Control, TRect& CtlBounds) override;

    TWinControl* DockSite() const { return dockSite_; }
    Integer GrabberSize() const { return grabberSize_; }
    void SetGrabberSize(Integer Value) { grabberSize_ = Value; }
    // Grabbers stand on top of the clients unless the site is aligned to the top or bottom.
    bool GrabbersOnTop() const;
    const std::vector<TControl*>& Clients() const { return clients_; }

protected:
    // The part of the client's zone the client itself gets: without the grabber band.
    virtual void AdjustDockRect(TControl* Control, TRect& ARect);
    // Draws the client's grabber in its zone (ARect: the zone, grabber included).
    virtual void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect);
    // The site's area the zones share.
    virtual TRect SiteArea();

private:
    TWinControl* dockSite_;
    Integer grabberSize_ = 12;
    std::vector<TControl*> clients_;
    bool placing_ = false;
};

// A windowed control with a canvas over its paint DC, drawn by Paint.
class TCustomControl : public TWinControl {
    QV_CLASS(TCustomControl, TWinControl)
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    TCanvas* Canvas() const { return canvas_.get(); }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

// ---- Hints

// What the application's hint cycle is about to show; CM_HINTSHOW (LParam a THintInfo*) and
// OnShowHint may change it, a non-zero CM_HINTSHOW answer suppresses the hint.
struct THintInfo {
    TControl* HintControl = nullptr;
    TClass HintWindowClass = nullptr;
    TPoint HintPos{};  // screen: the hint window's top left
    Integer HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect{};  // HintControl's client coordinates; leaving it ends the hint
    TPoint CursorPos{};  // HintControl's client coordinates
    Integer ReshowTimeout = 0;  // ms after which the hint is asked for again (0: never)
    Integer HideTimeout = 0;    // ms after which the hint hides (0: never)
    String HintStr;
    void* HintData = nullptr;
};

// A borderless top-level window showing a hint in the hint font on the hint colour.
class THintWindow : public TCustomControl {
    QV_CLASS(THintWindow, TCustomControl)
    explicit THintWindow(TComponent* AOwner);

    // Shows the text in the screen rectangle (moved to stay on the screen), without taking
    // the activation.
    virtual void ActivateHint(TRect Rect, const String& AHint);
    virtual void ActivateHintData(const TRect& Rect, const String& AHint, void* AData);
    // The window's size for the text wrapped at MaxWidth, at (0, 0).
    virtual TRect CalcHintRect(Integer MaxWidth, const String& AHint, void* AData);
    // Messages that end a hint: keys, presses of mouse buttons and activation.
    virtual bool IsHintMsg(const MSG& Msg);
    // The width of the hint's widest line in the window's font: a mirrored hint ends that far
    // (and 5 pixels more) left of its position, so its right edge is where a left-to-right
    // hint would start.
    Integer MultiLineWidth(const String& AHint);
    // Hides the window by destroying it.
    void ReleaseHandle();
    bool Showing() const override { return shown_; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;

private:
    bool shown_ = false;
};

// The hint before a '|' (the whole hint without one) and the hint after it.
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

// The control whose window is hwnd (or one of its parents' when hwnd belongs to a window
// the control does not know, as the inner window of a native control), or null.
TWinControl* FindControl(HWND Handle);
// The control (windowed or graphic) under a screen point.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
// The control that receives mouse messages while it holds the capture.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The control the mouse is over, kept up to date from mouse moves and idle checks: a change
// sends CM_MOUSELEAVE to the old one and CM_MOUSEENTER to the new one.
TControl* MouseControl();
void SetMouseControl(TControl* Control);
// Finds the control under the cursor and makes it the mouse control.
void UpdateMouseControl();

// The pointer as controls see it: where it is and the system's settings for it.
class TMouse : public TObject {
    QV_CLASS(TMouse, TObject)
    TMouse() = default;

    // Pixels the pointer moves, on either axis, before a press counts as the start of a drag.
    Integer DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(Integer Value) { dragThreshold_ = Value; }
    // Whether a press on an automatic-drag control starts its drag at once rather than after
    // DragThreshold pixels.
    bool DragImmediate() const { return dragImmediate_; }
    void SetDragImmediate(bool Value) { dragImmediate_ = Value; }
    // Lines a wheel notch scrolls, from the system setting (3 when it cannot be read).
    Integer WheelScrollLines() const;
    TPoint CursorPos() const;
    void SetCursorPos(TPoint Value);
    bool Capture() const;

private:
    Integer dragThreshold_ = 5;
    bool dragImmediate_ = true;
};

// The process's one mouse object.
TMouse* Mouse();

// A hidden window whose messages go to a method: the timers and other listeners that need a
// window but are not controls. DeallocateHWnd destroys it.
HWND AllocateHWnd(TWndMethod Method);
void DeallocateHWnd(HWND Wnd);

// Keeps Screen.Cursor at the hour-glass (or another cursor) while it lives and puts the
// previous cursor back when it goes.
class TCursorGuard {
public:
    explicit TCursorGuard(TCursor Cursor = crHourGlass);
    ~TCursorGuard();
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
    TCursor saved_;
};
