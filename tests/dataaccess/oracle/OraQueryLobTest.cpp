// LOB and time-stamp columns through the query component in direct mode at the stand-in: read
// through their fields and value objects; time stamps written through generated statements
// and read back by another session.
#include "OraQuerySupport.h"

#include "dataaccess/oracle/OraFields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

namespace {

class OraQueryLobTest : public OraQueryTest {
protected:
    void SetUp() override {
        engine->CreateTable("SCOTT", TableDef{"DOCS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"BODY", OraType::Clob},
                                               {"PIC", OraType::Blob},
                                               {"STAMP", OraType::Timestamp, 0, 6}},
                                              {{"DOCS_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "DOCS");
        OraTemporal stamp;
        stamp.seconds = 1709634030;  // 2024-03-05 10:20:30
        stamp.nanos = 123456000;
        w.Append({OraValue::Integer(1), OraValue::Lob(OraType::Clob, "hello"), OraValue::Lob(OraType::Blob, std::string("\x01\x02\x03", 3)),
                  OraValue::Temporal(stamp)});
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

}  // namespace
