// The grid's clipboard commands: copy puts five formats together, paste takes the richest
// one present, delete asks by kind of selection and removes records or clears cells.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "platform/ui/Clipbrd.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"

#include <cstring>
#include <functional>

namespace {

// Runs the grid's copy, cut, paste and delete commands and checks both what they leave in the
// table and what they leave on the clipboard. A test fills the table, selects something, may load
// the clipboard through Put, runs one command, and then compares Block, Records or Ids with
// literal text. Put and Block open and close the clipboard themselves, so they stand before or
// after a command and not inside one. The table, the selection and the grid's options outlive a
// loop's pass, so the loops refill, reselect and set them again for each case.
class ClipboardTest : public ImpExpGridFixture {
protected:
    // The clipboard's block of a format, whole; "<none>" when absent.
    std::string Block(UINT Format) {
        TClipboard* clip = Clipboard();
        clip->Open();
        TScopeGuard close([clip] { clip->Close(); });
        HGLOBAL block = clip->GetAsHandle(static_cast<Word>(Format));
        if (!block) return "<none>";
        const std::size_t size = GlobalSize(block);
        void* data = GlobalLock(block);
        std::string bytes = data ? std::string(static_cast<const char*>(data), size) : std::string();
        if (data) GlobalUnlock(block);
        return bytes;
    }
    void Put(std::initializer_list<std::pair<UINT, std::string>> Formats) {
        TClipboard* clip = Clipboard();
        clip->Open();
        TScopeGuard close([clip] { clip->Close(); });
        // Clearing and filling happen within one open, so afterwards the clipboard holds just the
        // listed formats. Nothing is added to the bytes: a caller that wants a terminated text
        // passes the terminator itself.
        clip->Clear();
        for (const auto& [format, bytes] : Formats) clip->SetBuffer(static_cast<Word>(format), bytes.data(), bytes.size());
    }
    // Every record as "ID|NAME|AMOUNT;".
    std::string Records() {
        std::string out;
        // The walk moves the current record, so the bookmark puts it back; tests that check the
        // current record after calling this rely on that.
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next())
            for (const Char* name : {u"ID", u"NAME", u"AMOUNT"}) {
                TField* field = table->FieldByName(name);
                out += field->IsNull() ? "-" : StringToUtf8(field->AsString());
                // AMOUNT is the one name starting with 'A', so it closes the record and the others
                // get a bar: record 1 reads "1|row1|1.5;". A null shows as "-".
                out += name[0] == u'A' ? ";" : "|";
            }
        table->SetBookmark(kept);
        return out;
    }
    // Lists the NAME of each record, not its ID: three fresh records give "row1;row2;row3;". A
    // cleared name shows as "-", so a cleared cell can be told from a removed record.
    std::string Ids() {
        std::string out;
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next())
            out += (table->FieldByName(u"NAME")->IsNull() ? std::string("-") : StringToUtf8(table->FieldByName(u"NAME")->AsString())) + ";";
        table->SetBookmark(kept);
        return out;
    }
};

TEST_F(ClipboardTest, CopyPutsFiveFormatsEvenWithoutASelection) {
    Open(2);
    // The earlier text shows that a copy without a selection still replaces the clipboard: what
    // remains is a lone terminator, one zero byte for 8-bit text and two for UTF-16.
    Put({{CF_TEXT, std::string("earlier") + '\0'}});
    CopyGridSelectionToClipboard(grid, false);
    EXPECT_EQ(Block(CF_TEXT), std::string(1, '\0'));
    EXPECT_EQ(Block(CF_UNICODETEXT), std::string(2, '\0'));
    EXPECT_EQ(Block(CF_CSV()), std::string(1, '\0'));
    const std::string rtf = Block(CF_RICHTEXT());
    EXPECT_EQ(rtf.rfind("{\\rtf0\\ansi", 0), 0u);
    EXPECT_EQ(rtf.substr(rtf.size() - 2), std::string("}") + '\0') << "a closed document and its terminator";
    EXPECT_EQ(Block(CF_VCLDBIF()), "") << "an empty block";

    SelectRecords({2});
    CopyGridSelectionToClipboard(grid, false);
    // With titles on, the heading line comes first, then record 2, whose AMOUNT is 2 * 1.5 = 3. No
    // line break follows the last record.
    EXPECT_EQ(Block(CF_TEXT), std::string("ID\tNAME\tAMOUNT\r\n2\trow2\t3") + '\0');
    EXPECT_EQ(Block(CF_CSV()), std::string("\"ID\";\"NAME\";\"AMOUNT\"\r\n\"2\";\"row2\";\"3\"") + '\0');
    EXPECT_EQ(Block(CF_VCLDBIF()).substr(0, 8), std::string("VCLDBIF\x01"));
    CopyGridSelectionToClipboard(grid, true);
    EXPECT_NE(Block(CF_TEXT).find("1\trow1"), std::string::npos) << "the whole grid";
}

TEST_F(ClipboardTest, PastePrefersTheInterchangeFormatThenUnicodeText) {
    Open(2);
    // The arguments are left column, top record, right column, bottom record, with columns counted
    // from 0 and records from 1. This takes NAME and AMOUNT of record 1; the next rectangle takes
    // the same cells of record 2.
    SelectRect(1, 1, 2, 1);
    CopyGridSelectionToClipboard(grid, false);
    const std::string interchange = Block(CF_VCLDBIF());
    SelectRect(1, 2, 2, 2);
    // Each format carries a different content, so the pasted name tells which one was read:
    // "row1", "wide" or "ansi". The UTF-16 literal needs its length of 10 because its zero bytes
    // would otherwise end it after the "w".
    Put({{CF_TEXT, std::string("ansi") + '\0'},
         {CF_UNICODETEXT, std::string("w\0i\0d\0e\0\0\0", 10)},
         {CF_VCLDBIF(), interchange}});
    PasteGridFromClipboard(grid, false);
    EXPECT_EQ(Ids(), "row1;row1;");
    EXPECT_EQ(Cell(2, u"AMOUNT"), u"1.5") << "typed values from the interchange block";
    Put({{CF_TEXT, std::string("ansi") + '\0'}, {CF_UNICODETEXT, std::string("w\0i\0d\0e\0\0\0", 10)}});
    PasteGridFromClipboard(grid, false);
    EXPECT_EQ(Ids(), "row1;wide;");
    Put({{CF_CSV(), std::string("\"csv\"") + '\0'}, {CF_RICHTEXT(), std::string("{\\rtf0 x}") + '\0'}});
    PasteGridFromClipboard(grid, false);
    EXPECT_EQ(Ids(), "row1;wide;") << "CSV and RTF are never read";
}

TEST_F(ClipboardTest, DeleteAsksByTheKindOfSelection) {
    struct Case {
        const char* what;
        std::function<void()> select;
        bool confirm;
        Integer answer;
        // An empty question means that no dialog came up. Those cases answer mrCancel, so a dialog
        // shown by mistake would also keep the records and fail the comparison of names.
        const char* question;
        const char* names;
    } cases[] = {
        {"one record", [this] { SelectRecords({2}); }, true, mrOk, "Delete record?", "row1;row3;"},
        {"two records", [this] { SelectRecords({1, 3}); }, true, mrOk, "Delete all selected records?", "row2;"},
        {"cancelled", [this] { SelectRecords({1, 3}); }, true, mrCancel, "Delete all selected records?",
         "row1;row2;row3;"},
        {"cells", [this] { SelectRect(1, 2, 2, 3); }, true, mrOk, "Clear selected cells?", "row1;-;-;"},
        {"not asked without the option", [this] { SelectRecords({1}); }, false, mrCancel, "", "row2;row3;"},
        {"columns are not asked about", [this] { grid->Selection()->Columns()->Select(Column(1), false); }, true,
         mrCancel, "", "-;-;-;"},
    };
    for (const Case& c : cases) {
        table->Clear();
        Open(3);
        grid->Selection()->Clear();
        grid->SetOptions(c.confirm ? grid->Options() + TDBGridOptions{dgConfirmDelete}
                                   : grid->Options() - TDBGridOptions{dgConfirmDelete});
        c.select();
        String asked;
        SetMessageBoxAnswer([&](const TMessageBoxRequest& Request) {
            asked = Request.Text;
            return c.answer;
        });
        DeleteGridSelection(grid, false);
        EXPECT_EQ(StringToUtf8(asked), c.question) << c.what;
        EXPECT_EQ(Ids(), c.names) << c.what;
        EXPECT_EQ(table->State(), dsBrowse) << c.what;
    }
}

TEST_F(ClipboardTest, AColumnDeleteNullsItsFieldInEveryRecord) {
    Open(3);
    // Clearing a column has to reach records 1 and 3 too, so starting in the middle shows whether
    // the position is restored afterwards.
    GoTo(2);
    grid->Selection()->Columns()->Select(Column(2), false);
    DeleteGridSelection(grid, false);
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(CurrentId(), 2) << "back on the record it was on";
    for (Integer i = 1; i <= 3; ++i) {
        EXPECT_EQ(Cell(i, u"AMOUNT"), u"<null>");
        EXPECT_EQ(Cell(i, u"NAME"), u"row" + IntToStr(i));
    }
}

TEST_F(ClipboardTest, CutCopiesThenDeletesAndTheWholeGridGoes) {
    Open(3);
    SelectRecords({1});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgConfirmDelete});
    CutGridSelectionToClipboard(grid, false);
    EXPECT_EQ(Ids(), "row2;row3;");
    // Record 1 is gone from the table but its text is on the clipboard, so the copy ran before the
    // delete. The second delete passes true and needs no selection to take the remaining two
    // records.
    EXPECT_EQ(Block(CF_TEXT), std::string("ID\tNAME\tAMOUNT\r\n1\trow1\t1.5") + '\0');
    DeleteGridSelection(grid, true);
    EXPECT_EQ(table->RecordCount(), 0);
}

// A selected record deleted through the dataset leaves a bookmark that names no record. Every
// command that walks the selection passes it over: export, paste, import and delete touch the
// selected records that are still there and no other, as many as there are.
TEST_F(ClipboardTest, AStaleSelectedBookmarkTouchesNoOtherRecord) {
    struct Case {
        const char* what;
        std::function<void()> select;
        // The number of the record deleted after the selection is made. With 2 and 4 selected and
        // 4 deleted, a paste puts its first line into record 2 and drops the other two lines. A
        // rectangle that loses its top or bottom record counts as empty: its surviving record is
        // neither exported, overwritten nor deleted.
        Integer deleted;
        const char* exported;
        const char* pasted;
        const char* afterDelete;
    } cases[] = {
        {"records 2 and 4, 4 deleted", [this] { SelectRecords({2, 4}); }, 4, "2\trow2\t3",
         "1|row1|1.5;20|x|1;3|row3|4.5;5|row5|7.5;", "1|row1|1.5;3|row3|4.5;5|row5|7.5;"},
        {"records 4 and 2, 2 deleted", [this] { SelectRecords({4, 2}); }, 2, "4\trow4\t6",
         "1|row1|1.5;3|row3|4.5;20|x|1;5|row5|7.5;", "1|row1|1.5;3|row3|4.5;5|row5|7.5;"},
        {"a rectangle whose top is deleted", [this] { SelectRect(0, 2, 2, 3); }, 2, "",
         "1|row1|1.5;3|row3|4.5;4|row4|6;5|row5|7.5;", "1|row1|1.5;3|row3|4.5;4|row4|6;5|row5|7.5;"},
        {"a rectangle whose bottom is deleted", [this] { SelectRect(0, 2, 2, 3); }, 3, "",
         "1|row1|1.5;2|row2|3;4|row4|6;5|row5|7.5;", "1|row1|1.5;2|row2|3;4|row4|6;5|row5|7.5;"},
    };
    // Three lines are more than the selected records can take in each case, so a command that ran
    // on into unselected records or appended new ones would show.
    const std::string text = "20\tx\t1\r\n40\ty\t2\r\n60\tz\t3";
    enum Command { ExportIt, PasteIt, ImportIt, DeleteIt };
    for (const Case& c : cases) {
        for (const Command command : {ExportIt, PasteIt, ImportIt, DeleteIt}) {
            table->Clear();
            Open(5);
            grid->Selection()->Clear();
            // Without titles the exported text is the bare record line, and without the confirm
            // option the delete runs with no dialog to answer.
            grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles, dgConfirmDelete});
            c.select();
            GoTo(c.deleted);
            table->Delete();
            // Record 1 is in none of the selections, so it is a current record that the commands
            // have no reason to change or leave.
            GoTo(1);
            const std::string before = Records();
            switch (command) {
            case ExportIt:
                EXPECT_EQ(StringToUtf8(AnsiToString(Export(TDBGridEhExportAsText::StaticClass(), false))), c.exported)
                    << c.what;
                EXPECT_EQ(Records(), before) << c.what << ": export";
                break;
            case PasteIt:
                Put({{CF_TEXT, text + '\0'}});
                PasteGridFromClipboard(grid, false);
                EXPECT_EQ(Records(), c.pasted) << c.what << ": paste";
                break;
            case ImportIt: {
                TMemoryStream stream;
                stream.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
                stream.SetPosition(0);
                ImportGridFromStream(TDBGridEhImportAsText::StaticClass(), grid, &stream, false);
                EXPECT_EQ(Records(), c.pasted) << c.what << ": import";
                break;
            }
            case DeleteIt:
                DeleteGridSelection(grid, false);
                EXPECT_EQ(Records(), c.afterDelete) << c.what << ": delete";
                break;
            }
            if (command != DeleteIt) EXPECT_EQ(CurrentId(), 1) << c.what << ": the current record stays";
            EXPECT_EQ(table->State(), dsBrowse) << c.what;
        }
    }
}

// The display's clipboard refuses the text offered to it as the clipboard closes.
class TRefusingDisplayClipboard : public TClipboardBridge {
public:
    void OfferText(const String&) override {
        // Counted before the throw, so a refused offer counts too; the test expects exactly one
        // per command.
        ++Offers;
        throw Exception(u"the display refused the text");
    }
    bool TakeText(String&) override { return false; }
    Integer Offers = 0;
};

// The clipboard closes after the command's work, not in a destructor: a close that fails
// reaches the caller as an error, with the clipboard closed and the work kept.
TEST_F(ClipboardTest, AClipboardCloseThatFailsReachesTheCallerWithTheWorkKept) {
    struct Case {
        const char* name;
        std::function<void()> select;
        std::function<void()> command;
        std::function<void()> expectKept;
    };
    const Case cases[] = {
        {"copy", [this] { SelectRecords({2}); }, [this] { CopyGridSelectionToClipboard(grid, false); },
         [this] { EXPECT_EQ(Block(CF_TEXT), std::string("ID\tNAME\tAMOUNT\r\n2\trow2\t3") + '\0'); }},
        // The application notes each stored record on the clipboard: what it set there while
        // the paste held the clipboard open is offered to the display when the paste closes it.
        {"paste", [this] { SelectRect(1, 2, 2, 2); },
         [this] {
             // Set here and not during the setup, so the records appended by Open do not trigger
             // it.
             table->SetAfterPost([](TDataSet*) { Clipboard()->SetAsText(u"stored"); });
             PasteGridFromClipboard(grid, false);
         },
         [this] {
             EXPECT_EQ(Cell(2, u"NAME"), u"pasted");
             EXPECT_EQ(Block(CF_TEXT), std::string("stored") + '\0');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->Clear();
        Open(3);
        grid->Selection()->Clear();
        c.select();
        // Done before the refusing bridge is installed, because Put closes the clipboard too and
        // its own close would then be refused.
        Put({{CF_TEXT, std::string("pasted") + '\0'}});
        TRefusingDisplayClipboard display;
        SetClipboardBridge(&display);
        try {
            c.command();
            ADD_FAILURE() << "the failed close did not reach the caller";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"the display refused the text");
        }
        // The bridge is a local of this pass, so it is taken out before it is destroyed, and
        // before expectKept opens and closes the clipboard through Block.
        SetClipboardBridge(nullptr);
        table->SetAfterPost(nullptr);
        EXPECT_EQ(display.Offers, 1);
        EXPECT_EQ(GetOpenClipboardWindow(), nullptr) << "the clipboard is closed";
        // The failed close must not leave the table's controls disabled, or the grid would stop
        // following it.
        EXPECT_FALSE(table->ControlsDisabled());
        c.expectKept();
    }
}

}  // namespace
