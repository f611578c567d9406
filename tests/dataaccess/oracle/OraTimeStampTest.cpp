/*
 * Exercises the timestamp and interval values against a double of the Oracle client library, so no
 * server takes part. Values are built from text, parts or host date-times and read back by another
 * route, which shows both directions of each conversion. The double also reports the last mask and
 * zone text it was handed and how many descriptors are live, which is how descriptor ownership is
 * checked. Its check flags and UseTimeStampLTZ are shared state, so a test that changes them puts
 * them back before going on.
 */
#include "dataaccess/oracle/OraClasses.h"

#include "OCIDoubleSupport.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/rtl/DateTime.h"

namespace {

// Pure text work that needs no client library. A single-letter element is wrapped in fm pairs to
// drop its padding, an AM/PM marker selects HH12 and moves behind the fraction, and FF with the
// decimal sign is added only when the time format has seconds. Kind 69 also gets the zone offset.
// An unclosed quote takes the rest of the date format literally, and the mask closes it with a
// double quote.
TEST(OraTimeStampMask, DerivedFromDateAndTimeFormats) {
    const struct {
        const char16_t *date, *time;
        Char decimal;
        ub4 kind;
        const char16_t* mask;
    } cases[] = {
        {u"dd/MM/yyyy", u"H:mm:ss", u',', 68, u"DD/MM/YYYY fmHH24fm:MI:SS,FF"},
        {u"dd/MM/yyyy", u"hh:mm:ss tt", u'.', 68, u"DD/MM/YYYY HH12:MI:SS.FF AM"},
        {u"dd/MM/yyyy", u"H:mm:ss", u',', 69, u"DD/MM/YYYY fmHH24fm:MI:SS,FF TZH:TZM"},
        {u"d/m/yy", u"h:n:s AMPM", u'.', 68, u"fmDDfm/fmMMfm/YY fmHH12fm:fmMIfm:fmSSfm.FF AM"},
        {u"ddd dddd ddddd mmm mmmm gg", u"HH:NN:SS.zzz", u'.', 68, u"DY fmDAYfm fmDAYfmfmDDfm MON MONTH EE HH24:MI:SS.FF"},
        {u"d 'de' mmmm \"de\" yyyy", u"HH:mm", u',', 68, u"fmDDfm \"de\" MONTH \"de\" YYYY HH24:MI"},
        {u"dd 'de mmmm", u"HH:mm", u',', 68, u"DD 'de mmmm\" HH24:MI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeriveTimeStampFormat(c.date, c.time, c.decimal, c.kind), c.mask) << StringToUtf8(c.date);
}

// Loads the double before each test, since the values call the client library for their
// descriptors.
class OraTimeStampTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1, 0);
    }
    static TValuePtr<TOraTimeStamp> NewTimeStamp(Word dataType = dcOraTimeStamp) {
        return TValuePtr<TOraTimeStamp>(new TOraTimeStamp(dataType));
    }
    // Built with the fixture, hence before SetUp. Its decimal comma and day-first formats give the
    // mask and the texts such as 31/12/2011 23:59:59,123456 that the tests expect.
    TLocaleGuard locale{u',', u'.', u"dd/MM/yyyy", u"H:mm:ss"};
};

TEST_F(OraTimeStampTest, NewValuesAreNullAndKindsFollowTheDataType) {
    auto ts = NewTimeStamp();
    EXPECT_TRUE(ts->IsNull());
    EXPECT_EQ(ts->AsString(), u"");
    EXPECT_EQ(ts->AsDateTime(), 0);
    EXPECT_EQ(ts->Precision(), 6);
    // The LTZ data type gets its own descriptor kind, 70, only while UseTimeStampLTZ is set;
    // otherwise it falls back to the plain kind, 68. The flag is therefore set before each value
    // is made.
    const struct {
        Word dataType;
        bool ltz;
        ub4 kind;
    } cases[] = {{dcOraTimeStamp, false, 68}, {dcSQLTimeStamp, false, 68}, {dcOraTimeStampTZ, false, 69},
                 {dcOraTimeStampLTZ, false, 68}, {dcOraTimeStampLTZ, true, 70}};
    for (const auto& c : cases) {
        UseTimeStampLTZ = c.ltz;
        EXPECT_EQ(NewTimeStamp(c.dataType)->DescriptorType(), c.kind) << c.dataType;
    }
    UseTimeStampLTZ = false;
    // An interval data type is refused by assertion in the constructor.
    EXPECT_THROW(TOraTimeStamp{dcOraIntervalYM}, EAssertionFailed);
}

TEST_F(OraTimeStampTest, TextGoesThroughTheDerivedMask) {
    auto ts = NewTimeStamp();
    ts->SetAsString(u"31/12/2011 23:59:59,123456");
    EXPECT_EQ(ts->Format(), u"DD/MM/YYYY fmHH24fm:MI:SS,FF");
    EXPECT_EQ(TOCIDouble::Instance().DateTimeMask(), u"DD/MM/YYYY fmHH24fm:MI:SS,FF");
    EXPECT_FALSE(ts->IsNull());
    EXPECT_EQ(ts->AsString(), u"31/12/2011 23:59:59,123456");
    SmallInt y;
    Byte m, d;
    ts->GetDate(y, m, d);
    EXPECT_EQ(y, 2011);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);

    // A new format changes only how the value is written: the seconds are left out of the text,
    // not rounded into the minutes.
    ts->SetFormat(u"YYYY-MM-DD HH24:MI");
    EXPECT_EQ(ts->AsString(), u"2011-12-31 23:59");
}

TEST_F(OraTimeStampTest, FailedTextKeepsTheOldValueAndEmptyTextOnlyNulls) {
    auto ts = NewTimeStamp();
    ts->SetAsString(u"08/02/2019 10:00:00,5");
    // The count of live descriptors must be the same after the failure, so a refused text neither
    // leaks a descriptor nor gives up the one holding the old value.
    const int live = TOCIDouble::Instance().LiveDescriptors();
    EXPECT_THROW(ts->SetAsString(u"not a date"), EOraError);
    EXPECT_EQ(TOCIDouble::Instance().LiveDescriptors(), live);
    EXPECT_EQ(ts->AsString(), u"08/02/2019 10:00:00,500000");

    // Empty text only marks the value null. The descriptor and its contents stay, so clearing the
    // null mark brings the old timestamp back.
    const pOCIDateTime descriptor = ts->OCIDateTime();
    ts->SetAsString(u"");
    EXPECT_TRUE(ts->IsNull());
    EXPECT_EQ(ts->OCIDateTime(), descriptor);
    ts->SetIsNull(false);
    EXPECT_EQ(ts->AsString(), u"08/02/2019 10:00:00,500000");
}

TEST_F(OraTimeStampTest, HostDateTimesKeepTheirMilliseconds) {
    auto ts = NewTimeStamp();
    ts->SetAsDateTime(EncodeDateTime(2020, 2, 29, 12, 0, 0, 750));
    Byte h, n, s;
    Cardinal fsec;
    ts->GetTime(h, n, s, fsec);
    // Fractions are counted in nanoseconds: 750 milliseconds become 750000000.
    EXPECT_EQ(fsec, 750000000u);
    EXPECT_DOUBLE_EQ(ts->AsDateTime(), EncodeDateTime(2020, 2, 29, 12, 0, 0, 750));

    // A host date-time is compared to the millisecond, so of 123456789 nanoseconds 123
    // milliseconds are expected back.
    ts->Construct(2011, 12, 31, 23, 59, 59, 123456789, u"");
    EXPECT_DOUBLE_EQ(ts->AsDateTime(), EncodeDateTime(2011, 12, 31, 23, 59, 59, 123));

    // Dates before 30 December 1899 have negative day numbers in a TDateTime; the time of day must
    // survive there too.
    ts->SetAsDateTime(EncodeDateTime(1850, 3, 1, 6, 30, 0, 0));
    EXPECT_DOUBLE_EQ(ts->AsDateTime(), EncodeDateTime(1850, 3, 1, 6, 30, 0, 0));

    // A year before the common era is valid for the timestamp but has no TDateTime, so the
    // conversion throws.
    ts->Construct(-44, 3, 15, 0, 0, 0, 0, u"");
    EXPECT_THROW(ts->AsDateTime(), EConvertError);
}

TEST_F(OraTimeStampTest, ZonesAreBuiltAndReadBack) {
    auto ts = NewTimeStamp(dcOraTimeStampTZ);
    ts->Construct(2019, 2, 8, 10, 0, 0, 0, u"+01:00");
    // The zone is handed over with a sign on each part, as in +5:+30, and read back in the padded
    // form +05:30.
    const struct {
        ShortInt hour, minute;
        const char16_t *built, *name;
    } cases[] = {{5, 30, u"+5:+30", u"+05:30"}, {-3, 0, u"-3:+0", u"-03:00"}};
    for (const auto& c : cases) {
        ts->SetTimeZoneOffset(c.hour, c.minute);
        EXPECT_EQ(TOCIDouble::Instance().ZoneText(), c.built);
        EXPECT_EQ(ts->TimeZone(), c.name);
        ShortInt h, m;
        ts->GetTimeZoneOffset(h, m);
        EXPECT_EQ(h, c.hour);
    }
    // Makes the double's validity check reject the value, so the setter has to raise its own
    // error. The flags are cleared again before the next calls.
    TOCIDouble::Instance().SetCheckFlags(0x2000);
    try {
        ts->SetTimeZoneOffset(1, 0);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Invalid timestamp.");
    }
    TOCIDouble::Instance().SetCheckFlags(0);
    ts->SetTimeZoneOffset(-3, 0);
    // Setting only the date or only the time rebuilds the whole timestamp, so the current zone
    // must be passed along and the other half kept. The checks below pack the parts into one
    // number: 11:12:13 is 111213.
    ts->SetDate(2020, 1, 2);
    EXPECT_EQ(TOCIDouble::Instance().ZoneText(), u"-03:00");
    ts->SetTime(11, 12, 13, 0);
    EXPECT_EQ(TOCIDouble::Instance().ZoneText(), u"-03:00");
    Byte h, n, s;
    Cardinal f;
    ts->GetTime(h, n, s, f);
    EXPECT_EQ(h * 10000 + n * 100 + s, 111213);
    SmallInt y;
    Byte mo, d;
    ts->GetDate(y, mo, d);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20200102);
}

// Uses the base fixture because OCIUnicode has to be set before InitDouble, which the SetUp of
// OraTimeStampTest would already have called.
TEST_F(OraClientTest, ZoneNamesInAUtf16Environment) {
    OCIUnicode = true;
    InitDouble(10, 2, 0, 1, 0);
    TValuePtr<TOraTimeStamp> ts(new TOraTimeStamp(dcOraTimeStampTZ));
    ts->Construct(2019, 2, 8, 10, 0, 0, 0, u"+05:30");
    EXPECT_EQ(ts->TimeZone(), u"+05:30");
    ts->SetFormat(u"YYYY-MM-DD HH24:MI TZH:TZM");
    ts->SetAsString(u"2019-02-08 10:00 -04:00");
    EXPECT_EQ(ts->AsString(), u"2019-02-08 10:00 -04:00");
}

TEST_F(OraTimeStampTest, AssignCompareAndSqlTimeStamps) {
    auto a = NewTimeStamp(), b = NewTimeStamp();
    a->SetPrecision(3);
    a->Construct(2019, 2, 8, 10, 0, 0, 250000000, u"");
    // AssignTo carries the precision and the format along with the value, so the target's default
    // precision of 6 becomes 3.
    a->AssignTo(b.get());
    EXPECT_EQ(a->Compare(b.get()), 0);
    EXPECT_EQ(b->Precision(), 3);
    EXPECT_EQ(b->Format(), u"DD/MM/YYYY fmHH24fm:MI:SS,FF");
    b->Construct(2019, 2, 8, 10, 0, 1, 0, u"");
    EXPECT_LT(a->Compare(b.get()), 0);

    TSQLTimeStamp record;
    // The record holds milliseconds, so 250000000 nanoseconds become 250. Nothing is lost here,
    // and the way back therefore compares equal to the source.
    OraTimeStampToSQLTimeStamp(a.get(), record);
    EXPECT_EQ(record, (TSQLTimeStamp{2019, 2, 8, 10, 0, 0, 250}));
    SQLTimeStampToOraTimeStamp(b.get(), record);
    EXPECT_EQ(a->Compare(b.get()), 0);
    SQLTimeStampToOraTimeStamp(b.get(), NullSQLTimeStamp);
    EXPECT_TRUE(b->IsNull());
    OraTimeStampToSQLTimeStamp(b.get(), record);
    EXPECT_EQ(record, NullSQLTimeStamp);
}

TEST_F(OraTimeStampTest, BorrowedDescriptorsAreNotFreedHere) {
    auto owner = NewTimeStamp(), borrower = NewTimeStamp();
    owner->Construct(2019, 2, 8, 10, 0, 0, 0, u"");
    // A descriptor set from outside stays the property of its owner: the borrower's FreeDateTime
    // only forgets it, and the live count does not move.
    borrower->SetOCIDateTime(owner->OCIDateTime());
    EXPECT_FALSE(borrower->IsNull());
    const int live = TOCIDouble::Instance().LiveDescriptors();
    borrower->FreeDateTime();
    EXPECT_EQ(TOCIDouble::Instance().LiveDescriptors(), live);
    EXPECT_TRUE(borrower->IsNull());
    // Changing the descriptor type frees the owned descriptor at once. The count falls by one, so
    // no new descriptor has been allocated yet, and the value is null.
    owner->SetDescriptorType(OCI_DTYPE_TIMESTAMP_TZ);
    EXPECT_EQ(TOCIDouble::Instance().LiveDescriptors(), live - 1);
    EXPECT_TRUE(owner->IsNull());
}

// Destructors are noexcept by default, so an error leaving one would end the whole test program.
TEST_F(OraTimeStampTest, ValuesOutliveTheLibrary) {
    auto ts = NewTimeStamp();
    ts->Construct(2019, 2, 8, 10, 0, 0, 0, u"");
    FreeOCILibrary();
    ts.reset();  // meets the stub, which must not escape a destructor
}

// --- intervals ------------------------------------------------------------------------------------

using OraIntervalTest = OraTimeStampTest;

TEST_F(OraIntervalTest, PartsTextAndPrecisions) {
    TValuePtr<TOraInterval> ym(new TOraInterval(dcOraIntervalYM));
    EXPECT_TRUE(ym->IsNull());
    EXPECT_EQ(ym->LeadPrecision(), 2);
    EXPECT_EQ(ym->FracPrecision(), 6);
    EXPECT_EQ(ym->AsString(), u"");
    ym->SetYearMonth(1, 6);
    EXPECT_FALSE(ym->IsNull());
    EXPECT_EQ(ym->AsString(), u"+01-06");
    // The lead precision is the width the leading part is padded to: one year is 01 at 2 and 0001
    // at 4.
    ym->SetLeadPrecision(4);
    EXPECT_EQ(ym->AsString(), u"+0001-06");
    ym->SetAsString(u"-2-3");
    Integer y, m;
    ym->GetYearMonth(y, m);
    // One sign in the text applies to both parts, so -2-3 reads as -2 years and -3 months.
    EXPECT_EQ(y, -2);
    EXPECT_EQ(m, -3);

    TValuePtr<TOraInterval> ds(new TOraInterval(dcOraIntervalDS));
    ds->SetDaySecond(1, 2, 3, 4, 500000000);
    EXPECT_EQ(ds->AsString(), u"+01 02:03:04.500000");
    ds->SetFracPrecision(2);
    EXPECT_EQ(ds->AsString(), u"+01 02:03:04.50");
    EXPECT_THROW(TOraInterval{dcOraTimeStamp}, EAssertionFailed);
}

TEST_F(OraIntervalTest, RefusedTextLeavesTheValue) {
    TValuePtr<TOraInterval> ds(new TOraInterval(dcOraIntervalDS));
    EXPECT_THROW(ds->SetAsString(u"nonsense"), EOraError);
    EXPECT_TRUE(ds->IsNull());
    ds->SetAsString(u"+3 04:05:06.000007");
    Integer d, h, m, s, f;
    ds->GetDaySecond(d, h, m, s, f);
    EXPECT_EQ(d, 3);
    // Seven microseconds in the text are 7000 nanoseconds in the fraction.
    EXPECT_EQ(f, 7000);
    ds->SetAsString(u"");
    EXPECT_TRUE(ds->IsNull());

    // Text the client reads but its check rejects.
    TOCIDouble::Instance().SetCheckFlags(0x4);
    try {
        ds->SetAsString(u"+1 00:00:00.000001");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Invalid interval.");
    }
    EXPECT_TRUE(ds->IsNull());
}

TEST_F(OraIntervalTest, AssignAndCompare) {
    TValuePtr<TOraInterval> a(new TOraInterval(dcOraIntervalDS)), b(new TOraInterval(dcOraIntervalYM));
    a->SetDaySecond(0, 1, 0, 0, 0);
    a->SetLeadPrecision(5);
    // The target takes over the source's kind as well: a year-to-month interval becomes a
    // day-to-second one.
    a->AssignTo(b.get());
    EXPECT_EQ(b->DescriptorType(), OCI_DTYPE_INTERVAL_DS);
    EXPECT_EQ(b->LeadPrecision(), 5);
    EXPECT_EQ(a->Compare(b.get()), 0);
    b->SetDaySecond(0, 0, 59, 0, 0);
    EXPECT_GT(a->Compare(b.get()), 0);

    TValuePtr<TOraInterval> null(new TOraInterval(dcOraIntervalDS));
    null->AssignTo(b.get());
    EXPECT_TRUE(b->IsNull());
}

}  // namespace
