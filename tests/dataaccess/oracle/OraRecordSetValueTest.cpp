// The Oracle record set's value objects against the stand-in in direct mode: LOB columns read
// with their rows or left for later, timestamps, intervals and numbers held as objects across
// several blocks, SQL timestamps converted into the record, and the objects' indicators kept
// equal to the record's.
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include "platform/rtl/SqlTimeStamp.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

// Row numbers run from 1 to this count and also serve as the ID column, so a test can work out
// what any row must hold from its number alone.
constexpr int ValueRows = 30;

// Row n's BLOB bytes: from a few bytes to more than one read piece; null every fifth row.
bool BlobNull(int n) { return n % 5 == 0; }
// Needs n of at least 1, since n = 0 would wrap the unsigned length. Row 1 has 100 bytes, row 2
// has 3100 and row 29, the last that isn't null, has 84100.
std::string BlobOf(int n) {
    std::string bytes(std::size_t(n) * 3000 - 2900, '\0');
    // The pattern repeats only after 256 bytes and starts at the row number, so a piece put at a
    // wrong offset or taken from another row generally shows up as a mismatch.
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = char((k * 7 + std::size_t(n)) % 256);
    return bytes;
}
// Row n's CLOB text: null every sixth row, empty after it.
bool ClobNull(int n) { return n % 6 == 0; }
// Rows 1, 7, 13, 19 and 25 give an empty text, which is stored as a LOB of no length and not as a
// null. Other rows repeat a short ASCII phrase until they reach n * 900 characters: row 2 stops at
// 1806, the first multiple of its 7-character phrase past 1800.
std::string ClobOf(int n) {
    if (n % 6 == 1) return "";
    std::string text;
    while (text.size() < std::size_t(n) * 900) text += "clob " + std::to_string(n) + ";";
    return text;
}
// One rule for all five columns TS, TZ, YM, DS and AMT: they are null together in rows 4, 8 and so
// on up to 28.
bool TemporalNull(int n) { return n % 4 == 0; }
// Row 1 gives "2021-03-11 05:11:07.100001". Days stay within 10 to 27, minutes within 11 to 40 and
// the fraction at six digits, so no part needs padding and the first 19 characters are the date
// and time without the fraction.
std::string TimeStampText(int n) { return "2021-03-" + std::to_string(10 + n % 18) + " 05:" + std::to_string(10 + n) + ":07." + std::to_string(100000 + n); }
// The remainder keeps months below 12, as a year-month interval requires: row 13 gives "+13-1".
std::string YearMonthText(int n) { return "+" + std::to_string(n) + "-" + std::to_string(n % 12); }
std::string DaySecondText(int n) { return "+" + std::to_string(n) + " 01:02:03.500000"; }
// The cents run from 11 to 18 and so never end in a zero, which lets the tests compare the
// number's text exactly. Row 1 gives "1234567890124.12".
std::string AmountText(int n) { return std::to_string(1234567890123LL + n) + "." + std::to_string(11 + n % 8); }

}  // namespace

class OraRecordSetValueTest : public OraDirectTest {
protected:
    // This hides the base class's function of the same name, so the base set-up has to be called
    // by hand, and before the first use of engine.
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"VALS",
                                              {{"ID", OraType::Number, 6, 0},
                                               {"B", OraType::Blob},
                                               {"C", OraType::Clob},
                                               {"TS", OraType::Timestamp, 0, 6},
                                               {"TZ", OraType::TimestampTz, 0, 3},
                                               {"YM", OraType::IntervalYM, 4, 0},
                                               {"DS", OraType::IntervalDS, 3, 6},
                                               {"AMT", OraType::Number, 20, 2}}});
        OraTableWriter w(*engine, "SCOTT", "VALS");
        for (int n = 1; n <= ValueRows; ++n) {
            const bool t = TemporalNull(n);
            // Null and empty LOBs are kept apart here: row 6 stores a null CLOB, row 7 a CLOB with
            // no characters.
            w.Append({OraValue::Integer(n), BlobNull(n) ? OraValue::Null() : OraValue::Lob(OraType::Blob, BlobOf(n)),
                      ClobNull(n) ? OraValue::Null() : OraValue::Lob(OraType::Clob, ClobOf(n)),
                      t ? OraValue::Null()
                        : OraValue::Temporal(ParseTimestamp(TimeStampText(n), "YYYY-MM-DD HH24:MI:SS.FF", OraType::Timestamp)),
                      t ? OraValue::Null()
                        : OraValue::Temporal(ParseTimestamp(TimeStampText(n) + " +02:30", "YYYY-MM-DD HH24:MI:SS.FF TZH:TZM",
                                                            OraType::TimestampTz)),
                      t ? OraValue::Null() : OraValue::Temporal(ParseInterval(YearMonthText(n), OraType::IntervalYM)),
                      t ? OraValue::Null() : OraValue::Temporal(ParseInterval(DaySecondText(n), OraType::IntervalDS)),
                      t ? OraValue::Null() : OraValue::Number(OraNumber::Parse(AmountText(n)))});
        }
    }

    // Opens the query and moves to the end, so that all 30 rows have been fetched before a test
    // looks at them; with 7 rows per fetch that takes several blocks. ID is always field 1, so the
    // columns passed in start at field 2.
    TRecordSetPtr OpenValues(TOCIConnection* c, const String& columns, Integer fetchRows = 7) {
        TRecordSetPtr rs(new TOCIRecordSet());
        rs->SetConnection(c);
        // The ordering is what lets ForEachRecord take its running count as the row number.
        rs->SetSQL(u"SELECT ID, " + columns + u" FROM VALS ORDER BY ID");
        rs->SetProp(prFetchRows, fetchRows);
        // Runs after the SQL and the fetch size are set but before Open, so a test can still
        // change how the rows will be fetched.
        configure(rs.get());
        rs->Open();
        rs->SetToEnd();
        EXPECT_EQ(rs->RecordCount(), ValueRows);
        return rs;
    }

    // Calls Visit with each row's record, in order.
    template <typename F>
    static void ForEachRecord(TOCIRecordSet* rs, F Visit) {
        void* buf = nullptr;
        // One buffer serves all rows, so object pointers taken from it belong to the current row
        // and must be read again in each call of Visit.
        rs->AllocRecBuf(buf);
        auto release = Finally([&] { rs->FreeRecBuf(buf); });
        rs->SetToBegin();
        int n = 0;
        // A record has to be requested before Eof is tested, because it is the attempt past the
        // last row that ends the loop.
        for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) Visit(++n, buf);
        EXPECT_EQ(n, ValueRows);
    }

    // Reads the object pointer that the record stores at the field's offset. Field numbers count
    // from 1 while Items counts from 0. Nothing checks T against the field's type, so the caller
    // must name a fitting class, and the object still belongs to the record.
    template <typename T>
    static T* ObjectOf(TOCIRecordSet* rs, Word fieldNo, void* buf) {
        T* object = nullptr;
        // Copying the bytes avoids assuming that the offset is aligned for a pointer.
        std::memcpy(&object, static_cast<Byte*>(buf) + rs->Fields().Items(fieldNo - 1)->Offset(), sizeof object);
        return object;
    }

    static std::string BlobBytes(TBlob* blob) {
        std::string bytes(blob->Size(), '\0');
        // An empty LOB is not read at all; the empty string is already the right answer.
        if (!bytes.empty()) blob->Read(0, Cardinal(bytes.size()), bytes.data());
        return bytes;
    }

    // Called by OpenValues on each new record set. It does nothing unless a test replaces it, and
    // as each test gets a fixture of its own, a replacement does not reach the next test.
    std::function<void(TOCIRecordSet*)> configure = [](TOCIRecordSet*) {};
};

// LOBs are read with their block through one shared piece unless the reading is deferred or
// the command does not cache LOBs; either way the contents come back whole when asked for.
TEST_F(OraRecordSetValueTest, LobColumnsComeWholeReadNowOrLater) {
    StartListener();
    TOCIConnection* c = Connected();
    struct Case {
        bool deferred;
        bool cacheLobs;
        bool readWithRows;
    };
    // Only the first case, not deferred and with caching on, expects the contents to arrive with
    // the rows; either setting alone is enough to postpone the reading.
    const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& k : cases) {
        configure = [&](TOCIRecordSet* rs) {
            rs->SetProp(prDeferredLobRead, k.deferred);
            rs->OraCommand()->SetProp(prCacheLobs, k.cacheLobs);
        };
        TRecordSetPtr rs = OpenValues(c, u"B, C");
        ASSERT_EQ(rs->Fields().Items(1)->DataType(), dcOraBlob);
        ASSERT_EQ(rs->Fields().Items(2)->DataType(), dcOraClob);
        // A failed ASSERT inside this lambda leaves only the call for that row; the remaining rows
        // are still visited.
        ForEachRecord(rs.get(), [&](int n, void* buf) {
            SCOPED_TRACE(testing::Message() << "row " << n << " deferred " << k.deferred << " cache " << k.cacheLobs);
            auto* blob = ObjectOf<TOraLob>(rs.get(), 2, buf);
            auto* clob = ObjectOf<TOraLob>(rs.get(), 3, buf);
            ASSERT_TRUE(blob && clob);
            EXPECT_EQ(rs->GetNull(2, buf), BlobNull(n));
            if (!BlobNull(n)) {
                // Checked before BlobBytes, because asking for the contents could itself change
                // whether a read is still needed.
                EXPECT_EQ(blob->NeedReadLob(), !k.readWithRows);
                EXPECT_EQ(BlobBytes(blob), BlobOf(n));
            }
            Variant text;
            rs->GetFieldAsVariant(3, buf, text);
            if (ClobNull(n)) {
                EXPECT_TRUE(VarIsNull(text));
            } else {
                // For rows such as 7 this is the check that an empty CLOB does not turn into a
                // null.
                EXPECT_FALSE(rs->GetNull(3, buf));
                EXPECT_EQ(text.AsString(), Utf8ToString(ClobOf(n)));
            }
        });
    }
}

// Timestamps, intervals and numbers arrive as objects across blocks, null where the server
// sent null, with the object's indicator equal to the record's.
TEST_F(OraRecordSetValueTest, TimeStampsIntervalsAndNumbersHoldTheServersValues) {
    StartListener();
    TOCIConnection* c = NewConnection();
    // Set before Connect, and so before any field is described; the AMT column is then expected as
    // dcOraNumber.
    c->SetProp(prEnableNumbers, true);
    c->Connect(String());
    TRecordSetPtr rs = OpenValues(c, u"TS, TZ, YM, DS, AMT");
    const Word expected[] = {dcOraTimeStamp, dcOraTimeStampTZ, dcOraIntervalYM, dcOraIntervalDS, dcOraNumber};
    // Items(0) is ID, hence the shift by one.
    for (Integer i = 0; i < 5; ++i) EXPECT_EQ(rs->Fields().Items(i + 1)->DataType(), expected[i]) << i;
    ForEachRecord(rs.get(), [&](int n, void* buf) {
        SCOPED_TRACE(testing::Message() << "row " << n);
        auto* ts = ObjectOf<TOraTimeStamp>(rs.get(), 2, buf);
        auto* tz = ObjectOf<TOraTimeStamp>(rs.get(), 3, buf);
        auto* ym = ObjectOf<TOraInterval>(rs.get(), 4, buf);
        auto* ds = ObjectOf<TOraInterval>(rs.get(), 5, buf);
        auto* amount = ObjectOf<TOraNumber>(rs.get(), 6, buf);
        ASSERT_TRUE(ts && tz && ym && ds && amount);
        // The record's indicators are checked here and the objects' own just below, since the two
        // are stored separately and must agree.
        for (Word f = 2; f <= 6; ++f) EXPECT_EQ(rs->GetNull(f, buf), TemporalNull(n)) << f;
        EXPECT_EQ(ts->IsNull(), TemporalNull(n));
        EXPECT_EQ(amount->IsNull(), TemporalNull(n));
        if (TemporalNull(n)) {
            Variant v;
            rs->GetFieldAsVariant(2, buf, v);
            EXPECT_TRUE(VarIsNull(v));
            return;
        }
        SmallInt year;
        Byte month, day, hour, minute, second;
        Cardinal nanos;
        ts->GetDate(year, month, day);
        ts->GetTime(hour, minute, second, nanos);
        EXPECT_EQ(std::vector<int>({year, month, day, hour, minute, second}),
                  std::vector<int>({2021, 3, 10 + n % 18, 5, 10 + n, 7}));
        // The text carries microseconds and the object nanoseconds: row 1 has .100001, which is
        // 100001000.
        EXPECT_EQ(nanos, Cardinal(100000 + n) * 1000);
        ShortInt zoneHour, zoneMinute;
        tz->GetTimeZoneOffset(zoneHour, zoneMinute);
        EXPECT_EQ(zoneHour, 2);
        EXPECT_EQ(zoneMinute, 30);
        // The value itself is kept in UTC.
        tz->GetTime(hour, minute, second, nanos);
        // Row 1 is 05:11 at +02:30, so 02:41 in UTC, or 161 minutes. The latest row gives 190, so
        // the shift never crosses midnight.
        EXPECT_EQ(hour * 60 + minute, 5 * 60 + 10 + n - (2 * 60 + 30));
        Integer years, months;
        ym->GetYearMonth(years, months);
        EXPECT_EQ(years, n);
        EXPECT_EQ(months, n % 12);
        Integer days, hours, minutes, seconds, fraction;
        ds->GetDaySecond(days, hours, minutes, seconds, fraction);
        // Half a second comes back as 500000000 because the fraction is counted in nanoseconds.
        EXPECT_EQ(std::vector<int>({days, hours, minutes, seconds, fraction}),
                  std::vector<int>({n, 1, 2, 3, 500000000}));
        EXPECT_EQ(amount->AsString(), Utf8ToString(AmountText(n)));
        Variant when;
        rs->GetFieldAsVariant(2, buf, when);
        // The format has no fraction, so the expected text is cut after the seconds.
        EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", when.AsDateTime()),
                  Utf8ToString(TimeStampText(n).substr(0, 19)));
    });
}

// With SQL timestamps enabled the column is converted into the 16-byte record in place; the
// fetch-time timestamps go with the block.
TEST_F(OraRecordSetValueTest, SQLTimeStampsAreConvertedIntoTheRecord) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prEnableSQLTimeStamp, true);
    c->Connect(String());
    // With 4 rows per fetch, the null rows 4, 8 and so on fall on the last row of each full block.
    TRecordSetPtr rs = OpenValues(c, u"TS", 4);
    ASSERT_EQ(rs->Fields().Items(1)->DataType(), dcSQLTimeStamp);
    EXPECT_TRUE(rs->HasConvertedFields());
    ForEachRecord(rs.get(), [&](int n, void* buf) {
        SCOPED_TRACE(testing::Message() << "row " << n);
        EXPECT_EQ(rs->GetNull(2, buf), TemporalNull(n));
        if (TemporalNull(n)) return;
        TSQLTimeStamp value{};
        // The record holds the value itself here and not a pointer to an object, so ObjectOf would
        // not fit.
        std::memcpy(&value, static_cast<Byte*>(buf) + rs->Fields().Items(1)->Offset(), sizeof value);
        EXPECT_EQ(std::vector<int>({value.Year, value.Month, value.Day, value.Hour, value.Minute, value.Second}),
                  std::vector<int>({2021, 3, 10 + n % 18, 5, 10 + n, 7}));
        // Fractions are in milliseconds and the rest is dropped: 100001 microseconds become 100.
        EXPECT_EQ(value.Fractions, Cardinal((100000 + n) / 1000));
    });
}

// Setting a field null reaches the object's own indicator and empties a LOB; copying a record
// gives the copy its own timestamp, interval and number of equal value.
TEST_F(OraRecordSetValueTest, NullAndCopyReachTheObjects) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prEnableNumbers, true);
    c->Connect(String());
    TRecordSetPtr rs = OpenValues(c, u"B, TS, YM, AMT");
    void* buf = nullptr;
    void* copy = nullptr;
    rs->AllocRecBuf(buf);
    rs->AllocRecBuf(copy);
    // Only the copy's objects were made by the test, so only they are freed by hand, and before
    // the buffer that holds their pointers.
    auto release = Finally([&] {
        rs->FreeComplexFields(copy, true);
        rs->FreeRecBuf(copy);
        rs->FreeRecBuf(buf);
    });
    rs->SetToBegin();
    rs->GetNextRecord(buf);  // row 1: every value present
    // Cleared first so that no pointer slot starts out with leftover bytes.
    std::memset(copy, 0, std::size_t(rs->RecordSize()));
    rs->CreateComplexFields(copy, true);
    rs->CopyComplexFields(buf, copy, false);
    auto* ts = ObjectOf<TOraTimeStamp>(rs.get(), 3, buf);
    auto* tsCopy = ObjectOf<TOraTimeStamp>(rs.get(), 3, copy);
    // If both records shared one object, the comparisons below would hold trivially and the copy
    // could not outlive the null set later.
    ASSERT_NE(ts, tsCopy);
    EXPECT_EQ(tsCopy->Compare(ts), 0);
    EXPECT_EQ(ObjectOf<TOraInterval>(rs.get(), 4, copy)->Compare(ObjectOf<TOraInterval>(rs.get(), 4, buf)), 0);
    EXPECT_EQ(ObjectOf<TOraNumber>(rs.get(), 5, copy)->AsString(), Utf8ToString(AmountText(1)));

    auto* blob = ObjectOf<TOraLob>(rs.get(), 2, buf);
    // Row 1's BLOB has 100 bytes; without this check the size of zero expected after SetNull would
    // prove nothing.
    ASSERT_GT(blob->Size(), 0u);
    // The pointers blob and ts were taken before this loop and are used again after it, so the
    // checks show that the same objects were changed in place.
    for (Word f = 2; f <= 5; ++f) rs->SetNull(f, buf, true);
    EXPECT_EQ(blob->Size(), 0u);
    EXPECT_TRUE(ts->IsNull());
    EXPECT_TRUE(ObjectOf<TOraInterval>(rs.get(), 4, buf)->IsNull());
    EXPECT_TRUE(ObjectOf<TOraNumber>(rs.get(), 5, buf)->IsNull());
    EXPECT_FALSE(tsCopy->IsNull()) << "the copy keeps a value of its own";
    // Clearing the null must reach the object as well, so the indicator is followed in both
    // directions.
    rs->SetNull(3, buf, false);
    EXPECT_FALSE(ts->IsNull());
}

namespace {

// A record set whose fields are laid out by hand, of the kinds the stand-in has no column for
// (files, cursors) beside LOBs of each text form.
class TObjectKindsRecordSet : public TOCIRecordSet {
public:
    struct Kind {
        Word type;
        Word sub;
        Word length;
    };
    // The position in this table sets the field number the test uses, counted from 1, so a new
    // kind belongs at the end. The sub type makes the second entry an NCLOB, and the length of 3
    // is expected back as the timestamp's precision.
    static constexpr Kind Kinds[] = {{dcOraBlob, 0, 0},     {dcOraClob, dcOraNClob, 0}, {dcOraWideClob, 0, 0},
                                     {dcOraBFile, 0, 0},    {dcCursor, 0, 0},           {dcOraTimeStampTZ, 0, 3},
                                     {dcOraIntervalYM, 0, 0}};

protected:
    void InternalInitFields() override {
        for (const Kind& kind : Kinds) {
            auto* field = GetFieldDescType()->Create<TFieldDesc>();
            field->SetName(Utf8ToString("F" + std::to_string(FFields.Count() + 1)));
            field->SetDataType(kind.type);
            field->SetSubDataType(kind.sub);
            field->SetLength(kind.length);
            // Each field takes one pointer in the record, which is what ObjectOf reads.
            field->SetSize(Cardinal(sizeof(void*)));
            // Name and number both use the count before Add, so the first field becomes F1 with
            // number 1; adding the field earlier would shift them.
            field->SetFieldNo(Word(FFields.Count() + 1));
            FFields.Add(field);
        }
    }
};

}  // namespace

// Each kind gets an object of its own with the connection's and the command's settings; LOBs
// and files only when blobs are made, and everything goes again with the record.
TEST_F(OraRecordSetValueTest, EachKindGetsItsObjectWithTheRecord) {
    StartListener();
    TOCIConnection* c = Connected();
    std::unique_ptr<TObjectKindsRecordSet, TFreeDeleter> rs(new TObjectKindsRecordSet());
    rs->SetConnection(c);
    rs->OraCommand()->SetProp(prCacheLobs, false);
    // The fields are laid out without opening a query, so the records hold only what
    // CreateComplexFields puts there.
    rs->InitFields();
    void* withBlobs = nullptr;
    void* withoutBlobs = nullptr;
    rs->AllocRecBuf(withBlobs);
    rs->AllocRecBuf(withoutBlobs);
    std::memset(withBlobs, 0, std::size_t(rs->RecordSize()));
    // The slots of LOBs and files get no object in this record and are expected to read as null,
    // so they must not start with leftover bytes.
    std::memset(withoutBlobs, 0, std::size_t(rs->RecordSize()));
    // Each record is freed with the same blob flag it was created with. As this is declared after
    // rs, it runs while the record set still exists.
    auto release = Finally([&] {
        rs->FreeComplexFields(withBlobs, true);
        rs->FreeComplexFields(withoutBlobs, false);
        rs->FreeRecBuf(withBlobs);
        rs->FreeRecBuf(withoutBlobs);
    });
    rs->CreateComplexFields(withBlobs, true);
    rs->CreateComplexFields(withoutBlobs, false);

    auto* blob = ObjectOf<TOraLob>(rs.get(), 1, withBlobs);
    auto* nclob = ObjectOf<TOraLob>(rs.get(), 2, withBlobs);
    auto* wideClob = ObjectOf<TOraLob>(rs.get(), 3, withBlobs);
    ASSERT_TRUE(blob && nclob && wideClob);
    EXPECT_EQ(blob->LobType(), ltBlob);
    EXPECT_EQ(nclob->LobType(), ltNClob);
    // Being an NCLOB does not make the object Unicode; of the two text fields only the
    // dcOraWideClob one is.
    EXPECT_FALSE(nclob->IsUnicode());
    EXPECT_TRUE(wideClob->IsUnicode());
    for (TOraLob* lob : {blob, nclob, wideClob}) {
        EXPECT_EQ(lob->Connection(), c);
        EXPECT_FALSE(lob->Cached()) << "the command does not cache LOBs";
    }
    // The pointer is read as a TOraLob and the cast then shows that the object really is a
    // TOraFile.
    EXPECT_NE(dynamic_cast<TOraFile*>(ObjectOf<TOraLob>(rs.get(), 4, withBlobs)), nullptr);
    auto* cursor = ObjectOf<TOraCursor>(rs.get(), 5, withBlobs);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->State(), csInactive);
    EXPECT_EQ(ObjectOf<TOraTimeStamp>(rs.get(), 6, withBlobs)->Precision(), 3);
    EXPECT_NE(ObjectOf<TOraInterval>(rs.get(), 7, withBlobs), nullptr);

    // Only the presence of an object matters here, so one shared base type does for all kinds.
    // Fields 1 to 4 are the LOBs and the file, 5 to 7 the cursor, timestamp and interval.
    for (Word f = 1; f <= 4; ++f) EXPECT_EQ(ObjectOf<TSharedObject>(rs.get(), f, withoutBlobs), nullptr) << f;
    for (Word f = 5; f <= 7; ++f) EXPECT_NE(ObjectOf<TSharedObject>(rs.get(), f, withoutBlobs), nullptr) << f;
}
