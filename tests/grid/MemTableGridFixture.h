#pragma once
// A shown data grid over an in-memory table double of class T, for the tests of the grid's
// tree and in-memory table services: the test adds the table's nodes, then shows them.
#include "MemTableDoubleEh.h"

#include "grid/DBGridEh.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

template <typename T>
class TMemTableGridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 400, 300);
        table = new T(form);
        source = new TDataSource(form);
        source->SetDataSet(table);
        grid = new TDBGridEh(form);
        grid->SetBounds(0, 0, 380, 200);
        grid->SetParent(form);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        Application->SetOnException(nullptr);
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // The grid shows the open table from its first node, focused, through the table's
    // in-memory services.
    void ShowTable() {
        table->First();
        grid->SetDataSource(source);
        grid->LayoutChanged();
        Application->ProcessMessages();
        grid->SetFocus();
        Application->ProcessMessages();
        ASSERT_NE(grid->IntMemTable(), nullptr);
    }

    TForm* form = nullptr;
    T* table = nullptr;
    TDataSource* source = nullptr;
    TDBGridEh* grid = nullptr;
};
