// A statement handle kept after the service context it ran on was freed: its next fetch
// reports the lost connection through the caller's error handle and touches nothing of the
// freed context.
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "dataaccess/oracle/OraCall.h"

#include <string>

class StatementAfterContextTest : public OraDirectTest {};

TEST_F(StatementAfterContextTest, AFetchAfterTheContextIsFreedReportsTheLostConnection) {
    StartListener();
    // The test calls the OCI functions itself, with no TOCIConnection to choose the client, so
    // direct mode is switched on by hand before the first handle is allocated.
    TOCICallStyle style = None;
    ApplyDirectMode(true, String(), style);
    void* error = nullptr;
    void* server = nullptr;
    void* context = nullptr;
    void* session = nullptr;
    void* statement = nullptr;
    // The error handle comes from the environment, not from the service context, so it outlives
    // the context and can still carry the report of the late fetch.
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &error, OCI_HTYPE_ERROR, 0, nullptr), OCI_SUCCESS);
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &server, OCI_HTYPE_SERVER, 0, nullptr), OCI_SUCCESS);
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &context, OCI_HTYPE_SVCCTX, 0, nullptr), OCI_SUCCESS);
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &session, OCI_HTYPE_SESSION, 0, nullptr), OCI_SUCCESS);
    const std::string connect = "127.0.0.1:" + std::to_string(listener->Port()) + ":ORCL";
    ASSERT_EQ(OCIServerAttach(static_cast<pOCIServer>(server), static_cast<pOCIError>(error),
                              reinterpret_cast<const OraText*>(connect.data()), sb4(connect.size()), 0),
              OCI_SUCCESS);
    // The context needs its server before OCISessionBegin, which reaches the server through it.
    OCIAttrSet1(context, OCI_HTYPE_SVCCTX, server, 0, OCI_ATTR_SERVER, static_cast<pOCIError>(error));
    // Both lengths passed here are 5, the characters of "scott" and of "tiger" without the
    // terminator; another name or password needs its own length.
    OCIAttrSet1(session, OCI_HTYPE_SESSION, const_cast<char*>("scott"), 5, OCI_ATTR_USERNAME,
                static_cast<pOCIError>(error));
    OCIAttrSet1(session, OCI_HTYPE_SESSION, const_cast<char*>("tiger"), 5, OCI_ATTR_PASSWORD,
                static_cast<pOCIError>(error));
    ASSERT_EQ(OCISessionBegin(static_cast<pOCISvcCtx>(context), static_cast<pOCIError>(error),
                              static_cast<pOCISession>(session), OCI_CRED_RDBMS, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &statement, OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
    const std::string sql = "SELECT DNAME FROM DEPT ORDER BY DEPTNO";
    ASSERT_EQ(OCIStmtPrepare(static_cast<pOCIStmt>(statement), static_cast<pOCIError>(error),
                             reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), OCI_NTV_SYNTAX, 0),
              OCI_SUCCESS);
    // Zero iterations run the query without fetching a row into the caller's buffers, so the first
    // row is asked for only after the context is gone.
    ASSERT_EQ(OCIStmtExecute(static_cast<pOCISvcCtx>(context), static_cast<pOCIStmt>(statement),
                             static_cast<pOCIError>(error), 0, 0, nullptr, nullptr, 0),
              OCI_SUCCESS);

    // The session goes, its service context with it; the statement stays with the caller.
    OCISessionEnd(static_cast<pOCISvcCtx>(context), static_cast<pOCIError>(error), static_cast<pOCISession>(session),
                  0);
    OCIHandleFree(context, OCI_HTYPE_SVCCTX);
    // OCIStmtFetch is given no service context: the statement has to find out by itself that the
    // one it ran on is gone.
    EXPECT_EQ(OCIStmtFetch(static_cast<pOCIStmt>(statement), static_cast<pOCIError>(error), 1, OCI_FETCH_NEXT, 0),
              OCI_ERROR);
    String message;
    GetOCIErrorText(OCI_ERROR, false, message, static_cast<pOCIError>(error));
    // Only the error number is looked for, so the wording around it may change.
    EXPECT_NE(StringToUtf8(message).find("12571"), std::string::npos) << StringToUtf8(message);

    OCIHandleFree(statement, OCI_HTYPE_STMT);
    // The context is left out because it was freed above; a second free would touch a dead handle.
    for (void* handle : {session, server, error}) OCIHandleFree(handle, 0);
}
