// The Oracle command in direct mode against the stand-in: binding every parameter kind in and
// out, array DML, queries, row ids, error offsets and auto-commit.
#include "OraDirectSupport.h"

#include "platform/rtl/DateTime.h"

// Runs SQL and PL/SQL through the direct-mode command and checks what comes back in parameters,
// fetch buffers, row ids and error offsets. The tables are made once for the suite, while each
// test gets its own listener and connection. A test describes its parameters, sets their items
// counting from 1, calls Execute with a number of iterations, and reads the result from the
// parameters, from defined buffers, or by a query on the same connection, which also sees
// uncommitted rows. Because the tables are shared, a test that adds rows has to roll them back or
// delete them.
class OraCommandTest : public OraDirectTest {
protected:
    // GoogleTest calls this once before the first test of the suite, so rows committed by one test
    // would still be there for the next.
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"NUMS", {{"N", OraType::Number, 6, 0}, {"TXT", OraType::Varchar2, 20}}});
        engine->CreateTable("SCOTT", TableDef{"BLOBS", {{"ID", OraType::Number, 6, 0}, {"DATA", OraType::Raw, 16}}});
        engine->CreateTable("SCOTT", TableDef{"LONGS", {{"ID", OraType::Number, 6, 0}, {"DATA", OraType::Long}}});
    }
    // The listener has to be running before Connected is called, as the connection is made to it.
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    // Set anew by SetUp for each test; the tests use it without releasing it.
    TOCIConnection* c = nullptr;
};

// Each kind goes in, comes out through an assignment and comes back through an in-out.
TEST_F(OraCommandTest, EveryParameterKindInOutAndInOut) {
    // One command serves every kind in the table: the loop describes the same three parameters
    // again with another type each time. :io stands twice in the text but is described and set
    // once.
    TCommandPtr cmd = NewCommand(c, u"begin :o := :i; :io := :io; end;");
    struct Kind {
        const char* name;
        Word type;
        Integer size;
        // Applied to both :i and :io, so one value covers the plain input and the in-out way.
        std::function<void(TOraParamDesc*)> set;
        // Takes the output parameter first and the in-out one second.
        std::function<void(TOraParamDesc*, TOraParamDesc*)> check;
    };
    // One second before the year ends, so a slip in any part of the date shows. The milliseconds
    // are zero because an Oracle DATE keeps whole seconds only.
    const TDateTime when = EncodeDateTime(2011, 12, 31, 23, 59, 59, 0);
    const Kind kinds[] = {
        {"integer", dcInt32, 0, [](TOraParamDesc* p) { p->SetItemAsInteger(1, -123456); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             EXPECT_EQ(o->GetItemAsInteger(1), -123456);
             EXPECT_EQ(io->GetItemAsInteger(1), -123456);
         }},
        {"float", dcFloat, 0, [](TOraParamDesc* p) { p->SetItemAsFloat(1, 2.5e-3); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             EXPECT_DOUBLE_EQ(o->GetItemAsFloat(1), 2.5e-3);
             EXPECT_DOUBLE_EQ(io->GetItemAsFloat(1), 2.5e-3);
         }},
        {"string", dcAnsiString, 30, [](TOraParamDesc* p) { p->SetItemAsAnsiString(1, "it's here"); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             // The apostrophe would end a literal early if the value were pasted into the SQL text
             // instead of being bound.
             EXPECT_EQ(o->GetItemAsAnsiString(1), "it's here");
             EXPECT_EQ(io->GetItemAsAnsiString(1), "it's here");
         }},
        {"wide string", dcWideString, 30, [](TOraParamDesc* p) { p->SetItemAsWideString(1, u"Año"); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             EXPECT_EQ(o->GetItemAsWideString(1), u"Año");
             EXPECT_EQ(io->GetItemAsWideString(1), u"Año");
         }},
        {"date", dcDateTime, 0, [when](TOraParamDesc* p) { p->SetItemAsDateTime(1, when); },
         [when](TOraParamDesc* o, TOraParamDesc* io) {
             EXPECT_DOUBLE_EQ(o->GetItemAsDateTime(1), when);
             EXPECT_DOUBLE_EQ(io->GetItemAsDateTime(1), when);
         }},
        {"large integer", dcInt64, 0, [](TOraParamDesc* p) { p->SetItemAsLargeInt(1, 4294967297LL); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             // 4294967297 is 2^32 + 1, so a path that cut the value to 32 bits would bring back 1.
             EXPECT_EQ(o->GetItemAsLargeInt(1), 4294967297LL);
             EXPECT_EQ(io->GetItemAsLargeInt(1), 4294967297LL);
         }},
        {"bcd", dcFMTBCD, 0, [](TOraParamDesc* p) { p->SetItemAsBcd(1, StrToBcd(u"-1234567.8901")); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             // Compared as text, so that the sign and all eleven digits, four of them decimals,
             // have to match.
             EXPECT_EQ(BcdToStr(o->GetItemAsBcd(1)), u"-1234567.8901");
             EXPECT_EQ(BcdToStr(io->GetItemAsBcd(1)), u"-1234567.8901");
         }},
        {"raw", dcVarBytes, 8, [](TOraParamDesc* p) { p->SetItemAsBytes(1, TBytes{0, 1, 0xFE, 0xFF}); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             // The leading zero byte would end a C string at once. The four bytes sit in a
             // parameter of size 8, and the result has to be four bytes long, not padded to eight.
             EXPECT_EQ(o->GetItemAsBytes(1), (TBytes{0, 1, 0xFE, 0xFF}));
             EXPECT_EQ(io->GetItemAsBytes(1), (TBytes{0, 1, 0xFE, 0xFF}));
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        TOraParamDesc* i = Param(cmd.get(), u"i", k.type, pdInput, k.size);
        TOraParamDesc* o = Param(cmd.get(), u"o", k.type, pdOutput, k.size);
        TOraParamDesc* io = Param(cmd.get(), u"io", k.type, pdInputOutput, k.size);
        k.set(i);
        k.set(io);
        // Starts the output as null, so that a value found after Execute can only have come from
        // the server.
        o->SetNull(true);
        try {
            cmd->Execute(1);
        } catch (const Exception& e) {
            ADD_FAILURE() << k.name << ": " << StringToUtf8(e.Message());
            // ADD_FAILURE does not end the test, so the remaining kinds still run; only the null
            // round of this kind is skipped.
            continue;
        }
        EXPECT_FALSE(o->GetNull());
        k.check(o, io);
        // A null goes through as null.
        i->SetNull(true);
        io->SetNull(true);
        // :o still holds the value from the first execution, so its null afterwards shows that the
        // second one overwrote it.
        cmd->Execute(1);
        EXPECT_TRUE(o->GetNull());
        EXPECT_TRUE(io->GetNull());
    }
}

// An output RAW longer than its parameter never writes past the parameter's buffer.
TEST_F(OraCommandTest, RawOutputLongerThanItsParameterStaysInside) {
    // The twenty hex digits make ten bytes, against a parameter of four.
    TCommandPtr cmd = NewCommand(c, u"begin :r := hextoraw('0102030405060708090A'); end;");
    TOraParamDesc* r = Param(cmd.get(), u"r", dcVarBytes, pdOutput, 4);
    r->SetNull(true);
    try {
        cmd->Execute(1);
        // Two outcomes are accepted: a result of at most four bytes, or the PL/SQL value error
        // ORA-06502 caught below. Another error number fails the test.
        EXPECT_LE(r->GetItemAsBytes(1).size(), 4u);
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 6502) << StringToUtf8(e.Message());
    }
}

TEST_F(OraCommandTest, QueryRowsAndFetchedCount) {
    TCommandPtr cmd = NewCommand(c, u"SELECT deptno, dname FROM dept WHERE deptno >= :low ORDER BY deptno");
    Param(cmd.get(), u"low", dcInt32, pdInput)->SetItemAsInteger(1, 10);
    cmd->Prepare();
    cmd->Execute(1);
    EXPECT_EQ(cmd->GetSQLType(), SQL_SELECT);
    EXPECT_EQ(cmd->ColumnCount(), 2);
    Integer deptno[2] = {};
    // Fourteen characters and a terminating zero for each row, which is why the define below gives
    // 14 as the size and 15 as the distance between rows.
    char names[2][15] = {};
    sb2 ind1[2] = {}, ind2[2] = {};
    // The buffers hold two rows, so no later fetch may ask for more than two.
    cmd->DefineArrayData(1, dcInt32, dcUnknown, 4, deptno, ind1, nullptr, 2, 4);
    cmd->DefineArrayData(2, dcAnsiString, dcUnknown, 14, names, ind2, nullptr, 2, 15);
    EXPECT_EQ(cmd->InternalFetch(2), 2);
    EXPECT_EQ(cmd->FetchedRows(), 2u);
    EXPECT_EQ(deptno[0], 10);
    EXPECT_EQ(deptno[1], 20);
    EXPECT_STREQ(names[1], "RESEARCH");
    EXPECT_EQ(cmd->GetCursorState(), csFetching);
    // Only one of the two rows asked for is left, and the short block moves the cursor from
    // csFetching to csFetched. The row goes to the start of the same buffers, so deptno[0] turns
    // from 10 to 30, while FetchedRows adds up over both calls: 2 + 1 = 3.
    EXPECT_EQ(cmd->InternalFetch(2), 1);
    EXPECT_EQ(deptno[0], 30);
    EXPECT_EQ(cmd->FetchedRows(), 3u);
    EXPECT_EQ(cmd->GetCursorState(), csFetched);
    Variant rows;
    // For a query this property gives the rows fetched so far, not rows changed.
    cmd->GetProp(prRowsProcessed, rows);
    EXPECT_EQ(rows.AsInteger(), 3);
}

// The first fetch of a bound but not executed query executes it and fetches in one call.
TEST_F(OraCommandTest, ExecuteAndFetchForm) {
    TCommandPtr cmd = NewCommand(c, u"SELECT deptno FROM dept ORDER BY deptno");
    cmd->Prepare();
    // Stands where Execute would be. The define must follow before the first InternalFetch,
    // because that call runs the query and fills the buffer at once.
    cmd->BindParams();
    Integer deptno[2] = {};
    sb2 ind[2] = {};
    cmd->DefineArrayData(1, dcInt32, dcUnknown, 4, deptno, ind, nullptr, 2, 4);
    EXPECT_EQ(cmd->InternalFetch(2), 2);
    EXPECT_EQ(deptno[1], 20);
    EXPECT_EQ(cmd->InternalFetch(2), 1);
    EXPECT_EQ(deptno[0], 30);
}

TEST_F(OraCommandTest, ArrayDmlOverIterations) {
    TCommandPtr cmd = NewCommand(c, u"INSERT INTO nums (n, txt) VALUES (:n, :t)");
    TOraParamDesc* n = Param(cmd.get(), u"n", dcInt32, pdInput);
    TOraParamDesc* t = Param(cmd.get(), u"t", dcAnsiString, pdInput, 20);
    // The length of each parameter has to match the iterations given to Execute; the scalar
    // command further down shows the refusal when it does not.
    n->SetLength(5);
    t->SetLength(5);
    for (Integer k = 1; k <= 5; ++k) {
        n->SetItemAsInteger(k, 100 + k);
        t->SetItemAsAnsiString(k, "row " + std::to_string(k));
    }
    // Item 3 already holds "row 3"; the null flag set afterwards wins over the text, and the other
    // four items keep theirs.
    t->SetItemNull(3, true);
    cmd->Execute(5);
    EXPECT_EQ(cmd->RowsProcessed(), 5);
    // NVL turns the null into a visible word, so the third row can be told from an empty text. The
    // condition picks rows 101 to 105, still uncommitted.
    EXPECT_EQ(QueryTexts(c, u"SELECT NVL(txt, 'none') FROM nums WHERE n > 100 ORDER BY n"),
              (std::vector<String>{u"row 1", u"row 2", u"none", u"row 4", u"row 5"}));
    c->GetInternalTransaction()->Rollback();

    TCommandPtr scalar = NewCommand(c, u"INSERT INTO nums (n) VALUES (:n)");
    Param(scalar.get(), u"n", dcInt32, pdInput)->SetItemAsInteger(1, 1);
    try {
        // Its parameter was never given a length, so it has one value for five iterations. The
        // message names the parameter and the length needed.
        scalar->Execute(5);
        FAIL() << "a scalar went into five iterations";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"n parameter must be array with length 5");
    }
    // The refused call leaves no open cursor behind.
    EXPECT_EQ(scalar->GetCursorState(), csInactive);
}

TEST_F(OraCommandTest, StoreRowIdOfTheLastRow) {
    // Setting loc to itself touches the row, and so yields its row id, without changing the data
    // other tests read.
    TCommandPtr cmd = NewCommand(c, u"UPDATE dept SET loc = loc WHERE deptno = 20");
    cmd->SetProp(prStoreRowId, true);
    cmd->Execute(1);
    const String rowid = cmd->GetRowId();
    // Eighteen characters is the length of Oracle's extended ROWID in text form.
    EXPECT_EQ(rowid.size(), 18u);
    EXPECT_EQ(QueryTexts(c, u"SELECT ROWID FROM dept WHERE deptno = 20"), std::vector<String>{rowid});
    cmd->SetProp(prStoreRowId, false);
    cmd->Execute(1);
    EXPECT_EQ(cmd->GetRowId(), u"");
}

// The server reports the offset in the text it got; the property gives it in the text as given.
TEST_F(OraCommandTest, ErrorOffsetMapsBackOverLineBreaks) {
    const String sql = u"SELECT deptno,\r\n       nosuch\r\n  FROM dept";
    TCommandPtr cmd = NewCommand(c, sql);
    try {
        cmd->Execute(1);
        FAIL() << "bad identifier accepted";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 904);
    }
    // Worked through: the first line has 14 characters, its break 2 and the indent 7, so nosuch
    // starts at index 23 of the text as given. In the text sent, the break before it counts as one
    // character, so the server reports 22. The break after nosuch has no effect on either number.
    EXPECT_EQ(cmd->ErrorOffset(), Word(sql.find(u"nosuch") - 1));
    Variant offset;
    cmd->GetProp(prErrorOffset, offset);
    EXPECT_EQ(offset.AsInteger(), Integer(sql.find(u"nosuch")));
}

TEST_F(OraCommandTest, StatementCacheRefusedInDirectMode) {
    c->SetProp(prStatementCache, true);
    TCommandPtr cmd = NewCommand(c, u"SELECT 1 FROM dual");
    cmd->SetProp(prStatementCache, true);
    try {
        // The property is accepted on both the connection and the command; the refusal comes only
        // here, when the statement is prepared.
        cmd->Prepare();
        FAIL() << "statement cache used";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Statement cache is not supported in Direct mode");
    }
    EXPECT_EQ(cmd->GetCursorState(), csInactive);
}

// With auto-commit the change is committed in the execute call: a rollback cannot take it back.
TEST_F(OraCommandTest, AutoCommitCommitsTheStatement) {
    c->SetProp(prAutoCommit, true);
    TCommandPtr cmd = NewCommand(c, u"INSERT INTO nums (n) VALUES (7)");
    cmd->Execute(1);
    c->GetInternalTransaction()->Rollback();
    EXPECT_EQ(QueryTexts(c, u"SELECT COUNT(*) FROM nums WHERE n = 7"), std::vector<String>{u"1"});
    // The connection's property stays on, so this shows that the command's own setting decides:
    // the delete is not committed, the rollback undoes it, and the row is counted again.
    cmd->SetProp(prAutoCommit, false);
    cmd->SetSQL(u"DELETE FROM nums WHERE n = 7");
    cmd->Execute(1);
    c->GetInternalTransaction()->Rollback();
    EXPECT_EQ(QueryTexts(c, u"SELECT COUNT(*) FROM nums WHERE n = 7"), std::vector<String>{u"1"});
    // Runs the same delete once more, now committed, so that row 7 does not stay in the shared
    // table.
    cmd->SetProp(prAutoCommit, true);
    cmd->Execute(1);
}

TEST_F(OraCommandTest, ChecksBeforeWork) {
    // A command with no connection at all, as against the one below, whose connection exists but
    // was never opened; each has its own message.
    TCommandPtr loose(new TOCICommand());
    loose->SetSQL(u"SELECT 1 FROM dual");
    try {
        loose->Execute(1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Session is not defined");
    }
    TOCIConnection* closed = NewConnection();
    TCommandPtr cmd = NewCommand(closed, u"SELECT 1 FROM dual");
    try {
        cmd->Execute(1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Session is not connected");
    }
    TCommandPtr untyped = NewCommand(c, u"begin :x := 1; end;");
    untyped->FindParam(u"x")->SetValue(Variant());
    untyped->Execute(1);  // a null without a type binds as an empty text
    TOraParamDesc* x = untyped->FindParam(u"x");
    x->SetParamType(pdInput);
    untyped->SetSQL(u"SELECT :x FROM dual");
    // Looked up again because SetSQL has replaced the text the earlier pointer was found in.
    untyped->FindParam(u"x")->SetItemAsInteger(1, 1);
    // This is the command on the closed connection, whose Execute failed above: with nothing
    // executed, a fetch has to throw and not merely report no rows.
    EXPECT_THROW(cmd->InternalFetch(1), Exception);
}

// With several bytes per character a string bind still goes whole, past the server's longest
// VARCHAR2 as well: refusing a value too long is the server's part, cutting it would store less
// than was given.
TEST_F(OraDirectTest, StringBindsWithMultiByteCharactersAreNeverCut) {
    // Built on OraDirectTest because OraCommandTest's SetUp would already have started a listener
    // without these options.
    OraServerOptions options;
    options.charsetId = 873;  // AL32UTF8
    StartListener(options);
    // Each case gives the bytes per character set on the connection, the length of the text bound,
    // and the length the server must report. The lengths run up to the limit of 4000 and past it:
    // at two bytes per character a path that halved the limit would cut 4000 to 2000.
    struct Case {
        Integer charLength;
        Integer length;
        Integer received;
    } cases[] = {
        {1, 4000, 4000},
        {2, 3998, 3998},
        {2, 3999, 3999},
        {2, 4000, 4000},
        {2, 4500, 4500},
    };
    TOCIConnection* c = Connected();
    // The cases are chosen around this limit, so with another one they would prove nothing, and
    // the test stops.
    ASSERT_EQ(c->GetMaxStringSize(), 4000);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.charLength) + " " + std::to_string(k.length));
        c->SetProp(prCharLength, k.charLength);
        TCommandPtr cmd = NewCommand(c, u"SELECT LENGTHB(:s) FROM dual");
        TOraParamDesc* s = cmd->FindParam(u"s");
        s->SetParamType(pdInput);
        s->SetDataType(dcAnsiString);
        // Above the longest case of 4500, so the parameter's own size is never what limits the
        // text.
        s->SetSize(5000);
        // Each x takes one byte in UTF-8, so LENGTHB equals the number of characters bound and a
        // cut shows as a smaller number.
        s->SetItemAsAnsiString(1, AnsiString(std::size_t(k.length), 'x'));
        cmd->Prepare();
        cmd->Execute(1);
        Integer received = 0;
        sb2 indicator = 0;
        cmd->DefineData(1, dcInt32, dcUnknown, 4, &received, &indicator);
        ASSERT_EQ(cmd->InternalFetch(1), 1);
        EXPECT_EQ(received, k.received);
    }
}

// LONG values travel in the blob's own pieces through the dynamic callbacks, both ways.
TEST_F(OraCommandTest, LongInAndOutThroughPieces) {
    std::string text;
    // Numbered lines make each stretch of the text different, so a piece lost, repeated or out of
    // order shows in the comparison.
    for (int k = 0; text.size() < 200000; ++k) text += "line " + std::to_string(k) + "\n";
    TCommandPtr insert = NewCommand(c, u"INSERT INTO longs (id, data) VALUES (1, :d)");
    TOraParamDesc* d = Param(insert.get(), u"d", dcMemo, pdInput);
    auto* blob = new TBlob();
    blob->Write(0, Cardinal(text.size()), text.data());
    d->SetObject(blob);
    // Gives up the creator's reference. The parameter keeps its own, which is what lets the blob
    // still be used below.
    blob->Release();
    ASSERT_GT(blob->Size(), blob->PieceSize());  // more than one piece
    insert->Execute(1);
    EXPECT_EQ(insert->RowsProcessed(), 1);

    TCommandPtr select = NewCommand(c, u"begin SELECT data INTO :d FROM longs WHERE id = 1; end;");
    TOraParamDesc* out = Param(select.get(), u"d", dcMemo, pdOutput);
    select->Execute(1);
    // No object was set on this parameter, so the one read here was supplied on its side. It is
    // not released here, as the parameter still owns it.
    auto* got = dynamic_cast<TBlob*>(out->GetObject());
    ASSERT_NE(got, nullptr);
    std::string back(got->Size(), '\0');
    got->Read(0, Cardinal(back.size()), back.data());
    EXPECT_EQ(back.size(), text.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print some 200000 characters twice.
    EXPECT_TRUE(back == text);

    // An empty LONG goes as null.
    TCommandPtr empty = NewCommand(c, u"INSERT INTO longs (id, data) VALUES (2, :d)");
    // The parameter is described but given no blob, which is what makes the value empty.
    Param(empty.get(), u"d", dcMemo, pdInput);
    empty->Execute(1);
    EXPECT_EQ(QueryTexts(c, u"SELECT COUNT(*) FROM longs WHERE id = 2 AND data IS NULL"), std::vector<String>{u"1"});
    c->GetInternalTransaction()->Rollback();
}

// A LONG value travels in pieces through callbacks, one value a call: a LONG parameter cannot
// take part in several iterations, and is refused with its name before anything is sent.
TEST_F(OraCommandTest, ALongParameterIsRefusedInSeveralIterations) {
    TCommandPtr insert = NewCommand(c, u"INSERT INTO longs (id, data) VALUES (:i, :d)");
    TOraParamDesc* i = Param(insert.get(), u"i", dcInt32, pdInput);
    i->SetLength(2);
    i->SetItemAsInteger(1, 11);
    i->SetItemAsInteger(2, 12);
    TOraParamDesc* d = Param(insert.get(), u"d", dcMemo, pdInput);
    // Matches the two iterations, so the check on array length passes and the LONG type alone is
    // the reason for the refusal.
    d->SetLength(2);
    auto* blob = new TBlob();
    blob->Write(0, 4, "long");
    d->SetObject(blob);
    blob->Release();
    try {
        insert->Execute(2);
        FAIL() << "a LONG went into two iterations";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"d parameter of a LONG type cannot be an array");
    }
    // The ids bound were 11 and 12, so this count would show either row if the first iteration had
    // gone out before the refusal.
    EXPECT_EQ(QueryTexts(c, u"SELECT COUNT(*) FROM longs WHERE id > 10"), std::vector<String>{u"0"});
    // One iteration still works.
    insert->Execute(1);
    // A single iteration takes item 1 of the id array, hence row 11, even though the parameters
    // still have length 2.
    EXPECT_EQ(QueryTexts(c, u"SELECT data FROM longs WHERE id = 11"), std::vector<String>{u"long"});
    c->GetInternalTransaction()->Rollback();
}

// A LONG column comes through the dynamic define's callback, in pieces of the caller's buffer.
TEST_F(OraCommandTest, LongColumnThroughTheDynamicDefine) {
    std::string text;
    for (int k = 0; text.size() < 10000; ++k) text += "row " + std::to_string(k) + ";";
    TCommandPtr insert = NewCommand(c, u"INSERT INTO longs (id, data) VALUES (3, :d)");
    TOraParamDesc* d = Param(insert.get(), u"d", dcMemo, pdInput);
    auto* blob = new TBlob();
    blob->Write(0, Cardinal(text.size()), text.data());
    d->SetObject(blob);
    blob->Release();
    insert->Execute(1);

    struct TSink {
        std::string out;
        char buffer[700];
        ub4 length = 0;
        sb2 indicator = 0;
        ub2 code = 0;
        int calls = 0;
        // Called each time room is needed for the next piece. It hands out the same buffer every
        // time, so the piece already there must be saved first.
        static sb4 Out(void* context, pOCIDefine, ub4, void** buffer, ub4** length, ub1*, void** indicator,
                       ub2** code) {
            auto* self = static_cast<TSink*>(context);
            // On the first call the buffer holds nothing yet. On later calls length holds the size
            // of the piece that has just arrived.
            if (self->calls++ > 0) self->out.append(self->buffer, self->length);
            // The length goes in as the room available and comes back as the bytes written, so it
            // has to be reset to 700 before each piece; otherwise a short piece would shrink the
            // next.
            self->length = sizeof self->buffer;
            *buffer = self->buffer;
            *length = &self->length;
            *indicator = &self->indicator;
            *code = &self->code;
            return 0;
        }
    } sink;
    TCommandPtr select = NewCommand(c, u"SELECT data FROM longs WHERE id = 3");
    select->Prepare();
    select->Execute(1);
    // Defined after Execute and before the fetch, which is when the callback runs. The sink is
    // passed as context and must outlive the fetch.
    EXPECT_NE(select->DefineDynamic(1, dcMemo, dcUnknown, &sink, 0, reinterpret_cast<void*>(&TSink::Out)), nullptr);
    ASSERT_EQ(select->InternalFetch(1), 1);
    // No further call follows the last piece, so it is still in the buffer and is added here.
    sink.out.append(sink.buffer, sink.length);
    // At least 10000 characters in pieces of at most 700 need 15 pieces, so more than ten calls
    // shows that the value really came in parts.
    EXPECT_GT(sink.calls, 10);
    EXPECT_TRUE(sink.out == text) << sink.out.size();
    // Ends the statement, whose define still points at the sink, before the transaction is rolled
    // back.
    select->Unprepare();
    c->GetInternalTransaction()->Rollback();
}

// Timestamps and intervals go to the server and come back as values of their own kind, time
// zone and fractional seconds included; a null goes through as null.
TEST_F(OraCommandTest, TimeStampAndIntervalParametersInAndOut) {
    // The texts are picked to lose something if a part is dropped: six fractional digits, a zone
    // with a half hour, a negative interval, and a fraction of 000007 whose leading zeros matter.
    struct Kind {
        Word type;
        const char16_t* text;
    } kinds[] = {
        {dcOraTimeStamp, u"2011-12-31 23:59:59.123456"},
        {dcOraTimeStampTZ, u"2011-12-31 23:59:59.123456 +02:30"},
        {dcOraIntervalYM, u"+01-06"},
        {dcOraIntervalDS, u"-03 04:05:06.000007"},
    };
    // Returns a new object whose reference belongs to the caller. The zone kind needs TZH:TZM in
    // its format, as the values are compared through their text.
    auto newValue = [](Word type) -> TSharedObject* {
        if (type == dcOraIntervalYM || type == dcOraIntervalDS) return new TOraInterval(type);
        auto* ts = new TOraTimeStamp(type);
        ts->SetFormat(type == dcOraTimeStampTZ ? u"YYYY-MM-DD HH24:MI:SS.FF TZH:TZM" : u"YYYY-MM-DD HH24:MI:SS.FF");
        return ts;
    };
    // Anything that is not a timestamp is taken to be an interval, which holds for the four types
    // in the table. A null becomes a marker that no real value can equal.
    auto text = [](TSharedObject* v) {
        if (auto* ts = dynamic_cast<TOraTimeStamp*>(v)) return ts->IsNull() ? String(u"<null>") : ts->AsString();
        auto* iv = static_cast<TOraInterval*>(v);
        return iv->IsNull() ? String(u"<null>") : iv->AsString();
    };
    auto setText = [](TSharedObject* v, const String& t) {
        if (auto* ts = dynamic_cast<TOraTimeStamp*>(v)) ts->SetAsString(t);
        else static_cast<TOraInterval*>(v)->SetAsString(t);
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(StringToUtf8(k.text));
        TCommandPtr cmd = NewCommand(c, u"begin :o := :i; :io := :io; end;");
        TSharedObject* values[3] = {};
        const Char* names[] = {u"i", u"o", u"io"};
        const TParamDirection directions[] = {pdInput, pdOutput, pdInputOutput};
        for (int n = 0; n < 3; ++n) {
            TOraParamDesc* p = Param(cmd.get(), names[n], k.type, directions[n]);
            values[n] = newValue(k.type);
            p->SetObject(values[n]);
            // The parameter holds the object from here on, so the pointers in values stay usable
            // while cmd lives.
            values[n]->Release();
        }
        setText(values[0], k.text);
        setText(values[2], k.text);
        try {
            cmd->Execute(1);
        } catch (const Exception& e) {
            ADD_FAILURE() << StringToUtf8(e.Message());
            continue;
        }
        // Read through the object given before the call, so the command has to fill that object
        // and not put another in its place.
        EXPECT_EQ(text(values[1]), String(k.text));
        EXPECT_EQ(text(values[2]), String(k.text));
        // Only the two values sent are reset. The output still holds the first run's text, so its
        // null must come from the second run.
        setText(values[0], u"");
        setText(values[2], u"");
        cmd->Execute(1);
        EXPECT_EQ(text(values[1]), u"<null>");
        EXPECT_EQ(text(values[2]), u"<null>");
    }
}
