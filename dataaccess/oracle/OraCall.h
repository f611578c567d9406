#pragma once
// The process-wide binding to the Oracle client library.
//
// Every Oracle call of the data-access layer goes through one table of entry points. Each slot
// is a typed function pointer named after the export it is bound from (OCIAttrGet and OCIAttrSet
// have two slots each, see OraCallEntries.h) and holds a stub raising "OCI function is not
// linked" until binding writes the library's export into it. Binding finds an installed client
// (homes from the registry store, then ORACLE_HOME, the library file, its version), loads it with
// dlopen and binds each group of exports by name with dlsym; FreeOCILibrary puts every slot back
// to the stub. Direct mode refills the same table from the direct network client through the
// installer registered with RegisterDirectOCI.
//
// Text buffers handed to the client library are UTF-16 in a UTF-16 environment, else ANSI.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

#include <cstddef>
#include <span>

// --- The client library's scalar and handle types -------------------------------------------

using sword = Integer;
using uword = Cardinal;
using sb1 = ShortInt;
using ub1 = Byte;
using sb2 = SmallInt;
using ub2 = Word;
using sb4 = Integer;
using ub4 = Cardinal;
using sb8 = Int64;
using ub8 = UInt64;
using boolean = Integer;
using OraText = unsigned char;

// Handles and descriptors are opaque to the layer.
using pOCIHandle = void*;
using pOCIEnv = void*;
using pOCIError = void*;
using pOCISvcCtx = void*;
using pOCIServer = void*;
using pOCISession = void*;
using pOCIStmt = void*;
using pOCIBind = void*;
using pOCIDefine = void*;
using pOCIDescribe = void*;
using pOCIAuthInfo = void*;
using pOCISPool = void*;
using pOCISubscription = void*;
using pOCIType = void*;
using pOCIRef = void*;
using pOCIColl = void*;
using pOCIString = void*;
using pOCILobLocator = void*;
using pOCIDateTime = void*;
using pOCIInterval = void*;
using pOCIRowid = void*;
using pOCIXMLType = void*;
using pOCIDOMDocument = void*;
using pOCIDirPathCtx = void*;
using pOCIDirPathColArray = void*;
using pOCIDirPathStream = void*;
using pLda = void*;  // OCI 7 login data area
using pCda = void*;  // OCI 7 cursor data area

// The client library's NUMBER: a length byte, then exponent and base-100 digits.
struct OCINumber {
    ub1 OCINumberPart[22];
};
struct OCITime {
    ub1 OCITimeHH, OCITimeMI, OCITimeSS;
};
struct OCIDate {
    sb2 OCIDateYYYY;
    ub1 OCIDateMM, OCIDateDD;
    OCITime OCIDateTime;
};

// --- Published constants the layer uses -------------------------------------------------------

constexpr sword OCI_SUCCESS = 0;
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;

constexpr ub4 OCI_DEFAULT = 0x00;
constexpr ub4 OCI_THREADED = 0x01;
constexpr ub4 OCI_OBJECT = 0x02;
constexpr ub4 OCI_EVENTS = 0x04;
constexpr ub4 OCI_ENV_NO_MUTEX = 0x08;
constexpr ub4 OCI_SHARED = 0x10;
constexpr ub4 OCI_NO_MUTEX = 0x80;
constexpr ub4 OCI_UTF16 = 0x4000;

constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;

constexpr ub4 OCI_ATTR_ENV_UTF16 = 209;
constexpr ub4 OCI_ATTR_SUBSCR_PORTNO = 390;

constexpr uword OCI_NUMBER_UNSIGNED = 0;
constexpr uword OCI_NUMBER_SIGNED = 2;

// --- The function table -----------------------------------------------------------------------

enum TOCIEntryGroup : Byte {
    ogOCI73,         // bound when OCI73 is possible
    ogOCI80,         // the OCI 8 groups: bound when OCI80 is possible
    ogLob,
    ogExtProc,
    ogSubscription,
    ogObjects,
    og8i,            // client 8.1 and later
    og9,             // client 9.0 and later
    og9Second,       // client 9.0 and later, from the second module
    og10             // client 10.0 and later
};

#include "dataaccess/oracle/OraCallEntries.h"

#define QV_OCI_DECLARE_SLOT(group, slot, exportName, result, params) \
    using _##slot = result(*) params;                                \
    extern _##slot slot;
QV_OCI_ENTRIES(QV_OCI_DECLARE_SLOT)
#undef QV_OCI_DECLARE_SLOT

// The slots as data, in table order: what binding walks and what tests inspect.
struct TOCIEntry {
    const char* Name;
    TOCIEntryGroup Group;
    void (*Bind)(void* proc);  // null puts the stub back
    bool (*IsLinked)();        // false while the slot holds the stub
};
std::span<const TOCIEntry> OCIEntries();
// Puts the not-linked stub into every slot.
void ResetOCIEntries();

// The client's version entry, looked up while choosing the library (it is not a slot).
using _OCIClientVersion = sword (*)(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate);

// Transaction-server support entries, bound from the helper library by LoadOraMTS.
using _OraMTSSvcGet = ub4 (*)(OraText* lpUname, OraText* lpPsswd, OraText* lpDbnam, pOCISvcCtx* pOCISvc,
                              pOCIEnv* pOCIEnv, ub4 dwFlags);
using _OraMTSSvcRel = ub4 (*)(pOCISvcCtx OCISvc);
using _OraMTSEnlCtxGet = ub4 (*)(OraText* lpUname, OraText* lpPsswd, OraText* lpDbnam, pOCISvcCtx pOCISvc,
                                 pOCIError pOCIErr, ub4 dwFlags, void** pCtxt);
using _OraMTSJoinTxn = ub4 (*)(void* pCtxt, void* pTrans);
using _OraMTSEnlCtxRel = ub4 (*)(void* pCtxt);
using _OraMTSSvcEnlist = ub4 (*)(pOCISvcCtx OCISvc, pOCIError OCIErr, void* lpTrans, ub4 dwFlags);
extern _OraMTSSvcGet OraMTSSvcGet;
extern _OraMTSSvcRel OraMTSSvcRel;
extern _OraMTSEnlCtxGet OraMTSEnlCtxGet;
extern _OraMTSJoinTxn OraMTSJoinTxn;
extern _OraMTSEnlCtxRel OraMTSEnlCtxRel;
extern _OraMTSSvcEnlist OraMTSSvcEnlist;
// Writes one of the six by its export name; a null proc puts the stub back.
void BindOraMTSEntry(const char* Name, void* Proc);

// --- Process-wide client state ----------------------------------------------------------------

enum TOCICallStyle : Byte { None, OCI73, OCI80 };

// The set of call styles the loaded library supports (bit n = ordinal n).
class TOCICallStyleSet {
public:
    constexpr TOCICallStyleSet() = default;
    constexpr TOCICallStyleSet(std::initializer_list<TOCICallStyle> styles) {
        for (auto s : styles) bits_ |= Byte(1u << s);
    }
    constexpr bool Contains(TOCICallStyle s) const { return bits_ & (1u << s); }
    constexpr void Include(TOCICallStyle s) { bits_ |= Byte(1u << s); }
    constexpr bool Empty() const { return bits_ == 0; }
    friend constexpr bool operator==(TOCICallStyleSet, TOCICallStyleSet) = default;

private:
    Byte bits_ = 0;
};

struct TOracleHome {
    String Path;
    String Key;
    String Name;
};
constexpr Integer MaxOracleHomes = 10;

// The mode-flag value of the direct network client; 0 in client-library mode.
constexpr Integer OCIModeDirect = 4;

extern String OCIDLLPath;
extern String OCIClientModulePath;
extern String OCIVersionText;
extern Word OCIVersion;
extern TOCICallStyle OCICallStyle;
extern TOCICallStyleSet PossibleOCICallStyles;
extern bool OCIThreadedMode;
extern bool OCIEnvironmentMutex;
extern bool OCISharedMode;
extern bool OCIEventsMode;
extern Word OCIEventsMinVersion;
extern bool OCIUnicode;
extern bool OCIEnvironmentReady;
extern bool OCILibraryLoaded;
extern pOCIEnv GlobalOCIEnv;
extern pOCIError GlobalOCIError;
extern bool OCILiteServer;
extern TOracleHome OracleHomes[MaxOracleHomes];
extern Integer OracleHomeCount;
extern Integer DefaultOracleHome;
extern String OracleHomePath;
extern String OracleHomeName;
extern Integer OCIErrorMessageSize;
extern Integer OCISubscriptionPort;
// OCIModeDirect while the direct network client fills the table, else 0; every "in direct
// mode" test of the Oracle layer reads it.
extern Integer OCIModeFlags;

inline bool IsDirectMode() { return OCIModeFlags == OCIModeDirect; }

// Raised only when the environment or its error handle cannot be created.
QV_DECLARE_EXCEPTION(EOCIInitError, Exception);

inline constexpr const Char* SOCINotLinked = u"OCI function is not linked";
inline constexpr const Char* SOCINotInitialized = u"OCI is not inizialized";

// a.b.c.d folded digit by digit: 9.2.0.1.0 gives 9201; a part that is no number counts 0.
Word VersionStrToWord(const String& VersionText);

// Fills the homes, the library path and the client version, and decides the call styles.
void FindOCIClientLibrary();
// Fills the homes alone, from the machine's registry.
void LoadOracleHomes();
// Finds, loads and binds; under the environment lock.
void LoadOCILibrary();
void FreeOCILibrary();
bool IsOCILoaded();
void InitOCIEnvironment();
void EnsureOCIInitialized();
void FreeOCIEnvironment();

void CheckOCI();
void CheckOCI80();
void CheckOCI81();
void CheckOCI90();

void LoadOraMTS();
void FreeOraMTS();

// An error handle of its own for one call made without a connection at hand (the conversions
// of numbers, date-times and intervals) and the status check that follows it: on the shared
// GlobalOCIError, threads converting at once would read the errors of each other's calls.
// Allocated on GlobalOCIEnv and freed at the end of the scope. Before the environment exists
// it is GlobalOCIError, which is then empty, as such calls always were.
class TOCICallErrorHandle {
public:
    TOCICallErrorHandle();
    ~TOCICallErrorHandle();
    TOCICallErrorHandle(const TOCICallErrorHandle&) = delete;
    TOCICallErrorHandle& operator=(const TOCICallErrorHandle&) = delete;

    operator pOCIError() const { return FHandle; }

private:
    pOCIError FHandle = nullptr;
    bool FOwned = false;
};

Integer GetOCISubscriptionPort();
// An empty error handle means GlobalOCIError.
bool IsUnicodeEnv(pOCIEnv hEnv, pOCIError hError = nullptr);
bool GetOCI7Threaded();
void SetOCI7Threaded(bool Value);

// The direct network client registers its installer here; ApplyDirectMode calls it.
using TDirectOCIProc = void (*)();
void RegisterDirectOCI(TDirectOCIProc Install, TDirectOCIProc Uninstall);
// Run by a connection before it connects: switches the process to or from direct mode and
// to the connection's home. ConnectionCallStyle becomes OCI80 when switching to direct mode.
void ApplyDirectMode(bool Direct, const String& HomeName, TOCICallStyle& ConnectionCallStyle);

// --- Text buffers -----------------------------------------------------------------------------

// The buffer to hand to the client: in UTF-16 mode the string's own characters (the string must
// outlive the call), else a new ANSI copy with its NUL that FreeOCIText releases.
void* StringToOCIText(const String& Text, Integer& ByteLength, bool UnicodeEnv);
void FreeOCIText(void* Buffer, bool UnicodeEnv);
String OCITextToString(const void* Buffer, bool UnicodeEnv);
String OCITextToStringLen(const void* Buffer, Integer ByteLength, bool UnicodeEnv);
inline Integer OCICharSize(bool UnicodeEnv) { return UnicodeEnv ? 2 : 1; }

// The text buffer handed to the client, released however the call ends.
class TOCIText {
public:
    TOCIText(const String& text, bool unicode) : text_(text), unicode_(unicode) {
        buffer_ = StringToOCIText(text_, length_, unicode_);
    }
    ~TOCIText() { FreeOCIText(buffer_, unicode_); }
    TOCIText(const TOCIText&) = delete;
    TOCIText& operator=(const TOCIText&) = delete;
    OraText* Data() const { return static_cast<OraText*>(buffer_); }
    Integer Length() const { return length_; }

private:
    String text_;
    bool unicode_;
    void* buffer_ = nullptr;
    Integer length_ = 0;
};

