// The screen image our windows make up: windows laid over the desktop in z-order, a layered
// window blended over what lies under it at its constant alpha and letting its colour key
// through, window regions, and the image as far as one window (what that window's display
// window shows).

#include "WindowsTestSupport.h"

#include "platform/win/ScreenImage.h"
#include "platform/win/SysColors.h"
#include "tests/platform/win/TestColors.h"

#include <cstdlib>

namespace {

constexpr COLORREF lowerColor = RGB(200, 40, 10);
constexpr COLORREF upperColor = RGB(10, 90, 250);

// A channel of a colour mixed at alpha, as a person would work it out: alpha/255 of the one
// and the rest of the other.
double MixedChannel(int upper, int lower, int alpha) { return (upper * alpha + lower * (255.0 - alpha)) / 255.0; }

// Whether a colour is the mix of upper over lower at alpha, within rounding.
::testing::AssertionResult IsMix(COLORREF actual, COLORREF upper, COLORREF lower, int alpha) {
    const int got[] = {GetRValue(actual), GetGValue(actual), GetBValue(actual)};
    const int up[] = {GetRValue(upper), GetGValue(upper), GetBValue(upper)};
    const int low[] = {GetRValue(lower), GetGValue(lower), GetBValue(lower)};
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - MixedChannel(up[i], low[i], alpha)) > 0.5 + 1e-9)
            return ::testing::AssertionFailure() << "channel " << i << " is " << got[i] << ", the mix at " << alpha
                                                 << " is " << MixedChannel(up[i], low[i], alpha);
    return ::testing::AssertionSuccess();
}

class ScreenImageTest : public WindowsTest {
protected:
    // A visible popup window all of one colour.
    HWND Solid(int x, int y, int w, int h, COLORREF color, DWORD exStyle = 0) {
        HWND window = Top(x, y, w, h, WS_POPUP | WS_VISIBLE, exStyle);
        HDC dc = GetDC(window);
        HBRUSH brush = CreateSolidBrush(color);
        TRect all = Rect(0, 0, w, h);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        ValidateRect(window, nullptr);
        return window;
    }
    COLORREF Desktop() { return GetSysColor(COLOR_DESKTOP); }
};

TEST_F(ScreenImageTest, WindowsCoverTheDesktopAndEachOtherInZOrder) {
    Solid(10, 10, 40, 30, lowerColor);
    Solid(30, 20, 40, 30, upperColor);
    EXPECT_EQ(GetScreenPixel(5, 5), Desktop());
    EXPECT_EQ(GetScreenPixel(15, 15), lowerColor);
    EXPECT_EQ(GetScreenPixel(35, 25), upperColor) << "the later window lies above";
    EXPECT_EQ(GetScreenPixel(65, 45), upperColor);
    EXPECT_EQ(GetScreenPixel(75, 45), Desktop());
    EXPECT_EQ(GetScreenPixel(-1, 0), CLR_INVALID);
}

TEST_F(ScreenImageTest, ALayeredWindowIsBlendedOverWhatLiesUnderItAtItsAlpha) {
    HWND lower = Solid(0, 0, 60, 60, lowerColor);
    HWND upper = Solid(20, 20, 60, 60, upperColor, WS_EX_LAYERED);
    // The steps of a fade-in, ending opaque.
    for (int alpha : {0, 1, 64, 128, 200, 254, 255}) {
        SCOPED_TRACE(alpha);
        ASSERT_TRUE(SetLayeredWindowAttributes(upper, 0, static_cast<BYTE>(alpha), LWA_ALPHA));
        EXPECT_TRUE(IsMix(GetScreenPixel(30, 30), upperColor, lowerColor, alpha)) << "over the lower window";
        EXPECT_TRUE(IsMix(GetScreenPixel(70, 70), upperColor, Desktop(), alpha)) << "over the desktop";
        EXPECT_EQ(GetScreenPixel(10, 10), lowerColor) << "beside it nothing changes";
    }
    EXPECT_EQ(GetScreenPixel(30, 30), upperColor) << "at the end of the blend the window is opaque";
    // Without LWA_ALPHA the constant alpha is not used.
    SetLayeredWindowAttributes(upper, 0, 100, 0);
    EXPECT_EQ(GetScreenPixel(30, 30), upperColor);
    // The whole image, as a capture, holds the same pixels.
    SetLayeredWindowAttributes(upper, 0, 128, LWA_ALPHA);
    HBITMAP capture = CaptureScreenArea(Rect(25, 25, 35, 35));
    ASSERT_NE(capture, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, capture);
    EXPECT_EQ(GetPixel(dc, 5, 5), GetScreenPixel(30, 30));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(capture);
    DestroyWindow(lower);
    EXPECT_TRUE(IsMix(GetScreenPixel(30, 30), upperColor, Desktop(), 128)) << "what lies under it now";
}

TEST_F(ScreenImageTest, TheColourKeyLetsWhatLiesUnderThrough) {
    Solid(0, 0, 60, 60, lowerColor);
    HWND upper = Solid(20, 20, 40, 40, upperColor, WS_EX_LAYERED);
    HDC dc = GetDC(upper);
    HBRUSH key = CreateSolidBrush(TestColors::Green);
    TRect hole = Rect(0, 0, 10, 10);
    FillRect(dc, &hole, key);
    DeleteObject(key);
    ReleaseDC(upper, dc);
    struct TCase {
        const char* what;
        DWORD flags;
        BYTE alpha;
        COLORREF inHole, elsewhere;
    };
    const TCase cases[] = {
        {"key only", LWA_COLORKEY, 0, lowerColor, upperColor},
        {"key and alpha", LWA_COLORKEY | LWA_ALPHA, 255, lowerColor, upperColor},
        {"alpha only", LWA_ALPHA, 255, TestColors::Green, upperColor},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetLayeredWindowAttributes(upper, TestColors::Green, c.alpha, c.flags));
        EXPECT_EQ(GetScreenPixel(25, 25), c.inHole);
        EXPECT_EQ(GetScreenPixel(45, 45), c.elsewhere);
    }
    SetLayeredWindowAttributes(upper, TestColors::Green, 64, LWA_COLORKEY | LWA_ALPHA);
    EXPECT_EQ(GetScreenPixel(25, 25), lowerColor) << "the key stays clear at any alpha";
    EXPECT_TRUE(IsMix(GetScreenPixel(45, 45), upperColor, lowerColor, 64));
}

TEST_F(ScreenImageTest, AWindowShowsOnlyInsideItsRegionAndTheImageStopsAtAGivenWindow) {
    HWND lower = Solid(0, 0, 60, 60, lowerColor);
    HWND upper = Solid(20, 20, 40, 40, upperColor);
    SetWindowRgn(upper, CreateRectRgn(0, 0, 20, 40), TRUE);
    EXPECT_EQ(GetScreenPixel(25, 30), upperColor);
    EXPECT_EQ(GetScreenPixel(50, 30), lowerColor) << "outside the region what lies under shows";
    const std::vector<DWORD> asFarAsLower = ComposeScreenArea(Rect(25, 30, 26, 31), lower);
    ASSERT_EQ(asFarAsLower.size(), 1u);
    EXPECT_EQ(asFarAsLower.front(), (DWORD(GetRValue(lowerColor)) << 16) | (DWORD(GetGValue(lowerColor)) << 8) |
                                        GetBValue(lowerColor))
        << "windows above the given one are left out";
    EXPECT_TRUE(ComposeScreenArea(Rect(5, 5, 5, 9)).empty()) << "an empty area has no pixels";
}

}  // namespace
