// Time stamps, intervals and numbers read again with the record at the stand-in (a refresh, a
// quick refresh, values returned by an update): the record takes the value objects fetched, so
// it holds what the server has to the last digit, fraction and zone, before and after an edit
// given up, and a failed apply leaves a cached record as it was.
#include "OraQuerySupport.h"

#include "platform/rtl/Strings.h"

#include <functional>
#include <string>
#include <vector>

namespace {

String StampText(TOraTimeStamp* Stamp, bool WithZone) {
    if (!Stamp || Stamp->IsNull()) return u"null";
    SmallInt year = 0;
    Byte month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Cardinal fraction = 0;
    Stamp->GetDate(year, month, day);
    Stamp->GetTime(hour, minute, second, fraction);
    String text = Format(u"%d-%d-%d %d:%d:%d.%d", {Integer(year), Integer(month), Integer(day), Integer(hour),
                                                   Integer(minute), Integer(second), Integer(fraction)});
    if (WithZone) {
        ShortInt zoneHour = 0, zoneMinute = 0;
        Stamp->GetTimeZoneOffset(zoneHour, zoneMinute);
        text += Format(u" %d:%d", {Integer(zoneHour), Integer(zoneMinute)});
    }
    return text;
}

String SpanText(TOraInterval* Span) {
    if (!Span || Span->IsNull()) return u"null";
    Integer day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    Span->GetDaySecond(day, hour, minute, second, fraction);
    return Format(u"%d %d:%d:%d.%d", {day, hour, minute, second, fraction});
}

// The value columns a query has, spelt out part by part: every fraction digit and the zone.
String Seen(TOraQuery* Q) {
    String seen;
    if (Q->FindField(u"TS")) seen += u"TS=" + StampText(Q->GetTimeStamp(u"TS"), false) + u" ";
    if (Q->FindField(u"TZ")) seen += u"TZ=" + StampText(Q->GetTimeStamp(u"TZ"), true) + u" ";
    if (Q->FindField(u"DS")) seen += u"DS=" + SpanText(Q->GetInterval(u"DS")) + u" ";
    if (Q->FindField(u"N")) seen += u"N=" + Q->FieldByName(u"N")->AsString() + u" ";
    if (Q->FindField(u"NOTE")) seen += u"NOTE=" + Q->FieldByName(u"NOTE")->AsString();
    return seen;
}

class OraRefreshValuesTest : public OraQueryTest {
protected:
    void SetUp() override {
        engine->CreateTable("SCOTT", TableDef{"STAMPS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"NAME", OraType::Varchar2, 20},
                                               {"TS", OraType::Timestamp, 0, 9},
                                               {"TZ", OraType::TimestampTz, 0, 9},
                                               {"DS", OraType::IntervalDS, 2, 9},
                                               {"N", OraType::Number},
                                               {"NOTE", OraType::Clob}},
                                              {{"STAMPS_PK", 'P', {"ID"}}}});
        OraTableWriter w(*engine, "SCOTT", "STAMPS");
        w.Append(Row(1, 0));
        OraQueryTest::SetUp();
        session->Options()->SetEnableNumbers(true);
    }
    void TearDown() override {
        OraQueryTest::TearDown();
        engine->DropTable("SCOTT", "STAMPS");
    }
    // Row 1 with the values of one version: fractions down to the nanosecond, a zone that is
    // not whole hours, a number with more digits than a double keeps.
    static std::vector<OraValue> Row(Integer Version, Integer Shift, Integer Id = 1) {
        OraTemporal stamp;
        stamp.kind = OraType::Timestamp;
        stamp.seconds = 1709634030 + Shift;  // 2024-03-05 10:20:30
        stamp.nanos = 123456789 - Shift;
        OraTemporal zoned = stamp;
        zoned.kind = OraType::TimestampTz;
        zoned.nanos = 987654321 - Shift;
        zoned.zone = 330 + Shift;
        OraTemporal span;
        span.kind = OraType::IntervalDS;
        span.seconds = 90061 + Shift;
        span.nanos = 555555555 - Shift;
        const std::string digits = "12345678901234567890.12345678" + std::to_string(Version);
        return {OraValue::Integer(Id), OraValue::String(std::to_string(Version)), OraValue::Temporal(stamp),
                OraValue::Temporal(zoned), OraValue::Temporal(span), OraValue::Number(OraNumber::Parse(digits)),
                OraValue::Lob(OraType::Clob, "note " + std::to_string(Version))};
    }
    // Another user writes row Id (stored as the Id-th row) as Version with the values shifted.
    void ServerWrites(Integer Version, Integer Shift, Integer Id = 1) {
        const TableInfo* table = engine->FindTable("SCOTT", "STAMPS");
        engine->UpdateRow(*table, Id, engine->ConvertRow(*table, Row(Version, Shift, Id), true));
    }
    // What a new query of another session reads.
    String ServerValues(const String& Columns = u"T.*") {
        TOraQuery* q = Query(u"SELECT T.ROWID, " + Columns + u" FROM STAMPS T", other);
        q->Open();
        String seen = Seen(q);
        q->Close();
        return seen;
    }

    TOraSession* other = nullptr;
};

TEST_F(OraRefreshValuesTest, ARefreshedRecordHoldsTheServersValuesWhole) {
    other = ConnectedSession();
    other->Options()->SetEnableNumbers(true);
    struct TCase {
        const char* Name;
        // Write stands for another user writing row 1.
        std::function<void(const std::function<void(Integer, Integer)>& Write, TOraQuery*)> Refresh;
    };
    const std::vector<TCase> cases = {
        {"refreshed while browsing", [](const auto& Write, TOraQuery* Q) {
             Write(2, 7);
             Q->RefreshRecord();
         }},
        {"refreshed after the update", [](const auto& Write, TOraQuery* Q) {
             Q->SetRefreshOptions(TRefreshOptions{roAfterUpdate});
             Q->Edit();
             Q->FieldByName(u"NAME")->SetAsString(u"3");
             Write(3, 11);
             Q->Post();
         }},
        {"refreshed with the changed records", [](const auto& Write, TOraQuery* Q) {
             Write(8, 23);
             Q->RefreshChangedRecords();
         }},
        {"returned by the update", [](const auto& Write, TOraQuery* Q) {
             Q->SetDMLRefresh(true);
             Q->Edit();
             Q->FieldByName(u"NAME")->SetAsString(u"6");
             Write(6, 19);
             Q->Post();
         }},
        {"refreshed before the edit", [](const auto& Write, TOraQuery* Q) {
             Q->SetRefreshOptions(TRefreshOptions{roBeforeEdit});
             Write(4, 13);
             Q->Edit();
             Q->Cancel();
         }},
    };
    for (const char16_t* column : {u"TS", u"TZ", u"DS", u"N"})
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(StringToUtf8(column));
        const String columns = u"T.ID, T.NAME, T." + String(column);
        ServerWrites(1, 0);
        TOraQuery* q = Query(u"SELECT T.ROWID, " + columns + u" FROM STAMPS T");
        q->Open();
        const String first = Seen(q);
        EXPECT_EQ(first, ServerValues(columns));
        EXPECT_NO_THROW(c.Refresh([this](Integer Version, Integer Shift) { ServerWrites(Version, Shift); }, q));
        if (q->State() != dsBrowse) q->Cancel();
        session->Commit();
        const String server = ServerValues(columns);
        EXPECT_NE(server, first);
        EXPECT_EQ(Seen(q), server);
        // An edit given up goes back to the refreshed values, and the stored record has them.
        q->Edit();
        q->Cancel();
        EXPECT_EQ(Seen(q), server);
        q->Close();
    }
}

// A user's update statement returns the time stamp into a parameter it keeps from one record
// to the next: each record holds the value the server returned for it.
TEST_F(OraRefreshValuesTest, ValuesReturnedIntoAUsersStatementStayWithTheirRecords) {
    other = ConnectedSession();
    {
        OraTableWriter w(*engine, "SCOTT", "STAMPS");
        w.Append(Row(1, 0, 2));
    }
    const String columns = u"T.ID, T.NAME, T.TS";
    TOraQuery* q = Query(u"SELECT T.ROWID, " + columns + u" FROM STAMPS T ORDER BY T.ID");
    q->SQLUpdate()->SetText(u"UPDATE STAMPS SET NAME = :NAME WHERE ID = :OLD_ID RETURNING TS INTO :TS");
    q->Options()->SetReturnParams(true);
    q->Open();
    ServerWrites(7, 3, 1);
    ServerWrites(7, 5, 2);
    std::vector<String> posted;
    for (q->First(); !q->Eof(); q->Next()) {
        q->Edit();
        q->FieldByName(u"NAME")->SetAsString(u"8");
        q->Post();
        posted.push_back(Seen(q));
    }
    session->Commit();
    std::vector<String> server;
    TOraQuery* read = Query(u"SELECT T.ROWID, " + columns + u" FROM STAMPS T ORDER BY T.ID", other);
    read->Open();
    for (; !read->Eof(); read->Next()) server.push_back(Seen(read));
    ASSERT_EQ(server.size(), 2u);
    EXPECT_NE(server[0], server[1]);
    EXPECT_EQ(posted, server);
    std::vector<String> held;
    for (q->First(); !q->Eof(); q->Next()) held.push_back(Seen(q));
    EXPECT_EQ(held, server);
}

// A cached change applied with a refresh after the update: applied, the record holds the
// server's values; failing after the refresh, it keeps its own and can be cancelled.
TEST_F(OraRefreshValuesTest, AFailedApplyLeavesTheCachedRecordItsOwnValues) {
    other = ConnectedSession();
    other->Options()->SetEnableNumbers(true);
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "applied");
        ServerWrites(1, 0);
        TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM STAMPS T");
        q->SetCachedUpdates(true);
        q->SetRefreshOptions(TRefreshOptions{roAfterUpdate});
        q->SetAfterUpdateExecute([fail](TDataSet*, TStatementTypes Types, TParams*) {
            if (fail && Types.Contains(stRefresh)) throw EDatabaseError(u"refresh refused");
        });
        q->Open();
        const String own = Seen(q);
        q->Edit();
        q->FieldByName(u"NAME")->SetAsString(u"5");
        q->Post();
        ServerWrites(5, 17);
        if (!fail) {
            q->ApplyUpdates();
            q->CommitUpdates();
            session->Commit();
            EXPECT_EQ(Seen(q), ServerValues());
        } else {
            EXPECT_THROW(q->ApplyUpdates(), EDatabaseError);
            session->Rollback();
            EXPECT_EQ(Seen(q), own);
            EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"5");
            q->CancelUpdates();
            EXPECT_EQ(Seen(q), own);
            EXPECT_EQ(q->FieldByName(u"NAME")->AsString(), u"1");
        }
        q->Close();
    }
}

}  // namespace
