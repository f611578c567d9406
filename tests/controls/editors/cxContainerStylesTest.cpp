// State styles and style controllers: fallbacks per state, the controller chain, writes that
// land on the normal style, notification batching, direct access and form streaming.

#include "controls/editors/cxContainer.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A container whose preference for the parent's colour the test chooses.
class TParentColorContainer : public TcxContainer {
    QV_CLASS(TParentColorContainer, TcxContainer)
    explicit TParentColorContainer(TComponent* AOwner, bool ADefaultParentColor = false)
        : TcxContainer(AOwner), defaultParentColor(ADefaultParentColor) {
        // Called from this body because defaultParentColor is set by now and virtual calls reach
        // this class; inside the base constructor DefaultParentColor() would still resolve to
        // TcxContainer's own version.
        InitParentColor();
    }
    bool DefaultParentColor() override { return defaultParentColor; }
    bool defaultParentColor;
};

// Members initialise in declaration order: the controller first, then the reference to its styles,
// then the pointers taken from them. Reordering them would read members not yet built. The
// pointers are borrowed from the controller, so they are valid only while the fixture lives.
struct TStylesFixture {
    TcxStyleController controller{nullptr};
    TcxContainerStyles& styles = *controller.Styles();
    TcxContainerStyle* normal = styles.Style();
    TcxContainerStyle* active = styles.StyleFocused();
    TcxContainerStyle* disabled = styles.StyleDisabled();
    TcxContainerStyle* hot = styles.StyleHot();
};

struct TStyleEdgeCase {
    const char* name;
    std::function<void(TStylesFixture&)> check;
};

// Each row's lambda gets a fixture of its own, so values assigned by one case cannot reach the
// next and the rows can be reordered freely.
TEST(cxContainerStyleTest, EdgeCasesOfAssignmentsFallbacksAndTheControllerChain) {
    const TStyleEdgeCase cases[] = {
        {"nothing assigned, ultra-flat look",
         [](TStylesFixture& f) {
             // No border style is assigned, so the look-and-feel kind supplies it for the normal,
             // focused and hot styles alike.
             f.normal->LookAndFeel()->SetKind(lfUltraFlat);
             EXPECT_EQ(f.normal->BorderStyle(), cbsUltraFlat);
             EXPECT_EQ(f.active->BorderStyle(), cbsUltraFlat);
             EXPECT_EQ(f.hot->BorderStyle(), cbsUltraFlat);
             // The disabled style has fallback colours of its own, clBtnShadow, where the focused
             // style defers to the normal one and reads clWindowFrame.
             EXPECT_EQ(f.disabled->BorderColor(), clBtnShadow);
             EXPECT_EQ(f.disabled->TextColor(), clBtnShadow);
             EXPECT_EQ(f.normal->BorderColor(), clWindowFrame);
             EXPECT_EQ(f.active->BorderColor(), clWindowFrame) << "defers to the normal style";
         }},
        {"border style by look-and-feel kind",
         [](TStylesFixture& f) {
             // One fixture serves the whole loop, so every SetKind has to replace the border
             // derived from the kind before it. lfStandard is the pair whose names differ: it
             // gives cbs3D.
             const std::pair<TcxLookAndFeelKind, TcxContainerBorderStyle> kinds[] = {
                 {lfFlat, cbsFlat}, {lfStandard, cbs3D}, {lfUltraFlat, cbsUltraFlat}, {lfOffice11, cbsOffice11}};
             for (auto [kind, borderStyle] : kinds) {
                 f.normal->LookAndFeel()->SetKind(kind);
                 EXPECT_EQ(f.normal->BorderStyle(), borderStyle) << kind;
             }
         }},
        {"single border: focused and hot thicken only while hot tracking",
         [](TStylesFixture& f) {
             // Only the normal style is assigned. The focused and hot styles work out a
             // highlighted form of its cbsSingle, which is cbsThick, while the disabled style
             // repeats it unchanged.
             f.normal->SetBorderStyle(cbsSingle);
             EXPECT_EQ(f.active->BorderStyle(), cbsThick);
             EXPECT_EQ(f.hot->BorderStyle(), cbsThick);
             EXPECT_EQ(f.disabled->BorderStyle(), cbsSingle);
             // Written through the hot style but stored on the normal one, so it switches off
             // highlighting for the focused style too and both fall back to cbsSingle.
             f.hot->SetHotTrack(false);
             EXPECT_FALSE(f.normal->HotTrack()) << "hot tracking is the normal style's";
             EXPECT_EQ(f.active->BorderStyle(), cbsSingle);
             EXPECT_EQ(f.hot->BorderStyle(), cbsSingle);
         }},
        {"highlighted border rows",
         [](TStylesFixture& f) {
             // Each pair is the normal style's border and what the focused style makes of it:
             // cbsNone rises to cbsFlat and cbsFlat to cbs3D, while the other four stay as they
             // are. Hot tracking is left at its initial state, which the single border case shows
             // to be on.
             const std::pair<TcxContainerBorderStyle, TcxContainerBorderStyle> rows[] = {
                 {cbsNone, cbsFlat}, {cbsThick, cbsThick}, {cbsFlat, cbs3D}, {cbs3D, cbs3D},
                 {cbsUltraFlat, cbsUltraFlat}, {cbsOffice11, cbsOffice11}};
             for (auto [parent, highlighted] : rows) {
                 f.normal->SetBorderStyle(parent);
                 EXPECT_EQ(f.active->BorderStyle(), highlighted) << parent;
                 EXPECT_EQ(f.disabled->BorderStyle(), parent) << parent;
             }
         }},
        {"font written on the disabled style lands on the normal style",
         [](TStylesFixture& f) {
             TFont font;
             font.SetName(u"Courier New");
             // The font is held once, on the normal style. A state style passes the write on and
             // does not mark svFont as assigned in its own set.
             f.disabled->SetFont(&font);
             EXPECT_EQ(f.normal->Font()->Name(), u"Courier New");
             EXPECT_TRUE(f.normal->AssignedValues().Contains(svFont));
             EXPECT_FALSE(f.disabled->AssignedValues().Contains(svFont));
             // Edges follow the same route as the font: written on the hot style, read back from
             // the normal one.
             f.hot->SetEdges({bLeft});
             EXPECT_EQ(f.normal->Edges(), TcxBorders{bLeft});
         }},
        {"a cycle of controllers is refused",
         [](TStylesFixture& f) {
             TcxStyleController b(nullptr);
             b.Style()->SetStyleController(&f.controller);
             // Accepting this link would close the loop from the fixture's controller to b and
             // back, and a search for an unassigned value could go round it without end. The call
             // is refused quietly: the link stays null and b keeps following the fixture's
             // controller.
             f.normal->SetStyleController(&b);
             EXPECT_EQ(f.normal->StyleController(), nullptr) << "B already follows A";
             EXPECT_EQ(b.Style()->StyleController(), &f.controller);
             f.normal->SetStyleController(&f.controller);
             EXPECT_EQ(f.normal->StyleController(), nullptr) << "a controller never follows itself";
         }},
        {"values come through a chain of controllers, own values first",
         [](TStylesFixture& f) {
             // The chain is user, then the fixture's controller, then top. On leaving the lambda
             // user is destroyed first and then top, while the fixture's controller still follows
             // it, so the case also relies on a dying controller releasing its listeners.
             TcxStyleController top(nullptr);
             top.StyleHot()->SetTextColor(clRed);
             top.Style()->SetShadow(true);
             f.normal->SetStyleController(&top);
             TcxStyleController user(nullptr);
             user.Style()->SetStyleController(&f.controller);
             // Neither user nor the fixture's controller assigns a hot text colour, so the search
             // takes two steps and stays on the hot style at each, ending at the clRed set on top.
             EXPECT_EQ(user.StyleHot()->TextColor(), clRed);
             EXPECT_TRUE(user.Style()->Shadow());
             // The answer covers the whole chain: user's hot style holds no text colour of its own
             // until the next statement.
             EXPECT_TRUE(user.StyleHot()->IsValueAssigned(svTextColor));
             user.StyleHot()->SetTextColor(clLime);
             EXPECT_EQ(user.StyleHot()->TextColor(), clLime);
             // The ten style values are numbered 0 to 9, so 10 is the first number past the end.
             // It must answer false and not test a bit outside the set.
             EXPECT_FALSE(user.Style()->IsValueAssigned(TcxContainerStyleValue(10))) << "no such value";
         }},
        {"value names",
         [](TStylesFixture& f) {
             // Starts at a value none of the lookups should return, so a lookup that succeeds
             // without writing its result would show. Names match whatever their case and carry no
             // sv prefix.
             TcxContainerStyleValue value = svTextStyle;
             EXPECT_TRUE(f.normal->GetStyleValue(u"bordercolor", value));
             EXPECT_EQ(value, svBorderColor);
             EXPECT_TRUE(f.normal->GetStyleValue(u"TRANSPARENTBORDER", value));
             EXPECT_EQ(value, svTransparentBorder);
             EXPECT_FALSE(f.normal->GetStyleValue(u"Caption", value));
             // Starts non-empty to show that a failed lookup clears the name as well as returning
             // false.
             String name = u"x";
             EXPECT_FALSE(f.normal->GetStyleValueName(TcxContainerStyleValue(10), name));
             EXPECT_EQ(name, u"");
             EXPECT_FALSE(f.normal->IsExtendedStylePropertyPublished(u"Shadow"));
             EXPECT_FALSE(f.normal->IsExtendedStylePropertyPublished(u"StyleController"));
             EXPECT_TRUE(f.normal->IsExtendedStylePropertyPublished(u"TextColor"));
             // Caption is no style value, yet the answer is true: the method turns down particular
             // names and lets unknown ones through.
             EXPECT_TRUE(f.normal->IsExtendedStylePropertyPublished(u"Caption"));
         }},
        {"writes between BeginUpdate and EndUpdate notify once",
         [](TStylesFixture& f) {
             Integer changes = 0;
             f.normal->SetOnChanged([&](TObject*) { ++changes; });
             // Three writes follow inside the bracket. They take effect at once but their
             // notifications are held back, so the counter reads 0 before EndUpdate and 1 after
             // it.
             f.normal->BeginUpdate();
             f.normal->SetBorderColor(clRed);
             f.normal->SetColor(clYellow);
             f.normal->SetTextStyle({fsBold});
             EXPECT_EQ(changes, 0);
             f.normal->EndUpdate();
             EXPECT_EQ(changes, 1);
             f.normal->SetBorderColor(clRed);
             EXPECT_EQ(changes, 1) << "an unchanged assigned value is no change";
         }},
        {"restoring defaults forgets every assignment",
         [](TStylesFixture& f) {
             f.normal->SetColor(clYellow);
             f.active->SetTextColor(clRed);
             // Clears the assigned sets of the state styles as well as the normal one, so the
             // focused text colour defers to the normal style again.
             f.styles.RestoreDefaults();
             EXPECT_TRUE(f.normal->AssignedValues().Empty());
             EXPECT_TRUE(f.active->AssignedValues().Empty());
             EXPECT_EQ(f.active->TextColor(), f.normal->TextColor());
         }},
    };
    for (const TStyleEdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStylesFixture fixture;
        c.check(fixture);
    }
}

TEST(cxContainerStyleTest, ControllerColourReachesAContainerThatDoesNotFollowItsParent) {
    TForm form(nullptr);
    // Declared after the form, so it is destroyed before the form frees the container. The
    // container's style must have let go of its controller by then.
    TcxStyleController controller(nullptr);
    controller.Style()->SetColor(clYellow);
    auto* container = new TParentColorContainer(&form, false);
    container->SetParent(&form);
    // While ParentColor is on, the parent's colour would be read in place of the controller's.
    container->SetParentColor(false);
    container->Style()->SetStyleController(&controller);
    EXPECT_EQ(container->Style()->Color(), clYellow);
    EXPECT_EQ(container->StyleFocused()->Color(), clYellow);
    EXPECT_EQ(container->StyleHot()->Color(), clYellow);
    // The controller's yellow is set on its normal style. The disabled style does not borrow it
    // and uses its own clBtnFace.
    EXPECT_EQ(container->StyleDisabled()->Color(), clBtnFace);
    EXPECT_EQ(container->FakeStyleController(), &controller);
}

TEST(cxContainerStyleTest, ParentColourAndFallbacksOfAContainerThatFollowsItsParent) {
    TForm form(nullptr);
    form.SetColor(clAqua);
    auto* container = new TParentColorContainer(&form, true);
    container->SetParent(&form);
    EXPECT_TRUE(container->ParentColor());
    EXPECT_EQ(container->Style()->Color(), clAqua) << "the parent's colour while ParentColor";
    EXPECT_EQ(container->StyleDisabled()->Color(), clAqua);
    // The container drops back to the default clBtnFace; the aqua it was showing was read from the
    // parent and never became an assigned value.
    container->SetParentColor(false);
    EXPECT_EQ(container->Style()->Color(), clBtnFace);
}

TEST(cxContainerStyleTest, ControllerFreedFirstDetachesEveryListener) {
    // Created on the heap so that it can be deleted while a and b still follow it.
    auto* controller = new TcxStyleController(nullptr);
    controller->Style()->SetBorderColor(clRed);
    TcxStyleController a(nullptr), b(nullptr);
    a.Style()->SetStyleController(controller);
    b.Style()->SetStyleController(controller);
    EXPECT_EQ(controller->ListenerCount(), 2);
    EXPECT_EQ(a.Style()->BorderColor(), clRed);
    // Following a controller links the look-and-feel objects too, so the kind can come down the
    // chain along with the style values.
    EXPECT_EQ(a.Style()->LookAndFeel()->MasterLookAndFeel(), controller->Style()->LookAndFeel());
    Integer changes = 0;
    a.SetOnStyleChanged([&](TObject*) { ++changes; });
    controller->Style()->SetBorderColor(clBlue);
    EXPECT_EQ(a.Style()->BorderColor(), clBlue);
    EXPECT_EQ(changes, 1) << "a controller change reaches the following styles";
    // The controller must clear the link in both followers as it goes. Otherwise the BorderColor
    // read below would go through a dangling pointer; with the link gone it gives the default
    // clWindowFrame.
    delete controller;
    EXPECT_EQ(a.Style()->StyleController(), nullptr);
    EXPECT_EQ(b.Style()->StyleController(), nullptr);
    EXPECT_EQ(a.Style()->BorderColor(), clWindowFrame);
}

TEST(cxContainerStyleTest, DirectAccessStylesReadTheirDataAndNeverNotify) {
    TFont font;
    font.SetStyle({fsItalic});
    // The second argument turns on direct access: getters answer straight from StyleData with no
    // fallback. The font is declared earlier and so outlives the style, which keeps only a pointer
    // to it.
    TcxContainerStyle style(nullptr, true);
    Integer changes = 0;
    style.SetOnChanged([&](TObject*) { ++changes; });
    style.StyleData.Color = clYellow;
    style.StyleData.FontColor = clRed;
    style.SetFont(&font);
    EXPECT_EQ(style.Font(), &font) << "the font is referenced, not copied";
    // 0x3FF is ten bits set, one for each style value: everything counts as assigned, including
    // values this test has not written.
    EXPECT_EQ(style.AssignedValues().Bits(), 0x3FFu);
    // An untouched field is returned raw. An ordinary style would resolve the same gap to
    // clWindowFrame.
    EXPECT_EQ(style.BorderColor(), clDefault);
    EXPECT_TRUE(style.Edges().Empty());
    EXPECT_FALSE(style.Shadow());
    EXPECT_TRUE(style.TransparentBorder());
    EXPECT_EQ(style.Color(), clYellow);
    EXPECT_EQ(style.TextColor(), clRed);
    EXPECT_EQ(style.TextStyle(), TFontStyles{fsItalic});
    style.SetBorderStyle(cbsThick);
    EXPECT_EQ(style.BorderStyle(), cbsThick);
    EXPECT_EQ(changes, 0);

    TcxContainerStyle copy(nullptr, false);
    // The target is an ordinary style, which owns its font, so the separate FontColor of the
    // source has to be carried over into that font.
    copy.Assign(&style);
    EXPECT_EQ(copy.Font()->Color(), clRed) << "a direct-access source gives its text colour to the font";
    EXPECT_EQ(copy.BorderStyle(), cbsThick);
}

TEST(cxContainerStyleTest, AssignFromAForeignSourceRaisesTheHostConversionError) {
    TcxContainerStyle style(nullptr, false);
    TFont font;
    EXPECT_THROW(style.Assign(&font), EConvertError);
}

TEST(cxContainerStyleTest, FormStreamStoresOnlyAssignedValuesAndReadsThemBack) {
    TMemoryStream stream;
    {
        // The source lives in an inner block, so it is gone before reading starts and nothing in
        // the copy can come from it.
        TcxStyleController source(nullptr);
        source.Style()->SetBorderColor(clRed);
        source.Style()->SetShadow(true);
        source.StyleDisabled()->SetTextColor(clGreen);
        source.StyleHot()->SetBorderStyle(cbsThick);
        WriteComponentToStream(stream, &source);
    }
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Style.BorderColor", "Style.Shadow", "StyleDisabled.TextColor", "StyleHot.BorderStyle"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // These names cover a normal value left alone, a value assigned on a different state only, and
    // the font entries that appear when a font is assigned.
    for (const char* unstored : {"Style.Color", "Style.Edges", "StyleHot.TextColor", "IsFontAssigned", "Style.Font"})
        EXPECT_EQ(bytes.find(FormStreamName(unstored)), std::string::npos) << unstored;

    // Writing leaves the position at the end of the stream; without the rewind the reader would
    // find no data.
    stream.SetPosition(0);
    TcxStyleController copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    EXPECT_EQ(copy.Style()->BorderColor(), clRed);
    EXPECT_TRUE(copy.Style()->Shadow());
    EXPECT_EQ(copy.StyleDisabled()->TextColor(), clGreen);
    EXPECT_EQ(copy.StyleHot()->BorderStyle(), cbsThick);
    // Compares the exact set: reading marks the two streamed values as assigned and leaves the
    // others to their fallbacks.
    EXPECT_EQ(copy.Style()->AssignedValues(), (TcxContainerStyleValues{svBorderColor, svShadow}));
}

TEST(cxContainerStyleTest, BorderStyleStreamsByName) {
    const TcxContainerBorderStyle styles[] = {cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11};
    const char* names[] = {"cbsNone", "cbsSingle", "cbsThick", "cbsFlat", "cbs3D", "cbsUltraFlat", "cbsOffice11"};
    for (std::size_t i = 0; i < std::size(styles); ++i) {
        SCOPED_TRACE(names[i]);
        TMemoryStream stream;
        {
            TcxStyleController source(nullptr);
            source.Style()->SetBorderStyle(styles[i]);
            WriteComponentToStream(stream, &source);
        }
        const std::string bytes = FormStreamBytes(stream);
        const std::size_t property = bytes.find(FormStreamName("Style.BorderStyle"));
        ASSERT_NE(property, std::string::npos);
        // Checking the exact position ties the identifier to this property, where a plain search
        // could be satisfied by the same text elsewhere in the stream.
        EXPECT_EQ(bytes.find(FormStreamName(names[i])), property + FormStreamName("Style.BorderStyle").size() + 3)
            << "the value follows the name as an identifier (its kind and length between)";

        stream.SetPosition(0);
        TcxStyleController copy(nullptr);
        ReadComponentFromStream(stream, &copy);
        EXPECT_EQ(copy.Style()->BorderStyle(), styles[i]);
        EXPECT_TRUE(copy.Style()->IsValueAssigned(svBorderStyle));
    }
}

TEST(cxContainerStyleTest, IsFontAssignedReadAsFalseStillMarksTheFontAssigned) {
    TMemoryStream stream;
    {
        TcxStyleController source(nullptr);
        TFont sameAsDefault;
        sameAsDefault.Assign(source.Style()->Font());
        // The font equals the one already in use, so there is no difference to store. The
        // assignment itself is what IsFontAssigned records in the stream.
        source.Style()->SetFont(&sameAsDefault);
        WriteComponentToStream(stream, &source);
    }
    std::string bytes = FormStreamBytes(stream);
    const std::string name = FormStreamName("IsFontAssigned");
    const auto at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    const auto value = at + name.size();
    ASSERT_EQ(Byte(bytes[value]), vaTrue) << "written as True";
    // The value is the byte right after the name. It is overwritten in place, one byte for
    // another, so the offset found in the copied bytes holds for the stream and no later data
    // moves.
    static_cast<Byte*>(stream.Memory())[value] = vaFalse;

    stream.SetPosition(0);
    TcxStyleController copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    // Meeting the property in the stream is enough to mark the font assigned; the value read is
    // not consulted.
    EXPECT_TRUE(copy.Style()->AssignedValues().Contains(svFont));
}

}  // namespace
