// A standalone editor with an ellipsis button and the validation error icon, drawn normal,
// hot, focused and disabled: the window against its reference, and the border, background
// and icon pixels by value.

#include "controls/editors/cxEdit.h"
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

}  // namespace
