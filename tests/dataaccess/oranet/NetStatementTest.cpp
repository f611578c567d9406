// Statements of the direct client through the function table, against the stand-in over
// loopback TCP: the client's own scan of statement texts, execute and fetch in blocks,
// describe before and after execute in every TTC version, and the statement's attributes.
#include "StatementSupport.h"

#include <cstring>

namespace {

// In a query or plain DML each occurrence of a placeholder counts, so :A and :a stay two entries.
// In a block names are merged without regard to case and the first spelling is kept. DML with
// RETURNING is treated as a block, so :1, :2, :1 shrinks to two entries. Colons in literals,
// comments and trigger bodies, and a lone colon, yield none.
TEST(NetStatementScan, TypesAndPlaceholders) {
    struct Case {
        const char16_t* sql;
        Word type;
        std::vector<String> placeholders;
        bool wrapped;
    };
    const Case cases[] = {
        {u"SELECT * FROM T WHERE A = :A AND B = :a", NetStmtQuery, {u"A", u"a"}, false},
        {u"((select 1 from dual))", NetStmtQuery, {}, false},
        {u"WITH x AS (SELECT 1 FROM dual) SELECT :p1 FROM x", NetStmtQuery, {u"p1"}, false},
        {u"begin :A := :a + 1; end;", NetStmtBlock, {u"A"}, false},
        {u"declare n number; begin :x := :X; end;", NetStmtDeclare, {u"x"}, false},
        {u"UPDATE T SET A = :v WHERE B = :b RETURNING C INTO :y", NetStmtBlock, {u"v", u"b", u"y"}, true},
        {u"INSERT INTO T VALUES (:1, :2) RETURNING ROWID INTO :1", NetStmtBlock, {u"1", u"2"}, true},
        {u"INSERT INTO T VALUES (:1, :1)", NetStmtInsert, {u"1", u"1"}, false},
        {u"DELETE FROM T WHERE A = :A", NetStmtDelete, {u"A"}, false},
        {u"CREATE OR REPLACE TRIGGER TR BEFORE INSERT ON T FOR EACH ROW BEGIN :new.A := 1; END;", NetStmtUnknown,
         {}, false},
        {u"SELECT ':A', 'x :b' FROM dual WHERE c = :c -- :d\n", NetStmtQuery, {u"c"}, false},
        {u"EXPLAIN PLAN FOR SELECT * FROM T WHERE A = :A", NetStmtExplain, {u"A"}, false},
        {u"ALTER SESSION SET NLS_DATE_FORMAT = 'DD:MM'", NetStmtUnknown, {}, false},
        {u"SELECT a FROM t WHERE b = : ", NetStmtQuery, {}, false},
    };
    for (const Case& c : cases) {
        const TNetStatementScan scan = ScanStatement(c.sql);
        EXPECT_EQ(scan.StatementType, c.type) << StringToAnsi(c.sql);
        EXPECT_EQ(scan.Placeholders, c.placeholders) << StringToAnsi(c.sql);
        // Only DML with RETURNING changes its text; every other case must come back exactly as
        // given.
        EXPECT_EQ(scan.Text, c.wrapped ? u"begin " + String(c.sql) + u"; end;" : String(c.sql));
    }
}

// Each pair is a command number and the function code expected for it. Commands without a code,
// such as 1, and numbers past the mapped ones, 171 and 60000, give 0.
TEST(NetStatementScan, FunctionCodes) {
    const std::pair<Word, Word> cases[] = {{3, 4}, {2, 3}, {47, 34}, {170, 170}, {1, 0}, {171, 0}, {60000, 0}};
    for (auto [command, function] : cases)
        EXPECT_EQ(SqlCommandFunctionCode(command), function) << command;
}

// The session is never opened here, so preparing, counting placeholders and refusing bad binds
// must all work without a server.
TEST_F(StatementTest, BindsByNameAndPosition) {
    TDirectSession s;
    TDirectStmt st(s);
    ASSERT_EQ(st.Prepare("SELECT EMPNO FROM EMP WHERE EMPNO = :A OR EMPNO = :a"), 0);
    EXPECT_EQ(st.Attr(24), 1u);
    Integer v = 0;
    // The query has two placeholders, so position 3 is out of range. It gives the same code, 1036,
    // as the unknown name below.
    EXPECT_EQ(st.BindPos(3, &v, 4, 3), -1);
    EXPECT_EQ(s.Code(), 1036);
    EXPECT_EQ(st.BindName(":b", &v, 4, 3), -1);
    EXPECT_EQ(s.Code(), 1036);
    EXPECT_EQ(st.BindName("A", &v, 4, 3), 0);
    // Names compare without case: both placeholders take the value.
    EXPECT_EQ(st.Object().Bind(1)->ValuePointer, reinterpret_cast<Byte*>(&v));
    // Preparing again replaces the statement: the same two spellings now make one bind because the
    // text is a block, and attribute 24 changes from 1 to 8.
    ASSERT_EQ(st.Prepare("begin :A := :a; end;"), 0);
    EXPECT_EQ(st.Object().BindCount(), 1u);
    EXPECT_EQ(st.Attr(24), 8u);
    // Prefetch settings are taken and change nothing.
    ub4 prefetch = 50;
    EXPECT_EQ(OCIAttrSet1(st.Handle, 4, &prefetch, 0, 11, s.Error), 0);
    EXPECT_EQ(OCIAttrSet1(st.Handle, 4, &prefetch, 0, 13, s.Error), 0);
}

// The order of calls matters: this form of prepare works only once the statement has been executed
// on a connection.
TEST_F(StatementTest, Prepare2FollowsTheHeldConnection) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    const std::string sql = "SELECT ENAME FROM EMP   \r\n";
    // The handle is passed by address, and the length covers the trailing blanks and line end, so
    // trimming them is left to the call.
    auto prepare2 = [&] {
        return OCIStmtPrepare2(s.Context, &st.Handle, s.Error, reinterpret_cast<const OraText*>(sql.data()),
                               ub4(sql.size()), nullptr, 0, 1, 0);
    };
    // Before its first call the statement holds no connection to take the text form from.
    EXPECT_THROW(prepare2(), ENetError);
    ASSERT_EQ(st.Prepare("SELECT 1 FROM DUAL"), 0);
    // This execute ties the statement to its connection, which the next prepare2 then uses.
    ASSERT_EQ(st.Execute(), 0);
    ASSERT_EQ(prepare2(), 0);
    // Trailing blanks and control characters are not part of the statement.
    EXPECT_EQ(st.Object().SqlText(), "SELECT ENAME FROM EMP");
    ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
    char name[11] = {};
    st.Define(1, name, sizeof name, 5);
    // The query has no WHERE, so more rows follow and the status is 0, not 100.
    EXPECT_EQ(st.Fetch(1), 0);
    EXPECT_STREQ(name, "SMITH");
}

// Reads NUMS rows 1..limit in blocks of k into arrays of k.
struct TBlockReader {
    // The defines keep pointers into these vectors, so the reader must stay alive and in place
    // until the last fetch. Texts is one flat buffer in which row j starts at j * 21.
    explicit TBlockReader(TDirectStmt& st, ub4 k) : Numbers(k), Texts(k * 21), Indicators(k), Lengths(k) {
        st.Define(1, Numbers.data(), 4, 3);
        st.Define(2, Texts.data(), 21, 5, Indicators.data(), Lengths.data());
    }
    std::vector<Integer> Numbers;
    std::vector<char> Texts;
    std::vector<SmallInt> Indicators;
    std::vector<Word> Lengths;
};

TEST_F(StatementTest, FetchInBlocks) {
    TDirectSession s;
    Open(s);
    for (const ub4 k : {1u, 7u, 100u}) {
        // The row limits sit around the block size, where the end of the data is easiest to get
        // wrong. For k = 7 they are 0, 6, 7, 8 and the whole table; with 8 rows the first fetch is
        // full and a later one brings the single row left.
        for (const int rows : {0, int(k) - 1, int(k), int(k) + 1, NumsRows}) {
            TDirectStmt st(s);
            ASSERT_EQ(st.Prepare("SELECT N, TXT FROM NUMS WHERE N <= :LIM ORDER BY N"), 0);
            Integer limit = rows;
            ASSERT_EQ(st.BindPos(1, &limit, 4, 3), 0);
            ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
            EXPECT_EQ(st.Attr(182), 2u);
            TBlockReader r(st, k);
            int seen = 0;
            sword status = 0;
            // The limit on rounds ends the loop if the end of the data is never reported; the
            // status check after it then fails.
            for (int round = 0; status == 0 && round <= NumsRows + 1; ++round) {
                status = st.Fetch(k);
                ASSERT_TRUE(status == 0 || status == 100) << status << " " << StringToAnsi(s.Message());
                // Attribute 9 is a running total since the execute, so this fetch's rows are the
                // total less those already seen.
                const int got = int(st.Attr(9)) - seen;
                ASSERT_GE(got, 0);
                ASSERT_LE(got, int(k));
                // Status 0 promises a full block. A short or empty one may only come with 100.
                if (status == 0) {
                    ASSERT_EQ(got, int(k));
                }
                for (int j = 0; j < got; ++j) {
                    ASSERT_EQ(r.Numbers[j], seen + j + 1);
                    const std::string text = "row " + std::to_string(seen + j + 1);
                    ASSERT_EQ(std::string(&r.Texts[j * 21]), text);
                    // The reported length leaves out the terminator, so it equals the size of the
                    // expected text.
                    ASSERT_EQ(r.Lengths[j], text.size());
                }
                seen += got;
            }
            EXPECT_EQ(status, 100) << "k " << k << " rows " << rows;
            EXPECT_EQ(seen, rows) << "k " << k;
            EXPECT_EQ(st.Attr(182), 3u);
        }
    }
}

// One prepare and one bind serve both executes. The server's list of received texts then shows
// whether the second execute sent the statement again.
TEST_F(StatementTest, ReExecuteSendsNoText) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    const std::string sql = "SELECT ENAME FROM EMP WHERE EMPNO = :E";
    ASSERT_EQ(st.Prepare(sql), 0);
    Integer empno = 7369;
    char name[11] = {};
    // The bind keeps the address of empno, so the increment at the end of the loop is enough to
    // move from 7369 (SMITH) to 7370 (ALLEN).
    ASSERT_EQ(st.BindPos(1, &empno, 4, 3), 0);
    for (const char* expected : {"SMITH", "ALLEN"}) {
        ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
        st.Define(1, name, sizeof name, 5);
        // The single row comes with the end of the data.
        EXPECT_EQ(st.Fetch(1), 100);
        EXPECT_STREQ(name, expected);
        // The row count starts again with each execute; otherwise the second round would report 2.
        EXPECT_EQ(st.Attr(9), 1u);
        ++empno;
    }
    int sent = 0;
    const std::vector<OraSessionRecord> sessions = listener->Sessions();
    // Each exact match adds one, so a resent text would make the sum 2.
    for (const std::string& text : sessions.at(0).statements)
        sent += text == sql;
    EXPECT_EQ(sent, 1);
}

TEST_F(StatementTest, DescribeBeforeAndAfterExecuteInEveryVersion) {
    for (const int ttc : {6, 5, 4}) {
        // The listener is dropped before each round, so that the session opens under the version
        // set in that round's options.
        listener.reset();
        OraServerOptions options;
        options.ttcVersion = ttc;
        TDirectSession s;
        Open(s, options);
        for (const bool before : {true, false}) {
            TDirectStmt st(s);
            ASSERT_EQ(st.Prepare("SELECT EMPNO, ENAME, SAL, HIREDATE, SAL * 2 TWICE FROM EMP"), 0);
            // With mode 0x10 the statement is only described; with mode 0 it is executed without
            // fetching rows. Both ways must give the same columns.
            ASSERT_EQ(st.Execute(0, before ? 0x10 : 0), 0) << ttc << StringToAnsi(s.Message());
            ASSERT_EQ(st.Attr(18), 5u) << ttc;
            // Expected column data. All three numeric columns report size 22 whatever their
            // precision, and the computed column TWICE has precision 0.
            struct Column {
                const char16_t* name;
                ub4 type, size, precision;
            };
            const Column columns[] = {{u"EMPNO", 2, 22, 4},   {u"ENAME", 1, 10, 0}, {u"SAL", 2, 22, 7},
                                      {u"HIREDATE", 12, 7, 0}, {u"TWICE", 2, 22, 0}};
            for (ub4 k = 0; k < 5; ++k) {
                void* param = nullptr;
                ASSERT_EQ(OCIParamGet(st.Handle, 4, s.Error, &param, k + 1), 0);
                ub4 type = 0, size = 0, precision = 0;
                OCIAttrGet1(param, 53, &type, nullptr, 2, s.Error);
                OCIAttrGet1(param, 53, &size, nullptr, 1, s.Error);
                OCIAttrGet1(param, 53, &precision, nullptr, 5, s.Error);
                char* name = nullptr;
                ub4 nameSize = 0;
                ASSERT_EQ(OCIAttrGet1(param, 53, &name, &nameSize, 4, s.Error), 0);
                // The name arrives as a pointer and a byte count, so the string is built from both
                // without relying on a terminator.
                EXPECT_EQ(AnsiToString(std::string(name, nameSize)), columns[k].name) << ttc;
                EXPECT_EQ(type, columns[k].type) << ttc << " " << k;
                EXPECT_EQ(size, columns[k].size) << ttc << " " << k;
                EXPECT_EQ(precision, columns[k].precision) << ttc << " " << k;
            }
            // The pointer starts out as its own address, so finding null afterwards proves that
            // the call cleared it. Asking for column 6 of 5 returns 100, not an error.
            void* beyond = &beyond;
            EXPECT_EQ(OCIParamGet(st.Handle, 4, s.Error, &beyond, 6), 100);
            EXPECT_EQ(beyond, nullptr);
            EXPECT_EQ(st.Attr(10), 4u);  // SELECT
        }
        EXPECT_EQ(s.End(), 0);
    }
}

}  // namespace

namespace {

// In a UTF-16 environment with the client in UTF-8: statement text, placeholder names, bound
// text and column names cross the interface as UTF-16.
TEST_F(StatementTest, UTF16Environment) {
    // The flag is changed while the function table is uninstalled, so that the next install takes
    // place in UTF-16 mode. The session is created only after that.
    UninstallDirectOCI();
    OCIUnicode = true;
    InstallDirectOCI();
    TDirectSession s;
    Integer utf16 = 1000;
    // The character set is put on the session's context before the connection is opened.
    ASSERT_EQ(OCIAttrSet2(s.Context, 3, &utf16, 0, 31, s.Error), 0);
    Open(s);
    void* st = nullptr;
    ASSERT_EQ(OCIHandleAlloc(GlobalOCIEnv, &st, 4, 0, nullptr), 0);
    const String sql = u"SELECT ENAME AS \"NOMBRE_\u00d1\", :T FROM EMP WHERE EMPNO = :E";
    // Lengths cross the interface in bytes, so each count of two-byte characters is doubled, here
    // and for the placeholder names.
    ASSERT_EQ(OCIStmtPrepare(st, s.Error, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size() * 2), 1, 0), 0);
    Integer empno = 7370;
    String text = u"a\u00f1o";
    // Type 5 text needs a terminator. Adding it to the string makes text.size() * 2 include its
    // two bytes.
    text.push_back(u'\0');
    void* bind = nullptr;
    const String e = u":e", t = u"T";
    ASSERT_EQ(OCIBindByName(st, &bind, s.Error, reinterpret_cast<const OraText*>(e.data()), sb4(e.size() * 2), &empno,
                            4, 3, nullptr, nullptr, nullptr, 0, nullptr, 0),
              0);
    ASSERT_EQ(OCIBindByName(st, &bind, s.Error, reinterpret_cast<const OraText*>(t.data()), sb4(t.size() * 2),
                            text.data(), sb4(text.size() * 2), 5, nullptr, nullptr, nullptr, 0, nullptr, 0),
              0);
    // The bind variable is reused, so at this point it refers to :T, the last one bound. Only that
    // text bind needs the UTF-16 setting.
    ASSERT_EQ(OCIAttrSet2(bind, 5, &utf16, 0, 31, s.Error), 0);
    ASSERT_EQ(OCIStmtExecute(s.Context, st, s.Error, 0, 0, nullptr, nullptr, 0), 0) << StringToAnsi(s.Message());
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(st, 4, s.Error, &param, 1), 0);
    Char* name = nullptr;
    ub4 nameSize = 0;
    ASSERT_EQ(OCIAttrGet1(param, 53, &name, &nameSize, 4, s.Error), 0);
    // The size is in bytes, and half of it is the number of characters.
    EXPECT_EQ(String(name, nameSize / 2), u"NOMBRE_\u00d1");
    Char ename[11] = {}, back[11] = {};
    void* define = nullptr;
    ASSERT_EQ(OCIDefineByPos(st, &define, s.Error, 1, ename, sizeof ename, 5, nullptr, nullptr, nullptr, 0), 0);
    // The setting must be made before the next define call overwrites the handle. Each of the two
    // columns needs its own.
    ASSERT_EQ(OCIAttrSet2(define, 6, &utf16, 0, 31, s.Error), 0);
    ASSERT_EQ(OCIDefineByPos(st, &define, s.Error, 2, back, sizeof back, 5, nullptr, nullptr, nullptr, 0), 0);
    ASSERT_EQ(OCIAttrSet2(define, 6, &utf16, 0, 31, s.Error), 0);
    EXPECT_EQ(OCIStmtFetch(st, s.Error, 1, 2, 0), 100) << StringToAnsi(s.Message());
    EXPECT_EQ(String(ename), u"ALLEN");
    EXPECT_EQ(String(back), u"a\u00f1o");
    // This handle was allocated directly and not through TDirectStmt, so the test frees it itself,
    // before the session ends.
    OCIHandleFree(st, 4);
    EXPECT_EQ(s.End(), 0);
}

}  // namespace

namespace {

// The same accented literal goes to databases of two character sets and must return byte for byte
// as the client wrote it.
TEST_F(StatementTest, LiteralBeyondAsciiRoundTripsInEveryDatabaseCharacterSet) {
    // The client's text is in the system code page, as the server-access layer hands it over.
    const std::string cafe = StringToAnsi(u"caf\u00e9");
    for (int charset : {178, 873}) {
        SCOPED_TRACE(charset);
        listener.reset();
        OraServerOptions options;
        options.charsetId = charset;
        TDirectSession s;
        Open(s, options);
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare("SELECT '" + cafe + "' FROM DUAL"), 0);
        char text[16] = {};
        Word length = 0;
        // Type 1 text is read by its length, not up to a terminator, which is why the length is
        // requested and used in the comparison. The define comes before the execute here, an order
        // the client also accepts.
        st.Define(1, text, sizeof text, 1, nullptr, &length);
        ASSERT_EQ(st.Execute(0), 0) << StringToAnsi(s.Message());
        const sword fetched = st.Fetch(1);
        // Either status will do: the single row may arrive with or without the end of the data.
        ASSERT_TRUE(fetched == 0 || fetched == 100) << StringToAnsi(s.Message());
        EXPECT_EQ(std::string(text, length), cafe);
    }
}

}  // namespace

// The call that carries a statement's text goes out whole wherever the text ends in a packet:
// the numbers that follow the text fill the packet's last bytes and go on in the next one.
TEST_F(StatementTest, ATextEndingAnywhereInAPacketReachesTheServerWhole) {
    TDirectSession s;
    Open(s);
    const std::string head = "SELECT ENAME FROM EMP WHERE EMPNO = :E /* ";
    // The head has 42 characters and the tail 3, so the texts run from 1945 to 2145 bytes in steps
    // of one, moving the end of the text over 201 neighbouring positions. The padding sits in a
    // comment and doesn't change the query.
    for (std::size_t padding = 1900; padding <= 2100; ++padding) {
        const std::string sql = head + std::string(padding, 'x') + " */";
        SCOPED_TRACE(sql.size());
        // A new statement is needed for each length, because executing the same one again wouldn't
        // send its text.
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(sql), 0);
        Integer empno = 7369;
        char name[11] = {};
        ASSERT_EQ(st.BindPos(1, &empno, 4, 3), 0);
        ASSERT_EQ(st.Execute(), 0) << StringToAnsi(s.Message());
        st.Define(1, name, sizeof name, 5);
        ASSERT_EQ(st.Fetch(1), 100) << StringToAnsi(s.Message());
        // SMITH is found only if the bound 7369, as well as the long text, reached the server
        // undamaged.
        EXPECT_STREQ(name, "SMITH");
    }
}
