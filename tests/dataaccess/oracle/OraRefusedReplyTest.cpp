// The session component when the direct client refuses a reply half-read: the client ends the
// connection, whose rest no later call could read, and the session goes with it at once.
#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OraRefusedReplyTest = OraQueryTest;

// The server names a column after its expression, longer than any name the client takes: the
// client refuses the describe and gives the connection up. The user hears of it once, as the
// lost connection it is, with what ended it, and the session reads as disconnected from then
// on instead of failing its next call as lost. Connected again, the session works.
TEST_F(OraRefusedReplyTest, ARefusedReplyDisconnectsTheSessionWithOneError) {
    std::vector<Integer> told;
    session->SetOnError([&](TObject*, EDAError& e, bool&) { told.push_back(e.ErrorCode()); });
    TOraQuery* q = Query(Utf8ToString("SELECT '" + std::string(200, 'x') + "' FROM DUAL"));
    Integer code = 0;
    String message;
    try {
        q->Open();
        ADD_FAILURE() << "the refused reply opened the query";
    } catch (const EOraError& e) {
        code = e.ErrorCode();
        message = e.Message();
    }
    EXPECT_EQ(code, 12571);
    EXPECT_EQ(message, u"ORA-12571: connection lost after ORA-03106: fatal two-task communication protocol error");
    EXPECT_EQ(told, std::vector<Integer>{12571});
    EXPECT_FALSE(session->Connected());
    EXPECT_FALSE(q->Active());

    session->Connect();
    TOraQuery* again = Query(u"SELECT DNAME FROM DEPT ORDER BY DEPTNO");
    again->Open();
    EXPECT_EQ(again->FieldByName(u"DNAME")->AsString(), u"ACCOUNTING");
    EXPECT_EQ(told.size(), 1u);
}

}  // namespace
