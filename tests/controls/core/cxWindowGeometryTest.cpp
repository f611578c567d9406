/*
 * Checks the window geometry helpers against real windows whose positions are known: a bordered
 * popup with a child inside it, made before each fixture test and destroyed after it. The expected
 * numbers in those tests follow from the two rectangles and the popup's one-pixel border, so
 * changing any of these moves them. Recreation of controls is checked on a real form, and the
 * stripping of hotkey prefixes on plain strings.
 */
#include "controls/core/cxWindowGeometry.h"

#include "platform/ui/Forms.h"
#include "platform/win/Windows.h"

#include "tests/controls/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

class WindowGeometryTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEX wc;
        // Nothing unregisters the class, so later tests find it in place; registering the same
        // name twice would fail.
        if (!GetClassInfoEx(nullptr, className, &wc)) {
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = className;
            RegisterClassEx(&wc);
        }
        // The popup covers (100, 50) to (300, 200). Its border puts the client origin at (101,
        // 51), and so the child's corner at (111, 71) on the screen.
        top = Make(0, WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 50, 200, 150, nullptr);
        child = Make(0, WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top);
    }
    // Destroying the popup destroys its children too, including those a test adds, so tests need
    // no clean-up of their own.
    void TearDown() override { DestroyWindow(top); }

    static HWND Make(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent) {
        return CreateWindowEx(exStyle, className, u"", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }

    static constexpr const Char* className = u"GeometryTestWindow";
    HWND top = nullptr;
    HWND child = nullptr;
};

}  // namespace

TEST_F(WindowGeometryTest, RectanglesOfWindowsAndTheirFailures) {
    const HWND stale = Make(0, WS_POPUP, 0, 0, 5, 5, nullptr);
    DestroyWindow(stale);
    EXPECT_EQ(GetClientRectOrEmpty(stale), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(GetWindowRectOrEmpty(stale), (TRect{0, 0, 0, 0}));
    EXPECT_EQ(GetWindowRectOrEmpty(top), (TRect{100, 50, 300, 200}));
    EXPECT_EQ(GetClientRectOrEmpty(top), (TRect{0, 0, 198, 148}));  // inside a one-pixel border
    EXPECT_EQ(WindowClientOffset(top), (TPoint{1, 1}));
    EXPECT_EQ(WindowClientOffset(child), (TPoint{0, 0}));
    EXPECT_EQ(GetWindowBoundsAtOrigin(top), (TRect{0, 0, 200, 150}));
    EXPECT_EQ(GetWindowBoundsAtOrigin(child), (TRect{0, 0, 50, 40}));
    // 101 + 10 + 1 = 112 and 51 + 20 + 2 = 73.
    EXPECT_EQ(ClientToScreenPoint(child, {1, 2}), (TPoint{112, 73}));
}

TEST_F(WindowGeometryTest, MappingBetweenWindowsInBothModes) {
    struct TCase {
        HWND from, to;
        // True maps between client areas, false between the windows' outer corners. The popup's
        // border makes the difference: (1, 2) in the child becomes (11, 22) in the first mode and
        // (12, 23) in the second.
        bool client;
        TPoint point, expected;
    } cases[] = {
        {child, top, true, {1, 2}, {11, 22}},
        {top, child, true, {11, 22}, {1, 2}},
        // Window coordinates: the child's window lies at (111, 71) on the screen, the top's at (100, 50).
        {child, top, false, {1, 2}, {12, 23}},
        {top, child, false, {12, 23}, {1, 2}},
        {child, nullptr, true, {0, 0}, {111, 71}},
        {top, top, true, {5, 6}, {5, 6}},
        {top, top, false, {5, 6}, {5, 6}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(MapWindowPoint(c.from, c.to, c.point, c.client), c.expected);
        // A 7 by 3 rectangle starting at the point: mapping has to move it without changing its
        // size.
        const TRect r{c.point.X, c.point.Y, c.point.X + 7, c.point.Y + 3};
        const TRect mapped = MapWindowRect(c.from, c.to, r, c.client);
        EXPECT_EQ(mapped.TopLeft(), c.expected);
        EXPECT_EQ(mapped.Width(), 7);
        EXPECT_EQ(mapped.Height(), 3);
    }
}

TEST_F(WindowGeometryTest, TheDeepestVisibleWindowUnderAPoint) {
    // On the screen this covers (116, 76) to (126, 86), so the probe at (117, 77) falls inside.
    const HWND grandChild = Make(0, WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, child);
    const HWND hidden = Make(0, WS_CHILD, 30, 30, 10, 10, child);
    const HWND disabled = Make(0, WS_CHILD | WS_VISIBLE | WS_DISABLED, 150, 100, 30, 30, top);
    (void)hidden;
    EXPECT_EQ(WindowFromScreenPoint({111 + 6, 71 + 6}), grandChild);
    EXPECT_EQ(WindowFromScreenPoint({111 + 32, 71 + 32}), child);  // the hidden child is skipped
    // The system passes over disabled windows; the walk down does not.
    EXPECT_EQ(WindowFromScreenPoint({101 + 152, 51 + 102}), disabled);
    EXPECT_EQ(WindowFromScreenPoint({101 + 100, 51 + 120}), top);
    EXPECT_EQ(WindowFromScreenPoint({5000, 5000}), nullptr);
}

TEST(WindowGeometry, ControlsAndTheirRecreation) {
    TCustomControl loose(nullptr);  // on no parent: no window
    EXPECT_EQ(GetControlWindowRect(&loose), (TRect{0, 0, 0, 0}));
    // Neither mode may create a window for a control that has none.
    RequestControlRecreate(&loose, false);
    RequestControlRecreate(&loose, true);
    EXPECT_FALSE(loose.HandleAllocated());

    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBorderStyle(bsNone);
    form->SetBounds(10, 20, 100, 80);

    const HWND first = form->Handle();
    EXPECT_EQ(GetControlWindowRect(form.get()), (TRect{10, 20, 110, 100}));
    EXPECT_EQ(GetControlWindowBounds(form.get()), (TRect{0, 0, 100, 80}));
    // True only posts the request, so the old window lives on until the loop below dispatches the
    // message. False acts before the call returns.
    RequestControlRecreate(form.get(), true);
    EXPECT_EQ(form->Handle(), first);  // posted: nothing happens before the message is read
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_FALSE(IsWindow(first));
    const HWND second = form->Handle();
    RequestControlRecreate(form.get(), false);
    EXPECT_FALSE(IsWindow(second));
}

TEST(WindowGeometry, HotkeyPrefixes) {
    struct TCase {
        const Char* caption;
        // Decides what a lone ampersand at the end turns into: an underscore when true, nothing
        // when false.
        bool trailing;
        const Char* expected;
    } cases[] = {
        {u"&Open", true, u"Open"},
        {u"Save &as", true, u"Save as"},
        {u"R&&D", true, u"R&D"},
        {u"&&&x", true, u"&x"},
        {u"End&", true, u"End_"},
        {u"End&", false, u"End"},
        {u"&", true, u"_"},
        {u"&", false, u""},
        {u"a&&", false, u"a&"},
        {u"", true, u""},
        {u"plain", false, u"plain"},
    };
    for (const TCase& c : cases) EXPECT_EQ(StripHotkeyPrefixes(c.caption, c.trailing), c.expected) << (int)c.trailing;
}
