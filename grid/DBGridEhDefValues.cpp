// The grid's column default values (what columns, titles and footers show until their own
// value is assigned) and the indicator column's title button, as stored with the form.
#include "grid/DBGridEhDefValues.h"

#include "grid/DBGridEhLookup.h"
#include "platform/rtl/TypeInfo.h"

namespace {

// Both column default classes publish Title through this one template, so the accessors are named
// once and the two registrations cannot drift apart.
template <typename C>
TPropInfo DefValuesTitlePropertyEh() {
    return PublishedPropertyOf<C>(u"Title", &C::Title, &C::SetTitle);
}

// The bool exists so that registration runs during static initialization. Alignment and Color have
// no fixed default, because their fallback depends on the grid; their Stored functions decide
// whether they go into the form. The other properties are compared with the constant given here.
// Default does not set anything, so each constant has to match the value a new object starts with.
const bool columnTitleDefValuesEhPublished = PublishProperties(
    TColumnTitleDefValuesEh::StaticClass(),
    {
        PublishedPropertyOf<TColumnTitleDefValuesEh>(u"Alignment", &TColumnTitleDefValuesEh::Alignment,
                                                     &TColumnTitleDefValuesEh::SetAlignment)
            .NoDefault()
            .Stored(&TColumnTitleDefValuesEh::AlignmentStored),
        PublishedPropertyOf<TColumnTitleDefValuesEh>(u"Color", &TColumnTitleDefValuesEh::Color,
                                                     &TColumnTitleDefValuesEh::SetColor)
            .NoDefault()
            .Stored(&TColumnTitleDefValuesEh::ColorStored),
        PublishedPropertyOf<TColumnTitleDefValuesEh>(u"EndEllipsis", &TColumnTitleDefValuesEh::EndEllipsis,
                                                     &TColumnTitleDefValuesEh::SetEndEllipsis)
            .Default(false),
        PublishedPropertyOf<TColumnTitleDefValuesEh>(u"Orientation", &TColumnTitleDefValuesEh::Orientation,
                                                     &TColumnTitleDefValuesEh::SetOrientation)
            .Default(tohHorizontal),
        PublishedPropertyOf<TColumnTitleDefValuesEh>(u"TitleButton", &TColumnTitleDefValuesEh::TitleButton,
                                                     &TColumnTitleDefValuesEh::SetTitleButton)
            .Default(false),
        PublishedPropertyOf<TColumnTitleDefValuesEh>(u"ToolTips", &TColumnTitleDefValuesEh::ToolTips,
                                                     &TColumnTitleDefValuesEh::SetToolTips)
            .Default(false),
    });

// ToolTips is the one footer default that is published, and it is left out of the form while
// false.
const bool columnFooterDefValuesEhPublished = PublishProperties(
    TColumnFooterDefValuesEh::StaticClass(),
    {
        PublishedPropertyOf<TColumnFooterDefValuesEh>(u"ToolTips", &TColumnFooterDefValuesEh::ToolTips,
                                                      &TColumnFooterDefValuesEh::SetToolTips)
            .Default(false),
    });

using TGridDefValuesEh = TDBGridEhColumnDefValuesEh;

// Footer and Title are nested objects, so they carry no Default value; what reaches the form
// depends on their own published properties. For the simple properties, changing a constant here
// also changes how existing forms load: a value that was skipped when saving comes back as
// whatever the constructor sets.
const bool gridColumnDefValuesEhPublished = PublishProperties(
    TGridDefValuesEh::StaticClass(),
    {
        PublishedPropertyOf<TGridDefValuesEh>(u"AlwaysShowEditButton", &TGridDefValuesEh::AlwaysShowEditButton,
                                              &TGridDefValuesEh::SetAlwaysShowEditButton)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"AutoDropDown", &TGridDefValuesEh::AutoDropDown,
                                              &TGridDefValuesEh::SetAutoDropDown)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"DblClickNextVal", &TGridDefValuesEh::DblClickNextVal,
                                              &TGridDefValuesEh::SetDblClickNextVal)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"DropDownShowTitles", &TGridDefValuesEh::DropDownShowTitles,
                                              &TGridDefValuesEh::SetDropDownShowTitles)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"DropDownSizing", &TGridDefValuesEh::DropDownSizing,
                                              &TGridDefValuesEh::SetDropDownSizing)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"EndEllipsis", &TGridDefValuesEh::EndEllipsis,
                                              &TGridDefValuesEh::SetEndEllipsis)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"Footer", &TGridDefValuesEh::Footer, &TGridDefValuesEh::SetFooter),
        PublishedPropertyOf<TGridDefValuesEh>(u"HighlightRequired", &TGridDefValuesEh::HighlightRequired,
                                              &TGridDefValuesEh::SetHighlightRequired)
            .Default(false),
        PublishedPropertyOf<TGridDefValuesEh>(u"Layout", &TGridDefValuesEh::Layout, &TGridDefValuesEh::SetLayout)
            .Default(tlTop),
        DefValuesTitlePropertyEh<TGridDefValuesEh>(),
        PublishedPropertyOf<TGridDefValuesEh>(u"ToolTips", &TGridDefValuesEh::ToolTips, &TGridDefValuesEh::SetToolTips)
            .Default(false),
    });

using TLookupDefValuesEh = TDBLookupGridColumnDefValuesEh;

// A lookup grid's columns only show a list: the editing defaults are not theirs.
const bool lookupColumnDefValuesEhPublished = PublishProperties(
    TLookupDefValuesEh::StaticClass(),
    {
        PublishedPropertyOf<TLookupDefValuesEh>(u"EndEllipsis", &TLookupDefValuesEh::EndEllipsis,
                                                &TLookupDefValuesEh::SetEndEllipsis)
            .Default(false),
        DefValuesTitlePropertyEh<TLookupDefValuesEh>(),
        PublishedPropertyOf<TLookupDefValuesEh>(u"ToolTips", &TLookupDefValuesEh::ToolTips,
                                                &TLookupDefValuesEh::SetToolTips)
            .Default(false),
    });

// UseGlobalMenu is the one flag here whose default is true, so the form records it only when it is
// switched off. DropdownMenu is a reference to a component and has no Default.
const bool indicatorTitleEhPublished = PublishProperties(
    TDBGridEhIndicatorTitle::StaticClass(),
    {
        PublishedPropertyOf<TDBGridEhIndicatorTitle>(u"DropdownMenu", &TDBGridEhIndicatorTitle::DropdownMenu,
                                                     &TDBGridEhIndicatorTitle::SetDropdownMenu),
        PublishedPropertyOf<TDBGridEhIndicatorTitle>(u"ShowDropDownSign", &TDBGridEhIndicatorTitle::ShowDropDownSign,
                                                     &TDBGridEhIndicatorTitle::SetShowDropDownSign)
            .Default(false),
        PublishedPropertyOf<TDBGridEhIndicatorTitle>(u"TitleButton", &TDBGridEhIndicatorTitle::TitleButton,
                                                     &TDBGridEhIndicatorTitle::SetTitleButton)
            .Default(false),
        PublishedPropertyOf<TDBGridEhIndicatorTitle>(u"UseGlobalMenu", &TDBGridEhIndicatorTitle::UseGlobalMenu,
                                                     &TDBGridEhIndicatorTitle::SetUseGlobalMenu)
            .Default(true),
    });

}  // namespace

// --- title defaults -------------------------------------------------------------------------

TPersistent* TColumnTitleDefValuesEh::GetOwner() { return FColumnDefValues; }

// Null when there is no owning defaults object or that object has no grid. Callers test for this,
// so title defaults can be read and set without a grid.
TCustomDBGridEh* TColumnTitleDefValuesEh::Grid() const {
    return FColumnDefValues ? FColumnDefValues->Grid() : nullptr;
}

// Computed on each call rather than stored, so it follows the grid: centred while UseMultiTitle is
// on, left-justified when it is off or there is no grid.
TAlignment TColumnTitleDefValuesEh::DefaultAlignment() const {
    TCustomDBGridEh* grid = Grid();
    return grid && grid->UseMultiTitle() ? taCenter : taLeftJustify;
}

// Follows the grid's FixedColor, with the system button face colour as the fallback when there is
// no grid.
TColor TColumnTitleDefValuesEh::DefaultColor() const {
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->FixedColor() : clBtnFace;
}

void TColumnTitleDefValuesEh::SetAlignment(TAlignment Value) {
    // The value alone is not enough to return early. Setting an alignment equal to the one already
    // in FAlignment must still raise the assigned flag the first time, or the explicit choice
    // would be lost.
    if (FAlignmentAssigned && FAlignment == Value) return;
    FAlignment = Value;
    FAlignmentAssigned = true;
    // An alignment change goes through a full layout pass, whereas colour and ellipsis changes
    // below only repaint.
    if (TCustomDBGridEh* grid = Grid()) grid->LayoutChanged();
}

void TColumnTitleDefValuesEh::SetColor(TColor Value) {
    // Same rule as for alignment: the first assignment counts even if FColor already holds that
    // value, and only a repeat of an assigned colour is skipped.
    if (FColorAssigned && FColor == Value) return;
    FColor = Value;
    FColorAssigned = true;
    if (TCustomDBGridEh* grid = Grid()) grid->Invalidate();
}

void TColumnTitleDefValuesEh::SetEndEllipsis(bool Value) {
    // There is no assigned flag here, so a plain comparison is enough to avoid a needless repaint.
    if (FEndEllipsis == Value) return;
    FEndEllipsis = Value;
    if (TCustomDBGridEh* grid = Grid()) grid->Invalidate();
}

void TColumnTitleDefValuesEh::SetOrientation(TTextOrientationEh Value) {
    if (FOrientation == Value) return;
    FOrientation = Value;
    // Orientation can change the room a title needs, so the layout is redone instead of just
    // repainted.
    if (TCustomDBGridEh* grid = Grid()) grid->LayoutChanged();
}

void TColumnTitleDefValuesEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnTitleDefValuesEh*>(Source);
    // A null source or one of another class also lands here; the base class then lets the source
    // try to convert itself and raises an error if it cannot.
    if (!src) return TPersistent::Assign(Source);
    // Alignment and colour are copied only if the source had them assigned. Copying a computed
    // fallback would freeze it: taCenter taken from a multi-title grid would become an explicit
    // choice in a grid without multi-titles. If the source has none assigned, the target keeps its
    // own value and flag.
    if (src->AlignmentAssigned()) SetAlignment(src->Alignment());
    if (src->ColorAssigned()) SetColor(src->Color());
    SetEndEllipsis(src->EndEllipsis());
    SetTitleButton(src->TitleButton());
    SetToolTips(src->ToolTips());
    SetOrientation(src->Orientation());
}

// --- footer defaults ------------------------------------------------------------------------

TPersistent* TColumnFooterDefValuesEh::GetOwner() { return FColumnDefValues; }

// Copies through the setter, so the footer object and its owner stay the same and only the value
// changes.
void TColumnFooterDefValuesEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnFooterDefValuesEh*>(Source);
    if (!src) return TPersistent::Assign(Source);
    SetToolTips(src->ToolTips());
}

// --- column defaults ------------------------------------------------------------------------

TColumnDefValuesEh::TColumnDefValuesEh(TCustomDBGridEh* Grid)
    : FGrid(Grid), FTitle(std::make_unique<TColumnTitleDefValuesEh>(this)),
      FFooter(std::make_unique<TColumnFooterDefValuesEh>(this)) {}

TColumnDefValuesEh::~TColumnDefValuesEh() = default;

// The grid is the owner for streaming purposes; the title and footer objects in turn name this
// object as theirs, which gives a chain from a nested default up to the grid.
TPersistent* TColumnDefValuesEh::GetOwner() { return FGrid; }

void TColumnDefValuesEh::Repaint() {
    // The defaults may exist without a grid, and then there is nothing to redraw.
    if (FGrid) FGrid->Invalidate();
}

void TColumnDefValuesEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnDefValuesEh*>(Source);
    if (!src) return TPersistent::Assign(Source);
    // The title is copied into the existing FTitle object rather than replaced, so pointers to it
    // stay valid and its owner remains this object. The title's own rule about unassigned
    // alignment and colour applies here too.
    FTitle->Assign(src->Title());
    SetAlwaysShowEditButton(src->AlwaysShowEditButton());
    SetEndEllipsis(src->EndEllipsis());
    SetAutoDropDown(src->AutoDropDown());
    SetDblClickNextVal(src->DblClickNextVal());
    SetToolTips(src->ToolTips());
    SetDropDownSizing(src->DropDownSizing());
    SetDropDownShowTitles(src->DropDownShowTitles());
}

// Copies the values into the grid's own object and does not keep the pointer, so the caller still
// owns Value and may free it afterwards.
void TCustomDBGridEh::SetColumnDefValues(TColumnDefValuesEh* Value) { FColumnDefValues->Assign(Value); }

// --- the indicator title --------------------------------------------------------------------

TPersistent* TDBGridEhIndicatorTitle::GetOwner() { return FGrid; }

void TDBGridEhIndicatorTitle::SetShowDropDownSign(bool Value) {
    if (FShowDropDownSign == Value) return;
    FShowDropDownSign = Value;
    // The sign is drawn in the top-left cell, which belongs to the indicator column only when
    // IndicatorOffset is above 0. Without that column, cell 0,0 is something else and needs no
    // repaint.
    if (FGrid && FGrid->IndicatorOffset() > 0) FGrid->InvalidateCell(0, 0);
}

void TDBGridEhIndicatorTitle::SetDropdownMenu(TPopupMenu* Value) {
    // Returning early for the same menu avoids registering for its free notification again. Null
    // is accepted and simply detaches the menu.
    if (FDropdownMenu == Value) return;
    FDropdownMenu = Value;
    // A freed menu must not stay behind in the title.
    if (Value && FGrid) Value->FreeNotification(FGrid);
}

void TDBGridEhIndicatorTitle::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TDBGridEhIndicatorTitle*>(Source);
    if (!src) return TPersistent::Assign(Source);
    // The menu is shared, not cloned: after the copy both titles refer to the same popup, and the
    // setter registers this title's grid to hear when it is freed.
    SetDropdownMenu(src->DropdownMenu());
    SetShowDropDownSign(src->ShowDropDownSign());
    SetTitleButton(src->TitleButton());
    SetUseGlobalMenu(src->UseGlobalMenu());
}
