// The Oracle command over the OCI 7 calls, on the client-library test double: the calls of
// prepare, bind, execute, define and fetch, what the cursor data area reports, and LONG values
// exchanged in pieces, with the mismatches between the LONG parameters and the pieces the
// library asks for.
#include "OCIDoubleSupport.h"
#include "OraDirectSupport.h"

#include "dataaccess/oracle/OraCallCDA.h"

namespace {

std::string LongText(std::size_t size) {
    std::string text;
    for (int k = 0; text.size() < size; ++k) text += "piece " + std::to_string(k) + "\n";
    text.resize(size);
    return text;
}

TOraParamDesc* LongParam(TOCICommand* c, const String& name, TParamDirection direction, const std::string& value) {
    TOraParamDesc* p = Param(c, name, dcMemo, direction);
    if (!value.empty()) {
        auto* blob = new TBlob();
        blob->Write(0, Cardinal(value.size()), value.data());
        p->SetObject(blob);
        blob->Release();
    }
    return p;
}

std::string BlobText(TOraParamDesc* p) {
    auto* blob = dynamic_cast<TBlob*>(p->GetObject());
    if (!blob) return "<none>";
    std::string text(blob->Size(), '\0');
    blob->Read(0, Cardinal(text.size()), text.data());
    return text;
}

}  // namespace

class OraOCI7Test : public OraDoubleSessionTest {
protected:
    void SetUp() override {
        OraDoubleSessionTest::SetUp();
        ConnectSession(true);
        ASSERT_EQ(connection->GetOCICallStyle(), OCI73);
    }
    void TearDown() override {
        OraDoubleSessionTest::TearDown();
        EXPECT_EQ(ActiveConnectionCount.load(), 0);
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    TCommandPtr NewCommand(const String& sql) {
        TCommandPtr command(connection->CreateCommand());
        command->SetSQL(sql);
        return command;
    }
};

// Prepare opens and parses on the session's data area; values are bound by name; the data
// area gives the function code, the rows processed and the row id; auto-commit commits after
// the execute; a statement prepared by its execute is closed again.
TEST_F(OraOCI7Test, PrepareBindExecuteThroughTheCursorDataArea) {
    connection->SetProp(prAutoCommit, true);
    TCommandPtr cmd = NewCommand(u"UPDATE t SET n = :n, s = :s, r = :r WHERE k = :\"Key\"");
    cmd->FindParam(u"n")->SetItemAsInteger(1, 5);
    TOraParamDesc* s = cmd->FindParam(u"s");
    s->SetDataType(dcAnsiString);
    s->SetSize(30);
    s->SetItemAsAnsiString(1, "it's here");
    TOraParamDesc* r = cmd->FindParam(u"r");
    r->SetDataType(dcVarBytes);
    r->SetSize(16);
    r->SetItemAsBytes(1, TBytes{0xCA, 0xFE});
    cmd->FindParam(u"Key")->SetItemAsInteger(1, 7);
    cmd->SetProp(prStoreRowId, true);
    cmd->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder(
        {"oopen", "oparse UPDATE t SET n = :n, s = :s, r = :r WHERE k = :\"Key\" 0 2", "obndrv :N 4 3",
         "obndrv :S 31 5", "obndra :R 16 23", "obndrv :\"KEY\" 4 3", "oexn 1 0", "value :N 05000000",
         "value :S it's here", "value :R CAFE", "value :\"KEY\" 07000000", "oexn end", "ocom", "oclose"}))
        << Double().CallLog();
    EXPECT_EQ(cmd->LastSQLType(), SQL_UPDATE);
    EXPECT_EQ(cmd->RowsProcessed(), 1);
    EXPECT_EQ(cmd->GetRowId(), u"00000041.0002.0005");
    EXPECT_EQ(cmd->GetCursorState(), csInactive);

    // Prepared by the caller, the cursor stays open over executes until Unprepare closes it.
    Double().ClearCallLog();
    cmd->Prepare();
    cmd->Execute(1);
    cmd->Execute(1);
    EXPECT_EQ(Double().LogCount("oexn 1 0"), 2);
    EXPECT_EQ(Double().LogCount("oclose"), 0);
    cmd->BreakExec();
    EXPECT_EQ(Double().LogCount("obreak"), 1);
    cmd->Unprepare();
    EXPECT_EQ(Double().LogCount("oclose"), 1);
}

// The row id is read from the data area's fields: a block number above 24 bits survives.
TEST_F(OraOCI7Test, RowIdOfTheDataArea) {
    struct Case {
        unsigned object;
        unsigned short file;
        unsigned block;
        unsigned short row;
        const char16_t* text;
    } cases[] = {
        {0, 5, 0x41, 2, u"00000041.0002.0005"},
        {1, 1, 1, 0, u"AAAAABAABAAAAABAAA"},
        {0, 7, 0x01020304, 0x0506, u"01020304.0506.0007"},
        {73001, 4, 130, 7, u"AAAR0pAAEAAAACCAAH"},
    };
    TCommandPtr cmd = NewCommand(u"DELETE FROM t WHERE k = 1");
    cmd->Prepare();
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.text));
        Double().SetRowId7(k.object, k.file, k.block, k.row);
        cmd->Execute(1);
        EXPECT_EQ(cmd->GetRowId(), k.text);
    }
    cmd->Unprepare();
}

// A failed parse closes the cursor; its offset in the sent text maps back to the text as given.
TEST_F(OraOCI7Test, ParseErrorClosesTheCursorAndMapsItsOffsetBack) {
    Double().FailParse7("NOSUCH", 904, "ORA-00904: invalid identifier");
    const String sql = u"SELECT deptno,\r\n       nosuch\r\n  FROM dept";
    TCommandPtr cmd = NewCommand(sql);
    try {
        cmd->Prepare();
        FAIL() << "bad identifier accepted";
    } catch (const EOraError& e) {
        EXPECT_EQ(e.ErrorCode(), 904);
        EXPECT_EQ(e.Message(), u"ORA-00904: invalid identifier");
    }
    EXPECT_TRUE(Double().LogHasInOrder({"oopen", "oparse SELECT deptno,\n       nosuch\n  FROM dept 0 2", "oclose"}))
        << Double().CallLog();
    EXPECT_EQ(cmd->GetCursorState(), csInactive);
    EXPECT_EQ(cmd->ErrorOffset(), Word(sql.find(u"nosuch") - 1));
    Variant offset;
    cmd->GetProp(prErrorOffset, offset);
    EXPECT_EQ(offset.AsInteger(), Integer(sql.find(u"nosuch")));
}

// A unit compiled with errors leaves 24344 as the session's last error; a plain warning does not.
TEST_F(OraOCI7Test, CompilationWarningIsTheLastError) {
    struct Case {
        unsigned char flags;
        Integer lastError;
    } cases[] = {{OCI7WarningAny | OCI7WarningCompilation, 24344}, {OCI7WarningAny, 0}, {0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.flags));
        connection->SetLastError(0);
        Double().SetParseWarning7(k.flags);
        TCommandPtr cmd = NewCommand(u"CREATE PROCEDURE p AS BEGIN x; END;");
        cmd->Prepare();
        EXPECT_EQ(connection->GetLastError(), k.lastError);
        cmd->Unprepare();
    }
}

// Iterations read whole elements, however short the first value made the bound size; a
// scalar is refused before it could be read past its end.
TEST_F(OraOCI7Test, IterationsBindWholeElements) {
    TCommandPtr cmd = NewCommand(u"INSERT INTO t (n, s) VALUES (:n, :s)");
    TOraParamDesc* n = cmd->FindParam(u"n");
    TOraParamDesc* s = cmd->FindParam(u"s");
    n->SetDataType(dcInt32);
    s->SetDataType(dcAnsiString);
    s->SetSize(10);
    n->SetLength(3);
    s->SetLength(3);
    const char* texts[] = {"a", "bb", "ccc"};
    for (Integer k = 1; k <= 3; ++k) {
        n->SetItemAsInteger(k, k);
        s->SetItemAsAnsiString(k, texts[k - 1]);
    }
    s->SetItemNull(2, true);
    cmd->Execute(3);
    EXPECT_TRUE(Double().LogHasInOrder({"obindps 1 0 :N 4 3", "oexn 3 0", "value :N 01000000,02000000,03000000",
                                        "value :S a,null,ccc"}))
        << Double().CallLog();
    EXPECT_EQ(cmd->RowsProcessed(), 3);

    TCommandPtr scalar = NewCommand(u"INSERT INTO t (n) VALUES (:n)");
    scalar->FindParam(u"n")->SetItemAsInteger(1, 1);
    try {
        scalar->Execute(3);
        FAIL() << "a scalar went into three iterations";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"n parameter must be array with length 3");
    }
    EXPECT_EQ(scalar->GetCursorState(), csInactive);
}

// Defines go by position; a fetch's rows are the growth of the area's count, and the end of
// the rows (status 4, or a count that did not grow) cancels the cursor.
TEST_F(OraOCI7Test, DefineAndFetch) {
    TCommandPtr cmd = NewCommand(u"SELECT n, s, l FROM t");
    cmd->Prepare();
    cmd->Execute(1);
    EXPECT_EQ(cmd->RowsProcessed(), 0);
    Integer n[10] = {};
    sb2 ind[10] = {};
    char s[21] = {};
    sb2 sInd = 0;
    sb2 lInd = 0;
    cmd->DefineArrayData(1, dcInt32, dcUnknown, 4, n, ind, nullptr, 2, 4);
    cmd->DefineData(2, dcAnsiString, dcUnknown, 20, s, &sInd);
    cmd->DefinePieceData(3, dcMemo, dcUnknown, &lInd);
    EXPECT_TRUE(Double().LogHasInOrder({"odefinps 1 1 4 3 4 2", "odefin 2 21 5", "odefinps 0 3 2147483647 8 0 0"}))
        << Double().CallLog();
    struct Step {
        int status;
        unsigned added;
        Integer fetched;
        Cardinal total;
        TCursorState state;
    } steps[] = {
        {OCI_SUCCESS, 10, 10, 10, csFetching},
        {OCI_SUCCESS, 10, 10, 20, csFetching},
        {OCI7NoMoreRows, 3, 3, 23, csFetched},
    };
    for (const Step& k : steps) {
        Double().QueueFetchAnswer(k.status, k.added);
        EXPECT_EQ(cmd->InternalFetch(10), k.fetched);
        EXPECT_EQ(cmd->FetchedRows(), k.total);
        EXPECT_EQ(cmd->GetCursorState(), k.state);
    }
    EXPECT_EQ(Double().LogCount("ocan"), 1);

    // A count that did not grow is the end as well.
    cmd->Execute(1);
    Double().QueueFetchAnswer(OCI_SUCCESS, 0);
    EXPECT_EQ(cmd->InternalFetch(10), 0);
    EXPECT_EQ(cmd->GetCursorState(), csFetched);
    EXPECT_EQ(Double().LogCount("ocan"), 2);

    // One row at a time for piecewise columns: a piece wanted is handed back, the end cancels.
    cmd->Execute(1);
    Double().QueueFetchAnswer(OCI7NeedOutputPiece, 0);
    EXPECT_EQ(cmd->InternalFetchPiece(), OCI7NeedOutputPiece);
    EXPECT_EQ(cmd->GetCursorState(), csFetching);
    Double().QueueFetchAnswer(OCI7NoMoreRows, 0);
    EXPECT_EQ(cmd->InternalFetchPiece(), OCI7NoMoreRows);
    EXPECT_EQ(cmd->GetCursorState(), csFetched);
    try {
        cmd->DefineDynamic(3, dcMemo, dcUnknown, nullptr, 0, nullptr);
        FAIL() << "a dynamic define on an OCI 7 cursor";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Need Oracle 8 Call Interface");
    }
    cmd->Unprepare();
    EXPECT_THROW(cmd->InternalFetch(1), Exception);
}

// A REF CURSOR parameter binds a cursor data area of its own.
TEST_F(OraOCI7Test, CursorParameterBindsItsDataArea) {
    TCommandPtr cmd = NewCommand(u"begin open :c for select n from t; end;");
    TOraParamDesc* c = cmd->FindParam(u"c");
    c->SetParamType(pdOutput);
    c->SetDataType(dcCursor);
    cmd->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder({"obndrv :C " + std::to_string(sizeof(TOCI7CDA)) + " 102", "oexn 1 0"}))
        << Double().CallLog();
    ASSERT_NE(c->GetAsCursor(), nullptr);
    EXPECT_EQ(c->GetAsCursor()->OCICallStyle(), OCI73);
    EXPECT_EQ(c->GetAsCursor()->State(), csExecuted);
}

// LONG values go in the blob's own pieces and come back in pieces of the blob's size; an
// in-out value goes and comes back.
TEST_F(OraOCI7Test, LongValuesInPieces) {
    const std::string text = LongText(150000);
    TCommandPtr insert = NewCommand(u"INSERT INTO longs (id, data) VALUES (1, :d)");
    TOraParamDesc* d = LongParam(insert.get(), u"d", pdInput, text);
    const Cardinal pieceSize = dynamic_cast<TBlob*>(d->GetObject())->PieceSize();
    ASSERT_GT(text.size(), pieceSize * 2);
    insert->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder({"obindps 0 0 :D 2147483647 8", "oexn 1 0",
                                        "osetpi 1 " + std::to_string(pieceSize),
                                        "osetpi 2 " + std::to_string(pieceSize), "long :D 150000", "osetpi 3 0"}))
        << Double().CallLog();
    EXPECT_TRUE(Double().LongReceived7() == text);
    EXPECT_EQ(insert->RowsProcessed(), 1);

    const std::string answer = LongText(70000);
    Double().SetLongOutput7(answer);
    TCommandPtr select = NewCommand(u"begin :d := long_of(1); end;");
    TOraParamDesc* out = LongParam(select.get(), u"d", pdOutput, "");
    select->Execute(1);
    EXPECT_TRUE(BlobText(out) == answer);
    EXPECT_EQ(*out->IndicatorPtr(), 0);

    TCommandPtr echo = NewCommand(u"begin :d := :d || ''; end;");
    TOraParamDesc* both = LongParam(echo.get(), u"d", pdInputOutput, "short");
    echo->Execute(1);
    EXPECT_EQ(BlobText(both), "short");

    // An empty input LONG is null: nothing is asked for it.
    Double().ClearCallLog();
    TCommandPtr empty = NewCommand(u"INSERT INTO longs (id, data) VALUES (2, :d)");
    LongParam(empty.get(), u"d", pdInput, "");
    empty->Execute(1);
    EXPECT_TRUE(Double().LogHasInOrder({"oexn 1 0", "oexn end"}));
    EXPECT_EQ(Double().CallLog().find("osetpi"), std::string::npos) << Double().CallLog();
}

// When the LONG parameters do not match the pieces the library asks for, the exchange is
// finished first (the cursor stays usable) and then fails with the first mismatch. The library
// asks for every input LONG of the text that is not null, then for every output one.
TEST_F(OraOCI7Test, LongMismatchFinishesTheExchangeThenFails) {
    struct LongValue {
        const char16_t* name;
        TParamDirection direction;
        const char* value;
    };
    struct Case {
        const char16_t* sql;
        std::vector<LongValue> params;
        const char16_t* message;
    } cases[] = {
        {u"begin :a := long_of(1); end;", {{u"a", pdInput, "given"}}, u"Too many Input params"},
        {u"INSERT INTO longs (data) VALUES (:a)", {{u"a", pdOutput, ""}}, u"Not enough Input params"},
        {u"begin :a := long_of(1); :b := long_of(2); end;", {{u"a", pdOutput, ""}, {u"b", pdInput, "given"}},
         u"Too many Input params"},
        {u"begin :a := long_of(1); :b := long_of(2); end;", {{u"a", pdOutput, ""}, {u"b", pdInput, ""}},
         u"Not enough Output params"},
        {u"INSERT INTO longs (data) VALUES (:a)", {{u"a", pdInputOutput, "given"}}, u"Too many Output params"},
    };
    Double().SetLongOutput7(LongText(5000));
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.sql));
        Double().ClearCallLog();
        TCommandPtr cmd = NewCommand(k.sql);
        for (const LongValue& p : k.params) LongParam(cmd.get(), p.name, p.direction, p.value);
        cmd->Prepare();
        try {
            cmd->Execute(1);
            FAIL() << "mismatch not reported\n" << Double().CallLog();
        } catch (const EOraError&) {
            FAIL() << "a mismatch is not a server error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), k.message);
        }
        // The statement ran to its end and the closing piece was the last call.
        const std::string log = Double().CallLog();
        EXPECT_TRUE(Double().LogHasInOrder({"oexn 1 0", "oexn end", "osetpi 3 0"})) << log;
        EXPECT_EQ(log.substr(log.size() - std::string("osetpi 3 0\n").size()), "osetpi 3 0\n") << log;
        EXPECT_EQ(cmd->GetCursorState(), csExecuted);
        cmd->Unprepare();
    }
}

// A login data area taken over from another connection (given by address, or with the whole
// session by AssignConnect) stays its owner's: it serves statements and is never freed by the
// connection that adopted it, whichever of the two goes first.
TEST_F(OraOCI7Test, AdoptedLoginDataAreaStaysItsOwners) {
    const struct Case {
        bool byAssign;
        bool ownerFirst;
    } cases[] = {
        {false, true},
        {false, false},
        {true, true},
        {true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.byAssign ? "AssignConnect" : "SetLDA") + (k.ownerFirst ? ", owner first" : ""));
        ConnectSession(true);
        std::unique_ptr<TOCIConnection, TFreeDeleter> adopted(new TOCIConnection());
        if (k.byAssign) {
            adopted->AssignConnect(connection.get());
        } else {
            adopted->SetProp(prUseOCI7, true);
            adopted->SetLDA(connection->GetLDA());
        }
        ASSERT_EQ(adopted->GetOCICallStyle(), OCI73);
        EXPECT_TRUE(adopted->GetConnected());
        EXPECT_EQ(adopted->GetLDA(), connection->GetLDA());
        TCommandPtr cmd(adopted->CreateCommand());
        cmd->SetSQL(u"UPDATE t SET n = 1");
        cmd->Execute(1);
        EXPECT_TRUE(Double().LogHasInOrder({"oopen", "oparse UPDATE t SET n = 1 0 2", "oexn 1 0"}));
        if (k.ownerFirst) {
            connection.reset();
            adopted.reset();
        } else {
            adopted.reset();
            EXPECT_EQ(Double().LogCount("ologof"), 0) << "the owner's session stays open";
            connection.reset();
        }
        EXPECT_EQ(Double().LogCount("ologof"), 1);
        Double().ClearCallLog();
    }
}
