// The gallery: every element of a painter in every state, drawn into one labelled sheet and
// compared cell by cell with the sheet kept under references/. The sheet shows the look as a
// whole; the tables of the other tests say why each pixel is where it is.
#include "PainterTestSupport.h"

#include "../../support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TGalleryDraw = std::function<void(TcxCustomLookAndFeelPainter& APainter, TcxCanvas* ACanvas, const TRect& R)>;

// One cell of the sheet: name becomes the printed label and the cell's name in the comparison,
// draw paints the element into the rectangle it is given, and hasText is passed on to the
// comparison with the element's bounds. An entry holds no painter, so one list can be drawn with
// several painters in turn.
struct TGalleryEntry {
    std::string name;
    bool hasText;
    TGalleryDraw draw;
};

// The sheet is 8 x 100 = 800 pixels wide and each row is 14 + 44 = 58 pixels high. Changing one of
// these numbers moves or resizes cells, so the kept reference sheets no longer line up.
constexpr Integer GalleryColumns = 8;
constexpr Integer GalleryCellWidth = 100;
constexpr Integer GalleryLabelHeight = 14;
constexpr Integer GalleryElementHeight = 44;
constexpr Integer GalleryCellHeight = GalleryLabelHeight + GalleryElementHeight;

// Names and states are parallel arrays: index s must mean the same state in both. Default stands
// first, which lets loops that leave it out start at index 1.
const char* const ButtonStateNames[] = {"default", "normal", "hot", "pressed", "disabled"};
const TcxButtonState ButtonStates[] = {cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled};
// Indexed by the number that is cast to TcxArrowDirection, so the order here has to follow the
// values of that enum.
const char* const DirectionNames[] = {"up", "down", "left", "right"};
// Paired by index with CornerNames, so a corner added or moved here needs the same change there.
const TdxCorner Corners[] = {coTopLeft, coTopRight, coBottomLeft, coBottomRight};
const char* const CornerNames[] = {"top-left", "top-right", "bottom-left", "bottom-right"};

// The usual way an entry places its element. The rectangle handed to an entry is 96 x 42, so a 16
// x 16 glyph gets 40 pixels free on either side and 13 above and below.
TRect Centred(const TRect& R, Integer AWidth, Integer AHeight) { return CenterRectOfSize(R, AWidth, AHeight); }

// Appends entries only; nothing is painted until DrawGallerySheet calls the stored lambdas. By
// then the loop variables are gone, which is why each lambda captures its state or direction by
// value.
void AddArrowsAndButtons(std::vector<TGalleryEntry>& AEntries) {
    for (Integer d = 0; d < 4; ++d) {
        // A copy made per pass, so that the lambdas below keep this direction and not the counter
        // d.
        const auto direction = TcxArrowDirection(d);
        AEntries.push_back({std::string("arrow ") + DirectionNames[d], false, [direction](auto& p, auto* c, auto R) {
                                p.DrawArrow(c, Centred(R, 16, 16), direction, clBlack);
                            }});
        // Each direction adds its plain arrow and then its five scroll arrows, so the directions
        // lie one after another on the sheet: "arrow up" has index 0, "scroll arrow up default"
        // index 1 and "arrow down" index 6.
        for (Integer s = 0; s < 5; ++s) {
            const TcxButtonState state = ButtonStates[s];
            AEntries.push_back({std::string("scroll arrow ") + DirectionNames[d] + " " + ButtonStateNames[s], false,
                                [direction, state](auto& p, auto* c, auto R) {
                                    p.DrawScrollBarArrow(c, Centred(R, 16, 16), state, direction);
                                }});
        }
    }
    // Entries are grouped by state, not by element: one pass adds each kind of button once in the
    // same state, so the cells of a single element are spread over the sheet.
    for (Integer s = 0; s < 5; ++s) {
        const TcxButtonState state = ButtonStates[s];
        const std::string suffix = std::string(" ") + ButtonStateNames[s];
        AEntries.push_back({"arrow button" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.DrawArrow(c, Centred(R, 16, 16), state, adDown, true);
                            }});
        AEntries.push_back({"button" + suffix, true, [state](auto& p, auto* c, auto R) {
                                p.DrawButton(c, Centred(R, 60, 22), u"&Ok", state);
                            }});
        AEntries.push_back({"group expand" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.DrawGroupExpandButton(c, Centred(R, 15, 15), true, state);
                                // Same state with the opposite flag, 20 pixels to the right; both
                                // boxes are 15 wide, so 5 pixels stay free between them.
                                p.DrawGroupExpandButton(c, OffsetRectBy(Centred(R, 15, 15), 20, 0), false, state);
                            }});
        AEntries.push_back({"check" + suffix, false, [state](auto& p, auto* c, auto R) {
                                // The three check box states come from casting k, and (k - 1) * 18
                                // puts them at -18, 0 and 18 from the centre. Boxes 13 wide leave
                                // gaps of 5 pixels.
                                for (Integer k = 0; k < 3; ++k)
                                    p.DrawCheckButton(c, OffsetRectBy(Centred(R, 13, 13), (k - 1) * 18, 0), state,
                                                      TcxCheckBoxState(k));
                            }});
        AEntries.push_back({"small close" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.DrawSmallCloseButton(c, Centred(R, 14, 15), state);
                            }});
        AEntries.push_back({"zoom" + suffix, false, [state](auto& p, auto* c, auto R) {
                                // Shifts of 10 to either side put the two 15-pixel glyphs 20
                                // apart, so they share a cell without touching.
                                p.DrawZoomInButton(c, OffsetRectBy(Centred(R, 15, 15), -10, 0), state);
                                p.DrawZoomOutButton(c, OffsetRectBy(Centred(R, 15, 15), 10, 0), state);
                            }});
        AEntries.push_back({"back" + suffix, false, [state](auto& p, auto* c, auto R) {
                                // The size is asked of the painter being drawn, so the cell
                                // follows that painter's own back button; the rectangle is twice
                                // that size in both directions.
                                const TSize size = p.GetBackButtonSize();
                                p.DrawBackButton(c, Centred(R, size.cx * 2, size.cy * 2), state);
                            }});
        AEntries.push_back({"navigator" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.DrawNavigatorButton(c, Centred(R, 19, 19), state, clDefault);
                            }});
        AEntries.push_back({"command link" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.DrawCommandLinkBackground(c, Centred(R, 60, 30), state);
                                // The glyph call takes a point, not a rectangle, so only the top
                                // left corner of the centred 20 x 20 box is used. It comes after
                                // the background, which could otherwise cover it.
                                p.DrawCommandLinkGlyph(c, Centred(R, 20, 20).TopLeft(), state);
                            }});
        AEntries.push_back({"header section" + suffix, true, [state](auto& p, auto* c, auto R) {
                                const TRect b = Centred(R, 80, 20);
                                // Both rectangles are the same here, while the "header" entry
                                // insets its second one by 2 pixels at the left and right.
                                p.DrawHeaderControlSection(c, b, b, TcxNeighbors{}, cxBordersAll, state, taCenter,
                                                           vaCenter, false, false, u"Name", nullptr, clBtnText,
                                                           clBtnFace);
                            }});
        AEntries.push_back({"layout item" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.LayoutViewDrawItem(c, Centred(R, 60, 20), state);
                            }});
        AEntries.push_back({"record caption" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.LayoutViewDrawRecordCaption(c, Centred(R, 60, 20), TRect{}, cxgpTop, state);
                            }});
        AEntries.push_back({"alert close" + suffix, false, [state](auto& p, auto* c, auto R) {
                                p.DrawAlertWindowButton(c, Centred(R, 18, 18), state, awbkClose);
                            }});
        AEntries.push_back({"scheduler nav" + suffix, false, [state](auto& p, auto* c, auto R) {
                                // Both buttons derive from this one 14 x 40 strip. Moved 10 pixels
                                // left and right they leave 6 pixels between them, and each 7 x 7
                                // arrow box is centred on the strip after the move, so it travels
                                // with its button.
                                const TRect prev = Centred(R, 14, 40);
                                p.DrawSchedulerNavigationButton(c, OffsetRectBy(prev, -10, 0), false, state, String(),
                                                                TRect{}, Centred(OffsetRectBy(prev, -10, 0), 7, 7));
                                p.DrawSchedulerNavigationButton(c, OffsetRectBy(prev, 10, 0), true, state, String(),
                                                                TRect{}, Centred(OffsetRectBy(prev, 10, 0), 7, 7));
                            }});
        AEntries.push_back({"thumb" + suffix, false, [state](auto& p, auto* c, auto R) {
                                // Three thumbs share the cell: two upright ones of 11 x 20, at 20
                                // left of the centre and on it, and a lying one of 20 x 11 at 25
                                // right. The width and height are swapped together with the flag
                                // after the enabled state, so shape and flag must be changed as a
                                // pair.
                                p.DrawTrackBarThumb(c, OffsetRectBy(Centred(R, 11, 20), -20, 0), state, true, tbtaUp,
                                                    clBtnFace);
                                p.DrawTrackBarThumb(c, Centred(R, 11, 20), state, true, tbtaDown, clBtnFace);
                                p.DrawTrackBarThumb(c, OffsetRectBy(Centred(R, 20, 11), 25, 0), state, false, tbtaUp,
                                                    clBtnFace);
                            }});
    }
    // The breadcrumb has a state type of its own, with focused and without default, so
    // ButtonStates and its names cannot serve here. The two local arrays are again matched by
    // index.
    const TdxBreadcrumbEditButtonState crumbs[] = {dxbcbsNormal, dxbcbsFocused, dxbcbsHot, dxbcbsPressed,
                                                   dxbcbsDisabled};
    const char* const crumbNames[] = {"normal", "focused", "hot", "pressed", "disabled"};
    for (Integer s = 0; s < 5; ++s) {
        const auto state = crumbs[s];
        AEntries.push_back({std::string("breadcrumb ") + crumbNames[s], false, [state](auto& p, auto* c, auto R) {
                                // Two 40-pixel boxes shifted by 22 each way span -42 to -2 and 2
                                // to 42 about the centre, which fits in the 48 pixels the cell has
                                // on either side.
                                const TRect b = Centred(R, 40, 20);
                                p.DrawBreadcrumbEditNode(c, OffsetRectBy(b, -22, 0), state, true);
                                // Each glyph is drawn after its node or button and in the same
                                // rectangle; in the other order the background could paint over
                                // it.
                                p.DrawBreadcrumbEditNodeDelimiterGlyph(c, OffsetRectBy(b, -22, 0), state);
                                p.DrawBreadcrumbEditDropDownButton(c, OffsetRectBy(b, 22, 0), state, false);
                                p.DrawBreadcrumbEditDropDownButtonGlyph(c, OffsetRectBy(b, 22, 0), state, false);
                            }});
    }
}

// Appends its entries behind those already in the list. The loops here again copy what a lambda
// needs, as the lambdas run long after the loops have ended.
void AddGlyphsAndLines(std::vector<TGalleryEntry>& AEntries) {
    AEntries.push_back({"drop-down triangle", false,
                        [](auto& p, auto* c, auto R) { p.DrawDropDownTriangleShape(c, Centred(R, 12, 8), clBlack); }});
    AEntries.push_back({"collapse arrow", false, [](auto& p, auto* c, auto R) {
                            p.DrawCollapseArrow(c, Centred(R, 13, 13), clBlack, 1);
                            p.DrawCollapseArrow(c, OffsetRectBy(Centred(R, 13, 13), 20, 0), clBlack, 2);
                        }});
    // The label is chosen from the state, so a third state added to this list would also be
    // labelled "cross pressed" unless the choice of name is extended.
    for (TcxButtonState state : {cxbsNormal, cxbsPressed})
        AEntries.push_back({state == cxbsNormal ? "cross" : "cross pressed", false, [state](auto& p, auto* c, auto R) {
                                p.DrawButtonCross(c, Centred(R, 16, 14), clBlack, state);
                            }});
    AEntries.push_back({"small expand", false, [](auto& p, auto* c, auto R) {
                            p.DrawSmallExpandButton(c, OffsetRectBy(Centred(R, 9, 9), -8, 0), false, clBtnShadow);
                            // This call also passes a colour that the call above leaves out, so
                            // the cell shows the button both with and without an explicit last
                            // argument.
                            p.DrawSmallExpandButton(c, OffsetRectBy(Centred(R, 9, 9), 8, 0), true, clBtnShadow,
                                                    clWindow);
                        }});
    // The angles are listed, not cast from a counter, so the sheet does not depend on the
    // numbering of TcxRotationAngle. Only the order of the names below has to match.
    const TcxRotationAngle angles[] = {ra0, raPlus90, raMinus90, ra180};
    const char* const angleNames[] = {"0", "+90", "-90", "180"};
    for (Integer a = 0; a < 4; ++a) {
        const auto angle = angles[a];
        AEntries.push_back({std::string("expand ex ") + angleNames[a], false, [angle](auto& p, auto* c, auto R) {
                                // One angle goes through two painter methods side by side: the
                                // plain expand button in the normal state and the group box one in
                                // the hot state, with opposite flags.
                                p.DrawExpandButtonEx(c, OffsetRectBy(Centred(R, 15, 19), -10, 0), cxbsNormal, true,
                                                     angle);
                                p.DrawGroupBoxExpandButton(c, OffsetRectBy(Centred(R, 15, 19), 10, 0), cxbsHot,
                                                           false, angle);
                            }});
    }
    for (bool pinned : {true, false})
        AEntries.push_back({pinned ? "pin pinned" : "pin lying", false, [pinned](auto& p, auto* c, auto R) {
                                p.DrawPin(c, Centred(R, 12, 12), clBlack, pinned);
                                // A second pin in another colour and a larger box: 20 x 20 at 25
                                // right of the centre spans 15 to 35, clear of the 12 x 12 one,
                                // which ends at 6.
                                p.DrawPin(c, OffsetRectBy(Centred(R, 20, 20), 25, 0), clNavy, pinned);
                            }});
    for (Integer b = 0; b < 5; ++b) {
        const auto state = ButtonStates[b];
        // Skips index 0 of ButtonStates, so the radio buttons have four entries, from normal to
        // disabled.
        if (state == cxbsDefault) continue;
        AEntries.push_back({std::string("radio ") + ButtonStateNames[b], false, [state](auto& p, auto* c, auto R) {
                                // The painter's own size decides the box, because DrawRadioButton
                                // is given only a left and top position and no rectangle.
                                const TSize size = p.RadioButtonSize();
                                const TRect first = Centred(R, size.cx, size.cy);
                                // Start of four columns 20 pixels apart, at -36, -16, 4 and 24
                                // from the centred position.
                                Integer x = first.Left - 36;
                                // The columns are plain, checked, checked with focus, and
                                // designing. Only the first tuple spells out its type; the braced
                                // ones after it are converted to that type.
                                for (auto [checked, focused, designing] :
                                     {std::tuple{false, false, false}, {true, false, false}, {true, true, false},
                                      {false, false, true}}) {
                                    // The upper row leaves the background at clDefault and the
                                    // lower one names clBtnFace. The rows are 16 pixels apart, so
                                    // buttons up to 16 high do not overlap.
                                    p.DrawRadioButton(c, x, first.Top - 8, state, checked, focused, clDefault,
                                                      designing);
                                    p.DrawRadioButton(c, x, first.Top + 8, state, checked, focused, clBtnFace,
                                                      designing);
                                    // Advance only after both rows are drawn, so that the two
                                    // buttons of one combination stand one above the other.
                                    x += 20;
                                }
                            }});
    }
    AEntries.push_back({"label lines", false, [](auto& p, auto* c, auto R) {
                            // The horizontal line ends 30 pixels right of the centre and the
                            // vertical one stands 40 pixels right of it, so both fit in one cell
                            // without crossing.
                            p.DrawLabelLine(c, Centred(R, 60, 2), clDefault, clDefault, false);
                            p.DrawLabelLine(c, OffsetRectBy(Centred(R, 2, 30), 40, 0), clDefault, clDefault, true);
                        }});
    AEntries.push_back({"separators", false, [](auto& p, auto* c, auto R) {
                            p.DoDrawSeparator(c, Centred(R, 60, 2), false);
                            p.DoDrawSeparator(c, OffsetRectBy(Centred(R, 2, 30), 40, 0), true);
                        }});
    // Nine names for the shapes cast from 0 to 8 in the loop below; their order must follow the
    // values of TdxBevelShape.
    const char* const bevelNames[] = {"none", "box", "frame", "top", "bottom", "left", "right", "centre horz",
                                      "centre vert"};
    // Gives 9 x 2 = 18 entries, lowered before raised for each shape. A lowered bevel has no
    // suffix, so "bevel left" in a list of cell names means the lowered one.
    for (Integer b = 0; b < 9; ++b)
        for (TdxBevelStyle style : {dxbsLowered, dxbsRaised}) {
            const auto shape = TdxBevelShape(b);
            AEntries.push_back({std::string("bevel ") + bevelNames[b] + (style == dxbsRaised ? " raised" : ""), false,
                                [shape, style](auto& p, auto* c, auto R) {
                                    p.DrawBevelShape(c, Centred(R, 40, 30), shape, style);
                                }});
        }
    AEntries.push_back({"funnel", false, [](auto& p, auto* c, auto R) {
                            // One cell holds all eight combinations: the column offset (s - 2) *
                            // 22 + 6 gives -38, -16, 6 and 28, and the active tags sit 8 pixels
                            // below the centre with the inactive ones 8 above.
                            for (Integer s = 0; s < 4; ++s)
                                for (bool active : {false, true})
                                    p.DrawFilterSmartTag(c, OffsetRectBy(Centred(R, 10, 10), (s - 2) * 22 + 6,
                                                                         active ? 8 : -8),
                                                         TcxFilterSmartTagState(s), active);
                        }});
    AEntries.push_back({"filter activate", false, [](auto& p, auto* c, auto R) {
                            // The two 13-pixel buttons are 20 apart and differ only in the last
                            // argument.
                            p.DrawFilterActivateButton(c, OffsetRectBy(Centred(R, 13, 13), -10, 0), cxbsNormal, false);
                            p.DrawFilterActivateButton(c, OffsetRectBy(Centred(R, 13, 13), 10, 0), cxbsNormal, true);
                        }});
    AEntries.push_back({"customization mark", false,
                        [](auto& p, auto* c, auto R) { p.DrawIndicatorCustomizationMark(c, Centred(R, 14, 13), clBlack); }});
    // Runs up to and including ikFilter, so a kind with a higher value gets no cell until this
    // bound is moved. The label is the number of the kind, which means renumbering the enum also
    // changes what a label stands for.
    for (Integer k = 0; k <= Integer(ikFilter); ++k) {
        const auto kind = TcxIndicatorKind(k);
        AEntries.push_back({"indicator " + std::to_string(k), false, [kind](auto& p, auto* c, auto R) {
                                p.DrawIndicatorItem(c, Centred(R, 14, 18), kind, clBtnFace);
                            }});
    }
}

// Many entries here paint several layers into one cell: backgrounds and frames come first and what
// lies on them later, so the order of the calls inside a lambda is part of the picture.
void AddWindowsAndComposites(std::vector<TGalleryEntry>& AEntries) {
    const char* const popupNames[] = {"default", "single", "frame 3D", "flat"};
    for (Integer s = 0; s < 4; ++s)
        for (bool edge : {false, true}) {
            const auto style = TcxEditPopupBorderStyle(s);
            AEntries.push_back({std::string("popup ") + popupNames[s] + (edge ? " edge" : ""), false,
                                [style, edge](auto& p, auto* c, auto R) {
                                    // Kept in a variable that is not const and filled after the
                                    // border call, so the fill uses whatever rectangle the painter
                                    // leaves in b.
                                    TRect b = Centred(R, 40, 30);
                                    p.DrawEditPopupWindowBorder(c, b, style, edge);
                                    c->FillRect(b, clWindow);
                                }});
        }
    const char* const containerNames[] = {"none", "single", "thick", "flat", "3D", "ultra flat", "office 2003"};
    // Casts 0 to 6 to the border style, in step with the seven names above.
    for (Integer s = 0; s < 7; ++s) {
        const auto style = TcxContainerBorderStyle(s);
        AEntries.push_back({std::string("container ") + containerNames[s], false, [style](auto& p, auto* c, auto R) {
                                // The width is asked of the painter for the same style, so each
                                // border is drawn at the thickness that painter gives it and not
                                // at a fixed one.
                                p.DrawContainerBorder(c, Centred(R, 40, 30), style, p.GetContainerBorderWidth(style),
                                                      clNavy, cxBordersAll);
                            }});
    }
    AEntries.push_back({"hint", false, [](auto& p, auto* c, auto R) { p.DrawHintBackground(c, Centred(R, 60, 30)); }});
    AEntries.push_back({"screen tip", false, [](auto& p, auto* c, auto R) {
                            p.ScreenTipDrawBackground(c, Centred(R, 60, 34));
                            // The 60 x 2 strip loses 4 pixels at each side and gains 8 above and
                            // below, which makes a rectangle of 52 x 18 within the 60 x 34 tip.
                            p.ScreenTipDrawFooterLine(c, InflateRectSides(Centred(R, 60, 2), -4, 8, -4, 8));
                        }});
    // Each corner adds a size grip and then a popup band, so the two kinds alternate on the sheet.
    for (Integer k = 0; k < 4; ++k) {
        const TdxCorner corner = Corners[k];
        AEntries.push_back({std::string("grip ") + CornerNames[k], false, [corner](auto& p, auto* c, auto R) {
                                // A coloured ground under the grip, larger than the grip itself,
                                // makes the pixels that the painter leaves untouched stand out.
                                c->FillRect(Centred(R, 40, 40), clAqua);
                                p.DrawSizeGrip(c, Centred(R, 17, 17), clNone, corner);
                            }});
        AEntries.push_back({std::string("popup band ") + CornerNames[k], false, [corner](auto& p, auto* c, auto R) {
                                // The starting client rectangle is passed in together with three
                                // empty rectangles for the panel, grip and close button.
                                // CalculatePopupPanelClientRect has to run before the band is
                                // drawn, because the band call takes those three.
                                TRect client = Centred(R, 90, 40), panel, grip, close;
                                p.CalculatePopupPanelClientRect(client, panel, grip, close, corner, TRect{1, 1, 1, 1},
                                                                TRect{0, 0, 0, 0});
                                // The outline is computed afresh from R instead of reusing client,
                                // so it shows the full 90 x 40 window whatever the calculation did
                                // to client.
                                c->FrameRect(Centred(R, 90, 40), clNavy);
                                p.DrawPopupPanelBand(c, panel, grip, close, corner, cxbsNormal, TRect{0, 1, 0, 1},
                                                     clNavy, true, true);
                            }});
    }
    // The entries come in the order horizontal, horizontal hot, vertical, vertical hot; lists of
    // expected cell names rely on that order.
    for (bool horizontal : {true, false})
        for (bool highlighted : {false, true})
            AEntries.push_back({std::string("splitter ") + (horizontal ? "horz" : "vert") + (highlighted ? " hot" : ""),
                                false, [horizontal, highlighted](auto& p, auto* c, auto R) {
                                    // The face colour fills the whole cell first, so a painter
                                    // that draws nothing for a splitter leaves a plain cell and
                                    // not a white one.
                                    c->FillRect(R, clBtnFace);
                                    p.DrawSplitter(c, horizontal ? Centred(R, 60, 6) : Centred(R, 6, 40), highlighted,
                                                   false, horizontal);
                                }});
    AEntries.push_back({"track", false, [](auto& p, auto* c, auto R) {
                            // The track goes first, so that the thumb lies on top of it at the
                            // middle.
                            p.DrawTrackBarTrack(c, Centred(R, 80, 4), TRect{}, false, true, true, clWindow);
                            p.DrawTrackBarThumb(c, Centred(R, 11, 20), cxbsNormal, true, tbtaBoth, clBtnFace);
                        }});
    AEntries.push_back({"header", true, [](auto& p, auto* c, auto R) {
                            const TRect b = Centred(R, 80, 20);
                            p.DrawHeader(c, b, InflateRectSides(b, -2, 0, -2, 0), TcxNeighbors{}, cxBordersAll,
                                         cxbsNormal, taLeftJustify, vaCenter, false, true, u"Column header", nullptr,
                                         clBtnText, clBtnFace);
                        }});
    AEntries.push_back({"header pressed", true, [](auto& p, auto* c, auto R) {
                            const TRect b = Centred(R, 80, 20);
                            // The header is drawn in the pressed state and DrawHeaderPressed is
                            // then laid over the same rectangle. A painter may do its work in
                            // either call, so the cell shows the sum of the two.
                            p.DrawHeader(c, b, b, TcxNeighbors{}, cxBordersAll, cxbsPressed, taCenter, vaCenter, false,
                                         false, u"Sorted", nullptr, clBtnText, clBtnFace);
                            p.DrawHeaderPressed(c, b);
                        }});
    AEntries.push_back({"header separator", false, [](auto& p, auto* c, auto R) {
                            TcxViewParams params;
                            params.Color = clWindow;
                            p.DrawHeaderSeparator(c, Centred(R, 80, 6), 10, clBtnShadow, params);
                        }});
    AEntries.push_back({"month header", true, [](auto& p, auto* c, auto R) {
                            TcxViewParams params;
                            params.Color = clBtnFace;
                            params.TextColor = clBtnText;
                            // The caption is a literal and not formatted from the current date, so
                            // the cell is the same on every run and under every locale.
                            p.DrawMonthHeader(c, Centred(R, 90, 18), u"May 2026", TcxNeighbors{}, params,
                                              TcxArrowDirections{adLeft, adRight}, 0);
                        }});
    AEntries.push_back({"footer", true, [](auto& p, auto* c, auto R) {
                            TcxViewParams params;
                            params.Color = clBtnFace;
                            const TRect panel = Centred(R, 90, 24);
                            p.DrawFooterPanel(c, panel, params, cxBordersAll);
                            // On the 90 x 24 panel the insets of 4, 4, 40 and 3 leave a cell of 46
                            // x 17 at the left, so the bare panel shows beside it.
                            p.DrawFooterCell(c, InflateRectSides(panel, -4, -4, -40, -3), taRightJustify, vaCenter,
                                             false, u"12", nullptr, clBtnText, clWindow);
                        }});
    AEntries.push_back({"group by box", false, [](auto& p, auto* c, auto R) {
                            // The background comes from the painter itself, so each style sheet
                            // shows its own default colour.
                            p.DrawGroupByBox(c, Centred(R, 80, 30), false, p.DefaultGroupByBoxColor(), nullptr);
                        }});
    AEntries.push_back({"record content", false, [](auto& p, auto* c, auto R) {
                            p.LayoutViewDrawRecordContent(c, Centred(R, 60, 30), cxgpTop, cxbsHot,
                                                          TcxBorders{bLeft, bBottom, bRight});
                        }});
    for (bool solid : {true, false})
        AEntries.push_back({solid ? "progress solid" : "progress inverted", true, [solid](auto& p, auto* c, auto R) {
                                // The numbers put the end of the chunk inside the text: the
                                // 24-pixel text box covers 33 to 57 of the 90-pixel bar, and the
                                // chunk ends at 40 or 45. The text therefore crosses from one
                                // background to the other. The captions agree with the widths: 40
                                // / 90 is about 44% and 45 / 90 is 50%.
                                const TRect bar = Centred(R, 90, 18);
                                const TRect chunk{bar.Left, bar.Top, bar.Left + (solid ? 40 : 45), bar.Bottom};
                                // Bar, chunk and text must be painted in this order, as each lies
                                // on the one before.
                                c->FillRect(bar, clWindow);
                                c->FillRect(chunk, clHighlight);
                                p.DrawProgressBarText(c, false, solid, solid ? u"44%" : u"50%", Centred(bar, 24, 14),
                                                      bar, chunk);
                            }});
    AEntries.push_back({"clock 3:00:00", false, [](auto& p, auto* c, auto R) {
                            // The time is a fraction of a day: 3.0 / 24 = 0.125 is three o'clock.
                            // A fixed value keeps the hands where the reference has them.
                            p.DrawClock(c, Centred(R, 42, 42), 3.0 / 24, clWindow);
                        }});
    AEntries.push_back({"date header", false, [](auto& p, auto* c, auto R) {
                            TRect b = Centred(R, 80, 18);
                            p.DrawDateNavigatorDateHeader(c, b);
                        }});
    AEntries.push_back({"scheduler group", false, [](auto& p, auto* c, auto R) {
                            p.DrawSchedulerGroup(c, Centred(R, 80, 16), clAqua);
                        }});
    AEntries.push_back({"milestone", false, [](auto& p, auto* c, auto R) {
                            p.DrawSchedulerMilestone(c, Centred(R, 15, 15));
                        }});
    AEntries.push_back({"event progress", false, [](auto& p, auto* c, auto R) {
                            TcxViewParams params;
                            params.Color = clWindow;
                            const TRect b = Centred(R, 80, 12);
                            // Insets of 2, 2, 40 and 2 in an 80 x 12 bar leave a progress part of
                            // 38 x 8, a little under half of the bar.
                            p.DrawSchedulerEventProgress(c, b, InflateRectSides(b, -2, -2, -40, -2), params, false);
                        }});
    AEntries.push_back({"group separator", false, [](auto& p, auto* c, auto R) {
                            p.DrawSchedulerGroupSeparator(c, Centred(R, 80, 8), clBtnFace);
                        }});
    for (bool selected : {false, true})
        AEntries.push_back({selected ? "preview page selected" : "preview page", false,
                            [selected](auto& p, auto* c, auto R) {
                                // The preview background is drawn first, as the 30 x 36 page lies
                                // within its 60 x 40. The page's inner rectangle is 3 pixels in at
                                // the left and top and 5 at the right and bottom, so 22 x 28.
                                p.DrawPrintPreviewBackground(c, Centred(R, 60, 40));
                                const TRect page = Centred(R, 30, 36);
                                p.DrawPrintPreviewPageBackground(c, page, InflateRectSides(page, -3, -3, -5, -5),
                                                                 selected, true);
                            }});
    AEntries.push_back({"message box", true, [](auto& p, auto* c, auto R) {
                            p.DrawMessageBox(c, Centred(R, 90, 30), u"No data");
                        }});
    AEntries.push_back({"list box", false, [](auto& p, auto* c, auto R) {
                            // Within the 80 x 40 box the selection takes the rows from 3 to 13 and
                            // the separator those from 16 to 24, so they do not meet. The
                            // background has to come first or it would cover both.
                            const TRect b = Centred(R, 80, 40);
                            p.DrawDropDownListBoxBackground(c, b, true);
                            p.DrawDropDownListBoxSelection(c, InflateRectSides(b, -3, -3, -3, -27), TRect{});
                            p.DrawDropDownListBoxSeparator(c, InflateRectSides(b, -3, -16, -3, -16), TRect{});
                        }});
    // These are the kinds other than close, which has its own entries in each button state. Here
    // the state stays hot and only the down flag changes.
    const TdxAlertWindowButtonKind kinds[] = {awbkPin, awbkDropdown, awbkPrevious, awbkNext};
    const char* const kindNames[] = {"pin", "dropdown", "previous", "next"};
    for (Integer k = 0; k < 4; ++k)
        for (bool down : {false, true}) {
            const auto kind = kinds[k];
            AEntries.push_back({std::string("alert ") + kindNames[k] + (down ? " down" : ""), false,
                                [kind, down](auto& p, auto* c, auto R) {
                                    p.DrawAlertWindowButton(c, Centred(R, 18, 18), cxbsHot, kind, down);
                                }});
        }
    AEntries.push_back({"alert window", false, [](auto& p, auto* c, auto R) {
                            // The panel is painted after the window background because its 60 x 14
                            // box lies wholly inside the window's 80 x 36.
                            p.DrawAlertWindowBackground(c, Centred(R, 80, 36));
                            p.DrawAlertWindowNavigationPanel(c, Centred(R, 60, 14));
                        }});
    // Local pairing of a label with its flags. As the rows below show, the second flag is checked,
    // the third hover, the fourth pressed and the fifth focused; the first is true in every row.
    struct TViewStateName {
        const char* name;
        TdxGalleryItemViewState state;
    };
    const TViewStateName viewStates[] = {
        {"idle", {true, false, false, false, false}},     {"hover", {true, false, true, false, false}},
        {"pressed", {true, false, false, true, false}},   {"checked", {true, true, false, false, false}},
        {"checked hover", {true, true, true, false, false}}, {"checked pressed", {true, true, false, true, false}},
        {"focused", {true, false, false, false, true}},
    };
    for (const TViewStateName& v : viewStates) {
        const TdxGalleryItemViewState state = v.state;
        AEntries.push_back({std::string("gallery ") + v.name, false, [state](auto& p, auto* c, auto R) {
                                // A value captured by copy is const inside the lambda, so the
                                // painter gets a local that it may change. The copy is made anew
                                // on each run, so one painter's sheet cannot affect the next
                                // one's.
                                TdxGalleryItemViewState viewState = state;
                                p.DrawGalleryBackground(c, Centred(R, 60, 40));
                                p.DrawGalleryItemSelection(c, Centred(R, 40, 30), viewState);
                                p.DrawGalleryItemImageFrame(c, Centred(R, 20, 16));
                                // A second copy, taken from the captured state and not from
                                // viewState, so that a change made by the item selection call does
                                // not reach the colour item.
                                TdxGalleryItemViewState colourState = state;
                                // The 12-pixel swatch at 38 right of the centre spans 32 to 44,
                                // just outside the 60-wide gallery background, which ends at 30.
                                p.DrawColorGalleryItemSelection(c, OffsetRectBy(Centred(R, 12, 12), 38, 0),
                                                                colourState);
                            }});
    }
    AEntries.push_back({"gallery header", false,
                        [](auto& p, auto* c, auto R) { p.DrawGalleryGroupHeader(c, Centred(R, 80, 16)); }});
}

// The elements the style painters frame in their own way: borders, expand boxes, header joints,
// scroll-bar parts, tabs, group boxes, drop-down buttons and splitter borders.
void AddStyleFrames(std::vector<TGalleryEntry>& AEntries) {
    // The plainest entry of this group: just the painter's border, with nothing filled beneath it,
    // so the inside stays white where the painter does not fill it.
    AEntries.push_back({"border", false, [](auto& p, auto* c, auto R) { p.DrawBorder(c, Centred(R, 40, 24)); }});
    AEntries.push_back({"expand button", false, [](auto& p, auto* c, auto R) {
                            // At least 9 pixels, so a painter that reports a smaller size, even 0,
                            // still gets a box to draw in: 0 becomes 9, while 11 stays 11. Boxes
                            // 24 pixels apart do not overlap up to a size of 24.
                            const Integer size = std::max(p.ExpandButtonSize(), 9);
                            p.DrawExpandButton(c, OffsetRectBy(Centred(R, size, size), -12, 0), false);
                            p.DrawExpandButton(c, OffsetRectBy(Centred(R, size, size), 12, 0), true, clWindow);
                        }});
    // The four ways a header can have neighbours at its sides: none, left, right and both. Each
    // set travels with its label, so there is no second array to keep in step.
    const std::pair<const char*, TcxNeighbors> neighbours[] = {
        {"header joint none", TcxNeighbors{}}, {"header joint left", TcxNeighbors{nLeft}},
        {"header joint right", TcxNeighbors{nRight}}, {"header joint both", TcxNeighbors{nLeft, nRight}}};
    for (const auto& neighbour : neighbours)
        AEntries.push_back({neighbour.first, false, [sides = neighbour.second](auto& p, auto* c, auto R) {
                                const TRect cell = Centred(R, 40, 20);
                                // Fill before the border, since the border runs along the edges of
                                // the same rectangle and would be lost under the fill.
                                c->FillRect(cell, clBtnFace);
                                p.DrawHeaderBorder(c, cell, sides, cxBordersAll);
                            }});
    for (Integer b = 0; b < 5; ++b) {
        const auto state = ButtonStates[b];
        AEntries.push_back({std::string("scroll parts ") + ButtonStateNames[b], false, [state](auto& p, auto* c, auto R) {
                                // The parts are laid out from the cell's top left corner, not its
                                // centre. Columns are 18 apart for parts 16 wide, and the widest
                                // ends at 4 + 54 + 36 = 94 of the 96 pixels available. The flag
                                // before the bounds is false for the first three parts and true
                                // for the last two.
                                const Integer x = R.Left + 4, y = R.Top + 2;
                                p.DrawScrollBarPart(c, false, Bounds(x, y, 16, 16), sbpLineUp, state);
                                p.DrawScrollBarPart(c, false, Bounds(x + 18, y, 16, 24), sbpThumbnail, state);
                                p.DrawScrollBarPart(c, false, Bounds(x + 36, y, 16, 24), sbpPageUp, state);
                                p.DrawScrollBarPart(c, true, Bounds(x + 54, y, 16, 16), sbpLineDown, state);
                                p.DrawScrollBarPart(c, true, Bounds(x + 54, y + 18, 36, 10), sbpPageDown, state);
                            }});
    }
    for (bool vertical : {false, true})
        AEntries.push_back({vertical ? "tab borders vertical" : "tab borders", false, [vertical](auto& p, auto* c,
                                                                                                 auto R) {
                                const TRect tab = Centred(R, 40, 24);
                                c->FillRect(tab, clBtnFace);
                                const TcxBorders all = cxBordersAll;
                                // Each side is passed a strip one pixel thick along the edge of
                                // the tab, while the set of all four borders goes with every call.
                                // The strips share their corner pixels, so where two calls paint
                                // the same corner the later one shows: swapping the calls can
                                // change the sheet.
                                p.DrawTabBorder(c, TRect{tab.Left, tab.Top, tab.Left + 1, tab.Bottom}, bLeft, all, vertical);
                                p.DrawTabBorder(c, TRect{tab.Left, tab.Top, tab.Right, tab.Top + 1}, bTop, all, vertical);
                                p.DrawTabBorder(c, TRect{tab.Right - 1, tab.Top, tab.Right, tab.Bottom}, bRight, all,
                                                vertical);
                                p.DrawTabBorder(c, TRect{tab.Left, tab.Bottom - 1, tab.Right, tab.Bottom}, bBottom, all,
                                                vertical);
                            }});
    AEntries.push_back({"tabs root", false, [](auto& p, auto* c, auto R) {
                            // The bottom side is left out of the set, so the root is asked for
                            // left, top and right only.
                            p.DrawTabsRoot(c, Centred(R, 60, 20), TcxBorders{bLeft, bTop, bRight}, false);
                        }});
    AEntries.push_back({"group box frame", false, [](auto& p, auto* c, auto R) {
                            // The first frame leaves the set of borders to its default and the
                            // second asks for left and bottom only, 35 pixels to the right, which
                            // keeps 5 pixels between the two boxes.
                            p.DrawGroupBoxFrame(c, Centred(R, 40, 26), true, cxgpTop);
                            p.DrawGroupBoxFrame(c, OffsetRectBy(Centred(R, 20, 26), 35, 0), true, cxgpTop,
                                                TcxBorders{bLeft, bBottom});
                        }});
    // Starts at 1 to pass over the default state, so there are four entries here, where the scroll
    // parts have five.
    for (Integer b = 1; b < 5; ++b) {
        const auto state = ButtonStates[b];
        AEntries.push_back({std::string("filter button ") + ButtonStateNames[b], false,
                            [state](auto& p, auto* c, auto R) {
                                p.DrawFilterDropDownButton(c, OffsetRectBy(Centred(R, 16, 18), -12, 0), state, false);
                                p.DrawFilterDropDownButton(c, OffsetRectBy(Centred(R, 16, 18), 12, 0), state, true);
                            }});
    }
    for (bool horizontal : {true, false})
        AEntries.push_back({horizontal ? "scheduler splitter horz" : "scheduler splitter vert", false,
                            [horizontal](auto& p, auto* c, auto R) {
                                TcxViewParams params;
                                params.Color = clWindow;
                                // The rectangle turns with the flag: 70 x 8 when horizontal and 8
                                // x 36 when vertical.
                                p.DrawSchedulerSplitterBorder(c, horizontal ? Centred(R, 70, 8) : Centred(R, 8, 36),
                                                              params, horizontal);
                            }});
    AEntries.push_back({"footer borders", false, [](auto& p, auto* c, auto R) {
                            const TRect footer = Centred(R, 80, 24);
                            c->FillRect(footer, clBtnFace);
                            p.DrawFooterBorder(c, footer);
                            // Insets of 4, 4, 40 and 4 leave a cell of 36 x 16 at the left of the
                            // 80 x 24 footer, so its border stands clear of the footer's own.
                            p.DrawFooterCellBorder(c, InflateRectSides(footer, -4, -4, -40, -4));
                        }});
    AEntries.push_back({"date header", false, [](auto& p, auto* c, auto R) {
                            TRect header = Centred(R, 70, 16);
                            p.DrawDateNavigatorDateHeader(c, header);
                        }});
    AEntries.push_back({"track bounds", false, [](auto& p, auto* c, auto R) {
                            // The bounds come first and the 10 x 16 thumb border after them,
                            // centred on the same point, so the thumb lies over the track.
                            p.DrawTrackBarTrackBounds(c, Centred(R, 70, 6));
                            p.DrawTrackBarThumbBorderBoth(c, OffsetRectBy(Centred(R, 10, 16), 0, 0));
                        }});
    // The label carries the number of the state, not a name, so it changes if the values of the
    // enum do.
    for (TdxBreadcrumbEditButtonState state : {dxbcbsNormal, dxbcbsHot, dxbcbsPressed})
        AEntries.push_back({"breadcrumb button " + std::to_string(Integer(state)), false, [state](auto& p, auto* c,
                                                                                                   auto R) {
                                p.DrawBreadcrumbEditButton(c, Centred(R, 30, 20), state, true, false);
                            }});
}

// The order of the calls and of the entries within them fixes the layout, because an entry's index
// decides its cell. An entry inserted in the middle moves those after it to other cells, which
// puts them out of step with the reference sheets; one appended at the end leaves the earlier
// cells in place.
std::vector<TGalleryEntry> GalleryEntries() {
    std::vector<TGalleryEntry> entries;
    AddArrowsAndButtons(entries);
    AddGlyphsAndLines(entries);
    AddWindowsAndComposites(entries);
    AddStyleFrames(entries);
    return entries;
}

// Draws every entry in its cell, each with a fresh drawing state and its own clip.
void DrawGallerySheet(TcxCustomLookAndFeelPainter& APainter, const std::vector<TGalleryEntry>& AEntries,
                      TcxBitmap32& ASheet, std::vector<TReferenceSheetCell>& ACells) {
    // Division rounded up: 104 entries need (104 + 7) / 8 = 13 rows, and one more entry opens a
    // 14th.
    const Integer rows = (Integer(AEntries.size()) + GalleryColumns - 1) / GalleryColumns;
    ASheet.SetSize(GalleryColumns * GalleryCellWidth, rows * GalleryCellHeight);
    TcxCanvas* canvas = ASheet.cxCanvas();
    // White under the whole sheet gives the margins between cells and the unused cells of the last
    // row a defined colour.
    canvas->FillRect(ASheet.ClientRect(), clWhite);
    for (std::size_t i = 0; i < AEntries.size(); ++i) {
        // The index modulo 8 gives the column and the quotient the row. Entry 9 lies in column 1
        // of row 1, so its left is 100 and its top 58.
        const Integer left = Integer(i) % GalleryColumns * GalleryCellWidth;
        const Integer top = Integer(i) / GalleryColumns * GalleryCellHeight;
        const TRect label{left, top, left + GalleryCellWidth, top + GalleryLabelHeight};
        // Leaves 2 pixels free at the left, right and bottom. For entry 9 this is 102, 72, 198,
        // 114, which makes an area of 96 x 42 to draw in.
        const TRect element{left + 2, label.Bottom, left + GalleryCellWidth - 2, top + GalleryCellHeight - 2};
        canvas->FillRect(label, TColor(0xF0E8E0));
        // Font and brush are set for each label and not once before the loop, so no label depends
        // on what the previous entry left selected in the canvas.
        canvas->Font()->SetColor(clBlack);
        // A negative height asks for the height of the characters without the leading, here 10
        // pixels, which fits the 14-pixel label strip.
        canvas->Font()->SetHeight(-10);
        // A clear brush lets the label's fill show behind the letters. It is set back to solid
        // before SaveState, so each entry starts with a solid brush.
        canvas->Brush()->SetStyle(bsClear);
        // The name is widened one char at a time, which is right only for ASCII; a label with
        // other characters would need a real conversion. Names too long for the cell end in an
        // ellipsis.
        canvas->DrawTexT(String(AEntries[i].name.begin(), AEntries[i].name.end()), InflateRectSides(label, -2, 0, -2, 0),
                         tfAlignLeft | tfAlignVCenter | tfSingleLine | tfEndEllipsis);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->SaveState();
        canvas->SaveClipRegion();
        // An element that paints beyond its area is cut off here, so it cannot spoil a neighbour's
        // cell or label and make that cell fail instead of its own.
        canvas->IntersectClipRect(element);
        AEntries[i].draw(APainter, canvas, element);
        // Undone in the reverse order of the two saves: the clip region was saved last and is
        // restored first.
        canvas->RestoreClipRegion();
        canvas->RestoreState();
        // Each entry yields two cells, label first, and the label's cell is flagged as text
        // whatever the entry says. The list is appended to and not cleared, so callers pass an
        // empty one for each sheet.
        ACells.push_back({AEntries[i].name + " (label)", label, true});
        ACells.push_back({AEntries[i].name, element, AEntries[i].hasText});
    }
}

}  // namespace

// Draws the sheet with the test painter from the support header. The cells filled in by
// DrawGallerySheet tell the comparison where each entry lies, so both must come from the same
// call.
TEST(LookAndFeelPainterGallery, BasePainterSheet) {
    TTestLookAndFeelPainter painter;
    const std::vector<TGalleryEntry> entries = GalleryEntries();
    TcxBitmap32 sheet;
    std::vector<TReferenceSheetCell> cells;
    DrawGallerySheet(painter, entries, sheet, cells);
    EXPECT_TRUE(SheetMatchesReference(sheet.Handle(), cells, "gallery-base",
                                      "controls/lookandfeel/references/gallery-base.png"));
}

// The same list of entries is drawn with five painters, each against its own reference. The
// expectations do not abort, so a style that fails does not keep the later ones from being
// checked.
TEST(LookAndFeelPainterGallery, StylePainterSheets) {
    struct TStyleSheet {
        const char* name;
        // A factory and not a finished painter: each painter is created when its turn comes and
        // destroyed at the end of that pass, so the styles are not alive side by side.
        std::function<std::unique_ptr<TcxCustomLookAndFeelPainter>()> make;
    };
    const TStyleSheet sheets[] = {
        {"gallery-standard", [] { return std::make_unique<TcxStandardLookAndFeelPainter>(); }},
        {"gallery-flat", [] { return std::make_unique<TcxFlatLookAndFeelPainter>(); }},
        {"gallery-ultraflat", [] { return std::make_unique<TcxUltraFlatLookAndFeelPainter>(); }},
        {"gallery-native", [] { return std::make_unique<TcxWinXPLookAndFeelPainter>(); }},
        {"gallery-office11", [] { return std::make_unique<TcxOffice11LookAndFeelPainter>(); }},
    };
    const std::vector<TGalleryEntry> entries = GalleryEntries();
    for (const TStyleSheet& style : sheets) {
        std::unique_ptr<TcxCustomLookAndFeelPainter> painter = style.make();
        // A new sheet and a new list of cells for each style, because DrawGallerySheet adds to the
        // list it is given.
        TcxBitmap32 sheet;
        std::vector<TReferenceSheetCell> cells;
        DrawGallerySheet(*painter, entries, sheet, cells);
        // The name serves twice, as the name of the sheet and as the file name of its reference,
        // so "gallery-flat" is compared with gallery-flat.png. Renaming a style here means
        // renaming its file.
        EXPECT_TRUE(SheetMatchesReference(sheet.Handle(), cells, style.name,
                                          std::string("controls/lookandfeel/references/") + style.name + ".png"));
    }
}

namespace {

// The element cells whose pixels differ between two painters' sheets.
std::vector<std::string> DifferingCells(TcxCustomLookAndFeelPainter& AFirst, TcxCustomLookAndFeelPainter& ASecond) {
    // One list for both painters, so the two sheets have the same layout and the bounds collected
    // for the first also hold for the second. That is why the second list of cells is never read.
    const std::vector<TGalleryEntry> entries = GalleryEntries();
    TcxBitmap32 first, second;
    std::vector<TReferenceSheetCell> cells, unused;
    DrawGallerySheet(AFirst, entries, first, cells);
    DrawGallerySheet(ASecond, entries, second, unused);
    std::vector<std::string> names;
    for (const TReferenceSheetCell& cell : cells) {
        // Turns false at the first differing pixel and ends both loops, so a cell is reported at
        // most once. The comparison is exact: a single pixel off by one colour step is enough.
        bool same = true;
        for (Integer y = cell.bounds.Top; same && y < cell.bounds.Bottom; ++y)
            for (Integer x = cell.bounds.Left; same && x < cell.bounds.Right; ++x)
                same = GetPixel(first.Canvas()->Handle(), x, y) == GetPixel(second.Canvas()->Handle(), x, y);
        // Label cells are compared as well and would be reported with their " (label)" suffix.
        // They are drawn by the sheet and not by the painter, so none is expected to differ.
        if (!same) names.push_back(cell.name);
    }
    // The names come in the order of the entries, which callers may rely on when comparing with a
    // fixed list.
    return names;
}

}  // namespace

// Compares two painters directly with each other, without a reference image, so it pins down which
// elements may differ but not how they look.
TEST(LookAndFeelPainterGallery, NativeWithoutVisualStylesDrawsAsStandardButForItsOwnRows) {
    TcxWinXPLookAndFeelPainter native;
    TcxStandardLookAndFeelPainter standard;
    // Each differs by a row of the native painter's own, whatever the theme: the text shift of 0
    // (pressed arrows and buttons), the normal state's border size for every state (default
    // buttons), the flat command link, the header section on a face-coloured fill, the record
    // caption as a tab, the breadcrumb's arrows and one-button drop-down, the 6 x 6 bevel
    // minimum, no splitter and no pressed-header overlay, the month header as a header, and the
    // alert window's corner radius of 5.
    const std::vector<std::string> expected = {
        "scroll arrow up pressed", "scroll arrow down pressed", "scroll arrow left pressed",
        "scroll arrow right pressed", "button default", "navigator default", "command link default",
        "header section default", "record caption default", "alert close default", "command link normal",
        "header section normal", "record caption normal", "command link hot", "header section hot",
        "record caption hot", "button pressed", "command link pressed", "header section pressed",
        "record caption pressed", "command link disabled", "header section disabled", "record caption disabled",
        "breadcrumb normal", "breadcrumb focused", "breadcrumb hot", "breadcrumb disabled", "bevel top raised",
        "bevel bottom", "bevel left raised", "bevel right", "bevel centre horz", "bevel centre horz raised",
        "bevel centre vert", "bevel centre vert raised", "splitter horz", "splitter horz hot", "splitter vert",
        "splitter vert hot", "header pressed", "month header", "alert window",
    };
    // The lists must match in content and order. A cell that begins to differ fails the test, and
    // so does one that stops differing. "breadcrumb pressed", for instance, is not listed, so the
    // two painters must agree there to the pixel.
    const std::vector<std::string> differing = DifferingCells(native, standard);
    EXPECT_EQ(differing, expected);
}
