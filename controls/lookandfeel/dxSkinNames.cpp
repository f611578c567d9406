/*
 * Holds the name tables as constant arrays of pointers to string literals, so there is nothing to
 * build at start-up and nothing to free. Names are picked by position, which makes the order of
 * the entries part of the contract with the header. The include matters beyond its types: a const
 * object at namespace level is private to its source file unless an extern declaration comes
 * first, and the header supplies those.
 */
#include "controls/lookandfeel/dxSkinNames.h"

namespace {
// The calculator table below spreads five names over 28 positions; naming them once keeps the
// repeats spelt alike.
constexpr const Char* skinEditing = u"CalcEditEditingOperationTextColor";
constexpr const Char* skinMemory = u"CalcEditMemoryOperationTextColor";
constexpr const Char* skinDigit = u"CalcEditDigitTextColor";
constexpr const Char* skinArithmetic = u"CalcEditArithmeticOperationTextColor";
constexpr const Char* skinScientific = u"CalcEditScientificOperationTextColor";
}  // namespace

// By index: 0-2 editing, 3-6 memory, 7-18 digit, 19-22 arithmetic, 23-27 scientific, and 3 + 4 +
// 12 + 4 + 5 = 28. The button at index 20 thus takes the arithmetic colour. Leaving an entry out
// still compiles, but moves the later ones down and ends the array with a null pointer.
const std::array<const Char*, 28> dxSkinCalcEditButtonTextColorNames = {
    skinEditing,    skinEditing,    skinEditing,    skinMemory,     skinMemory,     skinMemory,     skinMemory,
    skinDigit,      skinDigit,      skinDigit,      skinDigit,      skinDigit,      skinDigit,      skinDigit,
    skinDigit,      skinDigit,      skinDigit,      skinDigit,      skinDigit,      skinArithmetic, skinArithmetic,
    skinArithmetic, skinArithmetic, skinScientific, skinScientific, skinScientific, skinScientific, skinScientific};

// Index 1 is focused here but disabled in the editor colour tables further down, so a state index
// for one doesn't fit the other.
const std::array<const Char*, 4> dxSkinBreadcrumbEditBackgroundColorNames = {
    u"BreadcrumbEditBackgroundColor", u"BreadcrumbEditBackgroundFocusedColor", u"BreadcrumbEditBackgroundHotColor",
    u"BreadcrumbEditBackgroundDisabledColor"};

const std::array<const Char*, 4> dxSkinBreadcrumbEditBorderColorNames = {
    u"BreadcrumbEditBorderColor", u"BreadcrumbEditBorderFocusedColor", u"BreadcrumbEditBorderHotColor",
    u"BreadcrumbEditBorderDisabledColor"};

// Entry 0 is the group's own name, so a loop over the elements starts at 1 and meets 18 names.
const std::array<const Char*, 19> dxSkinCommonGroupNames = {
    u"Common",         u"Button",           u"GroupPanel",        u"GroupPanelBottom",      u"GroupPanelCaptionBottom",
    u"GroupPanelCaptionLeft", u"GroupPanelCaptionRight", u"GroupPanelCaptionTop", u"GroupPanelLeft", u"GroupPanelRight",
    u"GroupPanelTop",  u"ScrollButton",     u"ScrollContentHorz", u"ScrollContentVert",     u"ScrollThumbHorz",
    u"ScrollThumbVert", u"SizeGrip",        u"SplitterHorz",      u"Splitter"};

const std::array<const Char*, 23> dxSkinEditorsGroupNames = {
    u"Editors",           u"Checkbox",          u"CloseButton",        u"ComboButtonGlyph",     u"EditorButton",
    u"Navigator",         u"ProgressBorder",    u"ProgressBorderVert", u"ProgressChunk",        u"ProgressChunkVert",
    u"RadioButton",       u"SpinDownGlyph",     u"SpinLeftGlyph",      u"SpinRightGlyph",       u"SpinUpGlyph",
    u"TrackBarThumb",     u"TrackBarThumbBoth", u"TrackBarThumbUp",    u"TrackBarThumbVert",    u"TrackBarThumbVertBoth",
    u"TrackBarThumbVertUp", u"TrackBarTrack",   u"TrackBarTrackVert"};

const std::array<const Char*, 15> dxSkinGridGroupNames = {
    u"Grid",     u"FilterButton", u"FilterButtonActive", u"GridFilterPanel", u"FooterCell",
    u"FooterPanel", u"GridGroupPanel", u"GroupRow",       u"Header",          u"HeaderLeft",
    u"HeaderRight", u"HeaderSpecial",  u"IndicatorImages", u"PlusMinus",      u"PlusMinusEx"};

const std::array<const Char*, 5> dxSkinVerticalGridGroupNames = {u"VerticalGrid", u"BandBorder", u"GridLine", u"RowHeader",
                                                                 u"Category"};

const std::array<const Char*, 14> dxSkinFormElementNames = {
    u"FormFrameLeft",        u"FormCaption",         u"FormFrameRight",       u"FormFrameBottom",
    u"SmallFormFrameLeft",   u"SmallFormCaption",    u"SmallFormFrameRight",  u"SmallFormFrameBottom",
    u"SmallFormButtonClose", u"FormButtonClose",     u"FormButtonMinimize",   u"FormButtonMaximize",
    u"FormButtonRestore",    u"FormButtonHelp"};

// Entries 2 and 3 are both EditorButton: two button kinds share that element, and the repeat keeps
// the later indexes right.
const std::array<const Char*, 8> dxSkinEditorButtonElementNames = {
    u"CloseButton", u"ComboButtonGlyph", u"EditorButton",  u"EditorButton",
    u"SpinUpGlyph", u"SpinDownGlyph",    u"SpinLeftGlyph", u"SpinRightGlyph"};

// The index is 0 for the small form or 4 for the normal one, plus the side: the normal caption is
// 4 + 1 = 5. The halves differ in the caption alone.
const std::array<const Char*, 8> dxSkinFormFrameElementNames = {
    u"FormFrameLeft", u"SmallFormCaption", u"FormFrameRight", u"FormFrameBottom",
    u"FormFrameLeft", u"FormCaption",      u"FormFrameRight", u"FormFrameBottom"};

const std::array<const Char*, 4> dxSkinEditorBackgroundColorNames = {u"BackgroundColor", u"BackgroundDisabledColor",
                                                                     u"BackgroundInactiveColor", u"BackgroundReadOnlyColor"};

const std::array<const Char*, 4> dxSkinEditorTextColorNames = {u"TextColor", u"TextDisabledColor", u"TextInactiveColor",
                                                               u"TextReadOnlyColor"};

const std::array<const Char*, 6> dxSkinLayoutPaddingNames = {
    u"LayoutViewGroupPadding",     u"LayoutViewGroupWithoutBordersPadding",     u"LayoutViewTabbedGroupPadding",
    u"LayoutViewRootGroupPadding", u"LayoutViewRootGroupWithoutBordersPadding", u"LayoutViewItemPadding"};

// Same order as the padding table, so one index serves both: index 2 is the tabbed group in each.
const std::array<const Char*, 6> dxSkinLayoutSpacingNames = {
    u"LayoutViewGroupSpacing",     u"LayoutViewGroupWithoutBordersSpacing",     u"LayoutViewTabbedGroupSpacing",
    u"LayoutViewRootGroupSpacing", u"LayoutViewRootGroupWithoutBordersSpacing", u"LayoutViewItemSpacing"};
