#pragma once
// Connect dialog: asks the user for user name, password and server through the process-wide
// show slot that the user-interface layer fills. It keeps the last login and a history of
// servers in the current user's registry, and its label texts in eight languages. The driver's
// dialog supplies the server names of its own through an enumerator class.

#include "dataaccess/framework/CRAccess.h"
#include "dataaccess/framework/CRServerEnumerator.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/TypeInfo.h"

#include <functional>
#include <memory>

class TCustomDAConnection;
class TRegistry;
class TStrings;

class TCustomConnectDialog;

// Answers whether the user confirmed (and, with NeedConnect, the connection is connected).
using TShowConnectDialogFunc = std::function<bool(TCustomConnectDialog* Dialog)>;
extern TShowConnectDialogFunc ShowConnectDialog;

enum TLabelSet { lsCustom, lsEnglish, lsFrench, lsGerman, lsItalian, lsPolish, lsPortuguese, lsRussian, lsSpanish };
QV_ENUM_NAMES(TLabelSet, u"lsCustom", u"lsEnglish", u"lsFrench", u"lsGerman", u"lsItalian", u"lsPolish",
              u"lsPortuguese", u"lsRussian", u"lsSpanish")

// The connect dialog class a driver's connection offers for its login prompt; empty until
// the user-interface layer installs it.
using TConnectDialogClassProc = std::function<TClass()>;
extern TConnectDialogClassProc DefConnectDialogClassProc;

// The cursor slot: the SQL arrow (-30) while non-blocking statements run, the SQL-wait
// cursor (crSQLWait, -17), or 0 to go back. Empty until the user-interface layer installs it;
// it acts only while ChangeCursorEnabled is on (from start-up).
using TChangeCursorProc = std::function<void(Integer Cursor)>;
extern TChangeCursorProc ChangeCursorProc;
extern bool ChangeCursorEnabled;
// The cursor a non-blocking statement shows while it runs on its worker.
constexpr Integer NonBlockingCursor = -30;
// The cursor slot with Cursor, when a layer installed one.
void CallChangeCursorHook(Integer Cursor);

// The application titles that mark a design environment hosting the components: there the
// stored login does not replace a user name already given, and the password is kept.
inline constexpr const Char* ConnectDialogDesignTitles[] = {u"Quilvaro Designer", u"Quilvaro Workbench"};

class TCustomConnectDialog : public TComponent {
    QV_CLASS(TCustomConnectDialog, TComponent)

    explicit TCustomConnectDialog(TComponent* Owner);
    ~TCustomConnectDialog() override;

    // A driver's enumerator class; "Must be overrided" (assertion) here.
    virtual TClass GetServerEnumeratorClass();
    // Frees the old enumerator when Enumerator differs and keeps Enumerator. A driver also
    // passes its session's settings to the enumerator here: it is called before every listing.
    virtual void ChangeServerEnumerator(TCRServerEnumerator* Enumerator);
    virtual void WriteLabelSet(TLabelSet Value);
    // The driver's form class; none here.
    virtual TClass DefDialogClass() { return nullptr; }
    // The registry root of the driver's dialog, ending in "\"; empty here.
    virtual String GetKeyPath() { return String(); }
    virtual String GetServerStoreName() { return u"Server"; }
    virtual String GetServerListKeyPath() { return GetKeyPath() + u"Connect"; }
    // Puts the connection's server first in the history, followed by the other entries.
    virtual void SaveServerListToRegistry();
    // The history, most recent first; List is left alone when no history key exists.
    virtual void LoadServerListFromRegistry(TStrings* List);
    virtual void SaveInfoToRegistry(TRegistry* Registry);
    virtual void LoadInfoFromRegistry(TRegistry* Registry);
    // Shows the dialog; false without the show slot. A refusal puts the connection's user
    // name, password and server back. EDatabaseError "Connection is not defined" without a
    // connection.
    virtual bool Execute();
    // The driver's servers, or the history when it is in use or the driver knows none.
    virtual void GetServerList(TStrings* List);

    TCustomDAConnection* Connection() const { return FConnection; }
    Word Retries() const { return FRetries; }
    void SetRetries(Word Value) { FRetries = Value; }
    const String& DialogClass() const { return FDialogClass; }
    void SetDialogClass(const String& Value) { FDialogClass = Value; }
    bool SavePassword() const { return FSavePassword; }
    void SetSavePassword(bool Value) { FSavePassword = Value; }
    bool StoreLogInfo() const { return FStoreLogInfo; }
    void SetStoreLogInfo(bool Value) { FStoreLogInfo = Value; }
    bool UseServerHistory() const { return FUseServerHistory; }
    void SetUseServerHistory(bool Value) { FUseServerHistory = Value; }
    bool NeedConnect() const { return FNeedConnect; }
    void SetNeedConnect(bool Value) { FNeedConnect = Value; }
    TLabelSet LabelSet() const { return FLabelSet; }
    void SetLabelSet(TLabelSet Value) { WriteLabelSet(Value); }
    // Setting a text other than the one shown (outside loading) makes the set lsCustom.
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { SetLabelText(FCaption, Value); }
    const String& UsernameLabel() const { return FUsernameLabel; }
    void SetUsernameLabel(const String& Value) { SetLabelText(FUsernameLabel, Value); }
    const String& PasswordLabel() const { return FPasswordLabel; }
    void SetPasswordLabel(const String& Value) { SetLabelText(FPasswordLabel, Value); }
    const String& ServerLabel() const { return FServerLabel; }
    void SetServerLabel(const String& Value) { SetLabelText(FServerLabel, Value); }
    const String& ConnectButton() const { return FConnectButton; }
    void SetConnectButton(const String& Value) { SetLabelText(FConnectButton, Value); }
    const String& CancelButton() const { return FCancelButton; }
    void SetCancelButton(const String& Value) { SetLabelText(FCancelButton, Value); }
    // The enumerator of the last listing, or null.
    TCRServerEnumerator* ServerEnumerator() const { return FServerEnumerator.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The login key: key path + "Connect\" + the application's title.
    String GetLoginKeyPath();

private:
    friend class TCustomDAConnection;
    friend class TREZevivoUtils;
    // The connection's side of the link (free-notified).
    void SetConnection(TCustomDAConnection* Value);
    void SetLabelText(String& Field, const String& Value);
    void LoadLabelSet(TLabelSet Value);
    bool IsDesignEnvironment();

    TCustomDAConnection* FConnection = nullptr;
    Word FRetries = 3;
    String FDialogClass;
    bool FSavePassword = false;
    bool FStoreLogInfo = true;
    bool FUseServerHistory = true;
    bool FNeedConnect = true;
    TLabelSet FLabelSet = lsCustom;
    String FCaption, FUsernameLabel, FPasswordLabel, FServerLabel, FConnectButton, FCancelButton;
    bool FLoadingLabels = false;
    std::unique_ptr<TCRServerEnumerator, TFreeDeleter> FServerEnumerator;
};
