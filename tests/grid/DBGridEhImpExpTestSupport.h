#pragma once
// The grid fixture (ID integer, NAME text, AMOUNT float) with its columns, for the tests of
// exports, imports and the clipboard commands; and the outside readers
// (python modules, unrtf, the office suite, in tests/support/OutsideReaders.h) that read
// exported files back.
#include "grid/DBGridEhImpExp.h"
#include "tests/grid/DBGridEhGridFixture.h"
#include "tests/support/OutsideReaders.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ImpExpGridFixture : public DBGridEhGridFixture {
protected:
    void SetUp() override {
        DBGridEhGridFixture::SetUp();
        savedSettings = FormatSettings();
        FormatSettings().DecimalSeparator = u'.';
        FormatSettings().ThousandSeparator = u',';
        Configure(grid, u"ResultGrid");
        folder = std::filesystem::temp_directory_path() /
                 ("qv-impexp-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // A dialog no test expected would wait for a user: it fails the test instead.
        SetMessageBoxAnswer([](const TMessageBoxRequest& Request) {
            ADD_FAILURE() << "unexpected dialog: " << StringToUtf8(Request.Text);
            return Integer(mrCancel);
        });
    }
    void TearDown() override {
        SetMessageBoxAnswer(nullptr);
        FormatSettings() = savedSettings;
        DBGridEhGridFixture::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Columns ID, NAME and AMOUNT and multi-selection on.
    static void Configure(TDBGridEh* Grid, const String& Name) {
        Grid->SetName(Name);
        Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
        for (const Char* name : {u"ID", u"NAME", u"AMOUNT"}) Grid->Columns()->Add()->SetFieldName(name);
    }
    TDBGridEh* MakeGrid(const String& Name) {
        auto* g = new TDBGridEh(form);
        g->SetBounds(0, 0, 500, 300);
        g->SetParent(form);
        Configure(g, Name);
        return g;
    }
    void Fill(std::initializer_list<std::vector<Variant>> Rows) {
        if (!table->Active()) table->Open();
        for (const auto& row : Rows) {
            table->Append();
            for (std::size_t i = 0; i < row.size(); ++i) table->Fields()->Fields(static_cast<Integer>(i))->SetValue(row[i]);
            table->Post();
        }
        table->First();
        grid->SetDataSource(source);
    }
    // Records 1..Rows: ID i, NAME "row<i>", AMOUNT i × 1.5, all in the grid's window.
    void Open(Integer Rows) { DBGridEhGridFixture::Open(Rows, std::max<Integer>(Rows, 1)); }
    void SelectRecords(std::initializer_list<Integer> Numbers) {
        const TBookmark kept = table->Bookmark();
        for (Integer n : Numbers) {
            GoTo(n);
            grid->SelectedRows()->SetCurrentRowSelected(true);
        }
        table->SetBookmark(kept);
    }
    void SelectRect(Integer LeftCol, Integer TopRecord, Integer RightCol, Integer BottomRecord) {
        grid->Selection()->Rect()->Select(LeftCol, BookmarkOf(TopRecord), false);
        grid->Selection()->Rect()->Select(RightCol, BookmarkOf(BottomRecord), true);
    }
    std::string Export(TClass Writer, bool All) {
        TMemoryStream stream;
        ExportGridToStream(Writer, grid, &stream, All);
        return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    }
    TColumnEh* Column(Integer Index) { return grid->Columns()->Items(Index); }
    Integer CurrentId() { return table->FieldByName(u"ID")->AsInteger(); }
    String Cell(Integer Number, const Char* Field) {
        const TBookmark kept = table->Bookmark();
        GoTo(Number);
        TField* field = table->FieldByName(Field);
        String text = field->IsNull() ? String(u"<null>") : field->AsString();
        table->SetBookmark(kept);
        return text;
    }
    std::string Path(const std::string& Name) const { return (folder / Name).string(); }

    TFormatSettings savedSettings;
    std::filesystem::path folder;
};

// A source tree path below tests/grid/.
inline std::string GridTestSource(const std::string& Relative) {
    return std::string(QV_SOURCE_DIR) + "/tests/grid/" + Relative;
}
