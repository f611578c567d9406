// The connect dialog base: label sets, the stored login and server history, and Execute.
#include "dataaccess/framework/REZevivoConnectDialog.h"

#include "dataaccess/core/MemData.h"
#include "dataaccess/framework/REZevivoConnection.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <iterator>

// Runs the login prompt for a connection and keeps what it remembers between runs in the registry.
// Execute fills the connection from the stored login, hands the dialog to the ShowConnectDialog
// slot, and then either puts the old credentials back or writes the accepted login and server
// history. The history is a run of numbered values, which GetServerList offers in place of, or as
// a fallback for, the names from an enumerator. The label texts come from one table, addressed by
// a base number per language plus a position.
TShowConnectDialogFunc ShowConnectDialog;
TConnectDialogClassProc DefConnectDialogClassProc;
TChangeCursorProc ChangeCursorProc;
bool ChangeCursorEnabled = true;

// Calling an empty std::function throws, so the slot is tested first and the call does nothing
// until a hook is installed.
void CallChangeCursorHook(Integer Cursor) {
    if (ChangeCursorProc) ChangeCursorProc(Cursor);
}

namespace {

// The program's string table of the six label texts per language: caption, user name,
// password, server, connect button, cancel button at the language's base number + 0..5.
const TResStringRec ConnectDialogLabelStrings[] = {
    {0, u"Соединение"}, {1, u"Имя"}, {2, u"Пароль"}, {3, u"Сервер"}, {4, u"Соединить"}, {5, u"Отмена"},
    {100, u"Connect"}, {101, u"User Name"}, {102, u"Password"}, {103, u"Server"}, {104, u"Connect"},
    {105, u"Cancel"},
    {200, u"Ouverture de session"}, {201, u"Nom utilisateur"}, {202, u"Mot de passe"}, {203, u"Serveur"},
    {204, u"Ok"}, {205, u"Annuler"},
    {300, u"Anmeldung"}, {301, u"Benutzername"}, {302, u"Kennwort"}, {303, u"Host-Zeichenfolge"}, {304, u"Ok"},
    {305, u"Abbrechen"},
    {400, u"Connessione"}, {401, u"Nome Utente"}, {402, u"Parola d'ordine"}, {403, u"Stringa Conn.Host"},
    {404, u"Ok"}, {405, u"Elimina"},
    {500, u"Rejestracja"}, {501, u"Użytkownik"}, {502, u"Hasło"}, {503, u"Opis hosta"}, {504, u"Ok"},
    {505, u"Anuluj"},
    {600, u"Iniciar Sessão"}, {601, u"Nome do Usuário"}, {602, u"Senha"}, {603, u"Servidor"}, {604, u"Ok"},
    {605, u"Cancelar"},
    {700, u"Conectar"}, {701, u"Usuario"}, {702, u"Clave"}, {703, u"Cadena Conexión"}, {704, u"Ok"},
    {705, u"Cancelar"},
};

// The texts are read into a buffer of 50 characters, the last one for the terminator.
constexpr std::size_t ConnectDialogLabelBufferChars = 50;

// The answer for "no texts" is -1 because 0 is a real base, the Russian one. For lsGerman the base
// is 300, so the server label is number 303.
Integer ConnectDialogLabelBase(TLabelSet Set) {
    switch (Set) {
        case lsEnglish: return 100;
        case lsFrench: return 200;
        case lsGerman: return 300;
        case lsItalian: return 400;
        case lsPolish: return 500;
        case lsPortuguese: return 600;
        case lsRussian: return 0;
        case lsSpanish: return 700;
        default: return -1;
    }
}

// Searches by identifier, so the order of the table rows does not matter. A number that is not in
// the table gives an empty text, and a text of 50 or more characters is cut to 49.
String LoadConnectDialogLabel(Integer Number) {
    auto found = std::find_if(std::begin(ConnectDialogLabelStrings), std::end(ConnectDialogLabelStrings),
                              [Number](const TResStringRec& r) { return r.Identifier == Number; });
    if (found == std::end(ConnectDialogLabelStrings)) return String();
    String text = LoadResString(&*found);
    if (text.size() >= ConnectDialogLabelBufferChars) text.resize(ConnectDialogLabelBufferChars - 1);
    return text;
}

// Older releases kept the dialog's keys under the former company name.
bool OpenConnectDialogKeyReadOnly(TRegistry& Registry, const String& Key) {
    if (Registry.OpenKeyReadOnly(Key)) return true;
    // A key path without the replaced name comes back unchanged; the comparison below then avoids
    // trying the same key twice.
    const String former = StringReplace(Key, u"Duvazu", u"Lotrama", {rfReplaceAll, rfIgnoreCase});
    return former != Key && Registry.OpenKeyReadOnly(former);
}

// With the store name "Server" the values are called "Server 1", "Server 2" and so on. The login's
// own server value carries the store name without a number.
String ConnectDialogHistoryValue(const String& StoreName, Integer N) { return StoreName + u" " + IntToStr(N); }

}  // namespace

// LoadLabelSet is called directly because WriteLabelSet is virtual, and a virtual call from a
// constructor does not reach a derived class's override.
TCustomConnectDialog::TCustomConnectDialog(TComponent* Owner) : TComponent(Owner) { LoadLabelSet(lsEnglish); }

TCustomConnectDialog::~TCustomConnectDialog() = default;

// The pointer does not own the connection. The free notification moves with it, so that
// Notification can clear the pointer when the connection is destroyed first.
void TCustomConnectDialog::SetConnection(TCustomDAConnection* Value) {
    if (Value == FConnection) return;
    if (FConnection) FConnection->RemoveFreeNotification(this);
    FConnection = Value;
    if (FConnection) FConnection->FreeNotification(this);
}

void TCustomConnectDialog::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent == FConnection) FConnection = nullptr;
    TComponent::Notification(AComponent, Operation);
}

TClass TCustomConnectDialog::GetServerEnumeratorClass() {
    Assert(false, u"Must be overrided");
    return nullptr;
}

void TCustomConnectDialog::ChangeServerEnumerator(TCRServerEnumerator* Enumerator) {
    // The comparison is needed for ownership: resetting a unique_ptr to the pointer it already
    // holds would delete the object and keep a dangling pointer.
    if (Enumerator != FServerEnumerator.get()) FServerEnumerator.reset(Enumerator);
}

// --- Labels --------------------------------------------------------------------------------------

void TCustomConnectDialog::WriteLabelSet(TLabelSet Value) {
    if (Value == FLabelSet) return;
    LoadLabelSet(Value);
}

void TCustomConnectDialog::LoadLabelSet(TLabelSet Value) {
    FLabelSet = Value;
    const Integer base = ConnectDialogLabelBase(Value);
    // lsCustom has no texts of its own, so choosing it changes only the set and leaves the six
    // labels as they are.
    if (base < 0) return;
    FLoadingLabels = true;
    auto done = Finally([this] { FLoadingLabels = false; });
    // The order here must match the table's order of texts, since the position in this array is
    // added to the base number: for French, the password label at position 2 gets number 202.
    String* texts[] = {&FCaption, &FUsernameLabel, &FPasswordLabel, &FServerLabel, &FConnectButton, &FCancelButton};
    for (Integer place = 0; place < 6; ++place) *texts[place] = LoadConnectDialogLabel(base + place);
}

// Writing the text already shown returns early and keeps the language set. While the component is
// loading, a streamed text is stored without turning the set into lsCustom.
void TCustomConnectDialog::SetLabelText(String& Field, const String& Value) {
    if (Value == Field) return;
    Field = Value;
    if (!FLoadingLabels && !ComponentState().Contains(csLoading)) FLabelSet = lsCustom;
}

// --- Registry ------------------------------------------------------------------------------------

String TCustomConnectDialog::GetLoginKeyPath() { return GetKeyPath() + u"Connect\\" + GetApplicationTitle(); }

void TCustomConnectDialog::LoadServerListFromRegistry(TStrings* List) {
    TRegistry registry(KEY_READ);
    if (!OpenConnectDialogKeyReadOnly(registry, GetServerListKeyPath())) return;
    const String store = GetServerStoreName();
    List->BeginUpdate();
    ThenClosing(
        [&] {
            // The list is cleared only once a key was opened, so an existing key without entries
            // empties it. Reading stops at the first missing number: with values 1, 2 and 4
            // present, only 1 and 2 are listed.
            List->Clear();
            for (Integer n = 1; registry.ValueExists(ConnectDialogHistoryValue(store, n)); ++n)
                List->Add(registry.ReadString(ConnectDialogHistoryValue(store, n)));
        },
        [List] { List->EndUpdate(); });
}

// Rewrites the history with the current server as number 1. With A, B, C stored and B current, the
// values become B, A, C and number 4 is deleted; with D current they become D, A, B, C.
void TCustomConnectDialog::SaveServerListToRegistry() {
    if (!FConnection || FConnection->Server().empty()) return;
    const String current = FConnection->Server();
    TStringList old;
    // The old entries must be read before the first write, which overwrites number 1. They may
    // come from the key under the former name, while the writes below go to the current key.
    LoadServerListFromRegistry(&old);
    TRegistry registry;
    if (!registry.OpenKey(GetServerListKeyPath(), true)) return;
    const String store = GetServerStoreName();
    Integer n = 1;
    registry.WriteString(ConnectDialogHistoryValue(store, n++), current);
    for (Integer i = 0; i < old.Count(); ++i)
        if (!SameText(old.Strings(i), current)) registry.WriteString(ConnectDialogHistoryValue(store, n++), old.Strings(i));
    // A history that held the current server more than once is now shorter: the entry behind
    // it must not come back as part of the list.
    registry.DeleteValue(ConnectDialogHistoryValue(store, n));
}

// Needs a connection, which Execute checks before calling. The password is not among the values
// written.
void TCustomConnectDialog::SaveInfoToRegistry(TRegistry* Registry) {
    Registry->WriteString(u"Username", FConnection->Username());
    Registry->WriteString(GetServerStoreName(), FConnection->Server());
}

// A value that is missing leaves the connection's own setting alone. Setting a different user name
// also disconnects the connection.
void TCustomConnectDialog::LoadInfoFromRegistry(TRegistry* Registry) {
    if (Registry->ValueExists(u"Username")) FConnection->SetUsername(Registry->ReadString(u"Username"));
    const String store = GetServerStoreName();
    if (Registry->ValueExists(store)) FConnection->SetServer(Registry->ReadString(store));
}

// --- Execute and the server list -----------------------------------------------------------------

bool TCustomConnectDialog::IsDesignEnvironment() {
    const String title = GetApplicationTitle();
    // Titles are compared by prefix and with case, so "Quilvaro Designer 2" counts as a design
    // environment too.
    return std::any_of(std::begin(ConnectDialogDesignTitles), std::end(ConnectDialogDesignTitles),
                       [&](const Char* prefix) { return title.starts_with(prefix); });
}

bool TCustomConnectDialog::Execute() {
    if (!FConnection) DatabaseError(u"Connection is not defined");
    // The credentials are copied before the stored login can overwrite them; the closing step
    // below restores from these copies.
    const String username = FConnection->Username();
    const String password = FConnection->Password();
    const String server = FConnection->Server();
    bool confirmed = false;
    // Whatever happens in the dialog, a refusal leaves the credentials as they were.
    ThenClosing(
        [&] {
            if (FStoreLogInfo) {
                // Outside a design environment the password is cleared unless FSavePassword is on.
                // Otherwise it is cleared only when loading the stored login changed the user
                // name, ignoring case, because it was given for the earlier user.
                const bool design = IsDesignEnvironment();
                TRegistry registry(KEY_READ);
                if (OpenConnectDialogKeyReadOnly(registry, GetLoginKeyPath()) &&
                    (!design || FConnection->Username().empty()))
                    LoadInfoFromRegistry(&registry);
                if (!FSavePassword && !design)
                    FConnection->SetPassword(String());
                else if (!SameText(FConnection->Username(), username))
                    FConnection->SetPassword(String());
            }
            confirmed = ShowConnectDialog ? ShowConnectDialog(this) : false;
        },
        [&] {
            // The connection can be destroyed while the dialog is open; Notification has then
            // cleared the pointer and there is nothing to restore.
            if (confirmed || !FConnection) return;
            FConnection->SetUsername(username);
            FConnection->SetPassword(password);
            FConnection->SetServer(server);
        });
    // Both registry writes wait for the confirmation, so a refused login leaves the stored one and
    // the history unchanged. A login key that cannot be opened does not alter the result.
    if (confirmed && FStoreLogInfo && FConnection) {
        SaveServerListToRegistry();
        TRegistry registry;
        if (registry.OpenKey(GetLoginKeyPath(), true)) SaveInfoToRegistry(&registry);
    }
    return confirmed;
}

void TCustomConnectDialog::GetServerList(TStrings* List) {
    // With the history in use the enumerator class is not even asked for, so a dialog without an
    // enumerator of its own does not meet the base method's assertion.
    TClass enumeratorClass = FUseServerHistory ? nullptr : GetServerEnumeratorClass();
    if (enumeratorClass) {
        std::unique_ptr<TCRServerEnumerator, TFreeDeleter> created;
        // An enumerator of the right class is reused; a new one is made only for the first listing
        // or after the class changed.
        if (!FServerEnumerator || FServerEnumerator->ClassType() != enumeratorClass)
            created.reset(enumeratorClass->Create<TCRServerEnumerator>());
        TCRServerEnumerator* enumerator = created ? created.get() : FServerEnumerator.get();
        ChangeServerEnumerator(enumerator);
        // Once the member holds the new enumerator, the local owner must let go of it, or it would
        // be deleted twice. If the member did not take it, the local owner still frees it after
        // the listing.
        if (FServerEnumerator.get() == created.get()) (void)created.release();
        enumerator->GetServerList(List);
    }
    if (FUseServerHistory || List->Count() == 0) LoadServerListFromRegistry(List);
}
