// A dropped combo list, a popup menu and a hint on a real X server: each popup window shows
// there, and clicks sent through the server choose in the list and in the menu.

#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Menus.h"
#include "platform/win/SysColors.h"
#include "tests/platform/display/FormOnX.h"
#include "tests/support/AwaitCondition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

class StdCtrlsOnX : public FormOnX {
protected:
    void TearDown() override {
        const bool shown = display != nullptr;
        FormOnX::TearDown();
        if (shown) ResetWindowSystem();
    }
};

TEST_F(StdCtrlsOnX, ComboListDropsAndAClickChooses) {
    auto* combo = new TComboBox(form);
    combo->SetStyle(csDropDownList);
    combo->SetBounds(10, 10, 150, 21);
    combo->SetParent(form);
    for (const Char* t : {u"Enero", u"Febrero", u"Marzo", u"Abril"}) combo->Items()->Add(t);
    combo->SetItemIndex(0);
    RunUntil([] { return true; });
    COMBOBOXINFO info;
    ASSERT_TRUE(GetComboBoxInfo(combo->Handle(), &info));
    TPoint button{(info.rcButton.Left + info.rcButton.Right) / 2, (info.rcButton.Top + info.rcButton.Bottom) / 2};
    ClientToScreen(combo->Handle(), &button);
    ASSERT_TRUE(X11Link::SendClick(probe, button.X, button.Y));
    ASSERT_TRUE(RunUntil([&] { return combo->DroppedDown(); }));
    // The list is a window of its own on the server, its selected row highlighted.
    Integer row = combo->ItemHeight();
    EXPECT_TRUE(PixelBecomes(info.hwndList, 60, 1 + row / 2, ServerRgb(GetSysColor(COLOR_HIGHLIGHT))));
    TRect list;
    GetWindowRect(info.hwndList, &list);
    ASSERT_TRUE(X11Link::SendClick(probe, list.Left + 30, list.Top + 1 + 2 * row + row / 2));
    EXPECT_TRUE(RunUntil([&] { return !combo->DroppedDown(); }));
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), u"Marzo");
}

TEST_F(StdCtrlsOnX, PopupMenuRunsOnTheServer) {
    auto* menu = new TPopupMenu(form);
    String chosen;
    for (const Char* caption : {u"&Copiar", u"&Pegar", u"&Borrar"}) {
        auto* item = new TMenuItem(menu);
        item->SetCaption(caption);
        item->SetOnClick([&chosen, item](TObject*) { chosen = item->Caption(); });
        menu->Items()->Add(item);
    }
    // The click goes in through the server once the server has the menu's window viewable
    // (a pixel of it can be read there), so the click lands on the menu: a timer, which the
    // menu's loop serves like any window message, watches.
    const int rowX = 30, rowY = 3 + 19 + 9;  // the frame, one row of the text height, half the next
    qv::test::HangWatch watch("the server to show the popup menu");
    bool clicked = false;
    TTimer watcher(nullptr);
    watcher.SetInterval(10);
    watcher.SetOnTimer([&](TObject*) {
        if (clicked) return;
        HWND window = MenuWindowOfLevel(0);
        display->ProcessEvents();
        display->Present();
        unsigned long shown = window ? DisplayWindowOf(display.get(), window) : 0;
        if (shown && X11Link::WindowPixel(probe, shown, rowX, rowY) != 0xFFFFFFFFu) {
            clicked = X11Link::SendClick(probe, 200 + rowX, 100 + rowY);
        } else if (watch.Expired()) {
            // A click outside the menu ends its loop; the test fails on the hang.
            clicked = X11Link::SendClick(probe, 1900, 1000);
        }
    });
    menu->Popup(200, 100);
    watcher.SetEnabled(false);
    EXPECT_TRUE(watch.Verdict());
    EXPECT_EQ(chosen, u"&Pegar");
    EXPECT_EQ(MenuWindowOfLevel(0), nullptr);
}

TEST_F(StdCtrlsOnX, HintShowsOnTheServer) {
    auto* panel = new TPanel(form);
    panel->SetBounds(10, 100, 150, 60);
    panel->SetParent(form);
    panel->SetHint(u"Pista");
    panel->SetShowHint(true);
    Application->SetHintPause(30);
    Application->SetHintHidePause(10000);
    RunUntil([] { return true; });
    InjectMouseMove(panel->ClientToScreen({20, 20}));
    ASSERT_TRUE(RunUntil([] { return Application->HintWindow() && Application->HintWindow()->Showing(); }));
    HWND hint = Application->HintWindow()->Handle();
    EXPECT_TRUE(PixelBecomes(hint, 3, 3, ServerRgb(GetSysColor(COLOR_INFOBK))));
    Application->CancelHint();
    Application->SetHintPause(500);
    Application->SetHintHidePause(2500);
}

}  // namespace
