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
    // The click comes through the server once the menu is up; the menu's loop feeds the
    // display while it waits.
    std::thread clicker;
    menu->SetOnPopup([&](TObject*) {
        clicker = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            void* own = X11Link::Open(server.Name());
            if (!own) return;
            // The second row: the frame, one row of the menu's text height, half of the next.
            X11Link::SendClick(own, 200 + 30, 100 + 3 + 19 + 9);
            // Should that click go astray, one outside the menu ends its loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            X11Link::SendClick(own, 1900, 1000);
            X11Link::Close(own);
        });
    });
    menu->Popup(200, 100);
    if (clicker.joinable()) clicker.join();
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
