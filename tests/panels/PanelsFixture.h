/*
 * Gives each panel test a fresh white form under a fixed clock and takes both down afterwards. A
 * test puts its controls on the form, calls ShowAndPaint and reads the result with Pixel, in
 * coordinates of the form's surface.
 */
#pragma once
// A borderless form at (100, 100) on the test clock, for the panels' window tests.

#include "platform/ui/Forms.h"
#include "platform/win/Paint.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

class PanelsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->SetColor(clWhite);
    }
    void TearDown() override {
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    void ShowAndPaint() {
        form->Show();
        Pump();
        // Paints the invalid area at once, so that Pixel reads a finished picture.
        UpdateWindow(form->Handle());
    }
    void Pump() { Application->ProcessMessages(); }
    TColor Pixel(int x, int y) { return TColor(GetWindowSurfacePixel(form->Handle(), x, y)); }
    TForm* form = nullptr;
};
