// The record cache orders Oracle values as the server does: DATE, TIMESTAMP, NUMBER and
// interval columns fetched from the stand-in, sorted with IndexFieldNames, located and
// filtered, against the order of the server's own ORDER BY.
#include "OraQuerySupport.h"

#include <algorithm>
#include <set>

namespace {

class OraCacheOrderTest : public OraQueryTest {
protected:
    static void SetUpTestSuite() {
        OraQueryTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"ORDERED",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"D", OraType::Date},
                                               {"T", OraType::Timestamp, 0, 6},
                                               {"N", OraType::Number},
                                               {"DS", OraType::IntervalDS, 2, 6},
                                               {"YM", OraType::IntervalYM, 2}}});
        // Values whose bytes, read as a double or as text, order otherwise than the values:
        // years across centuries, months and hours, negative and positive numbers and spans.
        const struct Row {
            int year, month, day, hour, minute, second;
            Integer millis;
            const char* number;
            Int64 spanSeconds;
            Int64 spanMonths;
        } rows[] = {
            {2024, 2, 29, 12, 0, 0, 500, "-5", -86400, -13},
            {1999, 12, 31, 23, 59, 59, 1, "0.5", 7200, 1},
            {2000, 1, 1, 0, 0, 0, 999, "3", 86400, 24},
            {1850, 6, 15, 8, 30, 0, 0, "1000000", -1, -1},
            {2024, 2, 29, 11, 59, 59, 250, "-1000000.25", 90061, 0},
            {2100, 11, 2, 1, 0, 0, 125, "9999999.999999", -90061, 120},
            {1999, 1, 31, 23, 0, 0, 750, "-0.75", 59, 11},
        };
        OraTableWriter w(*engine, "SCOTT", "ORDERED");
        Integer id = 0;
        for (const Row& r : rows) {
            const OraDate date = OraDate::FromParts(r.year, r.month, r.day, r.hour, r.minute, r.second);
            OraTemporal stamp;
            stamp.kind = OraType::Timestamp;
            stamp.seconds = date.EpochSeconds();
            stamp.nanos = r.millis * 1000000;
            OraTemporal ds;
            ds.kind = OraType::IntervalDS;
            ds.seconds = r.spanSeconds;
            OraTemporal ym;
            ym.kind = OraType::IntervalYM;
            ym.seconds = r.spanMonths;
            w.Append({OraValue::Integer(++id), OraValue::Date(date), OraValue::Temporal(stamp),
                      OraValue::Number(OraNumber::Parse(r.number)), OraValue::Temporal(ds), OraValue::Temporal(ym)});
        }
    }
    static void TearDownTestSuite() {
        engine->DropTable("SCOTT", "ORDERED");
        OraQueryTest::TearDownTestSuite();
    }

    // The ids in the server's order of the column.
    std::vector<Integer> ServerOrder(const String& column) {
        TOraQuery* q = Query(u"SELECT ID FROM ORDERED ORDER BY " + column + u", ID");
        q->Open();
        return IdsWalkedForwards(q);
    }
};

}  // namespace

TEST_F(OraCacheOrderTest, OracleKindsSortLocateAndFilterInTheServersOrder) {
    session->Options()->SetEnableNumbers(true);
    const struct Case {
        const char16_t* column;
        Word dataType;
    } cases[] = {
        {u"D", dcDateTime},
        {u"T", dcOraTimeStamp},
        {u"N", dcOraNumber},
        {u"DS", dcOraIntervalDS},
        {u"YM", dcOraIntervalYM},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(StringToUtf8(k.column));
        const std::vector<Integer> expected = ServerOrder(k.column);
        ASSERT_EQ(expected.size(), 7u);
        TOraQuery* q = Query(u"SELECT * FROM ORDERED");
        q->Open();
        ASSERT_EQ(q->GetFieldDesc(q->FieldByName(k.column))->DataType(), k.dataType);

        // Sort, both ways.
        q->SetIndexFieldNames(k.column);
        EXPECT_EQ(IdsWalkedForwards(q), expected);
        q->SetIndexFieldNames(String(k.column) + u" DESC");
        EXPECT_EQ(IdsWalkedForwards(q), std::vector<Integer>(expected.rbegin(), expected.rend()));
        q->SetIndexFieldNames(u"");

        // Locate: every row's own value finds that row, whatever the order the cache is in. A
        // timestamp goes as its text: a date variant holds no more than milliseconds.
        std::vector<std::pair<Integer, Variant>> values;
        for (q->First(); !q->Eof(); q->Next()) {
            TField* field = q->FieldByName(k.column);
            values.emplace_back(q->FieldByName(u"ID")->AsInteger(),
                                k.dataType == dcOraTimeStamp ? Variant(field->AsString()) : field->AsVariant());
        }
        for (const String& index : {String(), String(k.column)}) {
            q->SetIndexFieldNames(index);
            for (const auto& [id, value] : values) {
                SCOPED_TRACE(id);
                q->First();
                ASSERT_TRUE(q->Locate(k.column, value, {}));
                EXPECT_EQ(q->FieldByName(u"ID")->AsInteger(), id);
            }
        }
        q->SetIndexFieldNames(u"");

        // Filter: the rows after the middle one in the server's order are those greater than it.
        const Integer middle = expected[3];
        ASSERT_TRUE(q->Locate(u"ID", Variant(middle), {}));
        String constant = q->FieldByName(k.column)->AsString();
        if (k.dataType == dcDateTime)
            constant = FormatDateTime(u"yyyy-mm-dd hh:nn:ss", q->FieldByName(k.column)->AsDateTime());
        q->SetFilter(String(k.column) + u" > '" + constant + u"'");
        q->SetFiltered(true);
        std::vector<Integer> after(expected.begin() + 4, expected.end());
        std::vector<Integer> filtered = IdsWalkedForwards(q);
        std::sort(after.begin(), after.end());
        std::sort(filtered.begin(), filtered.end());
        EXPECT_EQ(filtered, after) << StringToUtf8(constant);
        q->SetFilter(String(k.column) + u" = '" + constant + u"'");
        EXPECT_EQ(IdsWalkedForwards(q), std::vector<Integer>{middle}) << StringToUtf8(constant);
        q->SetFiltered(false);
        q->Close();
    }
}

// A BLOB column has no variant form: its value reads as unassigned, a null one as null.
TEST_F(OraCacheOrderTest, BlobFieldReadsAsUnassigned) {
    session->ExecSQL(u"CREATE TABLE WITH_BLOB (ID NUMBER(4), B BLOB)");
    auto drop = Finally([&] { session->ExecSQL(u"DROP TABLE WITH_BLOB"); });
    session->ExecSQL(u"INSERT INTO WITH_BLOB (ID, B) VALUES (1, HEXTORAW('CAFE'))");
    session->ExecSQL(u"INSERT INTO WITH_BLOB (ID, B) VALUES (2, NULL)");
    TOraQuery* q = Query(u"SELECT ID, B FROM WITH_BLOB ORDER BY ID");
    q->Open();
    auto* rs = dynamic_cast<TOCIRecordSet*>(q->Data());
    ASSERT_NE(rs, nullptr);
    const Word b = rs->FieldByName(u"B")->FieldNo();
    void* buf = nullptr;
    rs->AllocRecBuf(buf);
    auto release = Finally([&] { rs->FreeRecBuf(buf); });
    std::vector<std::pair<bool, bool>> read;  // null, unassigned
    rs->SetToBegin();
    for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) {
        Variant v = Variant(Integer(-1));
        rs->GetFieldAsVariant(b, buf, v);
        read.emplace_back(VarIsNull(v), VarIsEmpty(v));
    }
    const std::vector<std::pair<bool, bool>> expected = {{false, true}, {true, false}};
    EXPECT_EQ(read, expected);
}
