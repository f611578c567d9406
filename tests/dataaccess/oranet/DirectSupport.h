#pragma once
// Direct mode as the server-access layer sees it: the function table after InstallDirectOCI,
// a stand-in listener on a loopback port, and sessions opened through the table's entries.

#include "dataaccess/oranet/NetDirect.h"

#include "dataaccess/oracle/OraCall.h"
#include "testserver/OraListener.h"

#include "platform/rtl/CodePage.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Installs direct mode for each test and leaves the process as it found it.
class DirectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine = new OraEngine;
        engine->CreateSchema("SCOTT", "tiger");
    }
    static void TearDownTestSuite() {
        delete engine;
        engine = nullptr;
    }
    void SetUp() override {
        RegisterDirectOCIClient();
        InstallDirectOCI();
    }
    void TearDown() override {
        listener.reset();
        UninstallDirectOCI();
        ResetOCIEntries();
        OCIUnicode = false;
    }
    void StartListener(OraServerOptions options = {}) {
        listener = std::make_unique<OraListener>(*engine, std::move(options));
        listener->Start();
    }
    std::string Here() const { return "127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL"; }

    inline static OraEngine* engine = nullptr;
    std::unique_ptr<OraListener> listener;
};

// The handles of one session, allocated and freed through the table.
class TDirectSession {
public:
    TDirectSession() {
        Alloc(&Error, 2);
        Alloc(&Server, 8);
        Alloc(&Context, 3);
        Alloc(&Session, 9);
    }
    ~TDirectSession() {
        for (void* h : {Session, Context, Server, Error})
            OCIHandleFree(h, 0);
    }
    TDirectSession(const TDirectSession&) = delete;
    TDirectSession& operator=(const TDirectSession&) = delete;

    // Attaches to the connect text and logs on with the credentials; answers the status.
    sword Begin(const std::string& connect, const std::string& user, const std::string& password,
                Integer timeoutMs = 0) {
        Text(connect, [&](void* p, ub4 n) { OCIServerAttach(Server, Error, static_cast<OraText*>(p), sb4(n), 0); });
        OCIAttrSet1(Context, 3, Server, 0, 6, Error);
        Text(user, [&](void* p, ub4 n) { OCIAttrSet1(Session, 9, p, n, 22, Error); });
        Text(password, [&](void* p, ub4 n) { OCIAttrSet1(Session, 9, p, n, 23, Error); });
        if (timeoutMs) {
            Integer t = timeoutMs;
            OCIAttrSet2(Context, 3, &t, 0, 10001, Error);
        }
        return OCISessionBegin(Context, Error, Session, 1, 0);
    }
    sword End() { return OCISessionEnd(Context, Error, Session, 0); }

    // The error handle's code and text as OCIErrorGet gives them.
    sb4 Code() {
        sb4 code = 0;
        Byte buffer[1024];
        OCIErrorGet(Error, 1, nullptr, &code, buffer, sizeof buffer, 2);
        return code;
    }
    String Message() {
        sb4 code = 0;
        Byte buffer[1024] = {};
        if (OCIErrorGet(Error, 1, nullptr, &code, buffer, sizeof buffer, 2) != 0)
            return {};
        return OCITextToString(buffer, OCIUnicode);
    }

    void* Error = nullptr;
    void* Server = nullptr;
    void* Context = nullptr;
    void* Session = nullptr;

private:
    static void Alloc(void** handle, ub4 type) { OCIHandleAlloc(GlobalOCIEnv, handle, type, 0, nullptr); }
    // Text in the environment's form: UTF-16 in a UTF-16 environment, else the code page.
    template <typename F>
    static void Text(const std::string& utf8, F use) {
        if (OCIUnicode) {
            String s = Utf8ToString(utf8);
            use(s.data(), ub4(s.size() * 2));
        } else {
            AnsiString s = StringToAnsi(Utf8ToString(utf8));
            use(s.data(), ub4(s.size()));
        }
    }
};
