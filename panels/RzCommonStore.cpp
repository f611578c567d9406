// The settings store, the frame controller, the obsolete-property readers and the list of
// blinking controls.

#include "panels/RzCommon.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Modules.h"

#include <algorithm>

// ---- Settings store

REGSAM RegAccessMask(TRzRegAccess Access) {
    // The table is indexed by the ordinal of TRzRegAccessKey, so its entries must stay in the
    // order of that enumeration. A new key needs a mask in the same position.
    static const REGSAM masks[] = {KEY_QUERY_VALUE, KEY_SET_VALUE, KEY_CREATE_SUB_KEY, KEY_ENUMERATE_SUB_KEYS,
                                   KEY_NOTIFY,      KEY_CREATE_LINK, KEY_READ,         KEY_WRITE,
                                   KEY_EXECUTE,     KEY_ALL_ACCESS};
    REGSAM r = 0;
    // The masks of the set's members are combined with OR. keyQueryValue and keySetValue together
    // give KEY_QUERY_VALUE | KEY_SET_VALUE, and an empty set gives 0.
    for (int i = 0; i <= keyAllAccess; ++i)
        if (Access.Contains(TRzRegAccessKey(i))) r |= masks[i];
    return r;
}

String GetSpecialFolderPath(TRzSpecialFolder Folder) {
    // Shell folder numbers (CSIDL values) in the order of TRzSpecialFolder: 26 is the roaming
    // application data folder, 28 the local one, 5 the user's documents and 35 the application
    // data common to all users. The 0 only fills the place of sfNone, which the next line turns
    // away before the table is used.
    static const int csidl[] = {0, 26, 28, 5, 35};
    if (Folder <= sfNone || Folder > sfProgramData) return u"";
    if (!IsWindowsVersionAtLeast(4)) return u"";
    HMODULE lib = LoadLibrary(u"Shell32");
    if (!lib) return u"";
    // From here on each return gives the library back, including the early ones below.
    auto release = Finally([&] { FreeLibrary(lib); });
    using TGetPath = BOOL (*)(HWND, Char*, int, BOOL);
    // The function is looked up at run time, so a shell without it yields "" instead of a failure
    // to start. The W form is taken because the buffer holds 16-bit characters.
    auto fn = reinterpret_cast<TGetPath>(GetProcAddress(lib, "SHGetSpecialFolderPathW"));
    if (!fn) return u"";
    Char buffer[261] = {};  // the shell's path limit and its terminator
    // The last argument, FALSE, asks the shell not to create the folder if it is missing. Store
    // makes the directories itself.
    if (!fn(nullptr, buffer, csidl[Folder], FALSE)) return u"";
    String path(buffer);
    return path.empty() ? path : IncludeTrailingPathDelimiter(path);
}

namespace {
Cardinal EncodingCodePage(TRzIniFileEncoding Encoding) {
    switch (Encoding) {
    case feUTF8: return CP_UTF8;
    case feUnicode: return CP_UTF16LE;
    // feDefault, like a value outside the enumeration, means the system's ANSI code page.
    default: return CP_ACP;
    }
}
}  // namespace

TRzRegIniFile::TRzRegIniFile(TComponent* AOwner) : TComponent(AOwner) {}
TRzRegIniFile::~TRzRegIniFile() = default;

// This setter and the five after it only mark the store as out of date; nothing is opened or
// closed until the next read or write calls Store. Setting several properties in a row therefore
// costs one reopening, and setting an equal value keeps the open store.
void TRzRegIniFile::SetPath(const String& Value) {
    if (path_ == Value) return;
    path_ = Value;
    refreshStorage_ = true;
}
void TRzRegIniFile::SetPathType(TRzPathType Value) {
    if (pathType_ == Value) return;
    pathType_ = Value;
    refreshStorage_ = true;
}
void TRzRegIniFile::SetRegKey(TRzRegKey Value) {
    if (regKey_ == Value) return;
    regKey_ = Value;
    refreshStorage_ = true;
}
void TRzRegIniFile::SetRegAccess(TRzRegAccess Value) {
    if (regAccess_ == Value) return;
    regAccess_ = Value;
    refreshStorage_ = true;
}
void TRzRegIniFile::SetSpecialFolder(TRzSpecialFolder Value) {
    if (specialFolder_ == Value) return;
    specialFolder_ = Value;
    refreshStorage_ = true;
}
void TRzRegIniFile::SetFileEncoding(TRzIniFileEncoding Value) {
    if (fileEncoding_ == Value) return;
    fileEncoding_ = Value;
    refreshStorage_ = true;
}

// Every public read and write goes through here. It returns the open backend while nothing has
// changed, and otherwise works out the full path, opens the backend that PathType names and
// remembers the result. The object keeps ownership of the pointer, which stays valid only until a
// property changes and Store runs again.
TCustomIniFile* TRzRegIniFile::Store() {
    if (!refreshStorage_) {
        if (ini_) return ini_.get();
        if (reg_) return reg_.get();
    }
    // Dropping both first keeps the rule that at most one of ini_ and reg_ is set, which the early
    // returns above and the final return rely on.
    ini_.reset();
    reg_.reset();
    String p = path_;
    if (pathType_ == ptIniFile) {
        if (specialFolder_ != sfNone) {
            String f = GetSpecialFolderPath(specialFolder_);
            // If the shell cannot name the folder, p keeps the plain path and the rules below
            // place the file as if no special folder had been chosen.
            if (!f.empty()) {
                // The directory part of the path becomes a subfolder of the special folder. With a
                // path of "Acme\app.cfg" and a special folder of "D:\Data\", f becomes
                // "D:\Data\Acme\" and the file is "D:\Data\Acme\app.ini". An empty path takes the
                // program's own name for the file.
                f = IncludeTrailingPathDelimiter(f + ExtractFilePath(path_));
                // The directories are made now because the file is only written later, by Flush,
                // and needs a place to go.
                ForceDirectories(f);
                p = f + ChangeFileExt(ExtractFileName(path_.empty() ? ParamStr(0) : path_), u".ini");
            }
        }
        // A bare file name is placed beside the program and its extension replaced, so
        // "settings.dat" becomes "settings.ini" in the program's folder. An empty path gives the
        // program's own file name with .ini, and a path that has a directory is used as it stands.
        if (!p.empty() && ExtractFilePath(p).empty())
            p = ExtractFilePath(ParamStr(0)) + ChangeFileExt(p, u".ini");
        else if (p.empty())
            p = ChangeFileExt(ParamStr(0), u".ini");
        ini_ = std::make_unique<TMemIniFile>(p, EncodingCodePage(fileEncoding_));
    } else {
        if (p.empty()) {
            // Without a path the key is named after the application's title, or after the program
            // file without its extension when there is no application object or its title is
            // empty.
            String title = Application ? Application->Title() : String();
            if (title.empty()) title = ChangeFileExt(ExtractFileName(ParamStr(0)), u"");
            p = u"\\Software\\Temp\\" + title;
        }
        reg_ = std::make_unique<TRegistryIniFile>(p, RegAccessMask(regAccess_));
        TRegIniFile& r = reg_->RegIniFile();
        // The predefined root keys are numbered from 0x80000000 in the order of TRzRegKey, so
        // hkeyLocalMachine, ordinal 2, gives 0x80000002. Reordering that enumeration would open
        // the wrong root. The root is set before OpenKey because the path is looked up beneath it.
        r.SetRootKey(HKEY(0x80000000u + Cardinal(regKey_)));
        r.OpenKey(p, true);
    }
    // The resolved path replaces the one that was set, so Path() reports the real location after
    // the first access. ReadRegistrySectionInto also depends on this when it builds its key.
    path_ = p;
    // Cleared only once the backend is open: if opening throws, the mark stays and the next access
    // tries again.
    refreshStorage_ = false;
    return ini_ ? static_cast<TCustomIniFile*>(ini_.get()) : reg_.get();
}

// TMemIniFile keeps its changes in memory, so each writing method calls this straight after its
// change. With the registry there is nothing to do, as values go there directly.
void TRzRegIniFile::Flush() {
    if (pathType_ != ptIniFile || !ini_) return;
    ini_->SetEncoding(EncodingCodePage(fileEncoding_));
    ini_->UpdateFile();
}

bool TRzRegIniFile::SectionExists(const String& Section) { return Store()->SectionExists(Section); }
bool TRzRegIniFile::ValueExists(const String& Section, const String& Name) {
    return Store()->ValueExists(Section, Name);
}
bool TRzRegIniFile::ReadBool(const String& Section, const String& Name, bool Default) {
    return Store()->ReadBool(Section, Name, Default);
}
// The writing methods share this shape: Store first, which may reopen the backend, then Flush. A
// new one that left out Flush would keep its change only in memory with the INI backend.
void TRzRegIniFile::WriteBool(const String& Section, const String& Name, bool Value) {
    Store()->WriteBool(Section, Name, Value);
    Flush();
}
TDateTime TRzRegIniFile::ReadDate(const String& Section, const String& Name, TDateTime Default) {
    return Store()->ReadDate(Section, Name, Default);
}
void TRzRegIniFile::WriteDate(const String& Section, const String& Name, TDateTime Value) {
    Store()->WriteDate(Section, Name, Value);
    Flush();
}
TDateTime TRzRegIniFile::ReadDateTime(const String& Section, const String& Name, TDateTime Default) {
    return Store()->ReadDateTime(Section, Name, Default);
}
void TRzRegIniFile::WriteDateTime(const String& Section, const String& Name, TDateTime Value) {
    Store()->WriteDateTime(Section, Name, Value);
    Flush();
}
Double TRzRegIniFile::ReadFloat(const String& Section, const String& Name, Double Default) {
    return Store()->ReadFloat(Section, Name, Default);
}
void TRzRegIniFile::WriteFloat(const String& Section, const String& Name, Double Value) {
    Store()->WriteFloat(Section, Name, Value);
    Flush();
}
Integer TRzRegIniFile::ReadInteger(const String& Section, const String& Name, Integer Default) {
    return Store()->ReadInteger(Section, Name, Default);
}
void TRzRegIniFile::WriteInteger(const String& Section, const String& Name, Integer Value) {
    Store()->WriteInteger(Section, Name, Value);
    Flush();
}
String TRzRegIniFile::ReadString(const String& Section, const String& Name, const String& Default) {
    return Store()->ReadString(Section, Name, Default);
}
void TRzRegIniFile::WriteString(const String& Section, const String& Name, const String& Value) {
    Store()->WriteString(Section, Name, Value);
    Flush();
}
TDateTime TRzRegIniFile::ReadTime(const String& Section, const String& Name, TDateTime Default) {
    return Store()->ReadTime(Section, Name, Default);
}
void TRzRegIniFile::WriteTime(const String& Section, const String& Name, TDateTime Value) {
    Store()->WriteTime(Section, Name, Value);
    Flush();
}
Integer TRzRegIniFile::ReadBinaryStream(const String& Section, const String& Name, TStream* Value) {
    return Store()->ReadBinaryStream(Section, Name, Value);
}
void TRzRegIniFile::WriteBinaryStream(const String& Section, const String& Name, TStream* Value) {
    Store()->WriteBinaryStream(Section, Name, Value);
    Flush();
}
void TRzRegIniFile::ReadSection(const String& Section, TStrings* Strings) { Store()->ReadSection(Section, Strings); }
void TRzRegIniFile::ReadSections(TStrings* Strings) { Store()->ReadSections(Strings); }
void TRzRegIniFile::ReadSectionValues(const String& Section, TStrings* Strings) {
    // Store is called even when the registry branch will not use the result, because it fills in
    // path_, from which that branch builds its key.
    TCustomIniFile* store = Store();
    if (pathType_ == ptRegistry)
        ReadRegistrySectionValues(Section, Strings);
    else
        store->ReadSectionValues(Section, Strings);
}
void TRzRegIniFile::EraseSection(const String& Section) {
    Store()->EraseSection(Section);
    Flush();
}
void TRzRegIniFile::DeleteKey(const String& Section, const String& Name) {
    Store()->DeleteKey(Section, Name);
    Flush();
}

// Wraps the reading in one update of the list, so listeners hear of a single change rather than
// one for each line. A null list is ignored.
void TRzRegIniFile::ReadRegistrySectionValues(const String& Section, TStrings* Strings) {
    if (!Strings) return;
    Strings->BeginUpdate();
    // Ending the update tells the list's listeners, who may refuse.
    ThenClosing([&] { ReadRegistrySectionInto(Section, Strings); }, [Strings] { Strings->EndUpdate(); });
}

// Fills the list with Name=Value lines sorted by name, turning each registry type into text. It
// opens its own key with read access only, whatever RegAccess says, and leaves the store's open
// key where it is.
void TRzRegIniFile::ReadRegistrySectionInto(const String& Section, TStrings* Strings) {
    Strings->Clear();
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY(0x80000000u + Cardinal(regKey_)));
    // The separator is added only when the path lacks one: "\Software\App" and "\Software\App\"
    // both give "\Software\App\Main" for the section Main.
    String key = !path_.empty() && path_.back() == u'\\' ? path_ + Section : path_ + u"\\" + Section;
    // The key is not created when it is missing; the list has already been cleared, so the caller
    // gets an empty one.
    if (!reg.OpenKey(key, false)) return;
    TStringList names;
    reg.GetValueNames(&names);
    names.Sort();
    for (Integer i = 0; i < names.Count(); ++i) {
        String name = names.Strings(i);
        // The registry gives a key's default value an empty name, so it is listed under the word
        // Default.
        if (name.empty()) {
            Strings->Add(u"Default=" + reg.ReadString(name));
            continue;
        }
        switch (reg.GetDataType(name)) {
        case rdString:
        case rdExpandString: Strings->Add(name + u"=" + reg.ReadString(name)); break;
        case rdInteger: Strings->Add(name + u"=" + IntToStr(reg.ReadInteger(name))); break;
        case rdBinary: {
            TBytes data = reg.ReadBinary(name);
            String text;
            // Each byte becomes two hex digits and a space, so the bytes 1 and 255 give "01 FF "
            // with the space at the end.
            for (Byte b : data) text += IntToHex(Integer(b), 2) + u" ";
            Strings->Add(name + u"=" + text);
            break;
        }
        // A value of another type still gets a line, so its name is not lost from the list.
        default: Strings->Add(name + u"=Unknown Data Type"); break;
        }
    }
}

// ---- Frame controller

TRzFrameController::TRzFrameController(TComponent* AOwner) : TComponent(AOwner) {}

TRzFrameController::~TRzFrameController() {
    // Clients hold a pointer back to us; they forget it through the free notification.
    frameList_.reset();
}

// The common body of the plain setters. Comparing first keeps an unchanged value from being pushed
// to every client again.
template <typename T>
void TRzFrameController::Change(T& field, T value, TRzFrameControllerProperty property) {
    if (field == value) return;
    field = value;
    NotifyClients(property);
}

void TRzFrameController::SetColor(TColor Value) {
    if (color_ == Value) return;
    // A focus colour equal to the normal colour follows it, so focusing a control keeps showing no
    // difference. With both at clWindow, setting clInfoBk changes both; a focus colour chosen
    // separately is left alone. The test must come before color_ is overwritten.
    if (color_ == focusColor_) focusColor_ = Value;
    color_ = Value;
    // An explicit colour ends the use of the parent's colour.
    parentColor_ = false;
    NotifyClients(fcpColor);
}
void TRzFrameController::SetParentColor(bool Value) {
    if (parentColor_ == Value) return;
    parentColor_ = Value;
    NotifyClients(fcpParentColor);
    // Once clients stop following their parents they need the controller's own colour, so it is
    // pushed after the ParentColor change.
    if (!Value) NotifyClients(fcpColor);
}
void TRzFrameController::SetFlatButtonColor(TColor Value) { Change(flatButtonColor_, Value, fcpFlatButtonColor); }
void TRzFrameController::SetFlatButtons(bool Value) { Change(flatButtons_, Value, fcpFlatButtons); }
void TRzFrameController::SetDisabledColor(TColor Value) { Change(disabledColor_, Value, fcpDisabledColor); }
void TRzFrameController::SetReadOnlyColor(TColor Value) { Change(readOnlyColor_, Value, fcpReadOnlyColor); }
void TRzFrameController::SetReadOnlyColorOnFocus(bool Value) {
    Change(readOnlyColorOnFocus_, Value, fcpReadOnlyColorOnFocus);
}
void TRzFrameController::SetFocusColor(TColor Value) { Change(focusColor_, Value, fcpFocusColor); }
void TRzFrameController::SetFrameColor(TColor Value) { Change(frameColor_, Value, fcpFrameColor); }
void TRzFrameController::SetFrameHotColor(TColor Value) { Change(frameHotColor_, Value, fcpFrameHotColor); }
// Turning hot tracking on also makes the frame visible and selects all four sides; turning it off
// changes neither back. Code that sets several properties must therefore set FrameSides and
// FrameVisible after this one, as Load does.
void TRzFrameController::SetFrameHotTrack(bool Value) {
    if (frameHotTrack_ == Value) return;
    frameHotTrack_ = Value;
    if (Value) {
        SetFrameVisible(true);
        // While the form is loading, the sides are left alone so that a value already read from it
        // is not replaced.
        if (!ComponentState().Contains(csLoading)) frameSides_ = sdAllSides;
    }
    NotifyClients(fcpFrameHotTrack);
}
void TRzFrameController::SetFrameHotStyle(TFrameStyle Value) { Change(frameHotStyle_, Value, fcpFrameHotStyle); }
void TRzFrameController::SetFrameSides(TSides Value) { Change(frameSides_, Value, fcpFrameSides); }
void TRzFrameController::SetFrameStyle(TFrameStyle Value) { Change(frameStyle_, Value, fcpFrameStyle); }
void TRzFrameController::SetFrameVisible(bool Value) { Change(frameVisible_, Value, fcpFrameVisible); }
void TRzFrameController::SetFramingPreference(TFramingPreference Value) {
    Change(framingPreference_, Value, fcpFramingPreference);
}
void TRzFrameController::SetRegIniFile(TRzRegIniFile* Value) {
    if (regIniFile_ == Value) return;
    // The free notification lets Notification clear the pointer if the store is destroyed first.
    // The old store's link is taken off before the pointer moves on.
    if (regIniFile_) regIniFile_->RemoveFreeNotification(this);
    regIniFile_ = Value;
    if (Value) Value->FreeNotification(this);
}

void TRzFrameController::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == regIniFile_) regIniFile_ = nullptr;
    // A client freed without leaving is dropped, so no push ever reaches a freed control.
    if (frameList_) {
        std::erase(*frameList_, AComponent);
        // The list exists only while it has members, so a null list means no clients. Code that
        // runs after a client has been told must check for null again.
        if (frameList_->empty()) frameList_.reset();
    }
}

void TRzFrameController::NotifyClients(TRzFrameControllerProperty Property) {
    // During an update the change is not queued; EndUpdate makes up for it by pushing every
    // property.
    if (updateCount_ > 0 || !frameList_) return;
    // A client may leave while it is being told; work on a copy of the list.
    std::vector<TComponent*> clients = *frameList_;
    for (TComponent* c : clients) {
        // The copy may name a client that has left since, perhaps freed, so each is looked up in
        // the live list before use. That list can itself be gone if the last client left.
        if (frameList_ && std::find(frameList_->begin(), frameList_->end(), c) != frameList_->end())
            NotifyClient(c, Property);
    }
}

// Passes settings to one client in one of two ways. A client with the IRzFrameControllerClient
// interface is told to apply the controller; any other has its published properties set by name
// through run-time type information. Components that are not controls are ignored.
void TRzFrameController::NotifyClient(TComponent* Control, TRzFrameControllerProperty Property) {
    auto* control = dynamic_cast<TControl*>(Control);
    if (!control) return;
    // A control may publish FrameControllerNotifications to choose which properties it accepts;
    // without it, all are. The full set 0xFFFF covers ordinals 0 to 15, the real properties, while
    // fcpAll is 16 and lies outside it.
    TRzFrameControllerNotifications accepted = fcpAllNotifications;
    if (const TPropInfo* p = GetPropInfo(control, u"FrameControllerNotifications"))
        accepted = TRzFrameControllerNotifications::FromBits(UInt64(GetOrdProp(control, p)));
    TInterfacePtr<IRzFrameControllerClient> client;
    if (Supports<IRzFrameControllerClient>(static_cast<TObject*>(control), client)) {
        // The client is not told which property changed, and the accepted set is not applied on
        // this path.
        client->ApplyFrameController();
        return;
    }
    auto put = [&](TRzFrameControllerProperty code, const char16_t* name, Int64 value) {
        if (!accepted.Contains(code)) return;
        // A control that does not publish a property of that name is passed over, so controls of
        // different kinds can share one controller.
        if (const TPropInfo* p = GetPropInfo(control, name)) SetOrdProp(control, p, value);
    };
    auto one = [&](TRzFrameControllerProperty code) {
        switch (code) {
        case fcpColor: put(code, u"Color", color_); break;
        case fcpFocusColor: put(code, u"FocusColor", focusColor_); break;
        case fcpDisabledColor: put(code, u"DisabledColor", disabledColor_); break;
        case fcpReadOnlyColor: put(code, u"ReadOnlyColor", readOnlyColor_); break;
        case fcpReadOnlyColorOnFocus: put(code, u"ReadOnlyColorOnFocus", readOnlyColorOnFocus_); break;
        case fcpParentColor: put(code, u"ParentColor", parentColor_); break;
        case fcpFlatButtonColor: put(code, u"FlatButtonColor", flatButtonColor_); break;
        case fcpFlatButtons: put(code, u"FlatButtons", flatButtons_); break;
        case fcpFrameColor: put(code, u"FrameColor", frameColor_); break;
        case fcpFrameHotColor: put(code, u"FrameHotColor", frameHotColor_); break;
        case fcpFrameHotTrack: put(code, u"FrameHotTrack", frameHotTrack_); break;
        case fcpFrameHotStyle: put(code, u"FrameHotStyle", frameHotStyle_); break;
        // A set property is written as an ordinal, one bit per member: left and bottom alone are
        // bits 0 and 3, which give 9.
        case fcpFrameSides: put(code, u"FrameSides", Int64(frameSides_.Bits())); break;
        case fcpFrameStyle: put(code, u"FrameStyle", frameStyle_); break;
        case fcpFrameVisible: put(code, u"FrameVisible", frameVisible_); break;
        case fcpFramingPreference: put(code, u"FramingPreference", framingPreference_); break;
        default: break;
        }
    };
    if (Property != fcpAll) {
        one(Property);
        return;
    }
    // ParentColor goes first, and Color only when it is off, because assigning Color to a
    // VCL-style control switches its ParentColor off again.
    one(fcpParentColor);
    if (!parentColor_) one(fcpColor);
    for (auto code : {fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpFocusColor, fcpFlatButtonColor,
                      fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle,
                      fcpFrameSides, fcpFrameStyle, fcpFrameVisible, fcpFramingPreference})
        one(code);
}

void TRzFrameController::AddControl(TComponent* Component) {
    if (!Component) return;
    if (!frameList_) frameList_ = std::make_unique<std::vector<TComponent*>>();
    // Adding a client twice has no effect: it is neither listed again nor sent the settings again.
    if (std::find(frameList_->begin(), frameList_->end(), Component) != frameList_->end()) return;
    frameList_->push_back(Component);
    Component->FreeNotification(this);
    // The newcomer gets the whole set at once, even inside an update, because this calls
    // NotifyClient directly and not NotifyClients.
    NotifyClient(Component, fcpAll);
}

void TRzFrameController::RemoveControl(TComponent* Component) {
    if (!frameList_) return;
    std::erase(*frameList_, Component);
    if (frameList_->empty()) frameList_.reset();
}

// Updates nest: after two BeginUpdate calls the first EndUpdate brings the count to 1 and stays
// silent, and the second brings it to 0 and tells the clients.
void TRzFrameController::BeginUpdate() { ++updateCount_; }

void TRzFrameController::RunUpdate(const std::function<void()>& Step) {
    BeginUpdate();
    // Ending the update tells the clients, which may refuse: it runs after Step, not in a
    // destructor.
    ThenClosing(Step, [this] { EndUpdate(); });
}

void TRzFrameController::EndUpdate() {
    --updateCount_;
    if (updateCount_ <= 0) {
        // An EndUpdate without a matching BeginUpdate would leave the count at -1 and make the
        // next BeginUpdate ineffective, so it is put back to 0.
        updateCount_ = 0;
        NotifyClients(fcpAll);
    }
}

void TRzFrameController::UpdateControls() { NotifyClients(fcpAll); }

void TRzFrameController::Loaded() {
    inherited::Loaded();
    // The readers in DefineProperties set fields without telling anyone, so the clients get the
    // full state once loading is done.
    NotifyClients(fcpAll);
}

void TRzFrameController::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TRzFrameController*>(Source);
    if (!src) {
        inherited::Assign(Source);
        return;
    }
    // The fields are copied directly, not through the setters, whose side effects (the focus
    // colour following, hot tracking changing the sides) would spoil an exact copy. The store and
    // the client list stay this controller's own.
    RunUpdate([&] {
        color_ = src->color_;
        focusColor_ = src->focusColor_;
        disabledColor_ = src->disabledColor_;
        readOnlyColor_ = src->readOnlyColor_;
        readOnlyColorOnFocus_ = src->readOnlyColorOnFocus_;
        parentColor_ = src->parentColor_;
        flatButtonColor_ = src->flatButtonColor_;
        flatButtons_ = src->flatButtons_;
        frameColor_ = src->frameColor_;
        frameHotColor_ = src->frameHotColor_;
        frameHotTrack_ = src->frameHotTrack_;
        frameHotStyle_ = src->frameHotStyle_;
        frameSides_ = src->frameSides_;
        frameStyle_ = src->frameStyle_;
        frameVisible_ = src->frameVisible_;
        framingPreference_ = src->framingPreference_;
    });
}

void TRzFrameController::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // These are old property names still found in saved forms. With no writer and a false last
    // argument they are read but not saved again. FrameFlat true stands for hot tracking with
    // fsStatus at rest and fsLowered when hot.
    Filer->DefineProperty(
        u"FrameFlat",
        [this](TReader* R) {
            frameHotTrack_ = R->ReadBoolean();
            if (frameHotTrack_) {
                frameStyle_ = fsStatus;
                frameHotStyle_ = fsLowered;
            }
        },
        nullptr, false);
    Filer->DefineProperty(
        u"FrameFocusStyle",
        [this](TReader* R) {
            Integer v = GetEnumValue(QvEnumInfoOf<TFrameStyleEx>(), R->ReadIdent());
            // Names the enumeration lacks, and fsFlatRounded, which lies beyond fsFlatBold, leave
            // the current style in place.
            if (v >= fsNone && v <= fsFlatBold) frameHotStyle_ = TFrameStyle(v);
        },
        nullptr, false);
    Filer->DefineProperty(u"FrameFlatStyle", TRzOldPropReader::ReadOldEnumProp, nullptr, false);
}

namespace {
const char16_t* const NoStoreLoad = u"Cannot load Custom Framing settings--No TRzRegIniFile component specified";
const char16_t* const NoStoreSave = u"Cannot save Custom Framing settings--No TRzRegIniFile component specified";
}  // namespace

// Missing entries take the default given with each read. The new values reach the clients in one
// push at the end, or when the caller's own update ends if Load runs inside one.
void TRzFrameController::Load(const String& Section) {
    if (!regIniFile_) throw ENoRegIniFile(NoStoreLoad);
    TRzRegIniFile* r = regIniFile_;
    // Everything is read before anything changes, so a failing store leaves the settings alone.
    TColor color = r->ReadInteger(Section, u"Color", clWindow);
    TColor flatButtonColor = r->ReadInteger(Section, u"FlatButtonColor", clBtnFace);
    bool flatButtons = r->ReadBool(Section, u"FlatButtons", true);
    TColor disabledColor = r->ReadInteger(Section, u"DisabledColor", clWindow);
    TColor readOnlyColor = r->ReadInteger(Section, u"ReadOnlyColor", clInfoBk);
    bool readOnlyOnFocus = r->ReadBool(Section, u"ReadOnlyColorOnFocus", false);
    TColor focusColor = r->ReadInteger(Section, u"FocusColor", clWindow);
    TColor frameColor = r->ReadInteger(Section, u"FrameColor", clBtnShadow);
    TColor frameHotColor = r->ReadInteger(Section, u"FrameHotColor", clBtnShadow);
    Integer hotStyle = r->ReadInteger(Section, u"FrameHotStyle", fsFlatBold);
    bool hotTrack = r->ReadBool(Section, u"FrameHotTrack", false);
    TSides sides;
    if (r->ReadBool(Section, u"FrameSides_Left", true)) sides.Include(sdLeft);
    if (r->ReadBool(Section, u"FrameSides_Top", true)) sides.Include(sdTop);
    if (r->ReadBool(Section, u"FrameSides_Right", true)) sides.Include(sdRight);
    if (r->ReadBool(Section, u"FrameSides_Bottom", true)) sides.Include(sdBottom);
    Integer style = r->ReadInteger(Section, u"FrameStyle", fsFlat);
    bool visible = r->ReadBool(Section, u"FrameVisible", false);
    Integer framing = r->ReadInteger(Section, u"FramingPreference", fpXPThemes);
    // Stored ordinals out of range (a hand-edited file) fall back to the defaults.
    if (hotStyle < fsNone || hotStyle > fsFlatBold) hotStyle = fsFlatBold;
    if (style < fsNone || style > fsFlatBold) style = fsFlat;
    if (framing < fpCustomFraming || framing > fpXPThemes) framing = fpXPThemes;

    RunUpdate([&] {
        // The order matters: SetColor may carry the focus colour along, so FocusColor is set after
        // it, and SetFrameHotTrack may show the frame and select all sides, so FrameSides and
        // FrameVisible follow it with their stored values.
        SetColor(color);
        SetFlatButtonColor(flatButtonColor);
        SetFlatButtons(flatButtons);
        SetDisabledColor(disabledColor);
        SetReadOnlyColor(readOnlyColor);
        SetReadOnlyColorOnFocus(readOnlyOnFocus);
        SetFocusColor(focusColor);
        SetFrameColor(frameColor);
        SetFrameHotColor(frameHotColor);
        SetFrameHotStyle(TFrameStyle(hotStyle));
        SetFrameHotTrack(hotTrack);
        SetFrameSides(sides);
        SetFrameStyle(TFrameStyle(style));
        SetFrameVisible(visible);
        SetFramingPreference(TFramingPreference(framing));
    });
}

// The entry names must match those in Load. Styles and the framing preference are stored as
// ordinals, so reordering their enumerations would change the meaning of settings already saved.
// With the INI backend the file is written after each entry.
void TRzFrameController::Save(const String& Section) {
    if (!regIniFile_) throw ENoRegIniFile(NoStoreSave);
    TRzRegIniFile* r = regIniFile_;
    r->WriteInteger(Section, u"Color", color_);
    r->WriteInteger(Section, u"FlatButtonColor", flatButtonColor_);
    r->WriteBool(Section, u"FlatButtons", flatButtons_);
    r->WriteInteger(Section, u"DisabledColor", disabledColor_);
    r->WriteInteger(Section, u"ReadOnlyColor", readOnlyColor_);
    r->WriteBool(Section, u"ReadOnlyColorOnFocus", readOnlyColorOnFocus_);
    r->WriteInteger(Section, u"FocusColor", focusColor_);
    r->WriteInteger(Section, u"FrameColor", frameColor_);
    r->WriteInteger(Section, u"FrameHotColor", frameHotColor_);
    r->WriteInteger(Section, u"FrameHotStyle", frameHotStyle_);
    r->WriteBool(Section, u"FrameHotTrack", frameHotTrack_);
    r->WriteBool(Section, u"FrameSides_Left", frameSides_.Contains(sdLeft));
    r->WriteBool(Section, u"FrameSides_Top", frameSides_.Contains(sdTop));
    r->WriteBool(Section, u"FrameSides_Right", frameSides_.Contains(sdRight));
    r->WriteBool(Section, u"FrameSides_Bottom", frameSides_.Contains(sdBottom));
    r->WriteInteger(Section, u"FrameStyle", frameStyle_);
    r->WriteBool(Section, u"FrameVisible", frameVisible_);
    r->WriteInteger(Section, u"FramingPreference", framingPreference_);
}

// ---- Obsolete properties

void TRzOldPropReader::ReadOldBooleanProp(TReader* Reader) { Reader->ReadBoolean(); }
// Form streams hold an enumeration value as its identifier, so this reads an identifier too. The
// value must be consumed even though it is dropped, or the reader would take it for the next
// property.
void TRzOldPropReader::ReadOldEnumProp(TReader* Reader) { Reader->ReadIdent(); }
void TRzOldPropReader::ReadOldIdentProp(TReader* Reader) { Reader->ReadIdent(); }
void TRzOldPropReader::ReadOldIntegerProp(TReader* Reader) { Reader->ReadInteger(); }
// A set is its value-type code and identifiers up to an empty one; skipping reads all of it.
void TRzOldPropReader::ReadOldSetProp(TReader* Reader) { Reader->SkipValue(); }
void TRzOldPropReader::ReadOldStringProp(TReader* Reader) { Reader->ReadString(); }
void TRzOldPropReader::WriteOldProp(TWriter*) {}

// ---- Blinking

TRzBlinkingControlsList* BlinkingControls = nullptr;

TRzBlinkingControlsList::TRzBlinkingControlsList() {
    timer_ = std::make_unique<TTimer>(nullptr);
    timer_->SetInterval(intervalOff_);
    // The callback holds a bare pointer to this list, so the timer must not outlive it; the
    // destructor stops the timer before releasing it.
    timer_->SetOnTimer([this](TObject* Sender) { TimerExpired(Sender); });
    timer_->SetEnabled(true);
}

TRzBlinkingControlsList::~TRzBlinkingControlsList() {
    timer_->SetEnabled(false);
    timer_.reset();
}

// Controls are not owned and duplicates are not checked: one added twice is told twice on each
// tick and needs two Remove calls.
void TRzBlinkingControlsList::Add(TControl* Control) {
    if (Control) controls_.push_back(Control);
}

void TRzBlinkingControlsList::Remove(TControl* Control) {
    auto it = std::find(controls_.begin(), controls_.end(), Control);
    if (it != controls_.end()) controls_.erase(it);
}

void TRzBlinkingControlsList::TimerExpired(TObject*) {
    // The list starts at bsOff, so the first tick moves to bsOn and sends phase 0, and the second
    // returns to bsOff and sends phase 1.
    blinkState_ = blinkState_ == bsOn ? bsOff : bsOn;
    // Phase 1 highlights for IntervalOn; phase 0 shows the normal colour for IntervalOff.
    Integer phase = blinkState_ == bsOff ? 1 : 0;
    // The interval is chosen afresh on each tick for the phase now starting, so a new IntervalOn
    // or IntervalOff takes effect the next time its phase begins.
    timer_->SetInterval(phase == 0 ? intervalOff_ : intervalOn_);
    // A control may leave the list while it repaints; work on a copy and skip the gone.
    std::vector<TControl*> list = controls_;
    for (TControl* c : list) {
        if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) continue;
        // Each control is asked every time, so it can stop or start blinking without leaving the
        // list.
        if (c->Perform(WM_BLINK) == 1) c->Perform(WM_CHANGESTATE, WPARAM(phase));
    }
}

void SwitchFrameController(TComponent* Client, TRzFrameController*& Current, TRzFrameController* Value) {
    if (Current == Value) return;
    if (Current) {
        Current->RemoveControl(Client);
        Current->RemoveFreeNotification(Client);
    }
    // The reference is changed before AddControl, which pushes the settings at once; a client that
    // looks at its controller meanwhile already finds the new one.
    Current = Value;
    if (Value) {
        Value->FreeNotification(Client);
        Value->AddControl(Client);
    }
}
