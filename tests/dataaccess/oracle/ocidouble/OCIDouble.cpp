// A stand-in for the Oracle client library: a shared library that the loader finds, loads and
// binds like the real one. It exports only the entry points it implements, so every other slot
// keeps its not-linked stub, plus a control interface through which tests set its version and
// error records and read what the layer passed in. Numbers, date-times and intervals are the
// direct client's codecs; no exception ever leaves an entry point.

#include "tests/dataaccess/oracle/ocidouble/OCIDoubleShared.h"
#include "dataaccess/oracle/OraCallCDA.h"
#include "dataaccess/oranet/NetDateTime.h"
#include "dataaccess/oranet/NetInterval.h"
#include "dataaccess/oranet/NetNumber.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Entry points need C linkage so that the loader finds them by their plain names, and default
// visibility keeps them in the dynamic symbol table even when the library is built with hidden
// symbols. The helpers below sit in unnamed namespaces, so they cannot clash with symbols of the
// program that loads this library.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// An environment is the root the other handles point back to. Its Utf16 flag decides how texts are
// read and written for the handles hung on it: two-byte units when set, the 8-bit code page
// otherwise. Environments are not entered in Control().Handles, so QVDoubleReset leaves them alone
// and OCIHandleFree with type 1 is what deletes them.
struct TEnv {
    ub4 Mode = 0;
    bool Utf16 = false;
    ub4 SubscriptionPort = 0;
};

// An error handle holds one record, which the next failure overwrites. Code 0 means no error is
// stored, and OCIErrorGet then answers 100. Env is kept because the message must go out in the
// text form of the environment the handle was allocated from.
struct TError {
    TEnv* Env = nullptr;
    sb4 Code = 0;
    String Text;
};

// A descriptor carries a codec according to its type: DateTime for 68 to 70, Interval for 62 and
// 63, neither for 50, 56 and 74. DescriptorOf relies on this, testing which pointer is set instead
// of the type number.
struct TDescriptor {
    ub4 Type = 0;
    std::unique_ptr<TNetDateTime> DateTime;
    std::unique_ptr<TNetInterval> Interval;
    // File locators (56): the names as the layer passed them (bytes of its text form), whether
    // they were ever set, the open flag and where a streaming read goes on.
    std::string FileDir, FileName;
    bool FileNamed = false;
    bool FileOpen = false;
    // A zero-based position, while the offsets callers pass count from 1. Zero also means that no
    // stream is under way, which is how OCILobRead tells a first polling read from a later one.
    std::size_t FileReadPos = 0;
    // LOB locators (50): only temporaries, written whole; their bytes.
    bool LobTemporary = false;
    std::string LobData;
};

// Service context (3), statement (4), server (8), session or auth-info (9), transaction (10).
struct THandle {
    ub4 Type = 0;
    TEnv* Env = nullptr;
    // Values are kept as text whatever their kind, so that they can be logged as they stand. The
    // numeric ones of a statement, such as 9, 24 and 164, must therefore hold decimal digits, as
    // they are turned back with stoul or stol when read.
    std::map<ub4, std::string> Attributes;
    // Subscriptions (13): the callback and context the layer set.
    void* Callback = nullptr;
    void* Context = nullptr;
    // Change descriptors (77, 78, 79): numbers, a text, a collection of descriptors.
    std::map<ub4, ub4> Numbers;
    // Callers are given pointers straight into this string (a table name, a row id, a pool's
    // name), so it must not change while they may still read it.
    std::string Text;
    // The children belong to this handle: FreeTree deletes them with it. They are registered in
    // Control().Handles as well, since the layer passes them back as handles of their own.
    std::vector<void*> Items;
    // Describe parameters: the lists they lead to, by attribute; a list's first position.
    std::map<ub4, void*> Lists;
    // OCIParamGet subtracts this from the position asked for. A function's argument list starts at
    // 0 because its result stands there; with 0 set, position 1 is the second item of Items.
    ub4 FirstPosition = 1;
    // Statements: the buffers of text binds by name, which scripted answers fill.
    struct TBindBuffer {
        void* Value = nullptr;
        sb4 Size = 0;
        sb2* Indicator = nullptr;
        ub2* Length = nullptr;
        // The layer set the bind's character set to UTF-16 (1000).
        bool Utf16 = false;
    };
    // Only binds of type 5 are recorded here. The key is the name exactly as the layer passed it,
    // so a scripted answer reaches a bind only when QVDoubleSetBindAnswer was given the same
    // spelling.
    std::map<std::string, TBindBuffer> Binds;
};

// Gives a handle that is not registered yet. The caller has to insert it into Control().Handles,
// otherwise HandleOf answers null for it and the entry points refuse it with -2.
THandle* MakeHandle(ub4 type, TEnv* env) {
    auto* h = new THandle;
    h->Type = type;
    h->Env = env;
    return h;
}

// Frees a handle and the descriptors it holds.
void FreeTree(THandle* h);

// The state the tests script and the records they read back, in one object, so that QVDoubleReset
// can return to the defaults by assigning a fresh one. Live and Handles hold raw owning pointers,
// which is why their contents have to be deleted before that assignment.
struct TControl {
    sword Version[5] = {10, 2, 0, 1, 0};
    sword VersionStatus = 0;
    sword EnvStatus = 0;
    sword ErrorHandleStatus = 0;
    bool ErrorOverride = false;
    sword ErrorResult = 0;
    sb4 ErrorCode = 0;
    String ErrorText;
    // This value and the two below start as all ones, which tells a test that the entry point was
    // not called since the last reset; a mode of 0 would be a real answer.
    ub4 EnvCreateMode = 0xFFFFFFFF;
    ub4 InitializeMode = 0xFFFFFFFF;
    ub4 EnvInitMode = 0xFFFFFFFF;
    int OpinitCalls = 0;
    // This text and the three after it keep what the layer passed in its last conversion call. The
    // control interface returns pointers into them, so a later conversion or a reset ends the life
    // of a pointer read before.
    String NumberMask;
    String NumberParams;
    String DateTimeMask;
    String ZoneText;
    ub4 CheckFlags = 0;
    // The descriptors handed out and not yet freed. A pointer from the caller is looked up here
    // before it is dereferenced, so one that was freed is refused instead of being read.
    std::set<void*> Live;
    // Sessions: every handle of types 3 to 10 the layer holds, the calls made on them in
    // order, the banner OCIServerVersion answers and the answers of the next prepares.
    std::set<void*> Handles;
    std::vector<std::string> Calls;
    // Backs the pointer QVDoubleCallLog returns; a local string there would be gone when the test
    // reads it.
    std::string CallText;
    std::string Banner = "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production";
    std::vector<sword> PrepareAnswers;
    // Unlike the queues of answers, which are used up one call at a time, the logon status and
    // code hold for every later logon until they are set again or reset.
    sword LogonStatus = 0;
    sb4 LogonCode = 0;
    // The answers of the next fetches (status, rows the fetch adds to the row count).
    std::vector<std::pair<sword, ub4>> FetchAnswers;
    // The statuses of the next executes (0 when none is queued), and the texts output binds
    // of these names receive on every execute.
    std::vector<sword> ExecuteAnswers;
    std::map<std::string, String> BindAnswers;
    // The bind made last, whose attributes the next bind-handle settings are.
    THandle* LastBindStatement = nullptr;
    std::string LastBindName;
    // The select list every statement prepared from now on describes (both call styles).
    struct TScriptedColumn {
        std::string Name;
        ub4 Type, Size, Precision, Scale, Nullable, Form, CharLength, Fraction;
        std::string Schema, TypeName;  // named types and REFs
    };
    std::vector<TScriptedColumn> Columns;
    // The rows of object, collection, XML and REF columns by position (1-based): an instance or
    // REF of the object cache, or null; rows past the end are null.
    std::map<ub4, std::vector<void*>> ColumnValues;
    // The rows of BFILE columns by position (1-based): the directory alias and file name a
    // fetched locator names, or null (no value); rows past the end are null.
    struct TFileValue {
        // True by default, so that a value made for a row past the end of the script reads as null
        // without further work.
        bool Null = true;
        std::string Dir, Name;
    };
    std::map<ub4, std::vector<TFileValue>> ColumnFiles;
    // The defines of statements: what OCIDefineObject was given, and the step between rows.
    struct TDefine {
        void* Stmt = nullptr;
        ub4 Position = 0;
        ub2 Type = 0;
        void** Instances = nullptr;
        void** Indicators = nullptr;
        // The distance in bytes from one row's cell to the next. Zero means that no step was set:
        // object and BFILE defines then take the cells as adjacent pointers, while plain defines
        // fed by the row source need a step as soon as one call fetches more than a single row.
        ub4 Skip = 0;
        // The buffer and indicator of a plain define, and the indicator's step between rows.
        void* Value = nullptr;
        sb2* Indicator = nullptr;
        ub4 IndicatorSkip = 0;
    };
    // Held by pointer because the address of a define is the handle its caller keeps. Growth of
    // the vector moves the unique_ptr, not the define, so earlier handles stay good.
    std::vector<std::unique_ptr<TDefine>> Defines;
    // A query of SourceRows numbered rows that statements executed from now on fetch from, in
    // any direction: integer defines receive the row's number, text defines "row <n>", a LONG
    // column (OCI 7, piecewise) SourceLong followed by the row's number.
    bool HasSource = false;
    // Rows are numbered from 1 to this count. With 0 the source exists but gives no row, and a
    // fetch answers 100.
    ub4 SourceRows = 0;
    // A fetch that would give this row fails with ORA-03113 (0: none).
    ub4 SourceFailRow = 0;
    std::string SourceLong;
    // Directory aliases of file locators and the folders they name.
    std::map<std::string, std::string> Directories;
};

// The OCI 7 cursors and their scripted answers; the message of a scripted error code (empty
// when none was given).
void ResetOCI7();
std::string OCI7Message(sb4 code);

// A local static is made at first use, so an entry point called while other static objects are
// still being initialised finds the state ready.
TControl& Control() {
    static TControl control;
    return control;
}

void Log(const std::string& call) { Control().Calls.push_back(call); }

// The gate for handles that come from the caller: null, unregistered and wrongly typed pointers
// all give null, which the entry points turn into -2. The registry is asked before Type is read;
// the other way round a freed handle would be dereferenced.
THandle* HandleOf(const void* p, ub4 type) {
    auto* h = static_cast<THandle*>(const_cast<void*>(p));
    if (!h || !Control().Handles.count(h) || h->Type != type) return nullptr;
    return h;
}

// Two upper-case digits a byte, without separators: the bytes 10 and 255 give "0AFF". The buffer
// has three places because snprintf adds a terminator.
std::string Hex(const void* data, std::size_t size) {
    std::string out;
    char b[3];
    for (std::size_t k = 0; k < size; ++k) {
        std::snprintf(b, sizeof b, "%02X", static_cast<const unsigned char*>(data)[k]);
        out += b;
    }
    return out;
}

// The size is in bytes in both forms, so it is halved for UTF-16: 8 bytes are 4 units. The log and
// the scripts are UTF-8, and this is where the layer's texts are brought into that form. A null
// pointer gives an empty text whatever its size.
std::string Utf8Text(const void* text, std::size_t size, bool utf16) {
    if (!text) return {};
    if (utf16) return StringToUtf8(String(static_cast<const Char*>(text), size / 2));
    return StringToUtf8(AnsiToString(std::string_view(static_cast<const char*>(text), size)));
}

// The two overloads differ only by parameter type. An error handle arrives at the entry points as
// void*, so it has to be cast to TError* first; without the cast the overload for environments
// would be chosen and would read the record as a TEnv. Null counts as the 8-bit form in both.
bool Utf16Of(TError* error) { return error && error->Env && error->Env->Utf16; }
bool Utf16Of(void* env) { return env && static_cast<TEnv*>(env)->Utf16; }

String TextIn(const void* text, std::size_t byteLength, bool utf16) {
    if (!text) return {};
    if (utf16) return String(static_cast<const Char*>(text), byteLength / 2);
    return AnsiToString(std::string_view(static_cast<const char*>(text), byteLength));
}

// Copies out with a terminator; false when the text does not fit in size bytes.
bool TextOut(const String& text, void* buffer, std::size_t size, std::size_t& written, bool utf16) {
    // The count given back is in bytes and leaves out the terminator, which still has to fit:
    // "ORA" in UTF-16 writes 6 and needs 8 bytes of room. The count is set before the test, so it
    // tells the length even when false is returned and the buffer is untouched.
    if (utf16) {
        written = text.size() * 2;
        if (written + 2 > size) return false;
        std::memcpy(buffer, text.data(), written);
        std::memset(static_cast<char*>(buffer) + written, 0, 2);
    } else {
        // The length is that of the converted text, which need not equal the number of UTF-16
        // units. One byte more is needed for the terminator, and c_str provides it for the copy.
        const AnsiString ansi = StringToAnsi(text);
        written = ansi.size();
        if (written + 1 > size) return false;
        std::memcpy(buffer, ansi.c_str(), written + 1);
    }
    return true;
}

// Stores the record OCIErrorGet will read and answers -1, so that an entry point can fail in one
// return statement. A null error handle is accepted: the status still tells of the failure, only
// the details are lost.
sword Fail(void* errhp, sb4 code, const String& text) {
    if (auto* error = static_cast<TError*>(errhp)) {
        error->Code = code;
        error->Text = text;
    }
    return -1;
}

// The failure of a codec, with the ORA number of its text when it has one.
sword FailWith(void* errhp, const Exception& e, sb4 otherCode) {
    const String& text = e.Message();
    Integer code = otherCode;
    // Takes the five digits after the prefix: "ORA-01722: invalid number" gives 1722. A text
    // without the prefix keeps the code the caller chose for its kind of conversion.
    if (StartsStr(u"ORA-", text)) TryStrToInt(text.substr(4, 5), code);
    return Fail(errhp, code, text);
}

// Runs the body of an entry point and turns what it throws into a status and an error record,
// since an exception must not cross the C interface. Failures of the codecs keep their message;
// other exceptions become error 600. The body's own return value passes through unchanged, so it
// can still answer with Fail itself.
template <typename F>
sword Guard(void* errhp, sb4 otherCode, F body) {
    try {
        return body();
    } catch (const Exception& e) {
        return FailWith(errhp, e, otherCode);
    } catch (...) {
        return Fail(errhp, 600, u"ORA-00600: internal error");
    }
}

TDescriptor* DescriptorOf(const void* p, bool interval) {
    auto* d = static_cast<TDescriptor*>(const_cast<void*>(p));
    if (!d || !Control().Live.count(d)) return nullptr;
    // The descriptor is live, but it may be of another family: an interval passed where a
    // date-time is expected has no DateTime, and the caller of this function would dereference
    // null without this test.
    if (interval ? !d->Interval : !d->DateTime) return nullptr;
    return d;
}

std::span<const Byte> NumberBytes(const void* number) {
    auto* p = static_cast<const Byte*>(number);
    // A number takes 22 bytes: a length byte and up to 21 bytes of value. The length is capped, so
    // a first byte of 255 gives a span of 21 and does not reach past the structure.
    return {p + 1, std::min<std::size_t>(p[0], 21)};
}

void WriteNumber(void* number, const TBytes& bytes) {
    auto* p = static_cast<Byte*>(number);
    // The whole structure is cleared first, so that the bytes behind a short number are zero and
    // not left from an earlier value. The codec's bytes must number at most 21 to fit behind the
    // length.
    std::memset(p, 0, 22);
    p[0] = Byte(bytes.size());
    std::memcpy(p + 1, bytes.data(), bytes.size());
}

// NLS_NUMERIC_CHARACTERS='dg', where a quote inside stands doubled.
void ReadNumericCharacters(const String& params, Char& decimal, Char& group) {
    // These defaults stay when the parameters are absent, start otherwise, or hold anything but
    // exactly two characters between the quotes.
    decimal = u'.';
    group = u',';
    const String head = u"NLS_NUMERIC_CHARACTERS='";
    if (!StartsText(head, params)) return;
    String chars;
    for (std::size_t i = head.size(); i < params.size(); ++i) {
        // A doubled quote stands for one and a single quote ends the list. For ',''' the comma is
        // taken, the next two quotes give one quote, and the last ends the loop: the decimal
        // separator is a comma and the group separator a quote.
        if (params[i] == u'\'') {
            if (i + 1 < params.size() && params[i + 1] == u'\'') {
                chars += u'\'';
                ++i;
                continue;
            }
            break;
        }
        chars += params[i];
    }
    if (chars.size() == 2) {
        decimal = chars[0];
        group = chars[1];
    }
}

// The message carries its own ORA number, from which FailWith sets code 1722 in the error handle,
// whatever fallback code the calling entry point gave to Guard.
[[noreturn]] void InvalidNumber() { throw Exception(u"ORA-01722: invalid number"); }

// Mantissa with the decimal separator and an exponent, read against an EEEE mask.
String NormaliseExponentText(const String& text, Char decimal) {
    // Rewrites scientific notation as plain digits with a point by moving the point through the
    // digits. With a comma as separator "-1,5E3" becomes "-1500": the digits are "15", one of them
    // stands before the comma, and the exponent raises that to four places, so two zeros are
    // added.
    const auto e = text.find_first_of(u"eE");
    if (e == String::npos) InvalidNumber();
    String mantissa = text.substr(0, e);
    Integer exponent = 0;
    if (!TryStrToInt(text.substr(e + 1), exponent)) InvalidNumber();
    String sign;
    if (!mantissa.empty() && (mantissa[0] == u'+' || mantissa[0] == u'-')) {
        if (mantissa[0] == u'-') sign = u"-";
        // The sign is kept apart and removed, so that the positions counted below are those of
        // digits and the separator alone.
        mantissa.erase(0, 1);
    }
    const auto point = mantissa.find(decimal);
    String digits = mantissa;
    // The number of digits before the separator. Without a separator that is the whole mantissa;
    // the exponent is added after the digits were checked.
    Integer intDigits = Integer(mantissa.size());
    if (point != String::npos) {
        digits.erase(point, 1);
        intDigits = Integer(point);
    }
    for (Char c : digits)
        if (c < u'0' || c > u'9') InvalidNumber();
    intDigits += exponent;
    // The point falls before the first digit, so zeros fill the gap. For 1.5E-3 the count is 1 - 3
    // = -2, which gives "0." then "00" then "15": 0.0015.
    if (intDigits <= 0) return sign + u"0." + String(std::size_t(-intDigits), u'0') + digits;
    if (std::size_t(intDigits) >= digits.size()) return sign + digits + String(intDigits - digits.size(), u'0');
    // The point falls inside the digits: 1.25E1 has the digits "125" and a count of 2, which gives
    // 12.5.
    return sign + digits.substr(0, intDigits) + u"." + digits.substr(intDigits);
}

// Text read position by position against a mask of S, 9, D and G.
String NormaliseMaskedText(const String& text, const String& mask, Char decimal, Char group) {
    // A text longer than its mask cannot be matched and is refused. A shorter one is accepted, as
    // the mask is read only as far as the text goes.
    if (text.size() > mask.size()) InvalidNumber();
    String out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        // With comma and point as decimal and group separators, "-1.234,56" read against S9G999D99
        // gives "-1234.56": the sign is kept when it is a minus, the group separator is checked
        // and dropped, and the decimal separator becomes a point. Mask characters other than S, D
        // and G ask for a digit.
        switch (mask[i]) {
            case u'S':
                if (c != u'+' && c != u'-') InvalidNumber();
                if (c == u'-') out += u'-';
                break;
            case u'D':
                if (c != decimal) InvalidNumber();
                out += u'.';
                break;
            case u'G':
                if (c != group) InvalidNumber();
                break;
            default:
                if (c < u'0' || c > u'9') InvalidNumber();
                out += c;
        }
    }
    return out;
}

// The number codec is given and gives texts with a point whatever the locale of the process. The
// separators the layer asked for are put in and taken out around it.
TFormatSettings PointSettings() {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u'.';
    return s;
}

}  // namespace

// --- control interface of the tests -------------------------------------------------------------

// The calls on sessions and transactions so far, one a line.
QV_EXPORT const char* QVDoubleCallLog() {
    // The text is put together anew at each call and the pointer leads into it, so it holds until
    // the next call of this function or a reset. Clearing the log does not touch a text already
    // returned.
    auto& c = Control();
    c.CallText.clear();
    for (const std::string& call : c.Calls) c.CallText += call + "\n";
    return c.CallText.c_str();
}

QV_EXPORT void QVDoubleClearCallLog() { Control().Calls.clear(); }

QV_EXPORT void QVDoubleSetServerBanner(const char* banner) { Control().Banner = banner; }

// The answers of the next OCITransPrepare calls, in order; 0 once they are used up.
QV_EXPORT void QVDoubleQueuePrepareAnswer(sword answer) { Control().PrepareAnswers.push_back(answer); }

// The next logons answer this status, with this code in the error handle (0: none).
QV_EXPORT void QVDoubleSetLogonAnswer(sword status, sb4 code) {
    // Used by OCISessionBegin and OCISessionGet, and the status by olog as well. The code is
    // written to an error handle only when the status is not 0 either.
    Control().LogonStatus = status;
    Control().LogonCode = code;
}

QV_EXPORT int QVDoubleLiveHandles() { return int(Control().Handles.size()); }

QV_EXPORT void QVDoubleReset() {
    // Everything registered is deleted first and the state is then replaced by a fresh one,
    // followed by the OCI 7 state and the object cache. Pointers the layer still holds to
    // descriptors, handles or defines are dead afterwards, so a reset belongs between tests, when
    // the layer has let go of its handles.
    Control().ExecuteAnswers.clear();
    Control().BindAnswers.clear();
    Control().LastBindStatement = nullptr;
    auto& c = Control();
    for (void* p : c.Live) delete static_cast<TDescriptor*>(p);
    c.Live.clear();
    // Handles are deleted one at a time and not through FreeTree: children are registered too, so
    // walking the trees would delete them twice, and it would also erase from the set during this
    // loop.
    for (void* p : c.Handles) delete static_cast<THandle*>(p);
    c.Handles.clear();
    c = TControl{};
    ResetOCI7();
    ocidouble::ResetObjectCache();
}

QV_EXPORT void QVDoubleSetVersion(sword major, sword minor, sword update, sword patch, sword port, sword status) {
    auto& c = Control();
    c.Version[0] = major;
    c.Version[1] = minor;
    c.Version[2] = update;
    c.Version[3] = patch;
    c.Version[4] = port;
    c.VersionStatus = status;
}

QV_EXPORT void QVDoubleFailEnvironment(sword envStatus, sword errorHandleStatus) {
    // The first status is what OCIEnvCreate and OCIInitialize answer, the second what
    // OCIHandleAlloc answers for an error handle (type 2). OCIEnvInit succeeds regardless. Zero
    // for both brings back normal behaviour.
    Control().EnvStatus = envStatus;
    Control().ErrorHandleStatus = errorHandleStatus;
}

// What OCIErrorGet answers from now on, whatever the handle holds; result 1000 stops that.
QV_EXPORT void QVDoubleSetErrorRecord(sword result, sb4 code, const char16_t* text) {
    auto& c = Control();
    // While the override is on, every error handle reports this record, even one that holds no
    // error. The value 1000 is only a switch of this interface and is not handed to the layer,
    // because the override is then off.
    c.ErrorOverride = result != 1000;
    c.ErrorResult = result;
    c.ErrorCode = code;
    c.ErrorText = text ? String(text) : String();
}

QV_EXPORT void QVDoubleSetHandleError(void* errhp, sb4 code, const char16_t* text) {
    // Fills the handle's own record just as a failing entry point would; an override set through
    // QVDoubleSetErrorRecord still goes before it.
    Fail(errhp, code, text ? String(text) : String());
}

// Flags the validity checks report on top of their own findings.
QV_EXPORT void QVDoubleSetCheckFlags(ub4 flags) { Control().CheckFlags = flags; }

QV_EXPORT ub4 QVDoubleEnvCreateMode() { return Control().EnvCreateMode; }
QV_EXPORT ub4 QVDoubleInitializeMode() { return Control().InitializeMode; }
QV_EXPORT ub4 QVDoubleEnvInitMode() { return Control().EnvInitMode; }
QV_EXPORT int QVDoubleOpinitCalls() { return Control().OpinitCalls; }
QV_EXPORT int QVDoubleLiveDescriptors() { return int(Control().Live.size()); }
// This pointer and those of the next three functions lead into the recorded texts themselves, so a
// test should copy a text before it makes the layer convert again.
QV_EXPORT const char16_t* QVDoubleNumberMask() { return Control().NumberMask.c_str(); }
QV_EXPORT const char16_t* QVDoubleNumberParams() { return Control().NumberParams.c_str(); }
QV_EXPORT const char16_t* QVDoubleDateTimeMask() { return Control().DateTimeMask.c_str(); }
QV_EXPORT const char16_t* QVDoubleZoneText() { return Control().ZoneText.c_str(); }

// --- version, environment, handles, errors and attributes ----------------------------------------

QV_EXPORT sword OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* port) {
    auto& c = Control();
    *major = c.Version[0];
    *minor = c.Version[1];
    *update = c.Version[2];
    *patch = c.Version[3];
    *port = c.Version[4];
    // The version numbers are written even when the status set for the call is a failure, so a
    // caller has to look at the status before it uses them.
    return c.VersionStatus;
}

QV_EXPORT sword opinit(ub4) {
    ++Control().OpinitCalls;
    return 0;
}

QV_EXPORT sword OCIEnvCreate(void** envhpp, ub4 mode, void*, void*, void*, void*, size_t, void**) {
    auto& c = Control();
    // Recorded before the failure is answered, so that a test can see which mode was asked for
    // even when the creation was made to fail. The environment pointer is left as it was in that
    // case.
    c.EnvCreateMode = mode;
    if (c.EnvStatus != 0) return c.EnvStatus;
    *envhpp = new TEnv{mode, (mode & 0x4000) != 0, 0};
    return 0;
}

QV_EXPORT sword OCIInitialize(ub4 mode, void*, void*, void*, void*) {
    Control().InitializeMode = mode;
    return Control().EnvStatus;
}

QV_EXPORT sword OCIEnvInit(void** envhpp, ub4 mode, size_t, void**) {
    // The older way to an environment, after OCIInitialize. Its environments use the 8-bit text
    // form whatever the mode says; only OCIEnvCreate turns the mode's 0x4000 bit into UTF-16.
    Control().EnvInitMode = mode;
    *envhpp = new TEnv{mode, false, 0};
    return 0;
}

QV_EXPORT sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
    // Gives handles of types 3, 4, 7, 8, 9, 10, 13 and 27 and enters them in the registry. Type 5
    // is left out because a bind is represented by its statement. The parent is taken as the
    // environment, which the handle keeps for its text form.
    if (((type >= 3 && type <= 10 && type != 5 && type != 6) || type == 13 || type == 27) && parenth) {
        auto* h = MakeHandle(type, static_cast<TEnv*>(const_cast<void*>(parenth)));
        Control().Handles.insert(h);
        *hndlpp = h;
        Log("OCIHandleAlloc " + std::to_string(type));
        return 0;
    }
    // What is left is the error handle, type 2. It is not registered, so it does not count in
    // QVDoubleLiveHandles, and its allocation is not logged.
    if (type != 2 || !parenth) return -2;
    if (Control().ErrorHandleStatus != 0) return Control().ErrorHandleStatus;
    *hndlpp = new TError{static_cast<TEnv*>(const_cast<void*>(parenth)), 0, {}};
    return 0;
}

namespace {
// Declared ahead of its definition further down, because freeing a subscription handle has to
// clear it.
THandle*& LastSubscription();
}  // namespace

QV_EXPORT sword OCIHandleFree(void* hndlp, ub4 type) {
    if (!hndlp) return -2;
    // Environments and error handles are not in the registry, so they are deleted by the type the
    // caller states. The other types go through HandleOf, and one that is unknown or already freed
    // gives -2.
    if (type == 1) delete static_cast<TEnv*>(hndlp);
    else if (type == 2) delete static_cast<TError*>(hndlp);
    else if (THandle* h = HandleOf(hndlp, type)) {
        // A statement's defines go with it: a later handle may take its address.
        if (type == 4) std::erase_if(Control().Defines, [hndlp](const auto& d) { return d->Stmt == hndlp; });
        // A freed subscription delivers no more changes.
        if (type == 13 && LastSubscription() == h) LastSubscription() = nullptr;
        // Takes the children with it, for example the parameters under a describe handle, and
        // removes each from the registry. Parameters the layer obtained from this handle are dead
        // from here on.
        FreeTree(h);
        Log("OCIHandleFree " + std::to_string(type));
    } else
        return -2;
    return 0;
}

QV_EXPORT sword OCIErrorGet(void* hndlp, ub4, ub1*, sb4* errcodep, ub1* bufp, ub4 bufsiz, ub4 type) {
    if (type != 2 || !hndlp) return -2;
    auto* error = static_cast<TError*>(hndlp);
    auto& c = Control();
    sword result = 0;
    sb4 code = error->Code;
    String text = error->Text;
    // The scripted record goes before the handle's own, including its status, so a test can make
    // this call itself fail. Without an override an empty record answers 100 and leaves the
    // caller's code and buffer untouched.
    if (c.ErrorOverride) {
        result = c.ErrorResult;
        code = c.ErrorCode;
        text = c.ErrorText;
    } else if (code == 0) {
        return 100;
    }
    *errcodep = code;
    std::size_t written = 0;
    // A text longer than the buffer is cut, as the client does.
    const std::size_t room = Utf16Of(error) ? bufsiz / 2 : bufsiz;
    // One unit is kept for the terminator. With 10 bytes in UTF-16 the room is 5 units, so a
    // longer text is cut to 4, and 8 bytes plus 2 for the terminator fill the buffer exactly.
    // Without the cut TextOut would refuse the text and write nothing.
    if (room > 0 && text.size() >= room) text.resize(room - 1);
    TextOut(text, bufp, bufsiz, written, Utf16Of(error));
    return result;
}

QV_EXPORT sword OCIAttrGet(const void* hndl, ub4 type, void* attributep, ub4* sizep, ub4 attr, void* errhp) {
    if (type == 4) {
        THandle* h = HandleOf(hndl, 4);
        if (!h) return -2;
        auto it = h->Attributes.find(attr);
        // An attribute that was not set reads as 0. Writing goes by width: attributes 24, 10 and
        // 129 are stored through two bytes and the others through four, because the caller's
        // variable is just that wide and a longer copy would run over what lies behind it.
        const ub4 value = it == h->Attributes.end() ? 0 : ub4(std::stoul(it->second));
        std::memcpy(attributep, &value, attr == 24 || attr == 10 || attr == 129 ? 2 : 4);
        return 0;
    }
    // The describe handle leads to the root parameter of the last OCIDescribeAny. After a describe
    // that failed there is none, and the answer is -2.
    if (type == 7 && attr == 124) {
        THandle* h = HandleOf(hndl, 7);
        if (!h || h->Items.empty()) return -2;
        *static_cast<void**>(attributep) = h->Items[0];
        return 0;
    }
    if (type == 53) {
        THandle* h = HandleOf(hndl, 53);
        if (!h) return -2;
        // The kinds of value are searched in a fixed order: the column list for 103, then lists,
        // texts and numbers. Text attributes give a pointer into the parameter with the size
        // beside it, so they can be read as long as the describe result lives. An attribute in
        // none of them fails with ORA-24328.
        if (attr == 103) {
            *static_cast<void**>(attributep) = h->Items.empty() ? nullptr : h->Items[0];
        } else if (h->Lists.count(attr)) {
            *static_cast<void**>(attributep) = h->Lists[attr];
        } else if (h->Attributes.count(attr)) {
            *static_cast<const char**>(attributep) = h->Attributes[attr].c_str();
            if (sizep) *sizep = ub4(h->Attributes[attr].size());
        } else if (h->Numbers.count(attr)) {
            *static_cast<ub4*>(attributep) = h->Numbers[attr];
        } else {
            return Fail(errhp, 24328, u"ORA-24328: illegal attribute value");
        }
        return 0;
    }
    if (type == 77 || type == 78 || type == 79) {
        THandle* h = HandleOf(hndl, type);
        if (!h) return -2;
        // A change or table descriptor serves as its own collection, so the same pointer goes out
        // again and OCICollSize and OCICollGetElem read its Items. In the last branch a number
        // that was not set reads as 0.
        if (attr == 408 || attr == 411) {
            *static_cast<void**>(attributep) = h;  // the descriptor is its own collection
        } else if (attr == 409 || attr == 412) {
            *static_cast<const char**>(attributep) = h->Text.c_str();
            if (sizep) *sizep = ub4(h->Text.size());
        } else {
            *static_cast<ub4*>(attributep) = h->Numbers[attr];
        }
        return 0;
    }
    if (type == 3 && attr == 5) {
        THandle* h = HandleOf(hndl, 3);
        if (!h) return -2;
        *static_cast<void**>(attributep) = h->Env;
        return 0;
    }
    // From here on only the environment itself is left. It is not registered, so the type given by
    // the caller and a non-null pointer are what is checked.
    if (type != 1 || !hndl) return -2;
    auto* env = static_cast<const TEnv*>(hndl);
    if (attr == 209) {
        *static_cast<ub1*>(attributep) = env->Utf16 ? 1 : 0;
        if (sizep) *sizep = 1;
    } else if (attr == 390) {
        *static_cast<ub4*>(attributep) = env->SubscriptionPort;
        if (sizep) *sizep = 4;
    } else {
        return Fail(errhp, 24315, u"ORA-24315: illegal attribute type");
    }
    return 0;
}

QV_EXPORT sword OCIAttrSet(void* hndl, ub4 type, void* attributep, ub4 size, ub4 attr, void* errhp) {
    if (type == 5) {  // bind handles are their statement's
        Log("OCIAttrSet 5 " + std::to_string(attr) + " " + std::to_string(attributep ? *static_cast<sb4*>(attributep) : 0));
        auto& c = Control();
        // The call names the statement, as that is what OCIBindByName gave out as bind handle, so
        // the setting can only be matched to the bind made last. Setting the character set after
        // another bind was made changes that other one; a layer has to set it right after its
        // bind.
        if (attr == 31 && attributep && c.LastBindStatement == hndl) {
            const auto bind = c.LastBindStatement->Binds.find(c.LastBindName);
            if (bind != c.LastBindStatement->Binds.end()) bind->second.Utf16 = *static_cast<ub2*>(attributep) == 1000;
        }
        return 0;
    }
    if ((type >= 3 && type <= 10) || type == 13) {
        THandle* h = HandleOf(hndl, type);
        if (!h) return -2;
        // The value is written to the log in a form that is the same at each run: pointers to
        // handles and callbacks become words, texts become UTF-8, an XID its hexadecimal digits.
        // Addresses in the log would make comparisons in tests fail.
        std::string value;
        switch (attr) {
            case 6: case 7: case 8: case 99:  // handles
                value = attributep ? "handle" : "none";
                break;
            case 22: case 23: case 20: case 25: case 29: case 278:  // texts
                value = Utf8Text(attributep, size, h->Env && h->Env->Utf16);
                break;
            case 27: value = Hex(attributep, size); break;  // the XID
            case 43: value = "callback"; break;
            case 95:
                // The callback and its context are also kept as pointers, because
                // QVDoubleDeliverChange has to call the one with the other; the text beside them
                // serves the log.
                h->Callback = attributep;
                value = "callback";
                break;
            case 96:
                h->Context = attributep;
                value = "context";
                break;
            default: value = attributep ? std::to_string(*static_cast<sb4*>(attributep)) : "none"; break;
        }
        h->Attributes[attr] = value;
        Log("OCIAttrSet " + std::to_string(type) + " " + std::to_string(attr) + " " + value);
        return 0;
    }
    if (type != 1 || !hndl) return -2;
    // For an environment the subscription port is the one attribute that can be set; others fail
    // with ORA-24315. Nothing is logged here.
    auto* env = static_cast<TEnv*>(hndl);
    if (attr == 390) env->SubscriptionPort = *static_cast<ub4*>(attributep);
    else return Fail(errhp, 24315, u"ORA-24315: illegal attribute type");
    return 0;
}

QV_EXPORT sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t, void**) {
    if (!parenth) return -2;
    // Owned by the unique_ptr until the type is known to be good, so the return for an unknown
    // type frees it. The release into Live then passes ownership to the registry, and
    // OCIDescriptorFree or a reset deletes it.
    auto d = std::make_unique<TDescriptor>();
    d->Type = type;
    switch (type) {
        case 62: d->Interval = std::make_unique<TNetIntervalYM>(); break;
        case 63: d->Interval = std::make_unique<TNetIntervalDS>(); break;
        case 68:
        case 69:
        case 70: d->DateTime = std::make_unique<TNetDateTime>(Integer(type)); break;
        case 56: break;
        case 50: break;
        case 74: break;  // pull streams of XML values, kept by the object cache
        default: return -2;
    }
    *descpp = d.get();
    Control().Live.insert(d.release());
    return 0;
}

QV_EXPORT sword OCIDescriptorFree(void* descp, ub4 type) {
    if (type == 53) return HandleOf(descp, 53) ? 0 : -2;  // parameters live as long as their describe
    auto* d = static_cast<TDescriptor*>(descp);
    // The stated type has to be the one the descriptor was allocated with. Lookup and erasure come
    // before the deletion, so freeing the same descriptor a second time gives -2.
    if (!d || !Control().Live.count(d) || d->Type != type) return -2;
    Control().Live.erase(d);
    delete d;
    return 0;
}

// --- file locators over folders ---------------------------------------------------------------------

namespace {

TDescriptor* FileLocatorOf(const void* p) {
    auto* d = static_cast<TDescriptor*>(const_cast<void*>(p));
    if (!d || !Control().Live.count(d) || d->Type != 56) return nullptr;
    return d;
}

// The locator's names as UTF-8, from the text form of the environment they were set in.
std::string FileLocatorText(const std::string& bytes, bool utf16) { return Utf8Text(bytes.data(), bytes.size(), utf16); }

// The file's contents, false when the alias is unknown or the file cannot be read.
bool FileLocatorContents(const TDescriptor& d, bool utf16, std::string& contents) {
    // The alias leads to a folder and the file name is added with a slash: an alias set to /data
    // and the name a.txt open /data/a.txt. The file is read from disk at each call, so a change
    // made between two calls is seen by the second, and nothing stays open in between.
    const auto dir = Control().Directories.find(FileLocatorText(d.FileDir, utf16));
    if (dir == Control().Directories.end()) return false;
    std::FILE* f = std::fopen((dir->second + "/" + FileLocatorText(d.FileName, utf16)).c_str(), "rb");
    if (!f) return false;
    contents.clear();
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) contents.append(buffer, n);
    std::fclose(f);
    return true;
}

sword FileLocatorMissing(void* errhp) {
    return Fail(errhp, 22285, u"ORA-22285: non-existent directory or file for FILEEXISTS operation");
}

bool Utf16OfError(void* errhp) { return Utf16Of(static_cast<TError*>(errhp)); }

// Streams the file from where the last read stopped: 99 while more remains, 0 with the last
// part (or nothing at the end).
sword FileLocatorRead(void* errhp, TDescriptor& d, std::size_t offset, bool first, void* bufp, std::size_t bufl,
                      std::size_t& got) {
    if (!d.FileOpen)
        return Fail(errhp, 22289, u"ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB");
    std::string contents;
    if (!FileLocatorContents(d, Utf16OfError(errhp), contents)) return FileLocatorMissing(errhp);
    // Offsets count from 1, so an offset of 5 starts at position 4; 0 is taken as the beginning
    // too. A later piece ignores the offset and goes on where the last one ended.
    if (first) d.FileReadPos = offset > 0 ? offset - 1 : 0;
    // A start past the end is pulled back to the end, so the subtraction below cannot wrap around
    // and the read gives 0 bytes.
    const std::size_t from = std::min(d.FileReadPos, contents.size());
    got = std::min(bufl, contents.size() - from);
    std::memcpy(bufp, contents.data() + from, got);
    d.FileReadPos = from + got;
    // A file of 10 bytes read through a buffer of 4 gives 4 bytes with 99, 4 bytes with 99, then 2
    // bytes with 0. A buffer that takes exactly the rest also answers 0, so no further empty read
    // is needed.
    if (d.FileReadPos < contents.size()) return 99;
    d.FileReadPos = 0;  // the stream ended: the next polling read starts afresh
    return 0;
}

}  // namespace

QV_EXPORT void QVDoubleAddDirectory(const char* alias, const char* folder) { Control().Directories[alias] = folder; }

QV_EXPORT sword OCILobFileSetName(void* envhp, void* errhp, void** filepp, const void* dir, ub2 dlen, const void* name,
                                  ub2 nlen) {
    TDescriptor* d = filepp ? FileLocatorOf(*filepp) : nullptr;
    // All three must be there before the locator is changed. Giving it a new name also marks it
    // closed, so it has to be opened again before it is read. The names stay in the bytes the
    // layer sent and are converted when the file is looked for.
    if (!d || !dir || !name) return -2;
    d->FileDir.assign(static_cast<const char*>(dir), dlen);
    d->FileName.assign(static_cast<const char*>(name), nlen);
    d->FileNamed = true;
    d->FileOpen = false;
    Log("OCILobFileSetName " + Hex(dir, dlen) + " " + Hex(name, nlen));
    (void)envhp;
    (void)errhp;
    return 0;
}

QV_EXPORT sword OCILobFileGetName(void*, void*, const void* filep, void* dir, ub2* dlen, void* name, ub2* nlen) {
    TDescriptor* d = FileLocatorOf(filep);
    if (!d) return -2;
    auto copy = [](const std::string& from, void* to, ub2* length) {
        if (!to || !length) return;
        // The length comes in as the capacity of the buffer and goes out as the bytes copied. A
        // name that is longer is cut without an error, and no terminator is written.
        const std::size_t n = std::min<std::size_t>(from.size(), *length);
        std::memcpy(to, from.data(), n);
        *length = ub2(n);
    };
    copy(d->FileDir, dir, dlen);
    copy(d->FileName, name, nlen);
    return 0;
}

// Temporary LOBs: made, trimmed, written and freed; what they hold is read by the object cache.
namespace {

TDescriptor* LobLocatorOf(const void* p) {
    auto* d = static_cast<TDescriptor*>(const_cast<void*>(p));
    if (!d || !Control().Live.count(d) || d->Type != 50) return nullptr;
    return d;
}

}  // namespace

QV_EXPORT sword OCILobCreateTemporary(void*, void*, void* locp, ub2, ub1, ub1 lobtype, int, ub2) {
    TDescriptor* d = LobLocatorOf(locp);
    if (!d) return -2;
    Log("OCILobCreateTemporary " + std::to_string(lobtype));
    // The locator itself was allocated before as a descriptor of type 50; this gives it an empty
    // content. Calling it again on the same locator starts over from empty.
    d->LobTemporary = true;
    d->LobData.clear();
    return 0;
}

QV_EXPORT sword OCILobIsTemporary(void*, void*, void* locp, int* flag) {
    TDescriptor* d = LobLocatorOf(locp);
    if (!d || !flag) return -2;
    *flag = d->LobTemporary ? 1 : 0;
    return 0;
}

QV_EXPORT sword OCILobFreeTemporary(void*, void*, void* locp) {
    TDescriptor* d = LobLocatorOf(locp);
    // Only the content goes: the descriptor stays registered and has to be freed through
    // OCIDescriptorFree. A second call finds no temporary and answers -2.
    if (!d || !d->LobTemporary) return -2;
    Log("OCILobFreeTemporary");
    d->LobTemporary = false;
    d->LobData.clear();
    return 0;
}

QV_EXPORT sword OCILobTrim(void*, void*, void* locp, ub4 length) {
    TDescriptor* d = LobLocatorOf(locp);
    // Trimming can shorten or keep the length but not extend it; a greater length gives -2 and
    // leaves the data as it was.
    if (!d || !d->LobTemporary || length > d->LobData.size()) return -2;
    d->LobData.resize(length);
    return 0;
}

QV_EXPORT sword OCILobWrite(void*, void*, void* locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl, ub1, void*, void*,
                            ub2, ub1) {
    TDescriptor* d = LobLocatorOf(locp);
    // The offset counts from 1 and may be at most one past the present end, so a write can append
    // but leaves no gap.
    if (!d || !d->LobTemporary || !amtp || offset == 0 || offset - 1 > d->LobData.size()) return -2;
    // Overwrites what lies under the new bytes and appends the rest. On "abcdef" writing "XY" at 3
    // gives "abXYef"; writing "WXYZ" at 5 replaces the two bytes left there and gives "abcdWXYZ".
    // The amount given back is the full buffer length, as nothing is cut.
    d->LobData.replace(offset - 1, std::min<std::size_t>(bufl, d->LobData.size() - (offset - 1)),
                       static_cast<const char*>(bufp), bufl);
    *amtp = bufl;
    return 0;
}

QV_EXPORT sword OCILobLocatorIsInit(void*, void*, const void* locp, ub1* flag) {
    // A LOB locator counts as initialised while it holds a temporary, a file locator once it has
    // been named, be it by the layer or by a fetch. A descriptor of another type gives -2.
    if (TDescriptor* lob = LobLocatorOf(locp); lob && flag) {
        *flag = lob->LobTemporary ? 1 : 0;
        return 0;
    }
    TDescriptor* d = FileLocatorOf(locp);
    if (!d || !flag) return -2;
    *flag = d->FileNamed ? 1 : 0;
    return 0;
}

QV_EXPORT sword OCILobCharSetForm(void*, void*, const void* locp, ub1* form) {
    if (!form || (!FileLocatorOf(locp) && !LobLocatorOf(locp))) return -2;
    *form = LobLocatorOf(locp) ? 1 : 0;
    return 0;
}

QV_EXPORT sword OCILobFileExists(void*, void* errhp, void* filep, ub1* flag) {
    TDescriptor* d = FileLocatorOf(filep);
    if (!d || !flag) return -2;
    Log("OCILobFileExists");
    std::string contents;
    // The two ways a file can be absent differ here: an unknown directory alias is an error, while
    // a known directory without the file is a success with the flag 0.
    if (!Control().Directories.count(FileLocatorText(d->FileDir, Utf16OfError(errhp))))
        return FileLocatorMissing(errhp);
    *flag = FileLocatorContents(*d, Utf16OfError(errhp), contents) ? 1 : 0;
    return 0;
}

QV_EXPORT sword OCILobFileOpen(void*, void* errhp, void* filep, ub1 mode) {
    TDescriptor* d = FileLocatorOf(filep);
    if (!d) return -2;
    Log("OCILobFileOpen " + std::to_string(mode));
    std::string contents;
    // The file is read once to prove that it is there; the contents are dropped. Opening is just a
    // flag on the locator, which FileLocatorRead asks for before it gives data.
    if (!FileLocatorContents(*d, Utf16OfError(errhp), contents)) return FileLocatorMissing(errhp);
    d->FileOpen = true;
    return 0;
}

QV_EXPORT sword OCILobFileClose(void*, void*, void* filep) {
    TDescriptor* d = FileLocatorOf(filep);
    if (!d) return -2;
    Log("OCILobFileClose");
    d->FileOpen = false;
    return 0;
}

QV_EXPORT sword OCILobFileIsOpen(void*, void*, void* filep, ub1* flag) {
    TDescriptor* d = FileLocatorOf(filep);
    if (!d || !flag) return -2;
    *flag = d->FileOpen ? 1 : 0;
    return 0;
}

QV_EXPORT sword OCILobGetLength(void*, void* errhp, void* locp, ub4* lenp) {
    // Serves file locators only; a temporary LOB is refused with -2. The length is in bytes, taken
    // from the file as it is now, and the file need not be open.
    TDescriptor* d = FileLocatorOf(locp);
    if (!d || !lenp) return -2;
    std::string contents;
    if (!FileLocatorContents(*d, Utf16OfError(errhp), contents)) return FileLocatorMissing(errhp);
    *lenp = ub4(contents.size());
    return 0;
}

QV_EXPORT sword OCILobRead(void*, void* errhp, void* locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl, void*, void*,
                           ub2, ub1) {
    TDescriptor* d = FileLocatorOf(locp);
    if (!d || !amtp) return -2;
    Log("OCILobRead");
    std::size_t got = 0;
    // An amount of 0 asks for a polling read that fills the whole buffer; another amount is
    // limited by the buffer.
    const std::size_t wanted = *amtp ? std::min<std::size_t>(*amtp, bufl) : bufl;
    // A polling read (amount 0) goes on from where the last one stopped.
    const bool first = *amtp != 0 || d->FileReadPos == 0;
    const sword status = FileLocatorRead(errhp, *d, offset, first, bufp, wanted, got);
    *amtp = ub4(got);
    // A read that moved nothing, as with a buffer of length 0, ends with 0 even though data
    // remain. Answering 99 would keep a polling caller asking without end.
    if (status == 99 && *amtp == 0) return 0;
    return status;
}

QV_EXPORT sword OCILobRead2(void*, void* errhp, void* locp, unsigned long long* byte_amtp, unsigned long long* char_amtp,
                            unsigned long long offset, void* bufp, unsigned long long bufl, ub1 piece, void*, void*, ub2,
                            ub1) {
    TDescriptor* d = FileLocatorOf(locp);
    if (!d || !byte_amtp) return -2;
    Log("OCILobRead2 " + std::to_string(piece));
    // Here the caller says which piece it wants: 2 goes on from the stored position, other values
    // start at the offset. The number of bytes read goes into both amounts.
    const std::size_t wanted = *byte_amtp ? std::min<std::size_t>(*byte_amtp, bufl) : bufl;
    std::size_t got = 0;
    const sword status = FileLocatorRead(errhp, *d, std::size_t(offset), piece != 2, bufp, wanted, got);
    *byte_amtp = got;
    if (char_amtp) *char_amtp = got;
    return status;
}

// --- numbers ---------------------------------------------------------------------------------------

QV_EXPORT sword OCINumberAssign(void*, const void* from, void* to) {
    // A number is a plain block of 22 bytes without pointers, so copying the block is the whole
    // assignment.
    std::memcpy(to, from, 22);
    return 0;
}

QV_EXPORT sword OCINumberCmp(void* errhp, const void* n1, const void* n2, sword* result) {
    return Guard(errhp, 1722, [&] {
        *result = TNetNumber::Compare(NumberBytes(n1), NumberBytes(n2));
        return 0;
    });
}

QV_EXPORT sword OCINumberFromInt(void* errhp, const void* inum, uword length, uword flag, void* number) {
    return Guard(errhp, 1722, [&] {
        Int64 value = 0;
        // Eight bytes are taken as signed whatever the flag says. With four the flag decides: the
        // bytes FF FF FF FF are -1 with flag 2 and 4294967295 otherwise. Other widths fail with
        // ORA-22053.
        if (length == 8) std::memcpy(&value, inum, 8);
        else if (length == 4) value = flag == 2 ? Int64(*static_cast<const Integer*>(inum)) : Int64(*static_cast<const Cardinal*>(inum));
        else return Fail(errhp, 22053, u"ORA-22053: overflow error");
        WriteNumber(number, TNetNumber::FromInt(value));
        return 0;
    });
}

QV_EXPORT sword OCINumberToInt(void* errhp, const void* number, uword length, uword flag, void* rsl) {
    return Guard(errhp, 22053, [&] {
        const Int64 value = TNetNumber::ToInt(NumberBytes(number));
        if (length == 8) {
            std::memcpy(rsl, &value, 8);
        } else if (length == 4 && flag == 2) {
            // The codec gives 64 bits, so the range has to be tested before the value is narrowed:
            // 2147483648 fails here and would otherwise come out as a negative number. Four bytes
            // without flag 2 are refused altogether, unlike in OCINumberFromInt.
            if (value < INT32_MIN || value > INT32_MAX) return Fail(errhp, 22053, u"ORA-22053: overflow error");
            *static_cast<Integer*>(rsl) = Integer(value);
        } else {
            return Fail(errhp, 22053, u"ORA-22053: overflow error");
        }
        return 0;
    });
}

QV_EXPORT sword OCINumberFromReal(void* errhp, const void* rnum, uword length, void* number) {
    return Guard(errhp, 22053, [&] {
        // A length of 4 means a float and other lengths are read as a double; the float is widened
        // first, so the codec sees its exact binary value.
        const Double value = length == 4 ? Double(*static_cast<const float*>(rnum)) : *static_cast<const Double*>(rnum);
        WriteNumber(number, TNetNumber::FromReal(value));
        return 0;
    });
}

QV_EXPORT sword OCINumberToReal(void* errhp, const void* number, uword length, void* rsl) {
    return Guard(errhp, 22053, [&] {
        const Double value = TNetNumber::ToReal(NumberBytes(number));
        if (length == 4) *static_cast<float*>(rsl) = float(value);
        else *static_cast<Double*>(rsl) = value;
        return 0;
    });
}

QV_EXPORT sword OCINumberFromText(void* errhp, const ub1* str, ub4 strLength, const ub1* fmt, ub4 fmtLength,
                                  const ub1* nls, ub4 nlsLength, void* number) {
    return Guard(errhp, 1722, [&] {
        const bool utf16 = Utf16Of(static_cast<TError*>(errhp));
        auto& c = Control();
        const String text = TextIn(str, strLength, utf16);
        // The mask and the parameters are recorded before anything can fail, so a test can read
        // what the layer asked for even when the text was refused.
        c.NumberMask = TextIn(fmt, fmtLength, utf16);
        c.NumberParams = TextIn(nls, nlsLength, utf16);
        Char decimal, group;
        ReadNumericCharacters(c.NumberParams, decimal, group);
        // A mask ending in EEEE means scientific notation; other masks are matched position by
        // position. Both ways give plain digits with a point, which is the one form passed to the
        // codec.
        const String plain = EndsStr(u"EEEE", c.NumberMask) ? NormaliseExponentText(text, decimal)
                                                              : NormaliseMaskedText(text, c.NumberMask, decimal, group);
        WriteNumber(number, TNetNumber::Parse(StringToAnsi(plain), PointSettings()));
        return 0;
    });
}

QV_EXPORT sword OCINumberToText(void* errhp, const void* number, const ub1* fmt, ub4 fmtLength, const ub1* nls,
                                ub4 nlsLength, ub4* bufSize, ub1* buf) {
    return Guard(errhp, 1722, [&] {
        const bool utf16 = Utf16Of(static_cast<TError*>(errhp));
        auto& c = Control();
        c.NumberMask = TextIn(fmt, fmtLength, utf16);
        c.NumberParams = TextIn(nls, nlsLength, utf16);
        Char decimal, group;
        ReadNumericCharacters(c.NumberParams, decimal, group);
        String text = AnsiToString(TNetNumber::ToString(NumberBytes(number), PointSettings()));
        // The text mask writes no zero before the decimal separator.
        if (StartsStr(u"0.", text)) text.erase(0, 1);
        else if (StartsStr(u"-0.", text)) text.erase(1, 1);
        for (Char& ch : text)
            if (ch == u'.') ch = decimal;
        std::size_t written = 0;
        // The size comes in as the capacity in bytes and goes out as the bytes written without the
        // terminator. If the text does not fit, it keeps its value and the call fails with
        // ORA-22065.
        if (!TextOut(text, buf, *bufSize, written, utf16)) return Fail(errhp, 22065, u"ORA-22065: number to text translation for the given format causes overflow");
        *bufSize = ub4(written);
        return 0;
    });
}

// --- date-times ---------------------------------------------------------------------------------------

QV_EXPORT sword OCIDateTimeConstruct(void* hndl, void* errhp, void* dt, sb2 year, ub1 month, ub1 day, ub1 hour,
                                     ub1 min, ub1 sec, ub4 fsec, const ub1* zone, size_t zoneLength) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        // The zone text is recorded before the value is built, so that a test sees it even when
        // the codec refuses the date. Note that the text form comes from the handle in this family
        // of calls, while the number calls, which have no such handle, take it from the error
        // handle.
        Control().ZoneText = TextIn(zone, zoneLength, Utf16Of(hndl));
        d->DateTime->Construct(year, month, day, hour, min, sec, fsec, Control().ZoneText);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeCheck(void*, void* errhp, const void* dt, ub4* valid) {
    // In these calls a bad descriptor is refused before Guard is entered: it answers -2 and leaves
    // the error handle as it was, whereas a failure of the codec answers -1 with a record.
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        *valid = ub4(d->DateTime->Check()) | Control().CheckFlags;
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeFromText(void* hndl, void* errhp, const ub1* str, size_t strLength, const ub1* fmt,
                                    ub1 fmtLength, const ub1*, size_t, void* dt) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        const bool utf16 = Utf16Of(hndl);
        Control().DateTimeMask = TextIn(fmt, fmtLength, utf16);
        d->DateTime->Parse(TextIn(str, strLength, utf16), Control().DateTimeMask);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeToText(void* hndl, void* errhp, const void* dt, const ub1* fmt, ub1 fmtLength, ub1 fsprec,
                                  const ub1*, size_t, ub4* bufSize, ub1* buf) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        const bool utf16 = Utf16Of(hndl);
        Control().DateTimeMask = TextIn(fmt, fmtLength, utf16);
        String text;
        // Caught here and not left to Guard, so that a text the codec cannot produce gives
        // ORA-01877 whatever message the exception carries. It is the same answer as for a buffer
        // that is too small.
        try {
            text = d->DateTime->ToString(Control().DateTimeMask, fsprec);
        } catch (const EConvertError&) {
            return Fail(errhp, 1877, u"ORA-01877: string is too long for internal buffer");
        }
        std::size_t written = 0;
        if (!TextOut(text, buf, *bufSize, written, utf16))
            return Fail(errhp, 1877, u"ORA-01877: string is too long for internal buffer");
        *bufSize = ub4(written);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeGetDate(void*, void* errhp, const void* dt, sb2* year, ub1* month, ub1* day) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        // The codec fills wide integers by reference while the caller's variables are narrower, so
        // the values pass through locals and are cut to size afterwards. The caller's variables
        // stay unchanged when the codec throws.
        Integer y, m, dd;
        d->DateTime->GetDate(y, m, dd);
        *year = sb2(y);
        *month = ub1(m);
        *day = ub1(dd);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeGetTime(void*, void* errhp, void* dt, ub1* hour, ub1* min, ub1* sec, ub4* fsec) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        Integer h, m, s;
        Cardinal f;
        d->DateTime->GetTime(h, m, s, f);
        *hour = ub1(h);
        *min = ub1(m);
        *sec = ub1(s);
        *fsec = f;
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeGetTimeZoneOffset(void*, void* errhp, const void* dt, sb1* hour, sb1* min) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        Integer h, m;
        d->DateTime->GetTimeZoneOffset(h, m);
        *hour = sb1(h);
        *min = sb1(m);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeGetTimeZoneName(void* hndl, void* errhp, const void* dt, ub1* buf, ub4* bufLength) {
    auto* d = DescriptorOf(dt, false);
    if (!d) return -2;
    return Guard(errhp, 1800, [&] {
        std::size_t written = 0;
        if (!TextOut(d->DateTime->GetTimeZoneName(), buf, *bufLength, written, Utf16Of(hndl)))
            return Fail(errhp, 1877, u"ORA-01877: string is too long for internal buffer");
        *bufLength = ub4(written);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeAssign(void*, void* errhp, const void* from, void* to) {
    // Source and target must both be live descriptors of the date-time family; their type numbers
    // need not be equal at this point, and what a mixed pair means is left to the codec.
    auto* s = DescriptorOf(from, false);
    auto* d = DescriptorOf(to, false);
    if (!s || !d) return -2;
    return Guard(errhp, 1800, [&] {
        d->DateTime->Assign(*s->DateTime);
        return 0;
    });
}

QV_EXPORT sword OCIDateTimeCompare(void*, void* errhp, const void* a, const void* b, sword* result) {
    auto* x = DescriptorOf(a, false);
    auto* y = DescriptorOf(b, false);
    if (!x || !y) return -2;
    return Guard(errhp, 1800, [&] {
        *result = x->DateTime->Compare(*y->DateTime);
        return 0;
    });
}

// --- intervals ---------------------------------------------------------------------------------------

QV_EXPORT sword OCIIntervalFromText(void* hndl, void* errhp, const ub1* str, size_t strLength, void* iv) {
    // True asks DescriptorOf for the interval family, so a date-time descriptor passed by mistake
    // gives -2.
    auto* d = DescriptorOf(iv, true);
    if (!d) return -2;
    return Guard(errhp, 1867, [&] {
        d->Interval->Parse(TextIn(str, strLength, Utf16Of(hndl)));
        return 0;
    });
}

QV_EXPORT sword OCIIntervalToText(void* hndl, void* errhp, const void* iv, ub1 lead, ub1 frac, ub1* buf, size_t bufLength,
                                  size_t* resultLength) {
    auto* d = DescriptorOf(iv, true);
    if (!d) return -2;
    return Guard(errhp, 1867, [&] {
        std::size_t written = 0;
        if (!TextOut(d->Interval->ToString(lead, frac), buf, bufLength, written, Utf16Of(hndl)))
            return Fail(errhp, 1877, u"ORA-01877: string is too long for internal buffer");
        *resultLength = written;
        return 0;
    });
}

QV_EXPORT sword OCIIntervalCheck(void*, void* errhp, const void* iv, ub4* valid) {
    auto* d = DescriptorOf(iv, true);
    if (!d) return -2;
    return Guard(errhp, 1867, [&] {
        *valid = ub4(d->Interval->Check()) | Control().CheckFlags;
        return 0;
    });
}

QV_EXPORT sword OCIIntervalAssign(void*, void* errhp, const void* from, void* to) {
    auto* s = DescriptorOf(from, true);
    auto* d = DescriptorOf(to, true);
    if (!s || !d) return -2;
    return Guard(errhp, 1867, [&] {
        d->Interval->Assign(*s->Interval);
        return 0;
    });
}

QV_EXPORT sword OCIIntervalCompare(void*, void* errhp, void* a, void* b, sword* result) {
    auto* x = DescriptorOf(a, true);
    auto* y = DescriptorOf(b, true);
    if (!x || !y) return -2;
    return Guard(errhp, 1867, [&] {
        *result = x->Interval->Compare(*y->Interval);
        return 0;
    });
}

QV_EXPORT sword OCIIntervalSetYearMonth(void*, void* errhp, sb4 years, sb4 months, void* iv) {
    auto* d = DescriptorOf(iv, true);
    // The type has to be tested before the cast: OCIDescriptorAlloc makes a TNetIntervalYM for 62
    // and a TNetIntervalDS for 63, and static_cast does no check of its own.
    if (!d || d->Type != 62) return -2;
    return Guard(errhp, 1867, [&] {
        static_cast<TNetIntervalYM&>(*d->Interval).SetYearMonth(years, months);
        return 0;
    });
}

QV_EXPORT sword OCIIntervalGetYearMonth(void*, void* errhp, sb4* years, sb4* months, const void* iv) {
    auto* d = DescriptorOf(iv, true);
    if (!d || d->Type != 62) return -2;
    return Guard(errhp, 1867, [&] {
        static_cast<TNetIntervalYM&>(*d->Interval).GetYearMonth(*years, *months);
        return 0;
    });
}

QV_EXPORT sword OCIIntervalSetDaySecond(void*, void* errhp, sb4 days, sb4 hours, sb4 minutes, sb4 seconds, sb4 fsec,
                                        void* iv) {
    auto* d = DescriptorOf(iv, true);
    if (!d || d->Type != 63) return -2;
    return Guard(errhp, 1867, [&] {
        static_cast<TNetIntervalDS&>(*d->Interval).SetDaySecond(days, hours, minutes, seconds, fsec);
        return 0;
    });
}

QV_EXPORT sword OCIIntervalGetDaySecond(void*, void* errhp, sb4* days, sb4* hours, sb4* minutes, sb4* seconds,
                                        sb4* fsec, const void* iv) {
    auto* d = DescriptorOf(iv, true);
    if (!d || d->Type != 63) return -2;
    return Guard(errhp, 1867, [&] {
        static_cast<TNetIntervalDS&>(*d->Interval).GetDaySecond(*days, *hours, *minutes, *seconds, *fsec);
        return 0;
    });
}

QV_EXPORT sword OCIIntervalFromNumber(void*, void* errhp, void* iv, void* number) {
    auto* d = DescriptorOf(iv, true);
    if (!d) return -2;
    return Guard(errhp, 1867, [&] {
        d->Interval->FromNumber(NumberBytes(number));
        return 0;
    });
}

// --- sessions ------------------------------------------------------------------------------------

namespace {

sword LogonAnswer(void* errhp) {
    auto& c = Control();
    // An error record is written only for a real failure with a code. The number is not padded:
    // 1017 gives the text "ORA-1017: logon answer".
    if (c.LogonStatus != 0 && c.LogonCode != 0)
        Fail(errhp, c.LogonCode, u"ORA-" + IntToStr(c.LogonCode) + u": logon answer");
    return c.LogonStatus;
}

std::string Attribute(THandle* h, ub4 attr) {
    // Looks the attribute up without operator[], which would add an empty entry to the handle. One
    // that was not set shows as an empty text in the log.
    auto it = h->Attributes.find(attr);
    return it == h->Attributes.end() ? std::string() : it->second;
}

}  // namespace

QV_EXPORT sword OCIServerAttach(void* srvhp, void*, const ub1* dblink, sb4 dblinkLength, ub4 mode) {
    THandle* server = HandleOf(srvhp, 8);
    if (!server) return -2;
    // A negative length counts as 0. Attaching succeeds for a live server handle whatever the
    // logon answer is; a scripted refusal comes with OCISessionBegin.
    Log("OCIServerAttach " + Utf8Text(dblink, std::size_t(std::max(dblinkLength, 0)), server->Env && server->Env->Utf16) +
        " " + std::to_string(mode));
    return 0;
}

QV_EXPORT sword OCIServerDetach(void* srvhp, void*, ub4 mode) {
    if (!HandleOf(srvhp, 8)) return -2;
    Log("OCIServerDetach " + std::to_string(mode));
    return 0;
}

QV_EXPORT sword OCISessionBegin(void* svchp, void* errhp, void* usrhp, ub4 credentials, ub4 mode) {
    THandle* session = HandleOf(usrhp, 9);
    if (!HandleOf(svchp, 3) || !session) return -2;
    // The call is logged before the scripted answer is given, so refused logons appear in the log
    // as well.
    Log("OCISessionBegin " + Attribute(session, 22) + " " + std::to_string(credentials) + " " + std::to_string(mode));
    return LogonAnswer(errhp);
}

QV_EXPORT sword OCISessionEnd(void* svchp, void*, void*, ub4) {
    if (!HandleOf(svchp, 3)) return -2;
    Log("OCISessionEnd");
    return 0;
}

QV_EXPORT sword OCIServerVersion(void* hndlp, void*, ub1* bufp, ub4 bufsz, ub1 hndltype) {
    // The caller states the kind of handle, so the banner can be asked for through a service
    // context or a server handle alike, provided the kind matches.
    THandle* h = HandleOf(hndlp, hndltype);
    if (!h) return -2;
    Log("OCIServerVersion");
    std::size_t written = 0;
    TextOut(Utf8ToString(Control().Banner), bufp, bufsz, written, h->Env && h->Env->Utf16);
    return 0;
}

QV_EXPORT sword OCIPing(void* svchp, void*, ub4) {
    if (!HandleOf(svchp, 3)) return -2;
    Log("OCIPing");
    return 0;
}

QV_EXPORT sword OCIBreak(void* hndlp, void*) {
    if (!HandleOf(hndlp, 3)) return -2;
    Log("OCIBreak");
    return 0;
}

QV_EXPORT sword OCIPasswordChange(void* svchp, void*, const ub1* user, ub4 userLength, const ub1* oldPassword,
                                  ub4 oldLength, const ub1* newPassword, ub4 newLength, ub4 mode) {
    THandle* svc = HandleOf(svchp, 3);
    if (!svc) return -2;
    const bool utf16 = svc->Env && svc->Env->Utf16;
    Log("OCIPasswordChange " + Utf8Text(user, userLength, utf16) + " " + Utf8Text(oldPassword, oldLength, utf16) + " " +
        Utf8Text(newPassword, newLength, utf16) + " " + std::to_string(mode));
    return 0;
}

QV_EXPORT sword OCISessionGet(void* envhp, void* errhp, void** svchp, void* authhp, ub1* poolName, ub4 poolNameLength,
                              const ub1*, ub4, ub1**, ub4*, int* found, ub4 mode) {
    THandle* auth = HandleOf(authhp, 9);
    if (!envhp || !auth || !svchp) return -2;
    auto* env = static_cast<TEnv*>(envhp);
    Log("OCISessionGet " + Utf8Text(poolName, poolNameLength, env->Utf16) + " " + Attribute(auth, 22) + " " +
        std::to_string(mode));
    const sword answer = LogonAnswer(errhp);
    // Statuses 0 and 1 both give a session; with others the caller's pointer is left alone and no
    // handle is made, so there is nothing to release.
    if (answer != 0 && answer != 1) return answer;
    // A new service context is made at each call, even for the same pool. The layer owns it and
    // gives it back through OCISessionRelease, which deletes it.
    auto* h = MakeHandle(3, env);
    Control().Handles.insert(h);
    *svchp = h;
    if (found) *found = 0;
    return answer;
}

QV_EXPORT sword OCISessionRelease(void* svchp, void*, ub1*, ub4, ub4 mode) {
    THandle* svc = HandleOf(svchp, 3);
    if (!svc) return -2;
    Log("OCISessionRelease " + std::to_string(mode));
    // Removed from the registry before the deletion, so that a second release of the same pointer
    // gives -2.
    Control().Handles.erase(svc);
    delete svc;
    return 0;
}

// --- session pools (handle type 27) ------------------------------------------------------------

// The pool's name is "POOL_" and the connect string, kept in the pool handle in the
// environment's text form.
QV_EXPORT sword OCISessionPoolCreate(void* envhp, void* errhp, void* spoolhp, ub1** poolName, ub4* poolNameLength,
                                     const ub1* connStr, ub4 connStrLength, ub4 sessMin, ub4 sessMax, ub4 sessIncr,
                                     ub1*, ub4, ub1*, ub4, ub4 mode) {
    THandle* pool = HandleOf(spoolhp, 27);
    if (!envhp || !pool || !poolName || !poolNameLength) return -2;
    auto* env = static_cast<TEnv*>(envhp);
    const std::string server = Utf8Text(connStr, connStrLength, env->Utf16);
    Log("OCISessionPoolCreate " + server + " " + std::to_string(sessMin) + " " + std::to_string(sessMax) + " " +
        std::to_string(sessIncr) + " " + std::to_string(mode));
    // A server the name service does not know.
    if (server == "nowhere")
        return Fail(errhp, 12154, u"ORA-12154: TNS:could not resolve the connect identifier specified");
    // For the connect string "ORCL" the name is "POOL_ORCL". In UTF-16 its raw bytes are kept in
    // the byte string, 18 of them for these 9 characters, and the length given back is in bytes.
    // The caller gets a pointer into the pool handle, which holds until the handle is freed or the
    // pool is created again.
    const String name = Utf8ToString("POOL_" + server);
    if (env->Utf16)
        pool->Text.assign(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(Char));
    else
        pool->Text = StringToAnsi(name);
    *poolName = reinterpret_cast<ub1*>(pool->Text.data());
    *poolNameLength = ub4(pool->Text.size());
    return 0;
}

QV_EXPORT sword OCISessionPoolDestroy(void* spoolhp, void*, ub4 mode) {
    // Destroying is only logged: the pool handle stays registered until OCIHandleFree is called
    // for it with type 27.
    if (!HandleOf(spoolhp, 27)) return -2;
    Log("OCISessionPoolDestroy " + std::to_string(mode));
    return 0;
}

// --- transactions -------------------------------------------------------------------------------

QV_EXPORT sword OCITransStart(void* svchp, void*, uword timeout, ub4 flags) {
    THandle* svc = HandleOf(svchp, 3);
    if (!svc) return -2;
    Log("OCITransStart " + std::to_string(timeout) + " " + std::to_string(flags));
    return 0;
}

QV_EXPORT sword OCITransPrepare(void* svchp, void* errhp, ub4 flags) {
    if (!HandleOf(svchp, 3)) return -2;
    Log("OCITransPrepare " + std::to_string(flags));
    auto& answers = Control().PrepareAnswers;
    if (answers.empty()) return 0;
    // Each call takes one answer off the front, so a test can script a branch that prepares and a
    // next one that fails. Only -1 leaves a record in the error handle; other statuses speak for
    // themselves.
    const sword answer = answers.front();
    answers.erase(answers.begin());
    if (answer == -1) Fail(errhp, 2049, u"ORA-02049: timeout: distributed transaction waiting for lock");
    return answer;
}

QV_EXPORT sword OCITransCommit(void* svchp, void*, ub4 flags) {
    if (!HandleOf(svchp, 3)) return -2;
    Log("OCITransCommit " + std::to_string(flags));
    return 0;
}

QV_EXPORT sword OCITransRollback(void* svchp, void*, ub4 flags) {
    if (!HandleOf(svchp, 3)) return -2;
    Log("OCITransRollback " + std::to_string(flags));
    return 0;
}

QV_EXPORT sword OCITransDetach(void* svchp, void*, ub4 flags) {
    if (!HandleOf(svchp, 3)) return -2;
    Log("OCITransDetach " + std::to_string(flags));
    return 0;
}

// --- the OCI 7 logon ------------------------------------------------------------------------------

QV_EXPORT sword olog(void* lda, ub1* hda, ub1* user, sword, ub1* password, sword, ub1* server, sword, ub4 mode) {
    if (!lda || !hda) return -1;
    // The three texts are read up to their terminators and the lengths passed beside them are
    // ignored, so the caller has to pass terminated strings.
    Log(std::string("olog ") + reinterpret_cast<char*>(user) + " " + reinterpret_cast<char*>(password) + " " +
        reinterpret_cast<char*>(server) + " " + std::to_string(mode));
    return Control().LogonStatus;
}

QV_EXPORT sword ologof(void* lda) {
    if (!lda) return -1;
    Log("ologof");
    return 0;
}

QV_EXPORT sword ocom(void* lda) {
    if (!lda) return -1;
    Log("ocom");
    return 0;
}

QV_EXPORT sword orol(void* lda) {
    if (!lda) return -1;
    Log("orol");
    return 0;
}

QV_EXPORT sword oerhms(void*, sb2 code, ub1* buf, sword size) {
    // The code may come with either sign, as the OCI 7 calls return it negative. A message given
    // with QVDoubleFailParse7 goes first; for another code a text is made up from the number.
    std::string text = OCI7Message(code < 0 ? -code : code);
    if (text.empty()) text = "ORA-" + std::to_string(code < 0 ? -code : code) + ": logon refused";
    if (size <= 0) return 0;
    // One place is kept for the terminator, so a longer message is cut to size - 1 characters. The
    // count returned leaves the terminator out.
    const std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
    return sword(n);
}

// --- statements ---------------------------------------------------------------------------------
// Statements run nowhere: their texts, binds and executions go to the call log, and a
// statement reports the type its first word gives.

namespace {

ub4 StatementType(const std::string& text) {
    std::string word;
    // Takes the first run of letters and skips whatever stands before it, so "  (select" counts as
    // SELECT. A word that is not listed gives 7, and so does an empty text.
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) word += char(std::toupper(static_cast<unsigned char>(c)));
        else if (!word.empty()) break;
    }
    if (word == "SELECT") return 1;
    if (word == "UPDATE") return 2;
    if (word == "DELETE") return 3;
    if (word == "INSERT") return 4;
    if (word == "BEGIN") return 8;
    if (word == "DECLARE") return 9;
    if (word == "COMMIT" || word == "ROLLBACK") return 15;
    return 7;
}

}  // namespace

namespace {
// Hangs the scripted select list on a statement as its column descriptions.
void DescribeScriptedColumns(THandle* stmt);
}  // namespace

QV_EXPORT sword OCIStmtPrepare(void* stmtp, void*, const ub1* text, ub4 length, ub4, ub4) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!stmt) return -2;
    const std::string sql = Utf8Text(text, length, stmt->Env && stmt->Env->Utf16);
    // The type is kept under attribute 24, where the layer reads it and where OCIStmtExecute looks
    // to see whether rows are to be fetched. Preparing again on the same handle replaces the type
    // and the column list.
    stmt->Attributes[24] = std::to_string(StatementType(sql));
    DescribeScriptedColumns(stmt);
    Log("OCIStmtPrepare " + sql);
    return 0;
}

QV_EXPORT sword OCIStmtPrepare2(void* svchp, void** stmtp, void*, const ub1* text, ub4 length, const ub1*, ub4, ub4,
                                ub4 mode) {
    THandle* svc = HandleOf(svchp, 3);
    if (!svc || !stmtp) return -2;
    // The statement is made by this call and not by OCIHandleAlloc; it takes its environment from
    // the service context. It is given back through OCIStmtRelease.
    auto* stmt = MakeHandle(4, svc->Env);
    Control().Handles.insert(stmt);
    *stmtp = stmt;
    const std::string sql = Utf8Text(text, length, svc->Env && svc->Env->Utf16);
    stmt->Attributes[24] = std::to_string(StatementType(sql));
    DescribeScriptedColumns(stmt);
    Log("OCIStmtPrepare2 " + sql + " " + std::to_string(mode));
    return 0;
}

QV_EXPORT sword OCIStmtRelease(void* stmtp, void*, const ub1*, ub4, ub4) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!stmt) return -2;
    Control().Handles.erase(stmt);
    // The defines hold the address of the statement. A statement made later may be given the same
    // address and would then have these buffers filled, so they go together.
    std::erase_if(Control().Defines, [stmt](const auto& d) { return d->Stmt == stmt; });
    delete stmt;
    Log("OCIStmtRelease");
    return 0;
}

QV_EXPORT sword OCIBindByName(void* stmtp, void** bindpp, void*, const ub1* name, sb4 nameLength, void* valuep, sb4 size,
                              ub2 type, void* indp, ub2* alenp, ub2*, ub4, ub4*, ub4 mode) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!stmt || !bindpp) return -2;
    const std::string bindName = Utf8Text(name, std::size_t(std::max(nameLength, 0)), stmt->Env && stmt->Env->Utf16);
    Log("OCIBindByName " + bindName + " " + std::to_string(size) + " " + std::to_string(type) + " " +
        std::to_string(mode));
    // Text binds are the ones a scripted answer can fill. Binding a name again replaces its
    // buffer. The text form starts as the environment's and may be changed by an OCIAttrSet that
    // follows, for which the statement and the name are noted here.
    if (type == 5) {
        stmt->Binds[bindName] = {valuep, size, static_cast<sb2*>(indp), alenp, stmt->Env && stmt->Env->Utf16};
        Control().LastBindStatement = stmt;
        Control().LastBindName = bindName;
    }
    *bindpp = stmt;  // attributes of binds are not kept
    return 0;
}

QV_EXPORT void QVDoubleQueueExecuteAnswer(sword status) { Control().ExecuteAnswers.push_back(status); }

QV_EXPORT void QVDoubleSetBindAnswer(const char* name, const char16_t* text) {
    if (text)
        Control().BindAnswers[name] = text;
    else
        Control().BindAnswers.erase(name);
}

namespace {

// Object rows first..first+count-1 of the scripted values into the statement's object defines.
void FillObjectDefines(const void* stmt, ub4 first, ub4 count) {
    auto& c = Control();
    for (const auto& d : c.Defines) {
        if (d->Stmt != stmt || !d->Instances) continue;
        // A column without scripted values gets an empty list here, so its cells are filled as
        // null and not left as they were.
        const auto& values = c.ColumnValues[d->Position];
        const std::size_t skip = d->Skip ? d->Skip : sizeof(void*);
        for (ub4 k = 0; k < count; ++k) {
            // The value is picked by the row's place in the whole result, the cell by its place in
            // this call: with first 3 and count 2 the values 3 and 4 go to the cells 0 and 1.
            const std::size_t row = std::size_t(first) + k;
            auto** cell = reinterpret_cast<void**>(reinterpret_cast<Byte*>(d->Instances) + skip * k);
            void** indicator =
                d->Indicators ? reinterpret_cast<void**>(reinterpret_cast<Byte*>(d->Indicators) + skip * k) : nullptr;
            ocidouble::FillFetchedValue(d->Type == 110, row < values.size() ? values[row] : nullptr, cell, indicator);
        }
    }
}

// Text in the form the environment passes names in: UTF-16 or the 8-bit code page.
std::string EnvText(const std::string& utf8, bool utf16) {
    const String text = Utf8ToString(utf8);
    // UTF-16 is returned as raw bytes in a byte string, the same form OCILobFileSetName keeps, so
    // FileLocatorText can read names from either source.
    if (utf16) return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(Char));
    const AnsiString ansi = StringToAnsi(text);
    return std::string(ansi.data(), ansi.size());
}

// File rows first..first+count-1 of the scripted values into the statement's BFILE defines:
// each cell holds the locator the fetch names, the indicator tells a null.
void FillFileDefines(const THandle* stmt, ub4 first, ub4 count) {
    auto& c = Control();
    const bool utf16 = stmt->Env && stmt->Env->Utf16;
    for (const auto& d : c.Defines) {
        if (d->Stmt != stmt || d->Type != 114 || !d->Value) continue;
        const auto found = c.ColumnFiles.find(d->Position);
        // A BFILE column without a script is left untouched, cell and indicator both; this differs
        // from the object defines above.
        if (found == c.ColumnFiles.end()) continue;
        const std::size_t skip = d->Skip ? d->Skip : sizeof(void*);
        for (ub4 k = 0; k < count; ++k) {
            const std::size_t row = std::size_t(first) + k;
            const TControl::TFileValue value = row < found->second.size() ? found->second[row] : TControl::TFileValue{};
            // The cell already holds a locator that the layer allocated. The fetch puts the names
            // into that descriptor and leaves the pointer as it is, so ownership stays with the
            // layer.
            void* locator = *reinterpret_cast<void**>(static_cast<Byte*>(d->Value) + skip * k);
            if (TDescriptor* file = FileLocatorOf(locator); file && !value.Null) {
                file->FileDir = EnvText(value.Dir, utf16);
                file->FileName = EnvText(value.Name, utf16);
                file->FileNamed = true;
                file->FileOpen = false;
            }
            if (d->Indicator)
                *reinterpret_cast<sb2*>(reinterpret_cast<Byte*>(d->Indicator) + std::size_t(d->IndicatorSkip) * k) =
                    value.Null ? -1 : 0;
        }
    }
}

}  // namespace

QV_EXPORT void QVDoubleAddFileValue(ub4 position, const char* dir, const char* name) {
    TControl::TFileValue value;
    // A missing directory makes the row null, whatever the file name is. Rows are added in the
    // order of these calls.
    value.Null = dir == nullptr;
    if (dir) value.Dir = dir;
    if (name) value.Name = name;
    Control().ColumnFiles[position].push_back(value);
}

QV_EXPORT sword OCIStmtExecute(void* svchp, void* stmtp, void*, ub4 iters, ub4, const void*, void*, ub4 mode) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!HandleOf(svchp, 3) || !stmt) return -2;
    Log("OCIStmtExecute " + std::to_string(iters) + " " + std::to_string(mode));
    // A query executed with iterations fetches that many rows at once.
    const ub4 rows = stmt->Attributes[24] == "1" ? iters : 0;
    // Attribute 9 is the row count and 164 the position in the row source, so executing again
    // starts a fetch from row 1. Statements other than queries report 0 rows. The iterations count
    // as rows only for a query.
    stmt->Attributes[9] = std::to_string(rows);
    stmt->Attributes[164] = "0";
    FillObjectDefines(stmt, 0, rows);
    FillFileDefines(stmt, 0, rows);
    auto& c = Control();
    for (const auto& [bindName, text] : c.BindAnswers) {
        const auto bind = stmt->Binds.find(bindName);
        if (bind == stmt->Binds.end() || !bind->second.Value) continue;
        std::size_t written = 0;
        // An answer that does not fit its buffer is passed over: the bind, its indicator and its
        // length stay as they were. The form is that of the bind, which may differ from the
        // environment's.
        if (!TextOut(text, bind->second.Value, std::size_t(bind->second.Size), written, bind->second.Utf16)) continue;
        if (bind->second.Indicator) *bind->second.Indicator = 0;
        if (bind->second.Length) *bind->second.Length = ub2(written);
    }
    // The status is taken last, so defines and output binds are filled even when the scripted
    // answer is a failure. With an empty queue the execute succeeds.
    if (c.ExecuteAnswers.empty()) return 0;
    const sword status = c.ExecuteAnswers.front();
    c.ExecuteAnswers.erase(c.ExecuteAnswers.begin());
    return status;
}

QV_EXPORT sword OCIDefineByPos(void* stmtp, void** defnpp, void*, ub4 position, void* valuep, sb4 size, ub2 type,
                               void* indp, ub2*, ub2*, ub4 mode) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!stmt || !defnpp) return -2;
    Log("OCIDefineByPos " + std::to_string(position) + " " + std::to_string(size) + " " + std::to_string(type) + " " +
        std::to_string(mode));
    auto& defines = Control().Defines;
    // Defining a position again replaces the earlier define, and the old define handle is dead
    // afterwards. Left in place, both would be filled by each fetch, and the old buffer may no
    // longer exist.
    std::erase_if(defines, [&](const auto& d) { return d->Stmt == stmtp && d->Position == position; });
    auto define = std::make_unique<TControl::TDefine>();
    define->Stmt = stmtp;
    define->Position = position;
    define->Type = type;
    define->Value = valuep;
    // The steps between rows are still 0 here; OCIDefineArrayOfStruct sets them on the handle
    // given out below.
    define->Indicator = static_cast<sb2*>(indp);
    *defnpp = define.get();
    defines.push_back(std::move(define));
    return 0;
}

namespace {
TControl::TDefine* DefineOf(void* defnp) {
    // Compares addresses without reading through the caller's pointer, so a handle of a define
    // that was replaced or dropped gives null instead of being dereferenced.
    for (const auto& d : Control().Defines)
        if (d.get() == defnp) return d.get();
    return nullptr;
}
}  // namespace

QV_EXPORT sword OCIDefineArrayOfStruct(void* defnp, void*, ub4 pvskip, ub4 indskip, ub4, ub4) {
    TControl::TDefine* d = DefineOf(defnp);
    if (!d) return -2;
    d->Skip = pvskip;
    d->IndicatorSkip = indskip;
    return 0;
}

QV_EXPORT sword OCIDefineObject(void* defnp, void*, const void* type, void** pgvpp, ub4*, void** indpp, ub4*) {
    TControl::TDefine* d = DefineOf(defnp);
    if (!d || !type || !pgvpp) return -2;
    Log("OCIDefineObject " + std::to_string(d->Position));
    // From here on FillObjectDefines writes to these cells. The call needs a handle from
    // OCIDefineByPos, which holds the position and the type that tells a REF (110) from an
    // instance.
    d->Instances = pgvpp;
    d->Indicators = indpp;
    return 0;
}

QV_EXPORT void QVDoubleAddColumnValue(ub4 position, void* value) { Control().ColumnValues[position].push_back(value); }

namespace {

// Integer defines receive the row's number, text defines "row <n>".
void WriteSourceValue(void* value, sb2* indicator, ub2 type, ub4 row) {
    if (indicator) *indicator = 0;
    if (!value) return;
    // Type 3 takes four bytes and type 5 a terminated text; the size of the buffer is not known
    // here, so it has to be large enough: "row 12" needs 7 bytes. A buffer of another type is left
    // alone, though its indicator still says not null.
    if (type == 3) {
        const sb4 number = sb4(row);
        std::memcpy(value, &number, sizeof number);
    } else if (type == 5) {
        const std::string text = "row " + std::to_string(row);
        std::memcpy(value, text.c_str(), text.size() + 1);
    }
}

// Rows of the scripted source into the statement's defines, from First on: the row count
// (attribute 9) is the highest row reached, the rows fetched (197) this call's, the current
// position (164) the last row given.
sword FetchFromSource(THandle* stmt, void* errhp, ub4 rows, ub2 orientation, sb4 offset) {
    auto& c = Control();
    const auto number = [&](ub4 attribute) {
        return stmt->Attributes.count(attribute) ? sb4(std::stol(stmt->Attributes[attribute])) : 0;
    };
    const sb4 current = number(164);
    // Without one of the orientations below the fetch goes on after the current row. At row 5 an
    // orientation of 16 starts at 4, one of 64 with offset -2 at 3, and one of 32 at the offset
    // itself.
    sb4 first = current + 1;
    if (orientation == 4) first = 1;
    // The last row is a single one, so the request is cut to at most one row; otherwise a request
    // for several would end with 100 although the row was there.
    if (orientation == 8) first = sb4(c.SourceRows), rows = std::min<ub4>(rows, 1);
    if (orientation == 16) first = current - 1;
    if (orientation == 32) first = offset;
    if (orientation == 64) first = current + offset;
    // Fails when the scripted row lies in the span asked for: starting at 4 with 3 rows the span
    // is 4 to 6, so row 6 fails and row 7 does not. The test comes before anything is written, so
    // buffers and position stay as they were and a repeated fetch fails again.
    if (c.SourceFailRow > 0 && first >= 1 && ub4(first) <= c.SourceFailRow &&
        c.SourceFailRow < ub4(first) + rows) {
        Log("fetch fails at " + std::to_string(c.SourceFailRow));
        return Fail(errhp, 3113, u"ORA-03113: end-of-file on communication channel");
    }
    // A start before row 1 gives no rows and ends as 100, as does a start past the end.
    ub4 given = 0;
    if (first >= 1)
        for (; given < rows && ub4(first) + given <= c.SourceRows; ++given)
            for (const auto& d : c.Defines) {
                if (d->Stmt != stmt) continue;
                auto* value = d->Value ? static_cast<Byte*>(d->Value) + std::size_t(d->Skip) * given : nullptr;
                auto* indicator = d->Indicator ? reinterpret_cast<sb2*>(reinterpret_cast<Byte*>(d->Indicator) +
                                                                        std::size_t(d->IndicatorSkip) * given)
                                               : nullptr;
                WriteSourceValue(value, indicator, d->Type, ub4(first) + given);
            }
    Log("fetch rows " + std::to_string(given) + " from " + std::to_string(first));
    // The position moves only when rows were given. With 10 rows and position 8 a request for 5
    // gives 2: the position becomes 10, attribute 197 is 2 and the status 100, which tells that
    // the end was reached and not that nothing came.
    if (given > 0) stmt->Attributes[164] = std::to_string(first + sb4(given) - 1);
    // Scrolling back lowers the position but not the row count, since the rows beyond have been
    // reached already.
    stmt->Attributes[9] = std::to_string(std::max(number(9), number(164)));
    stmt->Attributes[197] = std::to_string(given);
    return given < rows ? 100 : 0;
}

}  // namespace

QV_EXPORT void QVDoubleSetRowSource(ub4 rows, const char* longText) {
    // The source goes before the queued fetch answers in OCIStmtFetch and in ofen, and it is what
    // makes OCIStmtFetch2 give rows at all. A reset takes it away.
    Control().HasSource = true;
    Control().SourceRows = rows;
    Control().SourceLong = longText ? longText : "";
}

QV_EXPORT void QVDoubleFailSourceRow(ub4 row) { Control().SourceFailRow = row; }

QV_EXPORT sword OCIStmtFetch2(void* stmtp, void* errhp, ub4 rows, ub2 orientation, sb4 offset, ub4) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!stmt) return -2;
    Log("OCIStmtFetch2 " + std::to_string(rows) + " " + std::to_string(orientation) + " " + std::to_string(offset));
    // Queued fetch answers are not used by this call; without a row source a scrolling fetch ends
    // at once.
    if (!Control().HasSource) return 100;
    return FetchFromSource(stmt, errhp, rows, orientation, offset);
}

QV_EXPORT sword OCIStmtFetch(void* stmtp, void* errhp, ub4 rows, ub2 orientation, ub4) {
    THandle* stmt = HandleOf(stmtp, 4);
    if (!stmt) return -2;
    Log("OCIStmtFetch " + std::to_string(rows) + " " + std::to_string(orientation));
    // Orientation 2 matches none of the special cases in FetchFromSource, so this older call
    // always goes forward by the rows asked for.
    if (Control().HasSource) return FetchFromSource(stmt, errhp, rows, 2, 0);
    auto& answers = Control().FetchAnswers;
    if (answers.empty()) return 100;
    const auto [status, added] = answers.front();
    answers.erase(answers.begin());
    // The count before this fetch is also the index of its first new row: after 3 rows an answer
    // of 2 more fills from the values 3 and 4 and leaves a count of 5. The caller has to script no
    // more rows than its arrays hold.
    const ub4 count = stmt->Attributes.count(9) ? ub4(std::stoul(stmt->Attributes[9])) : 0;
    stmt->Attributes[9] = std::to_string(count + added);
    FillObjectDefines(stmt, count, added);
    FillFileDefines(stmt, count, added);
    return status;
}

QV_EXPORT void QVDoubleQueueFetchAnswer(sword status, ub4 rows) { Control().FetchAnswers.emplace_back(status, rows); }

// --- change notification -----------------------------------------------------------------------

namespace {

THandle* NewDescriptor(ub4 type) {
    // These descriptors have no environment. Registering them lets OCIAttrGet and the collection
    // calls accept them when the callback asks for their contents.
    auto* h = MakeHandle(type, nullptr);
    Control().Handles.insert(h);
    return h;
}

void FreeDescriptor(THandle* h) { FreeTree(h); }

// One subscription is remembered, the one registered last; a change delivered by a test goes to
// it. Unregistering it or freeing its handle clears it, so that the callback is not reached
// through a dead handle.
THandle*& LastSubscription() {
    static THandle* last = nullptr;
    return last;
}

// The error enabling or disabling a subscription fails with from now on; code 0: none.
std::pair<sb4, String>& SubscriptionSwitchFailure() {
    static std::pair<sb4, String> failure;
    return failure;
}

sword SwitchSubscription(void* subscrhp, void* errhp, const char* call) {
    if (!HandleOf(subscrhp, 13)) return -2;
    Log(call);
    const auto& [code, text] = SubscriptionSwitchFailure();
    // The call is logged first and a scripted failure holds until it is replaced with code 0. It
    // serves enabling and disabling alike.
    return code ? Fail(errhp, code, text) : 0;
}

}  // namespace

QV_EXPORT sword OCISubscriptionRegister(void* svchp, void** subscrhpp, ub2 count, void*, ub4 mode) {
    // The call takes an array of subscriptions, but exactly one is accepted here. Its attributes
    // are logged from what OCIAttrSet stored, so they must be set before the registration to be
    // seen.
    if (!HandleOf(svchp, 3) || !subscrhpp || count != 1) return -2;
    THandle* h = HandleOf(*subscrhpp, 13);
    if (!h) return -2;
    Log("OCISubscriptionRegister namespace=" + Attribute(h, 98) + " rowids=" + Attribute(h, 402) + " operations=" +
        Attribute(h, 403) + " timeout=" + Attribute(h, 227) + " qos=" + Attribute(h, 225) + " " + std::to_string(mode));
    LastSubscription() = h;
    return 0;
}

QV_EXPORT sword OCISubscriptionUnRegister(void* svchp, void* subscrhp, void*, ub4) {
    if (!HandleOf(svchp, 3) || !HandleOf(subscrhp, 13)) return -2;
    Log("OCISubscriptionUnRegister");
    if (LastSubscription() == subscrhp) LastSubscription() = nullptr;
    return 0;
}

QV_EXPORT sword OCISubscriptionEnable(void* subscrhp, void* errhp, ub4) {
    return SwitchSubscription(subscrhp, errhp, "OCISubscriptionEnable");
}

QV_EXPORT sword OCISubscriptionDisable(void* subscrhp, void* errhp, ub4) {
    return SwitchSubscription(subscrhp, errhp, "OCISubscriptionDisable");
}

QV_EXPORT void QVDoubleFailSubscriptionSwitch(sb4 code, const char16_t* text) {
    SubscriptionSwitchFailure() = {code, text ? String(text) : String()};
}

QV_EXPORT sword OCICollSize(void*, void* errhp, const void* coll, sb4* size) {
    // Collections of the object cache are asked for first, as they are not handles of this
    // registry. What remains are the change and table descriptors, whose Items are the collection.
    if (ocidouble::IsObjectCollection(coll)) return ocidouble::ObjectCollSize(errhp, coll, size);
    auto* h = static_cast<THandle*>(const_cast<void*>(coll));
    if (!h || !Control().Handles.count(h)) return -2;
    *size = sb4(h->Items.size());
    return 0;
}

QV_EXPORT sword OCICollGetElem(void*, void* errhp, const void* coll, sb4 index, int* exists, void** elem,
                               void** elemind) {
    if (ocidouble::IsObjectCollection(coll))
        return ocidouble::ObjectCollGetElem(errhp, coll, index, exists, elem, elemind);
    auto* h = static_cast<THandle*>(const_cast<void*>(coll));
    if (!h || !Control().Handles.count(h)) return -2;
    // The index counts from 0. One outside the collection is no error: exists is 0 and the element
    // null. Inside, the address of the slot is given and not the descriptor itself, so the caller
    // dereferences once to reach it.
    const bool inside = index >= 0 && std::size_t(index) < h->Items.size();
    *exists = inside ? 1 : 0;
    *elem = inside ? &h->Items[std::size_t(index)] : nullptr;
    if (elemind) *elemind = nullptr;
    return 0;
}

// The server reports a change: the last registered subscription's callback runs on a thread
// of the double's own, with one table change (and one row change unless the table flags say
// all rows). The descriptors are freed when the callback returns.
QV_EXPORT void QVDoubleDeliverChange(int eventType, const char* table, unsigned tableFlags, const char* rowid,
                                     unsigned rowFlags) {
    THandle* subscription = LastSubscription();
    if (!subscription || !subscription->Callback) return;
    // Builds a tree of up to three levels: the change with its event type, the table with its
    // flags, the row with its flags. Without a table the change has an empty collection, as for
    // events that concern the whole database.
    THandle* change = NewDescriptor(77);
    change->Numbers[406] = ub4(eventType);
    if (table) {
        THandle* t = NewDescriptor(78);
        t->Text = table;
        t->Numbers[410] = tableFlags;
        if (rowid) {
            THandle* r = NewDescriptor(79);
            r->Text = rowid;
            r->Numbers[413] = rowFlags;
            t->Items.push_back(r);
        }
        change->Items.push_back(t);
    }
    using TCallback = ub4 (*)(void*, void*, void*, ub4, void*, ub4);
    auto callback = reinterpret_cast<TCallback>(subscription->Callback);
    void* context = subscription->Context;
    // The callback runs on another thread, as the layer must expect, while this call waits for it.
    // The join also keeps the locals the thread refers to alive, and the test can check the
    // outcome as soon as this function returns. A callback that waits for the test's own thread
    // would therefore block for good.
    std::thread client([&] { callback(context, subscription, nullptr, 0, change, 0); });
    client.join();
    FreeDescriptor(change);
}

// --- describe ------------------------------------------------------------------------------------
// A small catalogue: SCOTT.EMP (a table), DEPT_V (a view), EMP_SYN (a synonym of SCOTT.EMP),
// FAR_SYN (a synonym over a link, whose target is again a synonym over a link).

namespace {

THandle* NewParam(std::map<ub4, ub4> numbers, std::map<ub4, std::string> texts) {
    // Parameters have type 53 and keep their numbers and texts apart, since OCIAttrGet returns the
    // one by value and the other by pointer. They are registered at once, but belong to the list
    // or describe handle they are added to.
    THandle* h = MakeHandle(53, nullptr);
    h->Numbers = std::move(numbers);
    h->Attributes = std::move(texts);
    Control().Handles.insert(h);
    return h;
}

THandle* ColumnList(std::initializer_list<const char*> names) {
    THandle* list = NewParam({}, {});
    // A column here has a name and nothing more, under attribute 4; asking for its type fails with
    // ORA-24328.
    for (const char* name : names) list->Items.push_back(NewParam({}, {{4, name}}));
    return list;
}

void FreeTree(THandle* h) {
    // Works from the leaves up: items and lists first, then the handle itself. A node must hang in
    // one place only, otherwise it would be deleted twice. The statement of the last bind is
    // forgotten as well, so that a later OCIAttrSet is not matched against a freed handle.
    if (Control().LastBindStatement == h) Control().LastBindStatement = nullptr;
    for (void* item : h->Items) FreeTree(static_cast<THandle*>(item));
    for (auto& [attribute, list] : h->Lists) FreeTree(static_cast<THandle*>(list));
    Control().Handles.erase(h);
    delete h;
}

// Stored procedures of the catalogue, as the object describe gives them: kinds 3 procedure,
// 4 function, 5 package, 6 type, 7 synonym; argument lists (108) of kind 2 start at 1, those of
// a function (kind 3) hold the result at 0, those of a type's function (kind 8) at 0 too;
// a package's subprograms (109) start at 0, a type's methods (231) at 1.
THandle* ProcArgument(const char* name, ub4 type, ub4 mode, ub4 hasDefault = 0, ub4 size = 0,
                      THandle* elements = nullptr) {
    // The numbers are those the layer asks of an argument: 2 the data type, 171 the mode, 212
    // whether it has a default, 1 the size. An argument that is a PL/SQL table carries the
    // description of its element as a list of its own.
    THandle* a = NewParam({{2, type}, {171, mode}, {212, hasDefault}, {1, size}, {5, 0}, {6, 0}}, {{4, name}});
    if (elements) a->Lists[108] = elements;
    return a;
}

THandle* ArgumentList(ub4 kind, std::initializer_list<THandle*> arguments) {
    THandle* list = NewParam({{128, kind}}, {});
    list->FirstPosition = kind == 3 || kind == 8 ? 0 : 1;
    list->Items.assign(arguments.begin(), arguments.end());
    // A type's function does not count its result: DIST has two items, the result and P_OTHER, and
    // reports 1. For the other kinds the count is the number of items, the result of a plain
    // function included.
    list->Numbers[121] = ub4(kind == 8 ? list->Items.size() - 1 : list->Items.size());
    return list;
}

THandle* Subprogram(const char* name, ub4 kind, THandle* arguments) {
    THandle* p = NewParam({{123, kind}}, {{4, name}});
    p->Lists[108] = arguments;
    return p;
}

THandle* SubprogramList(ub4 first, std::initializer_list<THandle*> members) {
    THandle* list = NewParam({}, {});
    list->FirstPosition = first;
    list->Items.assign(members.begin(), members.end());
    list->Numbers[121] = ub4(list->Items.size());
    return list;
}

THandle* DescribeProcedure(const std::string& name) {
    // A new tree is built for each call and belongs to the caller, who hangs it on a describe
    // handle or frees it with FreeTree. A name that is not in the catalogue gives null, and names
    // have to come in upper case without the schema.
    if (name == "RATES_SET")
        return Subprogram(name.c_str(), 3,
                          ArgumentList(2, {ProcArgument("P_CODE", 1, 0), ProcArgument("P_RATE", 2, 0, 1),
                                           ProcArgument("P_OLD", 2, 1)}));
    if (name == "RATE_OF")
        return Subprogram(name.c_str(), 4, ArgumentList(3, {ProcArgument("", 2, 1), ProcArgument("P_CODE", 1, 0)}));
    if (name == "BUMP")
        return Subprogram(name.c_str(), 3,
                          ArgumentList(2, {ProcArgument("P_VALUE", 2, 2), ProcArgument("P_STEP", 2, 0, 1)}));
    if (name == "FLAG_CHECK")
        return Subprogram(name.c_str(), 3,
                          ArgumentList(2, {ProcArgument("P_FLAG", 252, 0), ProcArgument("P_SEEN", 252, 1)}));
    if (name == "NEXT_DAY_OF")
        return Subprogram(name.c_str(), 4, ArgumentList(3, {ProcArgument("", 12, 1), ProcArgument("P_DAY", 12, 0)}));
    if (name == "TOUCH") return Subprogram(name.c_str(), 3, ArgumentList(2, {}));
    if (name == "EMP_API") {
        // The element of the table type that CODES returns: one argument without a name. FIND is
        // entered twice with its arguments exchanged, which gives the tests an overloaded name to
        // tell apart.
        THandle* codes = ArgumentList(2, {ProcArgument("", 1, 1, 0, 10)});
        THandle* p = NewParam({{123, 5}}, {{4, "EMP_API"}});
        p->Lists[109] = SubprogramList(
            0, {Subprogram("FIND", 3, ArgumentList(2, {ProcArgument("P_ID", 2, 0), ProcArgument("P_NAME", 1, 1)})),
                Subprogram("FIND", 3, ArgumentList(2, {ProcArgument("P_NAME", 1, 0), ProcArgument("P_ID", 2, 1)})),
                Subprogram("CODES", 3, ArgumentList(2, {ProcArgument("P_CODES", 251, 1, 0, 0, codes)}))});
        return p;
    }
    if (name == "POINT_T") {
        THandle* p = NewParam({{123, 6}}, {{4, "POINT_T"}});
        p->Lists[231] = SubprogramList(
            1, {Subprogram("DIST", 4, ArgumentList(8, {ProcArgument("", 2, 1), ProcArgument("P_OTHER", 2, 0)}))});
        return p;
    }
    // A synonym names its target's schema and object and an empty link. The layer has to describe
    // again under the target's name to reach the package.
    if (name == "EMPLOYEES") return NewParam({{123, 7}}, {{9, "SCOTT"}, {4, "EMP_API"}, {111, ""}});
    return nullptr;
}

}  // namespace

QV_EXPORT sword OCIDescribeAny(void* svchp, void* errhp, void* objptr, ub4 objLength, ub1, ub1, ub1, void* dschp) {
    THandle* describe = HandleOf(dschp, 7);
    THandle* svc = HandleOf(svchp, 3);
    if (!describe || !svc) return -2;
    std::string name = Utf8Text(objptr, objLength, svc->Env && svc->Env->Utf16);
    // Names are compared in upper case, so a lower-case name from the layer finds the same object;
    // quoted names get no special treatment.
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    Log("OCIDescribeAny " + name);
    // The handle keeps one result. The parameters of the describe before are freed now, so the
    // layer must not use them any more, and after a failure the handle is left without a result.
    for (void* item : describe->Items) FreeTree(static_cast<THandle*>(item));
    describe->Items.clear();
    THandle* param = nullptr;
    if (name == "SCOTT.EMP" || name == "EMP") {
        param = NewParam({{123, 1}, {102, 3}}, {});
        param->Items.push_back(ColumnList({"EMPNO", "ENAME", "SAL"}));
    } else if (name == "DEPT_V") {
        param = NewParam({{123, 2}, {102, 2}}, {});
        param->Items.push_back(ColumnList({"DEPTNO", "DNAME"}));
    } else if (name == "EMP_SYN") {
        param = NewParam({{123, 7}}, {{9, "SCOTT"}, {4, "EMP"}, {111, ""}});
    } else if (name == "FAR_SYN") {
        param = NewParam({{123, 7}}, {{9, "SCOTT"}, {4, "FAR_SYN"}, {111, "REMOTE"}});
    } else if (name == "SCOTT.FAR_SYN@REMOTE") {
        param = NewParam({{123, 7}}, {{9, "SCOTT"}, {4, "EMP"}, {111, "OTHER"}});
    } else if (name == "SCOTT.SEQ") {
        param = NewParam({{123, 18}}, {});
    } else if (THandle* procedure = DescribeProcedure(name.rfind("SCOTT.", 0) == 0 ? name.substr(6) : name)) {
        param = procedure;
    } else if (void* type = ocidouble::DescribeCataloguedType(name)) {
        param = static_cast<THandle*>(type);
    } else {
        return Fail(errhp, 4043, u"ORA-04043: object does not exist");
    }
    describe->Items.push_back(param);
    return 0;
}

// --- the OCI 7 describe of stored procedures ------------------------------------------------------
// The rows of the same catalogue: a package member's overloads numbered from 1, a function's
// result at position 0, a PL/SQL table's element one level down, a procedure without
// arguments as one row without a type.

namespace {

// One row of the flat table odessp gives. Level 0 is an argument itself and level 1 the element of
// a PL/SQL table, which shares the position of the argument it belongs to.
struct TProcRow7 {
    ub2 Overload, Position, Level;
    std::string Name;
    ub2 DataType;
    ub1 Default, Mode;
    ub4 Size;
};

void AddArgumentRows7(std::vector<TProcRow7>& rows, THandle* subprogram, ub2 overload) {
    auto* list = static_cast<THandle*>(subprogram->Lists[108]);
    if (list->Items.empty()) rows.push_back({overload, 1, 0, "", 0, 0, 0, 0});
    for (std::size_t k = 0; k < list->Items.size(); ++k) {
        auto* a = static_cast<THandle*>(list->Items[k]);
        // For a function the list starts at 0, so RATE_OF gives its result at position 0 and
        // P_CODE at 1; a procedure's first argument stands at 1.
        const ub2 position = ub2(k + list->FirstPosition);
        rows.push_back({overload, position, 0, a->Attributes[4], ub2(a->Numbers[2]), ub1(a->Numbers[212]),
                        ub1(a->Numbers[171]), a->Numbers[1]});
        // Only arguments with an element list get a second row, and only one level down is
        // followed.
        if (!a->Lists.count(108)) continue;
        auto* element = static_cast<THandle*>(static_cast<THandle*>(a->Lists[108])->Items[0]);
        rows.push_back({overload, position, 1, "", ub2(element->Numbers[2]), 0, ub1(element->Numbers[171]),
                        element->Numbers[1]});
    }
}

std::vector<TProcRow7> ProcRows7(std::string name) {
    if (name.rfind("SCOTT.", 0) == 0) name = name.substr(6);
    const std::size_t dot = name.find('.');
    // The part before the dot is the object, the part behind it a member. Without a dot find gives
    // npos, and the substring is the whole name.
    THandle* root = DescribeProcedure(name.substr(0, dot));
    std::vector<TProcRow7> rows;
    if (!root) return rows;
    if (root->Numbers[123] == 7) {
        // The target is put together before the tree is freed, as it reads from it: EMPLOYEES.FIND
        // becomes EMP_API.FIND. The result then comes from a second pass with that name.
        const std::string target = root->Attributes[4] + (dot == std::string::npos ? "" : name.substr(dot));
        FreeTree(root);
        return ProcRows7(target);
    }
    if (dot == std::string::npos && root->Lists.count(108)) {
        AddArgumentRows7(rows, root, 0);
    } else if (dot != std::string::npos && root->Lists.count(109)) {
        const std::string member = name.substr(dot + 1);
        std::vector<THandle*> matches;
        for (void* item : static_cast<THandle*>(root->Lists[109])->Items)
            if (static_cast<THandle*>(item)->Attributes[4] == member) matches.push_back(static_cast<THandle*>(item));
        // Overloads are numbered once a member has more than one.
        for (std::size_t k = 0; k < matches.size(); ++k)
            AddArgumentRows7(rows, matches[k], matches.size() > 1 ? ub2(k + 1) : 0);
    }
    FreeTree(root);
    return rows;
}

}  // namespace

QV_EXPORT sword OCISvcCtxToLda(void* svchp, void*, void* lda) {
    if (!HandleOf(svchp, 3) || !lda) return -2;
    Log("OCISvcCtxToLda");
    return 0;
}

QV_EXPORT sword odessp(void* lda, ub1* objectName, size_t nameLength, ub1*, size_t, ub1*, size_t, ub2* overload,
                       ub2* position, ub2* level, ub1** names, ub2* nameLengths, ub2* dataType, ub1* defaults,
                       ub1* mode, ub4* size, sb2* precision, sb2* scale, ub1* radix, ub4* spare, ub4* count) {
    if (!lda || !objectName || !count) return -1;
    std::string name(reinterpret_cast<const char*>(objectName), nameLength);
    for (char& ch : name) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    Log("odessp " + name);
    const std::vector<TProcRow7> rows = ProcRows7(name);
    // An unknown name, a package named without a member and a member that does not exist all give
    // no rows and end as -4043. The count on entry is the capacity of the arrays, and a result
    // that is larger is refused before anything is written.
    if (rows.empty()) return -4043;
    if (rows.size() > *count) return -1;
    // The parameter is declared as a pointer to pointers, but the names are one block of cells of
    // 30 characters each. Names are cut to that width and have no terminator; the length array
    // tells where they end.
    auto* nameCells = reinterpret_cast<char(*)[30]>(names);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TProcRow7& r = rows[k];
        overload[k] = r.Overload;
        position[k] = r.Position;
        level[k] = r.Level;
        nameLengths[k] = ub2(std::min<std::size_t>(r.Name.size(), 30));
        std::memcpy(nameCells[k], r.Name.data(), nameLengths[k]);
        dataType[k] = r.DataType;
        defaults[k] = r.Default;
        mode[k] = r.Mode;
        size[k] = r.Size;
        precision[k] = 0;
        scale[k] = 0;
        radix[k] = 10;
        spare[k] = 0;
    }
    *count = ub4(rows.size());
    return 0;
}

QV_EXPORT sword OCIParamGet(const void* hndlp, ub4 htype, void*, void** parmdpp, ub4 pos) {
    THandle* h = HandleOf(hndlp, htype);
    // The position is compared with the first one before the subtraction: both are unsigned, and
    // position 0 in a list that starts at 1 would otherwise wrap around to a huge index. Past the
    // end the answer is -2, which a caller can use to stop.
    if (!h || !parmdpp || pos < h->FirstPosition || pos - h->FirstPosition >= h->Items.size()) return -2;
    *parmdpp = h->Items[pos - h->FirstPosition];
    return 0;
}

// --- OCI 7 statements ------------------------------------------------------------------------------
// A cursor data area opened on a login data area parses a text, takes binds by name and
// executes. LONG binds made for piecewise transfer are exchanged as the library does: the
// execute answers "next input piece wanted" for every input LONG that is not null, in bind
// order, then "buffer for the next output piece wanted" for every output LONG; the piece calls
// say which piece and take or fill it. A bind's direction comes from the text: in a PL/SQL
// block a name followed by ":=" is assigned (output), and input as well when it also appears
// elsewhere. In a block, ":a := :b" copies b's value into a. Row counts and the row id go into
// the cursor data area; fetches answer from the queued fetch answers.

namespace {

// A bind as the last bind call described it, together with what its LONG value has gathered in the
// present execute. The pointers are the caller's and must be good until the execute has ended,
// since values are read then and not at the bind.
struct TBind7 {
    std::string Name;  // upper case, with its colon
    ub1* Value = nullptr;
    sb4 Size = 0;
    sword Type = 0;
    sb2* Indicator = nullptr;
    ub2* Length = nullptr;
    sb4 ValueSkip = 0;   // 0: contiguous elements of Size bytes
    sb4 LengthSkip = 0;  // 0: contiguous length words
    bool Piecewise = false;
    // Outside a PL/SQL block a bind is input alone, and these defaults stay as they are;
    // SetDirections changes them only for blocks.
    bool In = true;
    bool Out = false;
    bool Taken = false;  // its input LONG arrived whole at this execute
    std::string Received;
};

// One LONG value to exchange: a bind's input or its output.
struct TExchange7 {
    // An index and not a pointer, so that it does not depend on where the vector keeps its
    // elements.
    std::size_t Bind;
    bool Output;
};

// The state of one cursor between calls. Parsing replaces it as a whole, so binds, defines and an
// exchange under way do not outlive the text they were made for.
struct TCursor7 {
    std::string Text;
    bool Parsed = false;
    std::vector<TBind7> Binds;
    sword Iterations = 1;
    // The exchange of LONG pieces under way: what is still to come, in order, whether the
    // current value had a piece already, the piece offered and what an output still has to give.
    bool Exchanging = false;
    std::vector<TExchange7> Pending;
    bool PieceGiven = false;
    // Tells ogetpi whether the value is at its first piece (1) or at a later one (2). It is
    // cleared when the next value begins.
    bool AskedBefore = false;
    ub1 Piece = 0;
    void* PieceBuffer = nullptr;
    // Kept as a pointer because it is read at the execute or fetch after osetpi, and for output
    // the number of bytes given is written back through it. The caller's variable has to live
    // until then.
    ub4* PieceLength = nullptr;
    std::string Output;
    std::size_t OutputAt = 0;
    // Fetching from the scripted row source: plain defines by position (buffer, type,
    // indicator), the LONG column defined piecewise, and whether a row's LONG value is being
    // handed out in pieces.
    struct TDefine7 {
        ub1* Value = nullptr;
        sword Type = 0;
        sb2* Indicator = nullptr;
    };
    std::map<sword, TDefine7> Defines;
    // Zero means that no column was defined piecewise, as positions count from 1; a row then comes
    // in a single call.
    sword LongPosition = 0;
    bool FetchExchanging = false;
};

struct TParseFailure {
    std::string Word;
    sb4 Code;
};

struct TOCI7Control {
    // The key is the address of the caller's cursor data area. The area must therefore stay where
    // it is between oopen and oclose, and a copy of it is not known as a cursor.
    std::map<void*, TCursor7> Cursors;
    std::vector<TParseFailure> ParseFailures;
    ub1 ParseWarning = 0;
    std::string LongOutput;
    std::map<sb4, std::string> Messages;
    TOCI7RowId RowId{{0, 5, 0}, 0x41, 2};
    std::string LastReceived;
};

TOCI7Control& OCI7() {
    static TOCI7Control control;
    return control;
}

std::string Upper(std::string text) {
    for (char& ch : text) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

TOCI7CDA* CDA7(void* cda) { return static_cast<TOCI7CDA*>(cda); }

// Gives null for an area that was not opened or was closed, which the callers answer with -1001.
// The pointer holds until the cursor is closed, as a map does not move its elements.
TCursor7* Cursor7(void* cda) {
    auto& cursors = OCI7().Cursors;
    auto it = cursors.find(cda);
    return it == cursors.end() ? nullptr : &it->second;
}

// Sets the return codes of the area and answers the status the library returns with them.
sword Answer7(void* cda, sword status) {
    TOCI7CDA* area = CDA7(cda);
    // A failure such as -1036 leaves 1036 in the first code and -1 in the second, the end of the
    // rows gives 1403 and 4, and the answers asking for a piece count as no error and give 0 in
    // both. The status itself is passed on, so the callers can return this call.
    area->ReturnCode = std::uint16_t(status < 0 ? -status : status == OCI7NoMoreRows ? 1403 : 0);
    area->V2ReturnCode = std::int16_t(status == OCI7NoMoreRows ? 4 : status < 0 ? -1 : 0);
    return status;
}

std::uint16_t FunctionType7(const std::string& text) {
    // The cursor data area numbers statements differently from attribute 24: an INSERT is 4 there
    // and 3 here, a SELECT 1 there and 4 here. BEGIN and DECLARE both become 34, the value by
    // which the code below knows a block.
    switch (StatementType(text)) {
        case 1: return 4;
        case 2: return 5;
        case 3: return 9;
        case 4: return 3;
        case 8:
        case 9: return 34;
        default: return 0;
    }
}

bool IsNameChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || ch == '#'; }

// Where ":NAME" stands in the upper-cased text as a whole name.
std::vector<std::size_t> NameUses(const std::string& text, const std::string& name) {
    std::vector<std::size_t> uses;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        // The name must end where it was found: in "BEGIN :AB := :A; END;" a search for ":A"
        // passes over ":AB" and counts the second place alone. The search goes on one character
        // further and not after the name, which costs nothing as a colon starts each name.
        if (end < text.size() && IsNameChar(text[end])) continue;
        uses.push_back(at);
    }
    return uses;
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

void SetDirections(const TCursor7& c, TBind7& b) {
    const std::string text = Upper(c.Text);
    if (FunctionType7(text) != 34) return;
    bool assigned = false, read = false;
    // In "BEGIN :A := :A + :B; END;" the first :A is followed by an assignment and the second is
    // not, so :A is both output and input, while :B is input only. Blanks between name and sign
    // are skipped. The text is scanned as it is, so names inside literals count as well.
    for (std::size_t at : NameUses(text, b.Name)) {
        if (text.compare(SkipBlanks(text, at + b.Name.size()), 2, ":=") == 0) assigned = true;
        else read = true;
    }
    b.Out = assigned;
    b.In = read || !assigned;
}

TBind7* BindNamed(TCursor7& c, const std::string& name) {
    // The pointer leads into the vector and is good until another bind is added.
    for (TBind7& b : c.Binds)
        if (b.Name == name) return &b;
    return nullptr;
}

ub1* ElementAt(const TBind7& b, sword k) {
    // Array binds may lie in structures: with a skip set the elements are that many bytes apart,
    // without one they follow each other at their own size.
    return b.Value + std::size_t(k) * std::size_t(b.ValueSkip ? b.ValueSkip : b.Size);
}

ub2* LengthAt(const TBind7& b, sword k) {
    if (!b.Length) return nullptr;
    return reinterpret_cast<ub2*>(reinterpret_cast<ub1*>(b.Length) +
                                  std::size_t(k) * std::size_t(b.LengthSkip ? b.LengthSkip : 2));
}

// ":a := :b" in a block copies b's first element into a.
void RunAssignments(TCursor7& c) {
    const std::string text = Upper(c.Text);
    // Each assignment sign is looked at by itself. In "BEGIN :A := :B; END;" the walk goes left
    // over the blank and the name to its colon, then right to the second name. When either side is
    // no bind, as in "x := 1", the place is passed over; an expression behind the second name is
    // not evaluated.
    for (std::size_t at = text.find(":="); at != std::string::npos; at = text.find(":=", at + 2)) {
        std::size_t left = at;
        while (left > 0 && text[left - 1] == ' ') --left;
        std::size_t start = left;
        while (start > 0 && IsNameChar(text[start - 1])) --start;
        const std::size_t from = SkipBlanks(text, at + 2);
        if (start == 0 || text[start - 1] != ':' || from >= text.size() || text[from] != ':') continue;
        std::size_t end = from + 1;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        TBind7* target = BindNamed(c, text.substr(start - 1, left - start + 1));
        TBind7* source = BindNamed(c, text.substr(from, end - from));
        if (!target || !source || target->Piecewise || source->Piecewise || !target->Value || !source->Value) continue;
        const sb4 size = std::min(target->Size, source->Size);
        // Copies as much as both buffers hold. memmove is used because the two may be the same
        // memory, for instance when a caller binds one variable under two names.
        std::memmove(target->Value, source->Value, std::size_t(std::max(size, 0)));
        // The null state travels with the value; a source without an indicator counts as not null.
        // The length is limited by what was copied.
        if (target->Indicator) *target->Indicator = source->Indicator ? *source->Indicator : 0;
        if (ub2* length = LengthAt(*target, 0)) *length = ub2(std::min<sb4>(source->Length ? *source->Length : size, size));
    }
}

// An element as the call log shows it: text up to its terminator, else its bytes.
std::string ElementText(const TBind7& b, sword k) {
    // A null element shows as the word null and its buffer is not read, as it may hold anything.
    // The indicators are taken as adjacent even when the values have a skip.
    if (b.Indicator && b.Indicator[k] < 0) return "null";
    const ub1* value = ElementAt(b, k);
    if (b.Type == 5 || b.Type == 97) {
        const void* end = std::memchr(value, 0, std::size_t(b.Size));
        return std::string(reinterpret_cast<const char*>(value),
                           end ? std::size_t(static_cast<const ub1*>(end) - value) : std::size_t(b.Size));
    }
    // Without a length the whole element is shown. A length beyond the element's size is cut to
    // it, so the log does not read into the next one.
    const ub2* length = LengthAt(b, k);
    return Hex(value, std::min(length ? std::size_t(*length) : std::size_t(b.Size), std::size_t(b.Size)));
}

void LogValues(const TCursor7& c) {
    for (const TBind7& b : c.Binds) {
        // A LONG bind is logged by its size alone, and only if it arrived in this execute. Output
        // binds are left out, since their buffers say nothing about what was sent.
        if (b.Piecewise) {
            if (b.Taken) Log("long " + b.Name + " " + std::to_string(b.Received.size()));
            continue;
        }
        if (!b.In || !b.Value) continue;
        std::string line = "value " + b.Name;
        // Elements stand behind each other with commas: a four-byte integer bound for two rows
        // gives "value :ID 01000000,02000000" on a little-endian machine for 1 and 2. At least one
        // element is shown even with 0 iterations.
        for (sword k = 0; k < std::max<sword>(c.Iterations, 1); ++k) line += (k ? "," : " ") + ElementText(b, k);
        Log(line);
    }
}

// The next step of an execute: ask for the next LONG value, or finish the statement.
sword NextStep7(void* cda, TCursor7& c) {
    // Each new value starts with no piece offered and as a first piece, so an offer made for the
    // value before cannot be taken for this one.
    c.PieceGiven = false;
    c.AskedBefore = false;
    if (!c.Pending.empty()) {
        const TExchange7& next = c.Pending.front();
        if (!next.Output) return Answer7(cda, OCI7NeedInputPiece);
        const TBind7& b = c.Binds[next.Bind];
        // A bind that is input as well gets back what it sent; a pure output gets the text the
        // test scripted. This works because inputs stand before outputs in the queue, so the
        // received value is complete by now.
        c.Output = b.In ? b.Received : OCI7().LongOutput;
        c.OutputAt = 0;
        return Answer7(cda, OCI7NeedOutputPiece);
    }
    // The statement takes effect only here, when the last LONG value has been exchanged: row
    // count, row id, assignments and the log of values come once for an execute, however many
    // calls it took.
    c.Exchanging = false;
    TOCI7CDA* area = CDA7(cda);
    const ub4 type = area->FunctionType;
    // Inserts, updates and deletes report one row for each iteration, other statements 0. For a
    // query the 0 matters, because fetches from the row source count on from it.
    area->RowsProcessed = type == 3 || type == 5 || type == 9 ? ub4(c.Iterations) : 0;
    area->RowId = OCI7().RowId;
    if (type == 34) RunAssignments(c);
    LogValues(c);
    Log("oexn end");
    return Answer7(cda, 0);
}

sword Bind7(void* cda, const ub1* name, sword nameLength, TBind7 b, const std::string& call) {
    TCursor7* c = Cursor7(cda);
    if (!c || !c->Parsed || !name) return Answer7(cda, -1001);
    b.Name = Upper(std::string(reinterpret_cast<const char*>(name), std::size_t(std::max(nameLength, 0))));
    // A name the text does not hold as a whole word fails with 1036. Names are compared in upper
    // case on both sides, so their spelling does not matter.
    if (NameUses(Upper(c->Text), b.Name).empty()) return Answer7(cda, -1036);
    SetDirections(*c, b);
    Log(call + " " + b.Name + " " + std::to_string(b.Size) + " " + std::to_string(b.Type));
    // Rebinding keeps the place in the list, and that place sets the order in which LONG values
    // are asked for.
    if (TBind7* old = BindNamed(*c, b.Name)) *old = b;
    else c->Binds.push_back(b);
    return Answer7(cda, 0);
}

// Takes the piece offered for the current value and answers the next step.
sword TakePiece7(void* cda, TCursor7& c) {
    // The caller has to offer a buffer with osetpi before each repeated oexn. Without one the
    // answer is -3131 and the exchange stays where it was, so the offer can still be made.
    if (!c.PieceGiven) return Answer7(cda, -3131);
    // A copy, as the entry is erased from the queue before the function ends.
    const TExchange7 current = c.Pending.front();
    TBind7& b = c.Binds[current.Bind];
    const std::size_t length = c.PieceLength ? *c.PieceLength : 0;
    c.PieceGiven = false;
    c.AskedBefore = true;
    if (!current.Output) {
        if (length && c.PieceBuffer) b.Received.append(static_cast<const char*>(c.PieceBuffer), length);
        // Only the pieces 3 and 0 complete an input value, the last one and a value given in a
        // single piece. After others the same value is asked for again, also when the piece was
        // empty.
        if (c.Piece != 3 && c.Piece != 0) return Answer7(cda, OCI7NeedInputPiece);
        OCI7().LastReceived = b.Received;
        b.Taken = true;
        c.Pending.erase(c.Pending.begin());
        return NextStep7(cda, c);
    }
    // An output of 5000 bytes taken through buffers of 2000 gives 2000, 2000 and 1000; the first
    // two calls ask for another buffer and the third goes on to the next value or ends the
    // execute.
    const std::size_t n = std::min(length, c.Output.size() - c.OutputAt);
    if (n && c.PieceBuffer) std::memcpy(c.PieceBuffer, c.Output.data() + c.OutputAt, n);
    if (c.PieceLength) *c.PieceLength = ub4(n);
    c.OutputAt += n;
    if (c.OutputAt < c.Output.size()) return Answer7(cda, OCI7NeedOutputPiece);
    // Set when the value is complete: an empty output reads as null, as the database makes no
    // difference between the two.
    if (b.Indicator) *b.Indicator = c.Output.empty() ? -1 : 0;
    c.Pending.erase(c.Pending.begin());
    return NextStep7(cda, c);
}

}  // namespace

namespace {

void ResetOCI7() { OCI7() = TOCI7Control{}; }

std::string OCI7Message(sb4 code) {
    auto it = OCI7().Messages.find(code);
    return it == OCI7().Messages.end() ? std::string() : it->second;
}

}  // namespace

// The next parses of a text holding the word fail with this code and message, at the word.
QV_EXPORT void QVDoubleFailParse7(const char* word, sb4 code, const char* message) {
    // The word is kept in upper case because the texts are searched in that form. The message is
    // stored by code and not by word, so two failures with the same code share the later message.
    OCI7().ParseFailures.push_back({Upper(word), code});
    OCI7().Messages[code] = message;
}

// The row id executes leave in the cursor data area.
QV_EXPORT void QVDoubleSetRowId7(ub4 objectNo, ub2 fileNo, ub4 blockNo, ub2 rowNo) {
    OCI7().RowId = TOCI7RowId{{objectNo, fileNo, 0}, blockNo, rowNo};
}

// The warning flags the next parses report.
QV_EXPORT void QVDoubleSetParseWarning7(ub1 flags) { OCI7().ParseWarning = flags; }

// What output LONG binds that are not input as well receive.
QV_EXPORT void QVDoubleSetLongOutput7(const char* data, ub4 size) { OCI7().LongOutput.assign(data, size); }

// The last input LONG received whole.
QV_EXPORT const char* QVDoubleLongReceived7(ub4* size) {
    *size = ub4(OCI7().LastReceived.size());
    return OCI7().LastReceived.data();
}

QV_EXPORT sword oopen(void* cda, void* lda, ub1*, sword, sword, ub1*, sword) {
    if (!cda || !lda) return -1;
    // The area is cleared, which sets its row count and codes to 0, and a cursor under the same
    // address starts anew. A text has to be parsed before it can be bound or executed.
    std::memset(cda, 0, sizeof(TOCI7CDA));
    OCI7().Cursors[cda] = TCursor7{};
    Log("oopen");
    return 0;
}

QV_EXPORT sword oclose(void* cda) {
    if (!Cursor7(cda)) return Answer7(cda, -1001);
    // The cursor is forgotten, but the area is still the caller's memory, so the return codes can
    // be written to it afterwards.
    OCI7().Cursors.erase(cda);
    Log("oclose");
    return Answer7(cda, 0);
}

QV_EXPORT sword oparse(void* cda, ub1* text, sb4 length, sword deferred, ub4 behaviour) {
    TCursor7* c = Cursor7(cda);
    if (!c || !text) return -1001;
    // A negative length means that the text is terminated. Zeros at the end are taken off below,
    // so a terminator counted in the length does not get into the log or the searches.
    std::string sql(reinterpret_cast<const char*>(text),
                    length < 0 ? std::strlen(reinterpret_cast<char*>(text)) : std::size_t(length));
    while (!sql.empty() && sql.back() == '\0') sql.pop_back();
    Log("oparse " + sql + " " + std::to_string(deferred) + " " + std::to_string(behaviour));
    *c = TCursor7{};
    c->Text = sql;
    TOCI7CDA* area = CDA7(cda);
    const std::string upper = Upper(sql);
    for (const TParseFailure& f : OCI7().ParseFailures) {
        // In "SELECT * FORM DUAL" the word FORM is found at 9, which becomes the error offset,
        // counted from 0. The first scripted failure that matches is the one reported.
        const std::size_t at = upper.find(f.Word);
        if (at == std::string::npos) continue;
        area->ParseErrorOffset = std::uint16_t(at);
        return Answer7(cda, -f.Code);
    }
    // Set only when no scripted failure applied. Until then binds and executes are refused with
    // -1001, and the former text's binds are gone even when this parse failed.
    c->Parsed = true;
    area->FunctionType = FunctionType7(upper);
    area->WarningFlags = OCI7().ParseWarning;
    area->ParseErrorOffset = 0;
    return Answer7(cda, 0);
}

namespace {

TBind7 NewBind7(ub1* value, sb4 size, sword type, sb2* indicator, ub2* length) {
    TBind7 b;
    b.Value = value;
    b.Size = size;
    b.Type = type;
    b.Indicator = indicator;
    b.Length = length;
    return b;
}

}  // namespace

QV_EXPORT sword obndrv(void* cda, ub1* name, sword nameLength, ub1* value, sword size, sword type, sword, sb2* ind,
                       ub1*, sword, sword) {
    return Bind7(cda, name, nameLength, NewBind7(value, size, type, ind, nullptr), "obndrv");
}

QV_EXPORT sword obndra(void* cda, ub1* name, sword nameLength, ub1* value, sword size, sword type, sword, sb2* ind,
                       ub2* length, ub2*, ub4, ub4*, ub1*, sword, sword) {
    return Bind7(cda, name, nameLength, NewBind7(value, size, type, ind, length), "obndra");
}

QV_EXPORT sword obindps(void* cda, ub1 opcode, ub1* name, sb4 nameLength, ub1* value, sb4 size, sword type, sword,
                        sb2* ind, ub2* length, ub2*, sb4 valueSkip, sb4, sb4 lengthSkip, sb4, ub4 maxCount, ub4*,
                        ub1*, sb4, sword) {
    TBind7 b = NewBind7(value, size, type, ind, length);
    b.ValueSkip = valueSkip;
    b.LengthSkip = lengthSkip;
    // A bind is exchanged in pieces when it has no buffer, opcode 0 and one of the LONG types 8
    // and 24. With a buffer the value is taken from there at the execute, like a plain bind.
    b.Piecewise = opcode == 0 && !value && (type == 8 || type == 24);
    return Bind7(cda, name, sword(nameLength), b,
                 "obindps " + std::to_string(opcode) + " " + std::to_string(maxCount));
}

QV_EXPORT sword oexn(void* cda, sword iterations, sword rowOffset) {
    TCursor7* c = Cursor7(cda);
    if (!c || !c->Parsed) return Answer7(cda, -1001);
    // The same call starts an execute and carries it on. While an exchange is under way, the
    // arguments are ignored and the call delivers the piece last offered; it is not logged again
    // as an execute.
    if (c->Exchanging) return TakePiece7(cda, *c);
    Log("oexn " + std::to_string(iterations) + " " + std::to_string(rowOffset));
    c->Iterations = iterations;
    c->Pending.clear();
    for (std::size_t k = 0; k < c->Binds.size(); ++k) {
        TBind7& b = c->Binds[k];
        b.Received.clear();
        b.Taken = false;
        // An input LONG is asked for only when it has an indicator that says not null. A null one
        // is passed over, and its empty Received keeps it out of what the statement gets.
        if (b.Piecewise && b.In && b.Indicator && *b.Indicator >= 0) c->Pending.push_back({k, false});
    }
    // Outputs are queued in a second pass so that they come after the inputs. They need no test
    // for null, as their indicator is set by the exchange.
    for (std::size_t k = 0; k < c->Binds.size(); ++k)
        if (c->Binds[k].Piecewise && c->Binds[k].Out) c->Pending.push_back({k, true});
    // Set even when no LONG is to be exchanged: NextStep7 then finds the queue empty, clears the
    // flag and finishes within this call.
    c->Exchanging = true;
    return NextStep7(cda, *c);
}

QV_EXPORT sword ogetpi(void* cda, ub1* piece, void** context, ub4* iteration, ub4* index) {
    TCursor7* c = Cursor7(cda);
    // A fetch reports the column's position as index, while an execute below reports 0, so a
    // caller with several LONG binds has to know their order. Outside an exchange the answer is
    // -3131.
    if (c && c->FetchExchanging) {
        *piece = c->AskedBefore ? 2 : 1;
        if (context) *context = nullptr;
        if (iteration) *iteration = 0;
        if (index) *index = ub4(c->LongPosition);
        return Answer7(cda, 0);
    }
    if (!c || !c->Exchanging || c->Pending.empty()) return Answer7(cda, -3131);
    *piece = c->AskedBefore ? 2 : 1;
    if (context) *context = nullptr;
    if (iteration) *iteration = 0;
    if (index) *index = 0;
    return Answer7(cda, 0);
}

QV_EXPORT sword osetpi(void* cda, ub1 piece, void* buffer, ub4* length) {
    TCursor7* c = Cursor7(cda);
    if (!c) return Answer7(cda, -1001);
    Log("osetpi " + std::to_string(piece) + " " + std::to_string(length ? *length : 0));
    c->Piece = piece;
    c->PieceBuffer = buffer;
    c->PieceLength = length;
    // An offer counts only during an exchange; made at another time it is accepted and has no
    // effect. The data move at the next oexn or ofen, so the buffer must be filled before that
    // call for input and must not be read before it for output.
    c->PieceGiven = c->Exchanging || c->FetchExchanging;
    return Answer7(cda, 0);
}

QV_EXPORT sword odefin(void* cda, sword position, ub1* value, sword size, sword type, sword, sb2* indicator, ub1*,
                       sword, sword, ub2*, ub2*) {
    TCursor7* c = Cursor7(cda);
    if (!c) return Answer7(cda, -1001);
    c->Defines[position] = {value, type, indicator};
    Log("odefin " + std::to_string(position) + " " + std::to_string(size) + " " + std::to_string(type));
    return Answer7(cda, 0);
}

QV_EXPORT sword odefinps(void* cda, ub1 opcode, sword position, ub1* value, sb4 size, sword type, sword,
                         sb2* indicator, ub1*, sb4, sword, ub2*, ub2*, sb4 valueSkip, sb4 indicatorSkip, sb4, sb4) {
    TCursor7* c = Cursor7(cda);
    if (!c) return Answer7(cda, -1001);
    // Opcode 0 without a buffer marks the LONG column that is given in pieces; there can be one,
    // and a later such define takes its place. The steps between rows are logged only, since the
    // row source gives one row a call.
    if (opcode == 0 && !value)
        c->LongPosition = position;
    else
        c->Defines[position] = {value, type, indicator};
    Log("odefinps " + std::to_string(opcode) + " " + std::to_string(position) + " " + std::to_string(size) + " " +
        std::to_string(type) + " " + std::to_string(valueSkip) + " " + std::to_string(indicatorSkip));
    return Answer7(cda, 0);
}

namespace {

// One row of the scripted source: its plain values, then its LONG value piece by piece, one
// piece a call for the buffer osetpi offered.
sword FetchSourceRow7(void* cda, TCursor7& c) {
    TOCI7CDA* area = CDA7(cda);
    if (c.FetchExchanging) {
        // While a LONG value is being handed out, a fetch without an offered buffer fails with
        // -3131 and loses nothing.
        if (!c.PieceGiven) return Answer7(cda, -3131);
        c.PieceGiven = false;
        c.AskedBefore = true;
        const std::size_t n = std::min<std::size_t>(c.PieceLength ? *c.PieceLength : 0, c.Output.size() - c.OutputAt);
        if (n && c.PieceBuffer) std::memcpy(c.PieceBuffer, c.Output.data() + c.OutputAt, n);
        if (c.PieceLength) *c.PieceLength = ub4(n);
        c.OutputAt += n;
        if (c.OutputAt < c.Output.size()) return Answer7(cda, OCI7NeedOutputPiece);
        c.FetchExchanging = false;
        // The row counts only when its last piece was taken. Counted earlier, the next fetch would
        // still be right, but a caller reading the row count during the exchange would see a row
        // it does not have yet.
        ++area->RowsProcessed;
        return Answer7(cda, 0);
    }
    // The area's own count tells where the fetch stands, so executing again, which sets it to 0,
    // starts from the first row.
    const ub4 row = area->RowsProcessed + 1;
    if (row > Control().SourceRows) return Answer7(cda, OCI7NoMoreRows);
    for (const auto& [position, d] : c.Defines) WriteSourceValue(d.Value, d.Indicator, ub2(d.Type), row);
    if (c.LongPosition == 0) {
        ++area->RowsProcessed;
        return Answer7(cda, 0);
    }
    // The row's number is added so that each row has its own value: "text" gives "text2" for row
    // 2. The call only announces the value; the first bytes go out at the next fetch, after a
    // buffer was offered.
    c.Output = Control().SourceLong + std::to_string(row);
    c.OutputAt = 0;
    c.AskedBefore = false;
    c.PieceGiven = false;
    c.FetchExchanging = true;
    return Answer7(cda, OCI7NeedOutputPiece);
}

}  // namespace

QV_EXPORT sword ofen(void* cda, sword rows) {
    TCursor7* c = Cursor7(cda);
    if (!c) return Answer7(cda, -1001);
    Log("ofen " + std::to_string(rows));
    // With a row source each call gives one row, whatever number is asked for. Without one the
    // queued answers are used, and an empty queue means no more rows.
    if (Control().HasSource) return FetchSourceRow7(cda, *c);
    auto& answers = Control().FetchAnswers;
    if (answers.empty()) return Answer7(cda, OCI7NoMoreRows);
    const auto [status, added] = answers.front();
    answers.erase(answers.begin());
    CDA7(cda)->RowsProcessed += added;
    return Answer7(cda, status);
}

QV_EXPORT sword ocan(void* cda) {
    if (!Cursor7(cda)) return Answer7(cda, -1001);
    Log("ocan");
    return Answer7(cda, 0);
}

QV_EXPORT sword obreak(void* lda) {
    if (!lda) return -1;
    Log("obreak");
    return 0;
}

// --- scripted select lists -----------------------------------------------------------------------
// Columns of kinds the stand-in server has no column for; the attributes are those a server
// describes: 1 size, 2 type, 4 name, 5 precision, 6 scale, 7 nullable, 16 fractional precision,
// 32 character set form, 286 character length.

namespace {

void DescribeScriptedColumns(THandle* stmt) {
    // Preparing again drops the parameters of the former list, so column descriptions the layer
    // took from this statement have to be fetched anew. Columns scripted after the prepare do not
    // appear until the next one.
    for (void* item : stmt->Items) FreeTree(static_cast<THandle*>(item));
    stmt->Items.clear();
    for (const auto& c : Control().Columns)
        stmt->Items.push_back(NewParam({{1, c.Size}, {2, c.Type}, {5, c.Precision}, {6, c.Scale}, {7, c.Nullable},
                                        {16, c.Fraction}, {32, c.Form}, {286, c.CharLength}},
                                       {{4, c.Name}, {8, c.TypeName}, {9, c.Schema}}));
    // Attribute 18 is the number of columns, which the layer reads before it asks for them one by
    // one from position 1.
    stmt->Attributes[18] = std::to_string(stmt->Items.size());
}

}  // namespace

QV_EXPORT void QVDoubleAddColumn(const char* name, int type, int size, int precision, int scale, int nullable,
                                 int form, int charLength, int fraction) {
    // The scale is a signed byte, kept as its unsigned value: -127 is stored as 129. odescr casts
    // it back through the signed byte and gives -127 again; stored as a negative ub4 it would not
    // fit the byte-wide form.
    Control().Columns.push_back({name, ub4(type), ub4(size), ub4(precision), ub4(ub1(sb1(scale))), ub4(nullable),
                                 ub4(form), ub4(charLength), ub4(fraction), {}, {}});
}

// A named-type (108) or REF (110) column of the given type.
QV_EXPORT void QVDoubleAddNamedColumn(const char* name, int type, const char* schema, const char* typeName) {
    Control().Columns.push_back({name, ub4(type), 0, 0, 0, 1, 0, 0, 0, schema, typeName});
}

// The OCI 7 describe of the scripted list: -303 past its end.
QV_EXPORT sword odescr(void*, sword pos, sb4* dbsize, sb2* dbtype, sb1* cbuf, sb4* cbufl, sb4* dsize, sb2* prec,
                       sb2* scale, sb2* nullok) {
    const auto& columns = Control().Columns;
    // Positions count from 1. A caller goes upwards until -303 tells it that there are no more
    // columns, so a describe past the end is not logged.
    if (pos < 1 || std::size_t(pos) > columns.size()) return -303;
    const auto& c = columns[std::size_t(pos) - 1];
    Log("odescr " + std::to_string(pos));
    if (dbsize) *dbsize = sb4(c.Size);
    if (dbtype) *dbtype = sb2(c.Type);
    if (cbuf && cbufl) {
        // The name's length comes in as the capacity and goes out as the bytes copied; a longer
        // name is cut and no terminator is added. A negative capacity counts as 0. The outputs are
        // optional and skipped when null.
        const std::size_t n = std::min<std::size_t>(c.Name.size(), std::size_t(std::max<sb4>(*cbufl, 0)));
        std::memcpy(cbuf, c.Name.data(), n);
        *cbufl = sb4(n);
    }
    if (dsize) *dsize = sb4(c.Size);
    if (prec) *prec = sb2(c.Precision);
    if (scale) *scale = sb2(sb1(ub1(c.Scale)));
    if (nullok) *nullok = sb2(c.Nullable);
    return 0;
}

// --- what the object cache shares ---------------------------------------------------------------

namespace ocidouble {

// Thin bridges for the object cache, which is compiled apart and cannot see the unnamed namespace
// above. Its calls thus appear in the same log and its failures in the same error handles.
void LogCall(const std::string& call) { Log(call); }
sword FailCall(void* errhp, sb4 code, const String& text) { return Fail(errhp, code, text); }
bool EnvIsUtf16(const void* env) { return Utf16Of(const_cast<void*>(env)); }

const std::string* TemporaryLobContents(const void* locator) {
    // The pointer leads to the locator's own data, so it shows later writes and ends with the
    // descriptor. A locator that holds no temporary gives null, which differs from a temporary
    // that is empty.
    TDescriptor* d = LobLocatorOf(locator);
    return d && d->LobTemporary ? &d->LobData : nullptr;
}

void* EnvOfService(const void* svchp) {
    THandle* h = HandleOf(svchp, 3);
    return h ? h->Env : nullptr;
}

// The new parameter is registered but belongs to nobody yet. It is freed with a tree once it was
// added to a list or attached under an attribute; until then only a reset would delete it.
void* NewDescribeParam() { return NewParam({}, {}); }
void SetParamNumber(void* param, ub4 attribute, ub4 value) { static_cast<THandle*>(param)->Numbers[attribute] = value; }
void SetParamText(void* param, ub4 attribute, const std::string& text) {
    static_cast<THandle*>(param)->Attributes[attribute] = text;
}
// Attaching a list or an item hands it over: FreeTree on the parent deletes it too, so the same
// list must not be attached to two parents.
void SetParamList(void* param, ub4 attribute, void* list) { static_cast<THandle*>(param)->Lists[attribute] = list; }
void AddParamItem(void* list, void* item) { static_cast<THandle*>(list)->Items.push_back(item); }

}  // namespace ocidouble
