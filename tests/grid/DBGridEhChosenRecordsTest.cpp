// The grid's commands that change records or write files touch exactly the records the user
// chose and keep the text the user is typing: paste, cut, clear, delete, import and export on
// a dataset sorted or filtered on the column they write, while a cell or a new record is being
// typed, called directly and chosen from the indicator title's menu. Every case reads the
// records (with the filter off), the clipboard and the written file back itself.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEhFind.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "grid/DataSetRoutinesEh.h"
#include "grid/DBGridEhStyle.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Menus.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Input.h"

#include <array>
#include <functional>
#include <map>
#include <set>

namespace {

// The records: ID 1 to 7 named out of alphabetical order, AMOUNT ID × 1.5. "plum" is the one
// name the filter (NAME < 'm') hides; every value a command writes sorts after all names and
// is hidden by the filter, and a cleared name sorts before them.
const char* const kNames[] = {"fig", "apple", "date", "banana", "elder", "cherry", "plum"};
const char* const kAmounts[] = {"1.5", "3", "4.5", "6", "7.5", "9", "10.5"};

enum TStateEh { stPlain, stSortedUp, stSortedDown, stFiltered, stCellTyped, stNewRecordTyped };

const char* StateName(TStateEh State) {
    switch (State) {
    case stPlain: return "plain";
    case stSortedUp: return "sorted on NAME";
    case stSortedDown: return "sorted on NAME descending";
    case stFiltered: return "filtered on NAME";
    case stCellTyped: return "a cell being typed";
    case stNewRecordTyped: return "a new record being typed";
    }
    return "";
}

// The IDs in the order the grid shows them, by the sort and filter of the state.
std::vector<int> ShownIds(TStateEh State) {
    switch (State) {
    case stSortedUp: return {2, 4, 6, 3, 5, 1, 7};
    case stSortedDown: return {7, 1, 5, 3, 6, 4, 2};
    case stFiltered: return {1, 2, 3, 4, 5, 6};
    default: return {1, 2, 3, 4, 5, 6, 7};
    }
}

// A record as "ID|NAME|AMOUNT", "-" for a null.
using TRecordEh = std::array<std::string, 3>;
std::string RecordText(const TRecordEh& R) { return R[0] + "|" + R[1] + "|" + R[2]; }

// What the records should hold: by ID for the original ones, plus the records a command or
// the user added (no ID of their own).
struct TExpectedEh {
    std::map<int, TRecordEh> byId;
    std::vector<TRecordEh> added;
    TExpectedEh() {
        for (int id = 1; id <= 7; ++id) byId[id] = {std::to_string(id), kNames[id - 1], kAmounts[id - 1]};
    }
    std::multiset<std::string> Texts() const {
        std::multiset<std::string> texts;
        for (const auto& [id, r] : byId) texts.insert(RecordText(r));
        for (const TRecordEh& r : added) texts.insert(RecordText(r));
        return texts;
    }
};

enum TSelectionEh { selRectangle, selColumn, selFromCurrentRowDown, selRecords, selNone };
enum TActionEh { actPaste, actImport, actCut, actClear, actDeleteRecords, actExport };

class ChosenRecordsTest : public ImpExpGridFixture {
protected:
    void SetUp() override {
        ImpExpGridFixture::SetUp();
        grid->SetOptions(grid->Options() - TDBGridOptions{dgConfirmDelete});
        // A selection that a move does not clear: the user types with cells or records chosen.
        grid->SetOptionsEh(grid->OptionsEh() - TDBGridEhOptions{dghClearSelection});
        grid->SetEditActions({geaCopyEh, geaCutEh, geaPasteEh, geaDeleteEh, geaSelectAllEh});
    }
    void TearDown() override {
        grid->SetCenter(nullptr);
        ImpExpGridFixture::TearDown();
    }

    // The seven records afresh, sorted or filtered as the state says, the first shown current.
    void Load(TStateEh State) {
        grid->Selection()->Clear();
        if (table->Active()) {
            table->SetFiltered(false);
            table->SetIndexFieldNames(u"");
            table->Clear();
        }
        Fill({{1, u"fig", 1.5}, {2, u"apple", 3.0}, {3, u"date", 4.5}, {4, u"banana", 6.0}, {5, u"elder", 7.5},
              {6, u"cherry", 9.0}, {7, u"plum", 10.5}});
        if (State == stSortedUp) table->SetIndexFieldNames(u"NAME");
        if (State == stSortedDown) table->SetIndexFieldNames(u"NAME DESC");
        if (State == stFiltered) {
            table->SetFilter(u"NAME < 'm'");
            table->SetFiltered(true);
        }
        table->First();
        grid->SetSelectedIndex(0);
        Pump();
    }
    std::vector<int> ShownNow() {
        std::vector<int> ids;
        for (table->First(); !table->Eof(); table->Next()) ids.push_back(table->FieldByName(u"ID")->AsInteger());
        table->First();
        return ids;
    }
    void Select(TSelectionEh Selection) {
        switch (Selection) {
        case selRectangle: SelectRect(1, 2, 1, 4); break;
        case selColumn: grid->Selection()->Columns()->Select(Column(1), false); break;
        case selFromCurrentRowDown:
            GoTo(2);
            grid->SetSelectedIndex(1);
            break;
        case selRecords: SelectRecords({2, 4}); break;
        case selNone: break;
        }
    }
    TDBGridInplaceEdit* Editor() { return grid->DBInplaceEditor(); }
    // Letters and digits typed on the keyboard (letters arrive in lower case).
    void Type(const char* Keys) {
        for (const char* k = Keys; *k; ++k) InjectKeyStroke(static_cast<WORD>(*k >= 'a' && *k <= 'z' ? *k - 32 : *k));
        Pump();
    }
    // The editor opened on data column DataCol of the current record with Keys typed into it,
    // the text only in the editor yet.
    void TypeInCell(Integer DataCol, const char* Keys) {
        grid->SetSelectedIndex(DataCol);
        grid->SetFocus();
        Pump();
        Key(VK_F2);
        ASSERT_TRUE(grid->EditorVisible());
        Editor()->SelectAll();
        Type(Keys);
        ASSERT_EQ(StringToUtf8(Editor()->Text()), Keys);
    }
    // The user types 99 into AMOUNT of the third record shown.
    void TypeInThirdRecordsAmount() {
        GoTo(3);
        TypeInCell(2, "99");
        ASSERT_EQ(table->State(), dsEdit);
        ASSERT_EQ(table->FieldByName(u"AMOUNT")->AsString(), u"4.5") << "the typed text is not in the record yet";
    }
    // The user appends a record and types its NAME.
    void TypeNewRecordsName() {
        grid->SetFocus();
        Pump();
        table->Append();
        TypeInCell(1, "typed");
        ASSERT_EQ(table->State(), dsInsert);
        ASSERT_TRUE(table->FieldByName(u"NAME")->IsNull()) << "the typed text is not in the record yet";
    }

    // Chooses the one item of the indicator title's menu: the corner of the grid is clicked and
    // the menu answered with the keys a user presses.
    void ChooseFromIndicatorMenu(TDBGridEhStyleIndicatorTitleMenuEh Item) {
        center.SetIndicatorTitleMenus({Item});
        bool enabled = false;
        center.SetOnBuildIndicatorTitleMenu([&](TCustomDBGridEh* Grid, TPopupMenu*& Menu) {
            center.DefaultBuildIndicatorTitleMenu(Grid, Menu);
            enabled = Menu->Items()->Count() == 1 && Menu->Items()->Items(0)->Enabled();
            InjectKeyStroke(VK_DOWN);
            InjectKeyStroke(VK_RETURN);
        });
        grid->SetCenter(&center);
        grid->IndicatorTitle()->SetTitleButton(true);
        ClickCorner();
        EXPECT_TRUE(enabled) << "the menu offers the command";
        center.SetOnBuildIndicatorTitleMenu(nullptr);
    }
    void ClickCorner() {
        const TRect r = grid->CalcCellRect(0, 0);
        const TPoint at = grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        InjectMouseMove(at);
        InjectMouseButton(VK_LBUTTON, true, at);
        Pump();
        InjectMouseButton(VK_LBUTTON, false, at);
        Pump();
    }

    void Run(TActionEh Action, bool ByMenu) {
        switch (Action) {
        case actPaste:
            Clipboard()->SetAsText(u"x1\r\nx2\r\nx3");
            if (ByMenu)
                ChooseFromIndicatorMenu(itmPaste);
            else
                PasteGridFromClipboard(grid, false);
            break;
        case actImport:
            WriteFileBytes(Path("source.txt"), "x1\r\nx2\r\nx3");
            ImportGridFromFile(TDBGridEhImportAsText::StaticClass(), grid, Utf8ToString(Path("source.txt")), false);
            break;
        case actCut:
            if (ByMenu)
                ChooseFromIndicatorMenu(itmCut);
            else
                CutGridSelectionToClipboard(grid, false);
            break;
        case actClear:
        case actDeleteRecords:
            if (ByMenu)
                ChooseFromIndicatorMenu(itmDelete);
            else
                DeleteGridSelection(grid, false);
            break;
        case actExport:
            ExportGridToFile(TDBGridEhExportAsText::StaticClass(), grid, Utf8ToString(Path("out.txt")), true);
            break;
        }
    }

    // Every record, hidden ones too, without the grid hearing of the walk.
    std::multiset<std::string> Stored() {
        std::multiset<std::string> texts;
        table->DisableControls();
        table->SetFiltered(false);
        for (table->First(); !table->Eof(); table->Next()) {
            TRecordEh r;
            const Char* names[] = {u"ID", u"NAME", u"AMOUNT"};
            for (std::size_t i = 0; i < 3; ++i) {
                TField* field = table->FieldByName(names[i]);
                r[i] = field->IsNull() ? "-" : StringToUtf8(field->AsString());
            }
            texts.insert(RecordText(r));
        }
        table->EnableControls();
        return texts;
    }
    static std::string Join(const std::multiset<std::string>& Texts) {
        std::string all;
        for (const std::string& t : Texts) all += t + "\n";
        return all;
    }

    TDBGridEhCenter center;
};

// A write moves the record it changed (sorted) or hides it (filtered): the walk goes on over
// the records chosen before the first write, not from the changed record's new place.
TEST_F(ChosenRecordsTest, ClearPasteAndImportWriteTheChosenRecordsOfASortedOrFilteredDataset) {
    struct Case {
        TActionEh action;
        TSelectionEh selection;
        std::vector<int> positions;  // the shown positions the values go to, in order; none: all
    };
    const Case cases[] = {
        {actClear, selRectangle, {2, 3, 4}},
        {actClear, selColumn, {}},
        {actPaste, selRectangle, {2, 3, 4}},
        {actPaste, selColumn, {1, 2, 3}},
        {actPaste, selFromCurrentRowDown, {2, 3, 4}},
        {actImport, selRectangle, {2, 3, 4}},
        {actImport, selColumn, {1, 2, 3}},
        {actImport, selFromCurrentRowDown, {2, 3, 4}},
    };
    const char* const actions[] = {"paste", "import", "cut", "clear"};
    const char* const selections[] = {"a rectangle", "a column", "from the current row down"};
    for (const TStateEh state : {stSortedUp, stSortedDown, stFiltered})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(actions[c.action]) + " over " + selections[c.selection] + ", " + StateName(state));
            Load(state);
            const std::vector<int> shown = ShownIds(state);
            ASSERT_EQ(ShownNow(), shown);
            Select(c.selection);
            Run(c.action, false);

            TExpectedEh expected;
            std::vector<int> chosen;
            for (int position : c.positions) chosen.push_back(shown[static_cast<std::size_t>(position - 1)]);
            if (c.positions.empty()) chosen = shown;
            for (std::size_t i = 0; i < chosen.size(); ++i)
                expected.byId[chosen[i]][1] = c.action == actClear ? "-" : "x" + std::to_string(i + 1);
            EXPECT_EQ(table->State(), dsBrowse);
            EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
        }
}

// Every command that changes records or writes a file, by a call and from the indicator
// title's menu, on each kind of dataset and while the user types: exactly the chosen records
// change, each as chosen, and the typed text reaches its record.
TEST_F(ChosenRecordsTest, EveryCommandTouchesTheChosenRecordsAndKeepsTheTypedText) {
    struct Command {
        const char* name;
        TActionEh action;
        bool byMenu;
        TSelectionEh selection;
    };
    const Command commands[] = {
        {"paste", actPaste, false, selRectangle},
        {"paste from the menu", actPaste, true, selRectangle},
        {"cut", actCut, false, selRectangle},
        {"cut from the menu", actCut, true, selRectangle},
        {"clear", actClear, false, selRectangle},
        {"delete records", actDeleteRecords, false, selRecords},
        {"delete records from the menu", actDeleteRecords, true, selRecords},
        {"import", actImport, false, selRectangle},
        {"export", actExport, false, selNone},
    };
    for (const TStateEh state : {stPlain, stSortedUp, stFiltered, stCellTyped, stNewRecordTyped})
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.name) + ", " + StateName(state));
            Load(state);
            const std::vector<int> shown = ShownIds(state);
            ASSERT_EQ(ShownNow(), shown);
            Select(c.selection);
            const TDBGridEhSelectionType selected = grid->Selection()->SelectionType();
            if (state == stCellTyped) TypeInThirdRecordsAmount();
            if (state == stNewRecordTyped) TypeNewRecordsName();
            if (HasFatalFailure()) return;
            ASSERT_EQ(grid->Selection()->SelectionType(), selected) << "typing keeps the selection";
            Clipboard()->Clear();
            Run(c.action, c.byMenu);

            // What the user chose, by the positions shown when choosing.
            TExpectedEh expected;
            auto idAt = [&](int Position) { return shown[static_cast<std::size_t>(Position - 1)]; };
            if (state == stCellTyped) expected.byId[idAt(3)][2] = "99";
            if (state == stNewRecordTyped) expected.added.push_back({"-", "typed", "-"});
            std::string clipboard;
            switch (c.action) {
            case actPaste:
            case actImport:
                for (int i = 0; i < 3; ++i) {
                    const std::string value = "x" + std::to_string(i + 1);
                    // A paste while a record is inserted inserts what it pastes.
                    if (state == stNewRecordTyped)
                        expected.added.push_back({"-", value, "-"});
                    else
                        expected.byId[idAt(2 + i)][1] = value;
                }
                break;
            case actCut:
            case actClear:
                clipboard = "NAME";
                for (int position : {2, 3, 4}) {
                    clipboard += "\r\n" + expected.byId[idAt(position)][1];
                    expected.byId[idAt(position)][1] = "-";
                }
                break;
            case actDeleteRecords:
                expected.byId.erase(idAt(2));
                expected.byId.erase(idAt(4));
                break;
            case actExport: break;
            }
            EXPECT_EQ(table->State(), dsBrowse) << "what was typed is stored";
            if (c.action == actCut) EXPECT_EQ(StringToUtf8(Clipboard()->AsText()), clipboard);
            if (c.action == actExport) {
                // The shown records in their order, the one typed last where it was appended.
                std::string file = "ID\tNAME\tAMOUNT";
                std::vector<TRecordEh> rows;
                for (int id : shown) rows.push_back(expected.byId[id]);
                rows.insert(rows.end(), expected.added.begin(), expected.added.end());
                for (TRecordEh r : rows) {
                    for (std::string& cell : r)
                        if (cell == "-") cell.clear();
                    file += "\r\n" + r[0] + "\t" + r[1] + "\t" + r[2];
                }
                EXPECT_EQ(ReadFileBytes(Path("out.txt")), file);
            }
            EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
        }
}

// The text being typed is only in the cell's editor until the grid writes it into its
// record. A command that walks the records disables the dataset's controls first, and a
// disabled link never asks the grid for that text: the text reaches its record before the walk
// begins, on a record being edited and on a new one.
TEST_F(ChosenRecordsTest, TheTextBeingTypedReachesItsRecordBeforeACommandWalks) {
    enum TCommandEh { cmdExport, cmdPaste, cmdCut, cmdDelete };
    const char* const names[] = {"a CSV export of all records", "a paste", "a cut", "a selection delete"};
    const std::string python = PythonWithModule("csv");
    if (python.empty()) GTEST_SKIP() << "no python3 with the csv module to read the export back";
    for (const bool newRecord : {false, true})
        for (const TCommandEh command : {cmdExport, cmdPaste, cmdCut, cmdDelete}) {
            SCOPED_TRACE(std::string(names[command]) + (newRecord ? ", a new record typed" : ", record 3 typed"));
            Load(stPlain);
            if (command == cmdDelete)
                SelectRecords({5});
            else if (command != cmdExport)
                SelectRect(1, 5, 1, 6);
            TExpectedEh expected;
            if (newRecord) {
                grid->SetFocus();
                Pump();
                table->Append();
                TypeInCell(0, "77");
                Key(VK_TAB);
                TypeInCell(1, "typed");
                ASSERT_EQ(table->FieldByName(u"ID")->AsInteger(), 77);
                ASSERT_TRUE(table->FieldByName(u"NAME")->IsNull());
                expected.added.push_back({"77", "typed", "-"});
            } else {
                GoTo(3);
                TypeInCell(1, "typed");
                ASSERT_EQ(table->FieldByName(u"NAME")->AsString(), u"date");
                expected.byId[3][1] = "typed";
            }
            if (HasFatalFailure()) return;
            switch (command) {
            case cmdExport:
                ExportGridToFile(TDBGridEhExportAsCSV::StaticClass(), grid, Utf8ToString(Path("all.csv")), true);
                break;
            case cmdPaste:
                Clipboard()->SetAsText(u"p5\r\np6");
                PasteGridFromClipboard(grid, false);
                // A paste while a record is inserted inserts what it pastes.
                if (newRecord) {
                    expected.added.push_back({"-", "p5", "-"});
                    expected.added.push_back({"-", "p6", "-"});
                } else {
                    expected.byId[5][1] = "p5";
                    expected.byId[6][1] = "p6";
                }
                break;
            case cmdCut:
                CutGridSelectionToClipboard(grid, false);
                EXPECT_EQ(StringToUtf8(Clipboard()->AsText()), "NAME\r\nelder\r\ncherry");
                expected.byId[5][1] = expected.byId[6][1] = "-";
                break;
            case cmdDelete:
                DeleteGridSelection(grid, false);
                expected.byId.erase(5);
                break;
            }
            EXPECT_EQ(table->State(), dsBrowse) << "what was typed is stored";
            if (command == cmdExport) {
                std::string rows = R"([["ID", "NAME", "AMOUNT"])";
                std::vector<TRecordEh> records;
                for (const auto& [id, r] : expected.byId) records.push_back(r);
                records.insert(records.end(), expected.added.begin(), expected.added.end());
                for (TRecordEh r : records) {
                    for (std::string& cell : r)
                        if (cell == "-") cell.clear();
                    rows += R"(, [")" + r[0] + R"(", ")" + r[1] + R"(", ")" + r[2] + R"("])";
                }
                const ReaderRun run = RunReader(python +
                                                " -c \"import csv,json,sys; print(json.dumps(list(csv.reader(open("
                                                "sys.argv[1], encoding='cp1252', newline=''), delimiter=';'))))\" '" +
                                                Path("all.csv") + "'");
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.out, rows + "]\n");
            }
            EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
        }
}

// A click on the grid's top-left corner, where its edit menu drops down, writes the text being
// typed into its record before the editor is loaded again from the record, as a click on a
// column's title does.
// A program that moves the grid to another column while the user types (SelectedIndex, as a
// form's shortcut may) keeps the typed text: it reaches its field as it does when the user moves
// with the keys. Before, the column changed and the editor was filled from the next field.
TEST_F(ChosenRecordsTest, MovingToAnotherColumnInCodeKeepsTheTextBeingTyped) {
    for (const bool newRecord : {false, true}) {
        SCOPED_TRACE(newRecord ? "a new record typed" : "record 3 typed");
        Load(stPlain);
        if (newRecord) {
            TypeNewRecordsName();
        } else {
            GoTo(3);
            TypeInCell(1, "typed");
        }
        if (HasFatalFailure()) return;
        grid->SetSelectedIndex(2);
        Pump();
        EXPECT_EQ(grid->SelectedIndex(), 2);
        EXPECT_EQ(table->FieldByName(u"NAME")->AsString(), u"typed");
        table->Post();
        EXPECT_TRUE(table->Locate(u"NAME", Variant(String(u"typed")), TLocateOptions{})) << "the typed text is stored";
    }
}

TEST_F(ChosenRecordsTest, AClickOnTheCornerKeepsTheTextBeingTyped) {
    enum TClickEh { clickTitle, clickCornerMenu, clickCornerPlain };
    const char* const names[] = {"a column's title", "the corner with its menu, closed again",
                                 "the corner without a menu"};
    for (const TClickEh click : {clickTitle, clickCornerMenu, clickCornerPlain}) {
        SCOPED_TRACE(names[click]);
        Load(stPlain);
        GoTo(3);
        TypeInCell(1, "typed");
        if (HasFatalFailure()) return;
        if (click == clickTitle) {
            const TRect r = grid->CalcCellRect(2, 0);
            const TPoint at = grid->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
            InjectMouseMove(at);
            InjectMouseButton(VK_LBUTTON, true, at);
            InjectMouseButton(VK_LBUTTON, false, at);
            Pump();
        } else {
            grid->SetCenter(&center);
            grid->IndicatorTitle()->SetTitleButton(click == clickCornerMenu);
            center.SetOnBuildIndicatorTitleMenu([&](TCustomDBGridEh* Grid, TPopupMenu*& Menu) {
                center.DefaultBuildIndicatorTitleMenu(Grid, Menu);
                InjectKeyStroke(VK_ESCAPE);
            });
            ClickCorner();
            center.SetOnBuildIndicatorTitleMenu(nullptr);
        }
        ASSERT_TRUE(grid->EditorVisible());
        EXPECT_EQ(StringToUtf8(Editor()->Text()), "typed");
        Key(VK_DOWN);
        EXPECT_EQ(Cell(3, u"NAME"), u"typed");
    }
}

}  // namespace

namespace {

// A value typed into a corner of the chosen rectangle that sorts its record to the other end
// of the dataset. The user chose the records shown between the corners when the command
// began; the command writes the typed value first and then acts on exactly those records,
// not on the ones between the corners once the typed record has moved.
TEST_F(ChosenRecordsTest, ACommandActsOnTheRecordsShownChosenWhenTheTypedValueMovesItsRecord) {
    enum TCommandEh { cmdClearByKeys, cmdClearFromMenu, cmdPaste, cmdPasteFromMenu, cmdCopy, cmdCut, cmdCutFromMenu };
    const char* const names[] = {"Ctrl+Delete", "delete from the corner menu", "paste",
                                 "paste from the corner menu", "copy", "cut", "cut from the corner menu"};
    for (const TStateEh state : {stSortedUp, stSortedDown})
        for (const int corner : {2, 4})
            for (const TCommandEh command : {cmdClearByKeys, cmdClearFromMenu, cmdPaste, cmdPasteFromMenu, cmdCopy,
                                             cmdCut, cmdCutFromMenu}) {
                // The typed value sorts past the far end of the rectangle from its corner.
                const bool sortsLast = (corner == 2) == (state == stSortedUp);
                const char* typed = sortsLast ? "zzz" : "a";
                SCOPED_TRACE(std::string(names[command]) + ", \"" + typed + "\" typed into the record shown " +
                             std::to_string(corner) + ", " + StateName(state));
                Load(state);
                const std::vector<int> shown = ShownIds(state);
                ASSERT_EQ(ShownNow(), shown);
                SelectRect(1, 2, 1, 4);
                GoTo(corner);
                TypeInCell(1, typed);
                if (HasFatalFailure()) return;
                Clipboard()->SetAsText(u"p1\r\np2\r\np3");
                switch (command) {
                case cmdClearByKeys: Key(VK_DELETE, {VK_CONTROL}); break;
                case cmdClearFromMenu: ChooseFromIndicatorMenu(itmDelete); break;
                case cmdPaste: PasteGridFromClipboard(grid, false); break;
                case cmdPasteFromMenu: ChooseFromIndicatorMenu(itmPaste); break;
                case cmdCopy: CopyGridSelectionToClipboard(grid, false); break;
                case cmdCut: CutGridSelectionToClipboard(grid, false); break;
                case cmdCutFromMenu: ChooseFromIndicatorMenu(itmCut); break;
                }

                TExpectedEh expected;
                const int typedId = shown[static_cast<std::size_t>(corner - 1)];
                expected.byId[typedId][1] = typed;
                std::string clipboard = "NAME";
                for (int position : {2, 3, 4}) {
                    TRecordEh& record = expected.byId[shown[static_cast<std::size_t>(position - 1)]];
                    clipboard += "\r\n" + record[1];
                    if (command == cmdPaste || command == cmdPasteFromMenu)
                        record[1] = "p" + std::to_string(position - 1);
                    else if (command != cmdCopy)
                        record[1] = "-";
                }
                EXPECT_EQ(table->State(), dsBrowse) << "what was typed is stored";
                if (command == cmdCopy || command == cmdCut || command == cmdCutFromMenu)
                    EXPECT_EQ(StringToUtf8(Clipboard()->AsText()), clipboard);
                EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
            }
}

// After a command that wrote records the grid stands on the record that was current before
// it, wherever the writes sorted that record, not on whatever record took its place in the
// window.
TEST_F(ChosenRecordsTest, AWriteWalkLeavesTheGridOnTheRecordThatWasCurrent) {
    struct Case {
        const char* name;
        TActionEh action;
        TSelectionEh selection;
        int current;  // the shown position of the current record
    };
    const Case cases[] = {
        {"paste from the first row down", actPaste, selFromCurrentRowDown, 1},
        {"paste into a rectangle above the current row", actPaste, selRectangle, 5},
        {"import into a rectangle above the current row", actImport, selRectangle, 5},
        {"clear a rectangle above the current row", actClear, selRectangle, 5},
        {"clear a column", actClear, selColumn, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(stSortedUp);
        const std::vector<int> shown = ShownIds(stSortedUp);
        Select(c.selection);
        GoTo(c.current);
        Run(c.action, false);
        EXPECT_EQ(CurrentId(), shown[static_cast<std::size_t>(c.current - 1)]);
    }
}

}  // namespace

namespace {

// A program's call that walks the dataset while its user types a cell (a button, a menu item
// or a timer runs it; none takes the focus, so nothing has written the text yet): the text
// reaches its record, and the call reads the records as the user left them.
TEST_F(ChosenRecordsTest, EveryCallThatWalksTheDatasetKeepsTheTextBeingTyped) {
    struct Call {
        const char* name;
        std::function<void()> prepare;  // before the user types
        std::function<void()> run;
        std::function<void()> check;  // what the call read, from outside
    };
    const std::string amountsWithTheTypedOne = "136.5";  // 1.5 + 3 + 99 + 6 + 7.5 + 9 + 10.5
    auto sumOnAmount = [&] {
        grid->SetFooterRowCount(1);
        grid->SumList()->SetActive(true);
        Column(2)->Footer()->SetValueType(fvtSum);
    };
    auto footerShowsTheSum = [&] { EXPECT_EQ(StringToUtf8(grid->GetFooterValue(0, Column(2))), amountsWithTheTypedOne); };
    const Call calls[] = {
        {"a column's OptimizeWidth", nullptr, [&] { Column(1)->OptimizeWidth(); }, nullptr},
        {"the grid's OptimizeColsWidth", nullptr,
         [&] {
             TColumnsEhList columns;
             for (Integer i = 0; i < 3; ++i) columns.Add(Column(i));
             grid->OptimizeColsWidth(&columns);
         },
         nullptr},
        {"SelectedRows()->SelectAll()", nullptr, [&] { grid->SelectedRows()->SelectAll(); },
         [&] { EXPECT_EQ(grid->SelectedRows()->Count(), 7); }},
        {"SumList()->RecalcAll()", sumOnAmount, [&] { grid->SumList()->RecalcAll(); }, footerShowsTheSum},
        {"a footer's ValueType set",
         [&] {
             grid->SetFooterRowCount(1);
             grid->SumList()->SetActive(true);
         },
         [&] { Column(2)->Footer()->SetValueType(fvtSum); }, footerShowsTheSum},
        {"the filter changed", sumOnAmount,
         [&] {
             table->SetFilter(u"ID > 0");
             table->SetFiltered(true);
         },
         footerShowsTheSum},
        {"a search of the grid", nullptr,
         [&] {
             EXPECT_TRUE(LocateTextInGridEh(grid, u"NAME", u"plum", TLocateTextOptionsEh{}, ltdAllEh, ltmWholeEh,
                                            lttInAllNodesEh));
         },
         [&] { EXPECT_EQ(CurrentId(), 7); }},
        {"a value list of the grid's own dataset", nullptr,
         [&] {
             TInterfacePtr<IMemTableDataFieldValueListEh> holder(new TDatasetFieldValueListEh);
             auto* list = dynamic_cast<TDatasetFieldValueListEh*>(holder.Get());
             list->SetDataSource(source);
             list->SetFieldName(u"AMOUNT");
             EXPECT_GE(holder->GetValues()->IndexOf(u"99"), 0);
         },
         nullptr},
        {"an export of all records", nullptr,
         [&] { ExportGridToFile(TDBGridEhExportAsText::StaticClass(), grid, Utf8ToString(Path("all.txt")), true); },
         [&] {
             EXPECT_NE(ReadFileBytes(Path("all.txt")).find("3\tdate\t99\r\n"), std::string::npos)
                 << ReadFileBytes(Path("all.txt"));
         }},
        {"a copy of the whole grid", nullptr, [&] { CopyGridSelectionToClipboard(grid, true); },
         [&] {
             EXPECT_NE(StringToUtf8(Clipboard()->AsText()).find("3\tdate\t99\r\n"), std::string::npos)
                 << StringToUtf8(Clipboard()->AsText());
         }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        Load(stPlain);
        if (c.prepare) c.prepare();
        TypeInThirdRecordsAmount();
        if (HasFatalFailure()) return;
        c.run();
        Pump();
        if (c.check) c.check();
        TExpectedEh expected;
        expected.byId[3][2] = "99";
        EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
        grid->SumList()->SetActive(false);
        grid->SetFooterRowCount(0);
        Column(2)->Footer()->SetValueType(fvtNon);
    }
}

}  // namespace

namespace {

// The records the user chose are the ones shown chosen as the command begins, whatever writing
// the typed text then does to its record: a new record that its post sorts between the corners
// of the rectangle is not among them unless it was shown there, a record the typed text hides
// takes its share of a paste with it, and a paste from the current row starts at the typed
// record as it was shown.
TEST_F(ChosenRecordsTest, TheRecordsShownChosenStayChosenWhateverTheTypedTextDoesToItsRecord) {
    constexpr int kNew = 0;  // the record being inserted, in a list of chosen records
    struct Case {
        const char* name;
        TStateEh state;
        bool rectangle;  // rows 2 to 4 of NAME chosen; else nothing chosen
        std::function<void()> type;
        int typedId;             // kNew for the record being inserted
        const char* typed;
        std::vector<int> chosen;  // as shown, by ID
        bool typedHidden;
        bool whole = false;  // the whole grid imported
    };
    const Case cases[] = {
        {"a new record appended, its name sorting into the rectangle", stSortedUp, true,
         [&] {
             grid->SetFocus();
             Pump();
             table->Append();
             TypeInCell(1, "c");
         },
         kNew, "c", {4, 6, 3}, false},
        {"a new record inserted inside the rectangle, its name sorting past it", stSortedUp, true,
         [&] {
             GoTo(3);
             grid->SetFocus();
             Pump();
             table->Insert();
             TypeInCell(1, "zzz");
         },
         kNew, "zzz", {4, kNew, 6, 3}, false},
        {"the top corner hidden by its typed name", stFiltered, true,
         [&] {
             GoTo(2);
             TypeInCell(1, "zzz");
         },
         2, "zzz", {2, 3, 4}, true},
        {"nothing chosen, the typed record moved from the current row", stSortedUp, false,
         [&] {
             GoTo(2);
             TypeInCell(1, "zzz");
         },
         4, "zzz", {4, 6, 3}, false},
        {"the whole grid imported, the typed record moved to the first place", stSortedUp, false,
         [&] {
             GoTo(4);
             TypeInCell(1, "a");
         },
         3, "a", {2, 4, 6}, false, true},
    };
    for (const Case& c : cases)
        for (const TActionEh action : {actClear, actPaste, actCut, actImport}) {
            if (c.whole != (action == actImport)) continue;
            if (!c.rectangle && action != actPaste && action != actImport) continue;
            // A paste while a record is inserted inserts what it pastes.
            if (c.typedId == kNew && action == actPaste) continue;
            const char* const names[] = {"paste", "import", "cut", "clear"};
            SCOPED_TRACE(std::string(c.name) + ", " + names[action]);
            Load(c.state);
            if (c.rectangle) SelectRect(1, 2, 1, 4);
            // The whole grid is imported from its first column: its ID cells are left alone.
            Column(0)->SetReadOnly(c.whole);
            c.type();
            if (HasFatalFailure()) return;
            if (c.whole) {
                WriteFileBytes(Path("source.txt"), "\tx1\r\n\tx2\r\n\tx3");
                ImportGridFromFile(TDBGridEhImportAsText::StaticClass(), grid, Utf8ToString(Path("source.txt")), true);
            } else {
                Run(action, false);
            }

            TExpectedEh expected;
            if (c.typedId == kNew) expected.added.push_back({"-", c.typed, "-"});
            TRecordEh& typedRecord = c.typedId == kNew ? expected.added.back() : expected.byId[c.typedId];
            typedRecord[1] = c.typed;
            std::string clipboard = "NAME";
            for (std::size_t i = 0; i < c.chosen.size(); ++i) {
                const bool isTyped = c.chosen[i] == c.typedId;
                // A record hidden by its typed text is out of reach of the command.
                if (isTyped && c.typedHidden) continue;
                TRecordEh& record = c.chosen[i] == kNew ? expected.added.back() : expected.byId[c.chosen[i]];
                clipboard += "\r\n" + record[1];
                record[1] = action == actPaste || action == actImport ? "x" + std::to_string(i + 1) : "-";
            }
            EXPECT_EQ(table->State(), dsBrowse) << "what was typed is stored";
            if (action == actCut) EXPECT_EQ(StringToUtf8(Clipboard()->AsText()), clipboard);
            EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
        }
}

}  // namespace

namespace {

// The text typed into an edit box on the grid's record is the record's as much as the text
// typed into a cell: a grid command that walks the records writes it in first.
TEST_F(ChosenRecordsTest, TextTypedInAnEditBoxOnTheRecordReachesItBeforeAGridCommandWalks) {
    const char* const names[] = {"paste", "import", "cut", "clear", "delete records", "export"};
    for (const TActionEh action : {actPaste, actImport, actCut, actClear, actExport}) {
        SCOPED_TRACE(names[action]);
        Load(stPlain);
        SelectRect(1, 5, 1, 6);
        GoTo(3);
        auto* edit = new TDBEditEh(form);
        edit->SetBounds(10, 320, 200, 21);
        edit->SetParent(form);
        edit->SetDataSource(source);
        edit->SetDataField(u"AMOUNT");
        edit->SetFocus();
        Pump();
        Type("99");
        ASSERT_EQ(table->State(), dsEdit);
        ASSERT_EQ(table->FieldByName(u"AMOUNT")->AsString(), u"4.5") << "the typed text is not in the record yet";
        Run(action, false);
        edit->Free();

        TExpectedEh expected;
        expected.byId[3][2] = "99";
        if (action != actExport)
            for (int id : {5, 6}) expected.byId[id][1] = action == actPaste || action == actImport
                                                            ? "x" + std::to_string(id - 4)
                                                            : "-";
        EXPECT_EQ(table->State(), dsBrowse) << "what was typed is stored";
        if (action == actExport) EXPECT_NE(ReadFileBytes(Path("out.txt")).find("3\tdate\t99\r\n"), std::string::npos);
        EXPECT_EQ(Join(Stored()), Join(expected.Texts()));
    }
}

}  // namespace
