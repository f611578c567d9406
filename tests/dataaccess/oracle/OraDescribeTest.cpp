// The describe of a query's columns into field descriptors: the stand-in's real column
// descriptions in direct mode, and the double's scripted columns for the kinds the stand-in has
// no column for and for the OCI 7 describe.
#include "tests/dataaccess/oracle/OCIDoubleSupport.h"
#include "tests/dataaccess/oracle/OraDirectSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TFieldDescPtr = std::unique_ptr<TFieldDesc, TFreeDeleter>;

// Switches of a describe: the connection's, the command's and the record set's.
struct TDescribeSwitches {
    // The default values form the plain case that the tests start from: integers on, other
    // conversions off, flat buffers and long strings on. A test flips only the switches it is
    // about, so a changed default here alters the expected layout of every row that uses plain or
    // {}.
    bool integers = true;
    bool largeint = false;
    bool bcd = false;
    bool fmtBcd = false;
    bool numbers = false;
    bool convertEOL = false;
    bool fieldsAsString = false;
    bool numberAsString = false;
    bool rawAsString = false;
    bool useDefaultDataTypes = false;
    // This switch and longStrings are not properties. They travel as arguments of GetFieldDesc, so
    // ApplySwitches leaves them out and DescribeColumn hands them to DescribeAll.
    bool flatBuffers = true;
    bool longStrings = true;
};

struct TDescribeCase {
    const char* column;
    TDescribeSwitches switches;
    Word dataType;
    Word subDataType;
    Word length;
    // The descriptor holds the scale as an unsigned Word, so the server's -127 for a NUMBER
    // without a fixed scale is expected as 127 where it is kept.
    Word scale;
    // Bytes the value takes in the row buffer. Narrow text adds one for the terminator (31 gives
    // 32), wide text doubles that sum ((31 + 1) * 2 = 64), and variable bytes add two to the
    // length (16 gives 18).
    Cardinal size;
};

// Size of a field whose row buffer holds a pointer while the data lives elsewhere. Taking it from
// sizeof keeps the expectations right in 32-bit and 64-bit builds.
constexpr Cardinal PointerSlot = sizeof(void*);

// Writes every property switch, the false ones too, because the cases of a test share one
// connection and would otherwise inherit the settings of the case before. Properties outside
// TDescribeSwitches, such as prIntervalAsString, are not reset here and last until the test
// changes them.
void ApplySwitches(TOCIConnection* c, TOCICommand* command, const TDescribeSwitches& s) {
    c->SetProp(prEnableIntegers, s.integers);
    c->SetProp(prEnableLargeint, s.largeint);
    c->SetProp(prEnableBCD, s.bcd);
    c->SetProp(prEnableFMTBCD, s.fmtBcd);
    c->SetProp(prEnableNumbers, s.numbers);
    c->SetProp(prConvertEOL, s.convertEOL);
    command->SetProp(prFieldsAsString, s.fieldsAsString);
    command->SetProp(prNumberAsString, s.numberAsString);
    command->SetProp(prRawAsString, s.rawAsString);
    command->SetProp(prUseDefaultDataTypes, s.useDefaultDataTypes);
}

// Every column of a prepared and described statement.
std::vector<TFieldDescPtr> DescribeAll(TOCICommand* command, bool flatBuffers = true, bool longStrings = true) {
    std::vector<TFieldDescPtr> fields;
    // Columns count from 1, and GetFieldDesc returning false is what ends the loop, so no column
    // count is needed. Each round needs a new descriptor because the previous one was moved into
    // the vector; the one left over at the end is freed by its pointer.
    for (Integer n = 1;; ++n) {
        TFieldDescPtr field(new TFieldDesc());
        if (!command->GetFieldDesc(n, field.get(), flatBuffers, longStrings)) break;
        fields.push_back(std::move(field));
    }
    return fields;
}

// Uses EXPECT rather than ASSERT so that one wrong row reports all of its differing values and the
// following rows still run. The column text is the only thing that tells the rows apart in a
// failure message.
void ExpectLayout(const TFieldDesc& f, const TDescribeCase& c) {
    EXPECT_EQ(f.DataType(), c.dataType) << c.column;
    EXPECT_EQ(f.SubDataType(), c.subDataType) << c.column;
    EXPECT_EQ(f.Length(), c.length) << c.column;
    EXPECT_EQ(f.Scale(), c.scale) << c.column;
    EXPECT_EQ(f.Size(), c.size) << c.column;
}

}  // namespace

// --- Against the stand-in -------------------------------------------------------------------------

class OraDescribeTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        // This static method hides the one of the base class, so the base must be called
        // explicitly, and first: the engine used next comes from it. The table is then made once
        // and shared by all tests of the suite, which only describe it.
        OraDirectTest::SetUpTestSuite();
        // FLOAT(126) is a NUMBER of binary precision 126, described with scale -127.
        engine->CreateTable("SCOTT", TableDef{"KINDS",
                                              {{"N9", OraType::Number, 9, 0},
                                               {"N4", OraType::Number, 4, 0},
                                               {"N10", OraType::Number, 10, 0},
                                               {"N10_2", OraType::Number, 10, 2},
                                               {"N20_2", OraType::Number, 20, 2},
                                               {"NFREE", OraType::Number},
                                               {"F126", OraType::Number, 126, -127},
                                               {"V31", OraType::Varchar2, 31},
                                               {"V32", OraType::Varchar2, 32},
                                               {"V100", OraType::Varchar2, 100},
                                               {"V4000", OraType::Varchar2, 4000},
                                               {"C10", OraType::Varchar2, 10, 0, true, true},
                                               {"D", OraType::Date},
                                               {"R16", OraType::Raw, 16},
                                               {"R40", OraType::Raw, 40},
                                               {"L", OraType::Long},
                                               {"LR", OraType::LongRaw},
                                               {"B", OraType::Blob},
                                               {"CL", OraType::Clob},
                                               {"NCL", OraType::NClob},
                                               {"TS", OraType::Timestamp, 0, 6},
                                               {"TSTZ", OraType::TimestampTz, 0, 3},
                                               {"TSLTZ", OraType::TimestampLtz, 0, 9},
                                               {"IYM", OraType::IntervalYM, 2, 0},
                                               {"IDS", OraType::IntervalDS, 3, 4}}});
    }

    // The field of one column of SCOTT.KINDS under the switches.
    TFieldDescPtr DescribeColumn(TOCIConnection* c, const String& column, const TDescribeSwitches& s) {
        TCommandPtr command = NewCommand(c, u"SELECT " + column + u" FROM KINDS");
        // The switches are set before Prepare so that they are in place for the whole run of the
        // statement. The command is new for each column, so only connection properties can carry
        // over between calls.
        ApplySwitches(c, command.get(), s);
        command->Prepare();
        // A describe-only execute makes the server supply the select list without running the
        // query for rows, so KINDS can stay empty.
        command->InternalExecute(OCI_DESCRIBE_ONLY);
        std::vector<TFieldDescPtr> fields = DescribeAll(command.get(), s.flatBuffers, s.longStrings);
        EXPECT_EQ(fields.size(), 1u) << StringToUtf8(column);
        // After a failed count check an empty descriptor is returned instead of null. ASSERT
        // cannot be used in a function that returns a value, and RunCases dereferences the result
        // at once, so the test fails on its expectations rather than crashing.
        return fields.empty() ? TFieldDescPtr(new TFieldDesc()) : std::move(fields[0]);
    }

    void RunCases(TOCIConnection* c, const std::vector<TDescribeCase>& cases) {
        for (const TDescribeCase& k : cases) {
            TFieldDescPtr f = DescribeColumn(c, Utf8ToString(k.column), k.switches);
            ExpectLayout(*f, k);
        }
    }
};

TEST_F(OraDescribeTest, NumbersFollowTheLimitsAndSwitches) {
    StartListener();
    TOCIConnection* c = Connected();
    TDescribeSwitches plain, largeint, bcd, fmtBcd, numbers, noIntegers, asString, defaults;
    largeint.largeint = true;
    bcd.bcd = true;
    fmtBcd.fmtBcd = true;
    numbers.numbers = true;
    noIntegers.integers = false;
    asString.numberAsString = true;
    defaults.useDefaultDataTypes = true;
    // Integers are turned off and BCD on purposely against the outcome: with the default types N9
    // must still become dcInt32 and N10_2 must still become dcFloat, which shows that both
    // connection switches are ignored.
    defaults.integers = false;
    defaults.bcd = true;
    // Nine digits fit a 32-bit integer; ten need dcInt64, and without largeint or BCD they fall
    // back to dcFloat. N20_2 is too wide for the plain kinds and needs FMTBCD or a number object
    // to avoid the float. As text, N10_2 gets 10 digits plus 2 more characters, so length 12 and
    // size 13 with the terminator.
    RunCases(c, {
                    {"N9", plain, dcInt32, 0, 9, 0, 4},
                    {"N4", plain, dcInt32, 0, 4, 0, 4},
                    {"N9", noIntegers, dcFloat, 0, 9, 0, 8},
                    {"N10", largeint, dcInt64, 0, 10, 0, 8},
                    {"N10", bcd, dcBCD, 0, 10, 0, 8},
                    {"N10", plain, dcFloat, 0, 10, 0, 8},
                    {"N10_2", bcd, dcBCD, 0, 10, 2, 8},
                    {"N10_2", plain, dcFloat, 0, 10, 2, 8},
                    {"N20_2", fmtBcd, dcFMTBCD, 0, 20, 2, Cardinal(sizeof(TBcd))},
                    {"N20_2", numbers, dcOraNumber, 0, 20, 2, PointerSlot},
                    {"N20_2", plain, dcFloat, 0, 20, 2, 8},
                    // Without a scale a NUMBER is never an integer nor a BCD.
                    {"NFREE", largeint, dcFloat, 0, 38, 0, 8},
                    {"NFREE", bcd, dcFloat, 0, 38, 0, 8},
                    {"NFREE", numbers, dcOraNumber, 0, 38, 0, PointerSlot},
                    {"F126", plain, dcFloat, 0, 38, 127, 8},
                    {"F126", numbers, dcOraNumber, 0, 38, 127, PointerSlot},
                    // The default types take integers regardless of the connection, never BCD.
                    {"N9", defaults, dcInt32, 0, 9, 0, 4},
                    {"N10_2", defaults, dcFloat, 0, 10, 2, 8},
                    {"N20_2", defaults, dcFloat, 0, 20, 2, 8},
                    {"N10_2", asString, dcAnsiString, dcOraNumber, 12, 2, 13},
                    {"NFREE", asString, dcAnsiString, dcOraNumber, 132, 127, 133},
                    {"F126", asString, dcAnsiString, dcOraNumber, 38, 127, 255},
                });
}

TEST_F(OraDescribeTest, NumberNoScaleAsScaleZeroLetsAnUnconstrainedNumberBeBCD) {
    StartListener();
    TOCIConnection* c = Connected();
    TDescribeSwitches bcd;
    bcd.bcd = true;
    // Both BCD switches are on, so the case also shows which one wins: the column is expected as
    // dcFMTBCD, and with a length of 32 instead of the 38 it has as a float.
    bcd.fmtBcd = true;
    NumberNoScaleAsScaleZero = true;
    // The flag is global to the process. Restoring it through a scope guard undoes it on each way
    // out of the test, including an exception; otherwise later tests would describe unconstrained
    // numbers differently.
    auto restore = Finally([] { NumberNoScaleAsScaleZero = false; });
    // 38 digits pass the FMTBCD limits once the missing scale counts as 0.
    RunCases(c, {{"NFREE", bcd, dcFMTBCD, 0, 32, 0, Cardinal(sizeof(TBcd))}});
}

// Text the statement computes has no declared length: the server describes it as the widest
// VARCHAR2, so the client gives it a 4000-character field (a memo without long strings), never
// an empty one that would cut every value.
TEST_F(OraDescribeTest, ComputedTextIsDescribedAsTheWidestVarchar2) {
    StartListener();
    TOCIConnection* c = Connected();
    TDescribeSwitches plain, memo;
    memo.longStrings = false;
    // The width does not follow the arguments: SUBSTR(V100, 1, 3) yields at most three characters
    // yet is expected with 4000, and 4001 bytes with the terminator. In the memo row the length
    // stays 4000 but the buffer holds only a pointer.
    RunCases(c, {
                    {"V31 || 'x'", plain, dcAnsiString, 0, 4000, 0, 4001},
                    {"NVL(V31, 'x')", plain, dcAnsiString, 0, 4000, 0, 4001},
                    {"SUBSTR(V100, 1, 3)", plain, dcAnsiString, 0, 4000, 0, 4001},
                    {"TO_CHAR(N9)", plain, dcAnsiString, 0, 4000, 0, 4001},
                    {"SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')", plain, dcAnsiString, 0, 4000, 0, 4001},
                    {"DECODE(N4, 1, 'a', 'bb')", memo, dcMemo, dcAnsiString, 4000, 0, PointerSlot},
                });
}

TEST_F(OraDescribeTest, TextRawAndLongColumnsPickTheirStorage) {
    StartListener();
    TOCIConnection* c = Connected();
    TDescribeSwitches plain, heap, memo, eol, raw;
    // Without flat buffers, longer values move out of the row buffer. The pair V31 and V32 pins
    // the border: 31 characters stay inline in 32 bytes, 32 characters become a reference. R16 and
    // R40 show the same split for raw data.
    heap.flatBuffers = false;
    memo.longStrings = false;
    // Converting line ends can lengthen a text, so the field gets half as much room again: 100
    // characters become 150, and 151 bytes with the terminator.
    eol.convertEOL = true;
    // Raw bytes shown as text take two hexadecimal digits each, so 16 bytes need 32 characters and
    // 33 bytes of buffer.
    raw.rawAsString = true;
    RunCases(c, {
                    {"V31", heap, dcAnsiString, 0, 31, 0, 32},
                    {"V32", heap, dcAnsiStringRef, 0, 32, 0, PointerSlot},
                    {"V32", plain, dcAnsiString, 0, 32, 0, 33},
                    {"V4000", memo, dcMemo, dcAnsiString, 4000, 0, PointerSlot},
                    {"V4000", plain, dcAnsiString, 0, 4000, 0, 4001},
                    {"V100", eol, dcAnsiString, 0, 150, 0, 151},
                    {"R16", heap, dcVarBytes, 0, 16, 0, 18},
                    {"R40", heap, dcVarBytesRef, 0, 40, 0, PointerSlot},
                    {"R40", plain, dcVarBytes, 0, 40, 0, 42},
                    {"R16", raw, dcAnsiString, 0, 32, 0, 33},
                    {"L", plain, dcMemo, 0, 0, 0, PointerSlot},
                    {"LR", plain, dcBlob, 0, 0, 0, PointerSlot},
                    {"B", plain, dcOraBlob, 0, 0, 0, PointerSlot},
                    {"CL", plain, dcOraClob, 0, 0, 0, PointerSlot},
                    {"NCL", plain, dcOraClob, dcOraNClob, 0, 0, PointerSlot},
                    {"D", plain, dcDateTime, 0, 0, 0, 7},
                });
    // CHAR is fixed and its NOT NULL makes it required.
    TFieldDescPtr fixed = DescribeColumn(c, u"C10", plain);
    EXPECT_TRUE(fixed->Fixed());
    EXPECT_TRUE(fixed->Required());
    // V31 is the nullable counterpart: it shows that Required follows the column's constraint and
    // is not set for every text field.
    EXPECT_FALSE(DescribeColumn(c, u"V31", plain)->Required());
}

TEST_F(OraDescribeTest, TimestampsAndIntervalsAsDescriptorsRecordsOrText) {
    StartListener();
    TOCIConnection* c = Connected();
    TDescribeSwitches plain, asString;
    asString.fieldsAsString = true;
    // For timestamps and the day-to-second interval the length carries the fraction digits, such
    // as 6 for TS and 4 for IDS. As text it is a character count instead: 2 + 4 = 6 for IYM and 3
    // + 4 + 11 = 18 for IDS, with the original kind kept as the subtype.
    RunCases(c, {
                    {"TS", plain, dcOraTimeStamp, 0, 6, 0, PointerSlot},
                    {"TSTZ", plain, dcOraTimeStampTZ, 0, 3, 0, PointerSlot},
                    {"TSLTZ", plain, dcOraTimeStampLTZ, 0, 9, 0, PointerSlot},
                    {"IYM", plain, dcOraIntervalYM, 0, 0, 0, PointerSlot},
                    {"IDS", plain, dcOraIntervalDS, 0, 4, 0, PointerSlot},
                    // Leading precision + 4; leading + fraction + 11.
                    {"IYM", asString, dcAnsiString, dcOraIntervalYM, 6, 0, 7},
                    {"IDS", asString, dcAnsiString, dcOraIntervalDS, 18, 0, 19},
                });
    // This connection property gives intervals the same text layout that prFieldsAsString gives,
    // although the plain switches turn the latter off. ApplySwitches does not touch it, so it is
    // still on for the case after this one.
    c->SetProp(prIntervalAsString, true);
    RunCases(c, {{"IDS", plain, dcAnsiString, dcOraIntervalDS, 18, 0, 19}});
    // The timestamp is now a record stored in the row buffer itself, so the expected size is that
    // of TSQLTimeStamp and not of a pointer. The length still carries the 3 fraction digits.
    c->SetProp(prEnableSQLTimeStamp, true);
    RunCases(c, {{"TSTZ", plain, dcSQLTimeStamp, 0, 3, 0, Cardinal(sizeof(TSQLTimeStamp))}});
}

TEST_F(OraDescribeTest, DatesAsTextAreSizedByTheSessionFormat) {
    StartListener();
    struct Case {
        const char16_t* format;
        // The length is the widest text the format can give, not the length of the format.
        // DD-MON-RR is 2 + 1 + 3 + 1 + 2 = 9. A full month or day name counts as 12, so DD MONTH
        // YYYY is 2 + 1 + 12 + 1 + 4 = 20 and DAY DD.MM.YYYY is 12 + 1 + 10 = 23.
        Word length;
    } cases[] = {{u"DD-MON-RR", 9}, {u"DD MONTH YYYY", 20}, {u"DAY DD.MM.YYYY", 23}};
    TDescribeSwitches asString;
    asString.fieldsAsString = true;
    for (const Case& k : cases) {
        // Each format gets a connection of its own, because the property is set before Connect and
        // so belongs to the session from its start.
        TOCIConnection* c = NewConnection();
        c->SetProp(prDateFormat, String(k.format));
        c->Connect(String());
        TFieldDescPtr f = DescribeColumn(c, u"D", asString);
        EXPECT_EQ(f->DataType(), dcAnsiString) << StringToUtf8(k.format);
        EXPECT_EQ(f->Length(), k.length) << StringToUtf8(k.format);
        EXPECT_EQ(f->Size(), Cardinal(k.length) + 1) << StringToUtf8(k.format);
    }
    // Without a format of its own the session's is read from the server first.
    TOCIConnection* c = Connected();
    TFieldDescPtr f = DescribeColumn(c, u"D", asString);
    EXPECT_FALSE(c->NlsParam(nlsDateFormat).Value.empty());
    // Comparing with the number of characters in the format works only while the session's format
    // has elements as wide as their own names, as in DD-MON-RR. A default with MONTH or DAY would
    // break this line.
    EXPECT_EQ(f->Length(), Word(c->NlsParam(nlsDateFormat).Value.size()));
    // Timestamps add the width of the fraction to a format with SSXFF.
    c->SetProp(prTimeStampFormat, String(u"DD.MM.RR HH24:MI:SSXFF"));
    // The format itself has 22 characters, and TS is declared with 6 fraction digits, for which 4
    // more are expected: 26 in all. Unlike the date formats above, this one is set on a connection
    // that is already open.
    EXPECT_EQ(DescribeColumn(c, u"TS", asString)->Length(), 22 + 4);
}

TEST_F(OraDescribeTest, UnicodeDoublesTheTextLayout) {
    StartListener();
    TOCIConnection* c = NewConnection();
    // Unicode is chosen before Connect, so the session is opened with it; the cases then differ
    // from the narrow ones in type and size but not in length.
    c->SetProp(prUseUnicode, true);
    c->Connect(String());
    TDescribeSwitches plain, heap, memo, asString;
    heap.flatBuffers = false;
    memo.longStrings = false;
    asString.numberAsString = true;
    // The border between inline and referenced text counts characters, not bytes: V31 stays inline
    // although it now takes (31 + 1) * 2 = 64 bytes. The number as text keeps its length of 12 and
    // takes (12 + 1) * 2 = 26 bytes.
    RunCases(c, {
                    {"V31", heap, dcWideString, 0, 31, 0, 64},
                    {"V32", heap, dcWideStringRef, 0, 32, 0, PointerSlot},
                    {"V4000", memo, dcWideMemo, dcWideString, 4000, 0, PointerSlot},
                    {"L", plain, dcWideMemo, 0, 0, 0, PointerSlot},
                    {"CL", plain, dcOraWideClob, 0, 0, 0, PointerSlot},
                    {"N10_2", asString, dcWideString, dcOraNumber, 12, 2, 26},
                });
    // Wide CLOBs have a switch of their own: with it off, the column goes back to dcOraClob while
    // the connection stays in Unicode.
    c->SetProp(prEnableWideOraClob, false);
    RunCases(c, {{"CL", plain, dcOraClob, 0, 0, 0, PointerSlot}});
}

TEST_F(OraDescribeTest, RowIdColumnIsNeverRequiredAndMissingColumnsEndTheList) {
    StartListener();
    TOCIConnection* c = Connected();
    TCommandPtr command = NewCommand(c, u"SELECT K.ROWID, K.C10, K.N9 FROM KINDS K");
    command->Prepare();
    command->InternalExecute(OCI_DESCRIBE_ONLY);
    std::vector<TFieldDescPtr> fields = DescribeAll(command.get());
    // Must be an ASSERT, since the lines below index the vector and would read past its end if a
    // column were absent.
    ASSERT_EQ(fields.size(), 3u);
    // The server describes the ROWID as not nullable.
    EXPECT_EQ(fields[0]->Name(), u"ROWID");
    EXPECT_EQ(fields[0]->DataType(), dcAnsiString);
    EXPECT_EQ(fields[0]->SubDataType(), dcOraRowId);
    EXPECT_EQ(fields[0]->Length(), 18);
    EXPECT_EQ(fields[0]->Size(), 19u);
    // The not-null flag from the server is overridden for a ROWID, while C10 beside it keeps its
    // own and stays required.
    EXPECT_FALSE(fields[0]->Required());
    EXPECT_TRUE(fields[1]->Required());
    for (std::size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(fields[k]->ActualFieldNo(), Word(k + 1));
    TFieldDescPtr beyond(new TFieldDesc());
    // Asking one past the last column returns false and does not throw. DescribeAll depends on
    // this to end its loop.
    EXPECT_FALSE(command->GetFieldDesc(4, beyond.get(), true, true));
}

// --- On the double ------------------------------------------------------------------------------------

class OraDescribeDoubleTest : public OraClientTest {
protected:
    void SetUp() override {
        OraClientTest::SetUp();
        InitDouble(10, 2, 0, 1);
    }
    // Commands go before the connections that created them, and both before the handle count,
    // which can reach zero only once everything is released. The base class is torn down last
    // because the double is still being queried until then.
    void TearDown() override {
        commands.clear();
        connections.clear();
        EXPECT_EQ(Double().LiveHandles(), 0);
        OraClientTest::TearDown();
    }
    TOCIDouble& Double() { return TOCIDouble::Instance(); }
    struct TColumn {
        const char* name;
        // Type, size, precision and scale are given as the server would report them, before any
        // mapping. A nullable of 0 makes the column not null, which the tests expect to see as
        // Required.
        int type, size, precision, scale, nullable;
        int form = 1, charLength = 0, fraction = 0;
    };
    // Columns are appended in order to those the double already has, so their position here is the
    // number to pass to GetFieldDesc.
    void Script(const std::vector<TColumn>& columns) {
        for (const TColumn& k : columns)
            Double().AddColumn(k.name, k.type, k.size, k.precision, k.scale, k.nullable, k.form, k.charLength,
                               k.fraction);
    }
    // The returned pointer is borrowed: the fixture's vectors own the command and its connection
    // until TearDown. The text of the query does not matter, since the described columns come from
    // Script.
    TOCICommand* Command(bool oci7 = false) {
        connections.emplace_back(new TOCIConnection());
        TOCIConnection* c = connections.back().get();
        c->SetUsername(u"SCOTT");
        c->SetPassword(u"tiger");
        c->SetServer(u"srv");
        c->SetProp(prUseOCI7, oci7);
        c->Connect(String());
        commands.emplace_back(c->CreateCommand());
        TOCICommand* command = commands.back().get();
        command->SetSQL(u"SELECT * FROM T");
        // In OCI 7 mode the command is handed back unprepared, so that the test can select the
        // call style first.
        if (!oci7) command->Prepare();
        return command;
    }
    // Members are destroyed in reverse order, which would release the connections first. TearDown
    // therefore clears both vectors itself, in the order the handles need.
    std::vector<TCommandPtr> commands;
    std::vector<TConnectionPtr> connections;
};

TEST_F(OraDescribeDoubleTest, KindsTheStandInLacks) {
    Script({{"BF", 100, 4, 0, 0, 1},
            {"BD", 101, 8, 0, 0, 1},
            {"UR_SHORT", 104, 4, 0, 0, 1},
            {"UR", 104, 10, 0, 0, 1},
            {"LABEL", 106, 255, 0, 0, 1},
            {"ODD", 25, 12, 0, 0, 1},
            {"CF", 115, 530, 0, 0, 1},
            {"CUR", 116, 0, 0, 0, 1},
            {"NV", 1, 40, 0, 0, 0, 2, 10}});
    TOCICommand* command = Command();
    std::vector<TFieldDescPtr> fields = DescribeAll(command, false);
    // The empty switches are only placeholders, as nothing applies them here; the layout comes
    // from flat buffers being off and long strings on. A row id of type 104 is told apart by its
    // size: 4 gives the fixed 18 characters of a ROWID, 10 gives a UROWID of 14. NV, with 40
    // characters, is past the inline border and becomes a reference.
    const std::vector<TDescribeCase> want = {
        {"BF", {}, dcFloat, dcOraBinaryFloat, 38, 127, 8},
        {"BD", {}, dcFloat, dcOraBinaryDouble, 38, 127, 8},
        {"UR_SHORT", {}, dcAnsiString, dcOraRowId, 18, 0, 19},
        {"UR", {}, dcAnsiString, dcOraURowId, 14, 0, 15},
        {"LABEL", {}, dcOraLabel, 0, 0, 0, 255},
        {"ODD", {}, dcOraUndefined, 0, 0, 0, 12},
        {"CF", {}, dcOraCFile, 0, 0, 0, PointerSlot},
        {"CUR", {}, dcCursor, 0, 0, 0, PointerSlot},
        {"NV", {}, dcAnsiStringRef, dcOraNChar, 40, 0, PointerSlot}};
    ASSERT_EQ(fields.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(StringToUtf8(fields[k]->Name()), want[k].column);
        ExpectLayout(*fields[k], want[k]);
    }
    // Index 8 is NV, the only column scripted as not nullable.
    EXPECT_TRUE(fields[8]->Required());
}

TEST_F(OraDescribeDoubleTest, UnknownCodesAndOldClientsAreNotSupported) {
    Script({{"WHAT", 999, 4, 0, 0, 1}, {"TS", 187, 11, 0, 6, 1, 1, 0, 6}});
    TOCICommand* command = Command();
    TFieldDescPtr field(new TFieldDesc());
    // The inner handler checks the message and then throws again, because EXPECT_THROW must still
    // see the exception leave the statement. Without the rethrow the test would fail even with the
    // right message.
    EXPECT_THROW(
        try { command->GetFieldDesc(1, field.get(), true, true); } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Data type is not supported");
            throw;
        },
        Exception);
    // An unsupported column spoils only its own describe: the next one still succeeds, on the same
    // command and even with the same descriptor.
    EXPECT_TRUE(command->GetFieldDesc(2, field.get(), true, true));
    EXPECT_EQ(field->DataType(), dcOraTimeStamp);
    // A client before 9.0 knows no timestamps.
    const Word saved = OCIVersion;
    // The version is a global read at each describe, so the same column that was just accepted is
    // now refused without preparing again. The guard below puts the saved value back even if an
    // expectation throws.
    OCIVersion = 8170;
    auto restore = Finally([&] { OCIVersion = saved; });
    EXPECT_THROW(command->GetFieldDesc(2, field.get(), true, true), Exception);
}

TEST_F(OraDescribeDoubleTest, OCI7DescribeMapsTheOldKinds) {
    Script({{"S", 1, 20, 0, 0, 1},
            {"BIG", 1, 300, 0, 0, 1},
            {"MID", 1, 40, 0, 0, 1},
            {"FIX", 96, 5, 0, 0, 0},
            {"N", 2, 22, 6, 0, 1},
            {"F", 2, 22, 10, 2, 1},
            {"NFREE", 2, 22, 0, -127, 1},
            {"L", 8, 0, 0, 0, 1},
            {"RID", 11, 6, 0, 0, 1},
            {"D", 12, 7, 0, 0, 1},
            {"R", 23, 300, 0, 0, 1},
            {"LR", 24, 0, 0, 0, 1},
            {"LABEL", 106, 40, 0, 0, 1}});
    TOCICommand* command = Command(true);
    // The call style has to be set before the first describe, as the command has not been prepared
    // and this decides which interface answers.
    command->SetOCICallStyle(OCI73);
    std::vector<TFieldDescPtr> fields = DescribeAll(command, false, false);
    // With flat buffers and long strings both off, text splits three ways by length: 20 inline, 40
    // by reference, 300 as a memo. Raw data does not follow: R keeps its 300 bytes inline, 302
    // with the two extra. NFREE keeps a precision of 0 here, where the direct describe gives 38.
    const std::vector<TDescribeCase> want = {{"S", {}, dcAnsiString, 0, 20, 0, 21},
                                             {"BIG", {}, dcMemo, dcAnsiString, 300, 0, PointerSlot},
                                             {"MID", {}, dcAnsiStringRef, 0, 40, 0, PointerSlot},
                                             {"FIX", {}, dcAnsiString, 0, 5, 0, 6},
                                             {"N", {}, dcInt32, 0, 6, 0, 4},
                                             {"F", {}, dcFloat, 0, 10, 2, 8},
                                             {"NFREE", {}, dcFloat, 0, 0, 127, 8},
                                             {"L", {}, dcMemo, 0, 0, 0, PointerSlot},
                                             {"RID", {}, dcAnsiString, dcOraRowId, 18, 0, 19},
                                             {"D", {}, dcDateTime, 0, 0, 0, 7},
                                             {"R", {}, dcVarBytes, 0, 300, 0, 302},
                                             {"LR", {}, dcBlob, 0, 0, 0, PointerSlot},
                                             {"LABEL", {}, dcOraLabel, 0, 0, 0, 40}};
    ASSERT_EQ(fields.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(StringToUtf8(fields[k]->Name()), want[k].column);
        ExpectLayout(*fields[k], want[k]);
        // Index 3 is FIX, the one column scripted as not nullable, so this checks both the
        // required field and that no other becomes required.
        EXPECT_EQ(fields[k]->Required(), k == 3) << want[k].column;
    }
    EXPECT_TRUE(fields[3]->Fixed());
    // Numbers as text; kinds the old interface has no form for.
    command->SetProp(prNumberAsString, true);
    TFieldDescPtr number(new TFieldDesc());
    // Column 7 is NFREE, counted from 1. The switch takes effect on the next GetFieldDesc, with no
    // new describe of the statement: the column that was a float above is now text of 38
    // characters in 41 bytes.
    ASSERT_TRUE(command->GetFieldDesc(7, number.get(), false, false));
    ExpectLayout(*number, {"NFREE", {}, dcAnsiString, dcOraNumber, 38, 127, 41});
    // Becomes column 14, after the 13 scripted ones. The column has to exist for the check to mean
    // anything: a missing one returns false, as DescribeAll relied on above, while an existing LOB
    // must throw.
    Double().AddColumn("CL", 112, 4000, 0, 0, 1, 1, 0, 0);
    TFieldDescPtr lob(new TFieldDesc());
    EXPECT_THROW(command->GetFieldDesc(14, lob.get(), false, false), Exception);
}
