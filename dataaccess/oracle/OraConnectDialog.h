#pragma once
// The Oracle components' user-interface side: the connect dialog component and its form, the
// SQL debug window, the busy cursors shown while statements run, and the main-window hook
// that keeps the Oracle layer's time format in step with the regional settings.
//
// The data-access layers reach all of it only through their process-wide slots, which
// OraConnectDialogInitialization fills. The program calls it once at start-up, after the
// libraries' own start-up has run (their slots start out empty), and
// OraConnectDialogFinalization before it ends.

#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TOraSession;

// The slot of the SQL arrow cursor in the screen's cursor table.
constexpr TCursor crSQLArrow = -30;
// How long the SQL-wait cursor stays after the last wait began when nobody stops it.
constexpr Cardinal SQLWaitCursorDelay = 30;

// The Oracle connect dialog: the tnsnames aliases as the server list, its own registry root,
// and a server history of its own for direct-mode sessions.
class TConnectDialog : public TCustomConnectDialog {
    QV_CLASS(TConnectDialog, TCustomConnectDialog)

    explicit TConnectDialog(TComponent* Owner);

    TClass GetServerEnumeratorClass() override;
    // Passes the session's direct mode (1043) and home (1042) to the enumerator, and an empty
    // alias-file folder (104) so that it looks where the client does.
    void ChangeServerEnumerator(TCRServerEnumerator* Enumerator) override;
    // TConnectForm.
    TClass DefDialogClass() override;
    String GetKeyPath() override { return u"\\SOFTWARE\\Duvazu\\RODO\\"; }
    // "NServer" for a direct-mode session, whose servers are host:port:SID texts, else "Server".
    String GetServerStoreName() override;

    // The connection as an Oracle session, or nil.
    TOraSession* Session() const;
    // Whether the server list comes from the alias file first (the inverse of the history switch).
    bool ReadAliases() const { return !UseServerHistory(); }
    void SetReadAliases(bool Value) { SetUseServerHistory(!Value); }
};

// The login form a connect dialog shows: user name, password and server, Connect and Cancel.
class TConnectForm : public TForm {
    QV_CLASS(TConnectForm, TForm)

    explicit TConnectForm(TComponent* Owner);

    TCustomConnectDialog* ConnectDialog() const { return FConnectDialog; }
    // Fills the form from the dialog: texts, server list, the connection's login, and the
    // retries left.
    void SetConnectDialog(TCustomConnectDialog* Value);
    bool Retry() const { return FRetry; }
    Integer RetryCount() const { return FRetries; }

    TPanel* Panel = nullptr;
    TLabel* lbUsername = nullptr;
    TLabel* lbPassword = nullptr;
    TLabel* lbServer = nullptr;
    TEdit* edUsername = nullptr;
    TEdit* edPassword = nullptr;
    TComboBox* edServer = nullptr;
    TButton* btConnect = nullptr;
    TButton* btCancel = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The Connect button: connects with the typed login. A data-access error counts down the
    // retries (the last one closes the form with cancel), moves the focus to the edit the
    // error points at and is raised again for the application's error handler.
    virtual void DoConnect();
    void DoShow() override;

private:
    void FocusAfterError(Integer ErrorCode);
    void FocusEdit(TWinControl* Control);

    TCustomConnectDialog* FConnectDialog = nullptr;
    bool FRetry = false;
    Integer FRetries = 0;
    TWinControl* FFocusOnShow = nullptr;
};

// The window that shows a statement and its parameters before it runs.
class TDebugForm : public TForm {
    QV_CLASS(TDebugForm, TForm)

    explicit TDebugForm(TComponent* Owner);

    TPanel* TopPanel = nullptr;
    TButton* btClose = nullptr;
    TLabel* lbBeforeExecution = nullptr;
    TPanel* LeftPanel = nullptr;
    TMemo* meSQL = nullptr;
};

// Where the debug window's place is kept between sessions.
inline constexpr const Char* DebugFormKeyPath = u"\\SOFTWARE\\Duvazu\\REZevivo\\Debug";

// Shows the debug window modally for Component's statement: caption from the monitor class,
// the SQL text, an empty line and the parameters as the monitor lists them. The place comes
// from the registry (a size that is not positive or a place off every screen gives the
// default: half the screen wide, centred) and is stored back when the window closes.
void ShowDebugForm(TClass MonitorClass, TComponent* Component, const String& SQL, const String& Note,
                   TParams* Params);

// The cursor slot's work (see TChangeCursorProc); on the main thread only.
void SetSQLCursor(Integer Cursor);
// Whether the SQL-wait cursor's restore timer runs.
bool SQLWaitTimerRunning();

// Shows the connect dialog's form modally; true when it ended with OK and, when the dialog
// needs the connection, the connection is connected.
bool ShowConnectForm(TCustomConnectDialog* Dialog);

void OraConnectDialogInitialization();
// Stops a pending wait cursor, removes the SQL arrow cursor and the main-window hook, and
// empties the slots filled at start-up.
void OraConnectDialogFinalization();
