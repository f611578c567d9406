// The label: its settings and their notifications, the caption and edit value kept equal, the
// layout (text and line rectangles, measured sizes with effects and styles, angles), the
// accelerator moving the focus, the registration, and pictures of transparent, turned,
// extruded and outlined labels compared with references.

#include "controls/editors/cxLabel.h"
#include "controls/editors/cxFilterControlUtils.h"
#include "controls/editors/cxTextEdit.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

TEST(cxLabelPropertiesTest, DefaultsDepthDeltaAndNotifications) {
    TcxLabelProperties properties(nullptr);
    EXPECT_EQ(properties.Angle(), 0);
    EXPECT_EQ(properties.Depth(), 0);
    EXPECT_EQ(properties.LabelEffect(), cxleNormal);
    EXPECT_EQ(properties.LabelStyle(), cxlsNormal);
    EXPECT_EQ(properties.Orientation(), cxoRightBottom);
    EXPECT_EQ(properties.PenWidth(), 1);
    EXPECT_EQ(properties.ShadowedColor(), clGrayText);
    EXPECT_TRUE(properties.ShowAccelChar());
    EXPECT_FALSE(properties.ShowEndEllipsis());
    EXPECT_FALSE(properties.WordWrap());
    EXPECT_FALSE(properties.LineOptions()->Visible());
    EXPECT_EQ(properties.LineOptions()->Alignment(), cxllaCenter);
    EXPECT_EQ(properties.LineOptions()->InnerColor(), clDefault);
    EXPECT_FALSE(properties.HasGlyph());
    EXPECT_EQ(properties.GetContainerClass(), TcxLabel::StaticClass());
    EXPECT_EQ(properties.GetSupportedOperations(),
              (TcxEditSupportedOperations{esoAutoHeight, esoFiltering, esoShowingCaption, esoSorting,
                                          esoTransparency}));
    EXPECT_EQ(properties.GetDisplayText(Null()), u"");
    EXPECT_EQ(properties.GetDisplayText(Variant(Integer(42))), u"42");

    // The delta is the extra size that the depth adds to the text. It is a size and so never
    // negative: cxoLeft with depth 4 gives {4, 0}, not {-4, 0}. A diagonal orientation adds the
    // depth on both axes, cxoTop only to the height. The normal effect or a depth of 0 gives {0,
    // 0}.
    struct TDeltaCase {
        TcxLabelEffect effect;
        Word depth;
        TcxLabelOrientation orientation;
        TSize delta;
    };
    const TDeltaCase deltas[] = {
        {cxleNormal, 5, cxoRightBottom, {0, 0}}, {cxleExtrude, 0, cxoRightBottom, {0, 0}},
        {cxleExtrude, 5, cxoRightBottom, {5, 5}}, {cxleCool, 4, cxoLeft, {4, 0}},
        {cxleFun, 3, cxoTop, {0, 3}},             {cxleCool, 2, cxoLeftTop, {2, 2}},
    };
    for (const TDeltaCase& c : deltas) {
        properties.SetLabelEffect(c.effect);
        properties.SetDepth(c.depth);
        properties.SetOrientation(c.orientation);
        EXPECT_EQ(properties.CalculateDepthDelta(), c.delta) << int(c.effect) << " " << c.depth;
    }

    // The handler is attached only after the loop over the deltas, so the changes made there are
    // not counted.
    Integer changes = 0;
    properties.SetOnPropertiesChanged([&changes](TObject*) { ++changes; });
    properties.SetAngle(properties.Angle());
    EXPECT_EQ(changes, 0) << "an unchanged value does not notify";
    properties.SetAngle(90);
    properties.LineOptions()->SetVisible(true);
    EXPECT_EQ(changes, 2);
    // A fresh set of line options has its line hidden. Assigning it therefore also switches off
    // the line made visible above, which shows that default values are copied too.
    TcxLabelLineOptions other;
    other.SetAlignment(cxllaTop);
    other.SetOuterColor(clRed);
    // Reset so that the count covers the assignment alone. Four separate setters would have
    // notified up to four times.
    changes = 0;
    properties.SetLineOptions(&other);
    EXPECT_EQ(changes, 1) << "the four settings come with one notification";
    EXPECT_FALSE(properties.LineOptions()->Visible());
    EXPECT_EQ(properties.LineOptions()->Alignment(), cxllaTop);
    // The glyph is already empty, so nothing changes, and still the count goes from 1 to 2. The
    // other setters stay silent on an equal value.
    properties.SetGlyph(nullptr);
    EXPECT_EQ(changes, 2) << "the glyph setter notifies in every case";

    // The copy is compared with values set at different stages of this test: the angle and the
    // outer colour come from the steps above, the wrapping and the pen width from the two lines
    // below.
    TcxLabelProperties copy(nullptr);
    properties.SetWordWrap(true);
    properties.SetPenWidth(3);
    copy.Assign(&properties);
    EXPECT_EQ(copy.Angle(), 90);
    EXPECT_EQ(copy.PenWidth(), 3);
    EXPECT_TRUE(copy.WordWrap());
    EXPECT_EQ(copy.LineOptions()->OuterColor(), clRed);
}

TEST(cxLabelUnitTest, TheLabelIsRegisteredWithItsFilterHelperUntilTheLastShutDown) {
    // A negative index means that the class is not registered, so the comparisons with 0 below
    // read as registered or not.
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    const TClass cls = TcxLabelProperties::StaticClass();
    ASSERT_GE(registry->GetIndexByClass(cls), 0);
    EXPECT_EQ(registry->GetDescriptionByClass(cls), u"Label");
    EXPECT_EQ(registry->GetHintByClass(cls), u"Represents a Label");
    EXPECT_EQ(GetFilterEditsController()->FindHelper(cls), TcxFilterTextEditHelper::StaticClass());
    // Initialization is counted. Start-up has made the first call and this is the second, so the
    // first finalization leaves the label registered and the second one removes it.
    cxLabelInitialization();
    cxLabelFinalization();
    EXPECT_GE(registry->GetIndexByClass(cls), 0);
    cxLabelFinalization();
    EXPECT_LT(registry->GetIndexByClass(cls), 0);
    // Restores the count of one that start-up left, so that later tests still find the label
    // registered.
    cxLabelInitialization();
    EXPECT_GE(registry->GetIndexByClass(cls), 0);
}

// ==== Labels on a form

class cxLabelTest : public TTextEditFormTest {
protected:
    // Makes a label of fixed size on the form, which owns it. AutoSize goes off before the bounds
    // are set, since otherwise the label could fit itself to its caption and the tests could not
    // rely on the rectangle they asked for.
    TcxLabel* AddLabel(TRect ABounds, const String& ACaption, Integer AFontSize = 10) {
        auto* label = new TcxLabel(form);
        label->SetParent(form);
        label->SetAutoSize(false);
        label->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
        label->Style()->Font()->SetName(u"Arial");
        label->Style()->Font()->SetSize(AFontSize);
        label->SetCaption(ACaption);
        return label;
    }
    static TRect TextRect(TcxLabel* ALabel) { return ALabel->ViewInfo()->LabelTextRect(); }
};

TEST_F(cxLabelTest, TheCaptionAndTheEditValueAreOne) {
    TcxLabel* label = AddLabel(TRect{10, 10, 150, 30}, u"Nombre");
    EXPECT_EQ(label->EditValue(), Variant(u"Nombre"));
    EXPECT_EQ(label->ViewInfo()->Text, u"Nombre");
    struct TCase {
        const char* name;
        Variant value;
        String caption;
    };
    // A value of any type becomes the caption through its text: the integer 12 gives "12" and null
    // gives an empty caption, not an error.
    const TCase cases[] = {{"number", Variant(Integer(12)), u"12"},
                           {"text", Variant(u"Tel\u00e9fono"), u"Tel\u00e9fono"},
                           {"null", Null(), u""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        label->SetEditValue(c.value);
        EXPECT_EQ(label->Caption(), c.caption);
        EXPECT_EQ(label->ViewInfo()->Text, c.caption);
    }
    EXPECT_FALSE(label->CanFocus()) << "a standalone label never takes the focus";
    // Made without AddLabel, because that helper changes AutoSize and would hide the default
    // checked here.
    auto* fresh = new TcxLabel(form);
    EXPECT_TRUE(fresh->AutoSize());
    EXPECT_EQ(fresh->Style()->BorderStyle(), cbsNone);
    EXPECT_FALSE(fresh->Style()->HotTrack());
}

// Compares each changed label with a plain one of the same font size, since text at 10 and at 12
// points measures differently. The plain label gives the base size, and an effect or a style must
// add exactly its own offset to it.
TEST_F(cxLabelTest, EffectsAndStylesGrowTheMeasuredText) {
    ShowForm();
    TcxLabel* plain = AddLabel(TRect{10, 10, 200, 60}, u"Importe");
    TcxLabel* extruded = AddLabel(TRect{10, 70, 200, 120}, u"Importe");
    extruded->Properties()->SetLabelEffect(cxleExtrude);
    extruded->Properties()->SetDepth(5);
    TcxLabel* depthless = AddLabel(TRect{10, 130, 200, 180}, u"Importe");
    depthless->Properties()->SetLabelEffect(cxleCool);
    TcxLabel* raised = AddLabel(TRect{210, 10, 390, 60}, u"Importe");
    raised->Properties()->SetLabelStyle(cxlsRaised);
    TcxLabel* raised12 = AddLabel(TRect{210, 70, 390, 120}, u"Importe", 12);
    raised12->Properties()->SetLabelStyle(cxlsLowered);
    TcxLabel* plain12 = AddLabel(TRect{210, 130, 390, 180}, u"Importe", 12);
    Pump();
    const TRect base = TextRect(plain);
    EXPECT_EQ(base.Left, plain->ViewInfo()->ClientRect.Left);
    EXPECT_EQ(base.Top, plain->ViewInfo()->ClientRect.Top);
    EXPECT_GT(base.Width(), 20);
    // With the default orientation cxoRightBottom a depth of 5 adds 5 pixels to the width and 5 to
    // the height.
    EXPECT_EQ(TextRect(extruded).Width(), base.Width() + 5);
    EXPECT_EQ(TextRect(extruded).Height(), base.Height() + 5);
    EXPECT_EQ(TextRect(depthless), base) << "depth 0 adds nothing";
    // The style offset depends on the font size: 1 pixel at 10 points and 2 at 12. The raised and
    // the lowered style both grow the text by it.
    EXPECT_EQ(raised->ViewInfo()->LabelStyleOffset(), 1);
    EXPECT_EQ(TextRect(raised).Width(), base.Width() + 1);
    EXPECT_EQ(raised12->ViewInfo()->LabelStyleOffset(), 2);
    EXPECT_EQ(TextRect(raised12).Height(), TextRect(plain12).Height() + 2);
}

TEST_F(cxLabelTest, AlignmentPlacesTheTextRectangle) {
    ShowForm();
    struct TCase {
        TAlignment horz;
        TcxEditVertAlignment vert;
    };
    const TCase cases[] = {{taLeftJustify, taTopJustify}, {taRightJustify, taBottomJustify}, {taCenter, taVCenter}};
    for (const TCase& c : cases) {
        TcxLabel* label = AddLabel(TRect{10, 10, 210, 60}, u"Periodo");
        label->Properties()->Alignment()->SetHorz(c.horz);
        label->Properties()->Alignment()->SetVert(c.vert);
        Pump();
        const TRect client = label->ViewInfo()->ClientRect;
        const TRect r = TextRect(label);
        SCOPED_TRACE(int(c.horz));
        switch (c.horz) {
            case taLeftJustify: EXPECT_EQ(r.Left, client.Left); break;
            case taRightJustify: EXPECT_EQ(r.Right, client.Right); break;
            // When the space left over is odd, the two margins cannot be equal. A client 200 wide
            // with a text of 55 leaves 145, split into 72 and 73, so a difference of 1 is allowed.
            case taCenter: EXPECT_LE(std::abs((r.Left - client.Left) - (client.Right - r.Right)), 1); break;
        }
        switch (c.vert) {
            case taTopJustify: EXPECT_EQ(r.Top, client.Top); break;
            case taBottomJustify: EXPECT_EQ(r.Bottom, client.Bottom); break;
            case taVCenter: EXPECT_LE(std::abs((r.Top - client.Top) - (client.Bottom - r.Bottom)), 1); break;
        }
        // Freed in each round so that the next label does not lie on top of this one at the same
        // bounds.
        label->Free();
    }
}

TEST_F(cxLabelTest, AnglesAreTakenModulo360AndWordWrapOnlyWorksLevel) {
    ShowForm();
    struct TCase {
        Integer angle;
        Integer sameAs;
    };
    // Each pair names one direction: -90 + 360 is 270, 450 - 360 is 90, and 720 is two whole
    // turns. Two labels with equal bounds and caption must then get equal text rectangles.
    const TCase cases[] = {{-90, 270}, {450, 90}, {720, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.angle);
        TcxLabel* a = AddLabel(TRect{10, 10, 200, 200}, u"Angulo");
        TcxLabel* b = AddLabel(TRect{10, 10, 200, 200}, u"Angulo");
        a->Properties()->SetAngle(c.angle);
        b->Properties()->SetAngle(c.sameAs);
        Pump();
        EXPECT_EQ(TextRect(a), TextRect(b));
        a->Free();
        b->Free();
    }
    TcxLabel* turned = AddLabel(TRect{10, 10, 200, 200}, u"Vertical");
    turned->Properties()->SetAngle(90);
    Pump();
    EXPECT_GT(TextRect(turned).Height(), TextRect(turned).Width());
    // A text turned by 90 degrees has no horizontal base line to align other controls to.
    EXPECT_FALSE(turned->HasTextBaseLine());

    TcxLabel* wrapped = AddLabel(TRect{10, 10, 70, 200}, u"uno dos tres cuatro");
    wrapped->Properties()->SetWordWrap(true);
    TcxLabel* single = AddLabel(TRect{10, 10, 300, 200}, u"uno dos tres cuatro");
    Pump();
    // The label is 60 pixels wide, so the caption must take at least about two lines. The 2 pixels
    // are a tolerance: if a single line measures 16, the wrapped text has to be higher than 30.
    EXPECT_GT(TextRect(wrapped).Height(), 2 * TextRect(single).Height() - 2);
    EXPECT_NE(wrapped->ViewInfo()->DrawTextFlags & tfWordBreak, 0u);
    // WordWrap itself stays on. Only the drawing flag goes while the label is turned, so the flag
    // has to be worked out again after a change of angle.
    wrapped->Properties()->SetAngle(30);
    Pump();
    EXPECT_EQ(wrapped->ViewInfo()->DrawTextFlags & tfWordBreak, 0u) << "no wrapping at 30 degrees";
}

TEST_F(cxLabelTest, TheLineRunsBesideTheTextAndExcludesAutoSize) {
    ShowForm();
    TcxLabel* label = AddLabel(TRect{10, 10, 210, 41}, u"Datos");
    label->Properties()->LineOptions()->SetVisible(true);
    Pump();
    EXPECT_FALSE(label->AutoSize()) << "a visible line switches AutoSize off";
    const TRect client = label->ViewInfo()->ClientRect;
    const TRect line = label->ViewInfo()->LineRect();
    const Integer height = line.Height();
    EXPECT_GT(height, 0);
    EXPECT_EQ(line.Top, (client.Top + client.Bottom - height) / 2);
    // The line starts 3 pixels after the text and runs to the edge of the client, so it takes
    // whatever width the text leaves.
    EXPECT_EQ(line.Left, TextRect(label).Right + 3);
    EXPECT_EQ(line.Right, client.Right);
    EXPECT_EQ(label->ViewInfo()->LineOrientation(), orHorizontal);

    label->Properties()->SetAngle(45);
    Pump();
    // At a slanted angle there is no line: its rectangle is empty although the option is still
    // visible.
    EXPECT_TRUE(IsRectEmpty(&label->ViewInfo()->LineRect()));
    label->Properties()->SetAngle(90);
    Pump();
    EXPECT_EQ(label->ViewInfo()->LineOrientation(), orVertical);
    EXPECT_FALSE(IsRectEmpty(&label->ViewInfo()->LineRect()));
    // At 90 degrees the line stands upright, so the thickness measured earlier as its height is
    // now its width.
    EXPECT_EQ(label->ViewInfo()->LineRect().Width(), height);

    // The exclusion works from this side too. The order matters: the line has to be visible when
    // AutoSize is switched on, or the check would prove nothing.
    label->SetAutoSize(true);
    EXPECT_FALSE(label->Properties()->LineOptions()->Visible()) << "AutoSize hides the line";
}

TEST_F(cxLabelTest, TheAcceleratorFocusesTheFocusControl) {
    TcxTextEdit* first = AddEdit(70);
    TcxTextEdit* edit = AddEdit(100);
    TcxLabel* label = AddLabel(TRect{10, 10, 150, 30}, u"&Nombre");
    label->SetFocusControl(edit);
    // Naming the label as its own focus control changes nothing, so the edit set just before stays
    // in place.
    label->SetFocusControl(label);
    EXPECT_EQ(label->FocusControl(), edit) << "the label itself is ignored";
    ShowForm();
    // The focus starts on another editor, so that a move to edit can be told from a focus it had
    // already.
    Focus(first);
    // The result 0 means that the label did not take the character, 1 that it did. The X does not
    // match the accelerator N of "&Nombre".
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, WPARAM(u'X'), 0), 0);
    EXPECT_FALSE(edit->Focused());
    label->Properties()->SetShowAccelChar(false);
    // The letter matches now, but with ShowAccelChar off the ampersand is plain text and the
    // caption has no accelerator.
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, WPARAM(u'N'), 0), 0);
    EXPECT_FALSE(edit->Focused());
    label->Properties()->SetShowAccelChar(true);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, WPARAM(u'N'), 0), 1);
    Pump();
    EXPECT_TRUE(edit->Focused());
    // The label must drop its pointer when the control is freed; otherwise the next accelerator
    // would set the focus on a destroyed object.
    edit->Free();
    EXPECT_EQ(label->FocusControl(), nullptr) << "a freed focus control is forgotten";
}

// Uses the view data and the view info without a label control or a form: the value is turned into
// text, the layout is calculated on a bitmap's canvas, and the result is painted there. The steps
// have to run in this order, since painting uses the calculated rectangles.
TEST(cxLabelViewDataTest, AnInplaceLabelWithoutLineUsesItsWholeClientRectangle) {
    TcxLabelProperties properties(nullptr);
    TcxLabelEditStyle style(nullptr, false);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(200, 60);
    TcxCanvas canvas(bitmap.Canvas());
    std::unique_ptr<TcxCustomEditViewData> viewData(properties.CreateViewData(&style, true));
    TcxCustomLabelViewInfo viewInfo;
    viewData->EditValueToDrawValue(Variant(u"Celda"), &viewInfo);
    EXPECT_EQ(viewInfo.Text, u"Celda");
    // The mouse position {-1, -1} lies outside the rectangle and no button is down, so the layout
    // is that of a cell the mouse does not touch.
    viewData->CalculateEx(&canvas, TRect{0, 0, 120, 20}, TPoint{-1, -1}, cxmbNone, {}, &viewInfo, false);
    EXPECT_EQ(viewInfo.LabelTextRect(), viewInfo.ClientRect);
    viewInfo.PaintEx(&canvas);
    // The buffer is filled during the painting, so it no longer counts as dirty afterwards.
    EXPECT_FALSE(viewInfo.IsDrawBitmapDirty()) << "an in-place label paints through its buffer";
}

// ==== Pixels of single effects, with a font without anti-aliasing so colours are exact

class cxLabelPixelsTest : public cxLabelTest {
protected:
    // The inherited SetUp comes first because it provides the form used here. The white background
    // keeps the black and red that the tests look for out of the form itself.
    void SetUp() override {
        cxLabelTest::SetUp();
        form->SetBounds(100, 100, 300, 200);
        form->SetColor(clWhite);
    }
    // Text and depth copies get different pure colours, black and red, so BoxOf can measure each
    // of them apart from the other in one picture.
    TcxLabel* AddSharpLabel(TRect ABounds, const String& ACaption) {
        TcxLabel* label = AddLabel(ABounds, ACaption, 16);
        label->Style()->Font()->SetQuality(fqNonAntialiased);
        label->Style()->SetTextColor(clBlack);
        label->Properties()->SetShadowedColor(clRed);
        return label;
    }
    // The box of the pixels of one colour inside R of the captured form.
    TRect BoxOf(TColor AColor, const TRect& R) {
        HBITMAP image = CaptureWindow(form->Handle());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, image);
        // Starts inside out, so a colour that does not occur gives Left >= Right. The tests use
        // that both to require a colour and to rule one out.
        TRect box{R.Right, R.Bottom, R.Left, R.Top};
        for (Integer y = R.Top; y < R.Bottom; ++y)
            for (Integer x = R.Left; x < R.Right; ++x)
                if (GetPixel(dc, x, y) == COLORREF(ColorToRGB(AColor))) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        // The bitmap has to leave the device context before it is deleted, since GDI does not
        // delete a bitmap that is still selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(image);
        return box;
    }
    // Repaints each label once the form is visible and then handles the waiting messages, so the
    // picture taken afterwards shows their final state.
    void Show(std::initializer_list<TcxLabel*> ALabels) {
        ShowForm();
        for (TcxLabel* label : ALabels) label->Repaint();
        Pump();
    }
};

// Measures the red copies against the black text, so the result does not depend on where exactly
// the font puts its glyphs inside the label.
TEST_F(cxLabelPixelsTest, DepthCopiesLieOnTheOrientationsSide) {
    struct TCase {
        const char* name;
        TcxLabelEffect effect;
        Word depth;
        TcxLabelOrientation orientation;
        TPoint leftTopShift;  // of the copies' box against the text's
        TPoint rightBottomShift;
    };
    // Only shifts other than 0 are compared. Extruding by 5 to the lower right must move the right
    // and bottom edges of the red by 5 beyond the black; cool with 4 to the left must move its
    // left edge by -4.
    const TCase cases[] = {
        {"extrude 5 to the lower right", cxleExtrude, 5, cxoRightBottom, {0, 0}, {5, 5}},
        {"cool 4 to the left", cxleCool, 4, cxoLeft, {-4, 0}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TcxLabel* label = AddSharpLabel(TRect{20, 20, 220, 80}, u"Wall");
        label->Properties()->SetLabelEffect(c.effect);
        label->Properties()->SetDepth(c.depth);
        label->Properties()->SetOrientation(c.orientation);
        Show({label});
        const TRect area{20, 20, 220, 80};
        const TRect text = BoxOf(clBlack, area), copies = BoxOf(clRed, area);
        ASSERT_LT(text.Left, text.Right);
        ASSERT_LT(copies.Left, copies.Right);
        if (c.leftTopShift.X != 0) EXPECT_EQ(copies.Left - text.Left, c.leftTopShift.X);
        if (c.rightBottomShift.X != 0) EXPECT_EQ(copies.Right - text.Right, c.rightBottomShift.X);
        if (c.rightBottomShift.Y != 0) EXPECT_EQ(copies.Bottom - text.Bottom, c.rightBottomShift.Y);
        // The next case uses the same area, so this label must not remain under the new one.
        label->Free();
    }
}

TEST_F(cxLabelPixelsTest, RaisedLabelsDrawTwoOrThreePassesByFontSize) {
    TcxLabel* small = AddSharpLabel(TRect{10, 10, 140, 60}, u"Raised");
    // Replaces the 16 points set by AddSharpLabel. The two labels lie on either side of the limit,
    // with 10 and 12 points.
    small->Style()->Font()->SetSize(10);
    small->Properties()->SetLabelStyle(cxlsRaised);
    TcxLabel* large = AddSharpLabel(TRect{150, 10, 290, 60}, u"Raised");
    large->Style()->Font()->SetSize(12);
    large->Properties()->SetLabelStyle(cxlsRaised);
    Show({small, large});
    const TRect smallArea{10, 10, 140, 60}, largeArea{150, 10, 290, 60};
    // Left >= Right is the empty box, so the small label has no pixel in the shadow colour.
    EXPECT_GE(BoxOf(clBtnShadow, smallArea).Left, BoxOf(clBtnShadow, smallArea).Right) << "no shadow pass below 12 points";
    const TRect shadow = BoxOf(clBtnShadow, largeArea), text = BoxOf(clBlack, largeArea);
    ASSERT_LT(shadow.Left, shadow.Right);
    EXPECT_EQ(shadow.Right - text.Right, 1) << "the shadow lies two pixels from the origin, the text one";
    EXPECT_EQ(shadow.Bottom - text.Bottom, 1);
}

// With accelerators on, "&&" stands for one ampersand; with them off, "&" is drawn as it is. Both
// labels then show "A&B". They lie in different rows, so the sizes of their boxes are compared and
// not the positions.
TEST_F(cxLabelPixelsTest, AmpersandsFollowTheAcceleratorSetting) {
    TcxLabel* doubled = AddSharpLabel(TRect{10, 10, 140, 40}, u"A&&B");
    TcxLabel* plain = AddSharpLabel(TRect{10, 50, 140, 80}, u"A&B");
    plain->Properties()->SetShowAccelChar(false);
    Show({doubled, plain});
    const TRect a = BoxOf(clBlack, TRect{10, 10, 140, 40}), b = BoxOf(clBlack, TRect{10, 50, 140, 80});
    EXPECT_EQ(a.Width(), b.Width()) << "\"&&\" shows one \"&\"";
    EXPECT_EQ(a.Height(), b.Height());
}

// ==== Pictures

TEST_F(cxLabelTest, TransparentTurnedExtrudedAndOutlinedLabels) {
    form->SetBounds(100, 100, 320, 160);
    // The bytes of a TColor run blue, green, red, so this is a light tone with red F0, green E0
    // and blue C0. It shows through the transparent labels, and a label that filled its own
    // background in another colour would differ from the reference.
    form->SetColor(TColor(0x00C0E0F0));
    TcxLabel* accel = AddLabel(TRect{8, 8, 150, 30}, u"&Nombre del contacto");
    accel->SetTransparent(true);
    TcxLabel* turned = AddLabel(TRect{160, 8, 190, 150}, u"Vertical", 10);
    turned->SetTransparent(true);
    turned->Properties()->SetAngle(90);
    // The extruded label is the one left opaque, so the picture covers a filled background as
    // well.
    TcxLabel* extruded = AddLabel(TRect{8, 40, 150, 80}, u"Extrude", 16);
    extruded->Properties()->SetLabelEffect(cxleExtrude);
    extruded->Properties()->SetDepth(5);
    extruded->Properties()->SetShadowedColor(clGray);
    TcxLabel* outlined = AddLabel(TRect{8, 90, 150, 150}, u"Outline", 24);
    outlined->SetTransparent(true);
    outlined->Properties()->SetLabelStyle(cxlsOutLine);
    outlined->Style()->Font()->SetStyle(TFontStyles{fsBold});
    outlined->Style()->SetTextColor(clNavy);
    ShowForm();
    for (TcxLabel* label : {accel, turned, extruded, outlined}) label->Repaint();
    Pump();
    // Checked apart from the picture, so a missing effect is reported by name and not just as a
    // difference in the image.
    EXPECT_TRUE(extruded->ViewInfo()->IsDepthEffectActive());

    HBITMAP image = CaptureWindow(form->Handle());
    // EXPECT and not ASSERT, so the test goes on after a mismatch and still deletes the captured
    // bitmap, which belongs to it.
    EXPECT_TRUE(MatchesReference(image, "controls/editors/references/label-effects.png"));
    DeleteObject(image);
}

}  // namespace
