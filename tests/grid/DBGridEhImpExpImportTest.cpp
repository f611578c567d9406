// Imports into a data grid: tab-separated 8-bit and UTF-16 text into the selected cells,
// the error dialog's three answers, appending what the records cannot hold, and the typed
// interchange format between two grids, with malformed streams refused before any change.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/ui/Clipbrd.h"
#include "platform/win/Clipboard.h"

namespace {

// Feeds byte strings to the import readers and compares the whole table, flattened by Records,
// with the expected text. Import wraps the bytes in a stream and runs a reader class on the grid's
// selection, or on everything when All is set. AnswerErrors installs the reply to the error dialog
// and counts the dialogs in fields that last for the whole test, so tests that expect dialogs case
// by case reset the count first. The helpers work on the members grid and table, which some tests
// point at another grid or table. The number tests build on this class but go through the
// clipboard commands.
class ImportTest : public ImpExpGridFixture {
protected:
    void Import(TClass Reader, const std::string& Bytes, bool All = false) {
        TMemoryStream stream;
        stream.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
        // Writing leaves the position at the end of the stream; without the move back the reader
        // would find nothing to read.
        stream.SetPosition(0);
        ImportGridFromStream(Reader, grid, &stream, All);
    }
    // The text as UTF-16 LE bytes.
    static std::string Wide(const String& Text) {
        std::string bytes;
        for (Char c : Text) {
            // The low byte goes first: U+0416 becomes 0x16, 0x04. Neither a byte order mark nor a
            // terminator is added, so callers append what a case needs.
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }
    // Every record as "ID|NAME|AMOUNT".
    std::string Records() {
        std::string out;
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next()) {
            for (const Char* name : {u"ID", u"NAME", u"AMOUNT"}) {
                TField* field = table->FieldByName(name);
                // A null gives "-" and an empty string gives nothing, so "20||3" and "20|-|3" tell
                // the two apart.
                out += field->IsNull() ? "-" : StringToUtf8(field->AsString());
                out += name[0] == u'A' ? ";" : "|";
            }
        }
        table->SetBookmark(kept);
        return out;
    }
    // Counts the error dialogs, answering each with Answer.
    void AnswerErrors(Integer Answer) {
        // The answer is captured by value because the handler runs long after this method has
        // returned.
        SetMessageBoxAnswer([this, Answer](const TMessageBoxRequest& Request) {
            ++dialogs;
            lastDialog = Request.Text;
            return Answer;
        });
    }
    int dialogs = 0;
    String lastDialog;
};

TEST_F(ImportTest, TextFillsARectangleLineByLine) {
    struct Case {
        const char* what;
        TClass reader;
        // Sources with a zero byte inside are built with an explicit length, since a plain literal
        // would stop at the first one. In the terminator case 17 bytes are passed but just "10"
        // and "x" are imported. The UTF-16 case ends in a stray odd byte, which is ignored.
        std::string source;
        const char* records;
    } cases[] = {
        {"two by two", TDBGridEhImportAsText::StaticClass(), std::string("10\tx\r\n20\ty\0", 12),
         "10|x|1.5;20|y|3;3|row3|4.5;"},
        {"a third cell is dropped", TDBGridEhImportAsText::StaticClass(), "10\tx\t99\r\n20\ty",
         "10|x|1.5;20|y|3;3|row3|4.5;"},
        {"a shorter source leaves the later records", TDBGridEhImportAsText::StaticClass(), "10\tx",
         "10|x|1.5;2|row2|3;3|row3|4.5;"},
        {"empty cells are empty, not a NUL character", TDBGridEhImportAsText::StaticClass(), "\tx\r\n20\t",
         "-|x|1.5;20||3;3|row3|4.5;"},
        {"bytes after the terminator are not read", TDBGridEhImportAsText::StaticClass(),
         std::string("10\tx\0\t99\r\n7\tslack", 17), "10|x|1.5;2|row2|3;3|row3|4.5;"},
        {"UTF-16 text", TDBGridEhImportAsUnicodeText::StaticClass(), Wide(u"10\t\u0416\r\n20\ty") + "\x01",
         "10|?|1.5;20|y|3;3|row3|4.5;"},
        {"UTF-16 empty cells", TDBGridEhImportAsUnicodeText::StaticClass(), Wide(u"\t\r\n\tz"),
         "-||1.5;-|z|3;3|row3|4.5;"},
    };
    for (const Case& c : cases) {
        table->Clear();
        Open(3);
        // ID and NAME of records 1 and 2. Record 3 and the AMOUNT column lie outside, so they show
        // whether an import spills over: a third cell such as "99" must not reach AMOUNT.
        SelectRect(0, 1, 1, 2);
        Import(c.reader, c.source);
        EXPECT_EQ(Records(), c.records) << c.what;
        EXPECT_EQ(dialogs, 0) << c.what;
    }
}

// A text reader that notes the text each cell hands to its column.
template <class TReader>
class TCellTextsRecorder : public TReader {
public:
    std::vector<String> cells;

protected:
    void ReadDataCell(TColumnEh* Column) override {
        // The text is noted before the base class stores it, so it is recorded even if storing it
        // fails. The "this->" is required because the base depends on the template parameter.
        cells.push_back(this->CellText());
        TReader::ReadDataCell(Column);
    }
};

// An empty cell is an empty text, imported as an empty text or as null in a number column,
// wherever it stands: first, between two TABs, before a line break, at the end of the text,
// or a whole empty line.
TEST_F(ImportTest, EmptyCellsInEveryPositionImportAsEmpty) {
    struct Case {
        const char* what;
        String source;
        // The cell texts joined by bars, with none at the ends: six empty cells give five bars. A
        // line break at the end of the source starts no further line, so "10\tb\t\r\n20\tc\t\r\n"
        // is six cells, not seven.
        const Char* cells;
        const char* records;
    } cases[] = {
        {"first in its line", u"\tb\t7\r\n\tc\t8", u"|b|7||c|8", "-|b|7;-|c|8;3|row3|4.5;"},
        {"between two TABs", u"10\t\t7\r\n20\t\t8", u"10||7|20||8", "10||7;20||8;3|row3|4.5;"},
        {"before a line break", u"10\tb\t\r\n20\tc\t\r\n", u"10|b||20|c|", "10|b|-;20|c|-;3|row3|4.5;"},
        {"at the end of the text", u"10\tb\t7\r\n20\tc\t", u"10|b|7|20|c|", "10|b|7;20|c|-;3|row3|4.5;"},
        {"a line of empty cells", u"\t\t\r\n\t\t", u"|||||", "-||-;-||-;3|row3|4.5;"},
    };
    auto joined = [](const std::vector<String>& Cells) {
        String out;
        for (std::size_t i = 0; i < Cells.size(); ++i) out += (i ? u"|" : u"") + Cells[i];
        return out;
    };
    for (const Case& c : cases) {
        // The sources are plain ASCII, so the 8-bit and the UTF-16 reader must come to the same
        // cells and the same records.
        for (const bool wide : {false, true}) {
            table->Clear();
            Open(3);
            // Three columns by two records, which is exactly the six cells that each source holds.
            SelectRect(0, 1, 2, 2);
            const std::string bytes = wide ? Wide(c.source) : StringToUtf8(c.source);
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
            stream.SetPosition(0);
            std::vector<String> cells;
            if (wide) {
                // The reader is created here and not through ImportGridFromStream, because the
                // recorded cells have to be read from the object after the import.
                TCellTextsRecorder<TDBGridEhImportAsUnicodeText> reader;
                reader.SetDBGridEh(grid);
                reader.ImportFromStream(&stream, false);
                cells = reader.cells;
            } else {
                TCellTextsRecorder<TDBGridEhImportAsText> reader;
                reader.SetDBGridEh(grid);
                reader.ImportFromStream(&stream, false);
                cells = reader.cells;
            }
            const char* kind = wide ? " (UTF-16)" : "";
            EXPECT_EQ(joined(cells), String(c.cells)) << c.what << kind << ": no NUL character in a cell";
            EXPECT_EQ(Records(), c.records) << c.what << kind;
            EXPECT_EQ(dialogs, 0) << c.what;
        }
    }
}

TEST_F(ImportTest, ACarriageReturnWithoutLineFeedIsAFormatError) {
    Open(2);
    SelectRect(0, 1, 1, 2);
    struct Case {
        TClass reader;
        std::string source;
        // The message starts with the name of the reader class that raised it, so the 8-bit and
        // the UTF-16 cases expect different texts. A carriage return is refused both before
        // another character and as the last one of the text.
        const Char* message;
    } cases[] = {
        {TDBGridEhImportAsText::StaticClass(), "1\tx\ry", u"TDBGridEhImportAsText.CheckState: Invalid text format"},
        {TDBGridEhImportAsText::StaticClass(), "1\tx\r", u"TDBGridEhImportAsText.CheckState: Invalid text format"},
        {TDBGridEhImportAsUnicodeText::StaticClass(), Wide(u"1\r2"),
         u"TDBGridEhImportAsUnicodeText.CheckState: Invalid text format"},
    };
    for (const Case& c : cases) {
        try {
            Import(c.reader, c.source);
            ADD_FAILURE() << "accepted";
        } catch (const EDBGridEhImportFormatError& E) {
            EXPECT_EQ(E.Message(), c.message);
        }
        // The error must not leave a record in edit state, whatever part of the line was read
        // before it.
        EXPECT_EQ(table->State(), dsBrowse);
    }
}

TEST_F(ImportTest, TheErrorDialogGoesOnStopsOrStopsAsking) {
    struct Case {
        const char* what;
        Integer answer;
        // Answering No raises EAbort, the exception that ends an operation without a message. What
        // was imported before it stays: record 1 has its "a", while records 2 and 3 are untouched.
        bool aborts;
        int dialogs;
        const char* records;
    } cases[] = {
        {"Yes asks at every failing cell", mrYes, false, 2, "1|a|1.5;2|b|3;3|c|4.5;"},
        {"All asks once", mrAll, false, 1, "1|a|1.5;2|b|3;3|c|4.5;"},
        {"No ends the import silently", mrNo, true, 1, "1|a|1.5;2|row2|3;3|row3|4.5;"},
    };
    for (const Case& c : cases) {
        table->Clear();
        Open(3);
        SelectRect(0, 1, 1, 3);
        dialogs = 0;
        AnswerErrors(c.answer);
        // "1-2" and "3-4" are refused by the ID field, giving two failing cells. A refused cell
        // keeps its old value and the import goes on with the next one, so after Yes record 2
        // reads "2|b|3".
        const std::string source = "1\ta\r\n1-2\tb\r\n3-4\tc";
        if (c.aborts)
            EXPECT_THROW(Import(TDBGridEhImportAsText::StaticClass(), source), EAbort) << c.what;
        else
            Import(TDBGridEhImportAsText::StaticClass(), source);
        EXPECT_EQ(dialogs, c.dialogs) << c.what;
        EXPECT_EQ(Records(), c.records) << c.what;
        // Searching backwards from position 0 matches only at the start, so this checks how the
        // dialog text begins; what the field reported stands between the two checked parts.
        EXPECT_EQ(lastDialog.rfind(u"Error during insert value:\n", 0), 0u) << c.what;
        EXPECT_NE(lastDialog.find(u"\n\nIgnore error?"), String::npos) << c.what;
    }
}

// A pasted text the field does not take as a value (a letter for a number) or an empty cell
// clears the field; a field of the dataset's key is never cleared that way: the cell is
// refused through the error dialog and the record keeps what names it.
TEST_F(ImportTest, APasteNeverEmptiesAKeyField) {
    struct Case {
        const char* what;
        bool idIsKey;
        TClass reader;  // null: the interchange block copied from record 3, whose ID is null
        std::string source;
        int dialogs;
        const char* records;
    } cases[] = {
        {"a letter into the key", true, TDBGridEhImportAsText::StaticClass(), "a	x", 1, "1|x|1.5;2|row2|3;-|row3|4.5;"},
        {"an empty cell into the key", true, TDBGridEhImportAsText::StaticClass(), "	x", 1,
         "1|x|1.5;2|row2|3;-|row3|4.5;"},
        {"UTF-16 text into the key", true, TDBGridEhImportAsUnicodeText::StaticClass(), std::string("a\0\t\0x\0", 6), 1,
         "1|x|1.5;2|row2|3;-|row3|4.5;"},
        {"a copied null into the key", true, nullptr, "", 1, "1|row3|1.5;2|row2|3;-|row3|4.5;"},
        {"a number into the key", true, TDBGridEhImportAsText::StaticClass(), "10	x", 0,
         "10|x|1.5;2|row2|3;-|row3|4.5;"},
        {"a letter into a field outside the key", false, TDBGridEhImportAsText::StaticClass(), "a	x", 0,
         "-|x|1.5;2|row2|3;-|row3|4.5;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->Clear();
        Open(3);
        GoTo(3);
        table->Edit();
        // Gives record 3 a null ID, so that a block copied from it carries a null; this is the "-"
        // in the expected records.
        table->FieldByName(u"ID")->Clear();
        table->Post();
        TField* id = table->FieldByName(u"ID");
        // The flag is set or removed explicitly, so a case does not depend on what the previous
        // one left on the field.
        id->SetProviderFlags(c.idIsKey ? id->ProviderFlags() + TProviderFlags{pfInKey}
                                       : id->ProviderFlags() - TProviderFlags{pfInKey});
        std::string source = c.source;
        if (!c.reader) {
            // The export has to come before the target is selected, since it reads the selection:
            // here ID and NAME of record 3, and below the same two cells of record 1.
            SelectRect(0, 3, 1, 3);
            source = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false);
        }
        SelectRect(0, 1, 1, 1);
        dialogs = 0;
        lastDialog.clear();
        // Yes skips the refused ID and lets the import go on, so the NAME beside it still changes:
        // a copied record 3 turns record 1 into "1|row3|1.5".
        AnswerErrors(mrYes);
        Import(c.reader ? c.reader : TDBGridEhImportAsVCLDBIF::StaticClass(), source);
        EXPECT_EQ(dialogs, c.dialogs);
        if (c.dialogs > 0)
            EXPECT_EQ(lastDialog, u"Error during insert value:\nField 'ID' must have a value\n\nIgnore error?");
        EXPECT_EQ(Records(), c.records);
        EXPECT_EQ(table->State(), dsBrowse);
    }
}

TEST_F(ImportTest, WithoutASelectionRecordsFromTheCurrentOneAndTheRestAppended) {
    Open(2);
    GoTo(2);
    grid->SetSelectedIndex(1);
    // Starts at record 2 and column 1, so "x" goes to NAME and 8 to AMOUNT. The table ends there,
    // and the other two lines become new records whose ID stays null.
    Import(TDBGridEhImportAsText::StaticClass(), "x\t8\r\ny\t9\r\nz\t10");
    EXPECT_EQ(Records(), "1|row1|1.5;2|x|8;-|y|9;-|z|10;") << "from the selected column on";
    grid->SetAllowedOperations(grid->AllowedOperations() - TDBGridEhAllowedOperations{alopAppendEh});
    GoTo(1);
    // Five lines from record 1 meet four records: "q" to "t" fill the names and "u" is dropped, as
    // appending is no longer allowed.
    Import(TDBGridEhImportAsText::StaticClass(), "q\r\nr\r\ns\r\nt\r\nu");
    EXPECT_EQ(Records(), "1|q|1.5;2|r|8;-|s|9;-|t|10;") << "cut off without appending";
    Import(TDBGridEhImportAsText::StaticClass(), "100\tall", true);
    EXPECT_EQ(Records(), "100|all|1.5;2|r|8;-|s|9;-|t|10;") << "everything: from the first record and column";
}

TEST_F(ImportTest, InterchangeRoundTripBetweenTwoGrids) {
    // Extremes on purpose: a float without a short decimal form, a record of nulls, and the
    // smallest integer beside an empty string. That integer is written as a subtraction because
    // 2147483648 does not fit an int literal.
    Fill({{7, u"seven", 0.1 + 0.2}, {Null(), Null(), Null()}, {-2147483647 - 1, String(), -1e300}});
    SelectRect(0, 1, 2, 3);
    const std::string bytes = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false);
    auto* other = new TVirtualTable(form);
    other->AddField(u"ID", ftInteger);
    other->AddField(u"NAME", ftString, 40);
    other->AddField(u"AMOUNT", ftFloat);
    other->Open();
    for (Integer i = 0; i < 4; ++i) other->AppendRecord({100 + i, u"old", 9.0});
    auto* otherSource = new TDataSource(form);
    otherSource->SetDataSet(other);
    TDBGridEh* target = MakeGrid(u"Target");
    target->SetDataSource(otherSource);
    // The helpers use the members grid and table, so after the swap SelectRect, Import, Records
    // and GoTo work on the target.
    std::swap(grid, target);
    std::swap(table, other);
    SelectRect(0, 2, 2, 4);
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), bytes);
    EXPECT_EQ(Records(), "100|old|9;7|seven|0.3;-|-|-;-2147483648||-1E300;");
    GoTo(2);
    // Records shows this value as 0.3, which a rounded number would show as well; the exact
    // comparison is what proves that nothing was lost.
    EXPECT_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), 0.1 + 0.2) << "the float's bits travel";
}

TEST_F(ImportTest, InterchangeColumnsBeyondEitherSide) {
    Open(2);
    grid->Columns()->Add()->SetFieldName(u"ID");
    grid->Columns()->Add()->SetFieldName(u"NAME");
    grid->Columns()->Add()->SetFieldName(u"AMOUNT");
    grid->Columns()->Add();  // no field: its cells travel as "no value"
    // Columns 3 to 6 are the four just added, so the copied row holds ID, NAME, AMOUNT and a cell
    // without a value. The edit below changes record 1 before the export reads it.
    SelectRect(3, 1, 6, 1);
    table->Edit();
    table->FieldByName(u"ID")->SetAsInteger(40);
    table->FieldByName(u"NAME")->SetAsString(u"four");
    table->Post();
    const std::string four = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false);
    SelectRect(0, 2, 1, 2);
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), four);
    EXPECT_EQ(Records(), "40|four|1.5;40|four|3;") << "four columns into two: the last two dropped";
    SelectRect(0, 1, 1, 1);
    const std::string two = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false);
    SelectRect(3, 2, 6, 2);
    GoTo(2);
    table->Edit();
    // 5 differs from the 1.5 in the record the block came from, so a write into the third target
    // column would show.
    table->FieldByName(u"AMOUNT")->SetAsFloat(5);
    table->Post();
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), two);
    EXPECT_EQ(Records(), "40|four|1.5;40|four|5;") << "two into four: the last two unchanged";
}

TEST_F(ImportTest, InterchangeLookupColumnsTravelByTheirKeys) {
    auto* lookup = new TVirtualTable(form);
    lookup->AddField(u"K", ftInteger);
    lookup->AddField(u"TEXT", ftString, 10);
    lookup->Open();
    for (int k = 1; k <= 3; ++k) lookup->AppendRecord({k, u"t" + IntToStr(k)});
    auto* keyed = new TVirtualTable(form);
    auto* id = new TIntegerField(form);
    id->SetFieldName(u"KID");
    id->SetDataSet(keyed);
    auto* lk = new TStringField(form);
    lk->SetFieldName(u"LK");
    lk->SetFieldKind(fkLookup);
    lk->SetLookupDataSet(lookup);
    lk->SetLookupKeyFields(u"K");
    lk->SetLookupResultField(u"TEXT");
    lk->SetKeyFields(u"KID");
    lk->SetDataSet(keyed);
    // Opened after the two fields were created and attached, so the table uses them, the lookup
    // field included.
    keyed->Open();
    keyed->AppendRecord({3});
    keyed->AppendRecord({1});
    keyed->First();
    source->SetDataSet(keyed);
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(u"LK");
    grid->SetDataSource(source);
    // The helpers must walk the new table from here on. It has no ID, NAME or AMOUNT, so the
    // results are read from the two fields and not through Records.
    table = keyed;
    SelectRecords({1});
    const std::string bytes = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), false);
    // The bytes are a type, a four-byte length of 2 with the low byte first, and "3" in UTF-16.
    // The literal is split because "\0" followed directly by "3" would be read as one octal
    // escape.
    EXPECT_NE(bytes.find(std::string("\x07\x02\0\0\0" "3\0", 7)), std::string::npos) << "the key as UTF-16 text";
    grid->Selection()->Clear();
    SelectRecords({2});
    Import(TDBGridEhImportAsVCLDBIF::StaticClass(), bytes);
    GoTo(2);
    EXPECT_EQ(id->AsInteger(), 3);
    EXPECT_EQ(lk->AsString(), u"t3");
    // Record 2 is still selected. "T2" matches the shown text "t2", whose key 2 is stored in KID.
    Import(TDBGridEhImportAsText::StaticClass(), "T2");
    EXPECT_EQ(id->AsInteger(), 2) << "text finds the key by the shown value, without case";
}

TEST_F(ImportTest, MalformedInterchangeStreamsChangeNothing) {
    const std::string header("VCLDBIF\x01\x02\0\0\0\x01\0\x01\0", 16);
    // An integer 5. In many cases it stands as a good first value before the damage, so a reader
    // that wrote cells before checking the whole stream would leave a 5 in record 1's ID.
    const std::string value("\x03\x05\0\0\0", 5);
    struct Case {
        const char* what;
        // After the eight signature bytes come four for the column count, 2 in the good header;
        // the count cases put 0 and -1 there. The length cases claim 0x7FFFFFFF bytes where three
        // follow, -1, and 3 for two-byte characters. The last case lacks just the closing zero
        // byte.
        std::string bytes;
    } cases[] = {
        {"bad signature", std::string("VCLDBIX\x01\x02\0\0\0\x01\0\x01\0", 16) + value + value + '\0'},
        {"short header", std::string("VCLDBIF\x01\x02", 9)},
        {"huge length", header + value + std::string("\x05\xff\xff\xff\x7f", 5) + "abc" + '\0'},
        {"negative length", header + value + std::string("\x05\xff\xff\xff\xff", 5) + '\0'},
        {"odd UTF-16 length", header + value + std::string("\x07\x03\0\0\0" "abc", 8) + '\0'},
        {"type 09", header + value + std::string("\x09\0\0\0\0", 5) + '\0'},
        {"type FF", header + value + "\xff" + '\0'},
        {"count 0", std::string("VCLDBIF\x01\0\0\0\0", 12) + value + '\0'},
        {"count -1", std::string("VCLDBIF\x01\xff\xff\xff\xff", 12) + value + '\0'},
        {"a truncated name", std::string("VCLDBIF\x01\x02\0\0\0\x01" "ab", 15)},
        {"a truncated integer", header + value + std::string("\x03\x01\x02", 3)},
        {"no end byte", header + value + value},
    };
    for (const Case& c : cases) {
        table->Clear();
        Open(2);
        SelectRect(0, 1, 1, 2);
        try {
            Import(TDBGridEhImportAsVCLDBIF::StaticClass(), c.bytes);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EDBGridEhImportFormatError& E) {
            EXPECT_EQ(E.Message(), u"TDBGridEhImportAsVCLDBIF.ReadPrefix: Invalid VCLDBIF format") << c.what;
        }
        EXPECT_EQ(Records(), "1|row1|1.5;2|row2|3;") << c.what;
        EXPECT_EQ(table->State(), dsBrowse) << c.what;
    }
}

}  // namespace

namespace {

// What the grid writes for a number reads back as the same number when pasted as text: the
// locale's currency format (a negative in parentheses in en-US, the sign and symbol after the
// number in es-ES), display formats with their own negative section, grouping of thousands.
class NumberTextTest : public ImportTest {
protected:
    // The AMOUNT cell of record 1 as the grid copies it.
    String CopiedAmount() {
        // Without titles the copied text is the record's line alone. The selection is cleared
        // again after the copy because PasteIntoSecond counts on there being none.
        grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
        grid->Selection()->Clear();
        SelectRecords({1});
        CopyGridSelectionToClipboard(grid, false);
        grid->Selection()->Clear();
        TClipboard* clip = Clipboard();
        clip->Open();
        TScopeGuard close([clip] { clip->Close(); });
        const String line = clip->AsText();  // ID, NAME and AMOUNT
        // The text after the last tab is the AMOUNT cell, as it is the last of the three columns.
        return line.substr(line.rfind(u'\t') + 1);
    }
    // Pasted as text into the AMOUNT cell of record 2, with no selection.
    void PasteIntoSecond(const String& Text) {
        {
            TClipboard* clip = Clipboard();
            clip->Open();
            TScopeGuard close([clip] { clip->Close(); });
            clip->Clear();
            // The size is in bytes and counts the terminator. The block around these lines closes
            // the clipboard before the paste command opens it for itself.
            clip->SetBuffer(static_cast<Word>(CF_UNICODETEXT), Text.c_str(), (Text.size() + 1) * sizeof(Char));
        }
        GoTo(2);
        grid->SetSelectedIndex(2);
        PasteGridFromClipboard(grid, false);
        // A record still in edit after the paste is posted, so the caller reads a stored value.
        if (table->State() == dsEdit) table->Post();
    }
};

TEST_F(NumberTextTest, EveryFormatTheGridWritesReadsBackEqual) {
    const struct {
        const Char* locale;
        const Char* displayFormat;  // empty: none
        bool currency;
    } formats[] = {
        {u"en-US", u"", true},  {u"en-US", u"#,##0.00;(#,##0.00)", false}, {u"en-US", u"0.00;0.00-", false},
        {u"en-US", u"", false}, {u"es-ES", u"", true}, {u"es-ES", u"#,##0.00;(#,##0.00)", false},
        {u"es-ES", u"", false},
    };
    // Both signs, a value below one and one large enough for two grouping separators. None has
    // more than two decimals, so a format such as "0.00" loses nothing and the value can come back
    // equal.
    const double values[] = {-1, 1, -1234.5, 0.25, 1234567.89, -0.01};
    Open(2);
    for (const auto& f : formats) {
        FormatSettings() = TFormatSettings::Create(f.locale);
        // Fields made anew under the locale, as a program started in it makes them.
        table->Close();
        table->Open();
        // Fetched after the reopening, because the fields are made anew and an earlier pointer
        // would not be theirs.
        auto* amount = static_cast<TFloatField*>(table->FieldByName(u"AMOUNT"));
        amount->SetCurrency(f.currency);
        amount->SetDisplayFormat(f.displayFormat);
        for (double value : values) {
            GoTo(1);
            table->Edit();
            amount->SetAsFloat(value);
            table->Post();
            const String copied = CopiedAmount();
            SCOPED_TRACE(StringToUtf8(String(f.locale) + u" " + f.displayFormat + (f.currency ? u" currency " : u" ") +
                                      u"[" + copied + u"]"));
            GoTo(2);
            table->Edit();
            // 777 is none of the tested values, so a paste that changes nothing fails the
            // comparison instead of passing on an old value.
            amount->SetAsFloat(777);
            table->Post();
            PasteIntoSecond(copied);
            GoTo(2);
            EXPECT_DOUBLE_EQ(amount->AsFloat(), value);
        }
    }
}

// A display format may carry text of its own around the number: a unit or currency written
// out, a zero shown as a word, a negative told by a word instead of a sign. Its letters are
// not the number's (an "E" would read as an exponent, a "-" as a sign), so what the grid
// writes under such a format reads back as the value written, from the field's format or the
// column's own, in both locales.
TEST_F(NumberTextTest, FormatsWithTextOfTheirOwnReadBackEqual) {
    const Char* locales[] = {u"en-US", u"es-ES"};
    // With "0.00' DR';0.00' CR'" the value -1234.5 is written "1234.50 CR", so the section's text
    // alone tells the sign. The last format writes 0 as "none", which must read back as 0; this is
    // why the values below include a zero.
    const Char* formats[] = {
        u"#,##0.00 'EUR'",
        u"0.00 'kg-net'",
        u"'EUR '#,##0.00;'EUR -'#,##0.00",
        u"#,##0.00 \"E\";(#,##0.00) \"E\"",
        u"0.00' DR';0.00' CR'",
        u"#,##0.00 EUR",
        u"0.000 'e-3 m';-0.000 'e-3 m';'none'",
    };
    const double values[] = {-1, 1, -1234.5, 0.25, 1234567.89, -0.01, 0};
    Open(2);
    for (const Char* locale : locales) {
        FormatSettings() = TFormatSettings::Create(locale);
        for (const Char* format : formats)
            for (bool onColumn : {false, true}) {
                table->Close();
                table->Open();
                auto* amount = static_cast<TFloatField*>(table->FieldByName(u"AMOUNT"));
                // The format sits on either the field or the column and the other is emptied, so
                // each source is tested alone and nothing carries over from the previous pass.
                amount->SetDisplayFormat(onColumn ? u"" : format);
                grid->Columns()->Items(2)->SetDisplayFormat(onColumn ? format : u"");
                for (double value : values) {
                    GoTo(1);
                    table->Edit();
                    amount->SetAsFloat(value);
                    table->Post();
                    const String copied = CopiedAmount();
                    SCOPED_TRACE(StringToUtf8(String(locale) + u" " + format + (onColumn ? u" on the column" : u"") +
                                              u" [" + copied + u"]"));
                    GoTo(2);
                    table->Edit();
                    amount->SetAsFloat(777);
                    table->Post();
                    PasteIntoSecond(copied);
                    GoTo(2);
                    EXPECT_DOUBLE_EQ(amount->AsFloat(), value);
                }
            }
    }
}

// The text a user pastes from elsewhere in the locale's negative currency form.
TEST_F(NumberTextTest, ANegativeInTheLocalesCurrencyFormPastesNegative) {
    FormatSettings() = TFormatSettings::Create(u"en-US");
    Open(2);
    // The field has neither a currency flag nor a display format here, so the parentheses are
    // understood from the locale. The second paste gives +1 and so replaces the -1, and "(12)"
    // shows that parentheses mean a negative even without the currency symbol.
    PasteIntoSecond(u"($1.00)");
    GoTo(2);
    EXPECT_DOUBLE_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), -1.0);
    PasteIntoSecond(u"$1.00");
    GoTo(2);
    EXPECT_DOUBLE_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), 1.0);
    PasteIntoSecond(u"(12)");
    GoTo(2);
    EXPECT_DOUBLE_EQ(table->FieldByName(u"AMOUNT")->AsFloat(), -12.0);
}

}  // namespace
