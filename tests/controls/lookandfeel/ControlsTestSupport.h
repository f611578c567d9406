#pragma once
// A borderless form on the test clock for the base-control tests, with helpers that inject
// real input at a control's client points and pump the queue.

#include "controls/lookandfeel/cxControls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <vector>

// A popup menu that records where it would pop up instead of tracking.
class TRecordingPopupMenu : public TPopupMenu {
    QV_CLASS(TRecordingPopupMenu, TPopupMenu)
    explicit TRecordingPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {}
    std::vector<TPoint> popups;
    std::vector<TPopupAlignment> alignments;
    void Popup(Integer X, Integer Y) override {
        popups.push_back({X, Y});
        alignments.push_back(Alignment());
    }
};

class TControlsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override {
        form->Free();
        Pump();
        EXPECT_EQ(MouseTrackingCount(), 0) << "every tracker ends with its control";
        UseSystemClock();
    }
    template <typename T>
    T* Child(TWinControl* parent, TRect r) {
        auto* c = new T(form);
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->SetParent(parent);
        return c;
    }
    void ShowForm() {
        form->Show();
        Pump();
    }
    void Pump() { Application->ProcessMessages(); }
    void Tick(UInt64 ms) {
        AdvanceTestClock(ms);
        Pump();
    }
    static TPoint ScreenPoint(TControl* c, TPoint client) { return c->ClientToScreen(client); }
    void Press(TControl* c, TPoint client, WORD button = VK_LBUTTON) {
        InjectMouseButton(button, true, ScreenPoint(c, client));
        Pump();
    }
    void Release(TControl* c, TPoint client, WORD button = VK_LBUTTON) {
        InjectMouseButton(button, false, ScreenPoint(c, client));
        Pump();
    }
    void MoveTo(TControl* c, TPoint client) {
        InjectMouseMove(ScreenPoint(c, client));
        Pump();
    }

    TForm* form = nullptr;
};
