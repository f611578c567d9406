/*
 * Locates an Oracle client library, loads it into the process, binds its exported functions to the
 * entry slots and creates one global OCI environment. InitOCIEnvironment drives the path:
 * LoadOCILibrary calls FindOCIClientLibrary, which scans the registry for homes, picks a file and
 * reads its version, and that version then decides which entry groups are bound and which
 * environment modes are set. The results live in process-wide globals, changed under a recursive
 * lock because these functions call one another while holding it. FreeOCILibrary undoes it all in
 * the reverse order, and ApplyDirectMode uses it before changing mode or home. The last functions
 * convert text to and from the buffers OCI expects.
 */
#include "dataaccess/oracle/OraCall.h"

#include "dataaccess/framework/MTSCall.h"
#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

// Both input and result: a path set here beforehand wins over every search, and a successful
// search leaves its choice here. Failures clear it so that the next attempt searches again.
String OCIDLLPath;
String OCIClientModulePath;
String OCIVersionText;
Word OCIVersion = 0;
TOCICallStyle OCICallStyle = None;
TOCICallStyleSet PossibleOCICallStyles;
bool OCIThreadedMode = true;
bool OCIEnvironmentMutex = true;
bool OCISharedMode = false;
bool OCIEventsMode = true;
Word OCIEventsMinVersion = 10200;
bool OCIUnicode = false;
bool OCIEnvironmentReady = false;
bool OCILibraryLoaded = false;
pOCIEnv GlobalOCIEnv = nullptr;
pOCIError GlobalOCIError = nullptr;
bool OCILiteServer = false;
TOracleHome OracleHomes[MaxOracleHomes];
Integer OracleHomeCount = 0;
// Index into OracleHomes, or -1 when no home on PATH holds a library. A rescan rebuilds the array,
// so an index kept from before it may name another home.
Integer DefaultOracleHome = -1;
String OracleHomePath;
String OracleHomeName;
Integer OCIErrorMessageSize = 1024;
// 0 means no port was asked for, and the environment is then created without setting one.
Integer OCISubscriptionPort = 0;
Integer OCIModeFlags = 0;

namespace {

const Char* const OracleKey = u"SOFTWARE\\ORACLE";
const Char* const OracleHomesKey = u"SOFTWARE\\ORACLE\\ORACLE_HOMES";
const Char* const LibraryName = u"libclntsh.so";
const Char* const SCannotFind = u"Cannot find OCI DLL: ";
const Char* const SCannotLoad = u"Cannot load OCI DLL: ";

void RaiseDirectNotLinked() { throw Exception(SOCINotLinked); }

struct TOCIState {
    // The loader and environment creation share this lock; the helper library has its own.
    std::recursive_mutex EnvironmentLock;
    // FreeOCILibrary takes this while it holds EnvironmentLock, so code that holds this one must
    // not go on to ask for EnvironmentLock, or two threads could block each other.
    std::recursive_mutex MTSLock;
    void* MainModule = nullptr;
    void* ClientModule = nullptr;
    HMODULE MTSModule = nullptr;
    bool OCI7Threaded = false;
    // Never null: until RegisterDirectOCI supplies real procedures, a switch of mode reaches the
    // stub and raises.
    TDirectOCIProc InstallDirect = &RaiseDirectNotLinked;
    TDirectOCIProc UninstallDirect = &RaiseDirectNotLinked;

    // Unit end: the slots go back to the stub before the library goes. The helper libraries
    // belong to units that may already be gone, so they are left to the process.
    ~TOCIState() {
        ResetOCIEntries();
        if (ClientModule) dlclose(ClientModule);
        if (MainModule) dlclose(MainModule);
    }
};

// Built on first use, so code running during static initialisation of other units finds it ready.
TOCIState& State() {
    static TOCIState state;
    return state;
}

// --- registry store ---------------------------------------------------------------------------

class TRegKey {
public:
    // A key that cannot be opened leaves key_ at 0 and behaves as an empty one: ReadString gives
    // "" and SubKeyNames gives no names, so callers need not test for it.
    explicit TRegKey(const String& path) {
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = 0;
    }
    ~TRegKey() {
        if (key_) RegCloseKey(key_);
    }
    TRegKey(const TRegKey&) = delete;
    TRegKey& operator=(const TRegKey&) = delete;
    bool IsOpen() const { return key_ != 0; }

    // A value that does not fit in room characters counts as absent, as a fixed buffer would.
    String ReadString(const Char* name, Integer room) const {
        if (!key_) return {};
        // One zeroed character more than the size offered to the registry, since a stored string
        // need not end in a terminator. With room 100 the call may fill 100 characters and the
        // 101st still ends the string.
        std::vector<Char> buffer(room + 1, 0);
        DWORD size = DWORD(room * sizeof(Char));
        DWORD type = REG_NONE;
        if (RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<Byte*>(buffer.data()), &size) != ERROR_SUCCESS)
            return {};
        // REG_EXPAND_SZ text comes back as stored, with its %NAME% parts unexpanded.
        if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
        return String(buffer.data());
    }

    std::vector<String> SubKeyNames() const {
        std::vector<String> names;
        for (DWORD i = 0; key_; ++i) {
            Char name[256];
            // Reset on each pass because the call overwrites it with the length of the name it
            // returned. Registry key names have at most 255 characters, so the buffer holds one
            // with its terminator.
            DWORD length = 256;
            if (RegEnumKeyEx(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        return names;
    }

private:
    HKEY key_ = 0;
};

enum TOracleHomeKind { hkHomesKey, hkOracleKey };

// Under ORACLE_HOMES the subkey's own name is the home name; directly under ORACLE the name comes
// from a value, and a key without it is not a home. Homes beyond MaxOracleHomes are dropped
// silently.
void AddOracleHome(const String& keyName, TOracleHomeKind kind) {
    if (OracleHomeCount >= MaxOracleHomes) return;
    TRegKey key((kind == hkHomesKey ? String(OracleHomesKey) : String(OracleKey)) + u"\\" + keyName);
    if (!key.IsOpen()) return;
    String name = keyName;
    if (kind == hkOracleKey) {
        name = key.ReadString(u"ORACLE_HOME_NAME", 100);
        if (name.empty()) return;
    }
    String path = key.ReadString(u"ORACLE_HOME", 255);
    // The first home of a name wins, whatever the case of the letters. FindOracleHomes reads
    // ORACLE_HOMES first, so its entries take precedence over the same names under ORACLE.
    for (Integer i = 0; i < OracleHomeCount; ++i)
        if (SameText(OracleHomes[i].Name, name)) return;
    OracleHomes[OracleHomeCount++] = TOracleHome{path, keyName, name};
}

// --- library files ----------------------------------------------------------------------------

namespace fs = std::filesystem;

// The numeric parts of the suffix after "libclntsh.so.", for choosing the highest.
std::vector<Integer> SuffixVersion(const String& fileName) {
    // "libclntsh.so.11.1" gives {11, 1}, and a part that is not a number counts as 0. Plain
    // "libclntsh.so" gives an empty list, because the prefix includes the final dot.
    std::vector<Integer> parts;
    const String prefix = String(LibraryName) + u".";
    if (!StartsStr(prefix, fileName)) return parts;
    for (const String& part : SplitString(fileName.substr(prefix.size()), u"."))
        parts.push_back(StrToIntDef(part, 0));
    return parts;
}

// The highest libclntsh.so.N in folder, or "".
String HighestVersionedLibrary(const String& folder) {
    // With an error code the iterator's constructor reports a missing or unreadable folder as an
    // empty range instead of throwing, and the result is then "".
    std::error_code ec;
    String best;
    std::vector<Integer> bestVersion;
    for (const auto& entry : fs::directory_iterator(fs::path(StringToUtf8(folder)), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const String name = Utf8ToString(entry.path().filename().string());
        auto version = SuffixVersion(name);
        if (version.empty()) continue;
        // Vectors compare number by number, so {12, 1} beats {11, 2} and {11, 1} beats {9, 0};
        // comparing the names as text would put 9 above 11.
        if (best.empty() || version > bestVersion) {
            best = IncludeTrailingPathDelimiter(folder) + name;
            bestVersion = std::move(version);
        }
    }
    return best;
}

// The library of a home, "" when the home holds none.
String HomeLibrary(const String& home) {
    if (Trim(home).empty()) return {};  // not the file system's root
    const String lib = IncludeTrailingPathDelimiter(home) + u"lib/";
    // The unversioned name is preferred, in lib first and then in the home folder itself, where a
    // client without a lib folder keeps it. Versioned names are tried in the same order
    // afterwards.
    for (const String& candidate : {lib + LibraryName, IncludeTrailingPathDelimiter(home) + LibraryName})
        if (FileExists(candidate)) return candidate;
    String versioned = HighestVersionedLibrary(lib);
    if (versioned.empty()) versioned = HighestVersionedLibrary(home);
    return versioned;
}

// PATH order decides, not registry order: the first entry that is a known home, or its bin folder,
// becomes the default.
void FindDefaultHome() {
    for (String entry : SplitString(GetEnvironmentVariable(u"PATH"), u":")) {
        entry = Trim(entry);
        if (entry.empty()) continue;
        entry = IncludeTrailingPathDelimiter(entry);
        for (Integer i = 0; i < OracleHomeCount; ++i) {
            const String home = IncludeTrailingPathDelimiter(ExcludeTrailingPathDelimiter(OracleHomes[i].Path));
            if (!SameText(entry, home + u"bin/") && !SameText(entry, home)) continue;
            // A matching PATH entry is not enough; a home without a library is passed over so that
            // a later one can still be chosen.
            if (HomeLibrary(OracleHomes[i].Path).empty()) continue;
            DefaultOracleHome = i;
            return;
        }
    }
}

void FindOracleHomes() {
    OracleHomeCount = 0;
    for (auto& home : OracleHomes) home = TOracleHome{};
    DefaultOracleHome = -1;
    {
        TRegKey homes(OracleHomesKey);
        for (const String& name : homes.SubKeyNames()) AddOracleHome(name, hkHomesKey);
    }
    TRegKey oracle(OracleKey);
    for (const String& name : oracle.SubKeyNames()) {
        // "HOME0" and "KEY_OraClient" qualify by their first four letters. The ORACLE_HOMES subkey
        // appears in this list too, and is left out because it starts with "ORAC".
        const String head = UpperCase(LeftStr(name, 4));
        if (head == u"HOME" || head == u"KEY_") AddOracleHome(name, hkOracleKey);
    }
    if (OracleHomeCount > 0) FindDefaultHome();
}

// Folder of the library, less a final "/bin" or "/lib" where a home keeps it.
String HomeOfLibrary(const String& libraryPath) {
    String folder = ExcludeTrailingPathDelimiter(ExtractFilePath(libraryPath));
    // The slash is part of the comparison, so "/opt/ora/lib" becomes "/opt/ora" while "/opt/mylib"
    // stays whole.
    const String tail = UpperCase(RightStr(folder, 4));
    if (tail == u"/BIN" || tail == u"/LIB") folder.resize(folder.size() - 4);
    return folder;
}

// Takes its text by value because callers pass OCIDLLPath itself, which is cleared before the
// message is built; a reference would leave the message without the path.
[[noreturn]] void RaiseCannotFind(String what) {
    OCIDLLPath.clear();
    throw Exception(SCannotFind + what);
}

// Order of choice: a path already set, the OCIDLL registry value, the home named in
// OracleHomeName, the default home, the ORACLE_HOME registry value, the environment variable of
// that name, and last the bare library name.
void ChooseLibrary(const TRegKey& oracle) {
    if (OCIDLLPath.empty()) OCIDLLPath = Trim(oracle.ReadString(u"OCIDLL", 100));
    if (!OCIDLLPath.empty()) {
        OracleHomePath = HomeOfLibrary(OCIDLLPath);
        return;
    }
    if (!OracleHomeName.empty()) {
        OracleHomePath.clear();
        // This match is exact, letter case included. A home found by name but registered without a
        // path ends in the same error as an unknown name.
        for (Integer i = 0; i < OracleHomeCount; ++i)
            if (OracleHomes[i].Name == OracleHomeName) {
                OracleHomePath = OracleHomes[i].Path;
                break;
            }
        if (OracleHomePath.empty()) RaiseCannotFind(u"in " + OracleHomeName);
    } else {
        if (DefaultOracleHome >= 0) OracleHomePath = OracleHomes[DefaultOracleHome].Path;
        if (OracleHomePath.empty()) OracleHomePath = oracle.ReadString(u"ORACLE_HOME", 100);
        if (OracleHomePath.empty()) OracleHomePath = GetEnvironmentVariable(u"ORACLE_HOME");
        if (OracleHomePath.empty()) {
            OCIDLLPath = LibraryName;  // the system's search order finds it
            return;
        }
    }
    OracleHomePath = ExcludeTrailingPathDelimiter(OracleHomePath);
    OCIDLLPath = HomeLibrary(OracleHomePath);
    // A home asked for by name must hold the library, so its absence is an error. A home that was
    // merely guessed falls back to the system's search order.
    if (OCIDLLPath.empty()) {
        if (!OracleHomeName.empty()) RaiseCannotFind(OracleHomePath + u"/lib/" + LibraryName + u"*");
        OCIDLLPath = LibraryName;
    }
}

// RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
// the client's symbols from resolving references in other libraries, so its functions are reached
// through dlsym.
void* OpenModule(const String& path) { return dlopen(StringToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL); }

String ClientVersionText(void* module) {
    auto version = reinterpret_cast<_OCIClientVersion>(dlsym(module, "OCIClientVersion"));
    if (version) {
        sword part[5] = {};
        if (version(&part[0], &part[1], &part[2], &part[3], &part[4]) == 0)
            return Format(u"%d.%d.%d.%d.%d", {part[0], part[1], part[2], part[3], part[4]});
    }
    // The client's file name carries its version: libclntsh.so.11.1.
    const String name = ExtractFileName(OCIDLLPath);
    // Pos counts from 1 and substr from 0, so adding 3 skips the four characters of ".so.": in
    // "libclntsh.so.11.1" at is 10 and the text from index 13 is "11.1". A name without a suffix
    // gives "".
    const Integer at = Pos(u".so.", name);
    return at > 0 ? name.substr(at + 3) : String();
}

bool IsOCI7OnlyLibrary(const String& path) {
    String base = ExtractFileName(path);
    const auto dot = base.find(u'.');
    if (dot != String::npos) base.resize(dot);
    return SameText(base, u"ociw32");
}

// For clients above 9000 both handles come from the same path. dlopen counts its opens, so each
// handle needs its own dlclose before the library can leave the process.
void UnloadModules() {
    auto& s = State();
    if (s.ClientModule) dlclose(s.ClientModule);
    if (s.MainModule) dlclose(s.MainModule);
    s.ClientModule = nullptr;
    s.MainModule = nullptr;
}

void ReadVersionAndStyles() {
    auto& s = State();
    // A bare name is resolved by the loader's own search, so looking for it as a file would
    // wrongly reject it; only a path with a slash can be checked beforehand.
    const bool nameOnly = OCIDLLPath.find(u'/') == String::npos;
    if (!nameOnly && !FileExists(OCIDLLPath)) RaiseCannotFind(OCIDLLPath);
    if (!s.MainModule) s.MainModule = OpenModule(OCIDLLPath);
    if (!s.MainModule) {
        const String path = OCIDLLPath;
        if (nameOnly) RaiseCannotFind(path);
        OCIDLLPath.clear();
        throw Exception(SCannotLoad + path);
    }
    OCIVersionText = ClientVersionText(s.MainModule);
    OCIVersion = VersionStrToWord(OCIVersionText);

    // Must come before the test for an empty version, since this library is accepted by its file
    // name even when no version can be read from it.
    if (IsOCI7OnlyLibrary(OCIDLLPath)) {
        PossibleOCICallStyles = {OCI73};
        OCICallStyle = OCI73;
        return;
    }
    if (Trim(OCIVersionText).empty()) RaiseCannotFind(OCIDLLPath);
    if (OCIVersion >= 7300 && OCIVersion <= 7399) {
        PossibleOCICallStyles = {OCI73};
        OCICallStyle = OCI73;
        return;
    }
    // Below 8000 only 7.3 was accepted above, so 7200 or 7400 ends here.
    if (OCIVersion < 8000) throw Exception(u"OCI version " + OCIVersionText + u" is not supported");
    PossibleOCICallStyles = {OCI73, OCI80};
    // A style chosen beforehand is kept; OCI80 is only the default. FreeOCILibrary sets it back to
    // None, so a choice must be made again after an unload.
    if (OCICallStyle == None) OCICallStyle = OCI80;
    OCIClientModulePath = OCIVersion > 9000 ? OCIDLLPath : String();
}

// Decides by version which groups a client can be expected to export. For 8174 the og8i group
// applies but og9 and og10 do not; for 9201 og9 is added.
bool GroupApplies(TOCIEntryGroup group) {
    switch (group) {
        case ogOCI73: return PossibleOCICallStyles.Contains(OCI73);
        case ogOCI80:
        case ogLob:
        case ogExtProc:
        case ogSubscription:
        case ogObjects: return PossibleOCICallStyles.Contains(OCI80);
        case og8i: return OCIVersion > 8099;
        case og9:
        case og9Second: return OCIVersion > 8999;
        case og10: return OCIVersion > 9999;
    }
    return false;
}

void BindEntries() {
    auto& s = State();
    for (const auto& e : OCIEntries()) {
        if (!GroupApplies(e.Group)) continue;
        // The second group of version 9 entries is taken from the client module when one is open;
        // everything else comes from the main module.
        void* module = e.Group == og9Second && s.ClientModule ? s.ClientModule : s.MainModule;
        e.Bind(dlsym(module, e.Name));
    }
}

// Each option needs both its switch and a client new enough to know the flag. With the initial
// settings, 11204 gets object, threaded and events mode, while 8174 goes without events because
// OCIEventsMinVersion is 10200.
ub4 EnvironmentMode() {
    ub4 mode = OCI_OBJECT;
    if (OCIUnicode && OCIVersion >= 9000) mode |= OCI_UTF16;
    if (OCIThreadedMode && OCIVersion > 8040) mode |= OCI_THREADED;
    if (OCISharedMode && OCIVersion >= 8140) mode |= OCI_SHARED;
    if (OCIEventsMode && OCIVersion >= 8140 && OCIVersion >= OCIEventsMinVersion) mode |= OCI_EVENTS;
    return mode;
}

// Anything but OCI_SUCCESS counts as failure, even success with information. The global handle is
// cleared before raising so that later code does not take it for a working environment.
void CheckInit(sword status) {
    if (status == OCI_SUCCESS) return;
    GlobalOCIEnv = nullptr;
    throw EOCIInitError(Format(u"Can't initialize OCI. Error %d", {status}));
}

void CreateEnvironment() {
    ub4 mode = EnvironmentMode();
    // OCIEnvCreate does in one call, from 8.1 on, what older clients need two for: OCIInitialize
    // for the process, which has to come first, and then OCIEnvInit for the handle.
    if (OCIVersion >= 8100) {
        // Without the mutex OCI no longer serialises calls on the environment, so the callers have
        // to.
        if (OCIThreadedMode && !OCIEnvironmentMutex) mode |= OCI_NO_MUTEX;
        CheckInit(OCIEnvCreate(&GlobalOCIEnv, mode, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
    } else {
        CheckInit(OCIInitialize(mode, nullptr, nullptr, nullptr, nullptr));
        CheckInit(OCIEnvInit(&GlobalOCIEnv, OCIThreadedMode ? OCI_ENV_NO_MUTEX : OCI_DEFAULT, 0, nullptr));
    }
    const sword status = OCIHandleAlloc(GlobalOCIEnv, &GlobalOCIError, OCI_HTYPE_ERROR, 0, nullptr);
    if (status != OCI_SUCCESS) {
        // An environment without its error handle is of no use; it must not outlive the failure.
        OCIHandleFree(GlobalOCIEnv, OCI_HTYPE_ENV);
        GlobalOCIEnv = nullptr;
        GlobalOCIError = nullptr;
        // Raises without fail here, because status is already known not to be OCI_SUCCESS.
        CheckInit(status);
    }
    // Comes after the error handle is allocated, since setting the attribute reports through it.
    if (OCISubscriptionPort != 0 && OCIVersion >= 10200) {
        ub4 port = ub4(OCISubscriptionPort);
        CheckOCIStatus(OCIAttrSet1(GlobalOCIEnv, OCI_HTYPE_ENV, &port, 0, OCI_ATTR_SUBSCR_PORTNO, GlobalOCIError),
                       GlobalOCIError);
    }
    OCIEnvironmentReady = true;
}

}  // namespace

// Missing or non-numeric parts count as 0 and a fifth part is ignored: "11.2.0.4.0" gives 11204,
// "8.1.7" gives 8170 and "" gives 0.
Word VersionStrToWord(const String& VersionText) {
    const auto parts = SplitString(Trim(VersionText), u".");
    Integer result = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Integer part = i < parts.size() ? StrToIntDef(Trim(parts[i]), 0) : 0;
        result = result * 10 + part;
    }
    return Word(result);
}

void LoadOracleHomes() {
    std::lock_guard guard(State().EnvironmentLock);
    FindOracleHomes();
}

// Finding also loads: the version can only be read from the opened library, so on success the main
// module stays open for LoadOCILibrary to use.
void FindOCIClientLibrary() {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    FindOracleHomes();
    TRegKey oracle(OracleKey);
    ChooseLibrary(oracle);
    OCILiteServer = StartsText(u"YES", oracle.ReadString(u"OLITE", 100));
    try {
        ReadVersionAndStyles();
    } catch (...) {
        // A failed find leaves nothing loaded, so the next use searches again.
        UnloadModules();
        OCIVersionText.clear();
        OCIVersion = 0;
        PossibleOCICallStyles = {};
        throw;
    }
}

void LoadOCILibrary() {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    FindOCIClientLibrary();
    if (!s.MainModule) s.MainModule = OpenModule(OCIDLLPath);
    if (!s.MainModule) {
        const String path = OCIDLLPath;
        OCIDLLPath.clear();
        throw Exception(SCannotLoad + path);
    }
    if (!OCIClientModulePath.empty() && !s.ClientModule) {
        s.ClientModule = OpenModule(OCIClientModulePath);
        if (!s.ClientModule) {
            const String path = OCIClientModulePath;
            OCIDLLPath.clear();
            // The main module is closed as well, so that a failed load does not leave half of the
            // pair open.
            UnloadModules();
            throw Exception(u"Cannot load " + path);
        }
    }
    BindEntries();
    OCILibraryLoaded = true;
}

// The order matters: freeing the environment calls into the library, so it comes before the slots
// are reset and the modules closed. OracleHomeName and the mode switches survive, but a path set
// by hand in OCIDLLPath is cleared and must be set again.
void FreeOCILibrary() {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    FreeOraMTS();
    try {
        FreeOCIEnvironment();
    } catch (const Exception&) {
        // The handles die with the library; nothing more can be done for them.
    }
    // Repeated here because FreeOCIEnvironment returns early, or may raise, without having cleared
    // them.
    GlobalOCIEnv = nullptr;
    GlobalOCIError = nullptr;
    OCIEnvironmentReady = false;
    // No slot may point into a module that is about to go.
    ResetOCIEntries();
    UnloadModules();
    OCILibraryLoaded = false;
    OCIDLLPath.clear();
    OCIClientModulePath.clear();
    OCIVersionText.clear();
    OracleHomePath.clear();
    OCIVersion = 0;
    OCICallStyle = None;
    PossibleOCICallStyles = {};
}

// The client module is required only when a path for it was chosen; older clients work with the
// main module alone.
bool IsOCILoaded() {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    return s.MainModule && OCILibraryLoaded && (OCIClientModulePath.empty() || s.ClientModule);
}

void InitOCIEnvironment() {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    // Tested under the lock, so a thread that waited while another did the work does not create a
    // second environment.
    if (OCIEnvironmentReady) return;
    if (!IsOCILoaded()) LoadOCILibrary();
    if (PossibleOCICallStyles.Contains(OCI80)) CreateEnvironment();
    // Clients from 8.0 on support both styles and pass through both steps. A client with OCI73
    // alone creates no environment, so the flag has to be set here.
    if (PossibleOCICallStyles.Contains(OCI73)) {
        SetOCI7Threaded(OCIThreadedMode);
        OCIEnvironmentReady = true;
    }
}

void EnsureOCIInitialized() {
    if (!OCIEnvironmentReady) InitOCIEnvironment();
}

void FreeOCIEnvironment() {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    if (!OCIEnvironmentReady || !PossibleOCICallStyles.Contains(OCI80)) return;
    // The globals are emptied before the handles are freed, so that nothing picks up a freed
    // handle from them.
    pOCIError error = GlobalOCIError;
    pOCIEnv env = GlobalOCIEnv;
    GlobalOCIError = nullptr;
    GlobalOCIEnv = nullptr;
    OCIEnvironmentReady = false;
    // The error handle goes first: it was allocated under the environment, and freeing the
    // environment releases its children too.
    if (error) OCIHandleFree(error, OCI_HTYPE_ERROR);
    if (env) OCIHandleFree(env, OCI_HTYPE_ENV);
}

// The style is None until a library has been found, so this also catches use before
// initialisation. The checks for 8.1 and 9.0 below go by version, which is 0 in that state.
void CheckOCI() {
    if (OCICallStyle != OCI73 && OCICallStyle != OCI80) throw Exception(SOCINotInitialized);
}

void CheckOCI80() {
    if (OCICallStyle != OCI80) throw Exception(u"Need Oracle 8 Call Interface");
}

void CheckOCI81() {
    if (OCIVersion < 8100) throw Exception(u"Need Oracle 8i Call Interface");
}

void CheckOCI90() {
    if (OCIVersion < 9000) throw Exception(u"Need Oracle 9 Call Interface");
}

void LoadOraMTS() {
    auto& s = State();
    std::lock_guard guard(s.MTSLock);
    if (s.MTSModule) return;
    const String path = IncludeTrailingPathDelimiter(ExtractFilePath(OCIDLLPath)) + u"oramts.dll";
    // The altered search path makes Windows look for the helper's own dependencies in the helper's
    // folder, next to the OCI library, rather than in the program's folder.
    HMODULE module = LoadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) throw Exception(u"Can not find " + path);
    s.MTSModule = module;
    for (const char* name : {"OraMTSSvcGet", "OraMTSSvcRel", "OraMTSEnlCtxGet", "OraMTSJoinTxn", "OraMTSEnlCtxRel",
                             "OraMTSSvcEnlist"})
        BindOraMTSEntry(name, reinterpret_cast<void*>(GetProcAddress(module, name)));
    LoadDtcHelperLibrary();
}

void FreeOraMTS() {
    auto& s = State();
    std::lock_guard guard(s.MTSLock);
    if (!s.MTSModule) return;
    // The entries are emptied while the module is still loaded, so that none is left pointing into
    // unloaded code.
    for (const char* name : {"OraMTSSvcGet", "OraMTSSvcRel", "OraMTSEnlCtxGet", "OraMTSJoinTxn", "OraMTSEnlCtxRel",
                             "OraMTSSvcEnlist"})
        BindOraMTSEntry(name, nullptr);
    FreeLibrary(s.MTSModule);
    s.MTSModule = nullptr;
    FreeDtcHelperLibrary();
}

// Gives the holder an error handle of its own, so that calls on different threads do not overwrite
// each other's error details. Without a ready environment it borrows the global handle, which may
// be null, and FOwned stays false so the destructor leaves it alone.
TOCICallErrorHandle::TOCICallErrorHandle() : FHandle(GlobalOCIError) {
    if (!OCIEnvironmentReady || !GlobalOCIEnv) return;
    pOCIError own = nullptr;
    CheckOCIStatus(OCIHandleAlloc(GlobalOCIEnv, &own, OCI_HTYPE_ERROR, 0, nullptr));
    FHandle = own;
    FOwned = true;
}

TOCICallErrorHandle::~TOCICallErrorHandle() {
    if (FOwned) OCIHandleFree(FHandle, OCI_HTYPE_ERROR);
}

// A configured port is returned without asking OCI. Otherwise the environment is asked, and 0 is
// the answer when there is none.
Integer GetOCISubscriptionPort() {
    if (OCISubscriptionPort != 0) return OCISubscriptionPort;
    if (!GlobalOCIEnv) return 0;
    ub4 port = 0;
    CheckOCIStatus(OCIAttrGet1(GlobalOCIEnv, OCI_HTYPE_ENV, &port, nullptr, OCI_ATTR_SUBSCR_PORTNO, GlobalOCIError),
                   GlobalOCIError);
    return Integer(port);
}

bool IsUnicodeEnv(pOCIEnv hEnv, pOCIError hError) {
    // Earlier clients have no UTF-16 environments, so the attribute is not asked for.
    if (OCIVersion <= 8999) return false;
    if (!hError) hError = GlobalOCIError;
    ub1 unicode = 0;
    CheckOCIStatusEx(OCIAttrGet1(hEnv, OCI_HTYPE_ENV, &unicode, nullptr, OCI_ATTR_ENV_UTF16, hError), false, hError);
    return unicode != 0;
}

bool GetOCI7Threaded() { return State().OCI7Threaded; }

void SetOCI7Threaded(bool Value) {
    // Empty until a library has been found, so an earlier call has no effect, and Value is not
    // remembered.
    if (!PossibleOCICallStyles.Contains(OCI73)) return;
    State().OCI7Threaded = Value;
    opinit(0);
}

void RegisterDirectOCI(TDirectOCIProc Install, TDirectOCIProc Uninstall) {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    // Passing null restores the stub that raises, which keeps the pointers callable.
    s.InstallDirect = Install ? Install : &RaiseDirectNotLinked;
    s.UninstallDirect = Uninstall ? Uninstall : &RaiseDirectNotLinked;
}

void ApplyDirectMode(bool Direct, const String& HomeName, TOCICallStyle& ConnectionCallStyle) {
    auto& s = State();
    std::lock_guard guard(s.EnvironmentLock);
    // The library is unloaded before either procedure runs, because both modes share the same
    // entry slots. The connection's style is changed only on the way into direct mode.
    if (IsDirectMode() != Direct) {
        FreeOCILibrary();
        if (Direct) {
            ConnectionCallStyle = OCI80;
            s.InstallDirect();
        } else {
            s.UninstallDirect();
        }
    }
    // The home name is shared by the whole process, so asking for a different home unloads the
    // library for everyone; the next use then searches in the new home. Direct mode ignores the
    // name.
    if (!Direct && HomeName != OracleHomeName) {
        FreeOCILibrary();
        OracleHomeName = HomeName;
    }
}

// --- text buffers -------------------------------------------------------------------------------

void* StringToOCIText(const String& Text, Integer& ByteLength, bool UnicodeEnv) {
    // The result points into Text itself, so Text must outlive the buffer and stay unchanged, and
    // nothing may be written through it. ByteLength counts bytes without the terminator: "SCOTT"
    // gives 10 here and 5 in the ANSI branch.
    if (UnicodeEnv) {
        ByteLength = Integer(Text.size() * sizeof(Char));
        return const_cast<Char*>(Text.c_str());
    }
    const AnsiString ansi = StringToAnsi(Text);
    ByteLength = Integer(ansi.size());
    auto* buffer = new char[ansi.size() + 1];
    std::memcpy(buffer, ansi.c_str(), ansi.size() + 1);
    return buffer;
}

// UnicodeEnv must be the value given to StringToOCIText: only the ANSI branch allocated a buffer,
// and the other pointer belongs to a String.
void FreeOCIText(void* Buffer, bool UnicodeEnv) {
    if (!UnicodeEnv) delete[] static_cast<char*>(Buffer);
}

// Reads up to a terminator, so the buffer must have one; OCITextToStringLen is for text that comes
// with a length instead.
String OCITextToString(const void* Buffer, bool UnicodeEnv) {
    if (!Buffer) return {};
    if (UnicodeEnv) return String(static_cast<const Char*>(Buffer));
    return AnsiToString(static_cast<const char*>(Buffer));
}

String OCITextToStringLen(const void* Buffer, Integer ByteLength, bool UnicodeEnv) {
    if (!Buffer || ByteLength <= 0) return {};
    // The length is in bytes, so 10 bytes make 5 characters and an odd last byte is dropped.
    if (UnicodeEnv) return String(static_cast<const Char*>(Buffer), std::size_t(ByteLength) / sizeof(Char));
    return AnsiToString(std::string_view(static_cast<const char*>(Buffer), std::size_t(ByteLength)));
}
