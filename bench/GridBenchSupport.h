#pragma once
// The data grid benchmarks' set-up: a shown form holding a grid over an in-memory table.

#include "dataaccess/core/VirtualTable.h"
#include "grid/DBGridEh.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <memory>

struct TGridBenchSetupEh {
    std::unique_ptr<TForm> form;
    TVirtualTable* table = nullptr;
    TDBGridEh* grid = nullptr;
};

// Define adds the table's fields; FillRow sets the values of record Index while it is appended.
inline TGridBenchSetupEh MakeBenchGrid(Integer Records, const std::function<void(TVirtualTable*)>& Define,
                                       const std::function<void(TFields*, Integer)>& FillRow) {
    TGridBenchSetupEh s;
    s.form = std::make_unique<TForm>(nullptr);
    s.form->SetBounds(0, 0, 800, 600);
    s.table = new TVirtualTable(s.form.get());
    Define(s.table);
    s.table->Open();
    s.table->DisableControls();
    for (Integer i = 0; i < Records; ++i) {
        s.table->Append();
        FillRow(s.table->Fields(), i);
        s.table->Post();
    }
    s.table->First();
    s.table->EnableControls();
    auto* source = new TDataSource(s.form.get());
    source->SetDataSet(s.table);
    s.grid = new TDBGridEh(s.form.get());
    s.grid->SetBounds(0, 0, 780, 580);
    s.grid->SetParent(s.form.get());
    s.grid->SetDataSource(source);
    return s;
}

// Shows the form and lets it paint once.
inline void ShowBenchGrid(TGridBenchSetupEh& Setup) {
    Setup.form->Show();
    Application->ProcessMessages();
}
