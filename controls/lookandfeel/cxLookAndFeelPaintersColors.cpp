// The base painter's default colours: what a control's element shows until a user or a style
// sets its own. Colours that follow another query ask it virtually, so a style that changes
// one changes those that follow it.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

// Each query here returns a system colour that follows the Windows scheme, a fixed colour, or the
// answer of another query. The forwarding ones form short chains, such as band line to
// vertical-grid line, so an override at the end of a chain moves all that lead to it. Some return
// the marker clDefault, meaning the painter names no colour; the date navigator's content query
// tests for it and falls back to the content colour. The editor queries turn a disabled flag into
// a state kind and pass it on. No state is kept, so calls may come in any order.
TColor TcxCustomLookAndFeelPainter::DefaultContentColor() { return clWindow; }
// Even and odd rows both resolve to DefaultContentColor, so they look alike until a style
// overrides one of them; overriding just one is enough to get banding.
TColor TcxCustomLookAndFeelPainter::DefaultContentEvenColor() { return DefaultContentColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultContentOddColor() { return DefaultContentColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultContentTextColor() { return clWindowText; }
// Filter box, group-by box and header background are dark areas with light text, so each
// background must be changed together with its text colour to keep the contrast.
TColor TcxCustomLookAndFeelPainter::DefaultFilterBoxColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultFilterBoxTextColor() { return clBtnHighlight; }
TColor TcxCustomLookAndFeelPainter::DefaultFixedSeparatorColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultFooterColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultFooterTextColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultGridDetailsSiteColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultGridLineColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupByBoxColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupByBoxTextColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultGroupTextColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultHeaderBackgroundColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultHeaderBackgroundTextColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultHeaderColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultHeaderTextColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultHyperlinkTextColor() { return clBlue; }
TColor TcxCustomLookAndFeelPainter::DefaultInactiveColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultInactiveTextColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultPreviewTextColor() { return clBlue; }
// Record separators, tree-list grid lines and tree lines all take DefaultGridLineColor; the
// vertical grid does not, as it starts from its own DefaultVGridLineColor.
TColor TcxCustomLookAndFeelPainter::DefaultRecordSeparatorColor() { return DefaultGridLineColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultSizeGripAreaColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultTreeListGridLineColor() { return DefaultGridLineColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultTreeListTreeLineColor() { return DefaultGridLineColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultVGridBandLineColor() { return DefaultVGridLineColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultVGridCategoryColor() { return DefaultHeaderColor(); }
// Unlike DefaultVGridHeaderTextColor, this does not follow the header text: it hands back the
// marker clDefault, so a new header text colour leaves category text unaffected.
TColor TcxCustomLookAndFeelPainter::DefaultVGridCategoryTextColor() { return clDefault; }
TColor TcxCustomLookAndFeelPainter::DefaultVGridHeaderColor() { return DefaultHeaderColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultVGridHeaderTextColor() { return DefaultHeaderTextColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultVGridLineColor() { return clBlack; }
// Fixed to clBtnFace, while the non-highlighted text drawn on it follows DefaultHeaderTextColor. A
// style that recolours its headers has to override this one too if the date navigator is to match.
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorHeaderColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorHolydayTextColor() { return clRed; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorInactiveTextColor() { return clGrayText; }
// The date navigator's selection pair names the system colours directly, so overriding
// DefaultSelectionColor or DefaultSelectionTextColor does not reach it.
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorSelectionColor() { return clHighlight; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorSelectionTextColor() { return clHighlightText; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorSeparator1Color() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorSeparator2Color() { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorTextColor() { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorTodayFrameColor() { return clMaroon; }
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorTodayTextColor() { return clNavy; }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerBackgroundColor() { return clWindow; }
// A TColor literal holds blue in the high byte and red in the low one, so this is red A1, green
// 9D, blue 9D. Being a literal, it stays the same in every Windows scheme.
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerBorderColor() { return TColor(0x9D9DA1); }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerControlColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerNavigatorColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerTextColor() { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerTimeRulerColor() { return DefaultHeaderColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerTimeRulerTextColor() { return DefaultHeaderTextColor(); }
// Red FF, green FF, blue D5, a pale yellow that does not change with the Windows scheme, whereas
// DefaultSchedulerViewTextColor does.
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerViewContentColor() { return TColor(0xD5FFFF); }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerViewSelectedTextColor() { return DefaultSelectionTextColor(); }
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerViewTextColor() { return clWindowText; }
TColor TcxCustomLookAndFeelPainter::DefaultSelectionColor() { return clHighlight; }
TColor TcxCustomLookAndFeelPainter::DefaultSelectionTextColor() { return clHighlightText; }
TColor TcxCustomLookAndFeelPainter::DefaultSeparatorColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultTabColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultTabTextColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultTabsBackgroundColor() { return clWindow; }
TColor TcxCustomLookAndFeelPainter::DefaultRootTabsBackgroundColor() { return clBtnFace; }
// The major scale is fixed at black on white; the minor scale below uses the button colours and so
// changes with the scheme.
TColor TcxCustomLookAndFeelPainter::DefaultTimeGridMajorScaleColor() { return clWhite; }
TColor TcxCustomLookAndFeelPainter::DefaultTimeGridMajorScaleTextColor() { return clBlack; }
TColor TcxCustomLookAndFeelPainter::DefaultTimeGridMinorScaleColor() { return clBtnFace; }
TColor TcxCustomLookAndFeelPainter::DefaultTimeGridMinorScaleTextColor() { return clBtnText; }
TColor TcxCustomLookAndFeelPainter::DefaultTimeGridSelectionBarColor() { return clWhite; }
TColor TcxCustomLookAndFeelPainter::DefaultChartDiagramValueBorderColor() { return clBlack; }
TColor TcxCustomLookAndFeelPainter::DefaultChartDiagramValueCaptionTextColor() { return clBlack; }
TColor TcxCustomLookAndFeelPainter::DefaultChartHistogramAxisColor() { return clBlack; }
TColor TcxCustomLookAndFeelPainter::DefaultChartHistogramGridLineColor() { return TColor(0xCFCFCF); }
TColor TcxCustomLookAndFeelPainter::DefaultChartHistogramPlotColor() { return clWhite; }
TColor TcxCustomLookAndFeelPainter::DefaultChartPieDiagramSeriesSiteBorderColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultChartPieDiagramSeriesSiteCaptionColor() { return TColor(0xF0CAA6); }
TColor TcxCustomLookAndFeelPainter::DefaultChartPieDiagramSeriesSiteCaptionTextColor() { return clNavy; }
TColor TcxCustomLookAndFeelPainter::DefaultChartToolBoxDataLevelInfoBorderColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultChartToolBoxItemSeparatorColor() { return clBtnShadow; }
TColor TcxCustomLookAndFeelPainter::DefaultLayoutViewContentColor() { return DefaultContentColor(); }

// Both flag-based editor queries go through their Ex form, so a style overrides the Ex form alone
// and the two stay in agreement. State kinds other than normal and disabled can be asked for
// through Ex.
TColor TcxCustomLookAndFeelPainter::DefaultEditorBackgroundColor(bool AIsDisabled) {
    return DefaultEditorBackgroundColorEx(AIsDisabled ? esckDisabled : esckNormal);
}

// Gives clDefault for any kind, which DefaultDateNavigatorContentColor reads as "no editor colour
// set".
TColor TcxCustomLookAndFeelPainter::DefaultEditorBackgroundColorEx(TcxEditStateColorKind /*AKind*/) {
    return clDefault;
}

TColor TcxCustomLookAndFeelPainter::DefaultEditorTextColor(bool AIsDisabled) {
    return DefaultEditorTextColorEx(AIsDisabled ? esckDisabled : esckNormal);
}

TColor TcxCustomLookAndFeelPainter::DefaultEditorTextColorEx(TcxEditStateColorKind /*AKind*/) { return clDefault; }

// The navigator looks like an enabled editor where the style defines one. In the base, the editor
// query yields clDefault, so the result is DefaultContentColor, that is clWindow; if a style
// returns clWhite for esckNormal, the result is clWhite.
TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorContentColor() {
    const TColor color = DefaultEditorBackgroundColor(false);
    return color == clDefault ? DefaultContentColor() : color;
}

TColor TcxCustomLookAndFeelPainter::DefaultDateNavigatorHeaderTextColor(bool AIsHighlight) {
    return AIsHighlight ? DefaultHighlightTextColor() : DefaultHeaderTextColor();
}

// The resource index is ignored: every resource gets the clDefault marker, and per-resource
// colours need an override.
TColor TcxCustomLookAndFeelPainter::DefaultSchedulerContentColor(Integer /*AResourceIndex*/) { return clDefault; }

TColor TcxCustomLookAndFeelPainter::DefaultSchedulerYearViewUnusedContentColor(bool /*AIsWorkTime*/) {
    return clDefault;
}

// Captions take the content's text colour wherever they stand, so overriding
// DefaultLayoutViewContentTextColor changes both.
TColor TcxCustomLookAndFeelPainter::DefaultLayoutViewCaptionTextColor(TcxGroupBoxCaptionPosition /*ACaptionPosition*/,
                                                                      TcxButtonState AState) {
    return DefaultLayoutViewContentTextColor(AState);
}

// Pressed stands for selected here and follows the selection text. Disabled uses a fixed system
// colour, and the remaining states, hot included, share the content text colour.
TColor TcxCustomLookAndFeelPainter::DefaultLayoutViewContentTextColor(TcxButtonState AState) {
    switch (AState) {
        case cxbsPressed: return DefaultSelectionTextColor();
        case cxbsDisabled: return clInactiveCaptionText;
        default: return DefaultContentTextColor();
    }
}

// Ask this and the text query below with the same ASelected, since the colours are paired:
// highlight with highlight text, shadow with button text.
TColor TcxCustomLookAndFeelPainter::DefaultGridOptionsTreeViewCategoryColor(bool ASelected) {
    return ASelected ? clHighlight : clBtnShadow;
}

TColor TcxCustomLookAndFeelPainter::DefaultGridOptionsTreeViewCategoryTextColor(bool ASelected) {
    return ASelected ? clHighlightText : clBtnText;
}

Integer TcxCustomLookAndFeelPainter::ChartToolBoxDataLevelInfoBorderSize() { return 1; }
