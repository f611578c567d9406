// Menu components: shortcut values and their text, item trees and their ownership, a popup
// menu shown by a right click or Shift+F10 and run by keys (a submenu, an owner-drawn item),
// and shortcuts dispatched from the focused control.

#include "platform/rtl/Strings.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Menus.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests shortcut conversions as plain functions, then runs a popup menu through injected mouse and
// keyboard input. A test fills script before the menu opens; the OnPopup handler queues those
// keys, and the menu's own loop reads them. The handlers for popup, measuring, drawing and clicks
// append to one shared log, which the tests compare with the expected order of events. Pump lets
// the application work through the injected input. The last tests send shortcuts to a focused edit
// and change the item tree directly, without opening a menu.
TEST(ShortCuts, ValuesAndText) {
    // The low byte is the virtual key and the modifiers are bits above it: 0x41 for A plus 0x4000
    // for Ctrl gives 0x4041, and 40 for the down arrow plus 32768 for Alt gives 32808. A key of
    // 0x141 does not fit the low byte.
    EXPECT_EQ(ShortCut(u'A', TShiftState{ssCtrl}), 0x4041);
    EXPECT_EQ(ShortCut(VK_DOWN, TShiftState{ssAlt}), 32808);  // the value forms store for Alt+Down
    EXPECT_EQ(ShortCut(0x141, TShiftState{}), scNone);        // not a key
    struct Case {
        TShortCut value;
        const Char* text;
    };
    const Case cases[] = {
        {0x4041, u"Ctrl+A"},
        {scShift | scCtrl | VK_DELETE, u"Shift+Ctrl+Del"},
        {scAlt | VK_DOWN, u"Alt+Down"},
        {VK_F1 + 11, u"F12"},
        {scCtrl | u'0', u"Ctrl+0"},
        {scAlt | VK_BACK, u"Alt+BkSp"},
        {VK_PRIOR, u"PgUp"},
        {scNone, u""},
    };
    // The rows are checked in both directions, so their texts must be spelled just as
    // ShortCutToText writes them, with Shift before Ctrl.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ShortCutToText(c.value), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.value);
    }
    // Reading is looser than writing: lower case and another order of the modifiers are accepted.
    EXPECT_EQ(TextToShortCut(u"ctrl+shift+f5"), scCtrl | scShift | (VK_F1 + 4));
    // A text that is understood in part gives scNone, not the modifiers that could be read.
    for (const Char* bad : {u"Ctrl+", u"Foo", u"Ctrl+Foo", u"+A"}) EXPECT_EQ(TextToShortCut(bad), scNone) << StringToUtf8(bad);
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(scShift | scAlt | u'X', key, shift);
    EXPECT_EQ(key, u'X');
    EXPECT_TRUE(shift.Contains(ssShift) && shift.Contains(ssAlt) && !shift.Contains(ssCtrl));
    EXPECT_EQ(StripHotkey(u"&Guardar && salir"), u"Guardar & salir");
}

// The menu holds Abrir, Exportar, a separator and Dibujado, in that order, and Exportar opens a
// submenu of PDF and Texto. The scripted key counts depend on this order, so a new item means
// going through the scripts again.
class MenusControl : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from an empty window system, as TearDown counts the windows left over and expects
        // none.
        ResetWindowSystem();
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 400, 300);
        form->Show();
        panel = new TPanel(form);
        panel->SetBounds(10, 10, 200, 100);
        panel->SetParent(form);
        edit = new TEdit(form);
        edit->SetBounds(10, 150, 100, 21);
        edit->SetParent(form);
        menu = new TPopupMenu(form);
        open = Add(menu->Items(), u"&Abrir", scCtrl | u'O');
        exportTo = Add(menu->Items(), u"&Exportar");
        pdf = Add(exportTo, u"&PDF");
        text = Add(exportTo, u"&Texto");
        Add(menu->Items(), u"-");
        drawn = Add(menu->Items(), u"Dibujado");
        drawn->SetOnMeasureItem([this](TObject*, TCanvas*, Integer& width, Integer& height) {
            log.push_back("measure");
            width = 80;
            height = 30;
        });
        drawn->SetOnAdvancedDrawItem([this](TObject*, TCanvas* canvas, const TRect& r, TOwnerDrawState state) {
            canvas->FillRect(r);
            log.push_back(state.Contains(odSelected) ? "draw sel" : "draw");
        });
        // The menu's loop takes the queue in order: keys, and a message that paints the menu
        // between them.
        menu->SetOnPopup([this](TObject*) {
            log.push_back("popup");
            // The keys are queued once the menu is opening, so its loop gets them and not the
            // focused control. The script is not cleared afterwards: a second popup replays it
            // unless the test sets a new one.
            for (WORD key : script) {
                if (key == PaintNow) PostMessage(painter, WM_USER, 0, 0);
                else InjectKeyStroke(key);
            }
        });
        WNDCLASSEX wc;
        // A window procedure is a plain function pointer, so this lambda can capture nothing and
        // finds the menu by its level. UpdateWindow paints at once, which puts the draw entries
        // between two scripted keys.
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_USER) UpdateWindow(MenuWindowOfLevel(0));
            return DefWindowProc(h, m, w, l);
        };
        wc.lpszClassName = u"MenusTestPainter";
        RegisterClassEx(&wc);
        painter = CreateWindowEx(0, u"MenusTestPainter", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        panel->SetPopupMenu(menu);
    }
    void TearDown() override {
        form->Free();
        DestroyWindow(painter);
        // Counted after the form and the painter are gone and before the reset, which would hide a
        // window that was left behind. The painter is destroyed by hand because the form does not
        // own it.
        EXPECT_EQ(WindowCount(), 0u);
        ResetWindowSystem();
        // Lets the next test register the same class name again; its window must be gone by then.
        UnregisterClass(u"MenusTestPainter", nullptr);
        UseSystemClock();
    }
    // Every item is owned by the menu, also one placed in a submenu, and logs its caption without
    // the ampersand when clicked.
    TMenuItem* Add(TMenuItem* parent, const String& caption, TShortCut shortCut = 0) {
        auto* item = new TMenuItem(menu);
        item->SetCaption(caption);
        item->SetShortCut(shortCut);
        item->SetOnClick([this](TObject* sender) {
            log.push_back("click " + StringToUtf8(StripHotkey(static_cast<TMenuItem*>(sender)->Caption())));
        });
        parent->Add(item);
        return item;
    }
    void Pump() { Application->ProcessMessages(); }
    // Reading the log empties it, so the next check sees just what happened since this one.
    std::string Log() {
        std::string all;
        for (auto& e : log) all += (all.empty() ? "" : ",") + e;
        log.clear();
        return all;
    }

    TForm* form = nullptr;
    TPanel* panel = nullptr;
    TEdit* edit = nullptr;
    TPopupMenu* menu = nullptr;
    TMenuItem *open = nullptr, *exportTo = nullptr, *pdf = nullptr, *text = nullptr, *drawn = nullptr;
    // A marker in the script that asks for a paint and is not sent as a key.
    static constexpr WORD PaintNow = 0xFFFF;
    HWND painter = nullptr;
    std::vector<WORD> script;
    std::vector<std::string> log;
};

TEST_F(MenusControl, RightClickPopsUpAndKeysChooseInASubmenu) {
    // Down twice reaches Exportar, Right opens its submenu on PDF, Down moves to Texto and Enter
    // chooses it.
    script = {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN};
    TPoint at = panel->ClientToScreen({20, 30});
    InjectMouseMove(at);
    InjectMouseButton(VK_RBUTTON, true, at);
    InjectMouseButton(VK_RBUTTON, false, at);
    Pump();
    // Opening the submenu is its item's click; the chosen item is clicked after the loop.
    EXPECT_EQ(Log(), "popup,measure,click Exportar,click Texto");
    EXPECT_EQ(menu->PopupComponent(), panel);
    EXPECT_EQ(menu->PopupPoint(), at);
    EXPECT_EQ(MenuWindowOfLevel(0), nullptr);
}

TEST_F(MenusControl, OwnerDrawnItemAndShiftF10) {
    panel->SetTabStop(true);
    panel->SetFocus();
    // Up to the last item, the drawn one, which is drawn highlighted; Enter.
    script = {VK_UP, PaintNow, VK_RETURN};
    InjectKey(VK_SHIFT, true);
    InjectKeyStroke(VK_F10);
    InjectKey(VK_SHIFT, false);
    Pump();
    std::string log = Log();
    // The whole log is not compared, as the number of plain draws around the highlighted one does
    // not matter here.
    EXPECT_NE(log.find("draw sel"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.rfind(',') + 1), "click Dibujado");
    // From the keyboard the menu shows at the control's top left.
    EXPECT_EQ(menu->PopupPoint(), panel->ClientToScreen({0, 0}));
    // Disabled and invisible items are not offered.
    drawn->SetEnabled(false);
    exportTo->SetVisible(false);
    // Enter must choose nothing now, so the script needs Escape to end the menu's loop.
    script = {VK_UP, VK_RETURN, VK_ESCAPE};
    menu->Popup(50, 50);
    EXPECT_EQ(Log(), "popup,measure");
}

TEST_F(MenusControl, ShortCutsOfTheFocusedControlsMenus) {
    // The edit has no menu of its own, so the shortcut has to be found in the menu of the form
    // that holds it.
    form->SetPopupMenu(menu);
    edit->SetFocus();
    Pump();
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke(u'O');
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Log(), "click Abrir");
    EXPECT_EQ(edit->Text(), u"");  // the key went no further
    // Texto sits in a submenu that was never opened, so the search has to go down the tree.
    text->SetShortCut(scAlt | (VK_F1 + 1));
    InjectKey(VK_MENU, true);
    InjectKeyStroke(VK_F1 + 1);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(Log(), "click Texto");
    open->SetEnabled(false);
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke(u'O');
    InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Log(), "");
}

TEST_F(MenusControl, ItemTreesAndTheirOwnership) {
    // Items inside the submenu are not counted, but the separator is.
    EXPECT_EQ(menu->Items()->Count(), 4);
    EXPECT_EQ(exportTo->Items(1), text);
    EXPECT_EQ(text->Parent(), exportTo);
    EXPECT_EQ(text->MenuIndex(), 1);
    EXPECT_EQ(text->GetParentMenu(), menu);
    EXPECT_THROW(exportTo->Items(2), EMenuError);
    EXPECT_THROW(menu->Items()->Add(text), EMenuError);  // already in a menu
    auto* loose = new TMenuItem(nullptr);
    // An empty item accepts no index but 0. The refused item is owned by loose, so it is freed
    // with it.
    EXPECT_THROW(loose->Insert(1, new TMenuItem(loose)), EMenuError);
    EXPECT_THROW(pdf->Add(exportTo), EMenuError);  // its own parent
    // Freeing an item takes it out of its parent; a parent frees the items it holds.
    pdf->Free();
    EXPECT_EQ(exportTo->Count(), 1);
    exportTo->Add(loose);
    auto* child = new TMenuItem(nullptr);
    loose->Add(child);
    // This frees Texto, loose and the child below it, so those pointers must not be used after
    // this line.
    exportTo->Clear();
    EXPECT_EQ(exportTo->Count(), 0);
    // The search ignores case and the ampersand of the stored caption.
    EXPECT_EQ(menu->Items()->Find(u"exportar"), exportTo);
    // Radio items of a group check one at a time; AutoCheck toggles on a click.
    auto* a = Add(menu->Items(), u"A");
    auto* b = Add(menu->Items(), u"B");
    auto* c = Add(menu->Items(), u"C");
    for (auto* item : {a, b, c}) item->SetRadioItem(true);
    // A and B stay in the default group 0. Checking B therefore clears A and leaves C, alone in
    // group 1, checked.
    c->SetGroupIndex(1);
    a->SetChecked(true);
    c->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(c->Checked());
    open->SetAutoCheck(true);
    open->Click();
    EXPECT_TRUE(open->Checked());
    EXPECT_EQ(menu->FindItem(scCtrl | u'O'), open);
}

}  // namespace
