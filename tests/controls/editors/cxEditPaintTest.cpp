// A standalone editor with an ellipsis button and the validation error icon, drawn normal,
// hot, focused and disabled: the window against its reference, and the border, background
// and icon pixels by value.

#include "controls/editors/cxEdit.h"
#include "controls/editors/cxEditUtils.h"
#include "controls/lookandfeel/dxFading.h"
#include "platform/win/Gdi.h"
#include "platform/win/SysColors.h"
#include "tests/controls/editors/TestEditor.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

class cxEditPaintTest : public TControlsFormTest {
protected:
    TTestEdit* AddErrorEdit(Integer ATop) {
        auto* edit = Child<TTestEdit>(form, Bounds(10, ATop, 140, 24));
        edit->Style()->SetBorderStyle(cbsUltraFlat);
        edit->Style()->SetTransparentBorder(false);
        edit->Style()->SetColor(clWindow);
        edit->Properties()->Buttons()->Add()->SetKind(bkEllipsis);
        edit->Properties()->SetValidationOptions({evoShowErrorIcon});
        edit->Properties()->SetOnValidate([](TObject*, Variant&, String&, bool& Error) { Error = true; });
        edit->ValidateEdit(false);
        return edit;
    }
    COLORREF PixelOf(TWinControl* AControl, TPoint P) {
        HDC dc = GetDC(AControl->Handle());
        const COLORREF colour = GetPixel(dc, P.X, P.Y);
        ReleaseDC(AControl->Handle(), dc);
        return colour;
    }
};

TEST_F(cxEditPaintTest, NormalHotFocusedAndDisabledMatchTheReference) {
    form->SetColor(clWhite);
    form->SetBounds(100, 100, 160, 150);
    TTestEdit* normal = AddErrorEdit(10);
    TTestEdit* hot = AddErrorEdit(45);
    TTestEdit* focused = AddErrorEdit(80);
    TTestEdit* disabled = AddErrorEdit(115);
    disabled->SetEnabled(false);
    disabled->SetTabStop(false);
    normal->SetTabStop(false);
    hot->SetTabStop(false);
    ShowForm();
    focused->SetFocus();
    Pump();
    MoveTo(hot, {60, 12});
    for (TTestEdit* edit : {normal, hot, focused, disabled}) edit->Repaint();
    Pump();
    EXPECT_TRUE(hot->ViewInfo()->ContainerState.Contains(csHotTrack));
    EXPECT_TRUE(focused->Focused());

    // The error icon sits centred in the 19-pixel area left of the editor; its disc is red.
    EXPECT_EQ(PixelOf(normal, {5, 12}), RGB(220, 40, 40));
    EXPECT_EQ(normal->ViewInfo()->EditorBounds().Left, 19);
    // The ultra-flat border: shadow colour at rest, highlighted when hot or focused.
    EXPECT_EQ(PixelOf(normal, {19, 12}), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelOf(hot, {19, 12}), ColorToRGB(GetHighlightBorderColor(false)));
    EXPECT_EQ(PixelOf(focused, {19, 12}), ColorToRGB(GetHighlightBorderColor(false)));
    // The background inside the border.
    EXPECT_EQ(PixelOf(normal, {40, 12}), ColorToRGB(clWindow));

    HBITMAP image = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/editors/references/edit-error-states.png", 0, 0.0));
    DeleteObject(image);
}

// A look that offers fading.
class TFadingEditViewInfo : public TcxCustomEditViewInfo {
    QV_CLASS(TFadingEditViewInfo, TcxCustomEditViewInfo)
    TFadingEditViewInfo() = default;
    bool FadingAvailable() override { return true; }
};

class TFadingEditProperties : public TTestEditProperties {
    QV_CLASS(TFadingEditProperties, TTestEditProperties)
    explicit TFadingEditProperties(TPersistent* AOwner) : TTestEditProperties(AOwner) {}
    TClass GetViewInfoClass() override { return TFadingEditViewInfo::StaticClass(); }
};

class TFadingEdit : public TTestEdit {
    QV_CLASS(TFadingEdit, TTestEdit)
    explicit TFadingEdit(TComponent* AOwner) : TTestEdit(AOwner) {
        InitializeEdit();
        SetAutoSize(false);
    }
    TClass GetPropertiesClass() override { return TFadingEditProperties::StaticClass(); }
};

Integer FadingTestScreenBits() { return 32; }

TEST_F(cxEditPaintTest, AStandaloneEditorFadesInAndOutWithTheMouse) {
    GetFader()->SetState(fasEnabled);
    auto* previousBits = dxFaderScreenBitsPerPixel;
    dxFaderScreenBitsPerPixel = FadingTestScreenBits;
    TScopeGuard restore([previousBits] {
        GetFader()->SetState(fasDefault);
        dxFaderScreenBitsPerPixel = previousBits;
    });
    auto* edit = Child<TFadingEdit>(form, Bounds(10, 10, 140, 24));
    edit->Style()->SetBorderStyle(cbsUltraFlat);
    edit->Properties()->Buttons()->Add()->SetKind(bkEllipsis);
    edit->SetTabStop(false);  // not focused, so that only the mouse highlights it
    ShowForm();
    EXPECT_TRUE(edit->IsFadingAllowed());
    TcxBitmap32* normal = nullptr;
    TcxBitmap32* hot = nullptr;
    edit->GetEditorFadingImages(normal, hot);
    std::unique_ptr<TcxBitmap32> normalOwner(normal), hotOwner(hot);
    TRGBColors normalPixels, hotPixels;
    normal->GetBitmapColors(normalPixels);
    hot->GetBitmapColors(hotPixels);
    ASSERT_EQ(normalPixels.size(), std::size_t(140 * 24));
    EXPECT_NE(normalPixels, hotPixels) << "the hot picture has the highlighted border";
    EXPECT_EQ(GetPixel(hot->Canvas()->Handle(), 1, 12), ColorToRGB(GetHighlightBorderColor(false)));
    EXPECT_EQ(GetPixel(normal->Canvas()->Handle(), 1, 12), ColorToRGB(clBtnShadow));
    MoveTo(edit, {60, 12});
    EXPECT_TRUE(GetFader()->Contains(edit));
    Tick(1000);
    MoveTo(form, {5, 140});
    Tick(50);
    EXPECT_TRUE(GetFader()->Contains(edit));
    // An editor freed while it fades leaves the fader.
    edit->Free();
    EXPECT_FALSE(GetFader()->Contains(edit));
    auto* inplace = new TFadingEdit(form);
    EXPECT_TRUE(inplace->IsFadingAllowed());
    inplace->Free();
}


// An editor whose buttons fade while the editor as a whole does not, so that a button's pixels
// show the button's own fade.
class TButtonFadingEdit : public TFadingEdit {
    QV_CLASS(TButtonFadingEdit, TFadingEdit)
    explicit TButtonFadingEdit(TComponent* AOwner) : TFadingEdit(AOwner) {}
    bool CanFadeEditor() override { return false; }
};

class cxEditButtonFadeTest : public cxEditPaintTest {
protected:
    void SetUp() override {
        cxEditPaintTest::SetUp();
        GetFader()->SetState(fasEnabled);
        previousBits = dxFaderScreenBitsPerPixel;
        dxFaderScreenBitsPerPixel = FadingTestScreenBits;
        edit = Child<TButtonFadingEdit>(form, Bounds(10, 10, 140, 24));
        edit->Style()->SetBorderStyle(cbsUltraFlat);
        edit->Properties()->Buttons()->Add()->SetKind(bkEllipsis);
        edit->SetTabStop(false);
    }
    void TearDown() override {
        GetFader()->Clear();
        GetFader()->SetState(fasDefault);
        dxFaderScreenBitsPerPixel = previousBits;
        cxEditPaintTest::TearDown();
    }
    TcxEditButtonViewInfo* Button() { return edit->ViewInfo()->Buttons(0); }
    TPoint ButtonCentre() {
        const TRect& R = Button()->Bounds;
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    // A point of the button's background, clear of the ellipsis dots and of the frame.
    TPoint BackgroundPoint() { return {Button()->Bounds.Left + 3, Button()->Bounds.Top + 3}; }
    TdxFadingElement* Fade() {
        TdxFadingElement* element = nullptr;
        GetFader()->Find(Button()->FadingHelper(), element);
        return element;
    }
    // One step of the fade: the fader's timer runs on the test clock until the stage moves.
    void NextStage() {
        const Integer stage = Fade()->Stage();
        for (Integer i = 0; i < 100 && Fade() && Fade()->Stage() == stage; ++i) Tick(10);
    }
    COLORREF Shown() {
        edit->Repaint();
        Pump();
        return PixelOf(edit, BackgroundPoint());
    }
    // The fader's own frame of the button, drawn apart from the editor.
    COLORREF FaderFrame() {
        TcxBitmap32 surface(edit->Width(), edit->Height(), true);
        EXPECT_TRUE(Button()->FadingHelper()->DrawImage(surface.Canvas()->Handle(), Button()->Bounds));
        return surface.Canvas()->Pixels(BackgroundPoint().X, BackgroundPoint().Y);
    }
    static bool Between(COLORREF AValue, COLORREF AFrom, COLORREF ATo) {
        auto within = [](Integer v, Integer a, Integer b) { return v >= std::min(a, b) && v <= std::max(a, b); };
        return within(GetRValue(AValue), GetRValue(AFrom), GetRValue(ATo)) &&
               within(GetGValue(AValue), GetGValue(AFrom), GetGValue(ATo)) &&
               within(GetBValue(AValue), GetBValue(AFrom), GetBValue(ATo));
    }

    TButtonFadingEdit* edit = nullptr;
    Integer (*previousBits)() = nullptr;
};

TEST_F(cxEditButtonFadeTest, TheButtonShowsTheFadesFramesFromTheNormalToTheHotLook) {
    ShowForm();
    const COLORREF normal = ColorToRGB(clBtnFace);
    const COLORREF hot = ColorToRGB(GetEditButtonHotColor(false, false));
    ASSERT_EQ(Shown(), normal);
    MoveTo(edit, ButtonCentre());
    ASSERT_EQ(Button()->Data.State, ebsSelected);
    ASSERT_NE(Fade(), nullptr) << "entering the hot state starts the button's fade";
    ASSERT_FALSE(GetFader()->Contains(edit)) << "the editor itself does not fade";

    // The first frame is still the normal look, though the button is hot already.
    EXPECT_EQ(Fade()->Stage(), 0);
    EXPECT_EQ(Shown(), normal);

    // Half way, a blend of both looks, as the fader draws it.
    const Integer frames = Fade()->AnimationFrameCount();
    ASSERT_GE(frames, 2);
    while (Fade()->Stage() < frames / 2) NextStage();
    const COLORREF middle = Shown();
    EXPECT_EQ(middle, FaderFrame());
    EXPECT_NE(middle, normal);
    EXPECT_NE(middle, hot);
    EXPECT_TRUE(Between(middle, normal, hot));

    // The last frame is the hot look; then the fade ends and the button is drawn as it is.
    while (Fade()->Stage() < frames) NextStage();
    EXPECT_EQ(Shown(), hot);
    NextStage();
    EXPECT_EQ(Fade(), nullptr);
    EXPECT_EQ(Shown(), hot);
}

TEST_F(cxEditButtonFadeTest, TheViewInfosHandlersMayRefuseTheFadeOrSupplyItsImages) {
    ShowForm();
    TcxCustomEditViewInfo* viewInfo = edit->ViewInfo();
    std::vector<TObject*> askedFor;
    bool allow = false;
    viewInfo->OnCanStartButtonFading = [&](TObject* Sender, bool& ACanStart) {
        askedFor.push_back(Sender);
        ACanStart = allow;
    };
    MoveTo(edit, ButtonCentre());
    ASSERT_EQ(askedFor.size(), std::size_t(1));
    EXPECT_EQ(askedFor[0], Button());
    EXPECT_EQ(Fade(), nullptr) << "refused";
    EXPECT_EQ(Shown(), ColorToRGB(GetEditButtonHotColor(false, false)));

    MoveTo(form, {5, 200});
    allow = true;
    std::vector<TcxEditButtonState> prepared;
    viewInfo->OnPrepareButtonFadingImage = [&](TcxEditButtonViewInfo* Sender, TcxEditButtonState AState,
                                               TcxBitmap32*& AImage, bool& AHandled) {
        EXPECT_EQ(Sender, Button());
        prepared.push_back(AState);
        AImage = new TcxBitmap32(Sender->Bounds.Width(), Sender->Bounds.Height(), true);
        AImage->cxCanvas()->FillRect(AImage->ClientRect(), AState == ebsNormal ? clRed : clBlue);
        AHandled = true;
    };
    MoveTo(edit, ButtonCentre());
    ASSERT_NE(Fade(), nullptr);
    const std::vector<TcxEditButtonState> expected{ebsNormal, ebsSelected};
    EXPECT_EQ(prepared, expected) << "the fade-out picture first, then the fade-in one";
    EXPECT_EQ(Shown(), ColorToRGB(clRed)) << "the supplied normal picture is the first frame";
    while (Fade()->Stage() < Fade()->AnimationFrameCount()) NextStage();
    EXPECT_EQ(Shown(), ColorToRGB(clBlue));
}

}  // namespace
