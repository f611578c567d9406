#pragma once
// The direct client waits for a server to answer a break, or a logoff, as long as the session's
// connect may take (a default of its own when the connect has no time-out). A test about a
// server that leaves them unanswered connects with no time-out, then sets the wait of that one
// connection: the rows about the wait stay short, and the connects around them never reach a
// time-out on a loaded machine.

#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraSession.h"

namespace qv::test {

// The connect time-out of a session whose rows are not about it: none. No loaded machine
// reaches it, and the connect is not polled for its end (a connect with a time-out looks for
// its thread's end every tenth of a second, which a sweep's hundreds of connects add up).
inline constexpr Integer NoConnectTimeout = 0;

// How long the rows about a silent server wait for its answer, in milliseconds: nothing
// answers there, so however loaded the machine, the wait ends on this time-out; short, since a
// sweep waits it once a row.
inline constexpr Integer SilentServerWaitMs = 200;

// How long the rows about a server that answers wait for it: no loaded machine reaches it.
inline constexpr Integer AnsweringServerWaitMs = 30000;

// Sets how long the connected session waits for the server to answer a break or a logoff, in
// milliseconds.
inline void SetServerAnswerWait(TOraSession& Session, Integer Ms) {
    TOCIConnection* connection = Session.OCIConnection();
    connection->Check(
        OCIAttrSet2(connection->GetSvcCtx(), OCI_HTYPE_SVCCTX, &Ms, 0, OCI_ATTR_CONNECT_TIMEOUT, connection->OCIError()));
}

}  // namespace qv::test
