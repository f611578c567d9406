// The Oracle record set against the stand-in in direct mode: blocks of rows straight into the
// record cache, the side buffer for converted and heap columns, the end of the rows, closing
// the cursor early, and the values read back from the records.
#include "tests/dataaccess/oracle/OraDirectSupport.h"
#include "tests/support/HeldRows.h"

#include "platform/rtl/Bcd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using TRecordSetPtr = std::unique_ptr<TOCIRecordSet, TFreeDeleter>;

constexpr int RecordSetRows = 60;

// Row n's wide numbers, as wide as the stand-in keeps them.
std::string BigOf(int n) { return std::to_string(9000000000000LL + n); }
std::string PreciseOf(int n) { return "1234567." + std::to_string(10000 + n); }

constexpr int NoteRows = 30;
// Row n's LONG text: from one piece to several.
std::string NoteOf(int n) {
    std::string text;
    for (int k = 0; text.size() < std::size_t(n) * 5000; ++k) text += "note " + std::to_string(n) + "." + std::to_string(k) + ";";
    return text;
}

}  // namespace

class OraRecordSetTest : public OraDirectTest {
protected:
    static void SetUpTestSuite() {
        OraDirectTest::SetUpTestSuite();
        engine->CreateTable("SCOTT", TableDef{"ITEMS",
                                              {{"ID", OraType::Number, 9, 0, false, true},
                                               {"NAME", OraType::Varchar2, 40},
                                               {"BIG", OraType::Number, 15, 0},
                                               {"AMOUNT", OraType::Number, 10, 2},
                                               {"PRECISE", OraType::Number, 30, 5},
                                               {"HIRED", OraType::Date},
                                               {"CODE", OraType::Varchar2, 6, 0, true},
                                               {"NOTE", OraType::Varchar2, 300}}});
        OraTableWriter w(*engine, "SCOTT", "ITEMS");
        for (int n = 1; n <= RecordSetRows; ++n)
            w.Append({OraValue::Integer(n), OraValue::String("item " + std::to_string(n)),
                      OraValue::Number(OraNumber::Parse(BigOf(n))),
                      OraValue::Number(OraNumber::Parse(std::to_string(n) + ".25")),
                      OraValue::Number(OraNumber::Parse(PreciseOf(n))),
                      OraValue::Date(OraDate::FromParts(2020, 1 + n % 12, 1 + n % 28, n % 24, n % 60, 7)),
                      n % 2 ? OraValue::String("AB") : OraValue::Null(),
                      OraValue::String(std::string(250, char('a' + n % 26)))});
        engine->CreateTable("SCOTT", TableDef{"NOTES", {{"ID", OraType::Number, 6, 0}, {"BODY", OraType::Long}}});
        OraTableWriter notes(*engine, "SCOTT", "NOTES");
        for (int n = 1; n <= NoteRows; ++n)
            notes.Append({OraValue::Integer(n), n % 7 ? OraValue::String(NoteOf(n)) : OraValue::Null()});
    }

    TRecordSetPtr NewRecordSet(TOCIConnection* c, const String& sql) {
        TRecordSetPtr rs(new TOCIRecordSet());
        rs->SetConnection(c);
        rs->SetSQL(sql);
        return rs;
    }

    // Every row's values, column by column, read through the store.
    static std::vector<std::vector<Variant>> ReadAll(TOCIRecordSet* rs) {
        std::vector<std::vector<Variant>> rows;
        void* buf = nullptr;
        rs->AllocRecBuf(buf);
        auto release = Finally([&] { rs->FreeRecBuf(buf); });
        rs->SetToBegin();
        for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) {
            std::vector<Variant> row;
            for (Word f = 1; f <= rs->FieldCount(); ++f) {
                Variant v;
                rs->GetFieldAsVariant(f, buf, v);
                row.push_back(v);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }
};

TEST_F(OraRecordSetTest, BlocksOfTwentyFiveUntilAShortOneEndsTheRows) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
    rs->Open();
    // The first block only.
    EXPECT_EQ(rs->RecordCount(), 25);
    EXPECT_FALSE(rs->NoData());
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetching);
    EXPECT_TRUE(rs->FetchRows(false));
    EXPECT_EQ(rs->RecordCount(), 50);
    // 10 of 25: the end, and the block's unused items go back to the free list.
    EXPECT_TRUE(rs->FetchRows(false));
    EXPECT_TRUE(rs->NoData());
    EXPECT_EQ(rs->RecordCount(), RecordSetRows);
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetched);
    Integer freeItems = 0;
    for (PItemHeader item = rs->BlockMan().FirstFree; item; item = item->Next) ++freeItems;
    EXPECT_EQ(freeItems, 15);
    EXPECT_FALSE(rs->FetchRows(false));
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), std::size_t(RecordSetRows));
    for (int n = 1; n <= RecordSetRows; ++n) {
        EXPECT_EQ(rows[std::size_t(n - 1)][0].AsInteger(), n);
        EXPECT_EQ(rows[std::size_t(n - 1)][1].AsString(), Utf8ToString("item " + std::to_string(n)));
    }
}

// A filter that hides the last rows of the first block: the rows shown of the blocks fetched
// after them go on numbering from the last row shown, so a jump reaches each by its number
// (rows 24 and 25 hidden: number n is row n up to 23, row n + 2 after).
TEST_F(OraRecordSetTest, RowsFetchedAfterHiddenRowsAreNumberedOnFromTheLastShown) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
    rs->Open();
    TOCIRecordSet* store = rs.get();
    auto idOf = [store](void* recBuf) {
        Variant id;
        store->GetFieldAsVariant(1, recBuf, id);
        return id.AsInteger();
    };
    rs->SetFilterFunc([idOf](void* recBuf) { return idOf(recBuf) < 24 || idOf(recBuf) > 25; });
    rs->FilterUpdated();
    void* buf = nullptr;
    rs->AllocRecBuf(buf);
    auto release = Finally([&] { rs->FreeRecBuf(buf); });
    Integer walked = 0;
    rs->SetToBegin();
    for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) ++walked;
    ASSERT_EQ(walked, RecordSetRows - 2);
    EXPECT_EQ(rs->RecordCount(), RecordSetRows - 2);
    struct Jump {
        Integer recordNo;
        Integer id;
    };
    for (const Jump& jump : {Jump{23, 23}, Jump{24, 26}, Jump{48, 50}, Jump{49, 51}, Jump{RecordSetRows - 2, RecordSetRows},
                             Jump{1, 1}, Jump{25, 27}}) {
        rs->SetRecordNo(jump.recordNo);
        rs->GetRecord(buf);
        EXPECT_EQ(idOf(buf), jump.id) << "record number " << jump.recordNo;
        EXPECT_EQ(rs->RecordNo(), jump.recordNo);
    }
}

TEST_F(OraRecordSetTest, AShortFirstFetchSetsNoDataAndNextFetchDoesNothing) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS WHERE ID <= 3");
    rs->Open();
    EXPECT_TRUE(rs->NoData());
    EXPECT_EQ(rs->RecordCount(), 3);
    const std::size_t sent = Statements().size();
    EXPECT_FALSE(rs->FetchRows(false));
    EXPECT_EQ(Statements().size(), sent);
    // No row at all leaves no block behind.
    TRecordSetPtr empty = NewRecordSet(c, u"SELECT ID FROM ITEMS WHERE ID < 0");
    empty->Open();
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->BlockMan().BlockCount(), 0);
}

TEST_F(OraRecordSetTest, ConvertedAndHeapColumnsAreExact) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prEnableLargeint, true);
    c->SetProp(prEnableBCD, true);
    c->SetProp(prEnableFMTBCD, true);
    c->Connect(String());
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, BIG, AMOUNT, PRECISE, NAME, CODE, HIRED FROM ITEMS ORDER BY ID");
    rs->SetProp(prFlatBuffers, false);
    rs->SetProp(prFetchRows, 7);
    rs->SetTrimFixedChar(true);
    rs->Open();
    EXPECT_TRUE(rs->HasConvertedFields());
    ASSERT_EQ(rs->FieldCount(), 7);
    EXPECT_EQ(rs->Fields().Items(1)->DataType(), dcInt64);
    EXPECT_EQ(rs->Fields().Items(2)->DataType(), dcBCD);
    EXPECT_EQ(rs->Fields().Items(3)->DataType(), dcFMTBCD);
    EXPECT_EQ(rs->Fields().Items(4)->DataType(), dcAnsiStringRef);
    EXPECT_GT(rs->FetchBlockItemSize(), 0);
    rs->SetToEnd();
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), std::size_t(RecordSetRows));
    // At the end of the rows the side buffer goes.
    EXPECT_EQ(rs->FetchBlockItemSize(), 0);
    void* buf = nullptr;
    rs->AllocRecBuf(buf);
    auto release = Finally([&] { rs->FreeRecBuf(buf); });
    rs->SetToBegin();
    for (int n = 1; n <= RecordSetRows; ++n) {
        const std::vector<Variant>& row = rows[std::size_t(n - 1)];
        EXPECT_EQ(row[1].AsInt64(), std::stoll(BigOf(n))) << n;
        EXPECT_EQ(row[2].AsString(), Utf8ToString(std::to_string(n) + ".25")) << n;
        rs->GetNextRecord(buf);
        TBcd precise;
        bool blank = true;
        rs->GetField(4, buf, &precise, blank);
        ASSERT_FALSE(blank);
        EXPECT_EQ(BcdToStr(precise), BcdToStr(StrToBcd(Utf8ToString(PreciseOf(n))))) << n;
        EXPECT_EQ(row[4].AsString(), Utf8ToString("item " + std::to_string(n)));
        // CHAR values lose their padding when the store trims fixed text; NULL stays NULL.
        if (n % 2)
            EXPECT_EQ(row[5].AsString(), u"AB");
        else
            EXPECT_TRUE(VarIsNull(row[5]) || VarIsEmpty(row[5]));
        const TDateTime hired = row[6].AsDateTime();
        EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", hired),
                  Format(u"2020-%.2d-%.2d %.2d:%.2d:07", {1 + n % 12, 1 + n % 28, n % 24, n % 60}));
    }
}

TEST_F(OraRecordSetTest, LongTextReadAsTextFillsItsMemo) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, NOTE FROM ITEMS WHERE ID <= 30 ORDER BY ID");
    rs->SetProp(prLongStrings, false);
    rs->Open();
    ASSERT_EQ(rs->Fields().Items(1)->DataType(), dcMemo);
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), 30u);
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(rows[std::size_t(n - 1)][1].AsString(), String(250, Char(u'a' + n % 26))) << n;
}

TEST_F(OraRecordSetTest, AutoCloseClosesTheCursorAndKeepsTheRows) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS WHERE ID <= 30");
    rs->SetProp(prAutoClose, true);
    rs->Open();
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetching);
    EXPECT_TRUE(rs->FetchRows(false));
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csInactive);
    EXPECT_FALSE(rs->Prepared());
    EXPECT_EQ(rs->CommandType(), ctCursor);
    EXPECT_EQ(ReadAll(rs.get()).size(), 30u);
    Variant v;
    rs->GetProp(prAutoClose, v);
    EXPECT_TRUE(v.AsBoolean());
}

TEST_F(OraRecordSetTest, ChangingFetchRowsFreesTheFetchBlock) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prEnableLargeint, true);
    c->Connect(String());
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, BIG FROM ITEMS ORDER BY ID");
    rs->Open();
    EXPECT_EQ(rs->RecordCount(), 25);
    EXPECT_GT(rs->FetchBlockItemSize(), 0);
    rs->SetProp(prFetchRows, 30);
    EXPECT_EQ(rs->FetchBlockItemSize(), 0);
    // The next block is fetched with a side buffer of the new size.
    EXPECT_TRUE(rs->FetchRows(false));
    EXPECT_EQ(rs->RecordCount(), 55);
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), std::size_t(RecordSetRows));
    for (int n = 1; n <= RecordSetRows; ++n) EXPECT_EQ(rows[std::size_t(n - 1)][1].AsInt64(), std::stoll(BigOf(n)));
}

TEST_F(OraRecordSetTest, AStatementWithoutRowsIsRefused) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"UPDATE ITEMS SET NAME = NAME WHERE ID = 0");
    EXPECT_THROW(
        try { rs->Open(); } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"SQL statement doesn't return rows");
            throw;
        },
        Exception);
}

TEST_F(OraRecordSetTest, AFetchFailingMidwayKeepsTheRowsHeldBefore) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
    // The server goes away in the middle of the second block.
    OraFaults faults;
    faults.closeAfterRows = 40;
    listener->SetFaults(faults);
    rs->Open();
    ASSERT_EQ(rs->RecordCount(), 25);
    EXPECT_THROW(rs->FetchRows(false), Exception);
    EXPECT_EQ(rs->RecordCount(), 25);
    EXPECT_EQ(rs->BlockMan().BlockCount(), 1);
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows.back()[0].AsInteger(), 25);
}

// --- Field values --------------------------------------------------------------------------------

TEST_F(OraRecordSetTest, InvalidOracleDatesReadAsNull) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT HIRED FROM ITEMS WHERE ID = 1");
    rs->Open();
    void* buf = nullptr;
    rs->AllocRecBuf(buf);
    auto release = Finally([&] { rs->FreeRecBuf(buf); });
    rs->SetToBegin();
    rs->GetNextRecord(buf);
    ASSERT_FALSE(rs->GetNull(1, buf));
    Byte* date = static_cast<Byte*>(buf) + rs->Fields().Items(0)->Offset();
    struct Case {
        int at;
        Byte value;
    } invalid[] = {{4, 0}, {4, 25}, {5, 0}, {5, 61}, {6, 0}, {6, 61}};
    for (const Case& k : invalid) {
        Byte saved[7];
        std::memcpy(saved, date, 7);
        date[k.at] = k.value;
        EXPECT_TRUE(rs->GetNull(1, buf)) << k.at << " " << int(k.value);
        // Converted, an invalid date gives the first day's end as a time stamp, and 0 as a date.
        double msecs = 0, dateTime = 1;
        rs->GetDateFromBuf(date, rs->Fields().Items(0), &msecs, dfMSecs);
        rs->GetDateFromBuf(date, rs->Fields().Items(0), &dateTime, dfDateTime);
        EXPECT_EQ(msecs, 86400000.0) << k.at << " " << int(k.value);
        EXPECT_EQ(dateTime, 0.0) << k.at << " " << int(k.value);
        std::memcpy(date, saved, 7);
    }
    // Month and day both 0; either alone is still a date to the check.
    date[2] = 0;
    date[3] = 0;
    EXPECT_TRUE(rs->GetNull(1, buf));
    rs->SetNull(1, buf, false);
    EXPECT_TRUE(rs->GetNull(1, buf));
    // Writing a value puts the 7 bytes back.
    rs->PutFieldAsVariant(1, buf, Variant(EncodeDateTime(2021, 3, 4, 5, 6, 7, 0)));
    EXPECT_FALSE(rs->GetNull(1, buf));
    const Byte expected[7] = {120, 121, 3, 4, 6, 7, 8};
    EXPECT_EQ(std::memcmp(date, expected, 7), 0);
}

// Fixed-width text read through the store turns every lone line feed into CR LF when the
// connection converts line ends, and is copied whole otherwise.
TEST_F(OraRecordSetTest, FixedWidthTextGetsCRLFWhenLineEndsAreConverted) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS");
    const struct {
        const char* text;
        bool convert;
        const char* expected;
    } cases[] = {
        {"a\nb", true, "a\r\nb"},
        {"a\r\nb", true, "a\r\nb"},
        {"\n\n", true, "\r\n\r\n"},
        {"ab\n", false, "ab\n"},
    };
    constexpr int width = 8;
    for (const auto& k : cases) {
        c->SetProp(prConvertEOL, k.convert);
        for (const bool wide : {false, true}) {
            std::unique_ptr<TFieldDesc, TFreeDeleter> field(rs->GetFieldDescType()->Create<TFieldDesc>());
            field->SetDataType(wide ? dcFixedWideChar : dcFixedChar);
            field->SetLength(width);
            field->SetSize(wide ? width * 2 + 2 : width + 1);
            std::u16string source(width + 1, u'\0'), dest(width * 2 + 2, u'x');
            std::string narrow(width + 1, '\0'), narrowDest(width * 2 + 2, 'x');
            for (std::size_t i = 0; k.text[i]; ++i) source[i] = char16_t(k.text[i]), narrow[i] = k.text[i];
            std::string got;
            if (wide) {
                rs->GetFieldData(field.get(), source.data(), dest.data());
                for (std::size_t i = 0; dest[i]; ++i) got += char(dest[i]);
            } else {
                rs->GetFieldData(field.get(), narrow.data(), narrowDest.data());
                got = narrowDest.c_str();
            }
            EXPECT_EQ(got, k.expected) << k.text << (wide ? " wide" : "");
        }
    }
    c->SetProp(prConvertEOL, false);
}

TEST_F(OraRecordSetTest, SettingALongTextFieldNullClearsItsBlob) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT NOTE FROM ITEMS WHERE ID = 1");
    rs->SetProp(prLongStrings, false);
    rs->Open();
    rs->SetToBegin();
    rs->GetNextRecord(nullptr);
    void* record = TBlockManager::GetRecordPtr(rs->CurrentItem());
    EXPECT_FALSE(rs->GetNull(1, record));
    EXPECT_EQ(rs->GetBlobSize(1, record), 250u);
    rs->SetNull(1, record, true);
    EXPECT_EQ(rs->GetBlobSize(1, record), 0u);
    EXPECT_TRUE(rs->GetNull(1, record));
}

TEST_F(OraRecordSetTest, SmallIntegersKeepToTheirTwoBytes) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prSmallintPrecision, 9);
    c->Connect(String());
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, NAME FROM ITEMS WHERE ID <= 30 ORDER BY ID");
    rs->Open();
    ASSERT_EQ(rs->Fields().Items(0)->DataType(), dcInt16);
    // Two-byte integers land in their own slots, the names after them intact.
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), 30u);
    for (int n = 1; n <= 30; ++n) {
        EXPECT_EQ(rows[std::size_t(n - 1)][0].AsInteger(), n);
        EXPECT_EQ(rows[std::size_t(n - 1)][1].AsString(), Utf8ToString("item " + std::to_string(n)));
    }
}

// --- REF CURSORs of a PL/SQL block --------------------------------------------------------------

class OraRecordSetRefCursorTest : public OraRecordSetTest {
protected:
    static constexpr const char16_t* TwoCursorsBlock =
        u"begin open :a for SELECT ID, NAME FROM ITEMS WHERE ID <= 30 ORDER BY ID; "
        u"open :b for SELECT ID FROM ITEMS WHERE ID > 57 ORDER BY ID; end;";

    static void DeclareCursors(TOCICommand* command) {
        for (const char16_t* name : {u"a", u"b"}) {
            TOraParamDesc* p = command->FindParam(name);
            ASSERT_NE(p, nullptr) << StringToUtf8(name);
            p->SetParamType(pdOutput);
            p->SetDataType(dcCursor);
        }
    }

    static std::vector<Integer> Ids(TOCIRecordSet* rs) {
        std::vector<Integer> ids;
        for (const std::vector<Variant>& row : ReadAll(rs)) ids.push_back(row[0].AsInteger());
        return ids;
    }

    static std::vector<Integer> Range(Integer from, Integer to) {
        std::vector<Integer> ids;
        for (Integer n = from; n <= to; ++n) ids.push_back(n);
        return ids;
    }
};

// The first cursor gives the rows, fetched block by block; closing hands the command its own
// cursor back, and opening again runs the block again.
TEST_F(OraRecordSetRefCursorTest, TheFirstCursorOfABlockGivesTheRows) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, TwoCursorsBlock);
    DeclareCursors(rs->OraCommand());
    rs->Open();
    EXPECT_EQ(rs->CommandType(), ctCursor);
    ASSERT_EQ(rs->FieldCount(), 2);
    EXPECT_EQ(rs->Fields().Items(1)->Name(), u"NAME");
    EXPECT_EQ(rs->RecordCount(), 25);
    EXPECT_EQ(rs->FetchCursor(), rs->OraCommand()->FindParam(u"a")->GetAsCursor());
    EXPECT_FALSE(rs->OraCommand()->NativeCursor());
    rs->FetchAll();
    EXPECT_EQ(Ids(rs.get()), Range(1, 30));
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetched);

    rs->Close();
    EXPECT_TRUE(rs->OraCommand()->NativeCursor());
    EXPECT_EQ(rs->FetchCursor(), nullptr);
    rs->Open();
    rs->FetchAll();
    EXPECT_EQ(Ids(rs.get()), Range(1, 30));
    rs->Close();
}

// A cursor already fetched to its end is passed over for the next one.
TEST_F(OraRecordSetRefCursorTest, ACursorFetchedToItsEndIsSkipped) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, TwoCursorsBlock);
    TOCICommand* command = rs->OraCommand();
    DeclareCursors(command);
    command->Prepare();
    command->Execute(1);
    TOraCursor* first = command->FindParam(u"a")->GetAsCursor();
    ASSERT_NE(first, nullptr);
    {
        TCommandPtr drain = NewCommand(c, String());
        drain->SetCursor(first);
        Integer id = 0;
        sb2 indicator = 0;
        drain->DefineData(1, dcInt32, dcUnknown, 4, &id, &indicator);
        while (drain->InternalFetch(1) == 1) {
        }
        drain->SetCursor(nullptr);
    }
    rs->Open();
    EXPECT_EQ(rs->FetchCursor(), command->FindParam(u"b")->GetAsCursor());
    ASSERT_EQ(rs->FieldCount(), 1);
    EXPECT_EQ(Ids(rs.get()), Range(58, RecordSetRows));
    rs->Close();
}

// A cursor of another kind is refused, and the command keeps the cursor it had with the
// reference it holds on it, which it gives back as it leaves that cursor.
TEST_F(OraRecordSetRefCursorTest, ACursorRefusedLeavesTheOneHeld) {
    struct TForeignCursor : TCRCursor {
        bool CanFetch() override { return false; }
    };
    StartListener();
    TOCIConnection* c = Connected();
    TCommandPtr command = NewCommand(c, String());
    auto* held = new TOraCursor();
    command->SetCursor(held);
    held->Release();  // the command's reference is the only one now
    TForeignCursor foreign;
    EXPECT_THROW(command->SetCursor(&foreign), Exception);
    ASSERT_EQ(command->Cursor(), held);
    EXPECT_EQ(held->RefCount(), 1);
    held->AddRef();
    command->SetCursor(nullptr);
    EXPECT_EQ(held->RefCount(), 1);
    held->Release();
}

// A block opening no cursor, or whose cursor parameters are all spent, gives no rows.
TEST_F(OraRecordSetRefCursorTest, ABlockWithoutACursorIsRefused) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"begin :n := 1; end;");
    TOraParamDesc* n = rs->OraCommand()->FindParam(u"n");
    n->SetParamType(pdOutput);
    n->SetDataType(dcInt32);
    try {
        rs->Open();
        FAIL() << "a block without a cursor opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"SQL statement doesn't return rows");
    }
    EXPECT_NE(rs->CommandType(), ctCursor);
}

// --- LONG columns -------------------------------------------------------------------------------

// LONG values arrive piece by piece into each row's blob, across blocks; a null stays null.
TEST_F(OraRecordSetTest, LongColumnsFillTheirBlobsThroughTheDynamicDefine) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, BODY FROM NOTES ORDER BY ID");
    rs->Open();
    ASSERT_EQ(rs->Fields().Items(1)->DataType(), dcMemo);
    rs->FetchAll();
    void* buf = nullptr;
    rs->AllocRecBuf(buf);
    auto release = Finally([&] { rs->FreeRecBuf(buf); });
    rs->SetToBegin();
    int n = 0;
    for (rs->GetNextRecord(buf); !rs->Eof(); rs->GetNextRecord(buf)) {
        ++n;
        SCOPED_TRACE(n);
        if (n % 7 == 0) {
            EXPECT_TRUE(rs->GetNull(2, buf));
            continue;
        }
        ASSERT_FALSE(rs->GetNull(2, buf));
        const std::string expected = NoteOf(n);
        ASSERT_EQ(rs->GetBlobSize(2, buf), Cardinal(expected.size()));
        std::string text(expected.size(), '\0');
        rs->ReadBlob(2, buf, 0, Cardinal(text.size()), text.data());
        EXPECT_TRUE(text == expected);
    }
    EXPECT_EQ(n, NoteRows);
}

// --- Fetching everything ------------------------------------------------------------------------

// A fetch-all brings every block; stopped between blocks it closes the cursor and keeps what
// it has; failing midway it keeps the rows held before and leaves the command inactive.
TEST_F(OraRecordSetTest, FetchAllRunsToTheEndOrStopsBetweenBlocks) {
    StartListener();
    TOCIConnection* c = Connected();
    {
        TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
        rs->Open();
        rs->FetchAll();
        EXPECT_EQ(rs->RecordCount(), RecordSetRows);
        EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetched);
        rs->Close();
    }
    {
        TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
        rs->Open();
        int blocks = 0;
        rs->OnAfterFetch = [&] {
            if (++blocks == 1) rs->BreakFetch();
        };
        rs->FetchAll();
        EXPECT_EQ(blocks, 1);
        EXPECT_EQ(rs->RecordCount(), 50);
        EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetched);
        EXPECT_FALSE(rs->FetchRows(false));
        ASSERT_EQ(ReadAll(rs.get()).size(), 50u);
        // A new fetch-all is not stopped by the old request.
        rs->Close();
        rs->Open();
        rs->FetchAll();
        EXPECT_EQ(rs->RecordCount(), RecordSetRows);
        rs->Close();
    }
    {
        TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
        OraFaults faults;
        faults.closeAfterRows = 40;
        listener->SetFaults(faults);
        rs->Open();
        EXPECT_THROW(rs->FetchAll(), Exception);
        EXPECT_EQ(rs->OraCommand()->GetCursorState(), csInactive);
        EXPECT_EQ(rs->RecordCount(), 25);
        EXPECT_EQ(ReadAll(rs.get()).back()[0].AsInteger(), 25);
    }
}

// --- Fetching on a worker -----------------------------------------------------------------------

class OraRecordSetWorkerTest : public OraRecordSetTest {
protected:
    // The rows come slowly enough for the user-interface thread to meet the worker.
    TRecordSetPtr SlowNonBlockingRecordSet(TOCIConnection* c, const String& sql) {
        OraFaults faults;
        faults.replyDelayMs = 15;
        listener->SetFaults(faults);
        TRecordSetPtr rs = NewRecordSet(c, sql);
        rs->Open();
        rs->OraCommand()->SetProp(prNonBlocking, true);
        rs->AfterFetchAll = [this](bool ok) { fetchAllResults.push_back(ok); };
        rs->OnAfterFetch = [this] { ++afterFetchCalls; };
        return rs;
    }

    // Holds the server's next reply (the slow replies' delay kept) until the gate opens; the
    // test and the fixture open it at the end whatever happened, so the server never waits past
    // the test.
    struct ReplyGate {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false;
        bool open = false;
    };
    void HoldNextReply() {
        OraFaults faults;
        faults.replyDelayMs = 15;
        faults.rewriteReply = [gate = gate](std::vector<Byte>&) {
            std::unique_lock<std::mutex> l(gate->lock);
            gate->held = true;
            gate->changed.notify_all();
            gate->changed.wait(l, [&] { return gate->open; });
        };
        listener->SetFaults(faults);
    }
    ::testing::AssertionResult AwaitReplyHeld() {
        std::unique_lock<std::mutex> l(gate->lock);
        return qv::test::AwaitOn(gate->changed, l, "the server to hold its reply", [this] { return gate->held; });
    }
    void OpenGate() {
        std::lock_guard<std::mutex> l(gate->lock);
        gate->open = true;
        gate->changed.notify_all();
    }
    void TearDown() override {
        OpenGate();
        OraRecordSetTest::TearDown();
    }

    // Runs the utility window's messages until the fetch-all has reported.
    ::testing::AssertionResult PumpUntilFetchAllEnds() {
        return PumpUntil("the fetch-all to report", [this] { return !fetchAllResults.empty(); });
    }

    std::vector<bool> fetchAllResults;
    int afterFetchCalls = 0;
    std::shared_ptr<ReplyGate> gate = std::make_shared<ReplyGate>();
};

// Reading past the rows held waits for the worker's next block instead of ending early.
TEST_F(OraRecordSetWorkerTest, RowsAreReadWhileTheWorkerFetches) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = SlowNonBlockingRecordSet(c, u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
    rs->FetchAll();
    EXPECT_TRUE(rs->FetchingAll());
    std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
    ASSERT_EQ(rows.size(), std::size_t(RecordSetRows));
    for (int n = 1; n <= RecordSetRows; ++n) {
        EXPECT_EQ(rows[std::size_t(n - 1)][0].AsInteger(), n);
        EXPECT_EQ(rows[std::size_t(n - 1)][1].AsString(), Utf8ToString("item " + std::to_string(n)));
    }
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    // The worker tells of its blocks once, at the end.
    EXPECT_EQ(afterFetchCalls, 1);
    EXPECT_EQ(rs->RecordCount(), RecordSetRows);
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetched);
    rs->Close();
}

// A break request or a close stops the worker between blocks; the rows it brought stay until
// the close, and the record set opens again.
TEST_F(OraRecordSetWorkerTest, BreakFetchAndCloseStopTheWorker) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = SlowNonBlockingRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
    // The break comes while the worker waits for its first block, so more blocks remain.
    HoldNextReply();
    auto openAtTheEnd = Finally([this] { OpenGate(); });  // before the record set waits for its worker
    rs->FetchAll();
    ASSERT_TRUE(AwaitReplyHeld());
    rs->BreakFetch();
    OpenGate();
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetched);
    EXPECT_LT(rs->RecordCount(), RecordSetRows);
    EXPECT_EQ(Integer(ReadAll(rs.get()).size()), rs->RecordCount());

    rs->Close();
    fetchAllResults.clear();
    rs->Open();
    rs->FetchAll();
    rs->Close();
    // The worker's end step ran within the close.
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_FALSE(rs->FetchingAll());

    fetchAllResults.clear();
    rs->Open();
    rs->FetchAll();
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(rs->RecordCount(), RecordSetRows);
    rs->Close();
}

// The filter a fetch-all worker judges its rows with stays whole until the worker ends: a text
// set twice meanwhile waits, and the end applies the last one together with the record filter
// in force. The worker is held inside the record filter while the texts change, so a filter
// taken away under it would be read after it was freed (AddressSanitizer watches).
TEST_F(OraRecordSetWorkerTest, AFilterSetTwiceWhileTheWorkerJudgesRowsAppliesTheLastAtTheEnd) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = SlowNonBlockingRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
    struct JudgeGate {
        std::mutex lock;
        std::condition_variable changed;
        std::thread::id testThread = std::this_thread::get_id();
        bool entered = false;
        bool released = false;
    };
    auto judge = std::make_shared<JudgeGate>();
    auto releaseAtTheEnd = Finally([judge] {
        std::lock_guard<std::mutex> l(judge->lock);
        judge->released = true;
        judge->changed.notify_all();
    });
    TOCIRecordSet* store = rs.get();
    // Keeps the odd IDs; the worker's first judgement waits until the test lets it go on.
    rs->SetFilterFunc([judge, store](void* recBuf) {
        if (std::this_thread::get_id() != judge->testThread) {
            std::unique_lock<std::mutex> l(judge->lock);
            judge->entered = true;
            judge->changed.notify_all();
            judge->changed.wait(l, [&] { return judge->released; });
        }
        Variant id;
        store->GetFieldAsVariant(1, recBuf, id);
        return id.AsInteger() % 2 == 1;
    });
    rs->SetFilterText(u"ID > 10");
    rs->FetchAll();
    {
        std::unique_lock<std::mutex> l(judge->lock);
        ASSERT_TRUE(qv::test::AwaitOn(judge->changed, l, "the worker to judge a row", [&] { return judge->entered; }));
    }
    rs->SetFilterText(u"ID > 50");
    rs->SetFilterText(u"ID > 55");
    {
        std::lock_guard<std::mutex> l(judge->lock);
        judge->released = true;
        judge->changed.notify_all();
    }
    ASSERT_TRUE(PumpUntilFetchAllEnds());
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(rs->FilterText(), u"ID > 55");
    std::vector<Integer> ids;
    for (const std::vector<Variant>& row : ReadAll(rs.get())) ids.push_back(row[0].AsInteger());
    EXPECT_EQ(ids, (std::vector<Integer>{57, 59}));
    rs->Close();
}

TEST_F(OraRecordSetWorkerTest, RefusedWithoutThreadSafety) {
    StartListener();
    TOCIConnection* c = Connected();
    c->SetProp(prThreadSafety, false);
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
    rs->Open();
    rs->OraCommand()->SetProp(prNonBlocking, true);
    try {
        rs->FetchAll();
        FAIL() << "a worker on a session that is not thread-safe";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Session must be Thread Safety");
    }
    EXPECT_EQ(rs->OraCommand()->GetCursorState(), csFetching);
    EXPECT_EQ(rs->RecordCount(), 25);
    c->SetProp(prThreadSafety, true);
}

// --- Executing and fetching on a worker -----------------------------------------------------------

class OraRecordSetExecFetchTest : public OraRecordSetWorkerTest {
protected:
    // A non-blocking record set over slow replies, opened: its worker executes and fetches.
    TRecordSetPtr OpenOnWorker(TOCIConnection* c, const String& sql, bool fetchAll = false) {
        OraFaults faults;
        faults.replyDelayMs = 15;
        listener->SetFaults(faults);
        TRecordSetPtr rs = NewRecordSet(c, sql);
        rs->OraCommand()->SetProp(prNonBlocking, true);
        rs->SetProp(prFetchAll, fetchAll);
        rs->AfterExecFetch = [this](bool ok) { execResults.push_back(ok); };
        rs->AfterFetchAll = [this](bool ok) { fetchAllResults.push_back(ok); };
        rs->OnDataChanged = [this] { ++dataChanges; };
        rs->Open();
        return rs;
    }
    static std::vector<Integer> Range(Integer from, Integer to) {
        std::vector<Integer> ids;
        for (Integer n = from; n <= to; ++n) ids.push_back(n);
        return ids;
    }

    std::vector<bool> execResults;
    int dataChanges = 0;
};

// The fields are there when the open returns; the rows held can be read while the first block
// is on its way, never past it, and the rest comes on demand once the worker has ended.
TEST_F(OraRecordSetExecFetchTest, RowsAreReadWhileTheWorkerExecutesAndFetches) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = OpenOnWorker(c, u"SELECT ID, NAME FROM ITEMS ORDER BY ID");
    EXPECT_EQ(rs->FieldCount(), 2);
    EXPECT_TRUE(rs->ExecuteFetching());
    EXPECT_TRUE(rs->OraCommand()->Executing());
    const std::vector<Integer> early = QvHeldIds(rs.get());
    EXPECT_LE(early.size(), 25u);
    EXPECT_EQ(early, Range(1, Integer(early.size())));
    ASSERT_TRUE(PumpUntil("the execution to complete", [&] { return !execResults.empty(); }));
    EXPECT_EQ(execResults, std::vector<bool>{true});
    EXPECT_FALSE(rs->ExecuteFetching());
    EXPECT_FALSE(rs->OraCommand()->Executing());
    EXPECT_EQ(rs->RecordCount(), 25);
    EXPECT_EQ(QvHeldIds(rs.get()), Range(1, RecordSetRows));
    rs->Close();
}

// A filter set while the rows come is held back and applied when the fetch-all that follows
// the first block has ended.
TEST_F(OraRecordSetExecFetchTest, AFilterSetMeanwhileAppliesAtTheEnd) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = OpenOnWorker(c, u"SELECT ID FROM ITEMS ORDER BY ID", true);
    rs->SetFilterText(u"ID > 50");
    EXPECT_EQ(rs->FilterText(), u"") << "not in force while the worker runs";
    ASSERT_TRUE(PumpUntil("the fetch-all to report", [&] { return !fetchAllResults.empty(); }));
    EXPECT_EQ(execResults, std::vector<bool>{true});
    EXPECT_EQ(fetchAllResults, std::vector<bool>{true});
    EXPECT_EQ(rs->FilterText(), u"ID > 50");
    EXPECT_GE(dataChanges, 1);
    EXPECT_EQ(QvHeldIds(rs.get()), Range(51, RecordSetRows));
    rs->Close();
}

// The record filter set while the rows come is the one in force when the worker has ended,
// whether it puts one in place or takes the one in force before away.
TEST_F(OraRecordSetExecFetchTest, ARecordFilterSetMeanwhileIsTheOneInForceAtTheEnd) {
    StartListener();
    TOCIConnection* c = Connected();
    struct Case {
        const char* name;
        bool oddBeforeOpen;
        bool oddSetMeanwhile;
        std::vector<Integer> ids;
    };
    std::vector<Integer> odd;
    for (Integer n = 1; n <= RecordSetRows; n += 2) odd.push_back(n);
    const Case cases[] = {{"put in place while the rows come", false, true, odd},
                          {"taken away while the rows come", true, false, Range(1, RecordSetRows)}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        OraFaults faults;
        faults.replyDelayMs = 15;
        listener->SetFaults(faults);
        TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS ORDER BY ID");
        TOCIRecordSet* store = rs.get();
        auto oddIds = [store](void* recBuf) {
            Variant id;
            store->GetFieldAsVariant(1, recBuf, id);
            return id.AsInteger() % 2 == 1;
        };
        rs->OraCommand()->SetProp(prNonBlocking, true);
        rs->AfterExecFetch = [this](bool ok) { execResults.push_back(ok); };
        if (row.oddBeforeOpen) rs->SetFilterFunc(oddIds);
        execResults.clear();
        rs->Open();
        ASSERT_TRUE(rs->ExecuteFetching());
        rs->SetFilterFunc(row.oddSetMeanwhile ? TFilterFunc(oddIds) : TFilterFunc());
        ASSERT_TRUE(PumpUntil("the execution to complete", [&] { return !execResults.empty(); }));
        EXPECT_EQ(execResults, std::vector<bool>{true});
        EXPECT_EQ(QvHeldIds(rs.get()), row.ids);
        rs->Close();
    }
}

// A close stops a running execute-and-fetch at once, its end step run within the close; the
// record set opens again, and a session that is not thread-safe refuses the worker.
TEST_F(OraRecordSetExecFetchTest, CloseStopsTheWorkerAndTheRecordSetOpensAgain) {
    StartListener();
    TOCIConnection* c = Connected();
    TRecordSetPtr rs = OpenOnWorker(c, u"SELECT ID FROM ITEMS ORDER BY ID");
    rs->Close();
    EXPECT_EQ(execResults.size(), 1u);
    EXPECT_FALSE(rs->ExecuteFetching());
    EXPECT_FALSE(rs->OraCommand()->Executing());
    execResults.clear();
    rs->Open();
    ASSERT_TRUE(PumpUntil("the execution to complete", [&] { return !execResults.empty(); }));
    EXPECT_EQ(execResults, std::vector<bool>{true});
    EXPECT_EQ(rs->RecordCount(), 25);
    rs->Close();

    c->SetProp(prThreadSafety, false);
    try {
        rs->Open();
        FAIL() << "a worker on a session that is not thread-safe";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Session must be Thread Safety");
    }
    EXPECT_FALSE(rs->OraCommand()->Executing());
    c->SetProp(prThreadSafety, true);
}

// Reopening executes the query again into the fields described before, dropping the rows
// held, in blocking and in non-blocking mode.
TEST_F(OraRecordSetExecFetchTest, ReopenExecutesAgainIntoTheSameFields) {
    StartListener();
    engine->CreateTable("SCOTT", TableDef{"REOPENED", {{"ID", OraType::Number, 6, 0}}});
    TOCIConnection* c = Connected();
    auto addRow = [&](int id) {
        TCommandPtr insert = NewCommand(c, Utf8ToString("INSERT INTO REOPENED VALUES (" + std::to_string(id) + ")"));
        insert->Execute(1);
    };
    addRow(1);
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM REOPENED ORDER BY ID");
    rs->OnDataChanged = [this] { ++dataChanges; };
    rs->Open();
    EXPECT_FALSE(rs->IsFullReopen());
    TFieldDesc* field = rs->Fields().Items(0);
    EXPECT_EQ(QvHeldIds(rs.get()), Range(1, 1));
    addRow(2);
    rs->Reopen();
    EXPECT_EQ(dataChanges, 1);
    EXPECT_EQ(rs->Fields().Items(0), field);
    EXPECT_EQ(QvHeldIds(rs.get()), Range(1, 2));
    // The order in force holds for the rows of the new execution.
    rs->SetIndexFieldNames(u"ID DESC");
    addRow(3);
    rs->Reopen();
    EXPECT_EQ(QvHeldIds(rs.get()), (std::vector<Integer>{3, 2, 1}));
    rs->SetIndexFieldNames(u"");

    addRow(4);
    rs->OraCommand()->SetProp(prNonBlocking, true);
    rs->AfterExecFetch = [this](bool ok) { execResults.push_back(ok); };
    rs->Reopen();
    ASSERT_TRUE(PumpUntil("the execution to complete", [&] { return !execResults.empty(); }));
    EXPECT_EQ(execResults, std::vector<bool>{true});
    EXPECT_EQ(QvHeldIds(rs.get()), Range(1, 4));
    rs->Close();
}

// --- Comparing value objects --------------------------------------------------------------------

namespace {

// A record set whose fields are laid out by hand: one timestamp, one interval, one number.
class TValueObjectRecordSet : public TOCIRecordSet {
public:
    static constexpr Word Kinds[] = {dcOraTimeStamp, dcOraIntervalDS, dcOraNumber};

protected:
    void InternalInitFields() override {
        for (Word type : Kinds) {
            auto* field = GetFieldDescType()->Create<TFieldDesc>();
            field->SetName(Utf8ToString("F" + std::to_string(FFields.Count() + 1)));
            field->SetDataType(type);
            field->SetSize(Cardinal(sizeof(void*)));
            field->SetFieldNo(Word(FFields.Count() + 1));
            FFields.Add(field);
        }
    }
};

}  // namespace

class OraRecordSetCompareTest : public OraRecordSetTest {
protected:
    void SetUp() override {
        OraRecordSetTest::SetUp();
        StartListener();
        Connected();
        rs.reset(new TValueObjectRecordSet());
        rs->InitFields();
        for (void*& record : records) {
            rs->AllocRecBuf(record);
            std::memset(record, 0, std::size_t(rs->RecordSize()));
        }
    }
    void TearDown() override {
        for (void* record : records) rs->FreeRecBuf(record);
        for (TSharedObject* object : objects) object->Release();
        rs.reset();
        OraRecordSetTest::TearDown();
    }

    // Puts the value's object into field FieldNo of record Row, or marks it null.
    void Put(int Row, Word FieldNo, const char16_t* Text) {
        TFieldDesc* field = rs->Fields().Items(FieldNo - 1);
        TSharedObject* object = nullptr;
        if (field->DataType() == dcOraTimeStamp) {
            auto* ts = new TOraTimeStamp(dcOraTimeStamp);
            objects.push_back(ts);
            ts->SetFormat(TimeStampFormat);
            if (Text) ts->SetAsString(Text);
            object = ts;
        } else if (field->DataType() == dcOraIntervalDS) {
            auto* iv = new TOraInterval(dcOraIntervalDS);
            objects.push_back(iv);
            if (Text) iv->SetAsString(Text);
            object = iv;
        } else {
            auto* n = new TOraNumber();
            objects.push_back(n);
            if (Text) n->SetAsString(Text);
            object = n;
        }
        std::memcpy(static_cast<Byte*>(records[Row]) + field->Offset(), &object, sizeof object);
        rs->SetNull(FieldNo, records[Row], Text == nullptr);
    }

    static constexpr const char16_t* TimeStampFormat = u"YYYY-MM-DD HH24:MI:SS.FF";
    std::unique_ptr<TValueObjectRecordSet, TFreeDeleter> rs;
    void* records[2] = {};
    std::vector<TSharedObject*> objects;
};

// Null sorts first and two nulls are equal; two values compare by their objects.
TEST_F(OraRecordSetCompareTest, FieldsCompareNullFirstThenByValue) {
    const struct {
        Word fieldNo;
        const char16_t* first;
        const char16_t* second;
        Integer expected;
    } cases[] = {
        {1, nullptr, u"2020-01-01 00:00:00.5", -1},
        {1, u"2020-01-01 00:00:00.5", nullptr, 1},
        {1, nullptr, nullptr, 0},
        {1, u"2020-01-01 00:00:00.5", u"2020-01-01 00:00:00.25", 1},
        {1, u"2020-01-01 00:00:00.25", u"2020-01-01 00:00:00.250", 0},
        {2, u"+01 00:00:00.000000", u"+00 23:59:59.900000", 1},
        {2, nullptr, u"-05 00:00:00.000000", -1},
        {3, u"-12.5", u"3", -1},
        {3, u"1000.0", u"1000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fieldNo);
        Put(0, c.fieldNo, c.first);
        Put(1, c.fieldNo, c.second);
        const Integer result = rs->CompareFields(records[0], records[1], rs->Fields().Items(c.fieldNo - 1), {});
        EXPECT_EQ(result < 0 ? -1 : result > 0 ? 1 : 0, c.expected);
    }
}

// A value of another type becomes an object of the field's kind; a type the kind does not
// take is an internal error.
TEST_F(OraRecordSetCompareTest, ValuesOfOtherTypesAreMadeIntoTheFieldsKind) {
    Put(0, 1, u"2020-06-15 12:00:00.000001");
    Put(0, 2, u"+02 12:00:00.000000");
    Put(0, 3, u"42");
    auto sign = [&](Word fieldNo, const void* value, Word type) {
        const Integer r = rs->CompareFieldValue(value, type, rs->Fields().Items(fieldNo - 1), records[0], {});
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    };
    const AnsiString earlier = "2020-06-15 12:00:00.000000";
    const WideString later = u"2020-06-15 12:00:00.000002";
    EXPECT_EQ(sign(1, earlier.c_str(), dcAnsiString), -1);
    EXPECT_EQ(sign(1, later.c_str(), dcWideString), 1);
    const TDateTime noon = EncodeDate(2020, 6, 15) + EncodeTime(12, 0, 0, 0);
    EXPECT_EQ(sign(1, &noon, dcDateTime), -1);

    const AnsiString sameInterval = "+02 12:00:00.000000";
    EXPECT_EQ(sign(2, sameInterval.c_str(), dcAnsiString), 0);

    const Integer small = 41;
    const Int64 big = 43;
    const Double exact = 42.0;
    const AnsiString text = "42.5";
    EXPECT_EQ(sign(3, &small, dcInt32), -1);
    EXPECT_EQ(sign(3, &big, dcInt64), 1);
    EXPECT_EQ(sign(3, &exact, dcFloat), 0);
    EXPECT_EQ(sign(3, text.c_str(), dcAnsiString), 1);

    const Byte yes = 1;
    for (Word fieldNo : {Word(1), Word(2), Word(3)}) {
        try {
            sign(fieldNo, &yes, dcBoolean);
            ADD_FAILURE() << "a boolean compared with field " << fieldNo;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Assertion failure");
        }
    }
}

// A number field takes integers, floats, currency and text, reads back as a float, and turns
// null on a null or empty variant; a variant of another kind is refused and leaves it alone.
TEST_F(OraRecordSetCompareTest, NumberFieldsTakeNumericAndTextVariants) {
    Put(0, 3, u"1");
    const struct {
        Variant value;
        Double expected;
    } cases[] = {
        {Variant(short(-7)), -7},
        {Variant(123456789), 123456789},
        {Variant((unsigned char)(200)), 200},
        {Variant(2.5), 2.5},
        {Variant(Currency(12.25)), 12.25},
        {Variant(String(u"-0.125")), -0.125},
        {Variant(AnsiString("42")), 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        rs->PutFieldAsVariant(3, records[0], c.value);
        Variant back;
        rs->GetFieldAsVariant(3, records[0], back);
        ASSERT_FALSE(VarIsNull(back));
        EXPECT_DOUBLE_EQ(back.AsDouble(), c.expected);
    }
    try {
        rs->PutFieldAsVariant(3, records[0], Variant(true));
        ADD_FAILURE() << "a boolean set into a number";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot convert type");
    }
    Variant kept;
    rs->GetFieldAsVariant(3, records[0], kept);
    EXPECT_DOUBLE_EQ(kept.AsDouble(), 42);

    for (const Variant& none : {Variant(), Null()}) {
        rs->PutFieldAsVariant(3, records[0], Variant(1));
        rs->PutFieldAsVariant(3, records[0], none);
        EXPECT_TRUE(rs->GetNull(3, records[0]));
        Variant back;
        rs->GetFieldAsVariant(3, records[0], back);
        EXPECT_TRUE(VarIsNull(back));
    }
}

// The side buffer is not cleared between blocks nor when it is made: each fetched cell must
// say all it holds. Rows in falling order put shorter texts and numbers (and NULLs) into the
// cells of longer ones, block after block and again after a reopen.
TEST_F(OraRecordSetTest, SideBufferCellsHoldOnlyWhatTheirRowBrought) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prEnableLargeint, true);
    c->SetProp(prEnableBCD, true);
    c->SetProp(prEnableNumbers, true);
    c->Connect(String());
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID, NAME, BIG, AMOUNT, PRECISE, CODE FROM ITEMS ORDER BY ID DESC");
    rs->SetProp(prFlatBuffers, false);
    rs->SetProp(prFetchRows, 3);
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open);
        rs->Open();
        ASSERT_EQ(rs->Fields().Items(1)->DataType(), dcAnsiStringRef);
        ASSERT_EQ(rs->Fields().Items(2)->DataType(), dcInt64);
        ASSERT_EQ(rs->Fields().Items(3)->DataType(), dcBCD);
        ASSERT_EQ(rs->Fields().Items(4)->DataType(), dcOraNumber);
        rs->SetToEnd();
        const std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
        ASSERT_EQ(rows.size(), std::size_t(RecordSetRows));
        for (int n = RecordSetRows; n >= 1; --n) {
            SCOPED_TRACE(n);
            const std::vector<Variant>& row = rows[std::size_t(RecordSetRows - n)];
            EXPECT_EQ(row[0].AsInteger(), n);
            EXPECT_EQ(row[1].AsString(), Utf8ToString("item " + std::to_string(n)));
            EXPECT_EQ(row[2].AsInt64(), std::stoll(BigOf(n)));
            EXPECT_EQ(row[3].AsString(), Utf8ToString(std::to_string(n) + ".25"));
            // The number's text drops trailing zeros of its fraction.
            EXPECT_EQ(row[4].AsString(), BcdToStr(StrToBcd(Utf8ToString(PreciseOf(n)))));
            if (n % 2)
                EXPECT_EQ(Trim(row[5].AsString()), u"AB");
            else
                EXPECT_TRUE(VarIsNull(row[5]) || VarIsEmpty(row[5]));
        }
        rs->Close();
    }
}

// One record set runs statements whose columns fill records of the same size in other kinds
// and widths: each is fetched as it is described, not as the statement before it.
TEST_F(OraRecordSetTest, EachStatementIsFetchedAsItsOwnColumnsAreDescribed) {
    StartListener();
    TOCIConnection* c = NewConnection();
    c->SetProp(prEnableLargeint, true);
    c->Connect(String());
    TRecordSetPtr rs = NewRecordSet(c, u"SELECT ID FROM ITEMS");
    rs->SetProp(prFlatBuffers, false);
    const auto name = [](int n) { return Utf8ToString("item " + std::to_string(n)); };
    const auto note = [](int n) { return String(250, Char(u'a' + n % 26)); };
    const auto big = [](int n) { return Utf8ToString(BigOf(n)); };
    struct Statement {
        const char16_t* sql;
        std::function<String(int)> first, second;
    } statements[] = {
        {u"SELECT NAME, NOTE FROM ITEMS WHERE ID <= 30 ORDER BY ID", name, note},
        {u"SELECT NOTE, NAME FROM ITEMS WHERE ID <= 30 ORDER BY ID", note, name},
        {u"SELECT BIG, NAME FROM ITEMS WHERE ID <= 30 ORDER BY ID", big, name},
        {u"SELECT NAME, BIG FROM ITEMS WHERE ID <= 30 ORDER BY ID", name, big},
    };
    Integer recordSize = 0;
    for (const Statement& statement : statements) {
        SCOPED_TRACE(StringToUtf8(statement.sql));
        rs->Close();
        rs->UnPrepare();
        rs->SetSQL(statement.sql);
        rs->Open();
        if (recordSize == 0) recordSize = rs->RecordSize();
        ASSERT_EQ(rs->RecordSize(), recordSize);
        const std::vector<std::vector<Variant>> rows = ReadAll(rs.get());
        ASSERT_EQ(rows.size(), 30u);
        for (int n = 1; n <= 30; ++n) {
            EXPECT_EQ(rows[std::size_t(n - 1)][0].AsString(), statement.first(n)) << n;
            EXPECT_EQ(rows[std::size_t(n - 1)][1].AsString(), statement.second(n)) << n;
        }
    }
}
