// Statements of every kind the components run, executed again and again in one session, in
// each of the session's modes: connected, disconnected (the session logs off whenever no step
// holds it) and pooled (its connection going back to the pool instead). The judge is the
// server: its limit of open cursors, set low here so that a leak of one cursor a round meets it
// many times over, is never met; no server session holds more cursors after a thousand rounds
// than it did after the first few, nor ever more than the statements in use (one a statement,
// two for a block and the REF CURSOR it opens, and the session's own prepared statement that
// reads a table's key columns for a query) and the one a handle gave up during the call before,
// whose close goes ahead of the next call.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraSQL.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 1000;
constexpr int ServerCursorLimit = 40;
// Rounds after which each statement of a kind has opened, and given up, what it ever holds.
constexpr int EarlyRounds = 3;
constexpr Integer CursorRows = 5;

enum class Mode { Connected, Disconnected, Pooled };

const char* ModeName(Mode M) {
    switch (M) {
        case Mode::Connected: return "connected";
        case Mode::Disconnected: return "disconnected";
        case Mode::Pooled: return "pooled";
    }
    return "?";
}

const char16_t* const RefCursorBlock = u"begin open :c for SELECT ID FROM CURSOR_ROWS ORDER BY ID; end;";

class OraStatementCursorsTest : public OraSessionTest {
protected:
    static void SetUpTestSuite() {
        OraSessionTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"CURSOR_ROWS", {{"ID", OraType::Number, 6, 0}, {"BODY", OraType::Clob}}});
        OraTableWriter w(*engine, "SCOTT", "CURSOR_ROWS");
        for (Integer n = 1; n <= CursorRows; ++n)
            w.Append({OraValue::Integer(n), OraValue::Lob(OraType::Clob, "body " + std::to_string(n))});
        engine->CreateTable("SCOTT", TableDef{"CURSOR_SINK", {{"N", OraType::Number, 9, 0}}});
    }
    void TearDown() override {
        components.clear();
        OraSessionTest::TearDown();
    }

public:
    TOraSession* UserSession(Mode M) {
        TOraSession* s = NewSession();
        s->Options()->SetDisconnectedMode(M != Mode::Connected);
        s->SetPooling(M == Mode::Pooled);
        if (M == Mode::Connected) s->Connect();
        return s;
    }
    template <typename T>
    T* Make(TOraSession* On, const String& Text) {
        auto* component = new T(nullptr);
        components.emplace_back(component);
        component->SetSession(On);
        if constexpr (std::is_same_v<T, TOraSQL>)
            component->SetText(Text);
        else
            component->SQL()->SetText(Text);
        return component;
    }
protected:
    // The most cursors any server session of the stand-in held at once.
    int MostOpenCursors() const {
        int most = 0;
        for (const OraSessionRecord& r : listener->Sessions()) most = std::max(most, r.mostOpenCursors);
        return most;
    }
    // Each kind's rounds on a session of the mode, at a stand-in of its own.
    void RunEveryKind(Mode M);
    // Failures reported so far: a kind's rounds stop at its first.
    static int Failures() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    std::vector<std::unique_ptr<TComponent>> components;
};

struct Kind {
    const char* what;
    // Statements one round uses at once: one each, two for a block and the cursor it opens,
    // and for a query component the session's own statement that reads a table's key columns,
    // which the session keeps prepared.
    int inUse;
    // Prepared once: the statement holds its connection from round to round in every mode.
    bool prepared;
    // Makes the kind's components on the session and answers its round.
    std::function<std::function<void(int)>(OraStatementCursorsTest&, TOraSession*)> make;
};

// The block's :c as the REF CURSOR it opens.
void DeclareCursor(TOraParams* Params) {
    TOraParam* c = Params->ParamByName(u"c");
    c->SetParamType(ptOutput);
    c->SetDataType(ftCursor);
}

// The rows of CURSOR_ROWS as the table was filled: each ID, and its BODY's text when asked.
std::vector<String> ExpectedRows(bool WithBody) {
    std::vector<String> rows;
    for (Integer n = 1; n <= CursorRows; ++n) {
        const String id = Utf8ToString(std::to_string(n));
        rows.push_back(WithBody ? id + u" body " + id : id);
    }
    return rows;
}

// A query opened, read to its end and closed each round; prepared once when asked.
std::function<void(int)> QueryRounds(TOraQuery* Q, bool Prepared, bool WithBody) {
    if (Prepared) Q->Prepare();
    return [Q, WithBody](int Round) {
        Q->Open();
        std::vector<String> rows;
        TField* body = WithBody ? Q->FieldByName(u"BODY") : nullptr;
        for (Q->First(); !Q->Eof(); Q->Next())
            rows.push_back(Q->FieldByName(u"ID")->AsString() + (body ? u" " + body->AsString() : String()));
        ASSERT_EQ(rows, ExpectedRows(WithBody)) << Round;
        Q->Close();
    };
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"query", 2, false,
         [](OraStatementCursorsTest& t, TOraSession* s) {
             return QueryRounds(t.Make<TOraQuery>(s, u"SELECT ID FROM CURSOR_ROWS ORDER BY ID"), false, false);
         }},
        {"prepared query", 2, true,
         [](OraStatementCursorsTest& t, TOraSession* s) {
             return QueryRounds(t.Make<TOraQuery>(s, u"SELECT ID FROM CURSOR_ROWS ORDER BY ID"), true, false);
         }},
        {"query of a CLOB read through its field", 2, false,
         [](OraStatementCursorsTest& t, TOraSession* s) {
             return QueryRounds(t.Make<TOraQuery>(s, u"SELECT ID, BODY FROM CURSOR_ROWS ORDER BY ID"), false, true);
         }},
        {"prepared query of a CLOB read through its field", 2, true,
         [](OraStatementCursorsTest& t, TOraSession* s) {
             return QueryRounds(t.Make<TOraQuery>(s, u"SELECT ID, BODY FROM CURSOR_ROWS ORDER BY ID"), true, true);
         }},
        {"query over a block that opens a REF CURSOR", 3, false,
         [](OraStatementCursorsTest& t, TOraSession* s) {
             TOraQuery* q = t.Make<TOraQuery>(s, RefCursorBlock);
             DeclareCursor(q->Params());
             return QueryRounds(q, false, false);
         }},
        {"prepared query over a block that opens a REF CURSOR", 3, true,
         [](OraStatementCursorsTest& t, TOraSession* s) {
             TOraQuery* q = t.Make<TOraQuery>(s, RefCursorBlock);
             DeclareCursor(q->Params());
             return QueryRounds(q, true, false);
         }},
        {"statement component running a block that opens a REF CURSOR", 2, false,
         [](OraStatementCursorsTest& t, TOraSession* s) -> std::function<void(int)> {
             TOraSQL* sql = t.Make<TOraSQL>(s, RefCursorBlock);
             DeclareCursor(sql->Params());
             return [sql](int) { sql->Execute(); };
         }},
        {"prepared statement component running a block that opens a REF CURSOR", 2, true,
         [](OraStatementCursorsTest& t, TOraSession* s) -> std::function<void(int)> {
             TOraSQL* sql = t.Make<TOraSQL>(s, RefCursorBlock);
             DeclareCursor(sql->Params());
             sql->Prepare();
             return [sql](int) { sql->Execute(); };
         }},
        {"block with in and out parameters", 1, false,
         [](OraStatementCursorsTest& t, TOraSession* s) -> std::function<void(int)> {
             TOraSQL* sql = t.Make<TOraSQL>(s, u"begin :r := :n * 2; end;");
             sql->ParamByName(u"r")->SetParamType(ptOutput);
             sql->ParamByName(u"r")->SetDataType(ftInteger);
             return [sql](int Round) {
                 sql->ParamByName(u"n")->SetAsInteger(Round);
                 sql->Execute();
                 ASSERT_EQ(sql->ParamByName(u"r")->AsInteger(), 2 * Round);
             };
         }},
        {"prepared block with in and out parameters", 1, true,
         [](OraStatementCursorsTest& t, TOraSession* s) -> std::function<void(int)> {
             TOraSQL* sql = t.Make<TOraSQL>(s, u"begin :r := :n * 2; end;");
             sql->ParamByName(u"r")->SetParamType(ptOutput);
             sql->ParamByName(u"r")->SetDataType(ftInteger);
             sql->ParamByName(u"n")->SetDataType(ftInteger);
             sql->Prepare();
             return [sql](int Round) {
                 sql->ParamByName(u"n")->SetAsInteger(Round);
                 sql->Execute();
                 ASSERT_EQ(sql->ParamByName(u"r")->AsInteger(), 2 * Round);
             };
         }},
        {"array insert", 1, false,
         [](OraStatementCursorsTest& t, TOraSession* s) -> std::function<void(int)> {
             TOraSQL* sql = t.Make<TOraSQL>(s, u"INSERT INTO CURSOR_SINK (N) VALUES (:N)");
             sql->SetArrayLength(3);
             return [sql](int Round) {
                 for (Integer i = 1; i <= 3; ++i) sql->ParamByName(u"N")->SetItemValue(i, Round * 10 + i);
                 sql->Execute(3);
                 ASSERT_EQ(sql->RowsProcessed(), 3) << Round;
             };
         }},
        {"prepared array insert", 1, true,
         [](OraStatementCursorsTest& t, TOraSession* s) -> std::function<void(int)> {
             TOraSQL* sql = t.Make<TOraSQL>(s, u"INSERT INTO CURSOR_SINK (N) VALUES (:N)");
             sql->ParamByName(u"N")->SetDataType(ftInteger);
             sql->SetArrayLength(3);
             sql->Prepare();
             return [sql](int Round) {
                 for (Integer i = 1; i <= 3; ++i) sql->ParamByName(u"N")->SetItemValue(i, Round * 10 + i);
                 sql->Execute(3);
                 ASSERT_EQ(sql->RowsProcessed(), 3) << Round;
             };
         }},
    };
    return kinds;
}

void OraStatementCursorsTest::RunEveryKind(Mode M) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(std::string(ModeName(M)) + ", " + kind.what);
        listener.reset();
        OraServerOptions options;
        options.maxOpenCursors = ServerCursorLimit;
        StartListener(options);
        TOraConnectionPoolManager::Clear();
        TOraSession* s = UserSession(M);
        std::function<void(int)> round = kind.make(*this, s);
        // A statement not prepared in disconnected mode logs on and off each round: nothing of
        // one round's server session reaches the next, whose rounds check the same again.
        const int rounds = M == Mode::Disconnected && !kind.prepared ? Rounds / 10 : Rounds;
        const int failures = Failures();
        int done = 0;
        int mostEarly = 0;
        try {
            for (; done < rounds && Failures() == failures; ++done) {
                round(done);
                if (done == EarlyRounds - 1) mostEarly = MostOpenCursors();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << done << ": " << e.what();
        }
        EXPECT_EQ(done, rounds);
        // Once every statement has run its course, rounds add no cursor, however many follow.
        EXPECT_EQ(MostOpenCursors(), mostEarly);
        EXPECT_LE(MostOpenCursors(), kind.inUse + 1);
        components.clear();
        sessions.clear();
    }
}

TEST_F(OraStatementCursorsTest, EveryKindExecutedAgainInAConnectedSession) { RunEveryKind(Mode::Connected); }

TEST_F(OraStatementCursorsTest, EveryKindExecutedAgainInAPooledSession) { RunEveryKind(Mode::Pooled); }

TEST_F(OraStatementCursorsTest, EveryKindExecutedAgainInADisconnectedSession) { RunEveryKind(Mode::Disconnected); }

}  // namespace
