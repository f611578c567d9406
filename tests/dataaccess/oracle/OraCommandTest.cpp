// The Oracle command in direct mode against the stand-in: binding every parameter kind in and
// out, array DML, queries, row ids, error offsets and auto-commit.
#include "OraDirectSupport.h"

#include "platform/rtl/DateTime.h"

namespace {

TOraParamDesc* Param(TOCICommand* c, const String& name, Word dataType, TParamDirection direction, Integer size = 0) {
    TOraParamDesc* p = c->FindParam(name);
    EXPECT_NE(p, nullptr) << StringToUtf8(name);
    p->SetParamType(direction);
    p->SetDataType(dataType);
    if (size) p->SetSize(size);
    return p;
}

}  // namespace

class OraCommandTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"NUMS", {{"N", OraType::Number, 6, 0}, {"TXT", OraType::Varchar2, 20}}});
        engine->CreateTable("SCOTT", TableDef{"BLOBS", {{"ID", OraType::Number, 6, 0}, {"DATA", OraType::Raw, 16}}});
    }
    void SetUp() override {
        OraDirectTest::SetUp();
        StartListener();
        c = Connected();
    }
    TOCIConnection* c = nullptr;
};

// Each kind goes in, comes out through an assignment and comes back through an in-out.
TEST_F(OraCommandTest, EveryParameterKindInOutAndInOut) {
    TCommandPtr cmd = NewCommand(c, u"begin :o := :i; :io := :io; end;");
    struct Kind {
        const char* name;
        Word type;
        Integer size;
        std::function<void(TOraParamDesc*)> set;
        std::function<void(TOraParamDesc*, TOraParamDesc*)> check;
    };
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
             EXPECT_EQ(o->GetItemAsLargeInt(1), 4294967297LL);
             EXPECT_EQ(io->GetItemAsLargeInt(1), 4294967297LL);
         }},
        {"bcd", dcFMTBCD, 0, [](TOraParamDesc* p) { p->SetItemAsBcd(1, StrToBcd(u"-1234567.8901")); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
             EXPECT_EQ(BcdToStr(o->GetItemAsBcd(1)), u"-1234567.8901");
             EXPECT_EQ(BcdToStr(io->GetItemAsBcd(1)), u"-1234567.8901");
         }},
        {"raw", dcVarBytes, 8, [](TOraParamDesc* p) { p->SetItemAsBytes(1, TBytes{0, 1, 0xFE, 0xFF}); },
         [](TOraParamDesc* o, TOraParamDesc* io) {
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
        o->SetNull(true);
        try {
            cmd->Execute(1);
        } catch (const Exception& e) {
            ADD_FAILURE() << k.name << ": " << StringToUtf8(e.Message());
            continue;
        }
        EXPECT_FALSE(o->GetNull());
        k.check(o, io);
        // A null goes through as null.
        i->SetNull(true);
        io->SetNull(true);
        cmd->Execute(1);
        EXPECT_TRUE(o->GetNull());
        EXPECT_TRUE(io->GetNull());
    }
}

// An output RAW longer than its parameter never writes past the parameter's buffer.
TEST_F(OraCommandTest, RawOutputLongerThanItsParameterStaysInside) {
    TCommandPtr cmd = NewCommand(c, u"begin :r := hextoraw('0102030405060708090A'); end;");
    TOraParamDesc* r = Param(cmd.get(), u"r", dcVarBytes, pdOutput, 4);
    r->SetNull(true);
    try {
        cmd->Execute(1);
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
    char names[2][15] = {};
    sb2 ind1[2] = {}, ind2[2] = {};
    cmd->DefineArrayData(1, dcInt32, dcUnknown, 4, deptno, ind1, nullptr, 2, 4);
    cmd->DefineArrayData(2, dcAnsiString, dcUnknown, 14, names, ind2, nullptr, 2, 15);
    EXPECT_EQ(cmd->InternalFetch(2), 2);
    EXPECT_EQ(cmd->FetchedRows(), 2u);
    EXPECT_EQ(deptno[0], 10);
    EXPECT_EQ(deptno[1], 20);
    EXPECT_STREQ(names[1], "RESEARCH");
    EXPECT_EQ(cmd->GetCursorState(), csFetching);
    EXPECT_EQ(cmd->InternalFetch(2), 1);
    EXPECT_EQ(deptno[0], 30);
    EXPECT_EQ(cmd->FetchedRows(), 3u);
    EXPECT_EQ(cmd->GetCursorState(), csFetched);
    Variant rows;
    cmd->GetProp(prRowsProcessed, rows);
    EXPECT_EQ(rows.AsInteger(), 3);
}

// The first fetch of a bound but not executed query executes it and fetches in one call.
TEST_F(OraCommandTest, ExecuteAndFetchForm) {
    TCommandPtr cmd = NewCommand(c, u"SELECT deptno FROM dept ORDER BY deptno");
    cmd->Prepare();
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
    n->SetLength(5);
    t->SetLength(5);
    for (Integer k = 1; k <= 5; ++k) {
        n->SetItemAsInteger(k, 100 + k);
        t->SetItemAsAnsiString(k, "row " + std::to_string(k));
    }
    t->SetItemNull(3, true);
    cmd->Execute(5);
    EXPECT_EQ(cmd->RowsProcessed(), 5);
    EXPECT_EQ(QueryTexts(c, u"SELECT NVL(txt, 'none') FROM nums WHERE n > 100 ORDER BY n"),
              (std::vector<String>{u"row 1", u"row 2", u"none", u"row 4", u"row 5"}));
    c->GetInternalTransaction()->Rollback();

    TCommandPtr scalar = NewCommand(c, u"INSERT INTO nums (n) VALUES (:n)");
    Param(scalar.get(), u"n", dcInt32, pdInput)->SetItemAsInteger(1, 1);
    try {
        scalar->Execute(5);
        FAIL() << "a scalar went into five iterations";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"n parameter must be array with length 5");
    }
    EXPECT_EQ(scalar->GetCursorState(), csInactive);
}

TEST_F(OraCommandTest, StoreRowIdOfTheLastRow) {
    TCommandPtr cmd = NewCommand(c, u"UPDATE dept SET loc = loc WHERE deptno = 20");
    cmd->SetProp(prStoreRowId, true);
    cmd->Execute(1);
    const String rowid = cmd->GetRowId();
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
    cmd->SetProp(prAutoCommit, false);
    cmd->SetSQL(u"DELETE FROM nums WHERE n = 7");
    cmd->Execute(1);
    c->GetInternalTransaction()->Rollback();
    EXPECT_EQ(QueryTexts(c, u"SELECT COUNT(*) FROM nums WHERE n = 7"), std::vector<String>{u"1"});
    cmd->SetProp(prAutoCommit, true);
    cmd->Execute(1);
}

TEST_F(OraCommandTest, ChecksBeforeWork) {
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
    untyped->FindParam(u"x")->SetItemAsInteger(1, 1);
    EXPECT_THROW(cmd->InternalFetch(1), Exception);
}
