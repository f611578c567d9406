#pragma once
// A borderless form on the test clock holding one data grid, for the data grid's tests;
// the window system is reset after each test.

#include "grid/DBGridEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

class DBGridEhFormTest : public ::testing::Test {
protected:
    // The form at (0, 0) with the grid inside it, neither shown yet.
    void MakeFormAndGrid(Integer FormWidth, Integer FormHeight, Integer GridWidth, Integer GridHeight) {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, FormWidth, FormHeight);
        grid = new TDBGridEh(form);
        grid->SetBounds(0, 0, GridWidth, GridHeight);
        grid->SetParent(form);
    }
    void TearDown() override {
        form->Free();
        form = nullptr;
        ResetWindowSystem();
        UseSystemClock();
    }
    void Show() {
        form->Show();
        Application->ProcessMessages();
    }

    TForm* form = nullptr;
    TDBGridEh* grid = nullptr;
};
