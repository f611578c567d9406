// A translucent form on a private Xvfb server: its X window shows it blended over the form
// under it at its AlphaBlendValue, follows changes of what lies under it and of its alpha, and
// shows it opaque at the end of a fade.

#include "tests/platform/display/FormOnX.h"

#include "platform/win/SysColors.h"

namespace {

// A colour mixed over another at alpha, rounded to the nearest value, as the server holds it.
std::uint32_t ServerMix(COLORREF AUpper, COLORREF ALower, int AAlpha) {
    std::uint32_t mixed = 0;
    for (int shift : {0, 8, 16}) {
        const double upper = (AUpper >> shift) & 0xFF, lower = (ALower >> shift) & 0xFF;
        const auto channel = static_cast<std::uint32_t>((upper * AAlpha + lower * (255 - AAlpha)) / 255.0 + 0.5);
        mixed |= channel << shift;
    }
    return ServerRgb(mixed);
}

class TranslucentFormOnX : public FormOnX {
protected:
    void SetUp() override {
        FormOnX::SetUp();
        if (!display) return;
        form->SetColor(clRed);
        translucent = new TForm(nullptr);
        translucent->SetBorderStyle(bsNone);
        translucent->SetBounds(400, 100, 120, 80);
        translucent->SetColor(clBlue);
        translucent->SetAlphaBlend(true);
        translucent->SetAlphaBlendValue(128);
        translucent->Show();
    }
    void TearDown() override {
        if (translucent) translucent->Free();
        FormOnX::TearDown();
    }
    // The pixel of the translucent form's X window, once it is the expected one; the message
    // of a failure names what the server shows instead.
    ::testing::AssertionResult Shows(int X, int Y, std::uint32_t AExpected) {
        if (PixelBecomes(translucent->Handle(), X, Y, AExpected)) return ::testing::AssertionSuccess();
        const unsigned long xw = DisplayWindowOf(display.get(), translucent->Handle());
        return ::testing::AssertionFailure() << std::hex << "the server shows " << X11Link::WindowPixel(probe, xw, X, Y)
                                             << " instead of " << AExpected;
    }
    TForm* translucent = nullptr;
};

TEST_F(TranslucentFormOnX, TheServerShowsTheFormBlendedOverTheFormUnderIt) {
    ASSERT_TRUE(Shows(10, 10, ServerMix(RGB(0, 0, 255), RGB(255, 0, 0), 128)));
    // Past the lower form's right edge the desktop lies under it.
    TRect lower;
    GetWindowRect(form->Handle(), &lower);
    ASSERT_LT(lower.Right, 400 + 119);
    ASSERT_GT(lower.Right, 400 + 10);
    const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
    EXPECT_TRUE(Shows(119, 10, ServerMix(RGB(0, 0, 255), desktop, 128)));
    form->SetColor(clLime);
    EXPECT_TRUE(Shows(10, 10, ServerMix(RGB(0, 0, 255), RGB(0, 255, 0), 128)))
        << "what lies under it changed";
    // A fade-in driven step by step, ending opaque.
    for (int alpha : {32, 96, 160, 224, 255}) {
        SCOPED_TRACE(alpha);
        translucent->SetAlphaBlendValue(static_cast<Byte>(alpha));
        EXPECT_TRUE(Shows(10, 10, ServerMix(RGB(0, 0, 255), RGB(0, 255, 0), alpha)));
    }
    EXPECT_EQ(X11Link::WindowPixel(probe, DisplayWindowOf(display.get(), translucent->Handle()), 10, 10), 0x0000FFu);
}

}  // namespace
