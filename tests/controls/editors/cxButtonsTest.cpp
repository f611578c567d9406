// The library's button on a headless form, input injected on the test clock: the layout of
// glyph and caption as exact rectangles, the glyph strip and its images in the shared glyph
// lists, colours by state, speed-button groups, drop-down kinds, Enter, Escape, Space and
// accelerators on a modal dialog, refused settings, and the faces as pixels.

#include "controls/editors/cxButtons.h"
#include "controls/core/cxImageList.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Gdi.h"
#include "platform/win/DrawText.h"
#include "platform/win/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A caption 20 pixels wide and 13 high in the tests' font, as in the layout example.
const char16_t* const exampleCaption = u"Yes";
// The exact rectangles below hold for this font, in which the example caption measures 20 x 13;
// TheExampleCaptionHasTheExampleSize fails first if that changes.
const char16_t* const exampleFont = u"DejaVu Sans";

// A 24-bit strip of square sections, each filled with its colour over a fuchsia corner (the
// transparent colour is the bottom-left pixel).
std::unique_ptr<TBitmap> Strip(Integer ASize, std::vector<TColor> AColors) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    // Sections lie side by side and are as wide as the strip is high: two colours of size 16 give
    // 32 x 16, from which a button reads two glyphs.
    bitmap->SetSize(ASize * static_cast<Integer>(AColors.size()), ASize);
    for (std::size_t i = 0; i < AColors.size(); ++i) {
        Integer left = static_cast<Integer>(i) * ASize;
        bitmap->Canvas()->Brush()->SetColor(AColors[i]);
        bitmap->Canvas()->FillRect(TRect{left, 0, left + ASize, ASize});
        // Set after the fill, which would otherwise paint over the corner.
        bitmap->Canvas()->SetPixels(left, ASize - 1, clFuchsia);
    }
    return bitmap;
}

// A 32-bit glyph with alpha: an opaque blue disc on a transparent square.
std::unique_ptr<TBitmap> AlphaGlyph(Integer ASize) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(ASize, ASize);
    for (Integer y = 0; y < ASize; ++y) {
        auto* row = static_cast<DWORD*>(bitmap->ScanLine(y));
        for (Integer x = 0; x < ASize; ++x) {
            // Distances are taken in half pixels from the centre of the square, so an even size
            // has no middle pixel to favour. With size 24, x = 0 gives -23 and x = 11 gives -1.
            Integer dx = 2 * x + 1 - ASize, dy = 2 * y + 1 - ASize;
            // The radius is doubled as well: for size 24 it is 22 half pixels, so the disc stays
            // one pixel away from the edges.
            bool inside = dx * dx + dy * dy <= (ASize - 2) * (ASize - 2);
            // The top byte is the alpha: 0xFF is opaque, and a pixel that is zero throughout is
            // fully transparent.
            row[x] = inside ? 0xFF2040C0u : 0u;
        }
    }
    return bitmap;
}

// A recording menu that takes the mouse while it is open, as a tracked menu does: the release
// that follows the press on the arrow belongs to the menu.
class TCapturingPopupMenu : public TRecordingPopupMenu {
    QV_CLASS(TCapturingPopupMenu, TRecordingPopupMenu)
    explicit TCapturingPopupMenu(TComponent* AOwner) : TRecordingPopupMenu(AOwner) {}
    void Popup(Integer X, Integer Y) override {
        TRecordingPopupMenu::Popup(X, Y);
        // The button loses the capture it took on the press, as it would to a tracked menu. The
        // popup has been recorded by then.
        ReleaseCapture();
    }
};

// Adds no behaviour; it makes two members of the button callable from a test.
class TFadingButton : public TcxButton {
    QV_CLASS(TFadingButton, TcxButton)
    explicit TFadingButton(TComponent* AOwner) : TcxButton(AOwner) {}
    using TcxButton::CanFadeButton;
    using TcxButton::GetButtonFadingImages;
};

// A control beside a button group whose handler of the group's "a button went down" notice
// refuses once after being armed.
class TRefusingNeighbour : public TWinControl {
    QV_CLASS(TRefusingNeighbour, TWinControl)
    explicit TRefusingNeighbour(TComponent* AOwner) : TWinControl(AOwner) {}
    bool armed = false;
    int notices = 0;

protected:
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CM_BUTTONPRESSED) {
            // Counted before the refusal, so a notice that ends in an exception is included.
            ++notices;
            if (armed) {
                // Disarmed before throwing, so one arming gives one refusal and later notices pass
                // normally.
                armed = false;
                throw Exception(u"refused by the application");
            }
        }
        inherited::Dispatch(Message);
    }
};

// Gives the button tests a form, a log of clicks in order, and a way to read a button's layout
// after it has really been painted.
class cxButtonsTest : public TControlsFormTest {
protected:
    // The log entry takes the caption at the time of the click, accelerator mark included, so a
    // button "&Aceptar" logs "click &Aceptar".
    TcxButton* NewButton(TRect ABounds, const String& ACaption = exampleCaption) {
        auto* button = Child<TcxButton>(form, ABounds);
        button->Font()->SetName(exampleFont);
        button->SetCaption(ACaption);
        button->SetOnClick([this, button](TObject*) { events.push_back("click " + std::string(StringToUtf8(button->Caption()))); });
        return button;
    }
    // The view info of the button's last paint.
    TcxButtonViewInfo* Painted(TcxButton* AButton) {
        // Settings can be changed before the first call, as the form is shown here if it is not
        // yet visible. The view info belongs to the button, so read it before the button is freed.
        if (!form->Visible()) ShowForm();
        AButton->Repaint();
        Pump();
        return AButton->ViewInfo();
    }
    std::vector<std::string> TakeEvents() {
        // Swapping hands over the log and leaves it empty, so the next check sees later events
        // alone.
        std::vector<std::string> result;
        result.swap(events);
        return result;
    }
    std::vector<std::string> events;
};

TEST_F(cxButtonsTest, TheExampleCaptionHasTheExampleSize) {
    TFont font;
    font.SetName(exampleFont);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TRect r{0, 0, 200, 0};
    // DT_CALCRECT draws nothing and shrinks the rectangle to the text; -1 means that the string
    // ends at its null character.
    DrawText(dc, exampleCaption, -1, &r, DT_CALCRECT);
    // The old font is put back before the DC is deleted, so the DC does not still hold the font
    // when that is destroyed.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 13);
}

TEST_F(cxButtonsTest, GlyphAndCaptionArePlacedByLayoutMarginAndSpacing) {
    auto glyph = Strip(16, {clRed});
    struct Case {
        const char* name;
        Integer width, height;
        TButtonLayout layout;
        // A value of -1 asks for centring. With a margin of 5 the free space goes between the
        // parts: the glyph ends at 23, the inner area at 98, and (75 - 20) / 2 = 27 puts the
        // caption at 50. With both at -1 the inner 96 pixels less 36 of content leave three gaps
        // of 20.
        Integer margin, spacing;
        bool glyph;
        TcxButtonPaintStyle style;
        TcxButtonKind kind;
        // In the example, glyph, spacing and caption take 16 + 4 + 20 = 40 of 100 pixels, which
        // leaves 30 on the left; vertically (30 - 16) / 2 = 7. A fixed margin counts from 2 pixels
        // inside the face, so margin 5 gives 7.
        TPoint glyphPos;
        // In the example the caption starts at 30 + 16 + 4 = 50 and ends at 70, and (30 - 13) / 2
        // = 8 is its top. The split case centres the same 40 pixels in a face 87 wide, so the
        // glyph starts at 23 and the caption at 43.
        TRect caption;
    } cases[] = {
        {"example", 100, 30, blGlyphLeft, -1, 4, true, bpsDefault, cxbkStandard, {30, 7}, {50, 8, 70, 21}},
        {"right", 100, 30, blGlyphRight, -1, 4, true, bpsDefault, cxbkStandard, {54, 7}, {30, 8, 50, 21}},
        {"top", 100, 60, blGlyphTop, -1, 4, true, bpsDefault, cxbkStandard, {42, 13}, {40, 33, 60, 46}},
        {"bottom", 100, 60, blGlyphBottom, -1, 4, true, bpsDefault, cxbkStandard, {42, 31}, {40, 14, 60, 27}},
        {"margin 5, spacing centred", 100, 30, blGlyphLeft, 5, -1, true, bpsDefault, cxbkStandard, {7, 7},
         {50, 8, 70, 21}},
        {"margin and spacing centred", 100, 30, blGlyphLeft, -1, -1, true, bpsDefault, cxbkStandard, {22, 7},
         {58, 8, 78, 21}},
        // Without a glyph the text area is 1 + 2 wider and the caption lands in the middle.
        {"no glyph", 100, 30, blGlyphLeft, -1, 4, false, bpsDefault, cxbkStandard, {38, 15}, {39, 8, 59, 21}},
        {"caption only", 100, 30, blGlyphLeft, -1, 4, true, bpsCaption, cxbkStandard, {38, 15}, {39, 8, 59, 21}},
        {"glyph only", 100, 30, blGlyphLeft, -1, 4, true, bpsGlyph, cxbkStandard, {42, 7}, {58, 14, 58, 14}},
        // The split button's main face ends 2 pixels into its 15-pixel arrow part.
        {"split", 100, 30, blGlyphLeft, -1, 4, true, bpsDefault, cxbkDropDownButton, {23, 7}, {43, 8, 63, 21}},
        // The office drop-down keeps 17 pixels for its arrow and a margin of 7.
        {"office", 100, 30, blGlyphLeft, -1, 4, true, bpsDefault, cxbkOfficeDropDown, {9, 7}, {29, 8, 49, 21}},
    };
    for (const Case& c : cases) {
        // A new button for each case, so no setting carries over from the one before.
        TcxButton* button = NewButton(Bounds(10, 10, c.width, c.height));
        if (c.glyph) button->SetGlyph(glyph.get());
        button->SetKind(c.kind);
        button->SetLayout(c.layout);
        button->SetMargin(c.margin);
        button->SetSpacing(c.spacing);
        button->SetPaintStyle(c.style);
        TcxButtonViewInfo* info = Painted(button);
        // A pressed face may shift its content, so the rectangles in the table hold for an
        // unpressed one.
        EXPECT_NE(info->State(), cxbsPressed) << c.name;
        EXPECT_EQ(info->GlyphPos(), c.glyphPos) << c.name;
        EXPECT_EQ(info->CaptionRect(), c.caption) << c.name;
        EXPECT_EQ(info->IsTextVisible(), c.style != bpsGlyph) << c.name;
        EXPECT_EQ(info->IsGlyphVisible(), c.glyph && c.style != bpsCaption) << c.name;
        // Freed inside the loop because the next case puts its button in the same place.
        button->Free();
    }
}

TEST_F(cxButtonsTest, TheFacesOfASplitButtonOverlapAndTheArrowTakesTheLastFifteenPixels) {
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30));
    button->SetKind(cxbkDropDownButton);
    TcxButtonViewInfo* info = Painted(button);
    // The arrow part starts at 100 - 15 = 85 while the main face runs to 87, so the two share 2
    // pixels and no gap shows between them.
    EXPECT_EQ(info->ButtonRect(), (TRect{0, 0, 87, 30}));
    EXPECT_EQ(info->DropDownButtonRect(), (TRect{85, 0, 100, 30}));
    EXPECT_EQ(info->DropDownArrowRect(), (TRect{85, 0, 100, 30}));
    button->SetKind(cxbkOfficeDropDown);
    info = Painted(button);
    EXPECT_EQ(info->ButtonRect(), (TRect{0, 0, 100, 30}));
    // The office arrow is also 15 wide but ends 2 pixels before the edge, at 98; the face is
    // undivided and covers the whole button.
    EXPECT_EQ(info->DropDownArrowRect(), (TRect{83, 0, 98, 30}));
}

TEST_F(cxButtonsTest, ACommandLinkPutsItsCaptionBesideTheGlyphAndItsNoteBelow) {
    struct Case {
        Integer margin, spacing;
        TPoint glyphPos;
        // In the first case the caption starts at 7 + 20 + 4 = 31 and ends at 200 - 7 = 193; the
        // note starts 2 below the caption, at 25, and ends at 60 - 10 = 50. A margin of 3 replaces
        // the 7 on both sides, and a spacing of -1 counts as 0, giving 7 + 20 = 27.
        TRect caption, description;
    } cases[] = {
        // The painter's margins (7, 10, 7, 10) and its 20-pixel glyph.
        {-1, 4, {7, 10}, {31, 10, 193, 23}, {31, 25, 193, 50}},
        {3, 4, {3, 10}, {27, 10, 197, 23}, {27, 25, 197, 50}},
        {-1, -1, {7, 10}, {27, 10, 193, 23}, {27, 25, 193, 50}},
    };
    for (const Case& c : cases) {
        TcxButton* button = NewButton(Bounds(10, 10, 200, 60));
        button->SetKind(cxbkCommandLink);
        button->SetDescription(u"Note");
        button->SetMargin(c.margin);
        button->SetSpacing(c.spacing);
        TcxButtonViewInfo* info = Painted(button);
        EXPECT_EQ(info->GlyphPos(), c.glyphPos) << c.margin << " " << c.spacing;
        EXPECT_EQ(info->CaptionRect(), c.caption) << c.margin << " " << c.spacing;
        EXPECT_EQ(info->DescriptionRect(), c.description) << c.margin << " " << c.spacing;
        EXPECT_EQ(info->DescriptionFont()->Size(), 6) << "three quarters of the caption's size";
        EXPECT_TRUE(button->CanBeFocused()) << "whatever the speed-button options say";
        button->Free();
    }
}

TEST_F(cxButtonsTest, ACommandLinkIsHotWhileThePointerIsOverIt) {
    TcxButton* button = NewButton(Bounds(10, 10, 150, 40));
    button->SetKind(cxbkCommandLink);
    ShowForm();
    // The pointer is moved after the form is shown, since an invisible button gets no mouse
    // messages.
    MoveTo(button, {20, 20});
    EXPECT_TRUE(button->InternalState().Contains(bisHot));
    EXPECT_EQ(Painted(button)->State(), cxbsHot);
    MoveTo(form, {300, 250});
    // Time on the test clock passes before the check, so a leave that is noticed by a timer counts
    // as well.
    Tick(500);
    EXPECT_FALSE(button->InternalState().Contains(bisHot));
    EXPECT_NE(Painted(button)->State(), cxbsHot);
    // A disabled button is never hot.
    MoveTo(button, {20, 20});
    // The pointer stays where it is, so the hot state has to go with the change of Enabled and not
    // with a later mouse move.
    button->SetEnabled(false);
    EXPECT_FALSE(button->InternalState().Contains(bisHot));
}

TEST_F(cxButtonsTest, TwoQuickPressesAreTwoClicks) {
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30));
    ShowForm();
    // The clock is not advanced between the presses, so the second one can arrive as a double
    // click; it still has to count as a click of its own.
    for (Integer i = 0; i < 2; ++i) {
        Press(button, {20, 10});
        Release(button, {20, 10});
    }
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"click Yes", "click Yes"}));
    EXPECT_FALSE(button->InternalState().Contains(bisPressed));
}

TEST_F(cxButtonsTest, AnOfficeDropDownCentresCaptionAndNoteUnderTheGlyphWithTheArrowBeside) {
    auto glyph = Strip(16, {clRed});
    TcxButton* button = NewButton(Bounds(10, 10, 120, 80));
    button->SetKind(cxbkOfficeDropDown);
    button->SetGlyph(glyph.get());
    button->SetLayout(blGlyphTop);
    button->SetDescription(u"No");
    TcxButtonViewInfo* info = Painted(button);
    // The note is measured in the description font; everything else follows from the sizes:
    // text area (20 + 2 * 17) x (13 + 13 + 2), margin (76 - 48) / 2 = 14.
    TRect note{0, 0, 200, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info->DescriptionFont()->Handle());
    // Measured with word breaking, as the button draws the note; the rectangle is wide enough to
    // keep it on one line.
    DrawText(dc, u"No", -1, &note, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The expected positions assume that the caption is the wider text; a wider note would widen
    // the text area.
    ASSERT_LT(note.Width(), 20);
    ASSERT_EQ(note.Height(), 13);
    // The glyph is centred at (120 - 16) / 2 = 52, and its top is the 2-pixel border plus the
    // margin of 14. The caption follows at 16 + 16 + 4 = 36.
    EXPECT_EQ(info->GlyphPos(), (TPoint{52, 16}));
    EXPECT_EQ(info->CaptionRect(), (TRect{50, 36, 70, 49}));
    const Integer noteLeft = (120 - note.Width()) / 2;
    EXPECT_EQ(info->DescriptionRect(), (TRect{noteLeft, 51, noteLeft + note.Width(), 64}));
    // The 15-pixel arrow starts where the caption ends, at 70, and is centred on the text block
    // from 36 to 64: 36 + (28 - 15) / 2 = 42, rounded down.
    EXPECT_EQ(info->DropDownArrowRect(), (TRect{70, 42, 85, 57}));
    EXPECT_EQ(info->GetDescriptionDrawTextFlags(), static_cast<UINT>(DT_CENTER | DT_WORDBREAK));
}

TEST_F(cxButtonsTest, APressedButtonShiftsItsContentByThePaintersTextShift) {
    auto glyph = Strip(16, {clRed});
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30));
    // This look has a text shift of 1, which the expected positions rely on.
    button->LookAndFeel()->SetKind(lfFlat);
    button->SetGlyph(glyph.get());
    // A grouped button that is down is drawn pressed.
    button->SetGroupIndex(1);
    // Set after the group index, because Down has no effect on a button without a group.
    button->SetDown(true);
    TcxButtonViewInfo* info = Painted(button);
    ASSERT_EQ(info->State(), cxbsPressed);
    EXPECT_EQ(button->GetPainter()->ButtonTextShift(), 1);
    // The layout example's (30, 7) moved by 1 in both directions; the caption below moves the same
    // way.
    EXPECT_EQ(info->GlyphPos(), (TPoint{31, 8}));
    EXPECT_EQ(info->CaptionRect(), (TRect{51, 9, 71, 22}));
}

TEST_F(cxButtonsTest, TheStripDecidesHowManyGlyphsItHolds) {
    TcxButton* button = NewButton(Bounds(10, 10, 75, 25));
    struct Case {
        Integer width, height, numGlyphs;
    } cases[] = {{64, 16, 4}, {80, 16, 1}, {40, 16, 1}, {32, 16, 2}, {16, 16, 1}, {48, 16, 3}, {0, 0, 1}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.SetSize(c.width, c.height);
        button->SetGlyph(&bitmap);
        EXPECT_EQ(button->NumGlyphs(), c.numGlyphs) << c.width << "x" << c.height;
    }
    // Out of range numbers are kept to 1..4.
    button->SetNumGlyphs(9);
    // Too large a number ends at 4 and a negative one at 1; neither leaves the old value in place.
    EXPECT_EQ(button->NumGlyphs(), 4);
    button->SetNumGlyphs(-2);
    EXPECT_EQ(button->NumGlyphs(), 1);
}

TEST_F(cxButtonsTest, APressedButtonShowsTheFirstSectionOfTwoAndTheThirdOfThree) {
    struct Case {
        std::vector<TColor> strip;
        TColor pressed;
    } cases[] = {{{clRed, clLime}, clRed}, {{clRed, clLime, clBlue}, clBlue}, {{clRed, clLime, clBlue, clYellow}, clBlue}};
    for (const Case& c : cases) {
        TcxButton* button = NewButton(Bounds(10, 10, 75, 25));
        auto strip = Strip(16, c.strip);
        button->SetGlyph(strip.get());
        ASSERT_EQ(button->NumGlyphs(), static_cast<Integer>(c.strip.size()));
        TBitmap target;
        target.SetPixelFormat(pf32bit);
        target.SetSize(16, 16);
        // The glyph is drawn on a bitmap of the test's own, so no button face or window takes part
        // in the colours.
        TcxCanvas canvas(target.Canvas());
        button->ButtonGlyph()->DrawButtonGlyph(&canvas, {0, 0}, cxbsPressed);
        // (8, 8) lies in the middle of the section, away from the transparent corner pixel.
        EXPECT_EQ(target.Canvas()->Pixels(8, 8), c.pressed) << c.strip.size() << " sections";
        button->ButtonGlyph()->DrawButtonGlyph(&canvas, {0, 0}, cxbsNormal);
        EXPECT_EQ(target.Canvas()->Pixels(8, 8), clRed);
        button->Free();
    }
}

TEST_F(cxButtonsTest, SharedGlyphListsGoWithTheLastButton) {
    auto glyph = AlphaGlyph(24);
    std::vector<TcxButton*> buttons;
    for (Integer i = 0; i < 3; ++i) {
        TcxButton* button = NewButton(Bounds(10, 10 + 30 * i, 100, 28), u"B" + IntToStr(i));
        button->SetGlyph(glyph.get());
        buttons.push_back(button);
    }
    ShowForm();
    for (TcxButton* button : buttons) Painted(button);
    ASSERT_NE(cxGlyphCache(), nullptr);
    EXPECT_EQ(cxGlyphCache()->ListCount(), 1) << "one list for one image size";
    // Kept as a bare pointer for the checks below; it stays valid while at least one of the
    // buttons uses the list.
    TcxGlyphList* list = buttons[0]->ButtonGlyph()->GlyphList();
    EXPECT_EQ(list, buttons[2]->ButtonGlyph()->GlyphList());
    // The three buttons were given the same bitmap, yet each one holds a slot of its own.
    EXPECT_EQ(list->UsedCount(), 3);
    // A disabled button adds its disabled image to the same list.
    buttons[1]->SetEnabled(false);
    Painted(buttons[1]);
    EXPECT_EQ(list->UsedCount(), 4);
    // A changed glyph frees only that button's slots; the freed slot is taken again.
    auto other = AlphaGlyph(24);
    buttons[0]->SetGlyph(other.get());
    // The button's old image leaves at once (4 - 1 = 3), while the new one takes its slot with the
    // next paint.
    EXPECT_EQ(list->UsedCount(), 3);
    Painted(buttons[0]);
    EXPECT_EQ(list->UsedCount(), 4);
    EXPECT_EQ(list->Count(), 4) << "no new image while a slot is free";
    buttons[0]->Free();
    buttons[1]->Free();
    ASSERT_NE(cxGlyphCache(), nullptr);
    // The first button gives back one slot and the second two, its normal and its disabled image:
    // 4 - 3 = 1.
    EXPECT_EQ(list->UsedCount(), 1);
    buttons[2]->Free();
    // The cache goes with its last user, so list must not be touched from here on.
    EXPECT_EQ(cxGlyphCache(), nullptr);
}

TEST_F(cxButtonsTest, ColoursFallBackToNormalAndNoneUnassigns) {
    TcxButton* button = NewButton(Bounds(10, 10, 75, 25));
    TcxButtonColors* colors = button->Colors();
    // With nothing else assigned, the normal colour answers for the hot, pressed and default
    // states too.
    colors->SetNormal(clYellow);
    EXPECT_EQ(colors->GetColorByState(cxbsHot), clYellow);
    EXPECT_EQ(colors->GetColorByState(cxbsPressed), clYellow);
    EXPECT_EQ(colors->GetColorByState(cxbsNormal), clYellow);
    EXPECT_EQ(colors->GetColorByState(cxbsDefault), clYellow);
    colors->SetDefault(clAqua);
    EXPECT_EQ(colors->GetColorByState(cxbsDefault), clAqua);
    colors->SetPressed(clRed);
    EXPECT_TRUE(colors->AssignedColors().Contains(cxbcPressed));
    EXPECT_EQ(colors->GetColorByState(cxbsPressed), clRed);
    // clNone takes the assignment away and is not stored as a colour: Pressed() then reads
    // clDefault and the state falls back to yellow.
    colors->SetPressed(clNone);
    EXPECT_FALSE(colors->AssignedColors().Contains(cxbcPressed));
    EXPECT_EQ(colors->Pressed(), clDefault);
    EXPECT_EQ(colors->GetColorByState(cxbsPressed), clYellow);
    // An unassigned normal colour is the default one.
    colors->SetNormal(clDefault);
    // The fallback also works the other way: with the normal colour gone, the aqua set for the
    // default state is used.
    EXPECT_EQ(colors->GetColorByState(cxbsNormal), clAqua);
    EXPECT_TRUE(colors->IsStored());
    // Text colours follow the same rule.
    colors->SetNormalText(clMaroon);
    EXPECT_EQ(colors->GetTextColorByState(cxbsHot), clMaroon);
    // The black passed in gives way to the assigned text colour.
    EXPECT_EQ(button->ViewInfo()->Painter()->GetTextColor(cxbsHot, clBlack), clMaroon);
}

TEST_F(cxButtonsTest, TheLastPressedButtonOfAGroupStaysDown) {
    TcxButton* first = NewButton(Bounds(10, 10, 75, 25), u"First");
    TcxButton* second = NewButton(Bounds(10, 40, 75, 25), u"Second");
    // Buttons act on each other when they share a parent and a group index other than 0.
    for (TcxButton* b : {first, second}) b->SetGroupIndex(3);
    ShowForm();
    Press(first, {10, 10});
    Release(first, {10, 10});
    EXPECT_TRUE(first->Down());
    Press(second, {10, 10});
    Release(second, {10, 10});
    EXPECT_FALSE(first->Down());
    EXPECT_TRUE(second->Down());
    Press(second, {10, 10});
    Release(second, {10, 10});
    // The button stays down, but the press still counts as a click, which is why Second appears
    // twice in the log.
    EXPECT_TRUE(second->Down()) << "without AllowAllUp the pressed one cannot be raised";
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"click First", "click Second", "click Second"}));
    // A button leaving the group comes up; Down means nothing without a group.
    second->SetGroupIndex(0);
    EXPECT_FALSE(second->Down());
    second->SetDown(true);
    EXPECT_FALSE(second->Down());
    // With AllowAllUp the down one comes up again.
    first->SetAllowAllUp(true);
    // The first button is still in group 3 and alone there, so these calls meet no other button.
    first->SetDown(true);
    first->SetDown(false);
    EXPECT_FALSE(first->Down());
}

// Copied speed options tell the group once, as the copy ends; a neighbour refusing that
// notice reaches the caller and the options are unlocked, so the next press tells the group.
TEST_F(cxButtonsTest, ANeighbourRaisingAsCopiedSpeedOptionsTellTheGroupReachesTheCaller) {
    // It shares the form with the buttons, so the group's notice is sent to it as well.
    auto* neighbour = Child<TRefusingNeighbour>(form, Bounds(100, 10, 20, 20));
    TcxButton* source = NewButton(Bounds(10, 10, 75, 25), u"Source");
    TcxButton* target = NewButton(Bounds(10, 40, 75, 25), u"Target");
    source->SetGroupIndex(2);
    source->SetAllowAllUp(true);
    source->SetDown(true);
    // Armed after the source is set up, because setting the source down sends notices too and
    // would use up the refusal.
    neighbour->armed = true;
    neighbour->notices = 0;
    EXPECT_THROW(target->SpeedButtonOptions()->Assign(source->SpeedButtonOptions()), Exception);
    EXPECT_EQ(neighbour->notices, 1);
    EXPECT_FALSE(target->SpeedButtonOptions()->Locked());
    // The values had been copied before the notice went out, so the exception does not undo them.
    EXPECT_TRUE(target->Down());
    target->SetDown(false);
    target->SetDown(true);
    // Raising and pressing the target again adds a single notice. Options left locked would have
    // kept it back and the count at 1.
    EXPECT_EQ(neighbour->notices, 2);
}

TEST_F(cxButtonsTest, ANonFocusableButtonTogglesAndNeverTakesTheFocus) {
    // A second button, despite the variable's name; it holds the focus that the speed button must
    // not take.
    TcxButton* edit = NewButton(Bounds(10, 70, 75, 25), u"Other");
    TcxButton* speed = NewButton(Bounds(10, 10, 75, 25), u"Speed");
    speed->SetCanBeFocused(false);
    speed->SetGroupIndex(1);
    speed->SetAllowAllUp(true);
    ShowForm();
    edit->SetFocus();
    Pump();
    MoveTo(speed, {5, 5});
    Press(speed, {5, 5});
    EXPECT_TRUE(speed->InternalState().Contains(bisPressed));
    Release(speed, {5, 5});
    // AllowAllUp makes one click put the button down and the next raise it, even though it is
    // alone in its group.
    EXPECT_TRUE(speed->Down());
    EXPECT_TRUE(edit->Focused());
    EXPECT_FALSE(speed->CanFocus());
    Press(speed, {5, 5});
    Release(speed, {5, 5});
    EXPECT_FALSE(speed->Down());
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"click Speed", "click Speed"}));
}

TEST_F(cxButtonsTest, APressDraggedOffANonFocusableButtonEndsWithoutAClick) {
    TcxButton* speed = NewButton(Bounds(10, 10, 75, 25), u"Speed");
    speed->SetCanBeFocused(false);
    speed->SetGroupIndex(1);
    speed->SetAllowAllUp(true);
    ShowForm();
    MoveTo(speed, {5, 5});
    Press(speed, {5, 5});
    // The rest of the test takes the mouse away from this button, so it must really hold the
    // capture first.
    ASSERT_EQ(GetCapture(), speed->Handle());
    EXPECT_EQ(Painted(speed)->State(), cxbsPressed) << "hot and pressed";
    MoveTo(form, {300, 250});
    EXPECT_FALSE(speed->InternalState().Contains(bisHot));
    // Another window takes the mouse while the pointer is elsewhere: the press is forgotten.
    ReleaseCapture();
    Pump();
    EXPECT_FALSE(speed->InternalState().Contains(bisPressed));
    // The button is let go outside, after the capture is gone; the press was forgotten with the
    // capture, so this must neither click nor toggle.
    InjectMouseButton(VK_LBUTTON, false, speed->ClientToScreen(TPoint{300, 250}));
    Pump();
    EXPECT_FALSE(speed->Down());
    EXPECT_TRUE(TakeEvents().empty());
}

// A press that starts a drag of the framework (OnMouseDown calling BeginDrag) belongs to the
// drag: once it ends, over the button or elsewhere, the button is neither pressed nor clicked.
TEST_F(cxButtonsTest, APressThatStartsADragLeavesTheButtonUnpressed) {
    struct TCase {
        const char* what;
        bool canBeFocused;
        // Passed on to BeginDrag: true starts the drag at the press, false lets it wait until the
        // pointer has moved far enough.
        bool immediate;
    };
    const TCase cases[] = {
        {"speed button, drag at once", false, true},
        {"speed button, drag past the threshold", false, false},
        {"focusable button, drag at once", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TcxButton* button = NewButton(Bounds(10, 10, 75, 25), u"Drag");
        button->SetCanBeFocused(c.canBeFocused);
        if (!c.canBeFocused) {
            // In a group that allows all up, a press wrongly taken for a click would leave the
            // button down, which is checked below.
            button->SetGroupIndex(1);
            button->SetAllowAllUp(true);
        }
        button->SetOnMouseDown([button, &c](TObject*, TMouseButton, TShiftState, Integer, Integer) {
            button->BeginDrag(c.immediate);
        });
        ShowForm();
        MoveTo(button, {5, 5});
        Press(button, {5, 5});
        EXPECT_TRUE(button->Dragging());
        EXPECT_FALSE(button->InternalState().Contains(bisPressed)) << "the press went to the drag";
        // The pointer moves 35 pixels, so the waiting drag has begun too, and it is still over the
        // button when released.
        MoveTo(button, {40, 12});
        Release(button, {40, 12});
        EXPECT_FALSE(button->Dragging());
        MoveTo(button, {20, 12});
        EXPECT_FALSE(button->InternalState().Contains(bisPressed));
        EXPECT_NE(Painted(button)->State(), cxbsPressed) << "the pointer over it only makes it hot";
        EXPECT_FALSE(button->Down());
        const std::vector<std::string> clicks = TakeEvents();
        if (!c.canBeFocused) EXPECT_TRUE(clicks.empty()) << "no click";
        // Freed before the next case, which uses the same place; the mouse handler holds a
        // reference to this case and goes with the button.
        button->Free();
        Pump();
    }
}

TEST_F(cxButtonsTest, ADropDownButtonWithoutMenuDoesNothingOnAClick) {
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30), u"Menu");
    button->SetKind(cxbkDropDown);
    ShowForm();
    Press(button, {20, 10});
    Release(button, {20, 10});
    // This kind has no face that clicks: a press is for the menu, so without one nothing is
    // logged.
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(button->InternalState().Contains(bisMenuVisible));
}

TEST_F(cxButtonsTest, TheArrowPartOfASplitButtonDropsTheMenuAndTheFaceClicks) {
    auto* menu = new TCapturingPopupMenu(form);
    menu->Items()->Add(new TMenuItem(menu));
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30), u"Split");
    button->SetKind(cxbkDropDownButton);
    button->SetDropDownMenu(menu);
    // AMenu is null if the button asks without a menu, and the log entry tells the two situations
    // apart.
    button->SetOnDropDownMenuPopup([this](TObject*, TPopupMenu*& AMenu, bool&) {
        events.push_back(AMenu ? "popup" : "popup without menu");
    });
    ShowForm();
    // x = 92 lies in the arrow part, which runs from 85 to 100; the later press at 20 is on the
    // main face.
    Press(button, {92, 10});
    Release(button, {92, 10});
    ASSERT_EQ(menu->popups.size(), 1u);
    // The menu opens at the lower left corner of the whole button, not under the arrow: (0, 30)
    // for a height of 30.
    EXPECT_EQ(menu->popups[0], button->ClientToScreen(TPoint{0, 30}));
    EXPECT_FALSE(button->InternalState().Contains(bisMenuVisible)) << "the menu's end is posted and handled";
    Press(button, {20, 10});
    Release(button, {20, 10});
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"popup", "click Split"}));
    EXPECT_EQ(menu->popups.size(), 1u);
    // Alt+Down on the focused button drops the menu as well.
    button->SetFocus();
    InjectKey(VK_MENU, true);
    // Alt is held around the stroke, so Down arrives as a system key and does not move the focus.
    InjectKeyStroke(VK_DOWN);
    InjectKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(menu->popups.size(), 2u);
    // A handler that takes the drop-down stops the menu.
    button->SetOnDropDownMenuPopupEx([this](TObject*, TComponent*&, bool& AHandled) {
        events.push_back("handled");
        AHandled = true;
    });
    Press(button, {92, 10});
    Release(button, {92, 10});
    // The count stays at 2 because AHandled was set. The log shows no further "popup" either, so
    // this handler is asked before the other one.
    EXPECT_EQ(menu->popups.size(), 2u);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"popup", "handled"}))
        << "the keyboard's drop-down asked first, then the handler took the next one";
}

TEST_F(cxButtonsTest, TheOptimalSizeMeasuresTheCaptionWithoutItsMark) {
    TcxButton* button = NewButton(Bounds(10, 10, 75, 25), u"&OK");
    TSize size = button->GetOptimalSize();
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, button->Font()->Handle());
    TSize ok{0, 0}, r{0, 0};
    GetTextExtentPoint32(dc, u"OK", 2, &ok);
    GetTextExtentPoint32(dc, u"R", 1, &r);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The width is that of the text without its mark, plus three widths of "R" as padding.
    EXPECT_EQ(size.cx, ok.cx + 3 * r.cx);
    // The height is 14/8 of the text height, and the 4 rounds to the nearest pixel: a text height
    // of 13 gives 186 / 8 = 23.
    EXPECT_EQ(size.cy, (tm.tmHeight * 14 + 4) / 8);
}

TEST_F(cxButtonsTest, BadSettingsAreRefusedOrKeptInRange) {
    TcxButton* button = NewButton(Bounds(10, 10, 75, 25));
    button->SetMargin(-5);
    EXPECT_EQ(button->Margin(), -1);
    button->SetMargin(3);
    button->SetMargin(-2);
    // Starting from 3 shows that a bad margin is ignored: had it been raised to the lowest allowed
    // value, this would read -1.
    EXPECT_EQ(button->Margin(), 3);
    button->SetNumGlyphs(9);
    EXPECT_EQ(button->NumGlyphs(), 4);
    // Something that is no menu is no drop-down menu.
    button->SetDropDownMenu(button);
    EXPECT_EQ(button->DropDownMenu(), nullptr);
    button->SetPopupMenu(form);
    EXPECT_EQ(button->PopupMenu(), nullptr);
    // A zero-sized button paints nothing and does not fail.
    button->SetBounds(10, 10, 0, 0);
    Painted(button);
}

TEST_F(cxButtonsTest, AnActionGivesCaptionImageAndTheClick) {
    // Owned elsewhere, so that the form does not tell its components when the list goes.
    auto* images = new TcxImageList(nullptr, 16, 16);
    auto red = Strip(16, {clRed});
    auto lime = Strip(16, {clLime});
    // The red image becomes index 0 and the lime one index 1; the fuchsia corner is masked out.
    images->AddMasked(red.get(), clFuchsia);
    images->AddMasked(lime.get(), clFuchsia);
    auto* actions = new TActionList(form);
    actions->SetImages(images);
    auto* action = new TAction(form);
    action->SetActionList(actions);
    action->SetCaption(u"Run");
    action->SetImageIndex(1);
    action->SetOnExecute([this](TObject*) { events.push_back("execute"); });
    // Not made with NewButton, which would give it a caption and a click handler of its own in
    // place of the action's.
    TcxButton* button = Child<TcxButton>(form, Bounds(10, 10, 100, 30));
    button->SetAction(action);
    EXPECT_EQ(button->Caption(), u"Run");
    EXPECT_EQ(button->OptionsImage()->ImageIndex(), 1);
    EXPECT_EQ(button->ButtonGlyph()->Images(), images) << "the action list's images";
    EXPECT_TRUE(button->ViewInfo()->IsGlyphVisible());
    // The action's later changes reach the button while it still shows the action's values.
    action->SetImageIndex(0);
    EXPECT_EQ(button->OptionsImage()->ImageIndex(), 0);
    action->SetCaption(u"Go");
    EXPECT_EQ(button->Caption(), u"Go");
    ShowForm();
    button->SetFocus();
    InjectKeyStroke(VK_SPACE);
    Pump();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"execute"});
    // The action list's images may go first; the button forgets them.
    TcxButton* second = Child<TcxButton>(form, Bounds(10, 50, 100, 30));
    second->SetAction(action);
    ASSERT_EQ(second->ButtonGlyph()->Images(), images);
    // The list goes while two buttons still show its images; both have to drop their pointers, or
    // the repaint below would use freed memory.
    images->Free();
    EXPECT_EQ(second->ButtonGlyph()->Images(), nullptr);
    EXPECT_EQ(button->ButtonGlyph()->Images(), nullptr);
    Painted(second);
    images = nullptr;
    // Without the action the glyph loses the action's images.
    actions->SetImages(nullptr);
    button->SetAction(nullptr);
    EXPECT_EQ(button->ButtonGlyph()->Images(), nullptr);
    EXPECT_FALSE(button->ButtonGlyph()->IsImageAssigned());
}

TEST_F(cxButtonsTest, ACommandLinkNoteSentToTheWindowOnlyRepaintsTheButton) {
    TcxButton* button = NewButton(Bounds(10, 10, 150, 50));
    auto* plain = Child<TButton>(form, Bounds(10, 70, 150, 30));
    ShowForm();
    // Set through the base type, as code that knows plain buttons would do it.
    static_cast<TCustomButton*>(button)->SetCommandLinkHint(u"note");
    plain->SetCommandLinkHint(u"note");
    // The length of "note". The plain button is the control of the experiment: it shows that the
    // message works before the next line expects 0.
    EXPECT_EQ(SendMessage(plain->Handle(), BCM_GETNOTELENGTH, 0, 0), 4) << "the system button keeps its note";
    EXPECT_EQ(SendMessage(button->Handle(), BCM_GETNOTELENGTH, 0, 0), 0) << "the library's button never passes it on";
    button->SetCommandLinkHint(u"A note under the caption");
    EXPECT_EQ(button->Description(), u"A note under the caption");
}

TEST_F(cxButtonsTest, DrawParametersAndCustomDrawingComeBeforeThePaint) {
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30));
    std::vector<TcxButtonState> asked;
    // The colour comes by reference and the font as an object to change; what the handler leaves
    // in them is what the view info then holds.
    button->SetOnGetDrawParams([&asked](TcxCustomButton*, TcxButtonState AState, TColor& AColor, TFont* AFont) {
        asked.push_back(AState);
        AColor = clTeal;
        AFont->SetColor(clYellow);
    });
    TcxButtonViewInfo* info = Painted(button);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(info->Color(), clTeal);
    EXPECT_EQ(info->Font()->Color(), clYellow);
    Integer customDraws = 0;
    button->SetOnCustomDraw([&customDraws](TObject*, TcxCanvas* ACanvas, TcxButtonViewInfo* AViewInfo, bool& AHandled) {
        ++customDraws;
        ACanvas->FillRect(AViewInfo->Bounds(), clRed);
        // Tells the button to leave out its own painting, which would otherwise cover the red
        // before the pixel is read.
        AHandled = true;
    });
    Painted(button);
    EXPECT_EQ(customDraws, 1);
    HDC dc = GetWindowDC(button->Handle());
    // A TColor may be a code for a system colour, so it is converted before it is compared with a
    // pixel from the screen.
    EXPECT_EQ(GetPixel(dc, 50, 15), static_cast<COLORREF>(ColorToRGB(clRed))) << "the handler's drawing is shown";
    ReleaseDC(button->Handle(), dc);
}

TEST_F(cxButtonsTest, AFlatSpeedButtonShowsItsBorderOnlyWhenNeededAndATransparentOneItsParent) {
    form->SetColor(clYellow);
    struct Case {
        const char* name;
        bool flat, transparent, down;
        bool borderShown;
        TColor face;
    } cases[] = {
        {"raised", false, false, false, true, clBtnFace},
        {"flat", true, false, false, false, clBtnFace},
        {"flat and down", true, false, true, true, clBtnFace},
        {"transparent", true, true, false, false, clYellow},
    };
    for (const Case& c : cases) {
        // The caption is empty so that the pixel read at the centre, (30, 12) of 60 x 24, shows
        // the face and no text.
        TcxButton* button = NewButton(Bounds(10, 10, 60, 24), u"");
        button->LookAndFeel()->SetKind(lfStandard);
        button->SetCanBeFocused(false);
        button->SetGroupIndex(1);
        button->SetAllowAllUp(true);
        button->SpeedButtonOptions()->SetFlat(c.flat);
        button->SpeedButtonOptions()->SetTransparent(c.transparent);
        button->SetDown(c.down);
        // Either option alone is enough for the speed-button way of painting.
        ASSERT_EQ(button->IsSpeedButtonPaint(), c.flat || c.transparent) << c.name;
        Painted(button);
        HDC dc = GetWindowDC(button->Handle());
        COLORREF corner = GetPixel(dc, 0, 0), centre = GetPixel(dc, 30, 12);
        ReleaseDC(button->Handle(), dc);
        EXPECT_EQ(centre, static_cast<COLORREF>(ColorToRGB(c.down ? clBtnFace : c.face))) << c.name;
        // A border shows as a corner that differs from the centre; without one both pixels have
        // the colour of the face.
        EXPECT_EQ(corner != centre, c.borderShown) << c.name;
        button->Free();
    }
}

TEST_F(cxButtonsTest, TheFadingImagesAreTheRestingAndTheHotBackgrounds) {
    auto* button = Child<TFadingButton>(form, Bounds(10, 10, 80, 26));
    button->LookAndFeel()->SetKind(lfUltraFlat);
    TcxButtonViewInfo* info = Painted(button);
    // Remembered because making the two images puts the view info through other states.
    const TcxButtonState painted = info->State();
    // Classic looks never fade: only native looks and skins do.
    EXPECT_FALSE(button->CanFadeButton());
    TcxBitmap32* resting = nullptr;
    TcxBitmap32* hot = nullptr;
    button->GetButtonFadingImages(resting, hot);
    // The bitmaps come back through the reference parameters and belong to the caller, so they are
    // given owners before the first assertion can leave the test.
    std::unique_ptr<TcxBitmap32> restingOwner(resting), hotOwner(hot);
    ASSERT_TRUE(resting && hot);
    EXPECT_EQ(resting->Width(), 80);
    EXPECT_EQ(hot->Height(), 26);
    EXPECT_EQ(info->State(), painted) << "the view info's state is restored";
    // One differing pixel is enough, and the loops stop there.
    bool differ = false;
    for (Integer y = 0; y < 26 && !differ; ++y)
        for (Integer x = 0; x < 80 && !differ; ++x)
            differ = resting->Canvas()->Pixels(x, y) != hot->Canvas()->Pixels(x, y);
    EXPECT_TRUE(differ) << "the hot background differs from the resting one";
}

TEST_F(cxButtonsTest, TheContextMenuKeyShowsThePopupMenuAtTheClientOrigin) {
    auto* menu = new TRecordingPopupMenu(form);
    menu->Items()->Add(new TMenuItem(menu));
    TcxButton* button = NewButton(Bounds(10, 10, 100, 30));
    button->SetPopupMenu(menu);
    ShowForm();
    // A position of -1 is how Windows marks a context menu asked for with the keyboard, when there
    // is no pointer position to use.
    SendMessage(button->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button->Handle()), -1);
    Pump();
    ASSERT_EQ(menu->popups.size(), 1u);
    EXPECT_EQ(menu->popups[0], button->ClientToScreen(TPoint{0, 0}));
}

// Adds three buttons with different modal results, so the value that ShowModal returns names the
// button that closed the dialog.
class cxButtonsDialogTest : public cxButtonsTest {
protected:
    void SetUp() override {
        cxButtonsTest::SetUp();
        form->SetBorderStyle(bsDialog);
        // The bitmap goes at the end of SetUp while the buttons are painted later, so they must
        // not depend on it staying alive.
        auto glyph = AlphaGlyph(24);
        ok = NewButton(Bounds(10, 10, 100, 32), u"&Aceptar");
        ok->SetGlyph(glyph.get());
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        cancel = NewButton(Bounds(120, 10, 100, 32), u"&Cancelar");
        cancel->SetGlyph(glyph.get());
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        other = NewButton(Bounds(230, 10, 100, 32), u"&Otro");
        other->SetModalResult(mrRetry);
    }
    TcxButton* ok = nullptr;
    TcxButton* cancel = nullptr;
    TcxButton* other = nullptr;
};

TEST_F(cxButtonsDialogTest, EnterClicksTheDefaultButtonAndEscapeTheCancelOne) {
    struct Case {
        WORD key;
        TModalResult expected;
        const char* clicked;
    } cases[] = {{VK_RETURN, mrOk, "click &Aceptar"}, {VK_ESCAPE, mrCancel, "click &Cancelar"}};
    for (const Case& c : cases) {
        // ShowModal does not return until the dialog closes, so the key is sent from the
        // activation handler, and the modal loop then handles it.
        form->SetOnActivate([&c](TObject*) { InjectKeyStroke(c.key); });
        EXPECT_EQ(form->ShowModal(), c.expected) << c.key;
        EXPECT_EQ(TakeEvents(), std::vector<std::string>{c.clicked});
    }
}

TEST_F(cxButtonsDialogTest, SpaceDownAndUpClicksTheFocusedButtonOnce) {
    form->SetOnActivate([this](TObject*) {
        // The focus decides here: Space goes to this button although another is the default one.
        other->SetFocus();
        InjectKey(VK_SPACE, true);
        InjectKey(VK_SPACE, true);  // the key repeats while held
        InjectKey(VK_SPACE, false);
    });
    // Three key messages end in one click: the press and its repeat hold the button down, and the
    // release clicks it.
    EXPECT_EQ(form->ShowModal(), mrRetry);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"click &Otro"});
}

TEST_F(cxButtonsDialogTest, AltWithTheAcceleratorClicksItsButton) {
    form->SetOnActivate([](TObject*) {
        InjectKey(VK_MENU, true);
        // The letter is the marked one in "&Cancelar"; none of the other captions marks it.
        InjectKeyStroke('C');
        InjectKey(VK_MENU, false);
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    Pump();  // the keys released after the dialog closed
    // The high bit tells whether a key is down. Alt must not stay down for the tests that follow.
    EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"click &Cancelar"});
    EXPECT_FALSE(cancel->InternalState().Contains(bisAccelExecute));
}

TEST_F(cxButtonsDialogTest, TheDefaultButtonLooksDefaultUntilAnotherButtonHasTheFocus) {
    form->Show();
    Pump();
    EXPECT_EQ(Painted(ok)->State(), cxbsDefault);
    other->SetFocus();
    Pump();
    EXPECT_EQ(Painted(ok)->State(), cxbsNormal);
    // The focused button takes over the default look even though its Default was not set, and the
    // real default button gives it up.
    EXPECT_EQ(Painted(other)->State(), cxbsDefault);
    EXPECT_TRUE(other->ViewInfo()->IsDrawFocusRect());
}

// The faces in their states, captured from their windows.
TEST_F(cxButtonsTest, FacesAreDrawnInTheirStates) {
    auto glyph = AlphaGlyph(24);
    form->SetColor(clBtnFace);
    struct Cell {
        const char* name;
        TcxButtonKind kind;
        bool isDefault, hot, pressed, disabled;
        TcxLookAndFeelKind look;
    } cells[] = {
        {"normal", cxbkStandard, false, false, false, false, lfStandard},
        {"default", cxbkStandard, true, false, false, false, lfStandard},
        {"hot", cxbkCommandLink, false, true, false, false, lfStandard},  // command links track the mouse
        {"pressed", cxbkStandard, false, false, true, false, lfStandard},
        {"disabled", cxbkStandard, false, false, false, true, lfStandard},
        {"split", cxbkDropDownButton, false, false, false, false, lfStandard},
    };
    std::vector<TcxButton*> buttons;
    Integer y = 8;
    for (const Cell& cell : cells) {
        // The six buttons stand in one column, 34 high at steps of 40; the checks below find them
        // by their place in the cells table.
        TcxButton* button = NewButton(Bounds(8, y, 110, 34), u"&Aceptar");
        button->SetGlyph(glyph.get());
        button->SetKind(cell.kind);
        button->LookAndFeel()->SetKind(cell.look);
        button->SetDefault(cell.isDefault);
        button->SetEnabled(!cell.disabled);
        if (cell.pressed) {
            // The pressed look comes from a grouped button that is down, so no mouse button has to
            // be held during the capture.
            button->SetCanBeFocused(false);
            button->SetGroupIndex(1);
            button->SetDown(true);
        }
        buttons.push_back(button);
        y += 40;
    }
    // After six cells y is 8 + 6 * 40 = 248, so the form is 256 high with the same gap at both
    // ends. The reference image depends on this size.
    form->SetBounds(100, 100, 130, y + 8);
    ShowForm();
    MoveTo(buttons[2], {20, 10});
    // Asserted before the capture, since a picture without the hot face could not match for a
    // reason that has nothing to do with drawing.
    ASSERT_TRUE(buttons[2]->InternalState().Contains(bisHot));
    for (TcxButton* button : buttons) Painted(button);
    EXPECT_EQ(buttons[2]->ViewInfo()->State(), cxbsHot);
    EXPECT_EQ(buttons[3]->ViewInfo()->State(), cxbsPressed);
    EXPECT_EQ(buttons[4]->ViewInfo()->State(), cxbsDisabled);
    HBITMAP shot = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(shot, "controls/editors/references/buttons.png"));
    // The captured bitmap belongs to the test, and GDI does not free it by itself.
    DeleteObject(shot);
}

}  // namespace
