// PL/SQL through direct statements against the stand-in: in and out binds of a block, DML
// with RETURNING sent as a block, REF CURSORs opened by a block, described with it and
// fetched afterwards, and stored procedures described into PL/SQL tables.
#include "StatementSupport.h"

#include "testserver/SampleProcedures.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

using PlsqlTest = StatementTest;

// Output variables start with values the block can't leave behind, so each check afterwards proves
// that a value really came back.
TEST_F(PlsqlTest, InAndOutBindsOfABlock) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    // Six placeholder occurrences carry only four distinct names. In a block a repeated name is
    // one bind, so the single variable bound to :A is both read and written.
    ASSERT_EQ(st.Prepare("begin :B := :A * 2; :T := 'x' || :S || 'y'; :A := :A + 1; end;"), 0);
    EXPECT_EQ(st.Object().BindCount(), 4u);
    Integer a = 21, b = 0;
    // The indicator starts at -5 so that the 0 expected later can only come from the execute.
    char text[8] = "abc", back[16] = {};
    SmallInt backIndicator = -5;
    Word backLength = 0;
    // The four calls mix spellings on purpose: with a colon, in lower case and bare. Each has to
    // find its placeholder. Type 3 goes with four-byte integers and type 5 with zero-terminated
    // text.
    ASSERT_EQ(st.BindName(":A", &a, 4, 3), 0);
    ASSERT_EQ(st.BindName("b", &b, 4, 3), 0);
    ASSERT_EQ(st.BindName("S", text, sizeof text, 5), 0);
    ASSERT_EQ(st.BindName("T", back, sizeof back, 5, &backIndicator, &backLength), 0);
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    // With a = 21 the first assignment gives 21 * 2 = 42. The last one then raises :A to 22, after
    // :B was computed.
    EXPECT_EQ(b, 42);
    EXPECT_EQ(a, 22);
    EXPECT_STREQ(back, "xabcy");
    // The length counts the five characters of "xabcy" without the terminator.
    EXPECT_EQ(backLength, 5);
    EXPECT_EQ(backIndicator, 0);
    // Attribute 10 is the statement's function code: 34 here for a block, where a SELECT reports
    // 4.
    EXPECT_EQ(st.Attr(10), 34u);
    // A second execute sends only the values.
    a = 1;
    // Nothing is bound again. The variables' addresses are kept and read at each execute, so a = 1
    // now gives b = 2.
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(b, 2);
}

// The array describe of stored procedures: the server's package fills twelve PL/SQL tables
// of 150 elements bound by position.
TEST_F(PlsqlTest, ProceduresDescribedIntoPlsqlTables) {
    // The samples are created only when SCOTT has no procedures yet, so the test works whether or
    // not they were made before.
    if (engine->Procedures("SCOTT").empty())
        CreateSampleProcedures(*engine, "SCOTT");
    TDirectSession s;
    Open(s);
    constexpr ub4 kRows = 150;
    // One call's output arrays: eleven numeric columns, one text column of 30 characters plus
    // terminator, and one element count for each of the twelve. At about 11 KB it is allocated on
    // the heap by the callers.
    struct Tables {
        Integer number[11][kRows] = {};
        char argument[kRows][31] = {};
        ub4 counts[12] = {};
    };
    // Runs one describe and returns the execute's status, leaving the rows in t. Position 1 is the
    // object name going in; positions 2 to 13 are the output tables, so t must outlive the
    // execute.
    auto describe = [&](const std::string& name, Tables& t) {
        TDirectStmt st(s);
        EXPECT_EQ(st.Prepare("begin sys.dbms_describe.describe_procedure(:object_name, null, null, :overload, "
                             ":position, :level, :argument, :datatype, :default, :in_out, :length, :precision, "
                             ":scale, :radix, :spare);end;"),
                  0);
        // The name is copied into a local string that lives until Execute returns. The bound size
        // adds one for the terminator that std::string keeps after its characters.
        std::string object = name;
        EXPECT_EQ(st.BindPos(1, object.data(), sb4(object.size() + 1), 5), 0);
        ub4 number = 0;
        // Position 5 is :argument, the only text column. The numeric columns take the next free
        // array, so 2, 3, 4 fill number[0] to number[2] and 6 continues with number[3]; position
        // 13 ends at number[10]. Each count is stored at position - 2.
        for (ub4 position = 2; position <= 13; ++position) {
            if (position == 5)
                EXPECT_EQ(st.BindPos(position, t.argument, 31, 5, nullptr, nullptr, kRows, &t.counts[position - 2]), 0);
            else
                EXPECT_EQ(st.BindPos(position, t.number[number++], 4, 3, nullptr, nullptr, kRows, &t.counts[position - 2]),
                          0);
        }
        return st.Execute(1);
    };
    // The columns compared for each described argument. In the cases below a function's result has
    // position 0 and no name, a table's element follows its table at level 1, overloads are
    // numbered from 1, and a procedure without arguments still gives one row of zeros.
    struct Row {
        Integer overload, position, level;
        const char* argument;
        Integer dataType, hasDefault, mode, length;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
    } cases[] = {
        {"RATES_SET", {{0, 1, 0, "P_CODE", 1, 0, 0, 0}, {0, 2, 0, "P_RATE", 2, 1, 0, 0}, {0, 3, 0, "P_OLD", 2, 0, 1, 0}}},
        {"scott.rate_of", {{0, 0, 0, "", 2, 0, 1, 0}, {0, 1, 0, "P_CODE", 1, 0, 0, 0}}},
        {"EMP_API.FIND",
         {{1, 1, 0, "P_ID", 2, 0, 0, 0},
          {1, 2, 0, "P_NAME", 1, 0, 1, 0},
          {2, 1, 0, "P_NAME", 1, 0, 0, 0},
          {2, 2, 0, "P_ID", 2, 0, 1, 0}}},
        // Through the public synonym; a PL/SQL table and its element.
        {"EMPLOYEES.CODES", {{0, 1, 0, "P_CODES", 251, 0, 1, 0}, {0, 1, 1, "", 1, 0, 1, 10}}},
        {"FLAG_CHECK", {{0, 1, 0, "P_FLAG", 252, 0, 0, 0}, {0, 2, 0, "P_SEEN", 252, 0, 1, 0}}},
        {"TOUCH", {{0, 1, 0, "", 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        // Each case gets fresh zeroed arrays, so rows of an earlier describe can't satisfy a later
        // check.
        auto t = std::make_unique<Tables>();
        ASSERT_EQ(describe(c.name, *t), 0) << c.name << " " << StringToAnsi(s.Message());
        // The twelve tables are parallel columns, so every one of them has to report the same
        // number of rows.
        for (ub4 count : t->counts)
            EXPECT_EQ(count, c.rows.size()) << c.name;
        // The count check above doesn't stop the test, so the loop is also bounded by the size of
        // the arrays.
        for (size_t r = 0; r < c.rows.size() && r < kRows; ++r) {
            const Row& want = c.rows[r];
            // Indexes 3 to 6 are data type, default, mode and length, because the text column
            // between level and data type takes no numeric array. Numeric columns 7 to 10 are
            // checked only by their counts.
            const Integer got[] = {t->number[0][r], t->number[1][r], t->number[2][r], t->number[3][r],
                                   t->number[4][r], t->number[5][r], t->number[6][r]};
            const Integer expected[] = {want.overload, want.position, want.level, want.dataType,
                                        want.hasDefault, want.mode, want.length};
            EXPECT_EQ(std::vector<Integer>(std::begin(got), std::end(got)),
                      std::vector<Integer>(std::begin(expected), std::end(expected)))
                << c.name << " row " << r;
            EXPECT_STREQ(t->argument[r], want.argument) << c.name << " row " << r;
        }
    }
    auto t = std::make_unique<Tables>();
    // An unknown name makes the execute itself fail; the prepare and the binds inside the lambda
    // still succeed.
    EXPECT_EQ(describe("NO_SUCH_PROC", *t), -1);
    EXPECT_EQ(s.Code(), 6564);
}

// The blocks the server-access layer builds to call stored procedures: positional and named
// notation, defaults, IN OUT, a function's result, BOOLEANs through DIUTIL, overloads told
// apart by the bound types, a public synonym, and a call without arguments.
TEST_F(PlsqlTest, StoredProceduresCalledByPositionAndByName) {
    if (engine->Procedures("SCOTT").empty())
        CreateSampleProcedures(*engine, "SCOTT");
    TDirectSession s;
    Open(s);
    // A placeholder and its starting value. An empty text is still a text bind: it supplies a
    // buffer for an OUT argument.
    struct Bind {
        const char* name;
        Integer number;
        const char* text;  // null: a number
    };
    // If text is set the checked bind is compared as text, otherwise as a number. A null checked
    // name means nothing is read back. RATES_SET shows the default at work: called by name without
    // P_RATE it gives P_OLD = 21, while 10 passed by position gives 10.
    struct Case {
        const char* block;
        std::vector<Bind> binds;
        sword status;
        const char* checked;  // the bind read back
        Integer number;
        const char* text;
    } cases[] = {
        {"begin\r  :RESULT := RATE_OF(:P_CODE);\rend;", {{"RESULT", 0, nullptr}, {"P_CODE", 0, "IVA"}}, 0, "RESULT", 21,
         nullptr},
        {"begin\r  RATES_SET(P_CODE => :P_CODE, P_OLD => :P_OLD);\rend;", {{"P_CODE", 0, "X"}, {"P_OLD", 0, nullptr}}, 0,
         "P_OLD", 21, nullptr},
        {"begin\r  RATES_SET(:P_CODE, :P_RATE, :P_OLD);\rend;",
         {{"P_CODE", 0, "X"}, {"P_RATE", 10, nullptr}, {"P_OLD", 0, nullptr}}, 0, "P_OLD", 10, nullptr},
        {"begin\r  BUMP(:P_VALUE);\rend;", {{"P_VALUE", 41, nullptr}}, 0, "P_VALUE", 42, nullptr},
        {"declare\r  v_P_FLAG boolean := sys.DIUTIL.INT_TO_BOOL(:P_FLAG);\r  v_P_SEEN boolean;\rbegin\r  "
         "FLAG_CHECK(v_P_FLAG, v_P_SEEN);\r  :P_SEEN := sys.DIUTIL.BOOL_TO_INT(v_P_SEEN);\rend;",
         {{"P_FLAG", 5, nullptr}, {"P_SEEN", 9, nullptr}}, 0, "P_SEEN", 0, nullptr},
        {"begin\r  EMP_API.FIND(:P_ID, :P_NAME);\rend;", {{"P_ID", 7, nullptr}, {"P_NAME", 0, ""}}, 0, "P_NAME", 0,
         "EMP 7"},
        {"begin\r  EMPLOYEES.FIND(:P_NAME, :P_ID);\rend;", {{"P_NAME", 0, "EMP 7"}, {"P_ID", 0, nullptr}}, 0, "P_ID", 7,
         nullptr},
        {"begin\r  TOUCH;\rend;", {}, 0, nullptr, 0, nullptr},
        {"begin\r  NO_SUCH(:X);\rend;", {{"X", 1, nullptr}}, -1, nullptr, 0, nullptr},
        {"begin\r  BUMP;\rend;", {}, -1, nullptr, 0, nullptr},
        {"begin\r  RATE_OF(:P_CODE);\rend;", {{"P_CODE", 0, "IVA"}}, -1, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(c.block), 0) << c.block;
        // Both vectors get their full size before binding. Their elements' addresses are handed to
        // the statement, so growing them later would leave the binds pointing at freed memory.
        std::vector<Integer> numbers(c.binds.size());
        std::vector<std::array<char, 40>> texts(c.binds.size());
        for (size_t k = 0; k < c.binds.size(); ++k) {
            const Bind& b = c.binds[k];
            if (b.text) {
                std::snprintf(texts[k].data(), texts[k].size(), "%s", b.text);
                // The whole 40-byte buffer is bound, not just the text's length, because an OUT
                // value may be longer than what went in: P_NAME starts empty and returns "EMP 7".
                ASSERT_EQ(st.BindName(b.name, texts[k].data(), sb4(texts[k].size()), 5), 0);
            } else {
                numbers[k] = b.number;
                ASSERT_EQ(st.BindName(b.name, &numbers[k], 4, 3), 0);
            }
        }
        EXPECT_EQ(st.Execute(1), c.status) << c.block << " " << StringToAnsi(s.Message());
        // An unknown procedure, a missing argument and a function called as a statement all end in
        // the same code, 6550, and leave no outputs to compare.
        if (c.status != 0) {
            EXPECT_EQ(s.Code(), 6550) << c.block;
            continue;
        }
        for (size_t k = 0; k < c.binds.size(); ++k) {
            // Only the bind named by checked is compared; the block with no checked name passes
            // through without a comparison.
            if (!c.checked || std::string(c.binds[k].name) != c.checked)
                continue;
            if (c.text)
                EXPECT_STREQ(texts[k].data(), c.text) << c.block;
            else
                EXPECT_EQ(numbers[k], c.number) << c.block;
        }
    }
}

// A PL/SQL table bound into a block arrives as its count and its elements, and the values
// after it stay in step.
TEST_F(PlsqlTest, ArrayInBindsOfABlockKeepTheStreamInStep) {
    TDirectSession s;
    Open(s);
    TDirectStmt st(s);
    // :IN comes after the table in the block. The result 42 needs the IS NULL test to hold and 41
    // to arrive intact, so elements read as other values would show up here.
    ASSERT_EQ(st.Prepare("begin IF :ARR IS NULL THEN :OUT := :IN + 1; END IF; end;"), 0);
    Integer elements[3] = {10, 20, 30};
    ub4 count = 3;
    Integer in = 41, out = 0;
    void* bind = nullptr;
    // The bind is made through the function table itself to pass the array's capacity of 3 and the
    // address of its count.
    ASSERT_EQ(OCIBindByName(st.Handle, &bind, s.Error, reinterpret_cast<const OraText*>("ARR"), 3, elements, 4, 3,
                            nullptr, nullptr, nullptr, 3, &count, 0),
              0);
    ASSERT_EQ(st.BindName("OUT", &out, 4, 3), 0);
    ASSERT_EQ(st.BindName("IN", &in, 4, 3), 0);
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    EXPECT_EQ(out, 42);
}

// PL/SQL tables of text in and out of blocks and stored procedures: an IN table travels as
// all the host array's elements (null ones by their indicators); the host arrays take the
// elements the block leaves and their count. A table bound where a scalar is expected, or
// the other way round, is refused before the block runs.
TEST_F(PlsqlTest, PlsqlTablesInAndOutOfProceduresAndBlocks) {
    if (engine->Procedures("SCOTT").empty())
        CreateSampleProcedures(*engine, "SCOTT");
    TDirectSession s;
    Open(s);
    constexpr ub4 kMax = 6;
    // For blocks that send a table, room equals the number of elements in it. Expected values of
    // -1 for count and "" for last are the variables' starting values, for blocks that don't name
    // those placeholders.
    struct Case {
        const char* block;
        std::vector<std::string> in;  // the table's elements sent, "" null; none: an OUT table
        ub4 room;                     // the host array's elements (all of them sent)
        sword status;
        sb4 code;
        std::vector<std::string> out;  // the table's elements after the call (an IN table: none given back)
        Integer count;                 // :P_COUNT after the call
        const char* last;              // :P_LAST after the call
    } cases[] = {
        {"begin EMP_API.CODES(:P_CODES); end;", {}, kMax, 0, 0, {"IVA", "IRPF", "RE"}, -1, ""},
        {"begin EMPLOYEES.CODES(P_CODES => :P_CODES); end;", {}, kMax, 0, 0, {"IVA", "IRPF", "RE"}, -1, ""},
        {"begin EMP_API.CODES(:P_CODES); end;", {}, 2, -1, 6513, {}, -1, ""},
        {"begin EMP_API.LAST_CODE(:P_CODES, :P_COUNT, :P_LAST); end;", {"A1", "B22", "C333"}, 3, 0, 0, {}, 3,
         "C333"},
        {"begin EMP_API.LAST_CODE(:P_CODES, :P_COUNT, :P_LAST); end;", {"only"}, 1, 0, 0, {}, 1, "only"},
        {"begin EMP_API.LAST_CODE(:P_CODES, :P_COUNT, :P_LAST); end;", {"A1", ""}, 2, 0, 0, {}, 2, ""},
        {"begin :P_COUNT := :P_CODES.COUNT; :P_CODES(:P_COUNT) := :P_CODES(1) || '!'; :P_LAST := :P_CODES(2); end;",
         {"a", "b", "c"}, 3, 0, 0, {"a", "b", "a!"}, 3, "b"},
        // Element 5 of four: a gap of NULLs and one past the host array.
        {"begin :P_COUNT := :P_CODES.COUNT; :P_CODES(:P_COUNT + 2) := 'y'; :P_LAST := 'x'; end;", {"a", "b", "c", "d"},
         4, -1, 6513, {}, -1, ""},
        {"begin :P_LAST := :P_CODES(3); :P_COUNT := 0; end;", {"a", "b"}, 2, -1, 1403, {}, -1, ""},
        {"begin :P_LAST := :P_CODES(0); :P_COUNT := 0; end;", {"a", "b"}, 2, -1, 1403, {}, -1, ""},
        {"begin :P_CODES(0) := 'z'; :P_COUNT := 0; :P_LAST := 'x'; end;", {"a"}, 1, -1, 6502, {}, -1, ""},
    };
    for (const Case& c : cases) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(c.block), 0) << c.block;
        // Ten characters and a terminator for each element, in line with the element length of 10
        // that the describe test expects for P_CODES.
        char codes[kMax][11] = {};
        SmallInt indicators[kMax] = {};
        // The count stays 0 even when elements are sent: it is the capacity passed to the bind
        // that decides how many go. Afterwards it holds the elements given back, which is 0 for a
        // table that is only IN.
        ub4 count = 0;
        for (size_t k = 0; k < c.in.size(); ++k) {
            std::snprintf(codes[k], sizeof codes[k], "%s", c.in[k].c_str());
            // An empty string in the case stands for a NULL element, marked by an indicator of -1.
            indicators[k] = c.in[k].empty() ? -1 : 0;
        }
        void* bind = nullptr;
        ASSERT_EQ(OCIBindByName(st.Handle, &bind, s.Error, reinterpret_cast<const OraText*>("P_CODES"), 7, codes, 11, 5,
                                indicators, nullptr, nullptr, c.room, &count, 0),
                  0);
        Integer number = -1;
        char last[11] = {};
        const std::string block = c.block;
        // A name the statement doesn't contain is refused by the bind, so each of these is bound
        // only when the block mentions it.
        if (block.find(":P_COUNT") != std::string::npos) {
            ASSERT_EQ(st.BindName("P_COUNT", &number, 4, 3), 0);
        }
        if (block.find(":P_LAST") != std::string::npos) {
            ASSERT_EQ(st.BindName("P_LAST", last, sizeof last, 5), 0);
        }
        // The failing cases cover a table with more elements than the host array holds (6513),
        // reading an element that doesn't exist (1403) and writing to element 0 (6502).
        ASSERT_EQ(st.Execute(1), c.status) << c.block << " " << StringToAnsi(s.Message());
        if (c.status != 0) {
            EXPECT_EQ(s.Code(), c.code) << c.block << " " << StringToAnsi(s.Message());
            continue;
        }
        // This check stops the test on a mismatch, which keeps the index into c.out valid below.
        // In the block on {"a", "b", "c"}, COUNT is 3, so element 3 becomes 'a' || '!' = "a!" and
        // three elements return.
        ASSERT_EQ(count, c.out.size()) << c.block;
        for (ub4 k = 0; k < count; ++k) {
            EXPECT_STREQ(codes[k], c.out[k].c_str()) << c.block << " element " << k;
            EXPECT_EQ(indicators[k], c.out[k].empty() ? -1 : 0) << c.block << " element " << k;
        }
        EXPECT_EQ(number, c.count) << c.block;
        EXPECT_STREQ(last, c.last) << c.block;
    }
    // A table where a scalar goes, and a scalar where a table goes, fit no procedure.
    for (const char* block : {"begin BUMP(:P_CODES); end;", "begin EMP_API.CODES(:P_ONE); end;"}) {
        TDirectStmt st(s);
        ASSERT_EQ(st.Prepare(block), 0) << block;
        char codes[2][11] = {"a", "b"};
        ub4 count = 2;
        Integer one = 1;
        void* bind = nullptr;
        // The first block gets a two-element table for BUMP's scalar, the second a single integer
        // for the table of EMP_API.CODES.
        if (std::string(block).find("P_CODES") != std::string::npos) {
            ASSERT_EQ(OCIBindByName(st.Handle, &bind, s.Error, reinterpret_cast<const OraText*>("P_CODES"), 7, codes, 11,
                                    5, nullptr, nullptr, nullptr, 2, &count, 0),
                      0);
        } else {
            ASSERT_EQ(st.BindName("P_ONE", &one, 4, 3), 0);
        }
        // Prepare and bind succeed for both; the mismatch is reported by the execute.
        EXPECT_EQ(st.Execute(1), -1) << block;
        EXPECT_EQ(s.Code(), 6550) << block << " " << StringToAnsi(s.Message());
    }
}

// The three statements share one session, so the UPDATE sees the table and the row that the first
// two made.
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
    // Attribute 24 already reads 8, the type of a block, straight after the prepare: the text is
    // wrapped there and not at execute.
    EXPECT_EQ(st.Attr(24), 8u);
    Integer delta = 5, n = 0;
    // Positions follow the placeholders of the original text, :D then :N. The column N has no
    // colon and takes no position.
    ASSERT_EQ(st.BindPos(1, &delta, 4, 3), 0);
    ASSERT_EQ(st.BindPos(2, &n, 4, 3), 0);
    ASSERT_EQ(st.Execute(1), 0) << StringToAnsi(s.Message());
    // The row holds 10, and 10 + 5 = 15 returns through the OUT bind.
    EXPECT_EQ(n, 15);
    const std::vector<OraSessionRecord> sessions = listener->Sessions();
    // The server's record shows the text that was really sent, with the added begin and end. The
    // check needs this session to be the listener's first.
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
    // The bind takes the address of a variable holding the handle, not the handle itself, so that
    // variable has to stay alive until the block has run.
    void* cursorHandle = cursor.Handle;
    Integer most = 5;
    ASSERT_EQ(block.BindName("C", &cursorHandle, sizeof cursorHandle, 116), 0);
    ASSERT_EQ(block.BindName("M", &most, 4, 3), 0);
    ASSERT_EQ(block.Execute(1), 0) << StringToAnsi(s.Message());
    // The cursor statement was never prepared or executed by itself. The block's execute gives it
    // a server cursor and state 2, the state a query has after its own execute.
    EXPECT_NE(cursor.Object().Cursor(), 0);
    EXPECT_EQ(cursor.Attr(182), 2u);
    // The block's execute described the cursor it returned.
    ASSERT_EQ(cursor.Attr(18), 2u);
    Integer numbers[10] = {};
    char texts[10][21] = {};
    cursor.Define(1, numbers, 4, 3);
    cursor.Define(2, texts, 21, 5);
    // Ten rows are asked for and only five satisfy N <= 5, so the fetch returns 100 for the end of
    // the data and still delivers those five.
    EXPECT_EQ(cursor.Fetch(10), 100) << StringToAnsi(s.Message());
    EXPECT_EQ(cursor.Attr(9), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(numbers[k], k + 1);
        EXPECT_EQ(std::string(texts[k]), "row " + std::to_string(k + 1));
    }
    // State 3 marks a statement whose rows have been read to the end.
    EXPECT_EQ(cursor.Attr(182), 3u);
}

}  // namespace
