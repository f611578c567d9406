/*
 * Implements the columns of a data grid and the collection that holds them: binding to dataset
 * fields, settings with fallbacks, widths, and saving and loading a layout. A flagged setting is
 * read from the column itself when its flag is in FAssignedValues, and otherwise from the grid,
 * the field or a built-in value. Many setters finish with Changed, which leads to
 * TDBGridColumnsEh::Update, where the grid is refitted or repainted; bulk changes are wrapped in
 * BeginUpdate and EndUpdate so that this happens once. The property tables decide what is
 * streamed, using the same flags. Loading fills a temporary collection first and then copies it
 * over with Assign.
 */
#include "grid/DBGridEhColumns.h"

#include "grid/DBGridEh.h"
#include "grid/DBGridEhLookup.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/Font.h"
#include "platform/win/Paint.h"
#include "platform/win/Text.h"

#include <algorithm>
#include <utility>
#include <functional>

namespace {

// Text metrics of a font on a screen context, for widths measured before the
// grid has a window.
struct TColumnFontMetricsEh {
    Integer ZeroWidth = 0;
    Integer Overhang = 0;
    // Serves as the rounding term when WriteWidth turns pixels back into a character count.
    Integer AveCharWidth = 0;
};

// Measures through the screen's device context, so no window handle is needed. The font handle is
// selected just for the two queries; the previous object must go back in before the context is
// released, because the font still belongs to its TFont.
TColumnFontMetricsEh MeasureColumnFont(TFont* Font) {
    TColumnFontMetricsEh m;
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, Font->Handle());
    TSize size{};
    GetTextExtentPoint32(dc, u"0", 1, &size);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    m.ZeroWidth = size.cx;
    m.Overhang = tm.tmOverhang;
    m.AveCharWidth = tm.tmAveCharWidth;
    return m;
}

// Two overloads give the templates below one way to reach the flags. A title has no flag set of
// its own: its cvTitle flags sit in the set of the column it belongs to.
TColumnEhValues AssignedValuesOfEh(TColumnEh* Column) { return Column->AssignedValues(); }
TColumnEhValues AssignedValuesOfEh(TColumnTitleEh* Title) { return Title->Column()->AssignedValues(); }

// A flagged property goes into a form description only when it differs from the
// default it would otherwise follow; loading it back then restores the flag.
template <typename C, typename G, typename S, typename D>
TPropInfo StoredWhenOwnEh(const String& Name, G Getter, S Setter, TColumnEhValue Flag, D Default) {
    TPropInfo Info = PublishedPropertyOf<C>(Name, Getter, Setter);
    // The stored test runs at writing time against the live object, since the default depends on
    // the current grid and field. The flag is checked first, so an unassigned property is skipped
    // without working out its default. A Width that is flagged at 74 while the default is also 74
    // is left out; at 90 it is written.
    Info.StoredFunc = [Flag, Getter, Default](TObject* Obj) {
        auto* target = static_cast<C*>(Obj);
        return AssignedValuesOfEh(target).Contains(Flag) && std::invoke(Getter, target) != std::invoke(Default, target);
    };
    // No constant can stand for a default that varies with the grid and the field, so the stored
    // test alone has to decide.
    return Info.NoDefault();
}

// Stored whenever assigned: a font (comparing fonts is no cheaper than writing one) and
// settings whose default a loaded form could not know (check boxes follow the field's type).
template <typename C, typename G, typename S>
TPropInfo StoredWhenFlaggedEh(const String& Name, G Getter, S Setter, TColumnEhValue Flag) {
    // Unlike the template above, this one writes a flagged value even when it equals the current
    // default.
    TPropInfo Info = PublishedPropertyOf<C>(Name, Getter, Setter);
    Info.StoredFunc = [Flag](TObject* Obj) { return AssignedValuesOfEh(static_cast<C*>(Obj)).Contains(Flag); };
    return Info;
}

// The bool exists so that the registration runs during static initialization, before any column is
// streamed. A value given with Default is what the writer may leave out, so it has to match what a
// newly built column holds; change one and the other must follow, or a loaded layout differs from
// the saved one.
const bool columnEhPublished = PublishProperties(
    TColumnEh::StaticClass(),
    {
        PublishedPropertyOf<TColumnEh>(u"FieldName", &TColumnEh::FieldName, &TColumnEh::SetFieldName),
        StoredWhenOwnEh<TColumnEh>(u"Alignment", &TColumnEh::Alignment, &TColumnEh::SetAlignment,
                                   cvAlignment, &TColumnEh::DefaultAlignment),
        StoredWhenOwnEh<TColumnEh>(u"Color", &TColumnEh::Color, &TColumnEh::SetColor,
                                   cvColor, &TColumnEh::DefaultColor),
        StoredWhenFlaggedEh<TColumnEh>(u"Font", &TColumnEh::Font, &TColumnEh::SetFont, cvFont),
        StoredWhenOwnEh<TColumnEh>(u"ReadOnly", &TColumnEh::ReadOnly, &TColumnEh::SetReadOnly,
                                   cvReadOnly, &TColumnEh::DefaultReadOnly),
        StoredWhenOwnEh<TColumnEh>(u"Width", &TColumnEh::Width, &TColumnEh::SetWidth,
                                   cvWidth, &TColumnEh::DefaultWidth),
        StoredWhenOwnEh<TColumnEh>(u"WordWrap", &TColumnEh::WordWrap, &TColumnEh::SetWordWrap,
                                   cvWordWrap, &TColumnEh::DefaultWordWrap),
        PublishedPropertyOf<TColumnEh>(u"Visible", &TColumnEh::Visible, &TColumnEh::SetVisible).Default(true),
        PublishedPropertyOf<TColumnEh>(u"MaxWidth", &TColumnEh::MaxWidth, &TColumnEh::SetMaxWidth).Default(0),
        PublishedPropertyOf<TColumnEh>(u"MinWidth", &TColumnEh::MinWidth, &TColumnEh::SetMinWidth).Default(0),
        PublishedPropertyOf<TColumnEh>(u"Tag", &TColumnEh::Tag, &TColumnEh::SetTag).Default(0),
        PublishedPropertyOf<TColumnEh>(u"Title", &TColumnEh::Title, &TColumnEh::SetTitle),
        StoredWhenFlaggedEh<TColumnEh>(u"Checkboxes", &TColumnEh::Checkboxes, &TColumnEh::SetCheckboxes, cvCheckboxes),
        StoredWhenOwnEh<TColumnEh>(u"LookupDisplayFields", &TColumnEh::LookupDisplayFields,
                                   &TColumnEh::SetLookupDisplayFields,
                                   cvLookupDisplayFields, &TColumnEh::DefaultLookupDisplayFields),
        PublishedPropertyOf<TColumnEh>(u"DisplayFormat", &TColumnEh::DisplayFormat, &TColumnEh::SetDisplayFormat),
        PublishedPropertyOf<TColumnEh>(u"EditMask", &TColumnEh::EditMask, &TColumnEh::SetEditMask),
        PublishedPropertyOf<TColumnEh>(u"DropDownWidth", &TColumnEh::DropDownWidth, &TColumnEh::SetDropDownWidth)
            .Default(0),
        PublishedPropertyOf<TColumnEh>(u"HideDuplicates", &TColumnEh::HideDuplicates, &TColumnEh::SetHideDuplicates)
            .Default(false),
        PublishedPropertyOf<TColumnEh>(u"ShowImageAndText", &TColumnEh::ShowImageAndText,
                                       &TColumnEh::SetShowImageAndText)
            .Default(false),
        [] {
            auto p = PublishedPropertyOf<TColumnEh>(u"Increment", &TColumnEh::Increment, &TColumnEh::SetIncrement);
            // Increment is written only when it differs from 1, so a layout without it relies on a
            // new column starting at 1.
            p.StoredFunc = [](TObject* Obj) { return static_cast<TColumnEh*>(Obj)->Increment() != 1; };
            return p;
        }(),
        PublishedPropertyOf<TColumnEh>(u"NotInKeyListIndex", &TColumnEh::NotInKeyListIndex,
                                       &TColumnEh::SetNotInKeyListIndex)
            .Default(-1),
        [] {
            auto p = PublishedPropertyOf<TColumnEh>(u"PickList", &TColumnEh::PickList, &TColumnEh::SetPickList);
            // PickList() creates the list on first use, so this test can be asked of a column that
            // has none; the new empty list counts 0 and nothing is written.
            p.StoredFunc = [](TObject* Obj) { return static_cast<TColumnEh*>(Obj)->PickList()->Count() > 0; };
            return p;
        }(),
        [] {
            auto p = PublishedPropertyOf<TColumnEh>(u"KeyList", &TColumnEh::KeyList, &TColumnEh::SetKeyList);
            // Same rule as for PickList: the getter makes a missing list, and an empty one is not
            // written.
            p.StoredFunc = [](TObject* Obj) { return static_cast<TColumnEh*>(Obj)->KeyList()->Count() > 0; };
            return p;
        }(),
        PublishedPropertyOf<TColumnEh>(u"ImageList", &TColumnEh::ImageList, &TColumnEh::SetImageList),
        PublishedPropertyOf<TColumnEh>(u"EditButtons", &TColumnEh::EditButtons, &TColumnEh::SetEditButtons),
        PublishedPropertyOf<TColumnEh>(u"DropDownSpecRow", &TColumnEh::DropDownSpecRow, &TColumnEh::SetDropDownSpecRow),
        PublishedPropertyOf<TColumnEh>(u"MRUList", &TColumnEh::MRUList, &TColumnEh::SetMRUList),
        StoredWhenOwnEh<TColumnEh>(u"TextEditing", &TColumnEh::TextEditing, &TColumnEh::SetTextEditing,
                                   cvTextEditing, &TColumnEh::DefaultTextEditing),
        PublishedPropertyOf<TColumnEh>(u"DropDownBox", &TColumnEh::DropDownBox, &TColumnEh::SetDropDownBox),
        StoredWhenOwnEh<TColumnEh>(u"AlwaysShowEditButton", &TColumnEh::AlwaysShowEditButton,
                                   &TColumnEh::SetAlwaysShowEditButton, cvAlwaysShowEditButton,
                                   &TColumnEh::DefaultAlwaysShowEditButton),
        StoredWhenOwnEh<TColumnEh>(u"AutoDropDown", &TColumnEh::AutoDropDown, &TColumnEh::SetAutoDropDown,
                                   cvAutoDropDown, &TColumnEh::DefaultAutoDropDown),
        PublishedPropertyOf<TColumnEh>(u"AutoFitColWidth", &TColumnEh::AutoFitColWidth, &TColumnEh::SetAutoFitColWidth)
            .Default(true),
        StoredWhenFlaggedEh<TColumnEh>(u"BiDiMode", &TColumnEh::BiDiMode, &TColumnEh::SetBiDiMode, cvBiDiMode),
        PublishedPropertyOf<TColumnEh>(u"ButtonStyle", &TColumnEh::ButtonStyle, &TColumnEh::SetButtonStyle)
            .Default(cbsAuto),
        StoredWhenOwnEh<TColumnEh>(u"DblClickNextVal", &TColumnEh::DblClickNextVal, &TColumnEh::SetDblClickNextVal,
                                   cvDblClickNextVal, &TColumnEh::DefaultDblClickNextVal),
        PublishedPropertyOf<TColumnEh>(u"DropDownRows", &TColumnEh::DropDownRows, &TColumnEh::SetDropDownRows)
            .Default(7),
        StoredWhenOwnEh<TColumnEh>(u"DropDownShowTitles", &TColumnEh::DropDownShowTitles,
                                   &TColumnEh::SetDropDownShowTitles, cvDropDownShowTitles,
                                   &TColumnEh::DefaultDropDownShowTitles),
        StoredWhenOwnEh<TColumnEh>(u"DropDownSizing", &TColumnEh::DropDownSizing, &TColumnEh::SetDropDownSizing,
                                   cvDropDownSizing, &TColumnEh::DefaultDropDownSizing),
        StoredWhenOwnEh<TColumnEh>(u"EndEllipsis", &TColumnEh::EndEllipsis, &TColumnEh::SetEndEllipsis, cvEndEllipsis,
                                   &TColumnEh::DefaultEndEllipsis),
        StoredWhenOwnEh<TColumnEh>(u"HighlightRequired", &TColumnEh::HighlightRequired,
                                   &TColumnEh::SetHighlightRequired, cvHighlightRequired,
                                   &TColumnEh::DefaultHighlightRequired),
        StoredWhenOwnEh<TColumnEh>(u"Layout", &TColumnEh::Layout, &TColumnEh::SetLayout, cvLayout,
                                   &TColumnEh::DefaultLayout),
        StoredWhenOwnEh<TColumnEh>(u"ImeMode", &TColumnEh::ImeMode, &TColumnEh::SetImeMode, cvImeMode,
                                   &TColumnEh::DefaultImeMode),
        StoredWhenOwnEh<TColumnEh>(u"ImeName", &TColumnEh::ImeName, &TColumnEh::SetImeName, cvImeName,
                                   &TColumnEh::DefaultImeName),
        PublishedPropertyOf<TColumnEh>(u"PopupMenu", &TColumnEh::PopupMenu, &TColumnEh::SetPopupMenu),
        PublishedPropertyOf<TColumnEh>(u"STFilter", &TColumnEh::STFilter, &TColumnEh::SetSTFilter),
        StoredWhenOwnEh<TColumnEh>(u"ToolTips", &TColumnEh::ToolTips, &TColumnEh::SetToolTips, cvToolTips,
                                   &TColumnEh::DefaultToolTips),
        PublishedPropertyOf<TColumnEh>(u"OnAdvDrawDataCell", &TColumnEh::OnAdvDrawDataCell,
                                       &TColumnEh::SetOnAdvDrawDataCell),
        PublishedPropertyOf<TColumnEh>(u"OnCheckDrawRequiredState", &TColumnEh::OnCheckDrawRequiredState,
                                       &TColumnEh::SetOnCheckDrawRequiredState),
        PublishedPropertyOf<TColumnEh>(u"OnDataHintShow", &TColumnEh::OnDataHintShow, &TColumnEh::SetOnDataHintShow),
        PublishedPropertyOf<TColumnEh>(u"OnEditButtonClick", &TColumnEh::OnEditButtonClick,
                                       &TColumnEh::SetOnEditButtonClick),
        PublishedPropertyOf<TColumnEh>(u"OnEditButtonDown", &TColumnEh::OnEditButtonDown,
                                       &TColumnEh::SetOnEditButtonDown),
        PublishedPropertyOf<TColumnEh>(u"OnGetCellParams", &TColumnEh::OnGetCellParams, &TColumnEh::SetOnGetCellParams),
        PublishedPropertyOf<TColumnEh>(u"OnHintShowPause", &TColumnEh::OnHintShowPause,
                                       &TColumnEh::SetOnHintShowPause),
        PublishedPropertyOf<TColumnEh>(u"OnNotInList", &TColumnEh::OnNotInList, &TColumnEh::SetOnNotInList),
        PublishedPropertyOf<TColumnEh>(u"OnUpdateData", &TColumnEh::OnUpdateData, &TColumnEh::SetOnUpdateData),
        PublishedPropertyOf<TColumnEh>(u"Footer", &TColumnEh::Footer, &TColumnEh::SetFooter),
        [] {
            auto p = PublishedPropertyOf<TColumnEh>(u"Footers", &TColumnEh::Footers, &TColumnEh::SetFooters);
            // An empty footers collection leaves no trace in the stream.
            p.StoredFunc = [](TObject* Obj) { return static_cast<TColumnEh*>(Obj)->Footers()->Count() > 0; };
            return p;
        }(),
    });

const bool columnFooterEhPublished = PublishProperties(
    TColumnFooterEh::StaticClass(),
    {
        PublishedPropertyOf<TColumnFooterEh>(u"DisplayFormat", &TColumnFooterEh::DisplayFormat,
                                             &TColumnFooterEh::SetDisplayFormat),
        PublishedPropertyOf<TColumnFooterEh>(u"EndEllipsis", &TColumnFooterEh::EndEllipsis,
                                             &TColumnFooterEh::SetEndEllipsis)
            .Default(false),
        PublishedPropertyOf<TColumnFooterEh>(u"FieldName", &TColumnFooterEh::FieldName, &TColumnFooterEh::SetFieldName),
        PublishedPropertyOf<TColumnFooterEh>(u"Value", &TColumnFooterEh::Value, &TColumnFooterEh::SetValue),
        PublishedPropertyOf<TColumnFooterEh>(u"ValueType", &TColumnFooterEh::ValueType, &TColumnFooterEh::SetValueType)
            .Default(fvtNon),
        PublishedPropertyOf<TColumnFooterEh>(u"WordWrap", &TColumnFooterEh::WordWrap, &TColumnFooterEh::SetWordWrap)
            .Default(false),
    });

const bool columnDropDownBoxEhPublished = PublishProperties(
    TColumnDropDownBoxEh::StaticClass(),
    {
        PublishedPropertyOf<TColumnDropDownBoxEh>(u"AutoFitColWidths", &TColumnDropDownBoxEh::AutoFitColWidths,
                                                  &TColumnDropDownBoxEh::SetAutoFitColWidths)
            .Default(true),
        PublishedPropertyOf<TColumnDropDownBoxEh>(u"ListSource", &TColumnDropDownBoxEh::ListSource,
                                                  &TColumnDropDownBoxEh::SetListSource),
        PublishedPropertyOf<TColumnDropDownBoxEh>(u"UseMultiTitle", &TColumnDropDownBoxEh::UseMultiTitle,
                                                  &TColumnDropDownBoxEh::SetUseMultiTitle)
            .Default(false),
    });

// Most title settings fall back to a default that is computed on demand, so they use the
// flag-based tests; those with a fixed default, such as SortIndex, use a plain constant.
const bool columnTitleEhPublished = PublishProperties(
    TColumnTitleEh::StaticClass(),
    {
        StoredWhenOwnEh<TColumnTitleEh>(u"Alignment", &TColumnTitleEh::Alignment, &TColumnTitleEh::SetAlignment,
                                        cvTitleAlignment, &TColumnTitleEh::DefaultAlignment),
        StoredWhenOwnEh<TColumnTitleEh>(u"Caption", &TColumnTitleEh::Caption, &TColumnTitleEh::SetCaption,
                                        cvTitleCaption, &TColumnTitleEh::DefaultCaption),
        StoredWhenOwnEh<TColumnTitleEh>(u"Color", &TColumnTitleEh::Color, &TColumnTitleEh::SetColor,
                                        cvTitleColor, &TColumnTitleEh::DefaultColor),
        StoredWhenOwnEh<TColumnTitleEh>(u"EndEllipsis", &TColumnTitleEh::EndEllipsis, &TColumnTitleEh::SetEndEllipsis,
                                        cvTitleEndEllipsis, &TColumnTitleEh::DefaultEndEllipsis),
        StoredWhenFlaggedEh<TColumnTitleEh>(u"Font", &TColumnTitleEh::Font, &TColumnTitleEh::SetFont, cvTitleFont),
        PublishedPropertyOf<TColumnTitleEh>(u"Hint", &TColumnTitleEh::Hint, &TColumnTitleEh::SetHint),
        PublishedPropertyOf<TColumnTitleEh>(u"ImageIndex", &TColumnTitleEh::ImageIndex, &TColumnTitleEh::SetImageIndex)
            .Default(-1),
        StoredWhenOwnEh<TColumnTitleEh>(u"Orientation", &TColumnTitleEh::Orientation, &TColumnTitleEh::SetOrientation,
                                        cvTitleOrientation, &TColumnTitleEh::DefaultOrientation),
        PublishedPropertyOf<TColumnTitleEh>(u"SortIndex", &TColumnTitleEh::SortIndex, &TColumnTitleEh::SetSortIndex)
            .Default(0),
        PublishedPropertyOf<TColumnTitleEh>(u"SortMarker", &TColumnTitleEh::SortMarker, &TColumnTitleEh::SetSortMarker)
            .Default(smNoneEh),
        StoredWhenOwnEh<TColumnTitleEh>(u"TitleButton", &TColumnTitleEh::TitleButton, &TColumnTitleEh::SetTitleButton,
                                        cvTitleButton, &TColumnTitleEh::DefaultTitleButton),
        StoredWhenOwnEh<TColumnTitleEh>(u"ToolTips", &TColumnTitleEh::ToolTips, &TColumnTitleEh::SetToolTips,
                                        cvTitleToolTips, &TColumnTitleEh::DefaultToolTips),
    });

// The filter row's binding of a column: the field it filters and the list it offers.
const bool stColumnFilterEhPublished = PublishProperties(
    TSTColumnFilterEh::StaticClass(),
    {
        PublishedProperty(u"DataField", &TSTColumnFilterEh::DataField, &TSTColumnFilterEh::SetDataField),
        PublishedProperty(u"KeyField", &TSTColumnFilterEh::KeyField, &TSTColumnFilterEh::SetKeyField),
        PublishedProperty(u"ListField", &TSTColumnFilterEh::ListField, &TSTColumnFilterEh::SetListField),
        PublishedProperty(u"ListSource", &TSTColumnFilterEh::ListSource, &TSTColumnFilterEh::SetListSource),
        PublishedProperty(u"Visible", &TSTColumnFilterEh::Visible, &TSTColumnFilterEh::SetVisible).Default(true),
    });

// The streaming code writes and reads components, while a column collection is not one. This
// wrapper publishes the collection as its single property here, which lets SaveToStream and
// LoadFromStream pass it as a root component.
const bool columnsWrapperPublished = PublishProperties(
    TColumnsWrapper::StaticClass(),
    {PublishedPropertyOf<TColumnsWrapper>(u"Columns", &TColumnsWrapper::Columns, &TColumnsWrapper::SetColumns)});

// The comma expression lets a call made for its effect serve as an initializer, so the class is
// registered during static initialization.
const bool columnsWrapperRegistered = (RegisterClass(TColumnsWrapper::StaticClass()), true);

}  // namespace

// --- TColumnEh ------------------------------------------------------------------------------

TColumnEh::TColumnEh(TCollection* Collection) : TCollectionItem(Collection) {
    // The grid is laid out again once the column is made; inside an update of the columns
    // that is left to the update's end, once for every column added, not once per column.
    TCustomDBGridEh* grid = Collection && Collection->UpdateCount() > 0 ? nullptr : Grid();
    if (grid) grid->BeginLayout();
    // Should making the column fail, the level goes without a layout and the failure passes on.
    TScopeGuard release([grid] {
        // Reached only when building one of the parts below throws. The inner catch is needed
        // because this runs during unwinding, where a second exception leaving the guard would end
        // the program.
        if (!grid) return;
        try {
            grid->EndLayoutQuiet();
        } catch (...) {
        }
    });
    FFont = std::make_unique<TFont>();
    // The default font is copied before the change handler is attached. The other way round, this
    // copy would run FontChanged and mark the font as the column's own.
    FFont->Assign(DefaultFont());
    FFont->SetOnChange([this](TObject* Sender) { FontChanged(Sender); });
    // From here on FontChanged has a title to pass font changes to; it tests for null because its
    // handler is attached one line earlier.
    FTitle = std::make_unique<TColumnTitleEh>(this);
    // With no field name set yet, this is the grid's DefaultColWidth, or 64 without a grid.
    // SetFieldName takes the value again once a field can be found.
    FInitWidth = Width();
    FImageChangeLink.SetOnChange([this](TObject*) { InvalidateGrid(); });
    FEditButtons = std::make_unique<TEditButtonsEh>(this, TVisibleEditButtonEh::StaticClass());
    FEditButtons->SetOnChanged([this](TObject*) { Changed(false); });
    FDropDownSpecRow = std::make_unique<TSpecRowEh>(this);
    FDropDownSpecRow->SetOnChanged([this](TObject*) { DropDownSpecRowChanged(); });
    FMRUList = std::make_unique<TMRUListEh>(this);
    FDropDownBox = std::make_unique<TColumnDropDownBoxEh>(this);
    FSTFilter = std::make_unique<TSTColumnFilterEh>(this);
    FFooter = TColumnFooterEh::CreateApart(this);
    FFooters = std::make_unique<TColumnFootersEh>(this, TColumnFooterEh::StaticClass());
    // Hands the open layout level from the guard to the explicit call below. Leaving both active
    // would close the same level twice.
    release.Dismiss();
    if (!grid) return;
    // Outside any destructor: a layout that raises reaches the caller, and the column it
    // listed goes from the grid's lists before the error leaves.
    try {
        grid->EndLayoutAfterAdd(this);
    } catch (...) {
        // When a constructor throws, the destructor of that class does not run, so the clean-up of
        // the grid's lists in ~TColumnEh would be missed without this call.
        grid->ColumnNotMade(this);
        throw;
    }
}

TColumnEh::~TColumnEh() {
    // The member is cleared before the list is freed, so code that runs during Free finds null
    // instead of a half-destroyed object.
    if (FDataList) std::exchange(FDataList, nullptr)->Free();
    // The image list holds the address of FImageChangeLink, which is a member of this column and
    // would dangle once the column is gone.
    if (TCustomImageList* images = ImageList()) images->UnRegisterChanges(&FImageChangeLink);
    TCustomDBGridEh* grid = Grid();
    if (!grid) return;
    // The grid's lists refer to columns by pointer, so this one has to be taken out while the
    // pointer is still valid.
    grid->SortMarkedColumns()->Remove(this);
    grid->VisibleColumns()->Remove(this);
    grid->ForgetHeadTree();
    // A column freed by itself, not through the collection's Delete or Clear (which lay the
    // grid out once it is gone), leaves here; a layout that raises then cannot reach anyone
    // from a destructor and runs again from the grid's next message, which reports it.
    TCollection* collection = Collection();
    if (collection->UpdateCount() > 0) return;
    // Leaving the collection inside an update postpones the report until EndUpdate. By then the
    // column is out of the collection, so Update does not meet an object that is being destroyed.
    collection->BeginUpdate();
    SetCollection(nullptr);
    try {
        collection->EndUpdate();
    } catch (...) {
        // A destructor must not let an exception out, so a failed layout is put off instead of
        // being reported from here.
        grid->LayoutFromNextMessage();
    }
}

// Returns null for a column with no collection, in a collection of another type, or in one built
// without a grid, as LoadFromStream may do. Callers have to handle all three.
TCustomDBGridEh* TColumnEh::Grid() const {
    auto* columns = dynamic_cast<TDBGridColumnsEh*>(Collection());
    return columns ? columns->Grid() : nullptr;
}

bool TColumnEh::UseRightToLeftReading() const { return Grid() && Grid()->UseRightToLeftReading(); }
bool TColumnEh::UseRightToLeftAlignment() const { return Grid() && Grid()->UseRightToLeftAlignment(); }
bool TColumnEh::UseRightToLeftScrollBar() const { return Grid() && Grid()->UseRightToLeftScrollBar(); }

// Gives no dataset while the grid is loading, so SetFieldName then just keeps the name and
// ReadField looks the field up later.
TDataSet* TColumnEh::BindingDataSet() const {
    TCustomDBGridEh* grid = Grid();
    if (!grid || grid->ComponentState().Contains(csLoading)) return nullptr;
    return grid->DataLink()->DataSet();
}

// Changes the flag alone: the stored value stays as it is and no change is reported, so the caller
// is responsible for both.
void TColumnEh::SetAssignedValue(TColumnEhValue Value, bool On) {
    if (On)
        FAssignedValues.Include(Value);
    else
        FAssignedValues.Exclude(Value);
}

String TColumnEh::GetDisplayName() { return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName; }

// --- field binding ---

void TColumnEh::SetFieldName(const String& Value) {
    // A name with no matching field is accepted. The field stays null, and the name is kept for a
    // later lookup unless the column is a default one.
    TField* found = nullptr;
    if (TDataSet* dataSet = BindingDataSet(); dataSet && !Value.empty()) found = dataSet->FindField(Value);
    // The name is set before WriteField, which may replace it with the field's own name, or clear
    // it when a default column loses its field. Setting it afterwards would undo both.
    FFieldName = Value;
    WriteField(found);
    // The default width depends on the field, so the width used as the base for auto-fitting is
    // taken again after the binding.
    FInitWidth = Width();
    EnsureFooterSumValues();
    Changed(false);
}

void TColumnEh::WriteField(TField* Value) {
    if (FField == Value) return;
    FField = Value;
    // Asks the field to tell the grid when it is destroyed, since FField is a plain pointer.
    if (TCustomDBGridEh* grid = Grid(); grid && Value) Value->FreeNotification(grid);
    if (Value) FFieldName = Value->FieldName();
    // A default column has no identity apart from its field. Changing the field therefore drops
    // the old settings, and losing it drops the name as well, so that ReadField does not bind the
    // column again.
    if (IsDefaultColumn()) {
        if (!Value) FFieldName.clear();
        RestoreDefaults();
        FInitWidth = Width();
    }
    Changed(false);
}

// A column resolves its field lazily: the reference is dropped whenever the
// dataset opens or closes, and the next read finds the new field object by name.
TField* TColumnEh::ReadField() {
    if (!FField && !FFieldName.empty()) {
        TCustomDBGridEh* grid = Grid();
        TDataSet* dataSet = grid ? grid->DataLink()->DataSet() : nullptr;
        // A closed dataset is searched only if its fields are not default ones, because default
        // field objects exist only while the dataset is open.
        if (dataSet && (dataSet->Active() || !dataSet->DefaultFields())) {
            if (TField* found = dataSet->FindField(FFieldName)) {
                // The members are written directly instead of through WriteField. This is a read,
                // and it must not reset a default column or report a change in the middle of
                // painting or measuring.
                FField = found;
                FFieldName = found->FieldName();
                found->FreeNotification(grid);
            }
        }
    }
    return FField;
}

void TColumnEh::SetIndex(Integer Value) {
    TCustomDBGridEh* grid = Grid();
    // A default column takes its place from its field, so the field is moved too and a later
    // rebuild keeps the order. The target's own Index is used because a column position need not
    // equal a position in the dataset. If no field is mapped at that position, just the column
    // moves.
    if (grid && IsDefaultColumn() && grid->DataLink()->Active() && Field()) {
        if (TField* target = grid->DataLink()->MappedField(Value)) Field()->SetIndex(target->Index());
    }
    TCollectionItem::SetIndex(Value);
}

// --- defaults and own values ---

TAlignment TColumnEh::DefaultAlignment() {
    TField* field = Field();
    return field ? field->Alignment() : taLeftJustify;
}

TAlignment TColumnEh::Alignment() { return FAssignedValues.Contains(cvAlignment) ? FAlignment : DefaultAlignment(); }

// A default column of an open grid was built from its field: settings that the
// field carries go to the field, where the next build reads them.
bool TColumnEh::WritesThroughToField() {
    TCustomDBGridEh* grid = Grid();
    // Field() comes last because it may trigger a lookup in the dataset, which is pointless if the
    // earlier tests fail.
    return IsDefaultColumn() && grid && grid->DataLink()->Active() && Field();
}

void TColumnEh::WriteAlignment(TAlignment Value) {
    // No flag is set on this path. Reading the alignment back goes through DefaultAlignment, which
    // returns what the field now holds.
    if (WritesThroughToField()) return Field()->SetAlignment(Value);
    SetOwnValue(FAlignment, Value, cvAlignment);
}

TColor TColumnEh::DefaultColor() const {
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->Color() : clWindow;
}

TColor TColumnEh::Color() const { return FAssignedValues.Contains(cvColor) ? FColor : DefaultColor(); }

void TColumnEh::SetColor(TColor Value) { SetOwnValue(FColor, Value, cvColor); }

// Without a grid the column's own font is its default. RefreshDefaultFont and Font compare the
// result with FFont to recognise this case and avoid assigning the font to itself.
TFont* TColumnEh::DefaultFont() const {
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->Font() : FFont.get();
}

TFont* TColumnEh::Font() {
    // While the font is not the column's own, each read copies the grid's font first, so callers
    // that measure text work with the current one.
    if (!FAssignedValues.Contains(cvFont) && DefaultFont() != FFont.get()) RefreshDefaultFont();
    return FFont.get();
}

// The flag is not set here: Assign raises the font's change event, and FontChanged then includes
// cvFont and reports the change. Editing the object returned by Font() takes the same route.
void TColumnEh::SetFont(TFont* Value) { FFont->Assign(Value); }

void TColumnEh::RefreshDefaultFont() {
    if (FAssignedValues.Contains(cvFont) || DefaultFont() == FFont.get()) return;
    // Copying the grid's font raises the same change event as an edit. The silent mark keeps
    // FontChanged from treating the copy as the column's own font, and the guard removes the mark
    // even if Assign throws.
    FFontSilent = true;
    TScopeGuard loud([this] { FFontSilent = false; });
    FFont->Assign(DefaultFont());
}

void TColumnEh::FontChanged(TObject*) {
    // The title is refreshed before the silent test, so it hears of fonts copied from the grid as
    // well as of edits.
    if (FTitle) FTitle->RefreshDefaultFont();
    if (FFontSilent) return;
    FAssignedValues.Include(cvFont);
    Changed(false);
}

// Either side is enough: a read-only grid makes a column read-only by default even when its field
// can be edited.
bool TColumnEh::DefaultReadOnly() {
    TCustomDBGridEh* grid = Grid();
    TField* field = Field();
    return (grid && grid->ReadOnly()) || (field && field->ReadOnly());
}

bool TColumnEh::ReadOnly() { return FAssignedValues.Contains(cvReadOnly) ? FReadonly : DefaultReadOnly(); }

void TColumnEh::WriteReadOnly(bool Value) {
    // The setting goes to the field, which DefaultReadOnly consults. A read-only grid still makes
    // the column read-only after false is written here.
    if (WritesThroughToField()) return Field()->SetReadOnly(Value);
    SetOwnValue(FReadonly, Value, cvReadOnly);
}

void TColumnEh::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    // Passing true reports the whole collection rather than this item, because showing or hiding a
    // column shifts the others and may require a new selected column.
    Changed(true);
}

void TColumnEh::SetButtonStyle(TColumnButtonStyleEh Value) {
    if (FButtonStyle == Value) return;
    FButtonStyle = Value;
    Changed(false);
}

void TColumnEh::SetPopupMenu(TPopupMenu* Value) {
    FPopupMenu = Value;
    // The grid is registered for notice of the menu's destruction, since the column is no
    // component and cannot receive it.
    if (Value && Grid()) Value->FreeNotification(Grid());
}

// Returns a reference, so the fallback for a column without a grid is a static object that
// outlives the call.
const TColumnDefValuesEh& TColumnEh::Def() const {
    static const TColumnDefValuesEh builtIn;
    TCustomDBGridEh* grid = Grid();
    return grid ? *grid->ColumnDefValues() : builtIn;
}

bool TColumnEh::DefaultWordWrap() {
    TField* field = Field();
    // Wrapping is on by default only for the string and memo types listed below; a column without
    // a grid or field does not wrap.
    if (!Grid() || !field) return false;
    switch (field->DataType()) {
        case ftString: case ftMemo: case ftFmtMemo: case ftWideString: case ftWideMemo: return true;
        default: return false;
    }
}

void TColumnEh::WriteWordWrap(bool Value) {
    TCustomDBGridEh* grid = Grid();
    // While loading, the field may not be available yet, so the default cannot be trusted for
    // comparison. A streamed false would equal the provisional default false and be dropped; after
    // a string field was bound, the column would wrap. Hence a loading value is kept and flagged
    // whatever it is.
    const bool loading = grid && grid->ComponentState().Contains(csLoading);
    if (FAssignedValues.Contains(cvWordWrap) || Value != DefaultWordWrap() || loading) {
        FWordWrap = Value;
        FAssignedValues.Include(cvWordWrap);
    }
    Changed(false);
}

void TColumnEh::InvalidateGrid() {
    if (TCustomDBGridEh* grid = Grid()) grid->Invalidate();
}

// A null source removes the list altogether, whereas an empty source leaves an empty list. The
// lines are copied into the column's own list, so the caller keeps ownership of Value.
void TColumnEh::AssignLinesEh(std::unique_ptr<TStringList>& List, TStrings* Value) {
    if (!Value) return List.reset();
    if (!List) List = std::make_unique<TStringList>();
    List->Assign(Value);
}

TStrings* TColumnEh::PickList() {
    // Created on demand, so the getter does not return null and callers may add lines directly.
    // Assign reads the FPickList member instead, to see whether a list exists at all.
    if (!FPickList) FPickList = std::make_unique<TStringList>();
    return FPickList.get();
}

void TColumnEh::SetPickList(TStrings* Value) { AssignLinesEh(FPickList, Value); }

TStrings* TColumnEh::KeyList() {
    if (!FKeyList) FKeyList = std::make_unique<TStringList>();
    return FKeyList.get();
}

void TColumnEh::SetKeyList(TStrings* Value) {
    AssignLinesEh(FKeyList, Value);
    InvalidateGrid();
}

void TColumnEh::SetNotInKeyListIndex(Integer Value) {
    if (FNotInKeyListIndex == Value) return;
    FNotInKeyListIndex = Value;
    InvalidateGrid();
}

void TColumnEh::SetImageList(TCustomImageList* Value) {
    // The old list is detached first, so the link hears from one list at a time. No separate
    // member is written here: the link's registration carries the connection, and a null Value
    // simply leaves it detached.
    if (TCustomImageList* old = ImageList()) old->UnRegisterChanges(&FImageChangeLink);
    if (Value) {
        Value->RegisterChanges(&FImageChangeLink);
        if (TCustomDBGridEh* grid = Grid()) Value->FreeNotification(grid);
    }
    InvalidateGrid();
}

TImeMode TColumnEh::DefaultImeMode() const {
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->ImeMode() : FImeMode;
}

TImeName TColumnEh::DefaultImeName() const {
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->ImeName() : FImeName;
}

void TColumnEh::WriteImeMode(TImeMode Value) {
    // A value equal to the grid's is not stored while the flag is off, so the column goes on
    // following the grid. Once flagged, each new value is stored, even one that matches the grid
    // again.
    if (FAssignedValues.Contains(cvImeMode) || Value != DefaultImeMode()) {
        FImeMode = Value;
        FAssignedValues.Include(cvImeMode);
    }
    Changed(false);
}

void TColumnEh::WriteImeName(const TImeName& Value) {
    if (FAssignedValues.Contains(cvImeName) || Value != DefaultImeName()) {
        FImeName = Value;
        FAssignedValues.Include(cvImeName);
    }
    Changed(false);
}

TBiDiMode TColumnEh::BiDiMode() const {
    if (FAssignedValues.Contains(cvBiDiMode)) return FBiDiMode;
    TCustomDBGridEh* grid = Grid();
    return grid ? grid->BiDiMode() : FBiDiMode;
}

// Boolean fields show check boxes by default, and a column without a field does not.
bool TColumnEh::DefaultCheckboxes() {
    TField* field = Field();
    return field && field->DataType() == ftBoolean;
}

void TColumnEh::SetCheckboxes(bool Value) { SetOwnValue(FCheckboxes, Value, cvCheckboxes); }

String TColumnEh::DefaultLookupDisplayFields() {
    TField* field = Field();
    return field ? field->LookupResultField() : String();
}

// Stored only when it says something the field does not; the cell changes either way.
void TColumnEh::SetLookupDisplayFields(const String& Value) {
    if (FAssignedValues.Contains(cvLookupDisplayFields) || Value != DefaultLookupDisplayFields()) {
        FLookupDisplayFields = Value;
        FAssignedValues.Include(cvLookupDisplayFields);
    }
    // A list that already exists is given the effective fields from the getter rather than Value,
    // so it agrees with the column whether or not the value was stored.
    if (FDataList) FDataList->SetListField(LookupDisplayFields());
    Changed(false);
}

// --- widths ---

Integer TColumnEh::DefaultWidth() {
    TCustomDBGridEh* grid = Grid();
    if (!grid) return 64;
    TField* field = Field();
    if (!field) return grid->DefaultColWidth();
    const TColumnFontMetricsEh m = MeasureColumnFont(Font());
    // The overhang is taken off each character and added back once, and 4 pixels are added at the
    // end. With a zero 7 pixels wide, no overhang and a display width of 10, the result is 7 * 10
    // + 0 + 4 = 74.
    return (m.ZeroWidth - m.Overhang) * field->DisplayWidth() + m.Overhang + 4;
}

Integer TColumnEh::Width() { return FAssignedValues.Contains(cvWidth) ? FWidth : DefaultWidth(); }

void TColumnEh::WriteWidth(Integer Value) {
    TCustomDBGridEh* grid = Grid();
    if (IsDefaultColumn() && grid) {
        // For a default column the new width is also turned into the field's display width. Taking
        // the numbers from DefaultWidth with an average character width of 6, a width of 74 gives
        // (74 + 3 - 0 - 3) / 7 = 10, the count it came from. The formulas in both methods have to
        // change together.
        if (grid->HandleAllocated() && Field() && grid->UpdateFields()) {
            const TColumnFontMetricsEh m = MeasureColumnFont(Font());
            // A failed measurement leaves ZeroWidth at 0, which would be a division by zero below.
            if (m.ZeroWidth > 0)
                Field()->SetDisplayWidth((Value + m.AveCharWidth / 2 - m.Overhang - 3) / m.ZeroWidth);
        }
        // During such a layout an unflagged default column must not gain a width of its own, or it
        // would stop following its field.
        if (grid->LayoutFromDataset() && !FAssignedValues.Contains(cvWidth)) return;
    }
    ApplyWidth(Value);
}

void TColumnEh::ApplyWidth(Integer Value) {
    // The value -1 is not stored as a width. With the flag already set, passing it just applies
    // the limits below to the current width again.
    if ((FAssignedValues.Contains(cvWidth) || Value != DefaultWidth()) && Value != -1) {
        FWidth = Value;
        FAssignedValues.Include(cvWidth);
    }
    if (FAssignedValues.Contains(cvWidth)) {
        // Limits of 0 or less are ignored, and an unflagged width is left to the default. The
        // minimum is applied last and so wins a conflict: a width of 100 with maximum 50 and
        // minimum 80 becomes 50, then 80.
        if (FMaxWidth > 0 && FWidth > FMaxWidth) FWidth = FMaxWidth;
        if (FMinWidth > 0 && FWidth < FMinWidth) FWidth = FMinWidth;
    }
    Changed(false);
}

// Applies the limits to a width the caller supplies, without storing anything or reporting a
// change. As in ApplyWidth, the minimum has the last word.
Integer TColumnEh::FitWidthToRange(Integer W) const {
    if (FMaxWidth > 0 && W >= FMaxWidth) W = FMaxWidth;
    if (FMinWidth > 0 && W < FMinWidth) W = FMinWidth;
    return W;
}

void TColumnEh::SetMaxWidth(Integer Value) {
    // The limit is stored before the width is changed, because ApplyWidth reads it. Lowering the
    // maximum to 100 shrinks a 150 pixel column to 100; raising it later does not widen the column
    // again.
    FMaxWidth = Value;
    if (Value > 0 && Width() > Value) SetWidth(Value);
}

void TColumnEh::SetMinWidth(Integer Value) {
    // The mirror of SetMaxWidth: a column narrower than the new minimum grows to it, and 0 merely
    // removes the limit.
    FMinWidth = Value;
    if (Value > 0 && Width() < Value) SetWidth(Value);
}

void TColumnEh::WriteAutoFitColWidth(bool Value) {
    if (FAutoFitColWidth == Value) return;
    FAutoFitColWidth = Value;
    TCustomDBGridEh* grid = Grid();
    // In a running grid that fits its columns, the current width may come from the fitting, so the
    // column returns to its initial width when it joins or leaves. While loading or designing, the
    // width is left alone.
    if (grid && grid->AutoFitColWidths() && !grid->ComponentState().Contains(csLoading) &&
        !grid->ComponentState().Contains(csDesigning))
        SetWidth(FInitWidth);
    Changed(false);
}

// --- copying ---

void TColumnEh::OptimizeWidth() {
    TCustomDBGridEh* grid = Grid();
    if (!grid) return;
    // The grid's routine works on a list of columns, so this one is passed as a list of one.
    TColumnsEhList one;
    one.Add(this);
    grid->OptimizeColsWidth(&one);
}

void TColumnEh::RestoreDefaults() {
    // Read before the flags are cleared, because it decides below whether the whole collection or
    // just this column is reported.
    const bool fontWasOwn = FAssignedValues.Contains(cvFont);
    if (FTitle) FTitle->RestoreDefaults();
    // This clears the title's flags as well, since they share the set. The stored values stay in
    // their members, but the getters ignore them while the flags are off.
    FAssignedValues = {};
    // Has to follow the clearing: with cvFont still set it would return at once and leave the old
    // font in place.
    RefreshDefaultFont();
    FPickList.reset();
    FButtonStyle = cbsAuto;
    Changed(fontWasOwn);
    FKeyList.reset();
}

void TColumnEh::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TColumnEh*>(Source);
    // A source that is not a column goes to the base class, which decides what to do with it.
    if (!src) return TCollectionItem::Assign(Source);
    // The many setters below each report a change; inside an update these are gathered into one
    // when the update ends.
    if (Collection()) Collection()->BeginUpdate();
    ThenClosing(
        [&] {
            // Starting from the defaults matters because flagged settings are copied only if the
            // source owns them. Without the reset, values this column held before would survive
            // the copy.
            RestoreDefaults();
            SetFieldName(src->FieldName());
            // Copying an unflagged value could turn the source's inherited grid or field setting
            // into an own setting here, and the column would then stop following its own grid.
            const TColumnEhValues flags = src->AssignedValues();
            if (flags.Contains(cvColor)) SetColor(src->Color());
            if (flags.Contains(cvWidth)) SetWidth(src->Width());
            if (flags.Contains(cvFont)) SetFont(src->Font());
            if (flags.Contains(cvImeMode)) SetImeMode(src->ImeMode());
            if (flags.Contains(cvImeName)) SetImeName(src->ImeName());
            if (flags.Contains(cvAlignment)) SetAlignment(src->Alignment());
            if (flags.Contains(cvReadOnly)) SetReadOnly(src->ReadOnly());
            SetTitle(src->Title());
            SetDropDownRows(src->DropDownRows());
            SetButtonStyle(src->ButtonStyle());
            // The member is passed rather than PickList(), so a source without a list passes null
            // and none is created on either side.
            SetPickList(src->FPickList.get());
            SetPopupMenu(src->PopupMenu());
            // Comes after SetFieldName, which overwrites FInitWidth with the current width, and
            // before SetAutoFitColWidth, which may apply FInitWidth as the new width.
            FInitWidth = src->InitWidth();
            SetAutoFitColWidth(src->AutoFitColWidth());
            SetEndEllipsis(src->EndEllipsis());
            SetDropDownWidth(src->DropDownWidth());
            if (flags.Contains(cvLookupDisplayFields)) SetLookupDisplayFields(src->LookupDisplayFields());
            SetAutoDropDown(src->AutoDropDown());
            SetAlwaysShowEditButton(src->AlwaysShowEditButton());
            SetWordWrap(src->WordWrap());
            SetKeyList(src->FKeyList.get());
            if (flags.Contains(cvCheckboxes)) SetCheckboxes(src->Checkboxes());
            // Without it a layout loaded from a stream or file would lose the setting.
            if (flags.Contains(cvTextEditing)) SetTextEditing(src->TextEditing());
            SetIncrement(src->Increment());
            SetToolTips(src->ToolTips());
            SetTag(src->Tag());
            SetVisible(src->Visible());
            SetImageList(src->ImageList());
            SetNotInKeyListIndex(src->NotInKeyListIndex());
            SetMinWidth(src->MinWidth());
            SetMaxWidth(src->MaxWidth());
            SetDblClickNextVal(src->DblClickNextVal());
            SetDropDownSizing(src->DropDownSizing());
            SetDropDownShowTitles(src->DropDownShowTitles());
            SetDisplayFormat(src->DisplayFormat());
            SetEditMask(src->EditMask());
            SetShowImageAndText(src->ShowImageAndText());
            SetHideDuplicates(src->HideDuplicates());
            FOnGetCellParams = src->OnGetCellParams();
            FOnUpdateData = src->OnUpdateData();
            FOnNotInList = src->OnNotInList();
            FOnEditButtonClick = src->OnEditButtonClick();
            FOnEditButtonDown = src->OnEditButtonDown();
            SetEditButtons(src->EditButtons());
            SetDropDownBox(src->DropDownBox());
            SetFooter(src->Footer());
            SetFooters(src->Footers());
            SetDropDownSpecRow(src->DropDownSpecRow());
            SetMRUList(src->MRUList());
            SetLayout(src->Layout());
        },
        [this] {
            // Closes the update opened above; the test matches the one made there, since a column
            // may be outside any collection.
            if (Collection()) Collection()->EndUpdate();
        });
}

// --- TDBGridColumnsEh -----------------------------------------------------------------------

TDBGridColumnsEh::TDBGridColumnsEh(TCustomDBGridEh* Grid, TClass ColumnClass) : TCollection(ColumnClass), FGrid(Grid) {}

TPersistent* TDBGridColumnsEh::GetOwner() { return FGrid; }

TColumnEh* TDBGridColumnsEh::AddDefaultColumn() {
    TColumnEh* column = Add();
    // Marks the column as one the grid made by itself, which is what separates default columns
    // from customized ones.
    column->FStored = false;
    return column;
}

TDBGridColumnsState TDBGridColumnsEh::State() const {
    // Checking the first column is enough as long as the collection holds one kind at a time, so
    // code that adds columns should not mix the two. An empty collection counts as default.
    return Count() == 0 || Items(0)->IsDefaultColumn() ? csDefault : csCustomized;
}

// Clearing is all it takes to return to the default state, because State reports an empty
// collection as csDefault.
void TDBGridColumnsEh::SetState(TDBGridColumnsState Value) {
    if (Value == State()) return;
    if (Value == csCustomized)
        RebuildColumns();
    else
        Clear();
}

void TDBGridColumnsEh::AddAllColumns(bool DeleteExisting) {
    TDataSet* dataSet = FGrid ? FGrid->DataLink()->DataSet() : nullptr;
    if (!dataSet) {
        // With no dataset there are no fields to add, but a request to delete the existing columns
        // is still honoured.
        if (DeleteExisting) Clear();
        return;
    }
    FGrid->BeginLayout();
    // The layout at the end may raise: it runs after the columns are made, not from a guard.
    ThenClosing(
        [&] {
            // The old columns go inside the layout lock, so the grid is not laid out while it is
            // briefly empty.
            if (DeleteExisting) Clear();
            // The fields are gathered before the first column is added, so the loop works on a
            // fixed list while columns are being bound.
            std::vector<TField*> fields;
            FGrid->GetDataSetFieldList(fields);
            for (TField* field : fields) Add()->SetFieldName(field->FieldName());
        },
        [this] { FGrid->EndLayout(); });
}

// Looks at the single Footer of each column; entries in the Footers collection are not considered.
bool TDBGridColumnsEh::ExistFooterValueType(TFooterValueType AFooterValueType) const {
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->Footer()->ValueType() == AFooterValueType) return true;
    return false;
}

void TDBGridColumnsEh::RestoreDefaults() {
    // Each column reports its own reset, and the update joins these reports into one.
    BeginUpdate();
    ThenClosing(
        [this] {
            for (Integer i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
        },
        [this] { EndUpdate(); });
}

void TDBGridColumnsEh::ActiveChanged() {
    // Field objects may not survive the dataset's opening or closing, so the pointers are dropped
    // here. FFieldName stays, and ReadField uses it to bind again. Writing the member directly
    // avoids WriteField, which would clear the names of default columns.
    for (Integer i = 0; i < Count(); ++i) Items(i)->FField = nullptr;
}

// The collection reports an item as soon as the item's base part joins it,
// before the column itself is built; such a report waits for the column's own.
// A column joins the collection at its end from its base's constructor and moves only
// once made, so only the last one can still be in its constructor.
bool TDBGridColumnsEh::AllColumnsBuilt() const {
    // During the base constructor the object's dynamic type is still TCollectionItem, so the cast
    // gives null until the column's own construction begins. The base version of Items is called
    // to get the item without presuming its type.
    return Count() == 0 || dynamic_cast<TColumnEh*>(TCollection::Items(Count() - 1)) != nullptr;
}

// A null Item means that the collection as a whole changed, while a set one names the single
// column that did. Nothing is done while the grid is loading or being destroyed, when its parts
// may be incomplete.
void TDBGridColumnsEh::Update(TCollectionItem* Item) {
    if (!FGrid || FGrid->ComponentState().Contains(csLoading) || FGrid->ComponentState().Contains(csDestroying))
        return;
    if (!AllColumnsBuilt()) return;
    if (auto* column = static_cast<TColumnEh*>(Item)) {
        const Integer raw = FGrid->DataToRawColumn(column->Index());
        // A column beyond the grid's present column count has no width there yet; -1 marks that
        // case for the branches below.
        const bool inGrid = raw < FGrid->ColCount();
        if (inGrid) FGrid->InvalidateCol(raw);
        const Integer gridWidth = inGrid ? FGrid->GetColWidths(raw) : -1;
        if (!FGrid->AutoFitColWidths() || FGrid->ComponentState().Contains(csDesigning)) {
            // If the shown width already matches, something other than the width has changed, and
            // a refresh of the column's field is normally enough. A new width, or a column that is
            // now hidden, goes to ApplyColumnWidth instead.
            if (!inGrid || (column->Visible() && gridWidth == column->Width())) {
                if (FGrid->UseMultiTitle() || !inGrid)
                    FGrid->AutoFitIfNeeded();
                else
                    FGrid->RefreshColumnField(column);
            } else {
                FGrid->ApplyColumnWidth(column);
            }
        } else if (gridWidth != -1) {
            const Integer oldInit = column->InitWidth();
            // Under auto-fit, a changed width is carried back to the initial width in proportion.
            // With an initial width of 100, 200 shown in the grid and 150 requested, the new
            // initial width is 100 * 150 / 200 = 75. A shown width of 0 cannot be a divisor, so
            // the old value is kept.
            const Integer newInit = gridWidth > 0 ? MulDiv(oldInit, column->Width(), gridWidth) : oldInit;
            column->SetInitWidth(std::max(0, newInit));
            if (column->Index() + 1 < Count()) {
                TColumnEh* next = Items(column->Index() + 1);
                // The next column takes up the difference, so the total that is fitted stays the
                // same. Continuing the example, a neighbour at 80 becomes 80 + 100 - 75 = 105, and
                // the pair still adds up to 180. The clamp at 0 can break this balance when the
                // neighbour is too small to give up enough.
                next->SetInitWidth(std::max(0, next->InitWidth() + oldInit - column->InitWidth()));
            }
            FGrid->AutoFitIfNeeded();
        }
    } else {
        // Columns may have been added, removed or moved, so the lists of selected and sorted
        // columns are brought up to date before the widths are fitted.
        if (FGrid->Selection()) FGrid->Selection()->Columns()->Refresh();
        FGrid->SetSortMarkedColumns();
        FGrid->AutoFitIfNeeded();
    }
    const Integer selected = FGrid->SelectedIndex();
    // The selection must not rest on a hidden column, so it moves to the first visible one. If no
    // column is visible, the index stays where it is.
    if (selected >= 0 && selected < Count() && !Items(selected)->Visible()) {
        for (Integer i = 0; i < Count(); ++i)
            if (Items(i)->Visible()) {
                FGrid->SetSelectedIndex(i);
                break;
            }
    }
    // Skipped under a layout lock, when column positions may still change.
    if (FGrid->LayoutLock() == 0) FGrid->InvalidateEditor();
}

// --- streams ---

void TDBGridColumnsEh::SaveToStream(TStream* S) {
    // The wrapper lives on the stack without an owner and merely borrows this collection for the
    // length of the write.
    TColumnsWrapper wrapper(nullptr);
    wrapper.FColumns = this;
    TWriter writer(S);
    writer.WriteRootComponent(&wrapper);
}

void TDBGridColumnsEh::LoadFromStream(TStream* S) {
    // Reading goes into a separate collection, so a damaged or truncated stream that raises an
    // error leaves the present columns untouched. It uses the grid's own factory when there is a
    // grid, or else the same item class.
    std::unique_ptr<TDBGridColumnsEh> fresh =
        FGrid ? FGrid->CreateColumns() : std::make_unique<TDBGridColumnsEh>(nullptr, ItemClass());
    // Declared after the temporary collection and thus destroyed before it, so the borrowed
    // pointer stays valid for the wrapper's whole life.
    TColumnsWrapper wrapper(nullptr);
    wrapper.FColumns = fresh.get();
    TReader reader(S);
    reader.ReadRootComponent(&wrapper);
    // The columns are copied through TColumnEh::Assign. A newly published property must be added
    // there as well, or it will be read from the stream and then lost at this step.
    Assign(fresh.get());
}

void TDBGridColumnsEh::SaveToFile(const String& Filename) {
    // Creating the file discards the contents of an existing one before the write starts, so a
    // failed save does not leave the earlier layout behind.
    TFileStream file(Filename, fmCreate);
    SaveToStream(&file);
}

void TDBGridColumnsEh::LoadFromFile(const String& Filename) {
    // Opened for reading alone; a file that cannot be opened raises an error here, before any
    // column is touched.
    TFileStream file(Filename, fmOpenRead);
    LoadFromStream(&file);
}
