// Edit-button faces read back pixel by pixel, the face cache, the spin button's auto-repeat
// on the test clock, and the button descriptions with their actions.

#include "../support/ReferenceImage.h"
#include "grid/EditButtonsEh.h"

#include "platform/ui/Forms.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Faces are drawn into off-screen bitmaps and read back as text masks, which are compared with
// masks built from rectangles worked out by hand. The face tests share one bitmap cache, flushed
// around each of them so that its entry count starts from zero. The control tests send mouse
// messages to a form and move a test clock by hand, so repeats come exactly when a test asks for
// them. The last tests use no window input: they change button descriptions and actions directly
// and watch the notifications and clicks that follow.
constexpr TColor Backdrop = static_cast<TColor>(0x00FF00FF);  // magenta, drawn nowhere by a face

class FaceCanvas {
public:
    // The whole bitmap starts in the backdrop colour, so a pixel that still has it afterwards was
    // not touched by the face. At 32 bits a pixel, GetPixel gives colours back without palette
    // rounding.
    FaceCanvas(Integer w, Integer h) : bitmap_(std::make_unique<TBitmap>()) {
        bitmap_->SetPixelFormat(pf32bit);
        bitmap_->SetSize(w, h);
        bitmap_->Canvas()->Brush()->SetColor(Backdrop);
        bitmap_->Canvas()->FillRect(TRect{0, 0, w, h});
    }
    HDC DC() { return bitmap_->Canvas()->Handle(); }
    COLORREF Pixel(Integer x, Integer y) { return GetPixel(DC(), x, y); }
    TBitmap* Bitmap() { return bitmap_.get(); }
    // The pixels of one colour within a rectangle, as rows of '#' and '.'.
    std::string Mask(const TRect& r, COLORREF color) {
        // Rows and columns count from the corner of r, so the mask is in the rectangle's own
        // coordinates, and Right and Bottom are exclusive. Each row ends in a newline, as in
        // MaskOfRects, which lets the two strings be compared directly.
        std::string s;
        for (Integer y = r.Top; y < r.Bottom; ++y) {
            for (Integer x = r.Left; x < r.Right; ++x) s += Pixel(x, y) == color ? '#' : '.';
            s += '\n';
        }
        return s;
    }

private:
    std::unique_ptr<TBitmap> bitmap_;
};

// Builds the expected mask: a cell is '#' when at least one rectangle covers it, so crossing bars
// merge. Edges are half-open like those of TRect: {1, 0, 2, 1} in a 3 by 1 area gives ".#.". Parts
// of a rectangle outside the area are dropped without notice.
std::string MaskOfRects(Integer w, Integer h, const std::vector<TRect>& rects) {
    std::string s;
    for (Integer y = 0; y < h; ++y) {
        for (Integer x = 0; x < w; ++x) {
            bool on = false;
            for (const TRect& r : rects) on |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            s += on ? '#' : '.';
        }
        s += '\n';
    }
    return s;
}

class EditButtonFaces : public ::testing::Test {
protected:
    // The cache outlives a single test, so faces left by an earlier one would upset the Count
    // checks.
    void SetUp() override { FlushButtonBitmapCache(); }
    void TearDown() override { FlushButtonBitmapCache(); }
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
};

TEST_F(EditButtonFaces, EllipsisDotsAndGapsFollowTheContentWidth) {
    struct Case {
        Integer contentWidth;
        Integer dot, gap;
    };
    // The widths sit on both sides of each step: the dot grows from 1 to 2 pixels at width 8, the
    // gap from 1 to 2 at width 12.
    const Case cases[] = {{7, 1, 1}, {8, 2, 1}, {11, 2, 1}, {12, 2, 2}, {20, 2, 2}};
    for (const Case& c : cases) {
        // A raised face: its content lies 2 pixels inside.
        const Integer w = c.contentWidth + 4, h = 12;
        FaceCanvas canvas(w, h);
        DrawEditButtonFace(canvas.DC(), TRect{0, 0, w, h}, clWindow, bcsEllipsisEh, 0, false, false, true, cbUnchecked);
        const TRect content{2, 2, w - 2, h - 2};
        const Integer cw = content.Width(), ch = content.Height();
        // Position of the middle dot, with both halves rounded down separately. For width 12 and
        // dot 2, x = 6 - 1 = 5 and, with 8 content rows, y = 4 - 1 = 3; the dots then start at
        // columns 1, 5 and 9.
        const Integer x = cw / 2 - c.dot / 2, y = ch / 2 - c.dot / 2;
        std::vector<TRect> dots;
        for (Integer dx : {-(c.gap + c.dot), 0, c.gap + c.dot}) dots.push_back(TRect{x + dx, y, x + dx + c.dot, y + c.dot});
        // Comparing the whole content area also catches text-coloured pixels outside the three
        // dots.
        EXPECT_EQ(canvas.Mask(content, text), MaskOfRects(cw, ch, dots)) << "content width " << c.contentWidth;
    }
}

TEST_F(EditButtonFaces, PlusAndMinusBars) {
    struct Case {
        TDrawButtonControlStyleEh style;
        Integer content;  // square content of a raised face
        bool pressed;
        std::vector<TRect> bars;  // in content coordinates
    };
    // Each bar is centred with the division rounded down. In 13 pixels the minus starts at (13 -
    // 7) / 2 = 3 across and (13 - 2) / 2 = 5 down. The plus shortens to 6, so it runs from 3 to 9,
    // and its upright is the same bar with x and y swapped.
    const Case cases[] = {
        // 13: length 7, thickness 2; a plus evens out the parity downwards from 12 up.
        {bcsMinusEh, 13, false, {{3, 5, 10, 7}}},
        {bcsPlusEh, 13, false, {{3, 5, 9, 7}, {5, 3, 7, 9}}},
        // 6: length 3 grows to 4 for the parity of 6; a plus grows it again to 5.
        {bcsMinusEh, 6, false, {{1, 2, 5, 3}}},
        {bcsPlusEh, 6, false, {{0, 2, 5, 3}, {2, 0, 3, 5}}},
        // Pressed: one pixel right and down.
        {bcsMinusEh, 13, true, {{4, 6, 11, 8}}},
    };
    for (const Case& c : cases) {
        // A raised face spends 2 pixels on each side, so 13 pixels of content need a 17-pixel
        // face.
        const Integer w = c.content + 4;
        FaceCanvas canvas(w, w);
        DrawEditButtonFace(canvas.DC(), TRect{0, 0, w, w}, clWindow, c.style, c.pressed ? 1 : 0, false, false, true,
                           cbUnchecked);
        EXPECT_EQ(canvas.Mask(TRect{2, 2, w - 2, w - 2}, text), MaskOfRects(c.content, c.content, c.bars))
            << "style " << int(c.style) << " content " << c.content << (c.pressed ? " pressed" : "");
    }
}

TEST_F(EditButtonFaces, DisabledMarksAreEmbossed) {
    const Integer w = 17;
    FaceCanvas canvas(w, w);
    // The last bool is the enabled state; the three before the check state are flat, active and
    // enabled.
    DrawEditButtonFace(canvas.DC(), TRect{0, 0, w, w}, clWindow, bcsMinusEh, 0, false, false, false, cbUnchecked);
    // The 13-pixel minus of the table, in shadow, with its highlight one pixel right and down.
    EXPECT_EQ(canvas.Mask(TRect{2, 2, w - 2, w - 2}, GetSysColor(COLOR_BTNSHADOW)), MaskOfRects(13, 13, {{3, 5, 10, 7}}));
    // The highlight copy covers {4, 6, 11, 8} in content coordinates. Its bottom right pixel (10,
    // 7) lies outside the shadow bar, so it must show. Where the two overlap the shadow wins, or
    // the mask above would have holes.
    EXPECT_EQ(canvas.Pixel(2 + 10, 2 + 7), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The normal text colour must be gone altogether, not merely covered in part by the embossing.
    EXPECT_EQ(canvas.Mask(TRect{2, 2, w - 2, w - 2}, text).find('#'), std::string::npos);
}

TEST_F(EditButtonFaces, CheckBoxIsASquareCentredInTheRectangle) {
    FaceCanvas canvas(20, 14);
    DrawEditButtonFace(canvas.DC(), TRect{0, 0, 20, 14}, clWindow, bcsCheckboxEh, 0, false, false, true, cbChecked);
    for (Integer y = 0; y < 14; ++y) {
        for (Integer x = 0; x < 20; ++x) {
            // The side is the smaller dimension, 14, and the rest is split evenly: (20 - 14) / 2 =
            // 3, so the square spans columns 3 to 16. The strips beside it must keep the backdrop.
            const bool inSquare = x >= 3 && x < 17;
            EXPECT_EQ(canvas.Pixel(x, y) != static_cast<COLORREF>(Backdrop), inSquare) << x << "," << y;
        }
    }
    // Checked: the mark is drawn in the square's window-coloured middle.
    EXPECT_NE(canvas.Mask(TRect{5, 2, 15, 12}, GetSysColor(COLOR_WINDOWTEXT)).find('#'), std::string::npos);
}

TEST_F(EditButtonFaces, SpinMiddleRowTakesTheEditorColour) {
    // A COLORREF holds red in its lowest byte, so this is the same colour as the clRed passed to
    // the face.
    const COLORREF red = 0x0000FF;
    struct Case {
        Integer height;
        bool flat;
        std::vector<Integer> redRows;  // rows wholly red between the halves (x from 1 to w-2)
    };
    // Two equal halves leave a middle row only at odd heights: 21 = 10 + 1 + 10 gives row 10,
    // while 20 = 10 + 10 gives none.
    const Case cases[] = {
        {21, false, {10}},
        {20, false, {}},
        // Flat and inactive: one more row on each side, inside the 1-pixel frame.
        {21, true, {9, 10, 11}},
        {20, true, {9, 10}},
    };
    const Integer w = 15;
    for (const Case& c : cases) {
        FaceCanvas canvas(w, c.height);
        DrawEditButtonFace(canvas.DC(), TRect{0, 0, w, c.height}, clRed, bcsUpDownEh, 0, c.flat, false, true, cbUnchecked);
        std::vector<Integer> redRows;
        // The outermost rows are skipped because the flat, inactive frame takes the editor's
        // colour too and would be counted as a middle row.
        for (Integer y = 1; y < c.height - 1; ++y) {
            bool allRed = true;
            for (Integer x = 1; x < w - 1; ++x) allRed &= canvas.Pixel(x, y) == red;
            if (allRed) redRows.push_back(y);
        }
        EXPECT_EQ(redRows, c.redRows) << "height " << c.height << (c.flat ? " flat" : "");
        if (c.flat) {
            // The corner belongs to the frame, which at rest blends into the editor.
            EXPECT_EQ(canvas.Pixel(0, 0), red);
        }
    }
}

TEST_F(EditButtonFaces, OneCachedFacePerKeyUntilAFlush) {
    FaceCanvas canvas(40, 20);
    DrawEditButtonFace(canvas.DC(), TRect{0, 0, 17, 20}, clWindow, bcsDropDownEh, 0, false, false, true, cbUnchecked);
    // Same size and state at another position: the position is no part of the key, so this draw
    // reuses the first face.
    DrawEditButtonFace(canvas.DC(), TRect{20, 0, 37, 20}, clWindow, bcsDropDownEh, 0, false, false, true, cbUnchecked);
    EXPECT_EQ(ButtonsBitmapCache().Count(), 1);
    // Only the pressed state differs, and that alone makes a second entry.
    DrawEditButtonFace(canvas.DC(), TRect{0, 0, 17, 20}, clWindow, bcsDropDownEh, 1, false, false, true, cbUnchecked);
    EXPECT_EQ(ButtonsBitmapCache().Count(), 2);

    TButtonBitmapInfoEh key;
    // With the size set, the key's other defaults already describe one of the two faces drawn
    // above, which is why the count stays at 2 after the lookups.
    key.Size = {17, 20};
    TBitmap* first = ButtonsBitmapCache().GetButtonBitmap(key);
    EXPECT_EQ(ButtonsBitmapCache().GetButtonBitmap(key), first);
    EXPECT_EQ(ButtonsBitmapCache().Count(), 2);
    // The pointer in first is not used beyond this point; after a flush a face has to be asked for
    // again.
    FlushButtonBitmapCache();
    EXPECT_EQ(ButtonsBitmapCache().Count(), 0);
    // The lookup makes the face anew on demand, and that brings the count to 1.
    EXPECT_NE(ButtonsBitmapCache().GetButtonBitmap(key)->Width(), 0);
    EXPECT_EQ(ButtonsBitmapCache().Count(), 1);
}

TEST_F(EditButtonFaces, BadStylesAndSizesGiveBlankFacesNotCrashes) {
    TButtonBitmapInfoEh unknown;
    unknown.Size = {10, 10};
    // The value names no known style. The face must still get its requested size, only without a
    // mark.
    unknown.BitmapType = static_cast<TDrawButtonControlStyleEh>(9);
    TBitmap* blank = ButtonsBitmapCache().GetButtonBitmap(unknown);
    ASSERT_EQ(blank->Width(), 10);
    FaceCanvas canvas(12, 12);
    DrawEditButtonFace(canvas.DC(), TRect{0, 0, 12, 12}, clWindow, static_cast<TDrawButtonControlStyleEh>(9), 0, false,
                       false, true, cbUnchecked);
    // Any single colour will do as blank, so the corner serves as the reference for all other
    // pixels.
    const COLORREF corner = canvas.Pixel(0, 0);
    for (Integer y = 0; y < 12; ++y)
        for (Integer x = 0; x < 12; ++x) ASSERT_EQ(canvas.Pixel(x, y), corner);

    TButtonBitmapInfoEh negative;
    negative.Size = {-5, -1};
    EXPECT_TRUE(ButtonsBitmapCache().GetButtonBitmap(negative)->Empty());
    TButtonBitmapInfoEh zero;
    // The key with a negative size and the untouched key must return the same bitmap, so sizes
    // below zero share one empty entry.
    EXPECT_EQ(ButtonsBitmapCache().GetButtonBitmap(zero), ButtonsBitmapCache().GetButtonBitmap(negative));
    // A rectangle turned inside out draws nothing.
    DrawEditButtonFace(canvas.DC(), TRect{10, 10, 2, 2}, clWindow, bcsUpDownEh, 0, true, false, true, cbUnchecked);
    // Width and height both come out as 2 - 10 = -8, here for the centred square as above for the
    // split button.
    DrawEditButtonFace(canvas.DC(), TRect{10, 10, 2, 2}, clWindow, bcsCheckboxEh, 0, true, false, true, cbChecked);
}

TEST_F(EditButtonFaces, StripMatchesItsReference) {
    // The last face ends at column 234, which leaves the same 2-pixel margin as on the left. The
    // backdrop between the faces is part of the picture.
    FaceCanvas canvas(236, 24);
    struct Face {
        TRect r;
        TDrawButtonControlStyleEh style;
        Integer down;
        bool flat, active;
        TCheckBoxState check;
    };
    // Down is 1 for a pressed button or upper half and 2 for the lower half. The faces do not
    // overlap, so their order does not matter, but moving, adding or resizing one changes the
    // picture and calls for a new reference image.
    const Face faces[] = {
        {{2, 2, 19, 22}, bcsDropDownEh, 0, false, false, cbUnchecked},
        {{21, 2, 38, 22}, bcsDropDownEh, 1, true, true, cbUnchecked},
        {{40, 2, 57, 23}, bcsUpDownEh, 2, false, false, cbUnchecked},  // odd height
        {{59, 2, 76, 22}, bcsUpDownEh, 0, true, false, cbUnchecked},   // even height, flat
        {{78, 2, 95, 22}, bcsEllipsisEh, 0, false, false, cbUnchecked},
        {{97, 2, 114, 22}, bcsEllipsisEh, 0, true, false, cbUnchecked},
        {{116, 2, 133, 22}, bcsPlusEh, 0, false, false, cbUnchecked},
        {{135, 2, 152, 22}, bcsPlusEh, 1, true, true, cbUnchecked},
        {{154, 2, 171, 22}, bcsMinusEh, 0, false, false, cbUnchecked},
        {{173, 2, 190, 22}, bcsMinusEh, 0, true, false, cbUnchecked},
        {{192, 2, 212, 16}, bcsCheckboxEh, 0, false, false, cbChecked},
        {{214, 2, 234, 16}, bcsCheckboxEh, 0, true, false, cbGrayed},
    };
    for (const Face& f : faces)
        DrawEditButtonFace(canvas.DC(), f.r, clWindow, f.style, f.down, f.flat, f.active, true, f.check);
    EXPECT_TRUE(MatchesReference(canvas.Bitmap()->Handle(), "grid/references/edit-buttons.png"));
}

TEST(EditButtonSizes, WidthIsOddAndHeightFollowsFlatness) {
    const Integer width = CalcFlatButtonWidth();
    EXPECT_EQ(width % 2, 1);
    EXPECT_LE(width, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(FlatButtonWidth(), width);
    EXPECT_EQ(CalcEditButtonHeight(13, false), 13);
    EXPECT_EQ(CalcEditButtonHeight(13, true), 20);  // 19.5 to even
    // The flat height is one and a half times the input, with halves rounded to the even number.
    // This case tells that from plain rounding up, which would give 17; the 19.5 above becomes 20
    // either way.
    EXPECT_EQ(CalcEditButtonHeight(11, true), 16);  // 16.5 to even
}

// ---- The control

class SpinButton : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        // From here time stands still at 1000 ms until Tick moves it, so the machine's speed
        // cannot trigger a repeat.
        UseTestClock(1000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 100, 60);
        form->Show();
        // The form owns the button, so freeing the form in TearDown frees the button as well.
        button = new TEditButtonControlEh(form);
        button->SetStyle(ebsUpDownEh);
        button->SetBounds(10, 10, 17, 20);
        button->SetParent(form);
        // Logs one letter per call, T for the upper half and B for the lower. The two bool
        // references are left as they arrive, so the repeat keeps its default.
        button->SetOnDown([this](TObject*, bool top, bool&, bool&) { downs += top ? 'T' : 'B'; });
        button->SetOnClick([this](TObject*) { ++clicks; });
    }
    void TearDown() override {
        // The form goes first, while the window system that holds its window is still in place.
        form->Free();
        FlushButtonBitmapCache();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Takes coordinates relative to the button and adds its offset of 10, since the message goes
    // to the form's window. With a height of 20, y = 3 lies in the upper half and y = 15 in the
    // lower. The key state leaves out the left button on release, as Windows reports it.
    void Mouse(UINT msg, Integer x, Integer y) {
        SendMessage(form->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(10 + x, 10 + y));
    }
    // Moving the clock alone calls no handler; the timer messages now due are delivered by
    // ProcessMessages.
    void Tick(UInt64 ms) {
        AdvanceTestClock(ms);
        Application->ProcessMessages();
    }
    TForm* form = nullptr;
    TEditButtonControlEh* button = nullptr;
    std::string downs;
    int clicks = 0;
};

TEST_F(SpinButton, LowerHalfRepeatsUntilTheMouseSlidesUp) {
    Mouse(WM_LBUTTONDOWN, 8, 15);
    EXPECT_EQ(downs, "B");
    EXPECT_EQ(button->ButtonNum(), 2);
    // The first repeat comes 400 ms after the press: nothing at 399, one more call a millisecond
    // later. After that the timer runs at 100 ms.
    Tick(399);
    EXPECT_EQ(downs, "B");
    Tick(1);
    EXPECT_EQ(downs, "BB");
    EXPECT_EQ(button->RepeatTimer()->Interval(), 100u);
    Tick(100);
    Tick(100);
    EXPECT_EQ(downs, "BBBB");
    Mouse(WM_MOUSEMOVE, 8, 3);  // into the upper half
    EXPECT_EQ(button->State(), bsUp);
    // The button is still held, but off the half it was pressed on the ticks add no calls.
    Tick(100);
    Tick(100);
    EXPECT_EQ(downs, "BBBB");
    Mouse(WM_LBUTTONUP, 8, 3);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->RepeatTimer()->Enabled());
}

TEST_F(SpinButton, ClicksOnlyWhenReleasedOnThePressedHalf) {
    Mouse(WM_LBUTTONDOWN, 8, 3);
    EXPECT_EQ(downs, "T");
    Mouse(WM_LBUTTONUP, 8, 3);
    EXPECT_EQ(clicks, 1);
    // Longer than the 400 ms delay, so a timer left running would have shown up as a second T.
    Tick(1000);
    EXPECT_EQ(downs, "T");  // the release stopped the repeat

    Mouse(WM_LBUTTONDOWN, 8, 15);
    // Column 40 lies beyond the 17-pixel width. The release there must still end the press, but
    // without a click.
    Mouse(WM_MOUSEMOVE, 40, 15);  // off the button
    Mouse(WM_LBUTTONUP, 40, 15);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpinButton, AHandlerCanStopTheRepeat) {
    // Replaces the handler from SetUp. The press logs the first D, the ticks at 400 and 500 ms the
    // next two; the third call finds the length at 3 and turns the repeat off. Left running, the
    // 1000 ms below would bring eight calls.
    button->SetOnDown([this](TObject*, bool, bool& autoRepeat, bool&) {
        downs += 'D';
        autoRepeat = downs.size() < 3;
    });
    Mouse(WM_LBUTTONDOWN, 8, 15);
    for (int i = 0; i < 10; ++i) Tick(100);
    EXPECT_EQ(downs, "DDD");
    Mouse(WM_LBUTTONUP, 8, 15);
}

TEST_F(SpinButton, OtherStylesPressAsOneButtonWithoutRepeat) {
    button->SetStyle(ebsEllipsisEh);
    Mouse(WM_LBUTTONDOWN, 8, 15);
    // The same point counts as the lower half of a spin button; here the press reports top and
    // button number 1.
    EXPECT_EQ(downs, "T");
    EXPECT_EQ(button->ButtonNum(), 1);
    Tick(1000);
    EXPECT_EQ(downs, "T");
    Mouse(WM_LBUTTONUP, 8, 15);
    EXPECT_EQ(clicks, 1);
    // Holds the button down without any mouse input; lifting it must return the number to 0.
    button->SetAlwaysDown(true);
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(button->ButtonNum(), 1);
    button->SetAlwaysDown(false);
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(button->ButtonNum(), 0);
}

// ---- Button descriptions

TEST(EditButtonItems, DefaultsClampingAndChangeNotification) {
    TEditButtonsEh buttons(nullptr, TEditButtonEh::StaticClass());
    std::vector<TObject*> changed;
    buttons.SetOnChanged([&](TObject* item) { changed.push_back(item); });
    TEditButtonEh* b = buttons.Add();
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(b->ShortCut(), 0);
    EXPECT_EQ(b->Style(), ebsDropDownEh);
    // Drops whatever adding the item reported, so the count below covers only the glyph changes.
    changed.clear();
    struct Case {
        Integer set, read;
    };
    // Values are clamped to 1 to 4 and compared with the current one after clamping. Each case
    // starts from the value the last one left, so reordering them can change the number of
    // notifications.
    for (const Case& c : {Case{0, 1}, Case{9, 4}, Case{-3, 1}, Case{3, 3}}) {
        b->SetNumGlyphs(c.set);
        EXPECT_EQ(b->NumGlyphs(), c.read) << c.set;
    }
    // 0 -> 1 changes nothing; 9 -> 4, -3 -> 1 and 3 each notify with the item.
    EXPECT_EQ(changed, (std::vector<TObject*>{b, b, b}));
    b->SetStyle(ebsUpDownEh);
    b->SetStyle(ebsUpDownEh);
    // Three glyph changes and one style change; setting the same style again adds nothing.
    EXPECT_EQ(changed.size(), 4u);

    TVisibleEditButtonEh main(static_cast<TWinControl*>(nullptr));
    EXPECT_TRUE(main.Visible());
    EXPECT_EQ(main.ShortCut(), 32808);
    // Assign copies Visible along with the style and glyph count, so the item's false replaces
    // this class's default of true.
    main.Assign(b);
    EXPECT_EQ(main.Style(), ebsUpDownEh);
    EXPECT_EQ(main.NumGlyphs(), 3);
    EXPECT_FALSE(main.Visible());
}

TEST(EditButtonItems, ActionsFillDefaultsExecuteAndFollowChanges) {
    TAction action(nullptr);
    action.SetHint(u"Buscar");
    action.SetShortCut(0x4000 | 'F');
    action.SetEnabled(false);
    TComponent* executedFor = nullptr;
    action.SetOnExecute([&](TObject* sender) { executedFor = static_cast<TBasicAction*>(sender)->ActionComponent(); });

    TForm edit(nullptr);
    // Declared after the action and the form, the button is destroyed before both of them.
    TEditButtonEh button(&edit);
    button.SetAction(&action);
    EXPECT_EQ(button.Hint(), u"Buscar");
    EXPECT_EQ(button.ShortCut(), 0x4000 | 'F');
    EXPECT_FALSE(button.Enabled());
    EXPECT_FALSE(button.IsHintStored());

    // A disabled action takes the click but does not run.
    bool handled = false;
    button.Click(&button, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(executedFor, nullptr);

    // A button that no longer matches the action stops following it.
    button.SetHint(u"Otro");
    EXPECT_TRUE(button.IsHintStored());
    // Enabled still follows the action although the hint has gone its own way.
    action.SetEnabled(true);
    EXPECT_TRUE(button.Enabled());

    handled = false;
    button.Click(&button, handled);
    EXPECT_TRUE(handled);
    // The action runs on behalf of the button's owner, the form, not of the button itself.
    EXPECT_EQ(executedFor, &edit);

    // An assigned OnClick runs instead of the action.
    executedFor = nullptr;
    bool clicked = false;
    // This handler leaves its bool alone, so handled staying false below shows that the click did
    // not go on to the action.
    button.SetOnClick([&](TObject*, bool&) { clicked = true; });
    handled = false;
    button.Click(&button, handled);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(handled);
    EXPECT_EQ(executedFor, nullptr);

    button.SetAction(nullptr);
    // Clearing the action also takes the button's link off the action's list.
    EXPECT_EQ(action.LinkCount(), 0);
}

}  // namespace
