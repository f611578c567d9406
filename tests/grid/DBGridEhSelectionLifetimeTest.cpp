// A grid selection lives no longer than the records it names. When the table's records are
// replaced (cleared and filled again, closed and opened again behind disabled controls,
// loaded from a stream), the positions of the old selection name other records of the new
// fill: no command that takes the selection may reach them. Within one fill the selection
// stays, however the records move.
#include "tests/grid/DBGridEhImpExpTestSupport.h"

#include "platform/ui/Clipbrd.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"

namespace {

// How the table's records get replaced (or, for the last one, only added to).
enum class Road { Clear, CloseAndOpenWithControlsOff, LoadFromStream, AppendWithinTheFill };
// The commands that take the grid's selection.
enum class Command { Delete, Copy, Paste, Export, Sums };

struct LifetimeCase {
    const char* name;
    Road road;
    Command command;
    bool rectangle;  // a block of cells instead of whole records
};

void PrintTo(const LifetimeCase& c, std::ostream* os) { *os << c.name; }

class SelectionLifetimeFixture : public ImpExpGridFixture {
protected:
    // Twenty records; records 12 and 15 selected (or the NAME cells of 12 to 15).
    void SelectBeforeTheRoad(bool Rectangle) {
        grid->SetOptions(grid->Options() - TDBGridOptions{dgConfirmDelete});
        Open(20);
        if (Rectangle)
            SelectRect(1, 12, 1, 15);
        else
            SelectRecords({12, 15});
    }
    // Twenty new records 101..120 named "new<id>", through the road.
    void Replace(Road How) {
        switch (How) {
        case Road::Clear:
            table->Clear();
            FillNew(table);
            break;
        case Road::CloseAndOpenWithControlsOff: {
            table->DisableControls();
            table->Close();  // the records stay with the closed table
            table->Clear();
            table->Open();
            FillNew(table);
            table->EnableControls();
            break;
        }
        case Road::LoadFromStream: {
            auto other = std::make_unique<TVirtualTable>(nullptr);
            other->AddField(u"ID", ftInteger);
            other->AddField(u"NAME", ftString, 20);
            other->AddField(u"AMOUNT", ftFloat);
            other->Open();
            FillNew(other.get());
            TMemoryStream stream;
            other->SaveToStream(&stream);
            stream.SetPosition(0);
            table->LoadFromStream(&stream);
            table->Open();
            break;
        }
        case Road::AppendWithinTheFill:
            table->AppendRecord({21, u"row21", 31.5});
            break;
        }
        table->First();
    }
    static void FillNew(TVirtualTable* Table) {
        for (Integer id = 101; id <= 120; ++id) Table->AppendRecord({id, u"new" + IntToStr(id), id * 1.5});
        Table->First();
    }
    std::string UnicodeClipboardText() {
        TClipboard* clip = Clipboard();
        clip->Open();
        TScopeGuard close([clip] { clip->Close(); });
        HGLOBAL block = clip->GetAsHandle(static_cast<Word>(CF_UNICODETEXT));
        if (!block) return "<none>";
        const auto* chars = static_cast<const Char*>(GlobalLock(block));
        String text = chars ? String(chars) : String();
        GlobalUnlock(block);
        return StringToUtf8(text);
    }
    void PutUnicodeText(const String& Text) {
        TClipboard* clip = Clipboard();
        clip->Open();
        TScopeGuard close([clip] { clip->Close(); });
        clip->Clear();
        clip->SetBuffer(static_cast<Word>(CF_UNICODETEXT), Text.c_str(), (Text.size() + 1) * sizeof(Char));
    }
    // Every record's ID and NAME, as "101:new101;102:...".
    std::string Records() {
        std::string out;
        const TBookmark kept = table->Bookmark();
        for (table->First(); !table->Eof(); table->Next())
            out += StringToUtf8(table->FieldByName(u"ID")->AsString() + u":" + table->FieldByName(u"NAME")->AsString()) + ";";
        table->SetBookmark(kept);
        return out;
    }
    std::string ExportedText() { return Export(TDBGridEhExportAsText::StaticClass(), false); }
};

class SelectionLifetimeTest : public SelectionLifetimeFixture, public ::testing::WithParamInterface<LifetimeCase> {};

TEST_P(SelectionLifetimeTest, CommandsReachOnlyRecordsTheUserSelected) {
    const LifetimeCase& c = GetParam();
    SelectBeforeTheRoad(c.rectangle);
    Replace(c.road);
    const bool kept = c.road == Road::AppendWithinTheFill;
    EXPECT_EQ(grid->SelectedRows()->Count(), kept && !c.rectangle ? 2 : 0);
    if (kept) EXPECT_EQ(grid->Selection()->SelectionType(), c.rectangle ? gstRectangle : gstRecordBookmarks);

    // What the untouched table holds, to compare with after the command.
    const std::string before = Records();
    // The records the command must touch: the selected ones within the fill, none otherwise.
    const std::vector<Integer> touched =
        !kept ? std::vector<Integer>{} : (c.rectangle ? std::vector<Integer>{12, 13, 14, 15} : std::vector<Integer>{12, 15});
    switch (c.command) {
    case Command::Delete: {
        DeleteGridSelection(grid, false);
        // The table as it was, with the touched records dropped (or their NAME emptied).
        std::string rest;
        std::size_t from = 0;
        while (from < before.size()) {
            const std::size_t end = before.find(';', from);
            std::string record = before.substr(from, end - from);
            from = end + 1;
            const Integer id = std::stoi(record.substr(0, record.find(':')));
            const bool hit = std::find(touched.begin(), touched.end(), id) != touched.end();
            if (!hit)
                rest += record + ";";
            else if (c.rectangle)
                rest += std::to_string(id) + ":;";
        }
        EXPECT_EQ(Records(), rest);
        break;
    }
    case Command::Copy: {
        CopyGridSelectionToClipboard(grid, false);
        const std::string text = UnicodeClipboardText();
        EXPECT_EQ(text.find("new"), std::string::npos) << text;
        for (Integer id : touched) EXPECT_NE(text.find("row" + std::to_string(id)), std::string::npos) << text;
        if (touched.empty()) EXPECT_EQ(text.find("\r\n"), std::string::npos) << "titles alone: " << text;
        break;
    }
    case Command::Paste: {
        // Pasted over a block the text fills its cells. A block whose records are gone takes
        // nothing; with no selection left the text goes to the current cell and down.
        GoTo(1);
        grid->SetSelectedIndex(1);
        PutUnicodeText(u"pasted\r\npasted\r\npasted\r\npasted");
        PasteGridFromClipboard(grid, false);
        const std::string after = Records();
        for (Integer id = 5; id <= 120; ++id) {
            if (id >= 101 && id <= 104) continue;  // the current cell's run
            const bool hit = std::find(touched.begin(), touched.end(), id) != touched.end();
            EXPECT_EQ(after.find(";" + std::to_string(id) + ":pasted;") != std::string::npos, hit) << id << ": " << after;
        }
        break;
    }
    case Command::Export: {
        const std::string text = ExportedText();
        EXPECT_EQ(text.find("new"), std::string::npos) << text;
        for (Integer id : touched) EXPECT_NE(text.find("row" + std::to_string(id)), std::string::npos) << text;
        if (touched.empty()) EXPECT_EQ(text.find("\r\n"), std::string::npos) << "titles alone: " << text;
        break;
    }
    case Command::Sums: {
        grid->SetFooterRowCount(1);
        Column(2)->Footer()->SetValueType(fvtSum);
        const std::string text = Export(TDBGridEhExportAsCSV::StaticClass(), false);
        // New records 112 and 115 would sum to 340.5; rows 12 and 15 sum to 40.5.
        EXPECT_EQ(text.find("340.5"), std::string::npos) << text;
        if (touched.empty()) EXPECT_EQ(text.find("\r\n"), std::string::npos) << "titles alone: " << text;
        else if (!c.rectangle) EXPECT_NE(text.find("\"40.5\""), std::string::npos) << text;
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, SelectionLifetimeTest,
    ::testing::Values(
        LifetimeCase{"DeleteAfterClear", Road::Clear, Command::Delete, false},
        LifetimeCase{"ClearCellsAfterClear", Road::Clear, Command::Delete, true},
        LifetimeCase{"CopyAfterClear", Road::Clear, Command::Copy, false},
        LifetimeCase{"PasteAfterClear", Road::Clear, Command::Paste, true},
        LifetimeCase{"ExportAfterClear", Road::Clear, Command::Export, false},
        LifetimeCase{"SumsAfterClear", Road::Clear, Command::Sums, false},
        LifetimeCase{"DeleteAfterReopen", Road::CloseAndOpenWithControlsOff, Command::Delete, false},
        LifetimeCase{"CopyAfterReopen", Road::CloseAndOpenWithControlsOff, Command::Copy, true},
        LifetimeCase{"PasteAfterReopen", Road::CloseAndOpenWithControlsOff, Command::Paste, true},
        LifetimeCase{"ExportAfterReopen", Road::CloseAndOpenWithControlsOff, Command::Export, false},
        LifetimeCase{"SumsAfterReopen", Road::CloseAndOpenWithControlsOff, Command::Sums, false},
        LifetimeCase{"DeleteAfterLoad", Road::LoadFromStream, Command::Delete, false},
        LifetimeCase{"CopyAfterLoad", Road::LoadFromStream, Command::Copy, false},
        LifetimeCase{"PasteAfterLoad", Road::LoadFromStream, Command::Paste, true},
        LifetimeCase{"ExportAfterLoad", Road::LoadFromStream, Command::Export, true},
        LifetimeCase{"SumsAfterLoad", Road::LoadFromStream, Command::Sums, false},
        LifetimeCase{"DeleteWithinTheFill", Road::AppendWithinTheFill, Command::Delete, false},
        LifetimeCase{"ClearCellsWithinTheFill", Road::AppendWithinTheFill, Command::Delete, true},
        LifetimeCase{"CopyWithinTheFill", Road::AppendWithinTheFill, Command::Copy, false},
        LifetimeCase{"PasteWithinTheFill", Road::AppendWithinTheFill, Command::Paste, true},
        LifetimeCase{"ExportWithinTheFill", Road::AppendWithinTheFill, Command::Export, false},
        LifetimeCase{"SumsWithinTheFill", Road::AppendWithinTheFill, Command::Sums, false}),
    [](const ::testing::TestParamInfo<LifetimeCase>& Info) { return std::string(Info.param.name); });

// The table's own check: a bookmark taken before the records were replaced names no record.
TEST_F(SelectionLifetimeFixture, BookmarkOfAnEarlierFillIsNotValid) {
    Open(20);
    const TBookmark twelfth = BookmarkOf(12);
    Replace(Road::Clear);
    EXPECT_FALSE(table->BookmarkValid(twelfth));
    const TBookmark fresh = BookmarkOf(12);
    EXPECT_TRUE(table->BookmarkValid(fresh));
}

}  // namespace
