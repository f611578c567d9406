#pragma once
// A session opened straight through the direct client's entry points, as the layer opens one,
// for benchmarks that compare the layer with the bare calls.
#include "dataaccess/oracle/OraClasses.h"
#include "bench/BenchStandIn.h"
#include "dataaccess/oranet/NetDirect.h"

#include "platform/rtl/CodePage.h"

#include <memory>
#include <string>

struct TBareDirectSession {
    void *error = nullptr, *server = nullptr, *svc = nullptr, *session = nullptr;

    // Logs on as SCOTT/tiger at the connect text; false when the logon fails.
    bool Open(const String& here) {
        TOCICallStyle style = None;
        ApplyDirectMode(true, String(), style);
        OCIHandleAlloc(GlobalOCIEnv, &error, 2, 0, nullptr);
        OCIHandleAlloc(GlobalOCIEnv, &server, 8, 0, nullptr);
        OCIHandleAlloc(GlobalOCIEnv, &svc, 3, 0, nullptr);
        OCIHandleAlloc(GlobalOCIEnv, &session, 9, 0, nullptr);
        AnsiString connect = StringToAnsi(here), user = "SCOTT", password = "tiger";
        OCIServerAttach(server, error, reinterpret_cast<OraText*>(connect.data()), sb4(connect.size()), 0);
        OCIAttrSet1(svc, 3, server, 0, 6, error);
        OCIAttrSet1(session, 9, user.data(), ub4(user.size()), 22, error);
        OCIAttrSet1(session, 9, password.data(), ub4(password.size()), 23, error);
        if (OCISessionBegin(svc, error, session, 1, 0) != 0) return false;
        OCIAttrSet1(svc, 3, session, 0, 7, error);
        return true;
    }
    void Close() {
        OCISessionEnd(svc, error, session, 0);
        OCIServerDetach(server, error, 0);
        for (void* h : {session, svc, server, error}) OCIHandleFree(h, 0);
        UninstallDirectOCI();
    }
};

// SCOTT's direct-mode connection through the layer, connected to the stand-in at the text.
inline std::unique_ptr<TOCIConnection, TFreeDeleter> ConnectDirectAsScott(const String& here) {
    std::unique_ptr<TOCIConnection, TFreeDeleter> connection(new TOCIConnection());
    connection->SetProp(prDirect, true);
    connection->SetUsername(u"SCOTT");
    connection->SetPassword(u"tiger");
    connection->SetServer(here);
    connection->Connect(String());
    return connection;
}
