// A popup window on a real X server: opened below its owner it shows at the computed place in
// its frame colour (read back through a second connection), and a click outside, on the form,
// closes it.

#include "controls/lookandfeel/cxControls.h"
#include "platform/display/Display.h"
#include "platform/display/X11Link.h"
#include "tests/platform/display/FormOnX.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

std::uint32_t RgbOf(TColor c) { return ServerRgb(static_cast<COLORREF>(ColorToRGB(c))); }

using cxPopupOnX = FormOnX;

TEST_F(cxPopupOnX, APopupBelowItsOwnerShowsInItsFrameColourAndClosesOnAClickOutside) {
    TcxPopupWindow popup;
    popup.SetBorderStyle(pbsUltraFlat);
    popup.SetFrameColor(clRed);
    popup.SetColor(clWhite);
    popup.SetOwnerParent(form);
    popup.SetOwnerBounds(Rect(20, 20, 120, 40));
    popup.SetBounds(0, 0, 150, 80);
    RunUntil([] { return true; });
    popup.Popup();
    ASSERT_TRUE(RunUntil([&] { return popup.Visible() && DisplayWindowOf(display.get(), popup.Handle()) != 0; }));
    TRect placed;
    GetWindowRect(popup.Handle(), &placed);
    EXPECT_EQ(placed, Bounds(40 + 20, 40 + 40, 150, 80)) << "below the owner, left edges aligned";
    const unsigned long window = DisplayWindowOf(display.get(), popup.Handle());
    EXPECT_TRUE(RunUntil([&] { return X11Link::WindowPixel(probe, window, 0, 40) == RgbOf(clRed); }));
    EXPECT_EQ(X11Link::WindowPixel(probe, window, 149, 79), RgbOf(clRed));
    EXPECT_EQ(X11Link::WindowPixel(probe, window, 20, 20), RgbOf(clWhite));

    ASSERT_TRUE(X11Link::SendClick(probe, 40 + 300, 40 + 250));
    EXPECT_TRUE(RunUntil([&] { return !popup.Visible(); })) << "a click on the form closes the popup";
}

}  // namespace
