// The writers' files for a small grid (accents, the characters " & < ; \ { } and TAB, a null,
// Cyrillic, a sum and a count footer, two-level titles) against golden files under
// tests/grid/export/, each read back by a reader that is not ours: python's csv module,
// html5lib, xlrd, unrtf and the office suite. A reader that is not installed skips its
// test with the reason; QV_UPDATE_REFERENCES rewrites the golden files.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "platform/rtl/CodePage.h"

#include <cstdlib>
#include <cstring>

namespace {

// The fixture fills a table with four records, gives the grid a footer row and a two-level title
// tree, and hands out two helpers. Written exports everything and compares the bytes with the
// golden file; Python gives the exported file to an outside parser and answers what that printed.
// The golden tests call Written before they look for a reader, so the byte comparison runs even
// where the reader is missing. An empty answer from Python is the sign to skip. The last two tests
// export on their own, without golden files, because they change the records.
class ExportReadersTest : public ImpExpGridFixture {
protected:
    void SetUp() override {
        ImpExpGridFixture::SetUp();
        // The base fixture's definitions go first, so NAME can come back as UTF-16 text. Its
        // Cyrillic must survive in the table for the writers to be told apart by what they make of
        // it.
        table->FieldDefs()->Clear();
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftWideString, 40);
        table->AddField(u"AMOUNT", ftFloat);
        // The four records give a count of 4 and a sum of 1.5 + 2.25 + 3.0 = 6.75, the null amount
        // adding nothing. No ID equals the count, so a 4 at the start of the last row can come
        // from the footer alone. 600000000 is above 536,870,911, the largest integer an RK cell of
        // a worksheet holds.
        Fill({{5, u"Se\u00f1or M\u00fcller", 1.5},
              {6, u"a\"b & <c>; d\tE \\ {x}", 2.25},
              {7, Null(), Null()},
              {600000000, u"\u0418\u0432\u0430\u043d", 3.0}});
        Column(0)->Title()->SetCaption(u"Person|ID");
        Column(1)->Title()->SetCaption(u"Person|Name");
        Column(2)->Title()->SetCaption(u"Amount");
        for (Integer i = 0; i < 3; ++i) Column(i)->SetWidth(80 + 20 * i);
        grid->SetFooterRowCount(1);
        Column(0)->Footer()->SetValueType(fvtCount);
        Column(1)->Footer()->SetValueType(fvtStaticText);
        Column(1)->Footer()->SetValue(u"Total");
        Column(2)->Footer()->SetValueType(fvtSum);
        // The title tree as two-level captions give it: Person over ID and Name.
        THeadTreeNode* root = grid->HeadTree();
        // Whatever the tree held goes first, so it ends up with just the nodes added here. Each
        // node is added through the root with its parent as the first argument; 20 for Person plus
        // 20 for a leaf equals the 40 of Amount, which spans both levels.
        root->FreeChildren();
        THeadTreeNode* person = root->AddChild(root, u"Person", 20, 0);
        root->AddChild(person, u"ID", 20, 0)->Column = Column(0);
        root->AddChild(person, u"Name", 20, 0)->Column = Column(1);
        root->AddChild(root, u"Amount", 40, 0)->Column = Column(2);
        grid->SetUseMultiTitle(true);
    }
    // Exports to a file and checks it against its golden file; answers the file's path.
    std::string Written(TClass Writer, const std::string& Name) {
        const std::string path = Path(Name);
        // The last argument asks for every record; nothing is selected here, and false would
        // export none.
        ExportGridToFile(Writer, grid, Utf8ToString(path), true);
        const std::string golden = GridTestSource("export/" + Name);
        // The golden file is rewritten before it is compared, so with the variable set the check
        // below compares the export with itself. Its mere presence counts, whatever its value.
        if (std::getenv("QV_UPDATE_REFERENCES")) WriteFileBytes(golden, ReadFileBytes(path));
        // A difference doesn't end the test: the path is still returned, and the reader then tells
        // whether the changed file still reads as the same cells.
        EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(golden)) << Name << " differs from its golden file";
        return path;
    }
    // Runs a python snippet on a file with an interpreter that has the module.
    std::string Python(const std::string& Module, const std::string& Script, const std::string& File) {
        const std::string python = PythonWithModule(Module);
        if (python.empty()) return std::string();
        // The snippet stands between double quotes on a shell command line, so its own strings
        // must use single quotes. A snippet that fails and prints nothing still fails the test
        // through the status check, even though the caller then skips.
        const ReaderRun run = RunReader(python + " -c \"" + Script + "\" '" + File + "'");
        EXPECT_EQ(run.status, 0) << Script;
        return run.out;
    }
};

TEST_F(ExportReadersTest, UnicodeTextKeepsCyrillicExactly) {
    const std::string bytes = ReadFileBytes(Written(TDBGridEhExportAsUnicodeText::StaticClass(), "grid.utf16.txt"));
    // One title line with the captions as they stand, nulls as empty cells, 3.0 as "3", and no
    // line break after the footer. The TAB inside record 6 is written unescaped.
    const String expected =
        u"Person|ID\tPerson|Name\tAmount\r\n5\tSe\u00f1or M\u00fcller\t1.5\r\n6\ta\"b & <c>; d\tE \\ {x}\t2.25\r\n"
        u"7\t\t\r\n600000000\t\u0418\u0432\u0430\u043d\t3\r\n4\tTotal\t6.75";
    // The size is asserted first because memcmp reads that many bytes from both sides. It also
    // leaves no room for a byte-order mark.
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
    const std::string ansi = ReadFileBytes(Written(TDBGridEhExportAsText::StaticClass(), "grid.txt"));
    EXPECT_NE(ansi.find("600000000\t????\t3"), std::string::npos) << "no Cyrillic in the ANSI code page";
}

TEST_F(ExportReadersTest, CsvReadByPythonsCsvModule) {
    const std::string path = Written(TDBGridEhExportAsCSV::StaticClass(), "grid.csv");
    // newline='' leaves the line ends to the csv module, and cp1252 matches the ANSI bytes of the
    // writer. The ; inside record 6 stays in its cell only if the writer quoted it.
    const std::string rows = Python(
        "csv", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='cp1252', "
               "newline=''), delimiter=';'))))",
        path);
    if (rows.empty()) GTEST_SKIP() << "no python3 with the csv module";
    EXPECT_EQ(rows, R"([["Person|ID", "Person|Name", "Amount"], ["5", "Se\u00f1or M\u00fcller", "1.5"], )"
                    R"(["6", "a\"b & <c>; d\tE \\ {x}", "2.25"], ["7", "", ""], ["600000000", "????", "3"], )"
                    R"(["4", "Total", "6.75"]])"
                    "\n");
}

TEST_F(ExportReadersTest, HtmlCellsAndSpansReadByHtml5lib) {
    const std::string path = Written(TDBGridEhExportAsHTML::StaticClass(), "grid.htm");
    // Without namespaces the elements keep their plain names, which iter('tr') and findall('td')
    // look for.
    const std::string rows = Python(
        "html5lib",
        "import html5lib,json,sys; doc = html5lib.parse(open(sys.argv[1], 'rb').read(), treebuilder='etree', "
        "namespaceHTMLElements=False, transport_encoding='cp1252'); print(json.dumps([[[''.join(td.itertext()), "
        "td.get('colspan', '1'), td.get('rowspan', '1')] for td in tr.findall('td')] for tr in doc.iter('tr')]))",
        path);
    if (rows.empty()) GTEST_SKIP() << "no python3 with html5lib (python3-html5lib)";
    // Each cell is its text, column span and row span. Amount spans two rows, so the second row
    // has just ID and Name; a null reads as a no-break space.
    EXPECT_EQ(rows, R"([[["Person", "2", "1"], ["Amount", "1", "2"]], [["ID", "1", "1"], ["Name", "1", "1"]], )"
                    R"([["5", "1", "1"], ["Se\u00f1or M\u00fcller", "1", "1"], ["1.5", "1", "1"]], )"
                    R"([["6", "1", "1"], ["a\"b & <c>; d\tE \\ {x}", "1", "1"], ["2.25", "1", "1"]], )"
                    R"([["7", "1", "1"], ["\u00a0", "1", "1"], ["\u00a0", "1", "1"]], )"
                    R"([["600000000", "1", "1"], ["????", "1", "1"], ["3", "1", "1"]], )"
                    R"([["4", "1", "1"], ["Total", "1", "1"], ["6.75", "1", "1"]]])"
                    "\n");
}

TEST_F(ExportReadersTest, WorksheetReadByXlrd) {
    const std::string path = Written(TDBGridEhExportAsXLS::StaticClass(), "grid.xls");
    // The sheet has no record naming its code page, so xlrd is told how to decode the label bytes.
    const std::string cells = Python(
        "xlrd",
        "import xlrd,json,sys; s = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0); "
        "print(json.dumps([[[c.ctype, c.value] for c in s.row(r)] for r in range(s.nrows)]))",
        path);
    if (cells.empty()) GTEST_SKIP() << "no python3 with xlrd (python3-xlrd)";
    // Each cell is xlrd's type and value: 0 empty, 1 text, 2 number. The nulls are blank cells in
    // the file, which xlrd reports as empty unless formatting is asked for.
    EXPECT_EQ(cells, R"([[[1, "Person|ID"], [1, "Person|Name"], [1, "Amount"]], )"
                     R"([[2, 5.0], [1, "Se\u00f1or M\u00fcller"], [2, 1.5]], )"
                     R"([[2, 6.0], [1, "a\"b & <c>; d\tE \\ {x}"], [2, 2.25]], )"
                     R"([[2, 7.0], [0, ""], [0, ""]], )"
                     R"([[2, 600000000.0], [1, "????"], [2, 3.0]], )"
                     R"([[2, 4.0], [1, "Total"], [2, 6.75]]])"
                     "\n");
}

TEST_F(ExportReadersTest, RtfReadByUnrtf) {
    const std::string path = Written(TDBGridEhExportAsRTF::StaticClass(), "grid.rtf");
    const std::string empty = Path("empty.rtf");
    ExportGridToFile(TDBGridEhExportAsRTF::StaticClass(), grid, Utf8ToString(empty), false);
    const std::string python = PythonWithModule("html");
    if (!ToolOnPath("unrtf") || python.empty()) GTEST_SKIP() << "no unrtf (package unrtf) or python3";
    // Tags are stripped before entities are decoded. The other way round, the <c> of record 6
    // would look like a tag and vanish.
    const std::string strip =
        " | " + python + " -c \"import html,re,sys; print(html.unescape(re.sub('<[^>]*>', '', sys.stdin.read())))\"";
    const ReaderRun text = RunReader("unrtf --html '" + path + "' 2>/dev/null" + strip);
    // A pipe's status is that of its last command, here python; whether unrtf read the document
    // shows in the text searched below.
    EXPECT_EQ(text.status, 0);
    // Record 6 is looked for in two pieces around its TAB, so the converter's layout of a tab
    // doesn't matter. The Cyrillic name is expected whole, unlike in the ANSI formats.
    for (const char* cell : {"Person", "Se\u00f1or M\u00fcller", "a\"b & <c>; d", "\\ {x}", "600000000",
                             "\u0418\u0432\u0430\u043d", "6.75"})
        EXPECT_NE(text.out.find(cell), std::string::npos) << cell << " in " << text.out;
    EXPECT_EQ(RunReader("unrtf --html '" + empty + "' >/dev/null 2>&1").status, 0) << "the empty document";
}

TEST_F(ExportReadersTest, RtfAndWorksheetReadByTheOfficeSuite) {
    const std::string rtf = Written(TDBGridEhExportAsRTF::StaticClass(), "grid.rtf");
    const std::string xls = Written(TDBGridEhExportAsXLS::StaticClass(), "grid.xls");
    const std::string empty = Path("empty.rtf");
    grid->Selection()->Clear();
    ExportGridToFile(TDBGridEhExportAsRTF::StaticClass(), grid, Utf8ToString(empty), false);
    if (!ToolOnPath("soffice")) GTEST_SKIP() << "no office suite (libreoffice-writer-nogui, libreoffice-calc-nogui)";
    // Two starts at once, each with a profile of its own, so the suite's time is one start.
    const std::string out = Path("converted");
    auto convert = [&](const std::string& Profile, const std::string& Filter, const std::string& Files) {
        return "soffice --headless --norestore -env:UserInstallation=file://" + Path(Profile) + " --convert-to " +
               Filter + " --outdir '" + out + "' " + Files + " >/dev/null 2>&1";
    };
    // wait without operands ends with status 0 whatever the conversions did. A conversion that
    // failed shows in the files read afterwards.
    const ReaderRun run = RunReader("sh -c \"(" + convert("writer", "txt:Text", "'" + rtf + "' '" + empty + "'") +
                                        ") & (" + convert("calc", "csv", "'" + xls + "'") + ") & wait\"",
                                    180);
    EXPECT_EQ(run.status, 0);
    const std::string text = ReadFileBytes(out + "/grid.txt");
    for (const char* cell : {"Person", "Se\u00f1or M\u00fcller", "a\"b & <c>; d\tE \\ {x}", "600000000",
                             "\u0418\u0432\u0430\u043d", "Total", "6.75"})
        EXPECT_NE(text.find(cell), std::string::npos) << cell << " in " << text;
    EXPECT_TRUE(std::filesystem::exists(out + "/empty.txt")) << "the empty document loads";
    const std::string csv = ReadFileBytes(out + "/grid.csv");
    EXPECT_NE(csv.find("600000000,????,3"), std::string::npos) << csv;
    EXPECT_NE(csv.find("4,Total,6.75"), std::string::npos) << csv;
}

// A line break inside a value, CR LF or LF alone, reaches both readers as a break between
// two lines, not as the two halves run together.
TEST_F(ExportReadersTest, RtfLineBreaksReadAsTwoLines) {
    const struct {
        Integer record;
        const Char* name;
    } values[] = {{1, u"line1\r\nline2"}, {2, u"line3\nline4"}};
    // The numbers are positions, not IDs: MoveBy(0) and MoveBy(1) from the first record reach the
    // records with ID 5 and 6.
    for (const auto& v : values) {
        table->First();
        table->MoveBy(v.record - 1);
        table->Edit();
        table->FieldByName(u"NAME")->SetAsString(v.name);
        table->Post();
    }
    const std::string path = Path("breaks.rtf");
    ExportGridToFile(TDBGridEhExportAsRTF::StaticClass(), grid, Utf8ToString(path), true);
    // Dropping CR makes a CR LF and a plain LF in a reader's output compare alike.
    auto lines = [](std::string Text) {
        std::erase(Text, '\r');
        return Text;
    };
    const char* pairs[] = {"line1\nline2", "line3\nline4"};
    if (ToolOnPath("unrtf")) {
        const ReaderRun text = RunReader("unrtf --text '" + path + "' 2>/dev/null");
        EXPECT_EQ(text.status, 0);
        for (const char* pair : pairs) EXPECT_NE(lines(text.out).find(pair), std::string::npos) << pair << " in " << text.out;
    }
    if (ToolOnPath("soffice")) {
        const std::string out = Path("converted");
        const ReaderRun run = RunReader("soffice --headless --norestore -env:UserInstallation=file://" + Path("profile") +
                                            " --convert-to txt:Text --outdir '" + out + "' '" + path + "' >/dev/null 2>&1",
                                        180);
        EXPECT_EQ(run.status, 0);
        const std::string text = lines(ReadFileBytes(out + "/breaks.txt"));
        for (const char* pair : pairs) EXPECT_NE(text.find(pair), std::string::npos) << pair << " in " << text;
    }
    if (!ToolOnPath("unrtf") && !ToolOnPath("soffice")) GTEST_SKIP() << "neither unrtf nor the office suite";
}

TEST_F(ExportReadersTest, WorksheetRefusesARowPastTheLastAndKeepsTheOldFile) {
    table->Clear();
    table->DisableControls();
    for (Integer i = 0; i < XlsMaxRowsEh; ++i) table->AppendRecord({i, Null(), Null()});
    table->EnableControls();
    // Without footer and titles the records alone fill the sheet, exactly up to its last row.
    grid->SetFooterRowCount(0);
    grid->SetOptions(grid->Options() - TDBGridOptions{dgTitles});
    const std::string target = Path("big.xls");
    ExportGridToFile(TDBGridEhExportAsXLS::StaticClass(), grid, Utf8ToString(target), true);
    const std::string full = ReadFileBytes(target);
    // 12 bytes open the sheet and 4 close it. Each row is an RK cell of 14 bytes and two blanks of
    // 10, so 65,536 × 34 + 16 = 2,228,240 bytes.
    EXPECT_EQ(full.size(), 12u + 4u + XlsMaxRowsEh * (14u + 10u + 10u)) << "65,536 rows fit";
    // The title row is the one row too many: 65,537.
    grid->SetOptions(grid->Options() + TDBGridOptions{dgTitles});
    try {
        ExportGridToFile(TDBGridEhExportAsXLS::StaticClass(), grid, Utf8ToString(target), true);
        FAIL() << "65,537 rows were written";
    } catch (const Exception& E) {
        EXPECT_NE(E.Message().find(u"65536 rows"), String::npos);
    }
    EXPECT_EQ(ReadFileBytes(target), full) << "the earlier file stays";
}

}  // namespace
