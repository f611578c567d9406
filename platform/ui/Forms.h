#pragma once
// Forms, data modules, the application object with its message loop, and the screen.
//
// Application and Screen exist for the whole process. The first form created through
// Application->CreateForm is the main form: closing it ends the application's loop.

#include "platform/ui/Controls.h"

#include <memory>
#include <vector>

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
// A key on its way to a control (WParam the key, LParam the key data): Handled keeps it from
// the menus, the action lists and the control.
using TShortCutEvent = std::function<void(TMessage& Msg, bool& Handled)>;

class TMainMenu;

enum TPosition {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 8>;
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
// The monitor a form opens on when it has no position of its own.
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPopupMode { pmNone, pmAuto, pmExplicit };
QV_ENUM_NAMES(TPosition, u"poDesigned", u"poDefault", u"poDefaultPosOnly", u"poDefaultSizeOnly", u"poScreenCenter",
              u"poDesktopCenter", u"poMainFormCenter", u"poOwnerFormCenter")
QV_ENUM_NAMES(TBorderIcon, u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp")
QV_ENUM_NAMES(TWindowState, u"wsNormal", u"wsMinimized", u"wsMaximized")
QV_ENUM_NAMES(TDefaultMonitor, u"dmDesktop", u"dmPrimary", u"dmMainForm", u"dmActiveForm")
QV_ENUM_NAMES(TFormStyle, u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop")
QV_ENUM_NAMES(TPopupMode, u"pmNone", u"pmAuto", u"pmExplicit")
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem, 8>;

class TCustomForm : public TWinControl {
    QV_CLASS(TCustomForm, TWinControl)
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    void BeforeDestruction() override;
    // Raises OnCreate once; Application->CreateForm calls it after construction, and a form
    // made otherwise gets it before it is first shown.
    virtual void AfterConstruction();

    void Show();
    // Shows the form modal: the other forms are disabled and the application's loop runs
    // until ModalResult is set (or the application terminates: mrCancel). Answers it.
    // EInvalidOperation "Cannot make a visible window modal" for a visible or disabled form.
    virtual Integer ShowModal();
    // A modal form sets ModalResult mrCancel; otherwise OnCloseQuery and OnClose decide, and
    // the main form's close ends the application.
    void Close();
    // Frees the form once the messages being handled are done.
    void Release();
    virtual bool CloseQuery();

    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult Value) { modalResult_ = Value; }
    TFormState FormState() const { return formState_; }
    bool Active() const { return active_; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition Value) { position_ = Value; }
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle Value);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState Value);
    TDefaultMonitor DefaultMonitor() const { return defaultMonitor_; }
    void SetDefaultMonitor(TDefaultMonitor Value) { defaultMonitor_ = Value; }
    // With AlphaBlend the window is layered and shown at AlphaBlendValue opacity (255 opaque);
    // with TransparentColor its pixels of TransparentColorValue show what lies under it. The
    // window takes either change as it stands, without being made anew.
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool Value);
    Byte AlphaBlendValue() const { return alphaBlendValue_; }
    void SetAlphaBlendValue(Byte Value);
    bool TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(bool Value);
    TColor TransparentColorValue() const { return transparentColorValue_; }
    void SetTransparentColorValue(TColor Value);
    // The window that owns the form's window: with pmExplicit PopupParent's, with pmAuto the
    // active form's, with pmNone none. Read when the window is made; a new PopupParent makes
    // the window anew.
    TPopupMode PopupMode() const { return popupMode_; }
    void SetPopupMode(TPopupMode Value) { popupMode_ = Value; }
    TCustomForm* PopupParent() const { return popupParent_; }
    void SetPopupParent(TCustomForm* Value);
    // Forms are designed and shown at the screen's resolution.
    Integer PixelsPerInch() const;
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool Value) { keyPreview_ = Value; }

    // ---- Shortcuts
    // The form's main menu (none until one is set).
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* Value);
    // Whether a key pressed in one of the form's controls (CN_KEYDOWN's WParam and LParam)
    // is a shortcut of the form, and if so runs it: OnShortCut first, then the main menu's
    // items, then the action lists among the components the form owns (and those owned by
    // them). Forms that borrow another form's shortcuts extend it.
    virtual bool IsShortCut(TMessage& Message);
    const TShortCutEvent& OnShortCut() const { return onShortCut_; }
    void SetOnShortCut(TShortCutEvent Value) { onShortCut_ = std::move(Value); }

    // The control that has (or gets when the form is active) the focus. EInvalidOperation
    // "Invalid control" for a control of another form or one that cannot be focused.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* Control);
    // Called by a control when its window gets the focus.
    virtual bool SetFocusedControl(TWinControl* Control);
    void FocusControl(TWinControl* Control);
    void DefocusControl(TWinControl* Control, bool Removing);
    bool CanFocus() override { return Visible() && Enabled(); }
    void SetFocus() override;

    // Lets the actions of the form's controls refresh themselves (InitiateAction).
    void UpdateActions();

    const TNotifyEvent& OnCreate() const { return onCreate_; }
    void SetOnCreate(TNotifyEvent Value) { onCreate_ = std::move(Value); }
    const TNotifyEvent& OnDestroy() const { return onDestroy_; }
    void SetOnDestroy(TNotifyEvent Value) { onDestroy_ = std::move(Value); }
    const TNotifyEvent& OnShow() const { return onShow_; }
    void SetOnShow(TNotifyEvent Value) { onShow_ = std::move(Value); }
    const TNotifyEvent& OnHide() const { return onHide_; }
    void SetOnHide(TNotifyEvent Value) { onHide_ = std::move(Value); }
    const TNotifyEvent& OnActivate() const { return onActivate_; }
    void SetOnActivate(TNotifyEvent Value) { onActivate_ = std::move(Value); }
    const TNotifyEvent& OnDeactivate() const { return onDeactivate_; }
    void SetOnDeactivate(TNotifyEvent Value) { onDeactivate_ = std::move(Value); }
    const TCloseEvent& OnClose() const { return onClose_; }
    void SetOnClose(TCloseEvent Value) { onClose_ = std::move(Value); }
    const TCloseQueryEvent& OnCloseQuery() const { return onCloseQuery_; }
    void SetOnCloseQuery(TCloseQueryEvent Value) { onCloseQuery_ = std::move(Value); }

    TRect ClientRect() override;
    // The canvas over the form's paint DC while OnPaint and Paint run.
    TCanvas* Canvas() const { return canvas_.get(); }
    const TNotifyEvent& OnPaint() const { return onPaint_; }
    void SetOnPaint(TNotifyEvent Value) { onPaint_ = std::move(Value); }

protected:
    virtual void Paint();
    void PaintWindow(HDC DC) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void UpdateShowing() override;
    void SetClientSize(TSize Value) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // An action no handler took (LParam): the active control may take it, then the form,
    // then any visible control; Result 1 when one did.
    virtual void CMActionExecute(TMessage& Message);
    virtual void CMActionUpdate(TMessage& Message);
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    void CloseModal();
    // Moves the form as Position asks, the first time it is shown.
    void ApplyPosition();

    virtual void WMActivate(TMessage& Message);
    virtual void WMClose(TMessage& Message);
    void CMShowingChanged(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override;
    virtual void CMRelease(TMessage& Message);
    virtual void CMActivate(TMessage& Message);
    virtual void CMDeactivate(TMessage& Message);

private:
    void SetWindowFocus();

    TModalResult modalResult_ = mrNone;
    TFormState formState_;
    bool active_ = false;
    bool activated_ = false;
    bool created_ = false;
    bool positioned_ = false;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    TDefaultMonitor defaultMonitor_ = dmActiveForm;
    bool alphaBlend_ = false;
    Byte alphaBlendValue_ = 255;
    bool transparentColor_ = false;
    TColor transparentColorValue_ = clBlack;
    // Puts the layered style and attributes of the two settings on the window.
    void ApplyLayeredAttributes();
    TPopupMode popupMode_ = pmNone;
    TCustomForm* popupParent_ = nullptr;
    bool keyPreview_ = false;
    TMainMenu* menu_ = nullptr;
    TShortCutEvent onShortCut_;
    TWinControl* activeControl_ = nullptr;
    TWinControl* focusedControl_ = nullptr;
    TNotifyEvent onCreate_, onDestroy_, onShow_, onHide_, onActivate_, onDeactivate_, onPaint_;
    std::unique_ptr<TControlCanvas> canvas_;
    TCloseEvent onClose_;
    TCloseQueryEvent onCloseQuery_;
};

class TForm : public TCustomForm {
    QV_CLASS(TForm, TCustomForm)
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};
using TFormClass = TClass;

// A non-visual container of components, with the same OnCreate / OnDestroy as a form.
class TDataModule : public TComponent {
    QV_CLASS(TDataModule, TComponent)
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
    void BeforeDestruction() override;
    virtual void AfterConstruction();

    const TNotifyEvent& OnCreate() const { return onCreate_; }
    void SetOnCreate(TNotifyEvent Value) { onCreate_ = std::move(Value); }
    const TNotifyEvent& OnDestroy() const { return onDestroy_; }
    void SetOnDestroy(TNotifyEvent Value) { onDestroy_ = std::move(Value); }

private:
    TNotifyEvent onCreate_, onDestroy_;
    bool created_ = false;
};

// ---- Message boxes. Every box (Application->MessageBox, MessageDlg, ShowMessage, the error
// box of HandleException) is a request answered by one replaceable function: by default a
// modal dialog, in tests a function that answers at once.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_CANCELTRYCONTINUE = 0x00000006;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFBUTTON4 = 0x00000300;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr Integer IDOK = 1;
constexpr Integer IDCANCEL = 2;
constexpr Integer IDABORT = 3;
constexpr Integer IDRETRY = 4;
constexpr Integer IDIGNORE = 5;
constexpr Integer IDYES = 6;
constexpr Integer IDNO = 7;
constexpr Integer IDCLOSE = 8;
constexpr Integer IDHELP = 9;
constexpr Integer IDTRYAGAIN = 10;
constexpr Integer IDCONTINUE = 11;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct TMessageBoxRequest {
    String Caption;
    String Text;
    TMsgDlgType Kind = mtCustom;
    // The answers the box offers (IDOK.. / mrOk.., the same numbers), in their order.
    std::vector<Integer> Buttons;
    Integer DefaultButton = 0;
    // The answer of Escape and of closing the box (0 when the box cannot be cancelled).
    Integer CancelButton = 0;
};
using TMessageBoxAnswer = std::function<Integer(const TMessageBoxRequest& Request)>;
// Installs the answering function (empty restores the modal dialog); answers the previous.
TMessageBoxAnswer SetMessageBoxAnswer(TMessageBoxAnswer Answer);
// Asks the current answering function. An answer that is not one of the offered buttons
// counts as the cancel button (the default button when there is none).
Integer ShowMessageBoxRequest(const TMessageBoxRequest& Request);

// ---- Application
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
// Sees a message of the main form before the form does; answers whether it handled it.
using TWindowHook = std::function<bool(TMessage& Message)>;
using TShowHintEvent = std::function<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// What the application's loop asks of a display (platform/display installs one when there
// is a screen to show windows on).
class TDisplayLink {
public:
    virtual ~TDisplayLink() = default;
    // Turns the display's pending events into input of the window system.
    virtual void ProcessEvents() = 0;
    // Shows what changed in the windows' surfaces (called when the loop goes idle).
    virtual void Present() = 0;
    // Whether events already read from the display's connection wait for ProcessEvents: a
    // connection reads ahead while it writes (Present), and what it read no longer wakes the
    // loop, which must then not sleep.
    virtual bool EventsWaiting() { return false; }
};

class TApplication : public TComponent {
    QV_CLASS(TApplication, TComponent)
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize() {}
    // Makes a form (or data module) of the class through its class reference, owned by the
    // application; the first form made becomes the main form.
    void CreateForm(TClass InstanceClass, void* Reference);
    template <typename T>
    void CreateForm(T*& Reference) {
        Reference = nullptr;
        CreateForm(T::StaticClass(), &Reference);
    }
    // Shows the main form and runs the loop until Terminate; afterwards the application may
    // run again. Nothing happens without a main form.
    void Run();
    // Handles every waiting message, then answers.
    void ProcessMessages();
    // The application's own messages (what a control sends it through SendAppMessage):
    // CM_APPKEYDOWN answers 1 when the key is one of IsShortCut's.
    virtual void WndProc(TMessage& Message);
    // A key no form took as its shortcut: OnShortCut, then the main form's shortcuts while
    // the main form is enabled.
    virtual bool IsShortCut(TMessage& Message);
    const TShortCutEvent& OnShortCut() const { return onShortCut_; }
    void SetOnShortCut(TShortCutEvent Value) { onShortCut_ = std::move(Value); }
    // Handles one message, or goes idle (OnIdle, then waits for a message) when none waits.
    void HandleMessage();
    // Ends the loop: WM_QUIT is posted and Terminated is set when it is retrieved.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // OnException when assigned, otherwise the error box (ShowException); EAbort is silent.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& E);
    // A box with Text, Caption and the MB_ flags; answers the ID of the button chosen.
    Integer MessageBox(const String& Text, const String& Caption, UINT Flags = MB_OK);

    TCustomForm* MainForm() const { return mainForm_; }
    const String& Title() const { return title_; }
    void SetTitle(const String& Value) { title_ = Value; }
    bool ShowMainForm() const { return showMainForm_; }
    void SetShowMainForm(bool Value) { showMainForm_ = Value; }
    bool Active() const;
    // The form whose modal loop runs, or null.
    TCustomForm* ModalForm() const;

    // Hints.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value) { showHint_ = Value; }
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor Value) { hintColor_ = Value; }
    Integer HintPause() const { return hintPause_; }
    void SetHintPause(Integer Value) { hintPause_ = Value; }
    Integer HintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(Integer Value) { hintShortPause_ = Value; }
    Integer HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(Integer Value) { hintHidePause_ = Value; }
    const String& Hint() const { return hint_; }
    void SetHint(const String& Value);
    // The hint cycle: a pointer resting HintPause ms on a control with ShowHint and a hint
    // shows it (HintShortPause ms when a hint was just shown), for HintHidePause ms; moving
    // out of the hint's cursor rectangle, a key or a mouse press ends it.
    void HintMouseMessage(TControl* Control, TMessage& Message);
    void ActivateHint(TPoint CursorPos);
    void CancelHint();
    void HideHint();
    // The window showing hints (null before the first one).
    THintWindow* HintWindow() const { return hintWindow_; }
    const TShowHintEvent& OnShowHint() const { return onShowHint_; }
    void SetOnShowHint(TShowHintEvent Value) { onShowHint_ = std::move(Value); }

    const TExceptionEvent& OnException() const { return onException_; }
    void SetOnException(TExceptionEvent Value) { onException_ = std::move(Value); }
    const TIdleEvent& OnIdle() const { return onIdle_; }
    void SetOnIdle(TIdleEvent Value) { onIdle_ = std::move(Value); }
    const TMessageEvent& OnMessage() const { return onMessage_; }
    void SetOnMessage(TMessageEvent Value) { onMessage_ = std::move(Value); }
    const TNotifyEvent& OnHint() const { return onHint_; }
    void SetOnHint(TNotifyEvent Value) { onHint_ = std::move(Value); }

    // Actions reach the application after their list: OnActionExecute/OnActionUpdate may
    // handle any action of the program.
    const TActionEvent& OnActionExecute() const { return onActionExecute_; }
    void SetOnActionExecute(TActionEvent Value) { onActionExecute_ = std::move(Value); }
    const TActionEvent& OnActionUpdate() const { return onActionUpdate_; }
    void SetOnActionUpdate(TActionEvent Value) { onActionUpdate_ = std::move(Value); }
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    // Offers an action no handler took (CM_ACTIONEXECUTE or CM_ACTIONUPDATE) to the active
    // form, then to the main form; answers whether a control took it. An update nobody
    // takes disables an action that asks for it (DisableIfNoHandler) and has no OnExecute.
    bool DispatchAction(UINT Msg, TBasicAction* Action);
    // Lets the actions of every visible form's controls refresh themselves, as the loop does
    // when it goes idle.
    void UpdateActions();

    // Whether a change of the system's regional settings makes the library re-read the
    // process's format settings.
    bool UpdateFormatSettings() const { return updateFormatSettings_; }
    void SetUpdateFormatSettings(bool Value) { updateFormatSettings_ = Value; }

    // Hooks on the main form's messages, most recent first; the first that answers true
    // keeps the message from the form. HookMainWindow answers the key UnhookMainWindow takes.
    Integer HookMainWindow(TWindowHook Hook);
    void UnhookMainWindow(Integer Key);
    // Runs the hooks on a message of the main form; answers whether one handled it.
    bool CallMainWindowHooks(TMessage& Message);

    // The display the loop feeds from and presents to (not owned; null for none).
    TDisplayLink* Display() const { return display_; }
    void SetDisplay(TDisplayLink* Value) { display_ = Value; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TCustomForm;
    bool ProcessMessage(MSG& Msg);
    bool IsKeyMsg(MSG& Msg);
    void Idle();

    TCustomForm* mainForm_ = nullptr;
    std::vector<TCustomForm*> modalForms_;
    bool terminated_ = false;
    bool running_ = false;
    String title_;
    bool showMainForm_ = true;
    bool showHint_ = true;
    TColor hintColor_ = clInfoBk;
    Integer hintPause_ = 500;
    Integer hintShortPause_ = 50;
    Integer hintHidePause_ = 2500;
    String hint_;
    TExceptionEvent onException_;
    TIdleEvent onIdle_;
    TMessageEvent onMessage_;
    TNotifyEvent onHint_;
    TShortCutEvent onShortCut_;
    TActionEvent onActionExecute_, onActionUpdate_;
    TDisplayLink* display_ = nullptr;
    bool updateFormatSettings_ = true;
    std::vector<std::pair<Integer, TWindowHook>> mainWindowHooks_;
    Integer lastMainWindowHookKey_ = 0;
    // The hint cycle (FormsHint.cpp).
    enum class THintTimerMode { None, Show, Hide, Reshow };
    void StartHintTimer(Integer Ms, THintTimerMode Mode);
    void StopHintTimer();
    void HintTimerMessage(TMessage& Message);
    TControl* hintControl_ = nullptr;
    THintWindow* hintWindow_ = nullptr;
    HWND hintTimerWindow_ = nullptr;
    THintTimerMode hintTimerMode_ = THintTimerMode::None;
    bool hintActive_ = false;
    TRect hintCursorRect_{};
    TShowHintEvent onShowHint_;
};

// ---- Screen
class TScreen : public TComponent {
    QV_CLASS(TScreen, TComponent)
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    // Setting a cursor other than crDefault shows it at once over every window; crDefault
    // gives the controls their own cursors back.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    // The cursor handle of an index: the standard shapes for the cr constants, the handles
    // set for others, the arrow for anything unknown.
    HCURSOR Cursors(Integer Index) const;
    void SetCursors(Integer Index, HCURSOR Handle);

    TCustomForm* ActiveForm() const { return activeForm_; }
    TCustomForm* ActiveCustomForm() const { return activeForm_; }
    TWinControl* ActiveControl() const { return activeControl_; }
    Integer FormCount() const { return static_cast<Integer>(forms_.size()); }
    TCustomForm* Forms(Integer Index) const;
    Integer CustomFormCount() const { return FormCount(); }
    TCustomForm* CustomForms(Integer Index) const { return Forms(Index); }
    Integer DataModuleCount() const { return static_cast<Integer>(dataModules_.size()); }
    TDataModule* DataModules(Integer Index) const;

    Integer Width() const;
    Integer Height() const;
    Integer PixelsPerInch() const { return 96; }
    TRect WorkAreaRect() const;
    Integer WorkAreaLeft() const { return WorkAreaRect().Left; }
    Integer WorkAreaTop() const { return WorkAreaRect().Top; }
    Integer WorkAreaWidth() const { return WorkAreaRect().Width(); }
    Integer WorkAreaHeight() const { return WorkAreaRect().Height(); }
    TRect DesktopRect() const { return Rect(0, 0, Width(), Height()); }
    TFont* MenuFont() const { return menuFont_.get(); }
    TFont* HintFont() const { return hintFont_.get(); }
    TFont* IconFont() const { return iconFont_.get(); }

    const TNotifyEvent& OnActiveFormChange() const { return onActiveFormChange_; }
    void SetOnActiveFormChange(TNotifyEvent Value) { onActiveFormChange_ = std::move(Value); }
    const TNotifyEvent& OnActiveControlChange() const { return onActiveControlChange_; }
    void SetOnActiveControlChange(TNotifyEvent Value) { onActiveControlChange_ = std::move(Value); }

private:
    friend class TCustomForm;
    friend class TDataModule;
    friend class TWinControl;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActiveForm(TCustomForm* Form);
    void SetActiveControl(TWinControl* Control);

    TCursor cursor_ = crDefault;
    std::vector<std::pair<Integer, HCURSOR>> customCursors_;
    std::vector<TCustomForm*> forms_;
    std::vector<TDataModule*> dataModules_;
    TCustomForm* activeForm_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    std::unique_ptr<TFont> menuFont_, hintFont_, iconFont_;
    TNotifyEvent onActiveFormChange_, onActiveControlChange_;
};

extern TApplication* Application;
// The class of the window the application shows hints in (a THintWindow descendant).
extern TClass HintWindowClass;
extern TScreen* Screen;

// The form a control sits on (its top parent when that is a form), or null.
TCustomForm* GetParentForm(TControl* Control);
// The accelerator of a caption: the character after a single '&' ("&&" is a plain '&').
Char GetHotKey(const String& Text);
// Whether the character key (a letter or digit, without case) is the caption's accelerator.
bool IsAccel(Word VK, const String& Str);
