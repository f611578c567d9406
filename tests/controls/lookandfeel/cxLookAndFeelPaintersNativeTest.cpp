// The native painter: with visual styles off it is the Standard painter but for its fixed
// answers; with a theme open, a recording theme shows which class, part and state each
// operation asks for.
#include "PainterTestSupport.h"
#include "VisualStylesTestSupport.h"

#include "controls/core/dxThemeManager.h"
#include "controls/core/dxUxTheme.h"
#include "controls/lookandfeel/dxOffice11.h"
#include "platform/rtl/CodePage.h"
#include "platform/win/Modules.h"
#include "platform/win/SystemInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Visual styles off

TEST(NativePainterWithoutVisualStyles, FixedAnswersDifferFromStandard) {
    // No fake theme is started in this test, so both painters answer from their own fixed values
    // and system metrics, with no theme call involved.
    TcxWinXPLookAndFeelPainter native;
    TcxStandardLookAndFeelPainter standard;
    EXPECT_EQ(native.LookAndFeelName(), u"Native");
    EXPECT_EQ(native.LookAndFeelStyle(), lfsNative);
    EXPECT_FALSE(native.NeedRedrawOnResize());
    // Each answer is held as an Integer so that sizes, colours and yes-or-no answers share one
    // table; a bool arrives as 1 or 0. Both columns are worked out while the array is being built,
    // so the loop only compares stored numbers.
    struct Case {
        const char* what;
        Integer native;
        Integer expected;
    } cases[] = {
        {"separator size", native.SeparatorSize(), 6},
        {"button text offset", native.ButtonTextOffset(), 2},
        {"button text shift", native.ButtonTextShift(), 0},
        {"sorting mark width", native.SortingMarkSize().X, 7},
        {"sorting mark height", native.SortingMarkSize().Y, 8},
        {"scheduler view content colour", native.DefaultSchedulerViewContentColor(), 0xD5FFFF},
        {"button hot track", native.IsButtonHotTrack(), 1},
        {"header hot track", native.IsHeaderHotTrack(), 1},
        {"expand button first", native.DrawExpandButtonFirst(), 0},
        {"footer cells first", native.FooterDrawCellsFirst(), 0},
        {"popup border width", native.GetEditPopupWindowBorderWidth(epbsDefault), 1},
        {"popup client edge", native.GetEditPopupWindowClientEdgeWidth(epbsDefault), 2},
        {"navigator button min width", native.NavigatorButtonMinSize().cx, 18},
        {"navigator button min height", native.NavigatorButtonMinSize().cy, 19},
        {"pressed glyph offset", native.NavigatorButtonPressedGlyphOffset().X, 0},
        {"bevel minimal shape", native.GetBevelMinimalShapeSize(dxbsBox).cx, 6},
        {"alert window corner", native.AlertWindowCornerRadius(), 5},
        {"progress offsets", native.SchedulerEventProgressOffsets().Left, 3},
        {"breadcrumb borders", native.BreadcrumbEditBordersSize().Bottom, 1},
        {"breadcrumb fading", native.BreadcrumbEditIsFadingSupports(), 1},
        {"breadcrumb chunk padding", native.BreadcrumbEditProgressChunkPadding().Right, 0},
        // The rows that open a class take the Standard answer.
        {"border size", native.BorderSize(), standard.BorderSize()},
        {"button border size", native.ButtonBorderSize(cxbsDefault), standard.ButtonBorderSize(cxbsNormal)},
        {"header border size", native.HeaderBorderSize(), standard.HeaderBorderSize()},
        {"expand button size", native.ExpandButtonSize(), standard.ExpandButtonSize()},
        {"check button size", native.CheckButtonSize().cx, standard.CheckButtonSize().cx},
        {"footer cell offset", native.FooterCellOffset(), standard.FooterCellOffset()},
        {"tab border size", native.TabBorderSize(false), standard.TabBorderSize(false)},
        {"minimal thumb", native.ScrollBarMinimalThumbSize(true), standard.ScrollBarMinimalThumbSize(true)},
        {"button colour", native.ButtonColor(cxbsHot), standard.ButtonColor(cxbsHot)},
        {"scheduler border colour", native.DefaultSchedulerBorderColor(), standard.DefaultSchedulerBorderColor()},
        {"small close width", native.SmallCloseButtonSize().cx, standard.SmallCloseButtonSize().cx},
        {"zoom in width", native.GetZoomInButtonSize().cx, standard.GetZoomInButtonSize().cx},
    };
    // EXPECT rather than ASSERT, so one wrong answer does not hide those after it; the streamed
    // name tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(c.native, c.expected) << c.what;
}

// The rectangle is 7 wide and 8 high, from 2 to 9 and from 2 to 10, which is the mark size the
// test above expects. The surface is larger, so pixels drawn outside the rectangle would have room
// to show.
TEST(NativePainterWithoutVisualStyles, SortingMarksAreDrawnInTheShadowColourOnly) {
    TcxWinXPLookAndFeelPainter native;
    TPainterSurface surface(12, 12);
    native.DrawSortingMark(surface.Canvas(), TRect{2, 2, 9, 10}, true);
    // The count proves that something was drawn at all; the comparison after it then proves that
    // no other colour took part. Neither check is enough without the other.
    EXPECT_GT(surface.Count(clBtnShadow), 0);
    EXPECT_EQ(surface.Map(), surface.MapOf(clBtnShadow)) << "no highlight edge";
}

// ---- A recording theme

struct TRecordingTheme {
    // Names of the opened classes in opening order. A handle is the position in this list plus
    // one, so entries must not be removed or reordered while a handle is in use.
    std::vector<std::u16string> classes;
    // Classes that refuse to open. A name has to match the whole string passed to
    // RecOpenThemeData, and is looked at only at the moment of opening.
    std::set<std::u16string> missing;
    // One entry for each drawing call, each ending in "; ". The text and edge recorders count on
    // that two-character ending to slip in extra numbers.
    std::string log;
    // The single size reported for whatever part, state and kind of size is asked for. Tests that
    // measure set width and height apart so that a mix-up of the two shows.
    SIZE partSize{16, 16};
    // The rectangles of the backgrounds and texts drawn, in order.
    std::vector<TRect> rects;
};
// The recorders are plain functions with no argument to carry their state, so they reach it
// through this pointer. The fixture sets it before the theme starts and clears it after; the
// recorders that use it must not run outside that span.
TRecordingTheme* recordingTheme = nullptr;

// Turns a handle back into its class name: handle 1 is classes[0], handle 2 is classes[1]. It
// takes only handles given out by RecOpenThemeData; a null handle would index outside the list.
std::string RecordedClassOf(HTHEME ATheme) {
    const std::u16string& name = recordingTheme->classes[std::size_t(reinterpret_cast<NativeUInt>(ATheme)) - 1];
    return StringToUtf8(String(name.begin(), name.end()));
}

// Builds an entry from prefix, class, part and state, for example "Button 1 5; " or "text Button 1
// 3; ". The prefix brings its own trailing space, so backgrounds, which pass an empty one, start
// directly with the class name.
void Record(HTHEME ATheme, const char* AWhat, Integer APart, Integer AState) {
    recordingTheme->log += std::string(AWhat) + RecordedClassOf(ATheme) + " " + std::to_string(APart) + " " +
                           std::to_string(AState) + "; ";
}

// Opening is what creates a handle, and the same name opened twice gets two numbers that both lead
// back to it. The class list is recorded as one name and not split.
HTHEME RecOpenThemeData(HWND, LPCWSTR AClassList) {
    // WCHAR is a 16-bit unit on Windows, so the same characters can be read as char16_t, which is
    // what the recorded names are made of.
    const std::u16string name(reinterpret_cast<const char16_t*>(AClassList));
    // Null is how the real function reports a class the theme lacks. Returning before the push
    // keeps a refused class from using up a number.
    if (recordingTheme->missing.count(name)) return nullptr;
    recordingTheme->classes.push_back(name);
    // The size is taken after the push, so the first handle is 1 and a successful open is never
    // null.
    return reinterpret_cast<HTHEME>(NativeUInt(recordingTheme->classes.size()));
}
// The name stays in the list after closing, so the numbers of the other open handles do not shift.
HRESULT RecCloseThemeData(HTHEME) { return S_OK; }
// The answer is fixed at TRUE, so what varies between tests is which classes open, not whether
// theming is active.
BOOL RecIsThemeActive() { return TRUE; }
// Backgrounds are the unprefixed entries. The clip rectangle is ignored: what is stored is the
// full rectangle asked for, even where a caller means only a part of it to be visible.
HRESULT RecDrawThemeBackground(HTHEME ATheme, HDC, Integer APart, Integer AState, const RECT* ARect, const RECT*) {
    Record(ATheme, "", APart, AState);
    recordingTheme->rects.push_back(*ARect);
    return S_OK;
}
// Logs the first set of text flags and drops the string, its length and the second set. Its
// rectangle goes into the same list as the backgrounds, so a background followed by its text gives
// rects[0] and rects[1].
HRESULT RecDrawThemeText(HTHEME ATheme, HDC, Integer APart, Integer AState, LPCWSTR, Integer, DWORD AFlags, DWORD,
                         const RECT* ARect) {
    Record(ATheme, "text ", APart, AState);
    recordingTheme->rects.push_back(*ARect);
    // Inserts in front of the closing "; ": "text Button 1 3; " becomes "text Button 1 3 flags 37;
    // ".
    recordingTheme->log.insert(recordingTheme->log.size() - 2, " flags " + std::to_string(AFlags));
    return S_OK;
}
// Edges are logged but leave no rectangle in the list, and the optional content rectangle is not
// filled in.
HRESULT RecDrawThemeEdge(HTHEME ATheme, HDC, Integer APart, Integer AState, const RECT*, UINT AEdge, UINT AFlags,
                         RECT*) {
    Record(ATheme, "edge ", APart, AState);
    // The edge kind and the border flags go in front of the closing "; ", as in "edge Edit 0 0 4
    // 15; ".
    recordingTheme->log.insert(recordingTheme->log.size() - 2,
                               " " + std::to_string(AEdge) + " " + std::to_string(AFlags));
    return S_OK;
}
// Measuring adds nothing to the log, so a painter may ask for sizes as often as it needs without
// changing the expected drawing.
HRESULT RecGetThemePartSize(HTHEME, HDC, Integer, Integer, const RECT*, THEMESIZE, SIZE* ASize) {
    *ASize = recordingTheme->partSize;
    return S_OK;
}
// Makes a colour that names its own origin: property times 16 plus part. Property 204 of part 1
// gives 3265, and 3803 of part 4 gives 60852. Parts below 16 stay distinct. The state is left out,
// so colours of different states come out equal.
HRESULT RecGetThemeColor(HTHEME, Integer APart, Integer, Integer AProp, COLORREF* AColor) {
    *AColor = COLORREF(AProp * 16 + APart);
    return S_OK;
}
// Takes 3 off each side and 5 off top and bottom. The two differ so that an answer shows which
// inset it used: 3 is the side inset alone, while (3 + 5) / 2 = 4 needs both.
HRESULT RecGetThemeBackgroundContentRect(HTHEME, HDC, Integer, Integer, const RECT* ABounds, RECT* AContent) {
    *AContent = TRect{ABounds->Left + 3, ABounds->Top + 5, ABounds->Right - 3, ABounds->Bottom - 5};
    return S_OK;
}
// The fields of MARGINS run left, right, top, bottom, so left is 2, right 3, top 4 and bottom 5.
// With four different values, a margin applied to the wrong side changes the result.
HRESULT RecGetThemeMargins(HTHEME, HDC, Integer, Integer, Integer, const RECT*, MARGINS* AMargins) {
    *AMargins = MARGINS{2, 3, 4, 5};
    return S_OK;
}
// Puts the recorders in place of the system theme library for the length of one test. Each test
// gets a new fixture object, so a size, a missing class or a theme name set in one test does not
// carry over into the next.
class NativePainterUnderATheme : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the styles start, because the recorders reach the theme through this
        // pointer from their first call on.
        recordingTheme = &theme_;
        // Every theme function is registered under the name of the system library, so the
        // painter's ordinary calls land in the recorders above.
        styles_.Start([](TModuleExportScope& AScope) {
            AScope.RegisterFunction(u"uxtheme", "OpenThemeData", &RecOpenThemeData);
            AScope.RegisterFunction(u"uxtheme", "CloseThemeData", &RecCloseThemeData);
            AScope.RegisterFunction(u"uxtheme", "IsThemeActive", &RecIsThemeActive);
            AScope.RegisterFunction(u"uxtheme", "DrawThemeBackground", &RecDrawThemeBackground);
            AScope.RegisterFunction(u"uxtheme", "DrawThemeText", &RecDrawThemeText);
            AScope.RegisterFunction(u"uxtheme", "DrawThemeEdge", &RecDrawThemeEdge);
            AScope.RegisterFunction(u"uxtheme", "GetThemePartSize", &RecGetThemePartSize);
            AScope.RegisterFunction(u"uxtheme", "GetThemeColor", &RecGetThemeColor);
            AScope.RegisterFunction(u"uxtheme", "GetThemeBackgroundContentRect", &RecGetThemeBackgroundContentRect);
            AScope.RegisterFunction(u"uxtheme", "GetThemeMargins", &RecGetThemeMargins);
        });
    }
    // Stopping comes before clearing the pointer, so a theme call made while the styles shut down
    // still finds its recording.
    void TearDown() override {
        styles_.Stop();
        recordingTheme = nullptr;
    }
    // What one drawing asked the theme to draw.
    std::string Drawn(const std::function<void(TcxCanvas*)>& ADraw) {
        // A new surface for each drawing; its pixels are not looked at, only what reached the
        // theme.
        TPainterSurface surface(40, 40);
        // Log and rectangles are emptied before the drawing, not after, so a test can still read
        // theme_.rects once this returns. The class list is left alone because handles opened
        // earlier are positions in it.
        theme_.log.clear();
        theme_.rects.clear();
        ADraw(surface.Canvas());
        return theme_.log;
    }
    // Declared ahead of the styles and the painter: members are destroyed in reverse order, so the
    // recording outlives both.
    TRecordingTheme theme_;
    TFakeVisualStyles styles_;
    TcxWinXPLookAndFeelPainter painter_;
};

// Runs each operation alone and compares the whole log, so an extra theme call fails a row just as
// a missing or wrong one does.
TEST_F(NativePainterUnderATheme, EachOperationDrawsItsClassPartAndState) {
    // The lambdas in the table capture this reference and R by reference, which holds because they
    // run only inside this test.
    TcxWinXPLookAndFeelPainter& p = painter_;
    const TRect R{0, 0, 30, 30};
    struct Case {
        const char* what;
        // Stored as a function and not run while the table is built, so the row is drawn under the
        // settings in force when the loop reaches it.
        std::function<void(TcxCanvas*)> draw;
        // Arrow, check and radio states come in groups of four: normal, hot, pressed, disabled.
        // Left is the third arrow group, so left hot is 2 * 4 + 2 = 10, and right disabled is 3 *
        // 4 + 4 = 16. Grayed is the third check group, so grayed pressed is 2 * 4 + 3 = 11. An
        // empty string means the theme was asked to draw nothing.
        std::string expected;
    } cases[] = {
        {"arrow up default", [&](auto* c) { p.DrawArrow(c, R, cxbsDefault, adUp); }, "ScrollBar 1 1; "},
        {"arrow left hot", [&](auto* c) { p.DrawArrow(c, R, cxbsHot, adLeft); }, "ScrollBar 1 10; "},
        {"arrow right disabled", [&](auto* c) { p.DrawArrow(c, R, cxbsDisabled, adRight); }, "ScrollBar 1 16; "},
        {"arrow border default", [&](auto* c) { p.DrawArrowBorder(c, R, cxbsDefault); }, "Button 1 5; "},
        {"border", [&](auto* c) { p.DrawBorder(c, R); }, "ListView 5 0; "},
        {"vertical separator", [&](auto* c) { p.DoDrawSeparator(c, R, true); }, "ToolBar 5 1; "},
        {"horizontal separator", [&](auto* c) { p.DoDrawSeparator(c, R, false); }, "ToolBar 6 1; "},
        {"button pressed with caption", [&](auto* c) { p.DrawButton(c, R, u"Ok", cxbsPressed); },
         "Button 1 3; text Button 1 3 flags 37; "},
        {"tool button hot",
         [&](auto* c) { p.DrawButton(c, R, String(), cxbsHot, true, clDefault, clDefault, false, true); },
         "ToolBar 1 2; "},
        {"small button default", [&](auto* c) { p.DrawSmallButton(c, R, cxbsDefault); }, "Button 1 5; "},
        {"command link hot", [&](auto* c) { p.DrawCommandLinkBackground(c, R, cxbsHot); }, "Button 6 2; "},
        {"command link glyph pressed", [&](auto* c) { p.DrawCommandLinkGlyph(c, TPoint{2, 2}, cxbsPressed); },
         "Button 7 3; "},
        {"popup border", [&](auto* c) {
             TRect border = R;
             p.DrawEditPopupWindowBorder(c, border, epbsDefault, false);
         },
         "ListBox 3 3; "},
        {"month header, the last", [&](auto* c) {
             p.DrawMonthHeader(c, R, u"May", TcxNeighbors{nLeft}, TcxViewParams{}, TcxArrowDirections{}, 10);
         },
         "Header 1 1; text Header 1 1 flags 10277; "},
        {"expand collapsed", [&](auto* c) { p.DrawExpandButton(c, R, false); }, "TreeView 2 1; "},
        {"small expand expanded", [&](auto* c) { p.DrawSmallExpandButton(c, R, true, clBlack); }, "TreeView 2 2; "},
        {"group expand expanded hot", [&](auto* c) { p.DrawGroupExpandButton(c, R, true, cxbsHot); },
         "ExplorerBar 6 2; "},
        {"group expand collapsed disabled", [&](auto* c) { p.DrawGroupExpandButton(c, R, false, cxbsDisabled); },
         "ExplorerBar 7 1; "},
        {"check unchecked disabled", [&](auto* c) { p.DrawCheck(c, R, cxbsDisabled, cbsUnchecked, clDefault); },
         "Button 3 4; "},
        {"check checked default", [&](auto* c) { p.DrawCheck(c, R, cxbsDefault, cbsChecked, clDefault); },
         "Button 3 5; "},
        {"check grayed pressed", [&](auto* c) { p.DrawCheck(c, R, cxbsPressed, cbsGrayed, clDefault); },
         "Button 3 11; "},
        {"check border", [&](auto* c) { p.DrawCheckBorder(c, R, cxbsNormal); }, ""},
        {"radio checked hot", [&](auto* c) { p.DrawRadioButton(c, 0, 0, cxbsHot, true, false, clWindow); },
         "Button 2 6; "},
        {"radio unchecked normal", [&](auto* c) { p.DrawRadioButton(c, 0, 0, cxbsNormal, false, false, clWindow); },
         "Button 2 1; "},
        {"footer border", [&](auto* c) { p.DrawFooterBorder(c, R); }, "edge Edit 0 0 4 15; "},
        {"footer cell",
         [&](auto* c) { p.DrawFooterCell(c, R, taRightJustify, vaBottom, false, u"7", nullptr, clBlack, clWhite); },
         "TrackBar 1 1; text TrackBar 1 1 flags 10282; "},
        {"filter close pressed", [&](auto* c) { p.DrawFilterCloseButton(c, R, cxbsPressed); }, "Window 19 3; "},
        {"filter drop-down disabled", [&](auto* c) { p.DrawFilterDropDownButton(c, R, cxbsDisabled, true); },
         "ComboBox 1 4; "},
        {"layout item normal", [&](auto* c) { p.LayoutViewDrawItem(c, R, cxbsNormal); }, ""},
        {"layout item pressed", [&](auto* c) { p.LayoutViewDrawItem(c, R, cxbsPressed); }, "Menu 14 2; "},
        {"layout item disabled", [&](auto* c) { p.LayoutViewDrawItem(c, R, cxbsDisabled); }, "Menu 14 4; "},
        {"tab hot", [&](auto* c) { p.DrawTab(c, R, cxBordersAll, u"A", cxbsHot, false, nullptr, clBlack, clWhite); },
         "Tab 1 2; text Tab 1 2 flags 10277; "},
        {"vertical tab pressed, drawn turned",
         [&](auto* c) { p.DrawTab(c, R, cxBordersAll, u"A", cxbsPressed, true, nullptr, clBlack, clWhite, true); },
         "Tab 1 3; text Tab 1 3 flags 8229; "},
        {"record caption on top, disabled",
         [&](auto* c) { p.LayoutViewDrawRecordCaption(c, R, R, cxgpTop, cxbsDisabled); },
         "Tab 1 5; "},
        {"record caption on the left, default",
         [&](auto* c) { p.LayoutViewDrawRecordCaption(c, R, R, cxgpLeft, cxbsDefault); }, "Tab 1 1; "},
        {"scheduler next button hot, a turned tab",
         [&](auto* c) { p.DrawSchedulerNavigationButton(c, R, true, cxbsHot, String(), TRect{}, TRect{5, 5, 12, 12}); },
         "Tab 1 2; "},
        {"tab border", [&](auto* c) { p.DrawTabBorder(c, R, bLeft, cxBordersAll, false); }, ""},
        {"tabs root", [&](auto* c) { p.DrawTabsRoot(c, R, cxBordersAll, false); }, "Tab 9 0; "},
        {"splitter", [&](auto* c) { p.DrawSplitter(c, R, true, true, true); }, ""},
        {"line down, horizontal", [&](auto* c) { p.DrawScrollBarPart(c, true, R, sbpLineDown, cxbsNormal); },
         "ScrollBar 1 13; "},
        {"thumb, vertical, pressed", [&](auto* c) { p.DrawScrollBarPart(c, false, R, sbpThumbnail, cxbsPressed); },
         "ScrollBar 3 3; ScrollBar 9 3; "},
        {"page down, horizontal", [&](auto* c) { p.DrawScrollBarPart(c, true, R, sbpPageDown, cxbsDefault); },
         "ScrollBar 5 1; "},
        {"page up, vertical, hot", [&](auto* c) { p.DrawScrollBarPart(c, false, R, sbpPageUp, cxbsHot); },
         "ScrollBar 6 2; "},
        {"empty scroll part", [&](auto* c) { p.DrawScrollBarPart(c, false, TRect{}, sbpPageUp, cxbsHot); }, ""},
        {"size grip", [&](auto* c) { p.DoDrawSizeGrip(c, R); }, "ScrollBar 10 1; "},
        {"event progress", [&](auto* c) { p.DrawSchedulerEventProgress(c, R, R, TcxViewParams{}, false); },
         "Progress 1 0; Progress 3 0; "},
        {"scheduler navigator hot", [&](auto* c) { p.DrawSchedulerNavigatorButton(c, R, cxbsHot); }, "ToolBar 1 5; "},
        {"scheduler navigator default", [&](auto* c) { p.DrawSchedulerNavigatorButton(c, R, cxbsDefault); },
         "ToolBar 1 2; "},
        {"hint", [&](auto* c) { p.DrawHintBackground(c, R); }, "ToolTip 1 1; "},
        {"zoom in hot", [&](auto* c) { p.DrawZoomInButton(c, R, cxbsHot); }, "Button 1 2; "},
        {"back button default", [&](auto* c) { p.DrawBackButton(c, R, cxbsDefault); }, "Navigation 1 1; "},
        {"date header", [&](auto* c) {
             TRect header = R;
             p.DrawDateNavigatorDateHeader(c, header);
         },
         "Header 2 1; "},
        {"track, vertical", [&](auto* c) { p.DrawTrackBarTrack(c, R, R, false, true, false, clDefault); },
         "TrackBar 2 1; "},
        {"thumb up, horizontal, default",
         [&](auto* c) { p.DrawTrackBarThumb(c, R, cxbsDefault, true, tbtaUp, clDefault); },
         "TrackBar 5 2; "},
        {"thumb down, vertical, hot", [&](auto* c) { p.DrawTrackBarThumb(c, R, cxbsHot, false, tbtaDown, clDefault); },
         "TrackBar 8 2; "},
        {"thumb both, horizontal, disabled",
         [&](auto* c) { p.DrawTrackBarThumb(c, R, cxbsDisabled, true, tbtaBoth, clDefault); }, "TrackBar 3 5; "},
        {"group box disabled", [&](auto* c) { p.DrawGroupBoxFrame(c, R, false, cxgpTop); }, "Button 4 2; "},
        {"bevel frame", [&](auto* c) { p.DrawBevelFrame(c, R, clBlack, clWhite, true); }, "Button 4 1; "},
        {"vertical bevel line", [&](auto* c) { p.DrawBevelLine(c, R, clBlack, clWhite, true); }, "ToolBar 5 1; "},
        {"list box background with borders", [&](auto* c) { p.DrawDropDownListBoxBackground(c, R, true); },
         "Menu 9 0; "},
        {"list box gutter", [&](auto* c) { p.DrawDropDownListBoxGutterBackground(c, R); }, "Menu 13 0; "},
        {"list box selection", [&](auto* c) { p.DrawDropDownListBoxSelection(c, R, R); }, "Menu 14 2; "},
        {"list box separator", [&](auto* c) { p.DrawDropDownListBoxSeparator(c, R, TRect{0, 0, 4, 30}); },
         "Menu 15 0; "},
        {"breadcrumb button normal", [&](auto* c) { p.DrawBreadcrumbEditButton(c, R, dxbcbsNormal, true, true); }, ""},
        {"breadcrumb button focused", [&](auto* c) { p.DrawBreadcrumbEditButton(c, R, dxbcbsFocused, true, true); },
         "Button 1 1; "},
        {"breadcrumb node pressed", [&](auto* c) { p.DrawBreadcrumbEditNode(c, R, dxbcbsPressed, true); },
         "Button 1 3; "},
        {"breadcrumb node disabled", [&](auto* c) { p.DrawBreadcrumbEditNode(c, R, dxbcbsDisabled, true); }, ""},
        {"breadcrumb borders focused", [&](auto* c) { p.DrawBreadcrumbEditBorders(c, R, cxBordersAll, dxbcsFocused); },
         "Edit 6 5; "},
        {"breadcrumb chunk", [&](auto* c) { p.DrawBreadcrumbEditProgressChunk(c, R); }, "Progress 3 1; "},
    };
    // Set after the table yet still in time, since the draws run in the loop. The breadcrumb
    // borders row needs it: with the flag off that operation draws Edit part 1 instead of part 6.
    TValueScope<bool> vista(IsWinVistaOrLater, true);
    for (const Case& c : cases) EXPECT_EQ(Drawn(c.draw), c.expected) << c.what;
}

TEST_F(NativePainterUnderATheme, MetricsAndColoursComeFromTheTheme) {
    TcxWinXPLookAndFeelPainter& p = painter_;
    // Must be set before the table, whose answers are worked out as it is built. Width 11 and
    // height 13 show which dimension an answer takes: the expand button 11, the list box separator
    // 13.
    theme_.partSize = SIZE{11, 13};
    struct Case {
        const char* what;
        // Already a number when the loop starts, unlike the stored functions of the drawing table;
        // a setting changed after the table has no effect on these rows.
        Integer actual;
        Integer expected;
    } cases[] = {
        {"border size", p.BorderSize(), 1},
        {"button border: the content inset", p.ButtonBorderSize(cxbsNormal), 3},
        {"header border: half the left and top insets", p.HeaderBorderSize(), 4},
        {"check border", p.CheckBorderSize(), 0},
        {"check size", p.CheckButtonSize().cy, 13},
        {"expand size: the width", p.ExpandButtonSize(), 11},
        {"small expand size", p.SmallExpandButtonSize(), 11},
        {"group expand size", p.GroupExpandButtonSize(), 11},
        {"radio size", p.RadioButtonSize().cx, 11},
        {"size grip", p.SizeGripSize().cy, 13},
        {"filter close: four wider than the small close", p.FilterCloseButtonSize().X, 15},
        {"list box separator: the height", p.DropDownListBoxSeparatorSize(), 13},
        {"zoom in: glyph plus margins", p.GetZoomInButtonSize().cx, 9 + 2 + 3},
        {"button colour 204", p.ButtonColor(cxbsNormal), 204 * 16 + 1},
        {"symbol colour 3803", p.ButtonSymbolColor(cxbsNormal), 3803 * 16 + 1},
        {"scheduler border colour 3801 of the combo box", p.DefaultSchedulerBorderColor(), 3801 * 16 + 1},
        {"screen tip title as description", p.ScreenTipGetTitleTextColor(), 3803 * 16 + 1},
        {"group box text", p.GroupBoxTextColor(true, cxgpTop), 3803 * 16 + 4},
        {"hint border", p.GetHintBorderColor(), clWindowFrame},
        {"layout content text", p.DefaultLayoutViewContentTextColor(cxbsNormal), clWindowText},
        {"redraw on resize", p.NeedRedrawOnResize(), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    TPainterSurface surface(30, 30);
    // Inside 30 by 31 the 11 by 13 thumb leaves 19 and 18 over. Half of each, rounded down, is 9,
    // so it runs from 9 to 20 across and from 9 to 22 down.
    TRect thumb{0, 0, 30, 31};
    p.CorrectThumbRect(surface.Canvas(), thumb, true, tbtaBoth);
    EXPECT_EQ(thumb, (TRect{9, 9, 20, 22})) << "the drawing size centred, halves rounded down";
    // Comes after the table, so it governs only the thumb sizes that follow. True gives 13 + 4 + 5
    // = 22 from the height with the top and bottom margins, false gives 11 + 2 + 3 = 16 from the
    // width with the side ones.
    TValueScope<bool> vista(IsWinVistaOrLater, true);
    EXPECT_EQ(p.ScrollBarMinimalThumbSize(true), 13 + 4 + 5) << "the height plus the margins along it";
    EXPECT_EQ(p.ScrollBarMinimalThumbSize(false), 11 + 2 + 3);
    // Overrides the scope above while that one is still alive. Locals are destroyed in reverse
    // order, so this one ends first.
    TValueScope<bool> xp(IsWinVistaOrLater, false);
    EXPECT_EQ(p.ScrollBarMinimalThumbSize(true), 13) << "earlier systems: the minimum size alone";
}

// Both dimensions have to reach ten. A reported 10 by 9 fails on its height alone and becomes 13
// by 13, while 10 by 10 is the smallest size kept as it is.
TEST_F(NativePainterUnderATheme, SmallCloseButtonOfAtLeastTenPixelsIsKeptOnLaterSystems) {
    TValueScope<bool> win8(IsWin8OrLater, true);
    const struct {
        SIZE reported;
        TSize expected;
    } cases[] = {{SIZE{8, 8}, TSize{13, 13}}, {SIZE{10, 9}, TSize{13, 13}}, {SIZE{10, 10}, TSize{10, 10}},
                 {SIZE{16, 14}, TSize{16, 14}}};
    for (const auto& c : cases) {
        // The size changes between calls on one and the same painter, so the painter has to ask
        // the theme again each time; a remembered first answer would fail the later rows.
        theme_.partSize = c.reported;
        EXPECT_EQ(painter_.SmallCloseButtonSize().cx, c.expected.cx) << c.reported.cx << " x " << c.reported.cy;
        EXPECT_EQ(painter_.SmallCloseButtonSize().cy, c.expected.cy) << c.reported.cx << " x " << c.reported.cy;
    }
    // The 8 by 8 that was replaced by 13 by 13 above now comes back unchanged, which shows that
    // the replacement hangs on the system version and not on the size alone.
    TValueScope<bool> older(IsWin8OrLater, false);
    theme_.partSize = SIZE{8, 8};
    EXPECT_EQ(painter_.SmallCloseButtonSize().cx, 8) << "earlier systems keep the reported size";
}

// The gripper is dropped when the thumb's length is equal to or below the gripper's extent, so the
// edge case is equality. A horizontal thumb measures its width against the gripper's height, a
// vertical one its height against the gripper's width.
TEST_F(NativePainterUnderATheme, AThumbShorterThanItsGripperDrawsNoGripper) {
    theme_.partSize = SIZE{8, 10};  // the gripper's true size
    // The width of 10 equals the gripper's height of 10, so only the thumb is drawn. One pixel
    // more, in the next check, brings back the gripper as a second entry.
    EXPECT_EQ(Drawn([&](auto* c) { painter_.DrawScrollBarPart(c, true, TRect{0, 0, 10, 16}, sbpThumbnail, cxbsHot); }),
              "ScrollBar 2 2; ") << "as wide as the gripper is high";
    EXPECT_EQ(Drawn([&](auto* c) { painter_.DrawScrollBarPart(c, true, TRect{0, 0, 11, 16}, sbpThumbnail, cxbsHot); }),
              "ScrollBar 2 2; ScrollBar 8 2; ");
    // The height of 8 equals the gripper's width of 8. Measured against the gripper's height of
    // 10, a 9 pixel thumb would also lose its gripper, so the dimension chosen matters.
    EXPECT_EQ(Drawn([&](auto* c) {
                  painter_.DrawScrollBarPart(c, false, TRect{0, 0, 16, 8}, sbpThumbnail, cxbsNormal);
              }),
              "ScrollBar 3 1; ") << "as high as the gripper is wide";
}

// Part 3 needs three things at once: the blue or olive scheme, the last position and a normal or
// default state. Each of the other rows breaks one of them and falls back to part 1, where the
// state shows again: 2 for hot, 3 for pressed. Disabled shares state 1 with normal.
TEST_F(NativePainterUnderATheme, TheLastHeaderUsesTheRightItemOnlyUnderBlueOrOliveWhenNormal) {
    struct Case {
        const char* what;
        const char16_t* color;
        TcxButtonState state;
        bool last;
        const char* expected;
    } cases[] = {
        {"blue, last, normal", u"NormalColor", cxbsNormal, true, "Header 3 1; "},
        {"blue, last, default", u"NormalColor", cxbsDefault, true, "Header 3 1; "},
        {"olive, last, normal", u"HomeStead", cxbsNormal, true, "Header 3 1; "},
        {"blue, last, hot", u"NormalColor", cxbsHot, true, "Header 1 2; "},
        {"blue, last, pressed", u"NormalColor", cxbsPressed, true, "Header 1 3; "},
        {"blue, not last", u"NormalColor", cxbsNormal, false, "Header 1 1; "},
        {"silver, last, normal", u"Metallic", cxbsNormal, true, "Header 1 1; "},
        {"blue, last, disabled", u"NormalColor", cxbsDisabled, true, "Header 1 1; "},
    };
    // The version and the theme file stay the same for all rows; with them in place, the colour
    // name alone decides the scheme.
    SetVersionForTest(VER_PLATFORM_WIN32_NT, 5, 1);
    styles_.name.file = u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles";
    for (const Case& c : cases) {
        styles_.name.color = c.color;
        // The scheme is worked out from the theme name, so it has to be refreshed after each
        // change of the name; otherwise a row would be drawn under the scheme of the row before
        // it.
        RefreshOffice11Colors();
        const TRect R{0, 0, 40, 20};
        // The header text is empty, so no text entry follows and the log holds the background
        // alone.
        EXPECT_EQ(Drawn([&](auto* canvas) {
                      painter_.DrawHeader(canvas, R, R, TcxNeighbors{}, cxBordersAll, c.state, taLeftJustify, vaCenter,
                                          false, false, String(), nullptr, clBlack, clWhite, nullptr, c.last);
                  }),
                  c.expected)
            << c.what;
    }
}

TEST_F(NativePainterUnderATheme, ThemedTextFlagsFollowTheAlignmentAndOptions) {
    struct Case {
        const char* what;
        TAlignment horz;
        TcxAlignmentVert vert;
        bool prefix, ellipsis, multiLine;
        DWORD flags;
    } cases[] = {
        {"left top, single line", taLeftJustify, vaTop, false, false, false, 0x20 | 0x800 | 0x2000},
        {"right bottom with ellipsis", taRightJustify, vaBottom, false, true, false,
         2 | 8 | 0x20 | 0x8000 | 0x800 | 0x2000},
        {"centred, prefixes shown", taCenter, vaCenter, true, false, false, 1 | 4 | 0x20 | 0x2000},
        {"multi-line breaks words", taLeftJustify, vaTop, false, false, true, 0x10 | 0x800 | 0x2000},
    };
    // The text routine takes a handle the caller has opened, so the test opens the button class
    // itself.
    HTHEME theme = OpenThemedObject(totButton);
    for (const Case& c : cases)
        EXPECT_EQ(Drawn([&](auto* canvas) {
                      // The closing 2 and 1 are state and then part, the reverse of the order in
                      // the log, where they appear as "Button 1 2".
                      painter_.DrawThemedText(canvas, theme, clWhite, clBlack, nullptr, u"Text", c.prefix, c.ellipsis,
                                              c.multiLine, c.vert, c.horz, TRect{0, 0, 40, 20}, TRect{}, 2, 1);
                  }),
                  "text Button 1 2 flags " + std::to_string(c.flags) + "; ")
            << c.what;
    // The same call with empty text must return before reaching the theme, so the log stays empty
    // and shows not even an entry with flags.
    EXPECT_EQ(Drawn([&](auto* canvas) {
                  painter_.DrawThemedText(canvas, theme, clWhite, clBlack, nullptr, String(), false, false, false,
                                          vaTop, taLeftJustify, TRect{0, 0, 40, 20}, TRect{}, 2, 1);
              }),
              "")
        << "nothing without text";
}

// Fallback is decided for each class, not for the painter as a whole: scroll bars go to Standard
// while check boxes keep their theme.
TEST_F(NativePainterUnderATheme, AClassMissingFromTheThemeFallsBackToStandard) {
    // Named before anything is drawn, because a class is refused only when it is opened; a handle
    // already given out would keep working.
    theme_.missing = {u"ScrollBar"};
    TcxStandardLookAndFeelPainter standard;
    // Two surfaces of the same size get the same part, rectangle and state, so a difference
    // between them can come only from the painters.
    TPainterSurface native(16, 16), classic(16, 16);
    // Cleared by hand because this drawing bypasses Drawn; the surface is needed afterwards for
    // the pixel comparison.
    theme_.log.clear();
    painter_.DrawScrollBarPart(native.Canvas(), false, TRect{0, 0, 16, 16}, sbpPageUp, cxbsPressed);
    standard.DrawScrollBarPart(classic.Canvas(), false, TRect{0, 0, 16, 16}, sbpPageUp, cxbsPressed);
    EXPECT_EQ(theme_.log, "");
    EXPECT_EQ(native.Map(), classic.Map());
    EXPECT_EQ(native.MapOf(cl3DDkShadow), classic.MapOf(cl3DDkShadow));
    EXPECT_EQ(Drawn([&](auto* c) { painter_.DrawCheck(c, TRect{0, 0, 13, 13}, cxbsNormal, cbsChecked, clDefault); }),
              "Button 3 5; ") << "other classes still draw themed";
}

// The Office 2003 painter borrows the native painter's themed parts while visual styles are on.
TEST_F(NativePainterUnderATheme, Office11BorrowsThemedScrollBarsAndGroupBoxes) {
    TcxOffice11LookAndFeelPainter office;
    // The borrowed painter comes from the manager, not from the fixture's own painter_. ASSERT
    // ends the test here if none is registered, before the checks that rest on it.
    ASSERT_NE(cxLookAndFeelPaintersManager->GetPainter(lfsNative), nullptr);
    // The same recording theme serves both painters, so the entry reads just as if the native
    // painter had been called: page up, horizontal, is part 4 and hot is state 2.
    EXPECT_EQ(Drawn([&](auto* c) { office.DrawScrollBarPart(c, true, TRect{0, 0, 30, 16}, sbpPageUp, cxbsHot); }),
              "ScrollBar 4 2; ");
    EXPECT_EQ(Drawn([&](auto* c) { office.DrawGroupBoxFrame(c, TRect{0, 0, 30, 30}, true, cxgpTop); }),
              "Button 4 1; ");
    // Property 3803 of part 4, the very number the native painter gives for an enabled box.
    // Disabled matches it because the recorded colour ignores the state.
    EXPECT_EQ(office.GroupBoxTextColor(false, cxgpTop), 3803 * 16 + 4);
    EXPECT_EQ(Drawn([&](auto* c) { office.DrawSchedulerNavigatorButton(c, TRect{0, 0, 20, 20}, cxbsPressed); }),
              "ToolBar 1 3; ");
}

TEST_F(NativePainterUnderATheme, Office11PressedSymbolFollowsTheScheme) {
    TcxOffice11LookAndFeelPainter office;
    // Version, theme file and colour name have to be in place before the refresh, which derives
    // the scheme from them.
    SetVersionForTest(VER_PLATFORM_WIN32_NT, 5, 1);
    styles_.name.file = u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles";
    styles_.name.color = u"NormalColor";
    RefreshOffice11Colors();
    // ASSERT, because the colours compared next are the expected ones only under a scheme; without
    // it their results would mean nothing.
    ASSERT_TRUE(IsOffice11SchemeActive());
    EXPECT_EQ(office.ButtonSymbolColor(cxbsPressed), Office11Colors().Symbol) << "under a scheme";
    EXPECT_EQ(office.ButtonSymbolColor(cxbsDisabled), Office11Colors().DisabledSymbol);
}

// Checks where things are drawn instead of what is drawn. An absent side border moves that edge
// out by 2, and selection moves the bottom down by 1 while the text ends 2 rows above the new
// bottom.
TEST_F(NativePainterUnderATheme, ATabWithoutSideBordersIsDrawnWiderAndASelectedOneTaller) {
    struct Case {
        const char* what;
        TcxBorders borders;
        TcxButtonState state;
        bool vertical;
        // Rectangles as the theme receives them. The vertical row turns R into 0, 0, 10, 20; no
        // top border moves the left to -2 and selection the bottom to 21. The text -2, 0, 10, 19
        // is then exchanged back and shifted by 10 and 5, which gives 10, 3, 29, 15.
        TRect background, text;
    } cases[] = {
        {"all borders, normal", cxBordersAll, cxbsNormal, false, TRect{10, 5, 30, 15}, TRect{10, 5, 30, 15}},
        {"no side borders, hot", TcxBorders{bTop, bBottom}, cxbsHot, false, TRect{8, 5, 32, 15}, TRect{8, 5, 32, 15}},
        {"selected: a row taller, the text two rows shorter", cxBordersAll, cxbsPressed, false, TRect{10, 5, 30, 16},
         TRect{10, 5, 30, 14}},
        // Drawn with x and y exchanged, 10 wide and 20 high: the top and bottom borders play left
        // and right, and the text rectangle comes back exchanged again.
        {"vertical, no top border, selected", TcxBorders{bLeft, bRight, bBottom}, cxbsPressed, true,
         TRect{-2, 0, 10, 21}, TRect{10, 3, 29, 15}},
    };
    for (const Case& c : cases) {
        const TRect R{10, 5, 30, 15};
        // The returned log is not needed; the call is made for the rectangles it leaves in
        // theme_.rects.
        Drawn([&](auto* canvas) {
            painter_.DrawTab(canvas, R, c.borders, u"A", c.state, c.vertical, nullptr, clBlack, clWhite);
        });
        // Guards the indexing below: the background must come first and the text second, with
        // nothing else drawn.
        ASSERT_EQ(theme_.rects.size(), 2u) << c.what;
        EXPECT_EQ(theme_.rects[0], c.background) << c.what;
        EXPECT_EQ(theme_.rects[1], c.text) << c.what;
    }
}

// Each absent side moves out by its own margin: left 2, top 4, right 3, bottom 5. From 10, 10, 40,
// 30 with only left and top present, the right goes to 43 and the bottom to 35; with none present,
// the left also goes to 8 and the top to 6.
TEST_F(NativePainterUnderATheme, BreadcrumbBordersPushAbsentSidesOutByTheSizingMargins) {
    TValueScope<bool> vista(IsWinVistaOrLater, true);
    const TRect R{10, 10, 40, 30};
    struct Case {
        const char* what;
        TcxBorders borders;
        TRect drawn;
    } cases[] = {
        {"all four: the part over R", cxBordersAll, R},
        {"left and top only", TcxBorders{bLeft, bTop}, TRect{10, 10, 43, 35}},
        {"none", TcxBorders{}, TRect{8, 6, 43, 35}},
    };
    for (const Case& c : cases) {
        // Part and state must be the same for each set of borders; only the rectangle may change
        // with them.
        EXPECT_EQ(Drawn([&](auto* canvas) { painter_.DrawBreadcrumbEditBorders(canvas, R, c.borders, dxbcsHot); }),
                  "Edit 6 2; ")
            << c.what;
        // Ends the test before the indexing if the background was drawn more than once or not at
        // all.
        ASSERT_EQ(theme_.rects.size(), 1u) << c.what;
        EXPECT_EQ(theme_.rects[0], c.drawn) << c.what;
    }
    // Takes over from the scope at the top of the test, which is still alive. The part changes
    // from 6 to 1 with the system, and disabled is state 4.
    TValueScope<bool> xp(IsWinVistaOrLater, false);
    EXPECT_EQ(Drawn([&](auto* canvas) { painter_.DrawBreadcrumbEditBorders(canvas, R, cxBordersAll, dxbcsDisabled); }),
              "Edit 1 4; ")
        << "earlier systems draw the edit text part";
}

}  // namespace
