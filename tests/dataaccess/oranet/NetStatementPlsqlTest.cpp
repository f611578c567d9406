// PL/SQL through direct statements against the stand-in: in and out binds of a block, DML
// with RETURNING sent as a block, and REF CURSORs opened by a block, described with it and
// fetched afterwards.
#include "StatementSupport.h"

#include <cstring>

namespace {

using PlsqlTest = StatementTest;

TEST_F(PlsqlTest, InAndOutBindsOfABlock) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("begin :B := :A * 2; :T := 'x' || :S || 'y'; :A := :A + 1; end;"), 0);
    EXPECT_EQ(st.Object().BindCount(), 4u);
    Integer a = 21, b = 0;
    char text[8] = "abc", back[16] = {};
    SmallInt backIndicator = -5;
    Word backLength = 0;
    ASSERT_EQ(st.BindName(":A", &a, 4, 3), 0);
    ASSERT_EQ(st.BindName("b", &b, 4, 3), 0);
    ASSERT_EQ(st.BindName("S", text, sizeof text, 5), 0);
    ASSERT_EQ(st.BindName("T", back, sizeof back, 5, &backIndicator, &backLength), 0);
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(b, 42);
    EXPECT_EQ(a, 22);
    EXPECT_STREQ(back, "xabcy");
    EXPECT_EQ(backLength, 5);
    EXPECT_EQ(backIndicator, 0);
    EXPECT_EQ(st.Attr(10), 34u);
    // A second execute sends only the values.
    a = 1;
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(b, 2);
}

TEST_F(PlsqlTest, ReturningIsSentAsABlock) {
    TDirectSession s;
    Open(s);
    TDirectStmt create(s);
    ASSERT_EQ(create.Prepare("CREATE TABLE PL_RET (ID NUMBER(6), N NUMBER(6))"), 0);
    ASSERT_EQ(create.Execute(1), 0) << StringToAnsi(s.Message());
    TDirectStmt insert(s);
    ASSERT_EQ(insert.Prepare("INSERT INTO PL_RET VALUES (1, 10)"), 0);
    ASSERT_EQ(insert.Execute(1), 0);

    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("UPDATE PL_RET SET N = N + :D WHERE ID = 1 RETURNING N INTO :N"), 0);
    EXPECT_EQ(st.Attr(24), 8u);
    Integer delta = 5, n = 0;
    ASSERT_EQ(st.BindPos(1, &delta, 4, 3), 0);
    ASSERT_EQ(st.BindPos(2, &n, 4, 3), 0);
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(n, 15);
    const std::vector<OraSessionRecord> sessions = listener->Sessions();
    const std::vector<std::string>& sent = sessions.at(0).statements;
    EXPECT_NE(std::find(sent.begin(), sent.end(),
                        "begin UPDATE PL_RET SET N = N + :D WHERE ID = 1 RETURNING N INTO :N; end;"),
              sent.end());
}

TEST_F(PlsqlTest, RefCursorsDescribedWithTheBlockAndFetchedAfterwards) {
    TDirectSession s;
    Open(s);
    TDirectStmt block(s);
    ASSERT_EQ(block.Prepare("begin open :C for select N, TXT from NUMS where N <= :M order by N; end;"), 0);
    TDirectStmt cursor(s);
    void* cursorHandle = cursor.Handle;
    Integer most = 5;
    ASSERT_EQ(block.BindName("C", &cursorHandle, sizeof cursorHandle, 116), 0);
    ASSERT_EQ(block.BindName("M", &most, 4, 3), 0);
    ASSERT_EQ(block.Execute(1), 0) << StringToAnsi(s.Message());
    EXPECT_NE(cursor.Object().Cursor(), 0);
    EXPECT_EQ(cursor.Attr(182), 2u);
    // The block's execute described the cursor it returned.
    ASSERT_EQ(cursor.Attr(18), 2u);
    Integer numbers[10] = {};
    char texts[10][21] = {};
    cursor.Define(1, numbers, 4, 3);
    cursor.Define(2, texts, 21, 5);
    EXPECT_EQ(cursor.Fetch(10), 100) << StringToAnsi(s.Message());
    EXPECT_EQ(cursor.Attr(9), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(numbers[k], k + 1);
        EXPECT_EQ(std::string(texts[k]), "row " + std::to_string(k + 1));
    }
    EXPECT_EQ(cursor.Attr(182), 3u);
}

}  // namespace
