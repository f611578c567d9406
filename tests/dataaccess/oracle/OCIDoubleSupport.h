#pragma once
// The client-library test double as the tests see it: its control interface (the test's own
// dlopen of the file the loader binds), a fresh folder per test for homes and registry stores,
// and a fixture that leaves the process-wide client state as it found it.

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The control entries of the double. Loading the same file again (directly or through a link)
// gives the same instance, so these reach the copy the loader bound.
class TOCIDouble {
public:
    static TOCIDouble& Instance() {
        static TOCIDouble instance;
        return instance;
    }
    static fs::path File() { return QV_OCI_DOUBLE; }

    void Reset() { Call<void (*)()>("QVDoubleReset")(); }
    void SetVersion(int a, int b, int c, int d, int e, int status = 0) {
        Call<void (*)(int, int, int, int, int, int)>("QVDoubleSetVersion")(a, b, c, d, e, status);
    }
    void FailEnvironment(int envStatus, int errorHandleStatus) {
        Call<void (*)(int, int)>("QVDoubleFailEnvironment")(envStatus, errorHandleStatus);
    }
    void SetErrorRecord(int result, int code, const char16_t* text) {
        Call<void (*)(int, int, const char16_t*)>("QVDoubleSetErrorRecord")(result, code, text);
    }
    void ClearErrorRecord() { SetErrorRecord(1000, 0, u""); }
    void SetHandleError(void* errhp, int code, const char16_t* text) {
        Call<void (*)(void*, int, const char16_t*)>("QVDoubleSetHandleError")(errhp, code, text);
    }
    void SetCheckFlags(unsigned flags) { Call<void (*)(unsigned)>("QVDoubleSetCheckFlags")(flags); }
    // Enabling and disabling a subscription fail with this error from now on (code 0: they work).
    void FailSubscriptionSwitch(int code, const char16_t* text) {
        Call<void (*)(int, const char16_t*)>("QVDoubleFailSubscriptionSwitch")(code, text);
    }
    unsigned EnvCreateMode() { return Call<unsigned (*)()>("QVDoubleEnvCreateMode")(); }
    unsigned InitializeMode() { return Call<unsigned (*)()>("QVDoubleInitializeMode")(); }
    unsigned EnvInitMode() { return Call<unsigned (*)()>("QVDoubleEnvInitMode")(); }
    int OpinitCalls() { return Call<int (*)()>("QVDoubleOpinitCalls")(); }
    int LiveDescriptors() { return Call<int (*)()>("QVDoubleLiveDescriptors")(); }
    String NumberMask() { return Call<const char16_t* (*)()>("QVDoubleNumberMask")(); }
    String NumberParams() { return Call<const char16_t* (*)()>("QVDoubleNumberParams")(); }
    String DateTimeMask() { return Call<const char16_t* (*)()>("QVDoubleDateTimeMask")(); }
    String ZoneText() { return Call<const char16_t* (*)()>("QVDoubleZoneText")(); }
    // Calls on sessions, transactions and statements, one a line.
    std::string CallLog() { return Call<const char* (*)()>("QVDoubleCallLog")(); }
    void ClearCallLog() { Call<void (*)()>("QVDoubleClearCallLog")(); }
    void SetServerBanner(const char* banner) { Call<void (*)(const char*)>("QVDoubleSetServerBanner")(banner); }
    void QueuePrepareAnswer(int answer) { Call<void (*)(int)>("QVDoubleQueuePrepareAnswer")(answer); }
    void SetLogonAnswer(int status, int code) { Call<void (*)(int, int)>("QVDoubleSetLogonAnswer")(status, code); }
    // File locators with this directory alias read from this folder.
    void AddDirectory(const char* alias, const char* folder) {
        Call<void (*)(const char*, const char*)>("QVDoubleAddDirectory")(alias, folder);
    }
    int LiveHandles() { return Call<int (*)()>("QVDoubleLiveHandles")(); }
    // The object cache: an object it keeps (all attributes null) of a catalogued type
    // ("SCOTT.NODE_T"), a REF naming it, the object dropped, the instances, strings and REFs it
    // holds, and where it lays out an attribute (its offset, or its indicator's).
    void* KeepObject(const char* type) { return Call<void* (*)(const char*)>("QVDoubleKeepObject")(type); }
    void* RefTo(void* object) { return Call<void* (*)(void*)>("QVDoubleRefTo")(object); }
    void DropObject(void* object) { Call<void (*)(void*)>("QVDoubleDropObject")(object); }
    int LiveObjects() { return Call<int (*)()>("QVDoubleLiveObjects")(); }
    int AttributeOffset(const char* type, int attribute, bool indicator) {
        return Call<int (*)(const char*, int, int)>("QVDoubleAttributeOffset")(type, attribute, indicator ? 1 : 0);
    }
    // The status of the next execute; the text an output bind of that name receives on every
    // execute (nil: none).
    void QueueExecuteAnswer(int status) { Call<void (*)(int)>("QVDoubleQueueExecuteAnswer")(status); }
    void SetBindAnswer(const char* name, const char16_t* text) {
        Call<void (*)(const char*, const char16_t*)>("QVDoubleSetBindAnswer")(name, text);
    }
    void QueueFetchAnswer(int status, unsigned rows) {
        Call<void (*)(int, unsigned)>("QVDoubleQueueFetchAnswer")(status, rows);
    }
    // A column of the select list of every statement prepared from now on.
    void AddColumn(const char* name, int type, int size, int precision, int scale, int nullable, int form,
                   int charLength, int fraction) {
        Call<void (*)(const char*, int, int, int, int, int, int, int, int)>("QVDoubleAddColumn")(
            name, type, size, precision, scale, nullable, form, charLength, fraction);
    }
    // Statements executed from now on fetch from Rows numbered rows, in any direction: integer
    // columns hold the row's number, a LONG column (OCI 7) LongText followed by it.
    void SetRowSource(unsigned rows, const char* longText = "") {
        Call<void (*)(unsigned, const char*)>("QVDoubleSetRowSource")(rows, longText);
    }
    // A fetch that would give this row of the row source fails with ORA-03113; 0: none.
    void FailSourceRow(unsigned row) { Call<void (*)(unsigned)>("QVDoubleFailSourceRow")(row); }
    // A named-type (108) or REF (110) column of the select list.
    void AddNamedColumn(const char* name, int type, const char* schema, const char* typeName) {
        Call<void (*)(const char*, int, const char*, const char*)>("QVDoubleAddNamedColumn")(name, type, schema,
                                                                                             typeName);
    }
    // The next row of an object, collection or REF column (1-based position): an instance or
    // REF of the object cache, or null.
    void AddColumnValue(unsigned position, void* value) {
        Call<void (*)(unsigned, void*)>("QVDoubleAddColumnValue")(position, value);
    }
    // The next row of a BFILE column (1-based position): the locator names this directory
    // alias and file; a null alias gives a null value.
    void AddFileValue(unsigned position, const char* dir, const char* name) {
        Call<void (*)(unsigned, const char*, const char*)>("QVDoubleAddFileValue")(position, dir, name);
    }
    void DeliverChange(int eventType, const char* table, unsigned tableFlags, const char* rowid, unsigned rowFlags) {
        Call<void (*)(int, const char*, unsigned, const char*, unsigned)>("QVDoubleDeliverChange")(
            eventType, table, tableFlags, rowid, rowFlags);
    }
    // OCI 7 cursors: a parse of a text holding the word fails with the code and message at the
    // word's offset; the warning flags of the next parses; what output LONGs receive; the last
    // input LONG received.
    void FailParse7(const char* word, int code, const char* message) {
        Call<void (*)(const char*, int, const char*)>("QVDoubleFailParse7")(word, code, message);
    }
    void SetRowId7(unsigned objectNo, unsigned short fileNo, unsigned blockNo, unsigned short rowNo) {
        Call<void (*)(unsigned, unsigned short, unsigned, unsigned short)>("QVDoubleSetRowId7")(objectNo, fileNo,
                                                                                               blockNo, rowNo);
    }
    void SetParseWarning7(unsigned char flags) { Call<void (*)(unsigned char)>("QVDoubleSetParseWarning7")(flags); }
    void SetLongOutput7(const std::string& data) {
        Call<void (*)(const char*, unsigned)>("QVDoubleSetLongOutput7")(data.data(), unsigned(data.size()));
    }
    std::string LongReceived7() {
        unsigned size = 0;
        const char* data = Call<const char* (*)(unsigned*)>("QVDoubleLongReceived7")(&size);
        return std::string(data, size);
    }
    // Whether the call log holds these lines in this order (others may come between).
    bool LogHasInOrder(const std::vector<std::string>& lines) {
        const std::string log = CallLog();
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log.find(line + "\n", at);
            if (found == std::string::npos) return false;
            at = found + line.size() + 1;
        }
        return true;
    }
    int LogCount(const std::string& line) {
        const std::string log = CallLog();
        int n = 0;
        for (std::size_t at = log.find(line + "\n"); at != std::string::npos; at = log.find(line + "\n", at + 1))
            if (at == 0 || log[at - 1] == '\n') ++n;
        return n;
    }

private:
    TOCIDouble() : handle_(dlopen(File().c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    template <typename F>
    F Call(const char* name) {
        if (!handle_) throw std::runtime_error(dlerror());
        auto f = reinterpret_cast<F>(dlsym(handle_, name));
        if (!f) throw std::runtime_error(name);
        return f;
    }
    void* handle_;
};

inline String PathText(const fs::path& p) { return Utf8ToString(p.string()); }

// Keeps an environment variable for the test and puts it back afterwards.
class TEnvironmentVariable {
public:
    explicit TEnvironmentVariable(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~TEnvironmentVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    void Set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void Unset() { unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A session component of SCOTT at the double's server "srv", without a login prompt; not yet
// connected. The caller owns it.
template <typename TSession>
TSession* NewDoubleSession() {
    auto* session = new TSession(nullptr);
    session->SetLoginPrompt(false);
    session->SetUsername(u"SCOTT");
    session->SetPassword(u"tiger");
    session->SetServer(u"srv");
    return session;
}

// Every test starts unloaded, with the data model's defaults, an empty machine registry and no
// ORACLE_HOME, and ends unloaded again.
class OraClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qv_oci_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        machine = dir / "machine.reg";
        WriteMachineRegistry("");
        oracleHome.Unset();
        TOCIDouble::Instance().Reset();
        FreeOCILibrary();
    }
    void TearDown() override {
        FreeOCILibrary();
        OracleHomeName.clear();
        OCIUnicode = false;
        OCIThreadedMode = true;
        OCIEnvironmentMutex = true;
        OCISharedMode = false;
        OCIEventsMode = true;
        OCISubscriptionPort = 0;
        OCIModeFlags = 0;
        RegisterDirectOCI(nullptr, nullptr);
        TOCIDouble::Instance().Reset();
        SetRegistryStoreFile(HKEY_LOCAL_MACHINE, u"");
        fs::remove_all(dir);
    }

    // Statement lines of the machine store after its header.
    void WriteMachineRegistry(const std::string& body) {
        std::ofstream(machine) << "QVREG 1\n" << body;
        SetRegistryStoreFile(HKEY_LOCAL_MACHINE, PathText(machine));
        RegistryReload();
    }
    // A link to the double under the given path inside the test folder.
    fs::path LinkDouble(const fs::path& relative) {
        const fs::path p = dir / relative;
        fs::create_directories(p.parent_path());
        fs::create_symlink(TOCIDouble::File(), p);
        return p;
    }
    // Binds the double directly by path with the given client version.
    void LoadDouble(int a, int b, int c = 0, int d = 0, int e = 0) {
        TOCIDouble::Instance().SetVersion(a, b, c, d, e);
        OCIDLLPath = PathText(TOCIDouble::File());
        LoadOCILibrary();
    }
    void InitDouble(int a, int b, int c = 0, int d = 0, int e = 0) {
        TOCIDouble::Instance().SetVersion(a, b, c, d, e);
        OCIDLLPath = PathText(TOCIDouble::File());
        InitOCIEnvironment();
    }

    fs::path dir, machine;
    TEnvironmentVariable oracleHome{"ORACLE_HOME"};
    TEnvironmentVariable path{"PATH"};
};

// The transaction-server helper library's pooled sessions, over the double's handles: a test
// registers these under the helper's names and reads the calls back.
struct TFakeOraMTS {
    static inline std::vector<std::string> calls;
    static ub4 SvcGet(OraText* user, OraText* password, OraText* server, pOCISvcCtx* svc, pOCIEnv* env, ub4 flags) {
        calls.push_back(std::string("get ") + reinterpret_cast<char*>(user) + " " + reinterpret_cast<char*>(password) +
                        " " + reinterpret_cast<char*>(server) + " " + std::to_string(flags));
        *env = GlobalOCIEnv;
        return OCIHandleAlloc(GlobalOCIEnv, svc, 3, 0, nullptr) == 0 ? 0 : 1;
    }
    static ub4 SvcRel(pOCISvcCtx svc) {
        calls.push_back("release");
        return OCIHandleFree(svc, 3) == 0 ? 0 : 1;
    }
    static HRESULT DtcGet(char*, char*, const TGUID&, DWORD, void*, void**) { return 0; }
};

// A session of SCOTT on the double (a 10.2 client), connected in the OCI 8 style or, asked
// for, the OCI 7 style; the call log starts empty.
class OraDoubleSessionTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
    }
    void TearDown() override {
        connection.reset();
        OraClientTest::TearDown();
    }
    void ConnectSession(bool oci7) {
        connection.reset(new TOCIConnection());
        connection->SetUsername(u"SCOTT");
        connection->SetPassword(u"tiger");
        connection->SetServer(u"srv");
        connection->SetProp(prUseOCI7, oci7);
        connection->Connect(String());
        TOCIDouble::Instance().ClearCallLog();
    }
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection;
};

// Sets the process's separators and date and time formats for a test and puts them back.
class TLocaleGuard {
public:
    TLocaleGuard(Char decimal, Char thousand, const String& shortDate = u"dd/MM/yyyy", const String& time = u"H:mm:ss")
        : saved_(FormatSettings()), savedTime_(LocaleTimeFormat()) {
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().ThousandSeparator = thousand;
        FormatSettings().ShortDateFormat = shortDate;
        SetLocaleTimeFormat(time);
    }
    ~TLocaleGuard() {
        FormatSettings() = saved_;
        SetLocaleTimeFormat(savedTime_);
    }

private:
    TFormatSettings saved_;
    String savedTime_;
};

// A shared value released at the end of the scope.
template <typename T>
struct TReleaser {
    void operator()(T* p) const { p->Release(); }
};
template <typename T>
using TValuePtr = std::unique_ptr<T, TReleaser<T>>;
