#pragma once
// A data grid over an in-memory table of three records (integer, 8-bit text, float and
// UTF-16 text fields) for the grid import targets: each input goes into a fresh table through
// a selection the input's first byte picks, with value errors passed over as "All" answers.
#include "grid/DBGridEhImpExp.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <memory>

class GridImportFuzzBed {
public:
    GridImportFuzzBed() {
        SetMessageBoxAnswer([](const TMessageBoxRequest&) { return Integer(mrAll); });
        table_ = std::make_unique<TVirtualTable>(nullptr);
        table_->AddField(u"ID", ftInteger);
        table_->AddField(u"NAME", ftString, 20);
        table_->AddField(u"AMOUNT", ftFloat);
        table_->AddField(u"WIDE", ftWideString, 20);
        table_->Open();
        source_ = std::make_unique<TDataSource>(nullptr);
        source_->SetDataSet(table_.get());
        grid_ = std::make_unique<TDBGridEh>(nullptr);
        grid_->SetOptions(grid_->Options() + TDBGridOptions{dgMultiSelect});
        for (const Char* name : {u"ID", u"NAME", u"AMOUNT", u"WIDE"}) grid_->Columns()->Add()->SetFieldName(name);
        grid_->SetDataSource(source_.get());
    }
    ~GridImportFuzzBed() {
        grid_.reset();
        source_.reset();
        table_.reset();
        SetMessageBoxAnswer(nullptr);
    }
    // Fresh records, then the selection by Mode: none, all records, a rectangle, a column.
    TDBGridEh* Reset(std::uint8_t Mode) {
        grid_->Selection()->Clear();
        table_->Clear();
        for (Integer i = 1; i <= 3; ++i) table_->AppendRecord({i, u"n", i * 0.5, u"w"});
        table_->First();
        switch (Mode % 4) {
        case 1: grid_->SelectedRows()->SelectAll(); break;
        case 2: {
            const TBookmark top = table_->Bookmark();
            table_->Last();
            grid_->Selection()->Rect()->Select(0, top, false);
            grid_->Selection()->Rect()->Select(3, table_->Bookmark(), true);
            table_->First();
            break;
        }
        case 3: grid_->Selection()->Columns()->Select(grid_->Columns()->Items(Mode % 8 / 4 + 1), false); break;
        default: break;
        }
        return grid_.get();
    }
    // One input: the first byte picks the selection and whether everything is imported.
    void Import(TClass Reader, const std::uint8_t* data, std::size_t size) {
        if (size == 0) return;
        TDBGridEh* grid = Reset(data[0]);
        TBytesStream stream(TBytes(data + 1, data + size));
        try {
            ImportGridFromStream(Reader, grid, &stream, (data[0] & 0x10) != 0);
        } catch (const EAbort&) {
        }
        if (table_->State() != dsBrowse) table_->Cancel();
    }

private:
    std::unique_ptr<TVirtualTable> table_;
    std::unique_ptr<TDataSource> source_;
    std::unique_ptr<TDBGridEh> grid_;
};
