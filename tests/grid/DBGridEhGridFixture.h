#pragma once
// A shown data grid over an in-memory table of numbered rows (ID, NAME, AMOUNT),
// with a chosen number of records in the grid's window, for the tests of the grid's
// selection, sorting, search and filter row, with keys typed as a user types them.
#include "grid/DBGridEh.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"
#include "platform/win/Windows.h"
#include "tests/grid/GridKeysSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

class DBGridEhGridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 600, 400);
        table = new TVirtualTable(form);
        table->AddField(u"ID", ftInteger);
        table->AddField(u"NAME", ftString, 20);
        table->AddField(u"AMOUNT", ftFloat);
        source = new TDataSource(form);
        source->SetDataSet(table);
        grid = new TDBGridEh(form);
        grid->SetBounds(0, 0, 500, 300);
        grid->SetParent(form);
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        if (form) form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Rows records, the first current. The grid's window holds Shown of them at least;
    // a grid that lays out from its height may buffer all the rows that fit.
    void Open(Integer Rows, Integer Shown) {
        table->Open();
        for (Integer i = 1; i <= Rows; ++i) table->AppendRecord({i, u"row" + IntToStr(i), i * 1.5});
        table->First();
        grid->SetDataSource(source);
        grid->DataLink()->SetBufferCount(Shown);
        grid->LayoutChanged();
    }
    // The bookmark of record Number (1-based); the current record stays.
    TBookmark BookmarkOf(Integer Number) {
        const TBookmark kept = table->Bookmark();
        GoTo(Number);
        TBookmark result = table->Bookmark();
        table->SetBookmark(kept);
        return result;
    }
    void GoTo(Integer Number) {
        table->First();
        table->MoveBy(Number - 1);
    }
    Integer CurrentNumber() { return table->FieldByName(u"ID")->AsInteger(); }
    void Pump() { Application->ProcessMessages(); }
    // A key pressed and released with the modifiers held, as the user types it.
    void Key(WORD vk, std::initializer_list<WORD> mods = {}) {
        InjectKeyWithModifiers(vk, mods);
        Pump();
    }

    TForm* form = nullptr;
    TVirtualTable* table = nullptr;
    TDataSource* source = nullptr;
    TDBGridEh* grid = nullptr;
};
