// LOB and time-stamp columns through the query component in direct mode at the stand-in: read
// through their fields and value objects; time stamps written through generated statements
// and read back by another session.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraFields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Streams.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

class OraQueryLobTest : public OraQueryTest {
protected:
    void SetUp() override {
        engine->CreateTable("SCOTT", TableDef{"DOCS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"BODY", OraType::Clob},
                                               {"PIC", OraType::Blob},
                                               {"STAMP", OraType::Timestamp, 0, 6},
                                               {"NOTE", OraType::NClob}},
                                              {{"DOCS_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "DOCS");
        OraTemporal stamp;
        stamp.seconds = 1709634030;  // 2024-03-05 10:20:30
        stamp.nanos = 123456000;
        w.Append({OraValue::Integer(1), OraValue::Lob(OraType::Clob, "hello"), OraValue::Lob(OraType::Blob, std::string("\x01\x02\x03", 3)),
                  OraValue::Temporal(stamp), OraValue::Lob(OraType::NClob, "n")});
        OraQueryTest::SetUp();
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "DOCS");
    }
    // The stamps another session reads, as text.
    std::vector<String> DocsSeenBy(TOraSession* other) {
        return QueryTexts(other->OCIConnection(),
                          u"SELECT ID || ' ' || TO_CHAR(STAMP, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM DOCS ORDER BY ID");
    }
};

TEST_F(OraQueryLobTest, LobAndTimeStampColumnsReadThroughTheirFieldsAndObjects) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DOCS T");
    q->Open();
    EXPECT_EQ(q->FieldByName(u"BODY")->DataType(), ftOraClob);
    EXPECT_EQ(q->FieldByName(u"PIC")->DataType(), ftOraBlob);
    EXPECT_EQ(q->FieldByName(u"BODY")->AsString(), u"hello");
    EXPECT_EQ(q->FieldByName(u"PIC")->AsString().size(), 3u);
    TOraLob* body = q->GetLob(u"BODY");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Size(), 5u);
    auto* stamp = dynamic_cast<TOraTimeStampField*>(q->FieldByName(u"STAMP"));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->DataType(), ftTimeStamp);
    Word year, month, day, hour, minute, second, millis;
    DecodeDateTime(stamp->AsDateTime(), year, month, day, hour, minute, second, millis);
    EXPECT_EQ((std::vector<Word>{year, month, day, hour, minute, second, millis}),
              (std::vector<Word>{2024, 3, 5, 10, 20, 30, 123}));
    ASSERT_NE(q->GetTimeStamp(u"STAMP"), nullptr);
    EXPECT_EQ(q->GetTimeStamp(u"STAMP"), stamp->AsTimeStamp());
}

// Time stamps go out as time stamps, with their fractions; another session reads them back.
// A LOB another session changed, read again with the record: the refreshed value is the
// record's own, so an edit given up afterwards keeps it.
TEST_F(OraQueryLobTest, ARefreshedLobStaysAfterAnEditGivenUp) {
    struct TCase {
        const char* Name;
        std::function<void(TOraQuery*)> Edit;
        bool DeferredLobRead = false;
    };
    const std::vector<TCase> cases = {
        {"nothing changed", [](TOraQuery*) {}},
        {"the LOB changed", [](TOraQuery* Q) { Q->FieldByName(u"BODY")->SetAsString(u"mine"); }},
        {"the LOB changed, LOBs read when used", [](TOraQuery* Q) { Q->FieldByName(u"BODY")->SetAsString(u"mine"); },
         true},
    };
    TOraSession* other = ConnectedSession();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        other->ExecSQL(u"UPDATE DOCS SET BODY = 'hello' WHERE ID = 1");
        other->Commit();
        TOraQuery* q = Query(u"SELECT T.ROWID, T.ID, T.BODY FROM DOCS T");
        q->Options()->SetDeferredLobRead(c.DeferredLobRead);
        q->Open();
        ASSERT_EQ(q->FieldByName(u"BODY")->AsString(), u"hello");
        other->ExecSQL(u"UPDATE DOCS SET BODY = 'refreshed' WHERE ID = 1");
        other->Commit();
        q->RefreshRecord();
        EXPECT_EQ(q->FieldByName(u"BODY")->AsString(), u"refreshed");
        q->Edit();
        c.Edit(q);
        q->Cancel();
        EXPECT_EQ(q->FieldByName(u"BODY")->AsString(), u"refreshed");
        q->Close();
    }
}

// A record with a LOB column is locked, refreshed before the edit and refreshed after the
// update as its settings ask: the LOB is not carried by a lock, a refresh inside the update
// writes the server's value into the record's own LOB, and an edit given up afterwards keeps
// the posted value.
TEST_F(OraQueryLobTest, LobColumnsThroughLocksAndRefreshesAroundAnEdit) {
    struct TCase {
        const char* Name;
        TLockMode Lock;
        TRefreshOptions Refresh;
    };
    const TCase cases[] = {
        {"locked", lmPessimistic, {}},
        {"locked and refreshed before the edit", lmPessimistic, {roBeforeEdit}},
        {"refreshed after the update", lmNone, {roAfterUpdate}},
        {"locked, refreshed before the edit and after the update", lmPessimistic, {roBeforeEdit, roAfterUpdate}},
    };
    TOraSession* other = ConnectedSession();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOraQuery* q = Query(u"SELECT T.ROWID, T.ID, T.BODY FROM DOCS T");
        q->SetLockMode(c.Lock);
        q->SetRefreshOptions(c.Refresh);
        q->Open();
        q->Edit();
        q->FieldByName(u"BODY")->SetAsString(u"posted");
        q->Post();
        session->Commit();
        EXPECT_EQ(q->FieldByName(u"BODY")->AsString(), u"posted");
        EXPECT_EQ(QueryTexts(other->OCIConnection(), u"SELECT BODY FROM DOCS WHERE ID = 1"),
                  std::vector<String>{u"posted"});
        q->Edit();
        q->FieldByName(u"BODY")->SetAsString(u"given up");
        q->Cancel();
        EXPECT_EQ(q->FieldByName(u"BODY")->AsString(), u"posted");
        q->Close();
        session->Rollback();
        other->ExecSQL(u"UPDATE DOCS SET BODY = 'hello' WHERE ID = 1");
        other->Commit();
    }
}

TEST_F(OraQueryLobTest, TimeStampColumnsWrittenThroughGeneratedStatements) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DOCS T");
    q->Open();
    q->Edit();
    q->FieldByName(u"STAMP")->SetAsDateTime(EncodeDateTime(2025, 12, 31, 23, 59, 58, 250));
    q->Post();
    EXPECT_EQ(LastSent("UPDATE"), "UPDATE DOCS\nSET\n  STAMP = :STAMP\nWHERE\n  ROWID = :Old_ROWID");

    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(2);
    q->FieldByName(u"STAMP")->SetAsDateTime(EncodeDateTime(2000, 1, 2, 3, 4, 5, 6));
    q->Post();
    session->Commit();

    TOraSession* other = ConnectedSession();
    EXPECT_EQ(DocsSeenBy(other), (std::vector<String>{u"1 2025-12-31 23:59:58.250", u"2 2000-01-02 03:04:05.006"}));
}

// --- LOB columns written through the generated statements --------------------------------------------

// The three LOB columns of one DOCS row as another session reads them; nullopt for a null.
struct DocsLobs {
    std::optional<std::string> pic;
    std::optional<String> body;
    std::optional<String> note;
    bool operator==(const DocsLobs&) const = default;
};

void PrintTo(const DocsLobs& lobs, std::ostream* os) {
    auto show = [os](const char* name, const auto& value) {
        *os << name << "=";
        if (!value) *os << "null ";
        else *os << ::testing::PrintToString(*value).substr(0, 60) << " (" << value->size() << ") ";
    };
    show("PIC", lobs.pic);
    show("BODY", lobs.body);
    show("NOTE", lobs.note);
}

// Bytes no text conversion survives unchanged: zeros, high bytes, more than one piece.
std::string LobTestBytes(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t k = 0; k < size; ++k) s[k] = char((k * 37 + 11) % 256);
    return s;
}

class OraQueryLobWriteTest : public OraQueryLobTest {
protected:
    DocsLobs LobsSeenBy(TOraSession* other, Integer id) {
        TOraQuery* q = Query(u"SELECT PIC, BODY, NOTE FROM DOCS WHERE ID = " + IntToStr(id), other);
        q->Open();
        DocsLobs seen;
        EXPECT_FALSE(q->Eof()) << "row " << id << " missing";
        if (q->Eof()) return seen;
        if (!q->FieldByName(u"PIC")->IsNull()) {
            TOraLob* pic = q->GetLob(u"PIC");
            std::string bytes(pic->Size(), '\0');
            pic->Read(0, Cardinal(bytes.size()), bytes.data());
            seen.pic = bytes;
        }
        if (!q->FieldByName(u"BODY")->IsNull()) seen.body = q->FieldByName(u"BODY")->AsString();
        if (!q->FieldByName(u"NOTE")->IsNull()) seen.note = q->FieldByName(u"NOTE")->AsString();
        return seen;
    }
    static void SetLobs(TOraQuery* q, const DocsLobs& lobs) {
        auto put = [&](const Char* name, const auto& value, auto assign) {
            TField* field = q->FieldByName(name);
            if (value) assign(field, *value);
            else field->Clear();
        };
        put(u"PIC", lobs.pic, [](TField* f, const std::string& v) { f->SetAsBytes(TBytes(v.begin(), v.end())); });
        put(u"BODY", lobs.body, [](TField* f, const String& v) { f->SetAsString(v); });
        put(u"NOTE", lobs.note, [](TField* f, const String& v) { f->SetAsString(v); });
    }
};

// Inserted and updated values come back exact to another session, whatever their size, both
// through returned locators and through temporary LOBs; an empty value is a null field to the
// dataset, so it reaches the server as a null.
TEST_F(OraQueryLobWriteTest, LobColumnsInsertedAndUpdatedReadBackExactly) {
    const String longText = String(3000, u'x') + u"\u00e9nd";
    const DocsLobs nulls{std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        const char* what;
        DocsLobs written;
        DocsLobs read;
    };
    const DocsLobs onePiece{std::string("\x00\x01\xff", 3), u"caf\u00e9", u"\u00f1and\u00fa"};
    const DocsLobs manyPieces{LobTestBytes(70000), longText, longText};
    const Case cases[] = {
        {"values of one piece", onePiece, onePiece},
        {"values of many pieces", manyPieces, manyPieces},
        {"empty values", {std::string(), String(), String()}, nulls},
        {"nulls", nulls, nulls},
    };
    Integer id = 10;
    for (const bool temporaryLobUpdate : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(temporaryLobUpdate ? "temporary LOBs" : "returned locators");
        TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DOCS T");
        q->Options()->SetTemporaryLobUpdate(temporaryLobUpdate);
        q->Open();
        q->Append();
        q->FieldByName(u"ID")->SetAsInteger(++id);
        SetLobs(q, c.written);
        q->Post();
        ASSERT_TRUE(q->Locate(u"ID", 1, TLocateOptions{}));
        q->Edit();
        SetLobs(q, c.written);
        q->Post();
        session->Commit();
        TOraSession* other = ConnectedSession();
        EXPECT_EQ(LobsSeenBy(other, id), c.read) << "inserted";
        EXPECT_EQ(LobsSeenBy(other, 1), c.read) << "updated";
    }
}

// Empty LOBs on the server stay empty while another column changes, and take a value written
// into them later; the dataset reads them as empty, not null.
TEST_F(OraQueryLobWriteTest, EmptyServerLobsKeptAndFilled) {
    {
        OraTableWriter w(*engine, "SCOTT", "DOCS");
        w.Append({OraValue::Integer(2), OraValue::Lob(OraType::Clob, ""), OraValue::Lob(OraType::Blob, ""),
                  OraValue::Null(), OraValue::Lob(OraType::NClob, "")});
    }
    const DocsLobs empty{std::string(), String(), String()};
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DOCS T WHERE ID = 2");
    q->Open();
    EXPECT_FALSE(q->FieldByName(u"PIC")->IsNull());
    q->Edit();
    q->FieldByName(u"STAMP")->SetAsDateTime(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
    q->Post();
    session->Commit();
    EXPECT_EQ(LobsSeenBy(ConnectedSession(), 2), empty);

    const DocsLobs filled{std::string("\x00z", 2), u"b", u"\u00f1"};
    q->Edit();
    SetLobs(q, filled);
    q->Post();
    session->Commit();
    EXPECT_EQ(LobsSeenBy(ConnectedSession(), 2), filled);
}

// The insert names each LOB column with an empty value and takes its locator back; with
// temporary LOBs it binds them as values. Another session reads what either wrote.
TEST_F(OraQueryLobWriteTest, InsertWritesThroughTheReturnedLocators) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DOCS T");
    q->Open();
    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(2);
    SetLobs(q, {std::string("ab"), String(u"c"), String(u"d")});
    q->Post();
    // The direct client sends a statement with RETURNING inside a block of its own.
    EXPECT_EQ(LastSent("begin INSERT"), "begin INSERT INTO DOCS\n  (ID, BODY, PIC, NOTE)\nVALUES\n"
                                        "  (:ID, EMPTY_CLOB(), EMPTY_BLOB(), EMPTY_CLOB())\nRETURNING\n"
                                        "  BODY, PIC, NOTE\nINTO\n  :BODY, :PIC, :NOTE; end;");

    // With temporary LOBs the values are plain parameters.
    q->Close();
    q->Options()->SetTemporaryLobUpdate(true);
    q->Open();
    q->Append();
    q->FieldByName(u"ID")->SetAsInteger(3);
    SetLobs(q, {std::string("ab"), String(u"c"), String(u"d")});
    q->Post();
    EXPECT_EQ(LastSent("INSERT"), "INSERT INTO DOCS\n  (ID, BODY, PIC, NOTE)\nVALUES\n  (:ID, :BODY, :PIC, :NOTE)");
    session->Commit();
    TOraSession* other = ConnectedSession();
    const DocsLobs written{std::string("ab"), String(u"c"), String(u"d")};
    EXPECT_EQ(LobsSeenBy(other, 2), written);
    EXPECT_EQ(LobsSeenBy(other, 3), written);
}

}  // namespace
