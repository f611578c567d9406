// Exports of a data grid: which records and columns each kind of selection writes, footer
// totals over the exported records, what the cell events may change, what an error leaves
// behind; and the bytes each writer makes of cells, titles and footers.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"

#include <cstring>
#include <sys/stat.h>

namespace {

using ExportTest = ImpExpGridFixture;

// The tab-separated text of an export, as UTF-8 for readable expectations.
std::string TextOf(const std::string& Bytes) { return StringToUtf8(AnsiToString(Bytes)); }

// The cases share one grid, so the loop undoes the selection and the hidden column before each.
// Amounts are 1.5 times the ID, rows are parted by CR LF, and no break follows the last row.
TEST_F(ExportTest, EachSelectionKindWritesItsRecordsAndColumns) {
    Open(5);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    struct Case {
        const char* what;
        std::function<void()> select;
        bool all;
        const char* text;
    } cases[] = {
        {"nothing selected writes nothing at all", [] {}, false, ""},
        {"nothing selected but everything asked for", [] {}, true,
         "1\trow1\t1.5\r\n2\trow2\t3\r\n3\trow3\t4.5\r\n4\trow4\t6\r\n5\trow5\t7.5"},
        {"records in their bookmark order", [this] { SelectRecords({4, 2}); }, false, "2\trow2\t3\r\n4\trow4\t6"},
        {"a rectangle, its visible columns only", [this] {
             // The arguments are left column, top record, right column, bottom record: all three
             // columns of records 2 and 3. NAME is hidden after the selection is made and still
             // drops out, leaving ID and AMOUNT.
             SelectRect(0, 2, 2, 3);
             Column(1)->SetVisible(false);
         }, false, "2\t3\r\n3\t4.5"},
        {"selected columns over every record", [this] {
             // The columns are selected right to left, yet the export writes them in grid order,
             // ID before AMOUNT.
             grid->Selection()->Columns()->Select(Column(2), false);
             grid->Selection()->Columns()->Select(Column(0), true);
         }, false, "1\t1.5\r\n2\t3\r\n3\t4.5\r\n4\t6\r\n5\t7.5"},
    };
    for (const Case& c : cases) {
        // The first two cases select nothing themselves and rely on this clearing; the rectangle
        // case leaves NAME hidden for the next one.
        grid->Selection()->Clear();
        Column(1)->SetVisible(true);
        c.select();
        EXPECT_EQ(TextOf(Export(TDBGridEhExportAsText::StaticClass(), c.all)), c.text) << c.what;
    }
}

TEST_F(ExportTest, TitlesOnlyWithTheTitlesOption) {
    Open(1);
    Column(1)->Title()->SetCaption(u"Name|First");
    // The plain text writer has one title line, so a caption of two levels is written with its
    // bar.
    EXPECT_EQ(TextOf(Export(TDBGridEhExportAsText::StaticClass(), true)), "ID\tName|First\tAMOUNT\r\n1\trow1\t1.5");
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    EXPECT_EQ(TextOf(Export(TDBGridEhExportAsText::StaticClass(), true)), "1\trow1\t1.5");
}

// The deleted bottom record is never met: running on to the end would write record 5, which
// was never selected.
TEST_F(ExportTest, ARectangleWhoseBottomRecordWasDeletedWritesNoRecord) {
    Open(5);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    // A rectangle over the ID column from record 3 to record 4, the one deleted next.
    SelectRect(0, 3, 0, 4);
    GoTo(4);
    table->Delete();
    // The selection must still be a rectangle here. Had the deletion dropped it, the empty export
    // below would only show that nothing selected writes nothing.
    EXPECT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    EXPECT_EQ(TextOf(Export(TDBGridEhExportAsText::StaticClass(), false)), "");
}

TEST_F(ExportTest, SelectedRecordsDeletedSincePaintAndExportAsIfUnselected) {
    Open(5);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    SelectRecords({2, 4, 5});
    GoTo(4);
    table->Delete();
    GoTo(1);
    // The grid is repainted while its selection still holds the bookmark of the deleted record 4,
    // so painting has to cope with it as well as the exports.
    grid->Invalidate();
    Pump();
    EXPECT_EQ(TextOf(Export(TDBGridEhExportAsText::StaticClass(), false)), "2\trow2\t3\r\n5\trow5\t7.5");
    // The other writers run over the same selection; for them it is enough that they don't raise
    // and do write something.
    for (TClass writer : {TDBGridEhExportAsHTML::StaticClass(), TDBGridEhExportAsRTF::StaticClass(),
                          TDBGridEhExportAsXLS::StaticClass(), TDBGridEhExportAsCSV::StaticClass()})
        EXPECT_FALSE(Export(writer, false).empty()) << StringToUtf8(writer->ClassName());
    // The grid stood on record 1 before five exports walked the selected records, and each has to
    // go back there.
    EXPECT_EQ(CurrentId(), 1) << "the export leaves the current record";
}

TEST_F(ExportTest, EverythingOfAnEmptyDatasetIsTheFrameAlone) {
    Open(0);
    grid->SetFooterRowCount(1);
    Column(0)->Footer()->SetValueType(fvtCount);
    const std::string html = Export(TDBGridEhExportAsHTML::StaticClass(), true);
    EXPECT_NE(html.find("<TABLE "), std::string::npos);
    EXPECT_NE(html.find(">ID</FONT>"), std::string::npos) << "the title row";
    EXPECT_NE(html.find(">0</FONT>"), std::string::npos) << "a count footer of no records";
    EXPECT_NE(html.find("</HTML>\r\n"), std::string::npos);
    std::size_t rows = 0;
    // The search resumes one character after each hit, so each row tag is counted once.
    for (std::size_t at = html.find("<TR>"); at != std::string::npos; at = html.find("<TR>", at + 1)) ++rows;
    EXPECT_EQ(rows, 2u) << "title and footer, no record";
}

TEST_F(ExportTest, FooterTotalsCoverTheExportedRecordsOnly) {
    // Record 3 is left unselected and has an amount that would show at once: with it the sum would
    // be 103.75 instead of 3.75.
    Fill({{1, u"a", 1.5}, {2, Null(), 2.25}, {3, u"c", 100.0}, {4, Null(), Null()}});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    grid->SetFooterRowCount(1);
    Column(0)->Footer()->SetValueType(fvtCount);
    // The count footer names NAME, which is null in records 2 and 4. The expected 3 shows that
    // records are counted, not values.
    Column(0)->Footer()->SetFieldName(u"NAME");
    Column(1)->Footer()->SetValueType(fvtSum);  // a text field: nothing adds, nothing stops
    Column(2)->Footer()->SetValueType(fvtSum);
    SelectRecords({1, 2, 4});
    EXPECT_EQ(TextOf(Export(TDBGridEhExportAsText::StaticClass(), false)),
              "1\ta\t1.5\r\n2\t\t2.25\r\n4\t\t\r\n3\t\t3.75")
        << "three records counted with their nulls, 1.5 + 2.25 summed, the text sum empty";
}

// The two events reach different parts of a cell. The grid event's Background is written as the
// cell's colour; from the column event the Text is taken, while its Background is ignored and the
// column's own colour stays.
TEST_F(ExportTest, TheGridEventSetsTheBackgroundAndTheColumnEventOnlyTheText) {
    Open(1);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    Column(1)->SetColor(clYellow);
    // The event changes the background of ID alone, so NAME keeps the yellow set on its column and
    // each colour in the HTML can be traced to one source.
    grid->SetOnGetCellParams([](TObject*, TColumnEh* Column, TFont*, TColor& Background, TGridDrawState) {
        if (Column->FieldName() == u"ID") Background = clAqua;
    });
    Column(1)->SetOnGetCellParams([](TObject*, bool, TColCellParamsEh* Params) {
        Params->Background = clRed;
        Params->Text = u"shown";
    });
    const std::string html = Export(TDBGridEhExportAsHTML::StaticClass(), true);
    EXPECT_NE(html.find("BGCOLOR=#00FFFF><FONT"), std::string::npos) << "the grid event's colour";
    EXPECT_NE(html.find("BGCOLOR=#FFFF00><FONT"), std::string::npos) << "the column's colour, not red";
    EXPECT_EQ(html.find("BGCOLOR=#FF0000"), std::string::npos);
    EXPECT_NE(html.find(">shown</FONT>"), std::string::npos);
}

TEST_F(ExportTest, AnErrorKeepsTheGridRecordAndTheOldFile) {
    Open(5);
    GoTo(2);
    const std::string target = Path("result.txt");
    WriteFileBytes(target, "old contents");
    // The error comes at record 4, after records 1 to 3 have gone through the writer, so it hits
    // an export that is under way, with the grid moved away from record 2.
    grid->SetOnGetCellParams([this](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
        if (CurrentId() == 4) throw Exception(u"refused");
    });
    for (TClass writer : {TDBGridEhExportAsText::StaticClass(), TDBGridEhExportAsXLS::StaticClass(),
                          TDBGridEhExportAsRTF::StaticClass()}) {
        EXPECT_THROW(ExportGridToFile(writer, grid, Utf8ToString(target), true), Exception) << StringToUtf8(writer->Name);
        EXPECT_EQ(CurrentId(), 2) << "the grid's record";
        EXPECT_EQ(ReadFileBytes(target), "old contents");
        // The one entry in the folder is the target itself.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
    }
    grid->SetOnGetCellParams(nullptr);
    ExportGridToFile(TDBGridEhExportAsText::StaticClass(), grid, Utf8ToString(target), true);
    // Fifteen characters are the whole title line and its CR. The same target that was kept
    // through the errors is now replaced.
    EXPECT_EQ(ReadFileBytes(target).substr(0, 15), "ID\tNAME\tAMOUNT\r");
    // A folder that doesn't exist is reported as EFCreateError, a class of its own that a caller
    // can tell from an error raised during the export.
    EXPECT_THROW(ExportGridToFile(TDBGridEhExportAsText::StaticClass(), grid, Utf8ToString(Path("no/such/x.txt")),
                                  true),
                 EFCreateError);
}

// The walk's last move is the one back to the grid's record; an error there (an event of the
// record returned to) reaches the caller of an export and of a paste, and the record is the one
// the grid had.
TEST_F(ExportTest, AnErrorGoingBackToTheGridsRecordReachesTheCaller) {
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"export", [this] { Export(TDBGridEhExportAsHTML::StaticClass(), true); }},
        {"paste", [this] {
             // The rectangle covers ID and NAME of records 3 and 4, two by two cells, the shape of
             // the pasted text.
             SelectRect(0, 3, 1, 4);
             TMemoryStream stream;
             const std::string text = "30\tx\r\n40\ty";
             stream.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
             // Writing left the position at the end of the text; the import has to start at its
             // beginning.
             stream.SetPosition(0);
             ImportGridFromStream(TDBGridEhImportAsText::StaticClass(), grid, &stream, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The paste changes records, so each case starts from a fresh set of five.
        table->Clear();
        Open(5);
        GoTo(2);
        Integer scrolls = 0;
        // -1 is never met, since the counter is raised to 1 before the first comparison. The first
        // run therefore goes through without an error.
        Integer failAt = -1;
        table->SetAfterScroll([&](TDataSet*) {
            if (++scrolls == failAt) throw Exception(u"no way back");
        });
        c.run();
        // This is asserted because the method rests on it: if the first run ended elsewhere, its
        // last scroll would not be the way back.
        ASSERT_EQ(CurrentId(), 2) << "the operation goes back to the grid's record";
        // The order matters. The counter already equals failAt here, so a scroll caused by GoTo(2)
        // raises it past that number and doesn't throw; only then is it set back to 0 for the
        // second run.
        failAt = scrolls;
        GoTo(2);
        scrolls = 0;
        grid->Selection()->Clear();
        try {
            c.run();
            ADD_FAILURE() << "the error on the way back was lost";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), u"no way back");
        }
        // The count stops at the event that raised, so no further move was tried after it. The
        // record is still 2, because the event comes after the move has been made.
        EXPECT_EQ(scrolls, failAt) << "nothing moved after the error";
        EXPECT_EQ(CurrentId(), 2);
        // The handler refers to scrolls and failAt, which end with this pass of the loop. Left in
        // place, it would be called by the next pass's Clear and Open with variables that are
        // gone.
        table->SetAfterScroll(nullptr);
        grid->Selection()->Clear();
    }
}

// A name that holds a folder is refused with the file-creation error before any record is
// exported, and nothing is left behind.
TEST_F(ExportTest, AFolderIsRefusedAsTheTargetBeforeTheExport) {
    Open(3);
    const std::filesystem::path taken = folder / "taken.txt";
    std::filesystem::create_directory(taken);
    Integer cells = 0;
    // The event runs for the cells of an export, so a counter left at 0 shows that the target was
    // refused before any record was read.
    grid->SetOnGetCellParams([&](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) { ++cells; });
    try {
        ExportGridToFile(TDBGridEhExportAsText::StaticClass(), grid, Utf8ToString(taken.string()), true);
        ADD_FAILURE() << "exported over a folder";
    } catch (const Exception& E) {
        // The handler catches the base class, so the name is compared to pin down the exact one.
        EXPECT_EQ(E.ClassName(), u"EFCreateError");
        EXPECT_TRUE(E.Message().starts_with(u"Cannot create file \"")) << StringToUtf8(E.Message());
    }
    EXPECT_EQ(cells, 0) << "no record was exported";
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    // The one entry is the folder standing in the target's place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";
    // The event refers to the local cells, so it is taken off before the test returns and the grid
    // outlives the variable.
    grid->SetOnGetCellParams(nullptr);
}

// An export over an earlier file replaces its contents, not its identity: the permission bits
// stay, every hard link sees the new contents, and a symbolic link stays a link to the file.
TEST_F(ExportTest, AnExportOverAFileKeepsItsModeLinksAndOwner) {
    Open(2);
    struct Case {
        const char* what;
        std::filesystem::perms mode;
        bool hardLink;
        bool symbolicLink;
    } cases[] = {
        {"a private file", std::filesystem::perms(0600), false, false},
        {"a group-readable file", std::filesystem::perms(0640), false, false},
        {"a file with a second name", std::filesystem::perms(0600), true, false},
        {"a symbolic link to the file", std::filesystem::perms(0604), false, true},
    };
    for (const Case& c : cases) {
        const std::string target = Path("result.txt");
        const std::string other = Path("other-name.txt");
        const std::string link = Path("link.txt");
        // All three names are removed because a link can't be created where the last case left
        // one. Removing a symbolic link takes away the link, not its file, and a name that isn't
        // there is no error.
        for (const std::string& name : {target, other, link}) std::filesystem::remove(name);
        WriteFileBytes(target, "old contents");
        // The mode is set after the file is written, since the process's umask has a say in the
        // mode of a newly created file.
        std::filesystem::permissions(target, c.mode);
        if (c.hardLink) std::filesystem::create_hard_link(target, other);
        if (c.symbolicLink) std::filesystem::create_symlink(target, link);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        // In the link case the export is given the link's name, while the checks below read the
        // target's. They pass only if the bytes went through the link into the file.
        const std::string written = c.symbolicLink ? link : target;
        ExportGridToFile(TDBGridEhExportAsText::StaticClass(), grid, Utf8ToString(written), true);
        const std::string expected = "ID\tNAME\tAMOUNT\r\n1\trow1\t1.5\r\n2\trow2\t3";
        EXPECT_EQ(ReadFileBytes(target), expected) << c.what;
        EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, c.mode) << c.what;
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
        if (c.hardLink) {
            EXPECT_EQ(ReadFileBytes(other), expected) << c.what << ": the second name";
            // The same inode means the file was written in place. A new file renamed over the
            // target would have another inode, and the second name would go on showing the old
            // contents.
            EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        }
        // is_symlink looks at the link itself without following it, so a plain file put in its
        // place would fail here.
        if (c.symbolicLink) EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.what;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << c.what << ": a temporary file left";
    }
}

// Writers gather their bytes before the stream gets them: a large export arrives whole and in
// order, an empty RTF document still gets its closing brace, and an error leaves in the stream
// what was written before it.
TEST_F(ExportTest, GatheredBytesReachTheStreamWholeAndBeforeAnError) {
    DBGridEhGridFixture::Open(6000, 10);
    // The expectation is built row by row with the conversion FloatToStr does: the last row is
    // "6000", "row6000" and "9000", parted by TABs.
    std::string expected = "ID\tNAME\tAMOUNT";
    for (Integer i = 1; i <= 6000; ++i)
        expected += "\r\n" + std::to_string(i) + "\trow" + std::to_string(i) + "\t" + StringToUtf8(FloatToStr(i * 1.5));
    // A precondition of the test: an export that fitted into one gathering would not show whether
    // the portions arrive complete and in order.
    ASSERT_GT(expected.size(), 100000u) << "more than the writers gather at once";
    EXPECT_EQ(Export(TDBGridEhExportAsText::StaticClass(), true), expected);
    const std::string rtf = Export(TDBGridEhExportAsRTF::StaticClass(), true);
    EXPECT_EQ(rtf.substr(0, 11), "{\\rtf0\\ansi");
    EXPECT_NE(rtf.find("row6000\\cell}"), std::string::npos);
    // The last row is ended and then the document's own brace follows. It is the last byte
    // written, so it would be missing if the final portion stayed with the writer.
    EXPECT_EQ(rtf.substr(rtf.size() - 8), "\\row}\r\n}");
    const std::string empty = Export(TDBGridEhExportAsRTF::StaticClass(), false);
    EXPECT_EQ(empty.substr(empty.size() - 3), "\r\n}") << "nothing selected: the document closed";

    // Record 5000 is far enough in that portions have already been passed on and others are still
    // being gathered when the error comes.
    grid->SetOnGetCellParams([this](TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
        if (CurrentId() == 5000) throw Exception(u"refused");
    });
    TMemoryStream stream;
    EXPECT_THROW(ExportGridToStream(TDBGridEhExportAsText::StaticClass(), grid, &stream, true), Exception);
    // The line break before a record is written ahead of its cells, and + 2 keeps that CR LF: the
    // stream ends right where the cells of record 5000 would start. An export to a stream keeps
    // what came before the error, whereas one to a file leaves the old file as it was.
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size())),
              expected.substr(0, expected.find("\r\n5000\t") + 2));
}

// NAME as UTF-16 text, for characters beyond the ANSI code page.
void UseWideNames(TVirtualTable* Table) {
    // All three fields are defined again in their old order, so the values passed to Fill and the
    // column numbers keep their meaning. Both callers do this before Fill, which then supplies the
    // records.
    Table->FieldDefs()->Clear();
    Table->AddField(u"ID", ftInteger);
    Table->AddField(u"NAME", ftWideString, 40);
    Table->AddField(u"AMOUNT", ftFloat);
}

TEST_F(ExportTest, TextWritersKeepValuesAsTheyStand) {
    UseWideNames(table);
    // One record for each question: a TAB inside a value, an empty text, and a Cyrillic letter
    // beside an accented one. The ANSI code page has the second but not the first of those two.
    Fill({{1, u"tab\there", 1.0}, {2, String(), 2.0}, {3, u"\u0416\u00e9", 3.0}});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    SelectRecords({1, 2, 3});
    Column(2)->SetVisible(false);
    // The TAB is neither quoted nor replaced, the Cyrillic letter becomes ? and the accented one
    // its single byte E9.
    EXPECT_EQ(Export(TDBGridEhExportAsText::StaticClass(), false), "1\ttab\there\r\n2\t\r\n3\t?\xe9");
    const std::string wide = Export(TDBGridEhExportAsUnicodeText::StaticClass(), false);
    const String expected = u"1\ttab\there\r\n2\t\r\n3\t\u0416\u00e9";
    // Equal sizes have to be certain before memcmp reads that many bytes from both.
    ASSERT_EQ(wide.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(wide.data(), expected.data(), wide.size()), 0) << "UTF-16 LE without a byte-order mark";
    EXPECT_EQ(Export(TDBGridEhExportAsCSV::StaticClass(), false),
              "\"1\";\"tab\there\"\r\n\"2\";\"\"\r\n\"3\";\"?\xe9\"");
}

TEST_F(ExportTest, CsvQuotesEveryCellAndTitle) {
    Fill({{7, u"say \"hi\"; ok", 2.5}});
    grid->SetFooterRowCount(1);
    Column(2)->Footer()->SetValueType(fvtSum);
    // The writer is created here instead of being passed as a class, because the separator is set
    // on the object and has to be in place before ExportToStream.
    auto csv = std::make_unique<TDBGridEhExportAsCSV>();
    EXPECT_EQ(csv->Separator(), ';');
    csv->SetSeparator(',');
    csv->SetDBGridEh(grid);
    TMemoryStream stream;
    csv->ExportToStream(&stream, true);
    // A quote inside a value is doubled, and the ; needs no other treatment. Footer cells without
    // a value are written as "" so the last row has as many cells as the others.
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size())),
              "\"ID\",\"NAME\",\"AMOUNT\"\r\n\"7\",\"say \"\"hi\"\"; ok\",\"2.5\"\r\n\"\",\"\",\"2.5\"");
}

TEST_F(ExportTest, HtmlTableFrameFontsAndEntities) {
    Fill({{1, u"a<;b & \"c\">;", 1.0}, {2, String(), 2.0}});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    SelectRecords({1, 2});
    // With its neighbours hidden, NAME is the only column, and the tags and entities found below
    // can only be its own.
    Column(0)->SetVisible(false);
    Column(2)->SetVisible(false);
    Column(1)->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
    const std::string html = Export(TDBGridEhExportAsHTML::StaticClass(), false);
    EXPECT_NE(html.find("<TITLE>\r\nResultGrid\r\n</TITLE>"), std::string::npos) << html;
    EXPECT_NE(html.find("<B><I>a&lt;;b &amp; &quot;c&quot;&gt;;</B></I>"), std::string::npos)
        << "entities end with a semicolon; the closing tags in the opening order";
    // The empty text of record 2 is written as a no-break space inside the same font tags.
    EXPECT_NE(html.find("<B><I>&nbsp;</B></I>"), std::string::npos);
    // Each case sets the line options, the 3-D look and the flat look together and expects the
    // start of the table tag. The first gives BORDER=1; the second no border but CELLSPACING=1 and
    // the smaller padding; the third, without lines, neither border nor spacing.
    struct Frame {
        TDBGridOptions lines;
        bool ctl3D;
        bool flat;
        const char* table;
    } frames[] = {
        {TDBGridOptions{dgColLines}, true, false, "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#"},
        {TDBGridOptions{dgRowLines}, false, true, "<TABLE BORDER=0 CELLSPACING=1 CELLPADDING=1 BGCOLOR=#"},
        {TDBGridOptions{}, true, false, "<TABLE BORDER=0 CELLSPACING=0 CELLPADDING=2 BGCOLOR=#"},
    };
    for (const Frame& f : frames) {
        // Both line options are taken out before the case's own are added, so nothing carries over
        // from the case before.
        grid->SetOptions(grid->Options() - TDBGridOptions{dgColLines, dgRowLines} + f.lines);
        grid->SetCtl3D(f.ctl3D);
        grid->WriteFlat(f.flat);
        EXPECT_NE(Export(TDBGridEhExportAsHTML::StaticClass(), false).find(f.table), std::string::npos) << f.table;
    }
}

// Titles of two levels: "Person" over ID and Name, Amount alone.
void BuildPersonTitleTree(TCustomDBGridEh* Grid) {
    Grid->Columns()->Items(0)->Title()->SetCaption(u"Person|ID");
    Grid->Columns()->Items(1)->Title()->SetCaption(u"Person|Name");
    Grid->Columns()->Items(2)->Title()->SetCaption(u"Amount");
    Grid->SetUseMultiTitle(true);
    // The tree is made from the captions, split at the bar, so it is updated after all three are
    // set. The exports and BuildTitleLevels then find Person as one node above two leaves.
    Grid->UpdateHeadTree();
}

TEST_F(ExportTest, TitleLevelsAndSpansFollowTheTitleTree) {
    Open(1);
    BuildPersonTitleTree(grid);
    // levels[0] holds the leaf titles and levels[1] the row above, with one entry for each visible
    // column. A title over several columns repeats its node along the row; one that reaches down
    // repeats it in the level below.
    TTitleLevelsEh levels = BuildTitleLevels(grid, grid->VisibleColumns());
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1][0]->Text, u"Person");
    EXPECT_EQ(levels[1][1], levels[1][0]);
    EXPECT_EQ(levels[1][2], levels[0][2]);
    Integer rows = 0, cols = 0;
    // CalcTitleSpans answers through rows and cols, and it also sets the entries its title covers
    // to null, so a writer going on through the levels meets each title once. The comparisons of
    // nodes above must therefore come first.
    CalcTitleSpans(levels, 1, 0, rows, cols);
    EXPECT_EQ(std::make_pair(rows, cols), std::make_pair(1, 2));
    // Amount starts at column 2 and is the same node in both levels: two rows, one column.
    CalcTitleSpans(levels, 1, 2, rows, cols);
    EXPECT_EQ(std::make_pair(rows, cols), std::make_pair(2, 1));
    EXPECT_EQ(levels[1][1], nullptr);
    EXPECT_EQ(levels[0][2], nullptr) << "covered by the row span";
    const std::string html = Export(TDBGridEhExportAsHTML::StaticClass(), true);
    EXPECT_NE(html.find("<TD ALIGN=\"CENTER\" COLSPAN = \"2\">"), std::string::npos);
    EXPECT_NE(html.find("<TD ALIGN=\"CENTER\" ROWSPAN = \"2\">"), std::string::npos);
    // Without the tree there are no levels to build, and the writer falls back to a single row
    // with the full captions, bar included.
    grid->ForgetHeadTree();
    EXPECT_TRUE(BuildTitleLevels(grid, grid->VisibleColumns()).empty()) << "columns without leaves";
    EXPECT_NE(Export(TDBGridEhExportAsHTML::StaticClass(), true).find(">Person|ID</FONT>"), std::string::npos)
        << "single-level titles then";
}

TEST_F(ExportTest, RtfTablesEscapeTextAndShareTableEntries) {
    UseWideNames(table);
    Fill({{1, u"a\\b {x} \u00e9\u0416", 1.0}});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    // RTF gives the right edge of a cell, not its width, in twentieths of a point. At 15 of them
    // to a pixel, 100 pixels end at 1500 and the next 50 at 1500 + 750 = 2250.
    Column(0)->SetWidth(100);
    Column(1)->SetWidth(50);
    Column(2)->SetVisible(false);
    // The same font name in other letter case has to find the existing font table entry. Size and
    // style differ too, but they are written with the cell and are no part of that entry.
    Column(1)->Font()->SetName(LowerCase(Column(0)->Font()->Name()));
    Column(1)->Font()->SetSize(10);
    Column(1)->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    const std::string rtf = Export(TDBGridEhExportAsRTF::StaticClass(), true);
    // rfind with position 0 can match only at the start, so this asks how the document begins.
    EXPECT_EQ(rtf.rfind("{\\rtf0\\ansi\r\n{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;", 0), 0u);
    EXPECT_NE(rtf.find("\\cellx1500\r\n"), std::string::npos);
    EXPECT_NE(rtf.find("\\cellx2250\r\n"), std::string::npos);
    // RTF counts font sizes in half points, so size 10 is written as 20.
    EXPECT_NE(rtf.find("\\fs20\\b\\ul\\f0"), std::string::npos) << "one font entry for both columns";
    EXPECT_EQ(rtf.find("\\f1"), std::string::npos);
    EXPECT_NE(rtf.find("a\\\\b \\{x\\} \\'e9\\u1046?\\cell}"), std::string::npos);
    EXPECT_EQ(rtf.substr(rtf.size() - 1), "}");
    grid->Selection()->Clear();
    const std::string empty = Export(TDBGridEhExportAsRTF::StaticClass(), false);
    EXPECT_EQ(empty.substr(empty.size() - 4), "}\r\n}") << "an empty document is closed: " << empty;
}

TEST_F(ExportTest, RtfMultiLevelTitlesLeaveOutInnerBorders) {
    Open(1);
    BuildPersonTitleTree(grid);
    const std::string rtf = Export(TDBGridEhExportAsRTF::StaticClass(), true);
    // Each table row begins with \trowd: the first is the upper title row, the second the leaf
    // titles, and the third starts the record.
    const std::size_t upper = rtf.find("\\trowd");
    const std::size_t leaves = rtf.find("\\trowd", upper + 1);
    const std::string upperRow = rtf.substr(upper, leaves - upper);
    EXPECT_NE(upperRow.find("\\sb55\\sa55"), std::string::npos) << "spacing from the title margin";
    EXPECT_NE(upperRow.find("Person\\cell}"), std::string::npos);
    // Person's left cell has no right border, its right cell no left one; Amount no bottom.
    const std::string firstCells = upperRow.substr(0, upperRow.find("\\cellx"));
    EXPECT_EQ(firstCells.find("\\clbrdrr"), std::string::npos);
    // + 1 steps past the start of the first \cellx, so the next search finds the second one and
    // the text between them describes the second cell.
    const std::size_t second = upperRow.find("\\cellx") + 1;
    const std::string secondCell = upperRow.substr(second, upperRow.find("\\cellx", second) - second);
    EXPECT_EQ(secondCell.find("\\clbrdrl"), std::string::npos);
    const std::string leafRow = rtf.substr(leaves, rtf.find("\\trowd", leaves + 1) - leaves);
    EXPECT_EQ(leafRow.find("Amount"), std::string::npos) << "the spanned cell is written once, above";
}

struct XlsRecord {
    Word type;
    std::string data;
};

// Splits a worksheet into its records. Each starts with two little-endian words, type and length,
// followed by that many bytes of data; the step to the next record is 4 + length. The bytes are
// cast to Byte before they are combined, since a signed char above 7F would spread its sign over
// the result. A rest shorter than four bytes ends the loop.
std::vector<XlsRecord> XlsRecords(const std::string& Bytes) {
    std::vector<XlsRecord> out;
    for (std::size_t at = 0; at + 4 <= Bytes.size();) {
        const Word type = static_cast<Word>(static_cast<Byte>(Bytes[at]) | static_cast<Byte>(Bytes[at + 1]) << 8);
        const Word length =
            static_cast<Word>(static_cast<Byte>(Bytes[at + 2]) | static_cast<Byte>(Bytes[at + 3]) << 8);
        out.push_back({type, Bytes.substr(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

// Reads a little-endian word, so the answer is 0 to 65535. Both At and At + 1 must lie inside
// Data. In the cell records below, row is at 0, column at 2, format at 4, and the value or text
// length at 6.
Integer Word16(const std::string& Data, std::size_t At) {
    return static_cast<Byte>(Data[At]) | static_cast<Byte>(Data[At + 1]) << 8;
}

TEST_F(ExportTest, WorksheetCellsByFieldType) {
    Fill({{5, u"0123456789", Null()}, {600000000, u"x", 2.5}});
    grid->SetFooterRowCount(1);
    Column(0)->Footer()->SetValueType(fvtCount);
    const std::vector<XlsRecord> records = XlsRecords(Export(TDBGridEhExportAsXLS::StaticClass(), true));
    // One record opens the sheet and one closes it; between them are three cells for each of four
    // rows: titles, two records, footer. The size is asserted because the checks below go by
    // index.
    ASSERT_EQ(records.size(), 2u + 3 * 4);
    EXPECT_EQ(records.front().type, 0x0809);
    EXPECT_EQ(records.back().type, 0x000A);
    // Index 0 opens the sheet and 1 to 3 are the titles, so 4 is the ID of the first record.
    const XlsRecord& rk = records[4];
    EXPECT_EQ(rk.type, 0x027E);
    // An RK cell keeps an integer in its upper 30 bits and marks it with the value 2 in the lower
    // two. The low word is enough to check, as 22 has nothing above it.
    EXPECT_EQ(Word16(rk.data, 6), 22) << "5 × 4 + 2";
    EXPECT_EQ(records[5].type, 0x0204);
    // Row, column, format and length take 8 bytes, the text 10. It stays a text although it
    // consists of digits, so its leading zero is kept.
    EXPECT_EQ(records[5].data.size(), 18u) << "a text of 10 bytes";
    EXPECT_EQ(records[6].type, 0x0201);
    EXPECT_EQ(Word16(records[6].data, 4), 23) << "a null float: a blank of format 23";
    const XlsRecord& big = records[7];
    EXPECT_EQ(big.type, 0x0203) << "600,000,000 does not fit an RK cell";
    double value = 0;
    // The double lies at offset 6, which need not be aligned for a double, so it is copied out
    // instead of read through a pointer.
    std::memcpy(&value, big.data.data() + 6, 8);
    EXPECT_EQ(value, 600000000.0);
    // 1 + 3 titles + 6 record cells = 10, the first cell of the footer row. The count is written
    // as a number, not as a label.
    const XlsRecord& count = records[10];
    EXPECT_EQ(count.type, 0x0203);
    std::memcpy(&value, count.data.data() + 6, 8);
    EXPECT_EQ(value, 2.0);
    // The first and last records are no cells and are left out. Record 7, for example, must be at
    // row 6 / 3 = 2 and column 6 % 3 = 0. The footer's empty cells take part as well, so a row has
    // no gaps.
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        EXPECT_EQ(Word16(records[i].data, 0), static_cast<Integer>((i - 1) / 3)) << "row of cell " << i;
        EXPECT_EQ(Word16(records[i].data, 2), static_cast<Integer>((i - 1) % 3)) << "column of cell " << i;
    }
}

TEST_F(ExportTest, WorksheetLabelsAreCutAtACharacterBoundary) {
    table->FieldDefs()->Clear();
    table->AddField(u"MEMO", ftWideMemo);
    table->Open();
    // 70000 characters are more than the length word of a label can express, so the text has to be
    // cut.
    table->AppendRecord({String(70000, u'\u00e9')});
    table->First();
    grid->Columns()->Clear();
    grid->Columns()->Add()->SetFieldName(u"MEMO");
    grid->SetDataSource(source);
    grid->SetDrawMemoText(true);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    const std::vector<XlsRecord> records = XlsRecords(Export(TDBGridEhExportAsXLS::StaticClass(), true));
    ASSERT_EQ(records.size(), 3u);
    // The accented letter is one byte in the ANSI code page, so the cut text fills the limit
    // exactly. The data is that plus the 8 bytes of row, column, format and length.
    EXPECT_EQ(Word16(records[1].data, 6), XlsMaxLabelBytesEh);
    EXPECT_EQ(records[1].data.size(), static_cast<std::size_t>(XlsMaxLabelBytesEh) + 8);
}

TEST_F(ExportTest, WorksheetRefusesMoreColumnsThanASheetHas) {
    Open(1);
    // The grid starts with three columns, and i runs from 3 to 256, which adds 254: 257 in all,
    // one more than a sheet has. The same field can serve all of them.
    for (Integer i = 3; i < XlsMaxColsEh + 1; ++i) grid->Columns()->Add()->SetFieldName(u"ID");
    const std::string target = Path("wide.xls");
    WriteFileBytes(target, "old");
    try {
        ExportGridToFile(TDBGridEhExportAsXLS::StaticClass(), grid, Utf8ToString(target), true);
        FAIL() << "257 columns were written";
    } catch (const Exception& E) {
        EXPECT_NE(E.Message().find(u"256 columns"), String::npos);
    }
    EXPECT_EQ(ReadFileBytes(target), "old");
}

TEST_F(ExportTest, InterchangeBytesOfTwoRecords) {
    Fill({{7, u"ab", 0.5}, {-1, Null(), 2.0}});
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    // The columns are moved so that their order differs from that of the fields; the bytes
    // expected below follow the columns.
    static_cast<TCollectionItem*>(grid->Columns()->Items(1))->SetIndex(2);  // ID, AMOUNT, NAME
    grid->SetFooterRowCount(1);
    const std::string bytes = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), true);
    // The length 18 is given because the literal contains zero bytes, at the first of which a
    // plain C string would end. It is 8 bytes of signature, the column count 3 in four bytes and
    // two bytes for each column.
    std::string expected("VCLDBIF\x01\x03\0\0\0\x01\0\x01\0\x01\0", 18);
    auto put = [&](const void* p, std::size_t n) { expected.append(static_cast<const char*>(p), n); };
    // Each value starts with a byte for its kind: 3 and a 4-byte integer, 4 and an 8-byte double,
    // 5 and a 4-byte length with the text, or 2 alone for a null. The second record has no name
    // and so ends with that single byte.
    for (auto [id, amount, name] : {std::tuple<int32_t, double, const char*>{7, 0.5, "ab"}, {-1, 2.0, nullptr}}) {
        expected += '\x03';
        put(&id, 4);
        expected += '\x04';
        put(&amount, 8);
        if (name) {
            expected += std::string("\x05\x02\0\0\0", 5) + name;
        } else {
            expected += '\x02';
        }
    }
    // One zero byte closes the data. Nothing follows it, although the grid has a footer row.
    expected += '\0';
    EXPECT_EQ(bytes, expected) << "footers are not written";
}

// Sum footers of every numeric kind past the range of their type: an integer sum goes on in
// the large-integer range, and a sum no field type's sum can hold shows the overflow text,
// never a wrapped number, on screen and in every export. Taking a record out again gives the
// number back.
TEST_F(ExportTest, FooterSumsPastTheirRangeShowTheOverflowText) {
    // Each value is summed twice over. 2 × 2,000,000,000 leaves the 32-bit range but fits 64 bits;
    // 2 × 600,000,000,000,000 is past the currency limit of about 922 trillion, which stops the
    // BCD sum but not the large integer or the float; 2 × 5·10^18 passes the 64-bit limit of about
    // 9.2·10^18, and 2 × 1e308 that of a double.
    struct Case {
        const char* what;
        TFieldType type;
        Variant value;  // in each of two records
        const char* sum;
        const char* single;  // the footer after one record is deleted
    } cases[] = {
        {"integer", ftInteger, 2000000000, "4000000000", "2000000000"},
        {"large integer past the currency range", ftLargeint, Variant(600000000000000LL), "1200000000000000",
         "600000000000000"},
        {"large integer", ftLargeint, Variant(5000000000000000000LL), "#Overflow", "5000000000000000000"},
        {"float past the currency range", ftFloat, 6e14, "1.2E15", "600000000000000"},
        {"float", ftFloat, 1e308, "#Overflow", "1E308"},
        {"currency", ftCurrency, 1e308, "#Overflow", nullptr},
        {"BCD", ftBCD, Variant(Currency(600000000000000LL)), "#Overflow", "600000000000000"},
    };
    // Export works on the fixture's grid, so each case puts its own grid there and the fixture's
    // is put back at the end of the pass.
    TDBGridEh* const kept = grid;
    for (const Case& c : cases) {
        auto* numbers = new TVirtualTable(form);
        numbers->AddField(u"V", c.type);
        numbers->Open();
        numbers->AppendRecord({c.value});
        numbers->AppendRecord({c.value});
        numbers->First();
        auto* numbersSource = new TDataSource(form);
        numbersSource->SetDataSet(numbers);
        auto* sums = new TDBGridEh(form);
        sums->SetParent(form);
        sums->SetOptions(sums->Options() - TDBGridOptions{dgTitles});
        sums->SetDataSource(numbersSource);
        sums->SetFooterRowCount(1);
        sums->SumList()->SetActive(true);
        TColumnEh* column = sums->Columns()->Items(0);
        column->Footer()->SetValueType(fvtSum);
        EXPECT_EQ(StringToUtf8(sums->GetFooterValue(0, column)), c.sum) << c.what << ": on screen";
        grid = sums;
        const std::string sum = c.sum;
        const std::string text = TextOf(Export(TDBGridEhExportAsText::StaticClass(), true));
        // The footer is the last line, and with a single column the text after the last line feed
        // is the total itself.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), sum) << c.what << ": text";
        const std::string wide = Export(TDBGridEhExportAsUnicodeText::StaticClass(), true);
        const String wideText(reinterpret_cast<const Char*>(wide.data()), wide.size() / 2);
        EXPECT_EQ(StringToUtf8(wideText.substr(wideText.rfind(u'\n') + 1)), sum) << c.what << ": UTF-16 text";
        const std::string csv = Export(TDBGridEhExportAsCSV::StaticClass(), true);
        EXPECT_EQ(csv.substr(csv.rfind('\n') + 1), "\"" + sum + "\"") << c.what << ": CSV";
        EXPECT_NE(Export(TDBGridEhExportAsHTML::StaticClass(), true).find(">" + sum + "</FONT>"), std::string::npos)
            << c.what << ": HTML";
        EXPECT_NE(Export(TDBGridEhExportAsRTF::StaticClass(), true).find(" " + sum + "\\cell}"), std::string::npos)
            << c.what << ": RTF";
        const std::string sheet = Export(TDBGridEhExportAsXLS::StaticClass(), true);
        // A number is stored in binary in a worksheet and can't be found as text. The overflow
        // text can, so it must be there exactly in the cases that expect it.
        EXPECT_EQ(sheet.find("#Overflow") != std::string::npos, sum == "#Overflow") << c.what << ": worksheet";
        // The currency case has no expected text for a single record and ends here. For the others
        // the total has to come back from the overflow text once one of the two records is gone.
        if (c.single) {
            numbers->Last();
            numbers->Delete();
            EXPECT_EQ(StringToUtf8(sums->GetFooterValue(0, column)), c.single) << c.what << ": one record left";
        }
        // The case's grid is freed before the pointer goes back to the fixture's, and nothing uses
        // grid in between.
        sums->Free();
        grid = kept;
    }
}

// Each value is read once with its null state: the plain field kinds straight from the record,
// the others through their own reading. A value of every kind keeps its bytes, a null of every
// kind is written as a null, and an empty text is no null.
TEST_F(ExportTest, InterchangeWritesEveryKindAndItsNull) {
    auto* kinds = new TVirtualTable(form);
    kinds->AddField(u"SMALL", ftSmallint);
    kinds->AddField(u"WORD", ftWord);
    kinds->AddField(u"MONEY", ftCurrency);
    kinds->AddField(u"DAY", ftDate);
    kinds->AddField(u"WIDE", ftWideString, 10);
    kinds->AddField(u"TEXT", ftString, 10);
    kinds->AddField(u"BIG", ftLargeint);
    kinds->AddField(u"FLAG", ftBoolean);
    kinds->Open();
    const TDateTime day = EncodeDate(2026, 3, 1);
    // One value for each kind, in field order. TEXT gets an empty string, not a null, and the
    // large integer is beyond 32 bits.
    kinds->AppendRecord({-5, 65535, 2.5, day, String(u"\u00f1\u00e9"), String(), Variant(5000000000LL), true});
    // A record posted without setting a field: all eight values are null.
    kinds->Append();
    kinds->Post();
    kinds->First();
    // The text of a Boolean is taken from the field instead of being spelled out here. The table
    // has to be on the first record for this, as the second has a null.
    const std::string flag = StringToAnsi(kinds->FieldByName(u"FLAG")->AsString());
    // If the table itself turned an empty text into a null, the export could not show the
    // difference, so this is made certain first.
    ASSERT_FALSE(kinds->FieldByName(u"TEXT")->IsNull());
    auto* kindsSource = new TDataSource(form);
    kindsSource->SetDataSet(kinds);
    grid = new TDBGridEh(form);
    grid->SetParent(form);
    grid->SetDataSource(kindsSource);
    // The grid was given no columns of its own, so it has one for each field; the header size and
    // the order of the expected values rest on this.
    ASSERT_EQ(grid->Columns()->Count(), 8);
    const std::string bytes = Export(TDBGridEhExportAsVCLDBIF::StaticClass(), true);
    // 8 bytes of signature, 4 for the column count and 2 for each of the eight columns: 28.
    const std::size_t header = 8 + 4 + 2 * 8;
    ASSERT_GT(bytes.size(), header);
    EXPECT_EQ(bytes.substr(0, 8), "VCLDBIF\x01");
    std::string expected;
    auto put = [&](const void* p, std::size_t n) { expected.append(static_cast<const char*>(p), n); };
    auto integer = [&](int32_t value) {
        expected += '\x03';
        put(&value, 4);
    };
    auto number = [&](double value) {
        expected += '\x04';
        put(&value, 8);
    };
    // The length counts bytes, not characters: the wide text of two letters has length 4.
    auto text = [&](char type, const std::string& value) {
        const uint32_t length = static_cast<uint32_t>(value.size());
        expected += type;
        put(&length, 4);
        expected += value;
    };
    // Both small kinds are widened to four bytes with their value kept: -5 stays negative, and
    // 65535 doesn't turn into -1.
    integer(-5);
    integer(65535);
    number(2.5);
    number(day);
    // Wide text has a kind byte of its own, 7, and is written as UTF-16 with the low byte first.
    // The length 4 is given because of the zero bytes in the literal.
    text('\x07', std::string("\xf1\0\xe9\0", 4));
    // An empty text is its kind byte and a length of zero, five bytes, where a null would be the
    // single byte 2.
    text('\x05', "");
    // 5,000,000,000 doesn't fit the four bytes of the integer kind; a large integer is written as
    // its decimal text.
    text('\x05', "5000000000");
    text('\x05', flag);
    // The second record is eight nulls of one byte each, with no length or data after them.
    expected += std::string(8, '\x02');
    expected += '\0';
    EXPECT_EQ(bytes.substr(header), expected);
}

}  // namespace
