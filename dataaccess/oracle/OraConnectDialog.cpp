// The Oracle connect dialog component, its login form and the slot that shows the form.
#include "dataaccess/oracle/OraConnectDialog.h"

#include "dataaccess/framework/CRServerEnumerator.h"
#include "dataaccess/framework/REZevivo.h"
#include "dataaccess/framework/REZevivoConnectDialog.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "dataaccess/oracle/OraServerEnumerator.h"
#include "dataaccess/oracle/OraSession.h"
#include "platform/rtl/TypeInfo.h"

#include <memory>

namespace {

// The Oracle errors after which the user most likely has to retype something.
constexpr Integer OraNullPasswordError = 1005;
constexpr Integer OraInvalidLogonError = 1017;
// Errors 12154 and 12203 concern the server name, so FocusAfterError sends the focus to the server
// box for both.
constexpr Integer OraAliasNotResolvedError = 12154;
constexpr Integer OraUnableToConnectError = 12203;

// The lambda runs once during static initialisation, and the constant exists only to trigger it;
// the dialog's constructor mentions it so that it counts as used.
const bool ConnectDialogPublished = [] {
    PublishProperties(
        TConnectDialog::StaticClass(),
        {PublishedProperty(u"ReadAliases", &TConnectDialog::ReadAliases, &TConnectDialog::SetReadAliases).Default(false),
         PublishedProperty(u"Retries", &TCustomConnectDialog::Retries, &TCustomConnectDialog::SetRetries).Default(3),
         PublishedProperty(u"SavePassword", &TCustomConnectDialog::SavePassword, &TCustomConnectDialog::SetSavePassword)
             .Default(false),
         PublishedProperty(u"StoreLogInfo", &TCustomConnectDialog::StoreLogInfo, &TCustomConnectDialog::SetStoreLogInfo)
             .Default(true),
         PublishedProperty(u"DialogClass", &TCustomConnectDialog::DialogClass, &TCustomConnectDialog::SetDialogClass),
         PublishedProperty(u"Caption", &TCustomConnectDialog::Caption, &TCustomConnectDialog::SetCaption),
         PublishedProperty(u"UsernameLabel", &TCustomConnectDialog::UsernameLabel,
                           &TCustomConnectDialog::SetUsernameLabel),
         PublishedProperty(u"PasswordLabel", &TCustomConnectDialog::PasswordLabel,
                           &TCustomConnectDialog::SetPasswordLabel),
         PublishedProperty(u"ServerLabel", &TCustomConnectDialog::ServerLabel, &TCustomConnectDialog::SetServerLabel),
         PublishedProperty(u"ConnectButton", &TCustomConnectDialog::ConnectButton,
                           &TCustomConnectDialog::SetConnectButton),
         PublishedProperty(u"CancelButton", &TCustomConnectDialog::CancelButton, &TCustomConnectDialog::SetCancelButton),
         PublishedProperty(u"LabelSet", &TCustomConnectDialog::LabelSet, &TCustomConnectDialog::SetLabelSet)
             .Default(lsEnglish)});
    // ShowConnectForm looks this property up by name to hand the dialog to the form.
    PublishProperties(TConnectForm::StaticClass(), {PublishedProperty(u"ConnectDialog", &TConnectForm::ConnectDialog,
                                                                      &TConnectForm::SetConnectDialog)});
    return true;
}();

TLabel* ConnectFormLabel(TWinControl* Parent, Integer Top, const Char* Caption) {
    auto* label = new TLabel(Parent->Owner());
    label->SetParent(Parent);
    label->SetAutoSize(false);
    label->SetBounds(12, Top, 73, 13);
    label->SetCaption(Caption);
    return label;
}

TEdit* ConnectFormEdit(TWinControl* Parent, Integer Top, Integer TabOrder) {
    auto* edit = new TEdit(Parent->Owner());
    edit->SetParent(Parent);
    edit->SetBounds(92, Top, 167, 21);
    edit->SetMaxLength(32767);
    edit->SetTabOrder(TabOrder);
    return edit;
}

TButton* ConnectFormButton(TCustomForm* Form, Integer Left, const Char* Caption, Integer TabOrder) {
    auto* button = new TButton(Form);
    button->SetParent(Form);
    // The panel ends at 8 + 117 = 125, so a top of 139 puts the buttons below it, within the
    // client height of 175.
    button->SetBounds(Left, 139, 75, 25);
    button->SetCaption(Caption);
    button->SetTabOrder(TabOrder);
    return button;
}

}  // namespace

// --- TConnectDialog ------------------------------------------------------------------------------

TConnectDialog::TConnectDialog(TComponent* Owner) : TCustomConnectDialog(Owner) { (void)ConnectDialogPublished; }

TClass TConnectDialog::GetServerEnumeratorClass() { return TOraServerEnumerator::StaticClass(); }

void TConnectDialog::ChangeServerEnumerator(TCRServerEnumerator* Enumerator) {
    TCustomConnectDialog::ChangeServerEnumerator(Enumerator);
    if (!Enumerator) return;
    TOraSession* session = Session();
    // Without an Oracle session the values are reset rather than skipped, so an enumerator does
    // not keep settings from an earlier session.
    Enumerator->SetProp(prDirect, session ? session->Options()->Direct() : false);
    Enumerator->SetProp(prHomeName, session ? session->HomeName() : String());
    Enumerator->SetProp(prTNSPath, String());
}

TClass TConnectDialog::DefDialogClass() { return TConnectForm::StaticClass(); }

// Direct mode uses a different store name, so the two kinds of server text are kept apart.
String TConnectDialog::GetServerStoreName() {
    TOraSession* session = Session();
    return session && session->Options()->Direct() ? u"NServer" : u"Server";
}

// Null when there is no connection or it is of another class, so callers test the result.
TOraSession* TConnectDialog::Session() const { return dynamic_cast<TOraSession*>(Connection()); }

// --- TConnectForm --------------------------------------------------------------------------------

TConnectForm::TConnectForm(TComponent* Owner) : TForm(Owner) {
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    SetPosition(poScreenCenter);
    SetCaption(u"Connect");
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);
    SetClientWidth(291);
    SetClientHeight(175);

    Panel = new TPanel(this);
    Panel->SetParent(this);
    Panel->SetBounds(8, 8, 275, 117);
    Panel->SetBevelOuter(bvRaised);
    Panel->SetBevelInner(bvLowered);
    Panel->SetCaption(String());
    Panel->SetTabOrder(0);
    // Labels sit 4 pixels below the top of their edits (20 against 16) to line up with the text.
    // The captions are replaced once SetConnectDialog attaches a dialog.
    lbUsername = ConnectFormLabel(Panel, 20, u"Username");
    lbPassword = ConnectFormLabel(Panel, 52, u"Password");
    lbServer = ConnectFormLabel(Panel, 84, u"Server");
    edUsername = ConnectFormEdit(Panel, 16, 0);
    edPassword = ConnectFormEdit(Panel, 48, 1);
    edPassword->SetPasswordChar(u'*');
    edServer = new TComboBox(this);
    edServer->SetParent(Panel);
    edServer->SetBounds(92, 80, 167, 21);
    edServer->SetDropDownCount(10);
    edServer->SetTabOrder(2);

    btConnect = ConnectFormButton(this, 60, u"Connect", 1);
    btConnect->SetDefault(true);
    // The click itself sets no modal result; DoConnect does so on success or when the retries run
    // out, so until then the form stays open for another try.
    btConnect->SetOnClick([this](TObject*) { DoConnect(); });
    btCancel = ConnectFormButton(this, 156, u"Cancel", 2);
    btCancel->SetCancel(true);
    btCancel->SetModalResult(mrCancel);
}

void TConnectForm::DoShow() {
    // A form that is not showing yet cannot take a focus: the edit chosen then gets it now.
    if (FFocusOnShow && FFocusOnShow->CanFocus()) SetActiveControl(FFocusOnShow);
    // Cleared so that a later show does not repeat an old choice.
    FFocusOnShow = nullptr;
    TForm::DoShow();
}

void TConnectForm::FocusEdit(TWinControl* Control) {
    if (Control->CanFocus()) {
        SetActiveControl(Control);
        Control->SetFocus();
    } else {
        FFocusOnShow = Control;
    }
}

// Drops the pointer when the dialog is destroyed before the form; SetConnectDialog asks for this
// notice with FreeNotification.
void TConnectForm::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FConnectDialog) FConnectDialog = nullptr;
    TForm::Notification(AComponent, Operation);
}

void TConnectForm::SetConnectDialog(TCustomConnectDialog* Value) {
    // The old dialog is let go first; a null Value is accepted and just unlinks.
    if (FConnectDialog) FConnectDialog->RemoveFreeNotification(this);
    FConnectDialog = Value;
    if (!FConnectDialog) return;
    FConnectDialog->FreeNotification(this);
    FRetry = false;
    FRetries = FConnectDialog->Retries();
    SetCaption(FConnectDialog->Caption());
    lbUsername->SetCaption(FConnectDialog->UsernameLabel());
    lbPassword->SetCaption(FConnectDialog->PasswordLabel());
    lbServer->SetCaption(FConnectDialog->ServerLabel());
    btConnect->SetCaption(FConnectDialog->ConnectButton());
    btCancel->SetCaption(FConnectDialog->CancelButton());
    FConnectDialog->GetServerList(edServer->Items());
    TCustomDAConnection* connection = FConnectDialog->Connection();
    if (!connection) return;
    edUsername->SetText(connection->Username());
    edPassword->SetText(connection->Password());
    edServer->SetText(connection->Server());
    // With a user name but no password, the password is what is left to type. If the form is not
    // showing yet, FocusEdit only remembers the edit for DoShow.
    if (!connection->Username().empty() && connection->Password().empty()) FocusEdit(edPassword);
}

void TConnectForm::DoConnect() {
    if (!FConnectDialog || !FConnectDialog->Connection()) return;
    TCustomDAConnection* connection = FConnectDialog->Connection();
    // The connection is closed before its login data is changed, and PerformConnect below opens it
    // with the new values.
    connection->Disconnect();
    connection->SetPassword(edPassword->Text());
    connection->SetServer(edServer->Text());
    connection->SetUsername(edUsername->Text());
    try {
        // FRetry is false for the first attempt and true after a failure.
        connection->PerformConnect(FRetry);
        SetModalResult(mrOk);
    } catch (EDAError& E) {
        // With Retries at 3, failures leave 2, 1 and 0, and the third closes the form as
        // cancelled. Only an EDAError counts; other exceptions pass through without using up an
        // attempt.
        --FRetries;
        FRetry = true;
        if (FRetries <= 0) SetModalResult(mrCancel);
        FocusAfterError(E.ErrorCode());
        // Rethrown so that the error is not hidden; the count, the modal result and the focus are
        // already settled by then.
        throw;
    }
}

void TConnectForm::FocusAfterError(Integer ErrorCode) {
    switch (ErrorCode) {
        case OraInvalidLogonError:
            // Pressing Enter in the user name leaves the focus there, and it is then not moved;
            // otherwise the password is taken as the likelier mistake.
            if (!edUsername->Focused()) FocusEdit(edPassword);
            break;
        case OraNullPasswordError: FocusEdit(edPassword); break;
        case OraAliasNotResolvedError:
        case OraUnableToConnectError: FocusEdit(edServer); break;
        default: break;
    }
}

// --- Showing the form ----------------------------------------------------------------------------

bool ShowConnectForm(TCustomConnectDialog* Dialog) {
    const bool designing = Dialog->ComponentState().Contains(csDesigning);
    // A custom class is looked up only at run time; at design time the default form is used even
    // if DialogClass is set.
    TClass formClass =
        Dialog->DialogClass().empty() || designing ? Dialog->DefDialogClass() : FindClass(Dialog->DialogClass());
    if (!formClass) return false;
    // Created without an owner, so the unique_ptr alone frees it, on the early return as well.
    std::unique_ptr<TCustomForm, TFreeDeleter> form(formClass->Create<TCustomForm>(nullptr));
    // For TConnectForm, setting the property runs SetConnectDialog, which fills the form. A custom
    // form that does not publish it is still shown, but without the dialog.
    if (IsPublishedProp(form.get(), u"ConnectDialog")) SetObjectProp(form.get(), u"ConnectDialog", Dialog);
    if (form->ShowModal() != mrOk) return false;
    // An mrOk is not enough when the dialog needs a connection: a custom form may close with it
    // without having connected.
    return !Dialog->NeedConnect() || (Dialog->Connection() && Dialog->Connection()->Connected());
}
