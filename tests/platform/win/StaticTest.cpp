// The "Static" class: the mouse passes through unless SS_NOTIFY, owner drawing, images, and
// the classic look of its kinds.

#include "../../support/ReferenceImage.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/Static.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemBitmaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests "static" child controls through two things that can be seen from outside: the messages
// they send to their parent and the pixels they leave. The fixture makes one visible parent whose
// window procedure turns notifications and owner-draw requests into strings in the shared Log.
// Each test adds children with Make, sends them messages or has them painted, then compares Log, a
// captured image or single pixels. Log is static because a window procedure gets no fixture
// pointer, so it has to be emptied before each test.
class StaticTest : public ::testing::Test {
public:
    static inline std::vector<std::string> Log;
    static LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // The low word is the control's id and the high word the notification code, so a click on
        // child 2 is logged as "2 code 0".
        if (m == WM_COMMAND) Log.push_back(std::to_string(LOWORD(w)) + " code " + std::to_string(HIWORD(w)));
        // Logs "draw 1" for a static and "draw 0" for another control type, so a wrong CtlType
        // shows up in the comparison.
        if (m == WM_DRAWITEM)
            Log.push_back("draw " + std::to_string(reinterpret_cast<DRAWITEMSTRUCT*>(l)->CtlType == ODT_STATIC));
        return DefWindowProc(h, m, w, l);
    }

protected:
    void SetUp() override {
        ResetWindowSystem();
        // Cleared after the reset, so nothing logged during it reaches the test.
        Log.clear();
        WNDCLASSEX wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"StaticTestParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        RegisterClassEx(&wc);
        parent_ = CreateWindowEx(0, u"StaticTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override {
        // The windows go first, because a class cannot be unregistered while a window of it
        // exists.
        ResetWindowSystem();
        UnregisterClass(u"StaticTestParent", nullptr);
    }
    HWND Make(DWORD style, int id, const Char* text, TRect r) {
        // The rectangle holds edges in the parent's client area while the call wants a size:
        // Rect(60, 0, 110, 20) becomes 50 x 20 at x 60. For a child window the menu parameter
        // carries the control id.
        HWND h = CreateWindowEx(0, u"static", text, WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width(), r.Height(),
                                parent_, reinterpret_cast<HMENU>(NativeUInt(id)), nullptr, nullptr);
        SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return h;
    }
    HWND parent_ = nullptr;
};

TEST_F(StaticTest, MousePassesThroughUnlessAskedToNotify) {
    HWND quiet = Make(SS_LEFT, 1, u"a", Rect(0, 0, 50, 20));
    HWND loud = Make(SS_LEFT | SS_NOTIFY, 2, u"b", Rect(60, 0, 110, 20));
    // Hit tests take screen coordinates. The borderless parent stands at 0,0, so they equal its
    // client coordinates here, and x 65 lies in the second control, which starts at 60.
    EXPECT_EQ(SendMessage(quiet, WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTTRANSPARENT);
    EXPECT_EQ(SendMessage(loud, WM_NCHITTEST, 0, MAKELPARAM(65, 5)), HTCLIENT);
    // Sent straight to the control, past any hit testing; the quiet one must still add nothing to
    // Log.
    SendMessage(quiet, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessage(loud, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessage(loud, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    // Disabling notifies too: the expected codes are 0 for a click, 1 for a double click and 3 for
    // being disabled.
    EnableWindow(loud, FALSE);
    EXPECT_EQ(Log, (std::vector<std::string>{"2 code 0", "2 code 1", "2 code 3"}));
    HWND owner = Make(SS_OWNERDRAW, 3, u"", Rect(0, 30, 50, 50));
    Log.clear();
    // Paints before it returns, so Log can be read without a message loop.
    UpdateWindow(owner);
    EXPECT_EQ(Log, std::vector<std::string>{"draw 1"});
    HBITMAP strip = LoadBitmap(nullptr, OBM_CHECKBOXES);
    HWND image = Make(SS_BITMAP, 4, u"", Rect(60, 30, 120, 80));
    // The message returns the image shown before, which is none for a new control.
    EXPECT_EQ(SendMessage(image, STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(strip)), 0);
    EXPECT_EQ(SendMessage(image, STM_GETIMAGE, 0, 0), reinterpret_cast<LRESULT>(strip));
    // The bitmap stays the test's own to delete, after the control that shows it has gone.
    DestroyWindow(image);
    DeleteObject(strip);
}

TEST_F(StaticTest, KindsMatchTheReference) {
    Make(SS_LEFT, 1, u"&Nombre del declarante, con texto que se parte", Rect(4, 4, 110, 40));
    // With SS_NOPREFIX the ampersand is drawn as text, while in the first control it underlines
    // the N.
    Make(SS_RIGHT | SS_NOPREFIX, 2, u"A&B", Rect(120, 4, 230, 20));
    Make(SS_CENTER | SS_SUNKEN, 3, u"Centro", Rect(120, 24, 230, 40));
    Make(SS_ETCHEDHORZ, 4, u"", Rect(4, 48, 230, 50));
    Make(SS_BLACKFRAME, 5, u"", Rect(4, 56, 40, 90));
    Make(SS_GRAYRECT, 6, u"", Rect(48, 56, 84, 90));
    Make(SS_ETCHEDFRAME, 7, u"", Rect(92, 56, 128, 90));
    HWND path = Make(SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS, 8, u"/home/usuario/declaraciones/2024/modelo347.txt",
                     Rect(136, 60, 236, 76));
    (void)path;
    // Paints the parent and all its children before returning, so the capture below does not
    // depend on pending paint messages.
    RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HBITMAP shot = CaptureWindow(parent_);
    EXPECT_TRUE(MatchesReference(shot, "platform/win/references/statics.png"));
    DeleteObject(shot);
}

// An icon static shows its icon over the background: the icon's pixels where its mask is
// black, the background where it is white.
TEST_F(StaticTest, IconStaticsDrawTheirIcon) {
    constexpr int side = 8;
    std::vector<DWORD> colours(side * side), mask(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool opaque = x < side / 2;
            // The green must never appear: it would show that the mask was ignored. These pixels
            // keep red in the high byte, unlike a COLORREF, but magenta reads the same either way.
            colours[y * side + x] = opaque ? 0x00FF00FF : 0x0000FF00;  // magenta; green under the clear half
            mask[y * side + x] = opaque ? 0 : 0x00FFFFFF;
        }
    ICONINFO info;
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(side, side, 1, 32, colours.data());
    info.hbmMask = CreateBitmap(side, side, 1, 32, mask.data());
    HICON icon = CreateIconIndirect(&info);
    // The icon holds copies of both bitmaps, so they can go before it is drawn.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    ASSERT_NE(icon, nullptr);
    HWND h = Make(SS_ICON, 9, u"", Rect(20, 20, 20 + side, 20 + side));
    SendMessage(h, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The parent comes first: without WS_CLIPCHILDREN its background can be painted over what a
    // child has already drawn.
    UpdateWindow(parent_);
    UpdateWindow(h);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The icon starts at x 20 and its left four columns are opaque, so x 23 is the last magenta
    // column and x 24 the first to show the background.
    struct TCase {
        int x, y;
        COLORREF expected;
    } cases[] = {{20, 20, RGB(255, 0, 255)}, {23, 27, RGB(255, 0, 255)}, {24, 20, face}, {27, 27, face}};
    for (const TCase& c : cases)
        EXPECT_EQ(GetWindowSurfacePixel(parent_, c.x, c.y), c.expected) << c.x << "," << c.y;
    DestroyWindow(h);
    DestroyIcon(icon);
}

}  // namespace
