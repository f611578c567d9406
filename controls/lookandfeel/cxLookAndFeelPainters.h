/*
 * Declares the painters that controls draw through, the registry that owns them and the list of
 * ready-made radio-button pictures. The start-up function creates the registry, prepares the
 * shared bitmaps and registers one painter for each of the five classic styles; callers then look
 * a painter up by style or by name. Sizes and drawing have to come from the same painter, because
 * a style overrides both together. The native painter derives from the Standard one and the Office
 * 2003 painter from the ultra-flat one, so a change in a parent reaches its child wherever the
 * child has no override. The shut-down function frees the shared resources and the registry, and
 * with them every pointer obtained from here.
 */
#pragma once
// The drawing vocabulary of the control library. A control never paints its standard elements
// itself: it asks its look-and-feel for a painter and calls one of its operations with a
// canvas, a rectangle and a state. TcxCustomLookAndFeelPainter declares every operation with a
// neutral default (a plain drawing, a metric of 0, a system colour or nothing); each style
// painter overrides what differs. One painter instance serves every control of its style, so a
// painter keeps no per-control state: only two caches made on first use.
//
// Also here: the process-wide resources the painters draw with (indicator images, the
// check-box glyph size, the page-area patterns of classic scroll bars) and the size grip
// that can sit in any corner.

#include "controls/core/cxClasses.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/dxGDIPlusClasses.h"
#include "controls/core/dxUxTheme.h"
#include "platform/ui/Graphics.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/ui/ImgList.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The pointers below need no more than this, but the painter's details cache is a unique_ptr,
// whose deleter needs the complete type. The painter's constructor and destructor are therefore
// defined in the source file, which includes the skin header.
class TdxSkinDetails;
// Naming the underlying type lets the enumeration be passed by value without its enumerators. The
// full definition has to name int as well, or the two declarations conflict.
enum TdxSkinIconSize : int;

// Single arrows are drawn with one of these; the month header takes a set of them, since it can
// show several arrows at once.
enum TcxArrowDirection { adUp, adDown, adLeft, adRight };
using TcxArrowDirections = TSet<TcxArrowDirection>;
// Passed as a set of the sides on which an element has a neighbour. HeaderBorders turns such a set
// into the borders to draw, so an empty set describes an element standing alone.
enum TcxNeighbor { nLeft, nTop, nRight, nBottom };
using TcxNeighbors = TSet<TcxNeighbor>;
// One call of DrawScrollBarPart draws one part. sbpNone is 0, so a zero-initialised part means no
// part.
enum TcxScrollBarPart { sbpNone, sbpLineUp, sbpLineDown, sbpThumbnail, sbpPageUp, sbpPageDown };
// The first two equal false and true, but cbsGrayed is 2 and turns into true wherever a bool is
// expected. Pass the enumeration itself wherever the third state matters.
enum TcxCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };
enum TcxGroupBoxCaptionPosition { cxgpTop, cxgpBottom, cxgpLeft, cxgpRight, cxgpCenter };
enum TcxEditBtnKind {
    cxbkCloseBtn, cxbkComboBtn, cxbkEditorBtn, cxbkEllipsisBtn, cxbkSpinUpBtn, cxbkSpinDownBtn, cxbkSpinLeftBtn,
    cxbkSpinRightBtn
};
enum TcxEditBtnPosition { cxbpLeft, cxbpRight };
// The order is tied to the indicator image list, which holds no picture for ikNone: ikArrow, value
// 1, is image 0 and ikFilter, value 6, is image 5. A new kind needs its bitmap at the same place
// in the resource names.
enum TcxIndicatorKind { ikNone, ikArrow, ikEdit, ikInsert, ikMultiDot, ikMultiArrow, ikFilter };
// Enumerations whose names other units share live in this unit's namespace, reached from
// here and from any unit that includes only this one by the using-directive below, and
// through the unit's name where two such units meet.
namespace cxLookAndFeelPainters {
// The names registered below follow this order, so a style added here needs its name at the same
// position there.
enum TcxContainerBorderStyle { cbsNone, cbsSingle, cbsThick, cbsFlat, cbs3D, cbsUltraFlat, cbsOffice11 };
}  // namespace cxLookAndFeelPainters
using namespace cxLookAndFeelPainters;
QV_ENUM_NAMES(TcxContainerBorderStyle, u"cbsNone", u"cbsSingle", u"cbsThick", u"cbsFlat", u"cbs3D", u"cbsUltraFlat",
              u"cbsOffice11")
enum TcxEditPopupBorderStyle { epbsDefault, epbsSingle, epbsFrame3D, epbsFlat };
enum TcxPopupBorderStyle { pbsNone, pbsUltraFlat, pbsFlat, pbs3D };
enum TcxTrackBarTicksAlign { tbtaUp, tbtaDown, tbtaBoth };
enum TcxFilterSmartTagState { fstsNormal, fstsHot, fstsPressed, fstsParentHot };
// Finer than the bool overloads of the default editor colours, which can tell only enabled from
// disabled; inactive and read-only editors need the Ex versions.
enum TcxEditStateColorKind { esckNormal, esckDisabled, esckInactive, esckReadOnly };
// Shared by name with the compressed-blob modes: see TcxContainerBorderStyle.
namespace cxLookAndFeelPainters {
// The digits are consecutive, so a digit d is cbNum0 + d: cbNum0 is 7 and cbNum5 is 12. Nothing
// may be inserted between them. cbNone comes last here, so a zero-initialised value is cbBack and
// not none.
enum TcxCalcButtonKind {
    cbBack, cbCancel, cbClear, cbMC, cbMR, cbMS, cbMP, cbNum0, cbNum1, cbNum2, cbNum3, cbNum4, cbNum5, cbNum6,
    cbNum7, cbNum8, cbNum9, cbSign, cbDecimal, cbDiv, cbMul, cbSub, cbAdd, cbSqrt, cbPercent, cbRev, cbEqual, cbNone
};
}  // namespace cxLookAndFeelPainters
// The key for the layout view's padding and spacing. Groups without borders are values of their
// own, so a painter can answer other insets for them without a further flag.
enum TcxLayoutElement {
    leGroup, leGroupWithoutBorders, leTabbedGroup, leRootGroup, leRootGroupWithoutBorders, leItem
};
// Shares its prefix with TdxBevelStyle. Both are unscoped and live in the same scope, so no name
// may occur in both.
enum TdxBevelShape {
    dxbsNone, dxbsBox, dxbsFrame, dxbsLineTop, dxbsLineBottom, dxbsLineLeft, dxbsLineRight, dxbsLineCenteredHorz,
    dxbsLineCenteredVert
};
enum TdxBevelStyle { dxbsLowered, dxbsRaised };
// Has no pressed state, unlike the button states that follow, so the numbers differ: 3 is disabled
// here but pressed there. Convert between the two by name, not by a cast.
enum TdxBreadcrumbEditState { dxbcsNormal, dxbcsFocused, dxbcsHot, dxbcsDisabled };
enum TdxBreadcrumbEditButtonState { dxbcbsNormal, dxbcbsFocused, dxbcbsHot, dxbcbsPressed, dxbcbsDisabled };
enum TdxAlertWindowButtonKind { awbkClose, awbkPin, awbkDropdown, awbkPrevious, awbkNext, awbkCustom };
// The corner a size grip sits in. Painters draw the grip for coBottomRight;
// cxLookAndFeelDrawSizeGrip mirrors or turns it for the other three.
enum TdxCorner { coTopLeft, coTopRight, coBottomLeft, coBottomRight };

using TcxArrowPoints = std::array<TPoint, 3>;
using TPointArray = std::vector<TPoint>;

// The flags are independent, so an item can be checked, hovered and focused together. The defaults
// describe an enabled item at rest.
struct TdxGalleryItemViewState {
    bool Enabled = true;
    bool Checked = false;
    bool Hover = false;
    bool Pressed = false;
    bool Focused = false;
};

// True when the handler has painted the background itself.
using TcxDrawBackgroundEvent = std::function<bool(TcxCanvas* ACanvas, const TRect& ABounds)>;

// The smallest element a finger can hit: 27 pixels at 96 dpi, scaled to the screen.
Integer CheckTouchModeMinSize(Integer ASize);
// Treats each axis on its own: in touch mode at 96 dpi 20 by 40 becomes 27 by 40, and an axis of 0
// stays 0. Outside touch mode the size comes back unchanged.
TPoint CheckTouchModeMinSizeXY(const TPoint& ASize);

// Its virtual operations call one another through the object, so overriding a small one also
// changes the larger ones built on it: a new FooterCellBorderSize moves the result of
// FooterCellTextBounds. A painter is shared by all controls of its style, so an override must take
// what depends on a control from its arguments and not store it.
class TcxCustomLookAndFeelPainter : public TPersistent {
    QV_CLASS(TcxCustomLookAndFeelPainter, TPersistent)
    TcxCustomLookAndFeelPainter();
    // Virtual because the registry frees painters through this base class. It drops both caches,
    // so details and back-button images handed out earlier end with the painter.
    ~TcxCustomLookAndFeelPainter() override;

protected:
    // ---- Protected operations
    // The details a skin selector lists a built-in style with: its name and its style icons.
    virtual TdxSkinDetails* CreateLookAndFeelPainterDetails();
    // Created by CreateLookAndFeelPainterDetails on the first call and kept. The painter stays the
    // owner, so callers must not free the result, and a change of name or icons after that first
    // call is not picked up.
    virtual TdxSkinDetails* LookAndFeelPainterDetails();
    // A fixed blue on Windows Vista and later, the system's highlight text colour before that. The
    // Office 2003 painter has its own.
    virtual TColor DefaultHighlightTextColor();
    // The shared background step: opaque fills with AColor, transparent fills with the bitmap if
    // there is one, and transparent without a bitmap leaves the canvas alone.
    virtual void DrawBackground(TcxCanvas* ACanvas, const TRect& R, bool ATransparent, TColor AColor,
                                TBitmap* ABitmap);
    // Forwards to the static DrawDropDownTriangleShape, which stays available to code that wants
    // the same triangle without a painter.
    virtual void DrawDropDownTriangle(TcxCanvas* ACanvas, const TRect& R, TColor AColor);
    // The handler has no default here, so a caller without one passes nullptr; it then has to be
    // tested before it is called. AIsFooter lets one routine serve header and footer cells. The
    // Office 2003 painter replaces it.
    virtual void DrawContent(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                             TcxButtonState AState, TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                             bool AMultiLine, bool AShowEndEllipsis, const String& AText, TFont* AFont,
                             TColor ATextColor, TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground,
                             bool AIsFooter = false);
    // Takes the state and the active flag rather than a colour; FilterGlyphColor, with the same
    // two arguments, is the place to change the colour alone.
    virtual void DrawFilterGlyph(TcxCanvas* ACanvas, const TRect& R, TcxFilterSmartTagState AState,
                                 bool AIsFilterActive);
    // The part of a scheduler navigation button that differs between styles: the ultra-flat,
    // native and Office 2003 painters each override it. AArrowRect lies within the coordinates of
    // ARect's canvas and comes from the caller.
    virtual void DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState,
                                                      bool AIsNextButton, const TRect& AArrowRect);
    // The cell less FooterCellBorderSize on each side. A cell smaller than twice the border gives
    // an inverted rectangle.
    virtual TRect FooterCellContentBounds(const TRect& ABounds);
    // The content bounds less two more pixels on each side, so text starts 3 pixels from the edge
    // when the border is 1.
    virtual TRect FooterCellTextBounds(const TRect& ABounds);
    // Depends on both the state and whether a filter is in force, so that an active filter can
    // stay recognisable while the mouse is elsewhere.
    virtual TColor FilterGlyphColor(TcxFilterSmartTagState AState, bool AIsFilterActive);
    // Centres a strip of ASize in R. A vertical separator changes only Left and Right, a
    // horizontal one only Top and Bottom, so the strip keeps R's full extent in the other
    // direction.
    virtual TRect SeparatorBounds(const TRect& R, Integer ASize, bool AIsVertical);
    // The style's icon of that size from the program's PNG resources; without one the details
    // show the default skin icon.
    void LoadStyleIcon(TdxSkinDetails* ADetails, TdxSkinIconSize ASize, const String& ASuffix);

public:
    // ---- Identity
    virtual bool GetPainterData(void*& AData);
    // Answers the cached details and true whenever there are any. The object belongs to the
    // painter, although it is returned through a reference parameter.
    virtual bool GetPainterDetails(TdxSkinDetails*& ADetails);
    // False unless overridden; none of the five classic painters changes it.
    virtual bool IsInternalPainter();
    // The key a painter is registered and looked up under, and part of its icon resource names.
    // The base answers an empty string, so a painter meant for the registry needs its own name,
    // different from the others in more than letter case.
    virtual String LookAndFeelName();
    // The base answers lfsStandard, so a new style that forgets to override it reports the same
    // style as the Standard painter.
    virtual TcxLookAndFeelStyle LookAndFeelStyle();
    // False suits drawings whose old pixels stay right when the element grows, so that only the
    // newly exposed strip needs painting. The native and Office 2003 painters, whose surfaces
    // stretch with the element, override it.
    virtual bool NeedRedrawOnResize();

    // ---- Default colours
    virtual TColor DefaultContentColor();
    // Even and odd rows have colours of their own beside the plain content colour, so a style can
    // band its rows without the grid knowing how.
    virtual TColor DefaultContentEvenColor();
    virtual TColor DefaultContentOddColor();
    virtual TColor DefaultContentTextColor();
    // Tells only enabled from disabled. The Ex version takes the finer kind; a style that
    // overrides one should keep the other in step, so that esckDisabled and true agree.
    virtual TColor DefaultEditorBackgroundColor(bool AIsDisabled);
    virtual TColor DefaultEditorBackgroundColorEx(TcxEditStateColorKind AKind);
    virtual TColor DefaultEditorTextColor(bool AIsDisabled);
    virtual TColor DefaultEditorTextColorEx(TcxEditStateColorKind AKind);
    virtual TColor DefaultFilterBoxColor();
    virtual TColor DefaultFilterBoxTextColor();
    virtual TColor DefaultFixedSeparatorColor();
    virtual TColor DefaultFooterColor();
    virtual TColor DefaultFooterTextColor();
    virtual TColor DefaultGridDetailsSiteColor();
    virtual TColor DefaultGridLineColor();
    virtual TColor DefaultGroupByBoxColor();
    virtual TColor DefaultGroupByBoxTextColor();
    virtual TColor DefaultGroupColor();
    virtual TColor DefaultGroupTextColor();
    // The area behind the headers, as opposed to DefaultHeaderColor, which is for the header
    // cells. The Office 2003 painter overrides both.
    virtual TColor DefaultHeaderBackgroundColor();
    virtual TColor DefaultHeaderBackgroundTextColor();
    virtual TColor DefaultHeaderColor();
    virtual TColor DefaultHeaderTextColor();
    virtual TColor DefaultHyperlinkTextColor();
    virtual TColor DefaultInactiveColor();
    virtual TColor DefaultInactiveTextColor();
    virtual TColor DefaultPreviewTextColor();
    virtual TColor DefaultRecordSeparatorColor();
    virtual TColor DefaultSizeGripAreaColor();
    virtual TColor DefaultTreeListGridLineColor();
    virtual TColor DefaultTreeListTreeLineColor();
    virtual TColor DefaultVGridBandLineColor();
    virtual TColor DefaultVGridCategoryColor();
    virtual TColor DefaultVGridCategoryTextColor();
    virtual TColor DefaultVGridHeaderColor();
    virtual TColor DefaultVGridHeaderTextColor();
    virtual TColor DefaultVGridLineColor();
    virtual TColor DefaultDateNavigatorContentColor();
    virtual TColor DefaultDateNavigatorHeaderColor();
    // A header can be shown normally or highlighted, and its text colour has to be chosen together
    // with the background it stands on.
    virtual TColor DefaultDateNavigatorHeaderTextColor(bool AIsHighlight);
    virtual TColor DefaultDateNavigatorHolydayTextColor();
    virtual TColor DefaultDateNavigatorInactiveTextColor();
    // Belongs with DefaultDateNavigatorSelectionTextColor. The Office 2003 painter overrides both,
    // which keeps selected days readable; change them as a pair.
    virtual TColor DefaultDateNavigatorSelectionColor();
    virtual TColor DefaultDateNavigatorSelectionTextColor();
    virtual TColor DefaultDateNavigatorSeparator1Color();
    virtual TColor DefaultDateNavigatorSeparator2Color();
    virtual TColor DefaultDateNavigatorTextColor();
    virtual TColor DefaultDateNavigatorTodayFrameColor();
    virtual TColor DefaultDateNavigatorTodayTextColor();
    virtual TColor DefaultSchedulerBackgroundColor();
    // The ultra-flat, native and Office 2003 painters override it; the Standard and flat ones take
    // the base colour.
    virtual TColor DefaultSchedulerBorderColor();
    // Takes the index of a resource, so that the resources shown side by side can be told apart by
    // colour.
    virtual TColor DefaultSchedulerContentColor(Integer AResourceIndex);
    virtual TColor DefaultSchedulerControlColor();
    virtual TColor DefaultSchedulerNavigatorColor();
    virtual TColor DefaultSchedulerTextColor();
    virtual TColor DefaultSchedulerTimeRulerColor();
    virtual TColor DefaultSchedulerTimeRulerTextColor();
    // Overridden by the Standard painter and again by the native one, which derives from it.
    virtual TColor DefaultSchedulerViewContentColor();
    virtual TColor DefaultSchedulerViewSelectedTextColor();
    virtual TColor DefaultSchedulerViewTextColor();
    // Days outside the year view's months still distinguish working time, hence the flag instead
    // of a single colour.
    virtual TColor DefaultSchedulerYearViewUnusedContentColor(bool AIsWorkTime);
    virtual TColor DefaultSelectionColor();
    virtual TColor DefaultSelectionTextColor();
    virtual TColor DefaultSeparatorColor();
    virtual TColor DefaultTabColor();
    virtual TColor DefaultTabTextColor();
    virtual TColor DefaultTabsBackgroundColor();
    virtual TColor DefaultRootTabsBackgroundColor();
    virtual TColor DefaultTimeGridMajorScaleColor();
    virtual TColor DefaultTimeGridMajorScaleTextColor();
    virtual TColor DefaultTimeGridMinorScaleColor();
    virtual TColor DefaultTimeGridMinorScaleTextColor();
    virtual TColor DefaultTimeGridSelectionBarColor();
    virtual TColor DefaultChartDiagramValueBorderColor();
    virtual TColor DefaultChartDiagramValueCaptionTextColor();
    virtual TColor DefaultChartHistogramAxisColor();
    virtual TColor DefaultChartHistogramGridLineColor();
    virtual TColor DefaultChartHistogramPlotColor();
    virtual TColor DefaultChartPieDiagramSeriesSiteBorderColor();
    virtual TColor DefaultChartPieDiagramSeriesSiteCaptionColor();
    virtual TColor DefaultChartPieDiagramSeriesSiteCaptionTextColor();
    virtual TColor DefaultChartToolBoxDataLevelInfoBorderColor();
    virtual TColor DefaultChartToolBoxItemSeparatorColor();
    // Depends on the caption's position and state, because a style may draw the caption on a
    // background that changes with them. The native painter overrides it together with the
    // content's text colour.
    virtual TColor DefaultLayoutViewCaptionTextColor(TcxGroupBoxCaptionPosition ACaptionPosition,
                                                     TcxButtonState AState);
    virtual TColor DefaultLayoutViewContentColor();
    // The state selects the text colour that goes with the record's background; a change here has
    // to suit what LayoutViewDrawItem paints.
    virtual TColor DefaultLayoutViewContentTextColor(TcxButtonState AState);
    // The selected flag has to be the same in this call and in the text-colour call that follows,
    // or text and background may not match.
    virtual TColor DefaultGridOptionsTreeViewCategoryColor(bool ASelected);
    virtual TColor DefaultGridOptionsTreeViewCategoryTextColor(bool ASelected);

    // ---- Arrows and borders
    virtual void DrawArrow(TcxCanvas* ACanvas, const TRect& R, TcxArrowDirection AArrowDirection, TColor AColor);
    // The variant that starts from a button state instead of a colour, with a border by default.
    // The native painter replaces this one and leaves the colour variant as it is.
    virtual void DrawArrow(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                           TcxArrowDirection AArrowDirection, bool ADrawBorder = true);
    // The border alone, so that a style can change it without touching the arrow. Only the native
    // painter among those below does.
    virtual void DrawArrowBorder(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState);
    // R is taken by value, so a painter may shrink it while drawing and the caller's rectangle
    // stays as it was. The same holds for the other operations that take a TRect by value.
    virtual void DrawCollapseArrow(TcxCanvas* ACanvas, TRect R, TColor AColor, Integer ALineWidth = 1);
    // Separate from DrawArrow, so the arrows of scroll bars can differ from those elsewhere. Takes
    // the button state, since the colour may depend on it.
    virtual void DrawScrollBarArrow(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                    TcxArrowDirection AArrowDirection);
    // Must equal the thickness DrawBorder paints, because callers inset their content by it. A
    // style that overrides one has to check the other.
    virtual Integer BorderSize();
    // Thickness of a separator; the flat, native and Office 2003 painters have their own. It has
    // to fit what DoDrawSeparator paints.
    virtual Integer SeparatorSize();
    virtual void DrawBorder(TcxCanvas* ACanvas, TRect R);
    // The width comes from the caller, since containers choose it by style; ABorders lets a side
    // be left out where two containers touch.
    virtual void DrawContainerBorder(TcxCanvas* ACanvas, const TRect& R, TcxContainerBorderStyle AStyle,
                                     Integer AWidth, TColor AColor, TcxBorders ABorders);
    // The overridable step behind the non-virtual DrawSeparator. Styles override this one, callers
    // use the other.
    virtual void DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool AIsVertical);

    // ---- Buttons and expand buttons
    virtual Integer ButtonBorderSize(TcxButtonState AState = cxbsNormal);
    // The face colour for a state. The ultra-flat, native and Office 2003 painters override it;
    // the Standard and flat ones share the base colours.
    virtual TColor ButtonColor(TcxButtonState AState);
    // The caller's colour comes along as ADefaultColor, so a style without a colour of its own for
    // the state can hand it back.
    virtual TColor ButtonDescriptionTextColor(TcxButtonState AState, TColor ADefaultColor);
    // Gets the button rectangle by value and returns the one for the focus frame, so the inset
    // follows the style's border.
    virtual TRect ButtonFocusRect(TcxCanvas* ACanvas, TRect R);
    // clDefault as ADefaultColor means the caller has no wish. The default argument is taken from
    // the static type of the pointer, so overrides repeat the same value; a different one would
    // make the result depend on how the painter is reached.
    virtual TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault);
    virtual Integer ButtonTextOffset();
    // The shift of the caption while the button is down, as opposed to ButtonTextOffset, which is
    // spacing. Overridden by the Standard, flat, ultra-flat and native painters alike.
    virtual Integer ButtonTextShift();
    // Lets a style draw the symbol in another state than the button itself. Only the ultra-flat
    // painter overrides it, and the Office 2003 one inherits that.
    virtual TcxButtonState ButtonSymbolState(TcxButtonState AState);
    // Only the native painter replaces the whole drawing; the other styles vary it through
    // borders, colours and text offsets. clDefault for either colour leaves the choice to the
    // painter.
    virtual void DrawButton(TcxCanvas* ACanvas, TRect R, const String& ACaption, TcxButtonState AState,
                            bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault,
                            bool AWordWrap = false, bool AIsToolButton = false);
    // Command links form one group with the four operations below: text colour, background, glyph,
    // glyph size and margins. The native painter overrides all of them together, so a layout
    // computed with one painter must not be drawn with another.
    virtual TColor DefaultCommandLinkTextColor(TcxButtonState AState, TColor ADefaultColor);
    virtual void DrawCommandLinkBackground(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                           TColor AColor = clDefault);
    virtual void DrawCommandLinkGlyph(TcxCanvas* ACanvas, const TPoint& AGlyphPos, TcxButtonState AState);
    // The space a layout reserves for the glyph; DrawCommandLinkGlyph receives only a position and
    // draws at this size.
    virtual TSize GetCommandLinkGlyphSize();
    virtual TRect GetCommandLinkMargins();
    // Overridden by the Standard, flat, ultra-flat and Office 2003 painters. The native painter
    // has no override of its own and gets the Standard border.
    virtual void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    virtual void DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault);
    // Adds a button state and a rotation to the plain expand button. With the default angle ra0
    // the button is drawn upright.
    virtual void DrawExpandButtonEx(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, bool AExpanded,
                                    TcxRotationAngle ARotationAngle = ra0);
    // Says whether the button has to be drawn before its surroundings. The native and Office 2003
    // painters override it, so callers must ask instead of assuming an order.
    virtual bool DrawExpandButtonFirst();
    // Drawn as chevrons by default shape helpers; the size that goes with it is
    // GroupExpandButtonSize and the hit test IsPointOverGroupExpandButton.
    virtual void DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TcxButtonState AState);
    virtual void DrawSmallExpandButton(TcxCanvas* ACanvas, TRect R, bool AExpanded, TColor ABorderColor,
                                       TColor AColor = clDefault);
    // The room reserved around an expand button, not the button itself; a layout that uses
    // ExpandButtonSize instead leaves no margin.
    virtual Integer ExpandButtonAreaSize();
    // Overridden by the Standard, flat, native and Office 2003 painters. The ultra-flat one takes
    // the base value, while its child does not.
    virtual Integer ExpandButtonSize();
    virtual Integer GroupExpandButtonSize();
    // Tells a control whether it must repaint a button when the mouse enters or leaves it.
    // Overridden by the Standard, flat and native painters; the ultra-flat and Office 2003 ones
    // use the base answer.
    virtual bool IsButtonHotTrack();
    // The hit test belongs to the painter because the visible shape of the button is the style's.
    // The native painter overrides it along with the drawing.
    virtual bool IsPointOverGroupExpandButton(const TRect& R, const TPoint& P);
    virtual Integer SmallExpandButtonSize();

    // ---- Headers
    virtual void DrawHeader(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                            TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                            TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                            bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                            TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr,
                            bool AIsLast = false, bool AIsGroup = false);
    // Lacks the last-column and group flags of DrawHeader. The ultra-flat painter overrides this
    // one, the native and Office 2003 painters override DrawHeader.
    virtual void DrawHeaderEx(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                              TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                              TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                              bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                              TColor ABkColor, const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    // Gets the neighbours as well as the borders, so that edges shared by two headers can be drawn
    // once. The native painter inherits the Standard version.
    virtual void DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors,
                                  TcxBorders ABorders);
    // Drawn as a step of its own over the header's bounds, with no text or state; only the native
    // painter changes it.
    virtual void DrawHeaderPressed(TcxCanvas* ACanvas, const TRect& ABounds);
    // Header controls have their own family of operations, separate from grid headers: whole
    // section, border, content and text. The native and Office 2003 painters replace the whole
    // section, the ultra-flat one only border and content.
    virtual void DrawHeaderControlSection(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                          TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                          TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                          bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                          TFont* AFont, TColor ATextColor, TColor ABkColor);
    virtual void DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                                TcxButtonState AState);
    virtual void DrawHeaderControlSectionContent(TcxCanvas* ACanvas, const TRect& ABounds,
                                                 const TRect& ATextAreaBounds, TcxButtonState AState,
                                                 TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert,
                                                 bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                                                 TFont* AFont, TColor ATextColor, TColor ABkColor);
    // Text only, with the background left to the caller. None of the five classic painters
    // overrides it, so a change here affects all of them.
    virtual void DrawHeaderControlSectionText(TcxCanvas* ACanvas, const TRect& ATextAreaBounds,
                                              TcxButtonState AState, TAlignment AAlignmentHorz,
                                              TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                              bool AShowEndEllipsis, const String& AText, TFont* AFont,
                                              TColor ATextColor);
    virtual void DrawHeaderSeparator(TcxCanvas* ACanvas, const TRect& ABounds, Integer AIndentSize, TColor AColor,
                                     const TcxViewParams& AViewParams);
    // Fits into SortingMarkSize; all five classic styles have their own mark, and the size has to
    // change with the shape.
    virtual void DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting);
    // A smaller relative of the sorting mark with a size of its own. The native painter overrides
    // this drawing but takes SummarySortingMarkSize from the Standard painter.
    virtual void DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting);
    // Converts neighbours into borders. The ultra-flat and Office 2003 painters override it, since
    // their headers share one-pixel lines with the next header.
    virtual TcxBorders HeaderBorders(TcxNeighbors ANeighbors);
    virtual Integer HeaderBorderSize();
    // The outer bounds adjusted for neighbours, as opposed to HeaderContentBounds, which is what
    // the borders leave inside. Use them in that order: bounds first, content second.
    virtual TRect HeaderBounds(const TRect& ABounds, TcxNeighbors ANeighbors, TcxBorders ABorders = cxBordersAll);
    virtual TRect HeaderContentBounds(const TRect& ABounds, TcxBorders ABorders);
    // Like the other functions with DrawCellsFirst in their names, it settles painting order:
    // whatever is drawn later covers shared edges, so the caller has to ask before it paints.
    virtual bool HeaderDrawCellsFirst();
    // Takes the font height rather than a font, so it can be computed without a canvas, unlike
    // HeaderWidth, which measures its text on one.
    virtual Integer HeaderHeight(Integer AFontHeight);
    // Takes the state because a pressed section may have another border than a raised one.
    // Overridden by the Standard and native painters.
    virtual Integer HeaderControlSectionBorderSize(TcxButtonState AState = cxbsNormal);
    virtual TRect HeaderControlSectionTextAreaBounds(TRect ABounds, TcxButtonState AState);
    virtual TRect HeaderControlSectionContentBounds(const TRect& ABounds, TcxButtonState AState);
    virtual Integer HeaderWidth(TcxCanvas* ACanvas, TcxBorders ABorders, const String& AText, TFont* AFont);
    virtual bool IsHeaderHotTrack();
    // The space reserved for the mark in a header; SortingMarkSize is the mark itself and has to
    // fit inside.
    virtual TPoint SortingMarkAreaSize();
    virtual TPoint SortingMarkSize();
    virtual TPoint SummarySortingMarkSize();

    // ---- Grid, layout view, footer and filter
    virtual void DrawGroupByBox(TcxCanvas* ACanvas, const TRect& ARect, bool ATransparent,
                                TColor ABackgroundColor, TBitmap* ABackgroundBitmap);
    // How far neighbouring borders may lie over each other, so that two one-pixel lines show as
    // one. The ultra-flat painter overrides it, and the Office 2003 painter again.
    virtual Integer GridBordersOverlapSize();
    virtual TColor GridGroupRowStyleOffice11ContentColor(bool AHasData);
    virtual TColor GridGroupRowStyleOffice11SeparatorColor();
    virtual TColor GridGroupRowStyleOffice11TextColor();
    virtual bool GridDrawHeaderCellsFirst();
    virtual TColor PivotGridHeadersAreaColor();
    virtual TColor PivotGridHeadersAreaTextColor();
    virtual void LayoutViewDrawItem(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                                    TcxBorders ABorders = cxBordersAll);
    virtual void LayoutViewDrawRecordCaption(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect,
                                             TcxGroupBoxCaptionPosition APosition, TcxButtonState AState);
    virtual void LayoutViewDrawRecordBorder(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                                            TcxBorders ABorders = cxBordersAll);
    virtual void LayoutViewDrawRecordContent(TcxCanvas* ACanvas, const TRect& ABounds,
                                             TcxGroupBoxCaptionPosition ACaptionPosition, TcxButtonState AState,
                                             TcxBorders ABorders = cxBordersAll);
    virtual void LayoutViewDrawRecordExpandButton(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                                                  bool AExpanded);
    // Padding lies inside an element and spacing between elements; both come back as a rectangle
    // whose sides are four separate distances, not a position.
    virtual TRect LayoutViewGetPadding(TcxLayoutElement AElement);
    virtual TRect LayoutViewGetSpacing(TcxLayoutElement AElement);
    virtual Integer LayoutViewRecordCaptionTailSize(TcxGroupBoxCaptionPosition ACaptionPosition);
    virtual Integer ChartToolBoxDataLevelInfoBorderSize();
    // The sides a footer has by default. Only the ultra-flat painter overrides it, and its child
    // inherits that.
    virtual TcxBorders FooterBorders();
    virtual Integer FooterBorderSize();
    // Used by FooterCellContentBounds, and so by the text bounds. A style that changes
    // DrawFooterCellBorder has to keep this number equal to the thickness drawn.
    virtual Integer FooterCellBorderSize();
    virtual Integer FooterCellOffset();
    virtual bool FooterDrawCellsFirst();
    virtual TColor FooterSeparatorColor();
    virtual Integer FooterSeparatorSize();
    // The whole cell, border and content. Only the native painter replaces it; the other styles
    // work through the cell border and its size.
    virtual void DrawFooterCell(TcxCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                                TcxAlignmentVert AAlignmentVert, bool AMultiLine, const String& AText, TFont* AFont,
                                TColor ATextColor, TColor ABkColor,
                                const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    virtual void DrawFooterCellContent(TcxCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                                       TcxAlignmentVert AAlignmentVert, bool AMultiLine, const String& AText,
                                       TFont* AFont, TColor ATextColor, TColor ABkColor,
                                       const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    virtual void DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R);
    // The variant for a chosen set of sides; DrawFooterBorder draws the footer's usual ones. The
    // ultra-flat painter overrides both, the Standard, flat and native ones only the plain
    // version.
    virtual void DrawFooterBorderEx(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders);
    virtual void DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawFooterContent(TcxCanvas* ACanvas, const TRect& ARect, const TcxViewParams& AViewParams);
    virtual void DrawFooterSeparator(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawFilterActivateButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AChecked);
    virtual void DrawFilterCloseButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    // Overridden by the Standard, flat, ultra-flat and native painters. Gets the active flag
    // separately from the state, since a filter can be active under any state.
    virtual void DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                          bool AIsFilterActive);
    virtual void DrawFilterPanel(TcxCanvas* ACanvas, const TRect& ARect, bool ATransparent,
                                 TColor ABackgroundColor, TBitmap* ABackgroundBitmap);
    virtual void DrawFilterSmartTag(TcxCanvas* ACanvas, TRect R, TcxFilterSmartTagState AState,
                                    bool AIsFilterActive);
    // Sizes of the three filter buttons are asked before layout. The close button's is overridden
    // by the ultra-flat and native painters, the activate button's by the native one alone.
    virtual TPoint FilterActivateButtonSize();
    virtual TPoint FilterCloseButtonSize();
    virtual TPoint FilterDropDownButtonSize();
    virtual TSize FilterSmartTagSize();

    // ---- Window, popup, hint and screen tip
    virtual TColor GetWindowContentTextColor();
    virtual void DrawWindowContent(TcxCanvas* ACanvas, const TRect& ARect);
    // R is passed by reference, so it may come back smaller than it went in; callers go on with
    // the changed rectangle. How much a border takes is answered by the two width functions below.
    virtual void DrawEditPopupWindowBorder(TcxCanvas* ACanvas, TRect& R, TcxEditPopupBorderStyle ABorderStyle,
                                           bool AClientEdge);
    virtual Integer GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle AStyle);
    // The extra inner edge drawn when AClientEdge is set; add it to the border width only in that
    // case.
    virtual Integer GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle AStyle);
    virtual TcxPopupBorderStyle PopupBorderStyle();
    virtual TColor GetHintBorderColor();
    // clDefault leaves the colour to the painter. Goes with GetHintBorderColor; the native painter
    // overrides both.
    virtual void DrawHintBackground(TcxCanvas* ACanvas, const TRect& ARect, TColor AColor = clDefault);
    virtual TColor ScreenTipGetDescriptionTextColor();
    virtual TColor ScreenTipGetTitleTextColor();
    // The height a screen tip reserves for its footer line; ScreenTipDrawFooterLine draws into a
    // rectangle of that height.
    virtual Integer ScreenTipGetFooterLineSize();
    virtual void ScreenTipDrawBackground(TcxCanvas* ACanvas, TRect ARect);
    virtual void ScreenTipDrawFooterLine(TcxCanvas* ACanvas, const TRect& ARect);

    // ---- Tabs, indicator, scroll bar and size grip
    virtual void DrawTab(TcxCanvas* ACanvas, TRect R, TcxBorders ABorders, const String& AText,
                         TcxButtonState AState, bool AVertical, TFont* AFont, TColor ATextColor, TColor ABkColor,
                         bool AShowPrefix = false);
    // Draws one side at a time, ABorder, while ABorders names all the sides the tab shows, so that
    // corners can be joined correctly.
    virtual void DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders,
                               bool AVertical);
    virtual void DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders, bool AVertical);
    // Says whether DrawTab can draw a tab of that orientation. Ask before calling it; the native
    // painter overrides both functions together.
    virtual bool IsDrawTabImplemented(bool AVertical);
    virtual bool IsTabHotTrack(bool AVertical);
    virtual Integer TabBorderSize(bool AVertical);
    virtual void DrawIndicatorCustomizationMark(TcxCanvas* ACanvas, const TRect& R, TColor AColor);
    // Draws the picture of the kind from the shared indicator images; ikNone has no picture there.
    virtual void DrawIndicatorImage(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind);
    // The whole indicator cell, background and picture. Only the native painter replaces it;
    // DrawIndicatorItemEx is not overridden by any of the five.
    virtual void DrawIndicatorItem(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind, TColor AColor,
                                   const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    virtual void DrawIndicatorItemEx(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind, TColor AColor,
                                     const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    virtual bool IndicatorDrawItemsFirst();
    // The thumb of a long document would shrink to nothing without this lower limit. Overridden by
    // the native painter and the Office 2003 one.
    virtual Integer ScrollBarMinimalThumbSize(bool AVertical);
    virtual void DrawScrollBarBackground(TcxCanvas* ACanvas, const TRect& R, bool AHorizontal);
    // Overridden by all five classic painters. The shared patterns serve the page areas, which is
    // why they must exist before the first scroll bar is drawn.
    virtual void DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                                   TcxButtonState AState);
    virtual TSize SizeGripSize();
    // The style's grip drawn as for the bottom-right corner. cxLookAndFeelDrawSizeGrip calls it on
    // a temporary bitmap and turns the result, so an override must not draw for other corners
    // itself.
    virtual void DoDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect);
    // The entry point for callers, with a background colour and a corner. clDefault and clNone
    // differ: clNone keeps the pixels already under the grip.
    virtual void DrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect, TColor ABackgroundColor = clDefault,
                              TdxCorner ACorner = coBottomRight);
    // The size depends on the direction, since a button for a vertical slider may be wide and one
    // for a horizontal slider tall.
    virtual TSize SliderButtonSize(TcxArrowDirection ADirection);
    virtual void DrawSliderButton(TcxCanvas* ACanvas, const TRect& ARect, TcxArrowDirection ADirection,
                                  TcxButtonState AState);
    virtual TSize SmallCloseButtonSize();
    virtual void DrawSmallButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    virtual void DrawSmallCloseButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);

    // ---- Scheduler
    virtual void CalculateSchedulerNavigationButtonRects(bool AIsNextButton, bool ACollapsed,
                                                         const TSize& APrevButtonTextSize,
                                                         const TSize& ANextButtonTextSize, TRect& ABounds,
                                                         TRect& ATextRect, TRect& AArrowRect);
    // Overridden by the Standard, native and Office 2003 painters. AArrows may be empty;
    // ASideWidth is the width kept at the sides.
    virtual void DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText,
                                 TcxNeighbors ANeighbors, const TcxViewParams& AViewParams,
                                 TcxArrowDirections AArrows, Integer ASideWidth,
                                 const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    virtual void DrawSchedulerBorder(TcxCanvas* ACanvas, TRect R);
    // AProgress lies inside ABounds. Goes with SchedulerEventProgressOffsets, which gives the
    // insets the bar needs; the native painter overrides both.
    virtual void DrawSchedulerEventProgress(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& AProgress,
                                            const TcxViewParams& AViewParams, bool ATransparent);
    virtual void DrawSchedulerGroup(TcxCanvas* ACanvas, const TRect& R, TColor AColor);
    virtual void DrawSchedulerGroupSeparator(TcxCanvas* ACanvas, const TRect& ABounds, TColor ABackgroundColor,
                                             const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr);
    virtual void DrawSchedulerMilestone(TcxCanvas* ACanvas, const TRect& R);
    // The frame and text are handled here, the style-specific inside by the protected
    // DrawSchedulerNavigationButtonContent.
    virtual void DrawSchedulerNavigationButton(TcxCanvas* ACanvas, const TRect& ARect, bool AIsNextButton,
                                               TcxButtonState AState, const String& AText, const TRect& ATextRect,
                                               const TRect& AArrowRect);
    virtual void DrawSchedulerNavigationButtonArrow(TcxCanvas* ACanvas, const TRect& ARect, bool AIsNextButton,
                                                    TColor AColor);
    virtual void DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    virtual void DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R, const TcxViewParams& AViewParams,
                                             bool AIsHorizontal);
    virtual TRect SchedulerEventProgressOffsets();
    virtual TColor SchedulerNavigationButtonTextColor(bool AIsNextButton, TcxButtonState AState,
                                                      TColor ADefaultColor = clDefault);
    // Answers through its three reference parameters and has no return value, so the caller needs
    // variables for all of them. When AHasTextArea comes back false no room for text is needed.
    virtual void SchedulerNavigationButtonSizes(bool AIsNextButton, TRect& ABorders, TSize& AArrowSize,
                                                bool& AHasTextArea);

    // ---- Editor buttons and container border
    virtual void DrawEditorButton(TcxCanvas* ACanvas, const TRect& ARect, TcxEditBtnKind AButtonKind,
                                  TcxButtonState AState, TcxEditBtnPosition APosition = cxbpRight);
    // The glyph alone, for a button whose background is already there; DrawEditorButton covers the
    // whole button.
    virtual void DrawEditorButtonGlyph(TcxCanvas* ACanvas, const TRect& ARect, TcxEditBtnKind AButtonKind,
                                       TcxButtonState AState, TcxEditBtnPosition APosition = cxbpRight);
    virtual Integer EditButtonTextOffset();
    virtual TSize EditButtonSize();
    virtual TColor EditButtonTextColor();
    virtual TColor GetContainerBorderColor(bool AIsHighlightBorder);
    // Depends on the border style, so a container that changes its style has to compute its client
    // area again.
    virtual Integer GetContainerBorderWidth(TcxContainerBorderStyle ABorderStyle);

    // ---- Clock, zoom, back button, navigators and progress bar
    virtual TSize ClockSize();
    virtual void DrawClock(TcxCanvas* ACanvas, const TRect& ARect, TDateTime ADateTime, TColor ABackgroundColor);
    // Both zoom buttons have their size and drawing in the painter; the native one overrides all
    // four operations, so a size must not be mixed with another painter's drawing.
    virtual TSize GetZoomInButtonSize();
    virtual TSize GetZoomOutButtonSize();
    virtual void DrawZoomInButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    virtual void DrawZoomOutButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    virtual TSize GetBackButtonSize();
    // Draws one of the four states of BackButtonImage, which lie one below the other;
    // GetBackButtonSize is the size of a single state, not of the whole picture.
    virtual void DrawBackButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState);
    // Takes R by reference: the caller must expect it to be changed and use the remaining
    // rectangle for the text. The flat, native and Office 2003 painters override it.
    virtual void DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R);
    virtual void DrawNavigatorBorder(TcxCanvas* ACanvas, TRect R, bool ASelected);
    virtual void DrawNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, TColor ABackgroundColor);
    // The image list and index come from the caller. AUserGlyphs tells a glyph supplied by the
    // application from a built-in one, which may be treated differently when disabled.
    virtual void DrawNavigatorButtonGlyph(TcxCanvas* ACanvas, TCustomImageList* AImageList, Integer AImageIndex,
                                          const TRect& AGlyphRect, bool AEnabled, bool AUserGlyphs);
    // Whether neighbouring navigator buttons share a border line. If they do, a layout has to move
    // each button by its width less the border.
    virtual bool NavigatorBorderOverlap();
    virtual Integer NavigatorBorderSize();
    virtual TRect NavigatorButtonGlyphPadding();
    virtual TSize NavigatorButtonGlyphSize();
    // An offset added to the glyph's position while a button is down. Overridden by the native
    // painter.
    virtual TPoint NavigatorButtonPressedGlyphOffset();
    virtual TSize NavigatorButtonMinSize();
    virtual void DrawProgressBarBorder(TcxCanvas* ACanvas, TRect ARect, bool AVertical);
    virtual void DrawProgressBarChunk(TcxCanvas* ACanvas, TRect ARect, bool AVertical);
    // Receives the whole bar and the filled chunk, so that the text can be drawn in two colours
    // where the chunk's edge crosses it; ProgressBarTextColorEx gives a colour for each side.
    virtual void DrawProgressBarText(TcxCanvas* ACanvas, bool AVertical, bool ASolid, const String& AText,
                                     const TRect& ATextRect, const TRect& AProgressBarRect,
                                     const TRect& AProgressChunkRect, TColor ATextColor = clDefault);
    // Four insets, one for each side of the bar, returned in a rectangle; the chunk is laid out
    // inside them.
    virtual TRect ProgressBarBorderSize(bool AVertical);
    virtual TColor ProgressBarTextColor();
    virtual TColor ProgressBarTextColorEx(bool AIsFilledArea);

    // ---- Group box
    virtual void DrawGroupBoxBackground(TcxCanvas* ACanvas, TRect ABounds, TRect ARect);
    // Caption, content and frame are separate operations. All take the caption's position, because
    // it decides which side of the box is open or widened.
    virtual void DrawGroupBoxCaption(TcxCanvas* ACanvas, const TRect& ACaptionRect, const TRect& ATextRect,
                                     TcxGroupBoxCaptionPosition ACaptionPosition);
    virtual void DrawGroupBoxContent(TcxCanvas* ACanvas, TRect ABorderRect,
                                     TcxGroupBoxCaptionPosition ACaptionPosition,
                                     TcxBorders ABorders = cxBordersAll);
    virtual void DrawGroupBoxExpandButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                          bool AExpanded, TcxRotationAngle ARotationAngle = ra0);
    // Overridden by all five classic painters. Takes AEnabled instead of a button state, since a
    // group box is not pressed or hovered.
    virtual void DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled,
                                   TcxGroupBoxCaptionPosition ACaptionPosition,
                                   TcxBorders ABorders = cxBordersAll);
    // Insets for content inside the frame; without a caption the position should make no
    // difference, hence the separate flag.
    virtual TRect GroupBoxBorderSize(bool ACaption, TcxGroupBoxCaptionPosition ACaptionPosition);
    virtual Integer GroupBoxCaptionTailSize(TcxGroupBoxCaptionPosition ACaptionPosition);
    virtual TColor GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition);
    // Asked for the caption and the content separately. When true, the control has to show its
    // parent's background there before the painter draws.
    virtual bool IsGroupBoxTransparent(bool AIsCaption, TcxGroupBoxCaptionPosition ACaptionPosition);

    // ---- Check box, radio button and label
    virtual TSize CheckButtonAreaSize();
    virtual Integer CheckBorderSize();
    virtual TColor CheckButtonColor(TcxButtonState AState, TcxCheckBoxState ACheckState);
    virtual TSize CheckButtonSize();
    // The two-state variant. An argument of type TcxCheckBoxState picks the other overload; if
    // that one were hidden, cbsGrayed would turn into true and show as checked.
    virtual void DrawCheck(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, bool AChecked,
                           TColor AColor);
    virtual void DrawCheck(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                           TcxCheckBoxState ACheckState, TColor AColor);
    // The box outline without the mark. The Office 2003 painter takes the ultra-flat version, the
    // other four have their own.
    virtual void DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState);
    virtual void DrawCheckButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AChecked);
    virtual void DrawCheckButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState,
                                 TcxCheckBoxState ACheckState);
    // From the process-wide radio-button glyph list, made on first use.
    virtual void DrawRadioButton(TcxCanvas* ACanvas, Integer X, Integer Y, TcxButtonState AButtonState,
                                 bool AChecked, bool AFocused, TColor ABrushColor, bool AIsDesigning = false);
    // Colour of the inside of the radio button. The ultra-flat and Office 2003 painters override
    // it, and since the pictures are rendered in advance, a change shows only after the list is
    // reset.
    virtual TColor RadioButtonBodyColor(TcxButtonState AState);
    virtual TSize RadioButtonSize();
    // Two colours make an engraved line; LabelLineHeight has to leave room for both of them.
    virtual void DrawLabelLine(TcxCanvas* ACanvas, const TRect& R, TColor AOuterColor, TColor AInnerColor,
                               bool AIsVertical);
    virtual Integer LabelLineHeight();

    // ---- Panel
    virtual void DrawPanelBackground(TcxCanvas* ACanvas, TWinControl* AControl, TRect ABounds,
                                     TColor AColorFrom = clDefault, TColor AColorTo = clDefault);
    virtual void DrawPanelBorders(TcxCanvas* ACanvas, const TRect& ABorderRect);
    virtual void DrawPanelCaption(TcxCanvas* ACanvas, const TRect& ACaptionRect,
                                  TcxGroupBoxCaptionPosition ACaptionPosition);
    virtual void DrawPanelContent(TcxCanvas* ACanvas, const TRect& ABorderRect, bool ABorder);
    virtual TRect PanelBorderSize();
    virtual TColor PanelTextColor();

    // ---- Track bar and splitter
    virtual void CorrectThumbRect(TcxCanvas* ACanvas, TRect& ARect, bool AHorizontal,
                                  TcxTrackBarTicksAlign ATicks);
    // ASelection counts only when AShowSelection is set, so callers may pass an empty rectangle
    // otherwise.
    virtual void DrawTrackBarTrack(TcxCanvas* ACanvas, const TRect& ARect, const TRect& ASelection,
                                   bool AShowSelection, bool AEnabled, bool AHorizontal, TColor ATrackColor);
    // The sunken or flat edge of the track. The native painter replaces the whole track instead
    // and has no override of this step.
    virtual void DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect);
    virtual void DrawTrackBarThumb(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState,
                                   bool AHorizontal, TcxTrackBarTicksAlign ATicks, TColor AThumbColor);
    // Three outlines for a thumb with a pointed end, as computed by the two CalculateThumbPoints
    // functions; each style chooses the colours.
    virtual void DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                               const TPointArray& AShadowPolyLine,
                                               const TPointArray& ADarkPolyLine);
    // The thumb for ticks on both sides is a plain rectangle, so it needs no point lists.
    virtual void DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect);
    // Width and height swap their roles with the orientation, hence the flag; do not swap them
    // again in the caller.
    virtual TSize TrackBarThumbSize(bool AHorizontal);
    virtual TColor TrackBarTicksColor(bool AText);
    virtual Integer TrackBarTrackSize();
    // Inner and outer colours together give the splitter its relief. The Office 2003 painter
    // overrides both, the flat and ultra-flat ones only the outer.
    virtual TColor GetSplitterInnerColor(bool AHighlighted);
    virtual TColor GetSplitterOuterColor(bool AHighlighted);
    virtual void DrawSplitter(TcxCanvas* ACanvas, const TRect& ARect, bool AHighlighted, bool AClicked,
                              bool AHorizontal);
    // One dimension is the splitter's thickness, the other the length of its grip area. Only the
    // ultra-flat painter overrides it, and the Office 2003 one inherits that.
    virtual TSize GetSplitterSize(bool AHorizontal);

    // ---- Miscellaneous
    virtual TColor LayoutControlEmptyAreaColor();
    // Overridden by the Office 2003 painter. LayoutControlEmptyAreaColor should stay close to what
    // is drawn here, since both fill the same surface.
    virtual void DrawLayoutControlBackground(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawScrollBoxBackground(TcxCanvas* ACanvas, const TRect& R, TColor AColor);
    virtual TRect PrintPreviewPageBordersWidth();
    virtual void DrawPrintPreviewBackground(TcxCanvas* ACanvas, const TRect& R);
    // ADrawContent false draws the borders only, for a page whose content area is filled by the
    // caller.
    virtual void DrawPrintPreviewPageBackground(TcxCanvas* ACanvas, const TRect& ABorderRect,
                                                const TRect& AContentRect, bool ASelected, bool ADrawContent);
    // Digits, operators and memory keys may have different colours, which is why the kind is
    // passed and not only the state.
    virtual TColor CalcEditButtonTextColor(TcxCalcButtonKind AButtonKind);
    virtual TColor GetCustomizationFormListBackgroundColor();
    // clNone as the colour and a null font are the defaults here, so an override has to cope with
    // both.
    virtual void DrawMessageBox(TcxCanvas* ACanvas, const TRect& ABounds, const String& AMessage,
                                TFont* AFont = nullptr, TColor AColor = clNone);

    // ---- Breadcrumb edit
    virtual TColor BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState AState);
    virtual TRect BreadcrumbEditBordersSize();
    // Width of the line between edit and buttons; 0 means no room is kept for it. The ultra-flat
    // painter overrides it.
    virtual Integer BreadcrumbEditButtonAreaSeparatorSize();
    // The first and last buttons touch the frame, so their content may need other insets than
    // those in the middle.
    virtual TRect BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast);
    virtual Integer BreadcrumbEditDropDownButtonOriginalWidth();
    virtual Integer BreadcrumbEditDropDownButtonWidth();
    // Tells whether the states may be faded into one another. Overridden by the native painter
    // alone.
    virtual bool BreadcrumbEditIsFadingSupports();
    virtual Integer BreadcrumbEditNodeDelimiterSize();
    virtual TColor BreadcrumbEditNodeTextColor(TdxBreadcrumbEditButtonState AState);
    virtual TRect BreadcrumbEditNodeTextOffsets();
    // Belongs with the chunk overlay drawing; the native painter overrides size, padding and both
    // drawings together.
    virtual TSize BreadcrumbEditProgressChunkOverlaySize();
    virtual TRect BreadcrumbEditProgressChunkPadding();
    virtual void DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect, TcxBorders ABorders,
                                           TdxBreadcrumbEditState AState);
    virtual void DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                                       TdxBreadcrumbEditState AState);
    // Overridden by the Standard, ultra-flat and native painters. BreadcrumbButtonStateOf gives
    // the ordinary button state for drawing with the usual button operations.
    virtual void DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect,
                                          TdxBreadcrumbEditButtonState AState, bool AIsFirst, bool AIsLast);
    virtual void DrawBreadcrumbEditDropDownButton(TcxCanvas* ACanvas, const TRect& ARect,
                                                  TdxBreadcrumbEditButtonState AState, bool AIsInEditor);
    virtual void DrawBreadcrumbEditDropDownButtonGlyph(TcxCanvas* ACanvas, const TRect& ARect,
                                                       TdxBreadcrumbEditButtonState AState, bool AIsInEditor);
    // AHasDelimiter says that a delimiter part follows, so the node can leave out the edge between
    // the two.
    virtual void DrawBreadcrumbEditNode(TcxCanvas* ACanvas, const TRect& R, TdxBreadcrumbEditButtonState AState,
                                        bool AHasDelimiter);
    virtual void DrawBreadcrumbEditNodeDelimiter(TcxCanvas* ACanvas, const TRect& R,
                                                 TdxBreadcrumbEditButtonState AState);
    virtual void DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas* ACanvas, const TRect& R,
                                                      TdxBreadcrumbEditButtonState AState);
    virtual void DrawBreadcrumbEditNodeMoreButtonGlyph(TcxCanvas* ACanvas, const TRect& R,
                                                       TdxBreadcrumbEditButtonState AState);
    virtual void DrawBreadcrumbEditProgressChunk(TcxCanvas* ACanvas, const TRect& R);
    virtual void DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas* ACanvas, const TRect& R);

    // ---- Drop-down list box
    virtual void DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect, bool AHasBorders);
    virtual void DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect);
    virtual void DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect);
    // Gets the gutter so that the line can start beside it instead of crossing it.
    virtual void DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect);
    virtual Integer DropDownListBoxBordersSize();
    virtual TRect DropDownListBoxItemImageOffsets();
    // Must go with the colour DrawDropDownListBoxSelection paints, otherwise a selected item can
    // become unreadable.
    virtual TColor DropDownListBoxItemTextColor(bool ASelected);
    virtual TRect DropDownListBoxItemTextOffsets();
    virtual Integer DropDownListBoxSeparatorSize();

    // ---- Alert window
    virtual TRect AlertWindowButtonContentOffsets(TdxAlertWindowButtonKind AKind);
    // AInitial lets the caller propose a size, for instance that of a custom glyph; 0 by 0 means
    // there is none.
    virtual TSize AlertWindowButtonGlyphSize(TdxAlertWindowButtonKind AKind, TSize AInitial = TSize{0, 0});
    virtual TRect AlertWindowContentOffsets();
    // Also shapes the window itself, so a window region and the background drawing have to use the
    // same radius. Overridden by the native painter.
    virtual Integer AlertWindowCornerRadius();
    virtual TColor AlertWindowNavigationPanelTextColor();
    virtual TColor AlertWindowTextColor();
    virtual void DrawAlertWindowBackground(TcxCanvas* ACanvas, const TRect& ABounds);
    // ADown is separate from the state: a pin can stay down while the mouse is only over it.
    virtual void DrawAlertWindowButton(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                                       TdxAlertWindowButtonKind AKind, bool ADown = false);
    virtual void DrawAlertWindowNavigationPanel(TcxCanvas* ACanvas, const TRect& ABounds);

    // ---- Gallery
    virtual TRect GetGalleryGroupHeaderContentOffsets();
    virtual TColor GetGalleryGroupTextColor();
    virtual TColor GetGalleryItemCaptionTextColor(const TdxGalleryItemViewState& AState);
    virtual TColor GetGalleryItemDescriptionTextColor(const TdxGalleryItemViewState& AState);
    virtual TColor GetGalleryItemImageFrameColor();
    virtual void DrawGalleryBackground(TcxCanvas* ACanvas, const TRect& ABounds);
    virtual void DrawGalleryGroupHeader(TcxCanvas* ACanvas, const TRect& ABounds);
    // Whether the selection lies under the item's image or over it; the caller orders its drawing
    // by the answer.
    virtual bool DrawGalleryItemSelectionFirst();
    // The state comes by reference without const, so an override can change it and the caller must
    // not count on finding it unaltered.
    virtual void DrawGalleryItemSelection(TcxCanvas* ACanvas, const TRect& R, TdxGalleryItemViewState& AViewState);
    virtual void DrawGalleryItemImageFrame(TcxCanvas* ACanvas, const TRect& R);
    virtual TColor GetColorGalleryGlyphFrameColor();
    virtual void DrawColorGalleryItemSelection(TcxCanvas* ACanvas, const TRect& R,
                                               TdxGalleryItemViewState& AViewState);

    // ---- Bevel
    virtual TSize GetBevelMinimalShapeSize(TdxBevelShape AShape);
    // Answers the two relief colours through its parameters; lowered and raised bevels can use the
    // same pair in opposite order.
    virtual void GetBevelShapeColors(TColor& AColor1, TColor& AColor2);
    virtual void DrawBevelFrame(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2,
                                bool ABoxStyle);
    virtual void DrawBevelLine(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2,
                               bool AIsVertical);
    // Takes the shape apart into frames and lines, which the native painter overrides; none of the
    // five classic painters replaces this step itself.
    virtual void DrawBevelShape(TcxCanvas* ACanvas, const TRect& R, TdxBevelShape AShape, TdxBevelStyle AStyle);

    // ---- Not virtual
    static void CalculateArrowPoints(TRect R, TcxArrowPoints& P, TcxArrowDirection AArrowDirection,
                                     bool AProportional, Integer AArrowSize = 0);
    // Not virtual: callers use it, while styles change the look through DoDrawSeparator and the
    // position through SeparatorBounds.
    void DrawSeparator(TcxCanvas* ACanvas, const TRect& R, bool AIsVertical);
    static void DrawPin(TcxCanvas* ACanvas, const TRect& ABounds, TColor AColor, bool APinned);
    void DrawButtonCross(TcxCanvas* ACanvas, const TRect& R, TColor AColor, TcxButtonState AState);
    // Takes the borders to show as a set, which lets a footer joined to other parts leave some of
    // them out.
    void DrawFooterPanel(TcxCanvas* ACanvas, const TRect& ABounds, const TcxViewParams& AViewParams,
                         TcxBorders ABorders);
    Integer PopupPanelSize();
    // Splits the popup into client area, panel, grip and close button; all four rectangles are
    // passed by reference. A panel height of 0 asks for the standard one. The corner decides on
    // which side the grip lies, so the same corner has to be given when drawing.
    void CalculatePopupPanelClientRect(TRect& AClientRect, TRect& APanelRect, TRect& AGripRect,
                                       TRect& ACloseButtonRect, TdxCorner ACorner, const TRect& ABorders,
                                       const TRect& APanelBorders, Integer APanelHeight = 0,
                                       bool AShowCloseButton = true, bool AShowGripSize = true);
    // Draws into the window's non-client area, hence the handle instead of a canvas. The
    // rectangles are those computed for the same corner.
    void DrawPopupNCPanel(HWND AHandle, bool AMouseAboveCloseButton, bool ACloseButtonIsTracking,
                          TdxCorner ACorner, TRect ACloseButtonRect, TRect AGripRect, TColor ABorderColor);
    // The two flags have to match those used for computing the rectangles, because a part that was
    // switched off there has no useful rectangle here.
    void DrawPopupPanelBand(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& AGripRect,
                            const TRect& ACloseButtonRect, TdxCorner AGripCorner, TcxButtonState ACloseButtonState,
                            const TRect& ABorders, TColor ABorderColor, bool AShowGripSize = true,
                            bool AShowCloseButton = true);
    // The four states stacked top to bottom; loaded on first use.
    TdxSmartImage* BackButtonImage();

    // The geometry behind the drawing, for those who draw the same shapes.
    static void DrawDropDownTriangleShape(TcxCanvas* ACanvas, const TRect& R, TColor AColor);
    static TPointArray DropDownTrianglePoints(const TRect& R);
    static TPointArray CheckMarkStroke(const TRect& R, Integer AIndex);
    static void DrawPlusMinusSign(TcxCanvas* ACanvas, const TRect& R, TColor AColor, bool AExpanded);
    // Not static, unlike the point helpers around it, so it can ask the painter for colours by
    // state.
    void DrawGroupExpandChevrons(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, bool AExpanded);
    // The caller supplies light and shadow colours, which lets several styles share one shape and
    // differ only in colour.
    void DrawSortingMarkShape(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting, TColor ALightColor,
                              TColor AShadowColor);
    void DrawSummarySortingMarkShape(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting,
                                     TColor ALightColor, TColor AShadowColor);
    static TPointArray FilterGlyphPoints(const TRect& R);
    // The month header's arrows in clWindowText, squares at either end of ABounds.
    void DrawMonthHeaderArrows(TcxCanvas* ACanvas, const TRect& ABounds, TcxArrowDirections AArrows);
    // R inset on every side, or R itself when nothing would be left.
    static TRect InsetFocusRect(const TRect& R, Integer AInset);
    // The kind of radio-button pictures this painter's style draws.
    TcxLookAndFeelKind RadioButtonLookAndFeelKind();
    // The filled thumb polygon and its light, shadow and dark outlines.
    struct TcxThumbPoints {
        // Light, Shadow and Dark are open lines along the edge of Polygon; the drawing order
        // matters, since the fill would cover lines drawn before it.
        TPointArray Polygon, Light, Shadow, Dark;
    };
    static TcxThumbPoints CalculateThumbPointsTicksUp(const TRect& R, bool AHorizontal);
    static TcxThumbPoints CalculateThumbPointsTicksDown(const TRect& R, bool AHorizontal);
    static TPointArray CalculateSchedulerGroupPolygon(const TRect& R);
    static TPointArray CalculateMilestonePolygon(const TRect& R);

private:
    // Empty until BackButtonImage is first called, and kept for the painter's whole life.
    std::unique_ptr<TdxSmartImage> FBackButton;
    // Filled by LookAndFeelPainterDetails. It takes over the object
    // CreateLookAndFeelPainterDetails returns, so an override of that function must return an
    // object nobody else frees.
    std::unique_ptr<TdxSkinDetails> FLookAndFeelPainterDetailsCache;
};

// ---- Resources shared by every painter

// Six images, one per indicator kind after ikNone; null before start-up.
TImageList* cxIndicatorImages();
// Pattern 0 fills a scroll bar's page area, pattern 1 the pressed page area; null before start-up.
TBitmap* cxLookAndFeelPainterPagePattern(Integer AIndex);
// Paints both patterns in the current system colours, creating them first when needed.
void RepaintPagePatterns();
// A quarter of the system check-box bitmap's width by a third of its height.
TSize cxCheckBoxGlyphSize();

// The painter's grip, drawn as for the bottom-right corner, shown in ACorner; clNone keeps what
// the canvas shows under ARect.
void cxLookAndFeelDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect, TColor ABackgroundColor,
                               TcxCustomLookAndFeelPainter* APainter, TdxCorner ACorner);

// ---- The classic painters

// The classic three-dimensional look: two-pixel raised buttons, sunken borders, a dithered
// scroll-bar track.
class TcxStandardLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
    // Also the parent of the native painter: whatever is changed here shows there too wherever the
    // native one has no override or opens no theme.
    QV_CLASS(TcxStandardLookAndFeelPainter, TcxCustomLookAndFeelPainter)
    String LookAndFeelName() override;
    TcxLookAndFeelStyle LookAndFeelStyle() override;
    TColor DefaultSchedulerViewContentColor() override;
    // Metrics and drawing change together in this class: border size with DrawBorder, button
    // border size with DrawButtonBorder, footer sizes with the footer borders. A thicker edge
    // without the larger number would be painted over by content.
    Integer BorderSize() override;
    void DrawBorder(TcxCanvas* ACanvas, TRect R) override;
    Integer ButtonBorderSize(TcxButtonState AState = cxbsNormal) override;
    Integer ButtonTextOffset() override;
    Integer ButtonTextShift() override;
    void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) override;
    Integer ExpandButtonSize() override;
    // Needs its own answer, although classic buttons look alike at rest, because controls use it
    // to decide on repainting under the mouse.
    bool IsButtonHotTrack() override;
    void DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
    void DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                        TcxButtonState AState) override;
    void DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    void DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    Integer HeaderBorderSize() override;
    // Both mark sizes belong to the two drawings above them; the native painter overrides this one
    // but keeps the summary mark's size from here.
    TPoint SortingMarkSize() override;
    TPoint SummarySortingMarkSize() override;
    Integer FooterBorderSize() override;
    Integer FooterCellBorderSize() override;
    Integer FooterCellOffset() override;
    void DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AIsFilterActive) override;
    void DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders, bool AVertical) override;
    void DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders, bool AVertical) override;
    Integer TabBorderSize(bool AVertical) override;
    // Draws the page areas with the dithered patterns; they are bitmaps of 8 by 8 pixels, so they
    // repeat without a seam.
    void DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                           TcxButtonState AState) override;
    void DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R, const TcxViewParams& AViewParams,
                                     bool AIsHorizontal) override;
    void DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                           TcxBorders ABorders = cxBordersAll) override;
    void DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                       const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) override;
    // The flat painter's while one is registered.
    void DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TcxButtonState AState) override;
    // The default argument is repeated as in the base class, and has to stay the same, since the
    // pointer's static type decides which one is used.
    Integer HeaderControlSectionBorderSize(TcxButtonState AState = cxbsNormal) override;
    void DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText, TcxNeighbors ANeighbors,
                         const TcxViewParams& AViewParams, TcxArrowDirections AArrows, Integer ASideWidth,
                         const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) override;
    void DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect, TdxBreadcrumbEditButtonState AState,
                                  bool AIsFirst, bool AIsLast) override;

protected:
    // Neither virtual nor public: shared by the scroll-bar code of this class and open to the
    // native painter below it. The flag singles out a pressed line button, whose frame differs
    // from a raised one.
    void DrawScrollButtonFrame(TcxCanvas* ACanvas, TRect R, bool APressedLineButton);
};

// A lighter look with one-pixel edges.
class TcxFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
    // A sibling of the Standard painter, not its child, so a correction to shared behaviour has to
    // be made in both or moved to the base class.
    QV_CLASS(TcxFlatLookAndFeelPainter, TcxCustomLookAndFeelPainter)
    String LookAndFeelName() override;
    TcxLookAndFeelStyle LookAndFeelStyle() override;
    Integer BorderSize() override;
    void DrawBorder(TcxCanvas* ACanvas, TRect R) override;
    Integer ButtonBorderSize(TcxButtonState AState = cxbsNormal) override;
    Integer ButtonTextOffset() override;
    // The caption's movement when pressed has to fit one-pixel edges, so it is set here and not
    // taken from elsewhere.
    Integer ButtonTextShift() override;
    void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) override;
    Integer ExpandButtonSize() override;
    bool IsButtonHotTrack() override;
    void DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
    void DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                        TcxButtonState AState) override;
    void DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    void DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    Integer HeaderBorderSize() override;
    TPoint SortingMarkSize() override;
    TPoint SummarySortingMarkSize() override;
    Integer FooterBorderSize() override;
    Integer FooterCellBorderSize() override;
    Integer FooterCellOffset() override;
    void DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AIsFilterActive) override;
    void DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders, bool AVertical) override;
    void DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders, bool AVertical) override;
    Integer TabBorderSize(bool AVertical) override;
    void DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                           TcxButtonState AState) override;
    void DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R, const TcxViewParams& AViewParams,
                                     bool AIsHorizontal) override;
    void DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                           TcxBorders ABorders = cxBordersAll) override;
    void DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                       const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) override;
    // Differs from the Standard painter, which keeps the base size; the separator itself is still
    // drawn by the base class.
    Integer SeparatorSize() override;
    // R is changed for the caller as in the base declaration, so the text is placed in what this
    // header leaves.
    void DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) override;
    TColor GetSplitterOuterColor(bool AHighlighted) override;
};

// The flat, hot-tracking look: one-pixel frames, light selection colours on hot and pressed
// buttons, highlight-coloured borders on hot elements.
class TcxUltraFlatLookAndFeelPainter : public TcxCustomLookAndFeelPainter {
    // Also the parent of the Office 2003 painter, which mostly swaps colours. A colour taken
    // directly from the system here, instead of through the virtual functions below, would not
    // follow that child.
    QV_CLASS(TcxUltraFlatLookAndFeelPainter, TcxCustomLookAndFeelPainter)
    String LookAndFeelName() override;
    TcxLookAndFeelStyle LookAndFeelStyle() override;

    // Separate from ButtonColor, so the frame can react to the mouse on its own. The Office 2003
    // painter overrides it.
    virtual TColor ButtonBorderColor(TcxButtonState AState);
    // Draws only the sides in ABorders, so that joined buttons do not double their common edge.
    virtual void DrawBreadcrumbEditButtonFrame(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                               TdxBreadcrumbEditButtonState AState);
    // The three border colours are the hooks for derived styles. The Office 2003 painter overrides
    // this one and the highlight colour, while the dark colour stays as it is here.
    virtual TColor BorderColor();
    virtual TColor BorderDarkColor();
    virtual TColor BorderHighlightColor();

    TColor DefaultSchedulerBorderColor() override;
    Integer BorderSize() override;
    void DrawBorder(TcxCanvas* ACanvas, TRect R) override;
    void DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool AIsVertical) override;
    Integer ButtonBorderSize(TcxButtonState AState = cxbsNormal) override;
    TColor ButtonColor(TcxButtonState AState) override;
    TRect ButtonFocusRect(TcxCanvas* ACanvas, TRect R) override;
    TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault) override;
    Integer ButtonTextOffset() override;
    Integer ButtonTextShift() override;
    // The only override of this function among the classic painters; the symbol can thus keep its
    // colour on the light hot and pressed backgrounds.
    TcxButtonState ButtonSymbolState(TcxButtonState AState) override;
    void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) override;
    void DrawHeaderEx(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                      TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                      TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                      TFont* AFont, TColor ATextColor, TColor ABkColor,
                      const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) override;
    void DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
    void DrawHeaderControlSectionBorder(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                        TcxButtonState AState) override;
    void DrawHeaderControlSectionContent(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                         TcxButtonState AState, TAlignment AAlignmentHorz,
                                         TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis,
                                         const String& AText, TFont* AFont, TColor ATextColor,
                                         TColor ABkColor) override;
    void DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    void DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    // With one-pixel frames two neighbouring headers would show a double line, so the neighbours
    // decide which sides are left out; GridBordersOverlapSize serves the same end in the grid.
    TcxBorders HeaderBorders(TcxNeighbors ANeighbors) override;
    Integer HeaderBorderSize() override;
    TPoint SortingMarkSize() override;
    TPoint SummarySortingMarkSize() override;
    Integer GridBordersOverlapSize() override;
    TcxBorders FooterBorders() override;
    Integer FooterBorderSize() override;
    Integer FooterCellBorderSize() override;
    Integer FooterCellOffset() override;
    void DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) override;
    // Works with FooterBorders: only this style and its child have a footer whose sides can be
    // chosen.
    void DrawFooterBorderEx(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders) override;
    void DrawFooterCellBorder(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AIsFilterActive) override;
    TPoint FilterCloseButtonSize() override;
    void DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders, bool AVertical) override;
    void DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders, bool AVertical) override;
    Integer TabBorderSize(bool AVertical) override;
    void DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                           TcxButtonState AState) override;
    void DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R, const TcxViewParams& AViewParams,
                                     bool AIsHorizontal) override;
    void DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                           TcxBorders ABorders = cxBordersAll) override;
    void DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    // Feeds the rendered radio-button pictures as well, which keep the old colour until the list
    // is reset.
    TColor RadioButtonBodyColor(TcxButtonState AState) override;
    void DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                       const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
    void DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawPrintPreviewBackground(TcxCanvas* ACanvas, const TRect& R) override;
    TColor GetSplitterOuterColor(bool AHighlighted) override;
    TSize GetSplitterSize(bool AHorizontal) override;
    void DrawNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, TColor ABackgroundColor) override;
    void DrawNavigatorBorder(TcxCanvas* ACanvas, TRect R, bool ASelected) override;
    // Goes with NavigatorBorderSize: an overlap of borders makes sense only for the thickness
    // answered there.
    bool NavigatorBorderOverlap() override;
    Integer NavigatorBorderSize() override;
    void DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect, bool AHasBorders) override;
    void DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect) override;
    void DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect) override;
    void DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect) override;
    TColor DropDownListBoxItemTextColor(bool ASelected) override;
    Integer BreadcrumbEditButtonAreaSeparatorSize() override;
    TRect BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) override;
    void DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect, TcxBorders ABorders,
                                   TdxBreadcrumbEditState AState) override;
    void DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                               TdxBreadcrumbEditState AState) override;
    void DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect, TdxBreadcrumbEditButtonState AState,
                                  bool AIsFirst, bool AIsLast) override;
    void DrawBreadcrumbEditDropDownButton(TcxCanvas* ACanvas, const TRect& ARect, TdxBreadcrumbEditButtonState AState,
                                          bool AIsInEditor) override;
    // Together with GetBevelShapeColors this adapts the bevel without redrawing it; frames and
    // lines still come from the base class.
    TSize GetBevelMinimalShapeSize(TdxBevelShape AShape) override;
    void GetBevelShapeColors(TColor& AColor1, TColor& AColor2) override;

protected:
    void DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState,
                                              bool AIsNextButton, const TRect& AArrowRect) override;
};

// The button state a breadcrumb button is drawn in: hot, pressed and disabled as they are,
// everything else normal.
TcxButtonState BreadcrumbButtonStateOf(TdxBreadcrumbEditButtonState AState);

// The system's own look, drawn through the visual-styles handle of each element's kind of
// themed object. Wherever no handle opens (visual styles off, or the class missing from the
// theme) the operation takes the Standard painter's drawing, so with visual styles off this
// painter looks like that one but for its fixed metrics.
class TcxWinXPLookAndFeelPainter : public TcxStandardLookAndFeelPainter {
    // Inherits the Standard drawing as its fallback, so an override here has to handle both cases:
    // a theme handle that opens and one that does not.
    QV_CLASS(TcxWinXPLookAndFeelPainter, TcxStandardLookAndFeelPainter)
    TcxWinXPLookAndFeelPainter();
    // Declared because of the zoom glyphs: their unique_ptrs need the complete bitmap type where
    // the destructor is compiled.
    ~TcxWinXPLookAndFeelPainter() override;

    String LookAndFeelName() override;
    TcxLookAndFeelStyle LookAndFeelStyle() override;
    // A themed background is scaled to the whole rectangle, so after a resize the old pixels no
    // longer fit.
    bool NeedRedrawOnResize() override;

    // One push-button-shaped segment: only the sides in ABorders show their edge inside R.
    virtual void DrawBreadcrumbEditPart(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                        TdxBreadcrumbEditButtonState AState);
    // ABkColor and AClipRect take no part: the theme draws the text over what is there.
    virtual void DrawThemedText(TcxCanvas* ACanvas, HTHEME ATheme, TColor ABkColor, TColor ATextColor, TFont* AFont,
                                const String& AText, bool AShowPrefix, bool AShowEndEllipsis, bool AMultiLine,
                                TcxAlignmentVert AAlignmentVert, TAlignment AAlignmentHorz, const TRect& ATextRect,
                                const TRect& AClipRect, Integer AStateId, Integer APartId);

    // Arrows, borders, separators
    using TcxStandardLookAndFeelPainter::DrawArrow;
    // An override hides the base's other DrawArrow, which takes a colour; the using-declaration
    // above brings it back into view for callers holding this type.
    void DrawArrow(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, TcxArrowDirection AArrowDirection,
                   bool ADrawBorder = true) override;
    void DrawArrowBorder(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) override;
    Integer BorderSize() override;
    void DrawBorder(TcxCanvas* ACanvas, TRect R) override;
    Integer SeparatorSize() override;
    void DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool AIsVertical) override;

    // Buttons and expand buttons
    Integer ButtonBorderSize(TcxButtonState AState = cxbsNormal) override;
    TColor ButtonColor(TcxButtonState AState) override;
    // The theme decides how far its button edge reaches, so the focus frame cannot use the
    // Standard inset.
    TRect ButtonFocusRect(TcxCanvas* ACanvas, TRect R) override;
    TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault) override;
    Integer ButtonTextOffset() override;
    Integer ButtonTextShift() override;
    // The defaults repeat those of the base declaration and must stay equal to them. Unlike the
    // other styles, this one replaces the whole button, since a theme draws border and face in one
    // go.
    void DrawButton(TcxCanvas* ACanvas, TRect R, const String& ACaption, TcxButtonState AState,
                    bool ADrawBorder = true, TColor AColor = clDefault, TColor ATextColor = clDefault,
                    bool AWordWrap = false, bool AIsToolButton = false) override;
    TColor DefaultCommandLinkTextColor(TcxButtonState AState, TColor ADefaultColor) override;
    void DrawCommandLinkBackground(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState,
                                   TColor AColor = clDefault) override;
    void DrawCommandLinkGlyph(TcxCanvas* ACanvas, const TPoint& AGlyphPos, TcxButtonState AState) override;
    // Has to answer the size the glyph drawing above uses, in the themed case as well as in the
    // fallback.
    TSize GetCommandLinkGlyphSize() override;
    TRect GetCommandLinkMargins() override;
    void DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) override;
    bool DrawExpandButtonFirst() override;
    void DrawGroupExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TcxButtonState AState) override;
    void DrawSmallButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawSmallExpandButton(TcxCanvas* ACanvas, TRect R, bool AExpanded, TColor ABorderColor,
                               TColor AColor = clDefault) override;
    Integer ExpandButtonSize() override;
    Integer GroupExpandButtonSize() override;
    Integer SmallExpandButtonSize() override;
    bool IsButtonHotTrack() override;
    // Overridden together with the group button's drawing and size, so that clicks follow the
    // themed shape.
    bool IsPointOverGroupExpandButton(const TRect& R, const TPoint& P) override;

    // Check boxes and radio buttons
    Integer CheckBorderSize() override;
    // The size of the themed box may differ from the classic one. A control therefore has to
    // measure again after a theme change.
    TSize CheckButtonSize() override;
    // Replaces the three-state variant only; the using-declaration that follows keeps the bool
    // variant visible here.
    void DrawCheck(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState, TcxCheckBoxState ACheckState,
                   TColor AColor) override;
    using TcxStandardLookAndFeelPainter::DrawCheck;
    void DrawCheckBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    // Bypasses the shared list of rendered pictures when the theme draws the button, so
    // RadioButtonSize is overridden too.
    void DrawRadioButton(TcxCanvas* ACanvas, Integer X, Integer Y, TcxButtonState AButtonState, bool AChecked,
                         bool AFocused, TColor ABrushColor, bool AIsDesigning = false) override;
    TSize RadioButtonSize() override;

    // Headers, footers, filter, indicator
    void DrawHeader(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                    TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                    TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                    TFont* AFont, TColor ATextColor, TColor ABkColor,
                    const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr, bool AIsLast = false,
                    bool AIsGroup = false) override;
    void DrawHeaderPressed(TcxCanvas* ACanvas, const TRect& ABounds) override;
    void DrawHeaderControlSection(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                  TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                  TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                  bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                                  TColor ABkColor) override;
    void DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    void DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    Integer HeaderBorderSize() override;
    Integer HeaderControlSectionBorderSize(TcxButtonState AState = cxbsNormal) override;
    // Insets differ from the Standard ones because the themed section carries its own edge; the
    // text bounds function is not overridden.
    TRect HeaderControlSectionContentBounds(const TRect& ABounds, TcxButtonState AState) override;
    bool IsHeaderHotTrack() override;
    TPoint SortingMarkSize() override;
    void DrawFooterBorder(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawFooterCell(TcxCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignmentHorz,
                        TcxAlignmentVert AAlignmentVert, bool AMultiLine, const String& AText, TFont* AFont,
                        TColor ATextColor, TColor ABkColor,
                        const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) override;
    Integer FooterBorderSize() override;
    Integer FooterCellBorderSize() override;
    Integer FooterCellOffset() override;
    // Painting order is answered anew, as themed cells and the footer's edge cover each other
    // differently from the classic ones.
    bool FooterDrawCellsFirst() override;
    void DrawFilterCloseButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawFilterDropDownButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState, bool AIsFilterActive) override;
    TPoint FilterActivateButtonSize() override;
    TPoint FilterCloseButtonSize() override;
    // Replaces the cell's background; the indicator pictures still come from the shared list.
    void DrawIndicatorItem(TcxCanvas* ACanvas, const TRect& R, TcxIndicatorKind AKind, TColor AColor,
                           const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) override;

    // Layout view
    TColor DefaultLayoutViewContentTextColor(TcxButtonState AState) override;
    TColor DefaultLayoutViewCaptionTextColor(TcxGroupBoxCaptionPosition ACaptionPosition,
                                             TcxButtonState AState) override;
    void LayoutViewDrawRecordCaption(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect,
                                     TcxGroupBoxCaptionPosition APosition, TcxButtonState AState) override;
    void LayoutViewDrawItem(TcxCanvas* ACanvas, const TRect& ABounds, TcxButtonState AState,
                            TcxBorders ABorders = cxBordersAll) override;

    // Tabs and splitter
    void DrawTab(TcxCanvas* ACanvas, TRect R, TcxBorders ABorders, const String& AText, TcxButtonState AState,
                 bool AVertical, TFont* AFont, TColor ATextColor, TColor ABkColor, bool AShowPrefix = false) override;
    void DrawTabBorder(TcxCanvas* ACanvas, TRect R, TcxBorder ABorder, TcxBorders ABorders, bool AVertical) override;
    void DrawTabsRoot(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders, bool AVertical) override;
    // Must be asked first, and can change its answer at run time when visual styles are switched
    // on or off.
    bool IsDrawTabImplemented(bool AVertical) override;
    bool IsTabHotTrack(bool AVertical) override;
    Integer TabBorderSize(bool AVertical) override;
    // The only classic painter with its own splitter drawing; the splitter's size still comes from
    // the base class.
    void DrawSplitter(TcxCanvas* ACanvas, const TRect& ARect, bool AHighlighted, bool AClicked,
                      bool AHorizontal) override;

    // Scroll bars and size grip
    Integer ScrollBarMinimalThumbSize(bool AVertical) override;
    void DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                           TcxButtonState AState) override;
    // Grip size and grip drawing are overridden together. The drawing is still for the
    // bottom-right corner and is turned by the shared function.
    TSize SizeGripSize() override;
    void DoDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect) override;

    // Scheduler and month header
    TColor DefaultSchedulerBorderColor() override;
    // Overrides the Standard painter's colour, which remains reachable as the fallback.
    TColor DefaultSchedulerViewContentColor() override;
    void DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText, TcxNeighbors ANeighbors,
                         const TcxViewParams& AViewParams, TcxArrowDirections AArrows, Integer ASideWidth,
                         const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) override;
    void DrawSchedulerEventProgress(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& AProgress,
                                    const TcxViewParams& AViewParams, bool ATransparent) override;
    TRect SchedulerEventProgressOffsets() override;
    void DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawSchedulerSplitterBorder(TcxCanvas* ACanvas, TRect R, const TcxViewParams& AViewParams,
                                     bool AIsHorizontal) override;

    // Windows, popups, hints
    void DrawEditPopupWindowBorder(TcxCanvas* ACanvas, TRect& R, TcxEditPopupBorderStyle ABorderStyle,
                                   bool AClientEdge) override;
    // Both widths have to agree with what DrawEditPopupWindowBorder takes from its rectangle, with
    // a theme and without.
    Integer GetEditPopupWindowBorderWidth(TcxEditPopupBorderStyle AStyle) override;
    Integer GetEditPopupWindowClientEdgeWidth(TcxEditPopupBorderStyle AStyle) override;
    TColor GetHintBorderColor() override;
    void DrawHintBackground(TcxCanvas* ACanvas, const TRect& ARect, TColor AColor = clDefault) override;
    TColor ScreenTipGetDescriptionTextColor() override;
    TColor ScreenTipGetTitleTextColor() override;
    // Only the size is overridden; the close button itself is drawn by the inherited code on the
    // small button of this class.
    TSize SmallCloseButtonSize() override;

    // Zoom, back button, navigator, date navigator
    TSize GetZoomInButtonSize() override;
    TSize GetZoomOutButtonSize() override;
    void DrawZoomInButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawZoomOutButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    TSize GetBackButtonSize() override;
    void DrawBackButton(TcxCanvas* ACanvas, const TRect& R, TcxButtonState AState) override;
    // The pressed themed button keeps its glyph in place or moves it by its own amount, so the
    // classic offset cannot be assumed.
    TPoint NavigatorButtonPressedGlyphOffset() override;
    TSize NavigatorButtonMinSize() override;
    void DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) override;

    // Track bar
    void CorrectThumbRect(TcxCanvas* ACanvas, TRect& ARect, bool AHorizontal, TcxTrackBarTicksAlign ATicks) override;
    void DrawTrackBarTrack(TcxCanvas* ACanvas, const TRect& ARect, const TRect& ASelection, bool AShowSelection,
                           bool AEnabled, bool AHorizontal, TColor ATrackColor) override;
    void DrawTrackBarThumb(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState, bool AHorizontal,
                           TcxTrackBarTicksAlign ATicks, TColor AThumbColor) override;

    // Group box, panel, bevel, alert window
    void DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                           TcxBorders ABorders = cxBordersAll) override;
    // The themed frame decides the caption's colour, so drawing the frame with the theme and the
    // text with the Standard colour would not match.
    TColor GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) override;
    void DrawPanelBackground(TcxCanvas* ACanvas, TWinControl* AControl, TRect ABounds, TColor AColorFrom = clDefault,
                             TColor AColorTo = clDefault) override;
    TSize GetBevelMinimalShapeSize(TdxBevelShape AShape) override;
    void DrawBevelFrame(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2, bool ABoxStyle) override;
    // Bevel frame and line are replaced here, while the choice of the shape stays in the inherited
    // DrawBevelShape.
    void DrawBevelLine(TcxCanvas* ACanvas, const TRect& R, TColor AColor1, TColor AColor2, bool AIsVertical) override;
    Integer AlertWindowCornerRadius() override;

    // Drop-down list box
    TColor DropDownListBoxItemTextColor(bool ASelected) override;
    Integer DropDownListBoxSeparatorSize() override;
    void DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect, bool AHasBorders) override;
    void DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect) override;
    void DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect) override;

    // Breadcrumb edit
    TColor BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState AState) override;
    // Fading depends on the system, so the answer has to be asked when needed and not stored.
    bool BreadcrumbEditIsFadingSupports() override;
    TRect BreadcrumbEditBordersSize() override;
    TRect BreadcrumbEditButtonContentOffsets(bool AIsFirst, bool AIsLast) override;
    TRect BreadcrumbEditProgressChunkPadding() override;
    // Size, padding and the two chunk drawings below form one set; changing one of them alone
    // would put the overlay beside the chunk.
    TSize BreadcrumbEditProgressChunkOverlaySize() override;
    void DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect, TcxBorders ABorders,
                                   TdxBreadcrumbEditState AState) override;
    void DrawBreadcrumbEditButtonAreaSeparator(TcxCanvas* ACanvas, const TRect& ARect,
                                               TdxBreadcrumbEditState AState) override;
    void DrawBreadcrumbEditButton(TcxCanvas* ACanvas, const TRect& ARect, TdxBreadcrumbEditButtonState AState,
                                  bool AIsFirst, bool AIsLast) override;
    void DrawBreadcrumbEditDropDownButton(TcxCanvas* ACanvas, const TRect& ARect, TdxBreadcrumbEditButtonState AState,
                                          bool AIsInEditor) override;
    void DrawBreadcrumbEditNode(TcxCanvas* ACanvas, const TRect& R, TdxBreadcrumbEditButtonState AState,
                                bool AHasDelimiter) override;
    void DrawBreadcrumbEditNodeDelimiter(TcxCanvas* ACanvas, const TRect& R,
                                         TdxBreadcrumbEditButtonState AState) override;
    void DrawBreadcrumbEditNodeDelimiterGlyph(TcxCanvas* ACanvas, const TRect& R,
                                              TdxBreadcrumbEditButtonState AState) override;
    void DrawBreadcrumbEditNodeMoreButtonGlyph(TcxCanvas* ACanvas, const TRect& R,
                                               TdxBreadcrumbEditButtonState AState) override;
    void DrawBreadcrumbEditProgressChunk(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawBreadcrumbEditProgressChunkOverlay(TcxCanvas* ACanvas, const TRect& R) override;

protected:
    void DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState,
                                              bool AIsNextButton, const TRect& AArrowRect) override;

private:
    // Gets an open theme handle from its caller, who therefore also settles the fallback. The
    // state is already translated to the theme's numbers in AStateId.
    void DrawThemedTab(TcxCanvas* ACanvas, HTHEME ATheme, TRect R, TcxBorders ABorders, const String& AText,
                       Integer AStateId, bool AVertical, TFont* AFont, TColor ATextColor, bool AShowPrefix);

    // Owned by the painter and shared by all controls that draw zoom buttons through it; they are
    // per painter, not per control.
    std::unique_ptr<TcxBitmap32> FZoomInButtonGlyph;
    std::unique_ptr<TcxBitmap32> FZoomOutButtonGlyph;
};

// The Office 2003 look: flat frames, soft vertical gradients and the colours of the current
// Office 2003 scheme, read at every call. Scroll bars, the scheduler navigator button and, under
// visual styles, group boxes are borrowed from the native painter while it is registered.
class TcxOffice11LookAndFeelPainter : public TcxUltraFlatLookAndFeelPainter {
    // Takes shapes and metrics from the ultra-flat painter and mainly replaces colours. Since the
    // scheme's colours are read at each call, nothing has to be refreshed here when the scheme
    // changes.
    QV_CLASS(TcxOffice11LookAndFeelPainter, TcxUltraFlatLookAndFeelPainter)
    // The Office 2003 colours are valid while the painter lives.
    TcxOffice11LookAndFeelPainter();
    // Ends the validity of the Office 2003 colours that the constructor began, so the pair has to
    // stay balanced.
    ~TcxOffice11LookAndFeelPainter() override;

    String LookAndFeelName() override;
    TcxLookAndFeelStyle LookAndFeelStyle() override;
    // Vertical gradients depend on the height, so pixels from before a resize cannot be kept.
    bool NeedRedrawOnResize() override;

    // Four hooks for the header: the gradient runs between the top and bottom colours, and the
    // edge colours draw the line between two headers.
    virtual TColor HeaderBottomColor();
    virtual TColor HeaderDarkEdgeColor();
    virtual TColor HeaderLightEdgeColor();
    virtual TColor HeaderTopColor();

    // Colours
    TColor DefaultDateNavigatorHeaderColor() override;
    // Overridden with DefaultFooterTextColor, as group and filter boxes are with theirs. A new
    // background colour here needs a look at its text colour.
    TColor DefaultFooterColor() override;
    TColor DefaultTimeGridMinorScaleColor() override;
    TColor DefaultDateNavigatorSelectionColor() override;
    TColor DefaultDateNavigatorSelectionTextColor() override;
    TColor DefaultFilterBoxColor() override;
    TColor DefaultFilterBoxTextColor() override;
    TColor DefaultFooterTextColor() override;
    TColor DefaultGroupColor() override;
    TColor DefaultGroupByBoxColor() override;
    TColor DefaultGroupByBoxTextColor() override;
    TColor DefaultHeaderColor() override;
    TColor DefaultHeaderBackgroundColor() override;
    TColor DefaultSchedulerBorderColor() override;
    TColor DefaultSchedulerControlColor() override;
    TColor DefaultTabColor() override;
    TColor DefaultTabsBackgroundColor() override;
    TColor DefaultTimeGridSelectionBarColor() override;
    // Replaces the colour the ultra-flat parent uses for hot borders, and so changes the inherited
    // border drawing without overriding it.
    TColor BorderHighlightColor() override;
    TColor ButtonBorderColor(TcxButtonState AState) override;
    TColor BorderColor() override;
    TColor ButtonColor(TcxButtonState AState) override;
    TColor ButtonSymbolColor(TcxButtonState AState, TColor ADefaultColor = clDefault) override;
    TColor CheckButtonColor(TcxButtonState AState, TcxCheckBoxState ACheckState) override;
    TColor RadioButtonBodyColor(TcxButtonState AState) override;
    TColor FooterSeparatorColor() override;
    void GetBevelShapeColors(TColor& AColor1, TColor& AColor2) override;
    TColor GetSplitterInnerColor(bool AHighlighted) override;
    TColor GetSplitterOuterColor(bool AHighlighted) override;
    TColor BreadcrumbEditBackgroundColor(TdxBreadcrumbEditState AState) override;
    TColor GroupBoxTextColor(bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition) override;

    // Metrics
    Integer SeparatorSize() override;
    TSize GetBevelMinimalShapeSize(TdxBevelShape AShape) override;
    Integer ExpandButtonSize() override;
    Integer SmallExpandButtonSize() override;
    bool DrawExpandButtonFirst() override;
    // Overridden again although the parent already leaves out shared sides, because this style
    // separates headers by its own light and dark edges.
    TcxBorders HeaderBorders(TcxNeighbors ANeighbors) override;
    Integer HeaderBorderSize() override;
    bool IsHeaderHotTrack() override;
    Integer GridBordersOverlapSize() override;
    Integer NavigatorBorderSize() override;
    // Belongs to the borrowed scroll bar: the minimum has to fit the thumb that the native painter
    // draws.
    Integer ScrollBarMinimalThumbSize(bool AVertical) override;

    // Drawing
    void DrawBorder(TcxCanvas* ACanvas, TRect R) override;
    void DoDrawSeparator(TcxCanvas* ACanvas, TRect R, bool AIsVertical) override;
    void DrawButtonBorder(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawSchedulerBorder(TcxCanvas* ACanvas, TRect R) override;
    void DrawBreadcrumbEditBorders(TcxCanvas* ACanvas, const TRect& ARect, TcxBorders ABorders,
                                   TdxBreadcrumbEditState AState) override;
    void DrawTrackBarTrackBounds(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawTrackBarThumbBorderBoth(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawTrackBarThumbBorderUpDown(TcxCanvas* ACanvas, const TPointArray& ALightPolyLine,
                                       const TPointArray& AShadowPolyLine, const TPointArray& ADarkPolyLine) override;
    void DrawExpandButton(TcxCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor = clDefault) override;
    void DrawSmallExpandButton(TcxCanvas* ACanvas, TRect R, bool AExpanded, TColor ABorderColor,
                               TColor AColor = clDefault) override;
    // Draws the whole header so that the gradient lies under the text. AIsLast matters because the
    // last header has no neighbour to be separated from.
    void DrawHeader(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxNeighbors ANeighbors,
                    TcxBorders ABorders, TcxButtonState AState, TAlignment AAlignmentHorz,
                    TcxAlignmentVert AAlignmentVert, bool AMultiLine, bool AShowEndEllipsis, const String& AText,
                    TFont* AFont, TColor ATextColor, TColor ABkColor,
                    const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr, bool AIsLast = false,
                    bool AIsGroup = false) override;
    void DrawHeaderControlSection(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds,
                                  TcxNeighbors ANeighbors, TcxBorders ABorders, TcxButtonState AState,
                                  TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                                  bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor,
                                  TColor ABkColor) override;
    void DrawSortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    void DrawSummarySortingMark(TcxCanvas* ACanvas, const TRect& R, bool AAscendingSorting) override;
    void DrawHeaderBorder(TcxCanvas* ACanvas, const TRect& R, TcxNeighbors ANeighbors, TcxBorders ABorders) override;
    void LayoutViewDrawRecordCaption(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect,
                                     TcxGroupBoxCaptionPosition APosition, TcxButtonState AState) override;
    void DrawSchedulerNavigatorButton(TcxCanvas* ACanvas, TRect R, TcxButtonState AState) override;
    void DrawMonthHeader(TcxCanvas* ACanvas, const TRect& ABounds, const String& AText, TcxNeighbors ANeighbors,
                         const TcxViewParams& AViewParams, TcxArrowDirections AArrows, Integer ASideWidth,
                         const TcxDrawBackgroundEvent& AOnDrawBackground = nullptr) override;
    // Depends on the native painter being registered; when it is not, the ultra-flat parts are the
    // natural replacement.
    void DrawScrollBarPart(TcxCanvas* ACanvas, bool AHorizontal, TRect R, TcxScrollBarPart APart,
                           TcxButtonState AState) override;
    void DoDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawGroupBoxFrame(TcxCanvas* ACanvas, TRect R, bool AEnabled, TcxGroupBoxCaptionPosition ACaptionPosition,
                           TcxBorders ABorders = cxBordersAll) override;
    void DrawPanelBackground(TcxCanvas* ACanvas, TWinControl* AControl, TRect ABounds, TColor AColorFrom = clDefault,
                             TColor AColorTo = clDefault) override;
    void DrawLayoutControlBackground(TcxCanvas* ACanvas, const TRect& R) override;
    void DrawDateNavigatorDateHeader(TcxCanvas* ACanvas, TRect& R) override;
    void DrawDropDownListBoxBackground(TcxCanvas* ACanvas, const TRect& ARect, bool AHasBorders) override;
    void DrawDropDownListBoxSelection(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect) override;
    void DrawDropDownListBoxSeparator(TcxCanvas* ACanvas, const TRect& ARect, const TRect& AGutterRect) override;
    void DrawDropDownListBoxGutterBackground(TcxCanvas* ACanvas, const TRect& ARect) override;
    void DrawAlertWindowBackground(TcxCanvas* ACanvas, const TRect& ABounds) override;
    // Called through the parent's breadcrumb drawing, so only the frame changes and the logic of
    // first and last button stays there.
    void DrawBreadcrumbEditButtonFrame(TcxCanvas* ACanvas, const TRect& R, TcxBorders ABorders,
                                       TdxBreadcrumbEditButtonState AState) override;

protected:
    TColor DefaultHighlightTextColor() override;
    // Repeats the default for AIsFooter. The flag matters here, since header and footer
    // backgrounds are not the same.
    void DrawContent(TcxCanvas* ACanvas, const TRect& ABounds, const TRect& ATextAreaBounds, TcxButtonState AState,
                     TAlignment AAlignmentHorz, TcxAlignmentVert AAlignmentVert, bool AMultiLine,
                     bool AShowEndEllipsis, const String& AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
                     const TcxDrawBackgroundEvent& AOnDrawBackground, bool AIsFooter = false) override;
    void DrawSchedulerNavigationButtonContent(TcxCanvas* ACanvas, const TRect& ARect, TcxButtonState AState,
                                              bool AIsNextButton, const TRect& AArrowRect) override;
};

// ---- The painters registry

class IcxLookAndFeelPainterListener : public virtual IInterface {
    QV_INTERFACE(IcxLookAndFeelPainterListener, "{4B1C7E52-9A3D-4F0B-8E61-2C5D7A9F3B14}")
public:
    // Gives listeners the painter after it was added; they may ask it for its name and style.
    virtual void PainterAdded(TcxCustomLookAndFeelPainter* APainter) = 0;
    // Called before the painter is freed, so it can still be used during the call; a listener that
    // keeps a pointer to it has to drop it here.
    virtual void PainterRemoved(TcxCustomLookAndFeelPainter* APainter) = 0;
};

// Owns every registered painter, kept sorted by name; a name is registered once, whatever its
// letter case.
class TcxLookAndFeelPaintersManager : public TObject {
    // Created by the start-up function before anything is registered. The sorted order means that
    // an index is valid only until the next Register or Unregister.
    QV_CLASS(TcxLookAndFeelPaintersManager, TObject)
    TcxLookAndFeelPaintersManager();
    // Ends the life of all painters still registered, so controls must not draw through a stored
    // pointer afterwards.
    ~TcxLookAndFeelPaintersManager() override;

    void AddListener(IcxLookAndFeelPainterListener* AListener);
    // A listener has to be removed before it goes away if it does not want further calls; adding
    // and removing should balance.
    void RemoveListener(IcxLookAndFeelPainterListener* AListener);

    // The bool says whether a painter was found, which makes this the choice when a style may be
    // missing. Two further overloads return the pointer directly.
    bool GetPainter(TcxLookAndFeelStyle AStyle, TcxCustomLookAndFeelPainter*& APainter) const;
    bool GetPainter(const String& AName, TcxCustomLookAndFeelPainter*& APainter) const;
    TcxCustomLookAndFeelPainter* GetPainter(TcxLookAndFeelStyle AStyle) const;
    // Looks up by name, without regard to letter case, as registration does. Test the result
    // before use, since a name may not be registered.
    TcxCustomLookAndFeelPainter* GetPainter(const String& AName) const;

    // Takes APainter in every case: a duplicate name frees it and answers false.
    bool Register(TcxCustomLookAndFeelPainter* APainter);
    // Removes, tells the listeners and frees the painter of that name.
    bool Unregister(const String& AName);

    // Goes with Items for walking over all painters; registering or removing one during such a
    // walk shifts the indexes.
    Integer Count() const { return FPainters->Count(); }
    TcxCustomLookAndFeelPainter* Items(Integer AIndex) const;

private:
    // One routine for both events; AAdded tells which of the listener's two methods is meant.
    void NotifyPainterChanged(TcxCustomLookAndFeelPainter* APainter, bool AAdded);

    std::unique_ptr<TInterfaceList> FListeners;
    // Owns the painters, so removing one here without freeing it elsewhere has to be done with
    // care. Declared after the listeners and therefore destroyed before them.
    std::unique_ptr<TcxObjectList> FPainters;
};

// Null before start-up and after shut-down.
extern TcxLookAndFeelPaintersManager* cxLookAndFeelPaintersManager;

// ---- Radio-button glyphs

// Every picture of a radio button the non-native painters draw: one per look-and-feel kind,
// state, checked, focused and design mode, all sharing the circle's mask, coloured by the role
// each pixel plays in the system's own radio glyph.
class TcxRadioButtonImageList : public TObject {
    // Rendering in advance turns each drawing of a radio button into a copy of one picture. The
    // price is that colours are fixed at rendering time, which is why Reset exists and is called
    // on a palette change.
    QV_CLASS(TcxRadioButtonImageList, TObject)
    TcxRadioButtonImageList();
    ~TcxRadioButtonImageList() override;

    // Renders every picture unless they are already there.
    void Prepare();
    // Renders them again in the current colours.
    void Reset();
    // The size of one picture; it is known only after the system's glyph has been measured.
    TSize GetSize() const;
    // The combination of kind, state and three flags selects the picture; ABrushColor is the
    // colour for what lies around the circle, since the pictures are masked.
    void Draw(TcxCanvas* ACanvas, Integer X, Integer Y, TColor ABrushColor, TcxLookAndFeelKind ALookAndFeelKind,
              TcxButtonState AButtonState, bool AChecked, bool AFocused, bool AIsDesigning);

    // The colour role of every glyph pixel: 0 outside, 1 and 2 the outer ring's upper-left and
    // lower-right halves, 3 and 4 the inner ring's, 5 the body, 6 the check dot.
    using TPattern = std::vector<std::vector<Integer>>;
    // A reference into the list, valid while the list lives. It serves code that draws the same
    // circle in other colours.
    const TPattern& RadioButtonPattern() const { return FRadioButtonPattern; }
    const TRect& RadioButtonRect() const { return FRadioButtonRect; }
    const TRect& RadioButtonCheckRect() const { return FRadioButtonCheckRect; }

private:
    // The preparation goes from here through the mask and the pattern to the pictures: the
    // measured rectangles are needed for the pattern, and the pattern gives each pixel its colour.
    void MeasureSystemGlyph();
    void CreateButtonMask();
    void CreatePattern();
    // Adds one image to the list. Its index has to be the one RadioButtonImageIndex answers, so
    // pictures and indexes must be built in the same order.
    void AddPicture(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked, bool AFocused,
                    bool AIsDesigning);

    std::unique_ptr<TImageList> FList;
    // One mask is enough for all pictures, since every radio button has the same outline and only
    // its colours vary.
    std::unique_ptr<TBitmap> FButtonMask;
    TRect FRadioButtonRect{};
    // The dot's area inside FRadioButtonRect; role 6 of the pattern belongs here, and the
    // unchecked pictures fill it like the body.
    TRect FRadioButtonCheckRect{};
    TPattern FRadioButtonPattern;
};

// The list the painters draw radio buttons from, made and prepared on first use.
TcxRadioButtonImageList* RadioButtonImageList();
// Null until a radio button was drawn.
TcxRadioButtonImageList* RadioButtonImageListIfCreated();
// Frees the list and its index map at shut-down.
void FreeRadioButtonImageList();
// The picture slot of a combination: the index of its image in the list.
Integer RadioButtonImageIndex(TcxLookAndFeelKind AKind, TcxButtonState AState, bool AChecked, bool AFocused,
                              bool AIsDesigning);

// Call once, before the first control draws. It creates the registry, then the palette notifier,
// the resources and shared bitmaps, and registers the painters last.
void cxLookAndFeelPaintersInitialization();
// The counterpart at the end of the program. It stops the palette notifier first, frees the shared
// bitmaps, then the registry with its painters, and at last the radio-button list.
void cxLookAndFeelPaintersFinalization();
