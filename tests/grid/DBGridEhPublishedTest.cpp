// What the data grid and its columns keep in a form stream. The tables below are written from
// the grid's and the columns' published lists: every name they give and no other is
// published, a fresh grid reads each listed default, and every setting (values other than the
// defaults) comes back from a stream read into a form that has no grid of its own, so the grid
// is made through the class registry.

#include "grid/DBGridEh.h"

#include "platform/db/DB.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBar.h"
#include "tests/support/PublishedTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A form with what the grid's settings refer to; the grid itself is added by the test.
class TGridForm : public TForm {
    QV_CLASS(TGridForm, TForm)
    explicit TGridForm(TComponent* AOwner) : TForm(AOwner) {
        // The names given here are the values the tables use for references: Source for
        // DataSource, Images for TitleImages, Menu for PopupMenu and ExtBar for
        // HorzScrollBar.ExtScrollBar. The form that is read into runs this same constructor, so it
        // already has components under these names. Rename one only together with its table rows.
        SetName(u"GridForm");
        (new TDataSource(this))->SetName(u"Source");
        (new TImageList(this))->SetName(u"Images");
        (new TPopupMenu(this))->SetName(u"Menu");
        // The bar is a visual control, so it gets a parent as well as an owner. Being parented
        // before any grid, it makes the grid the form's second child, and the TabOrder of 1 in the
        // grid's table falls within the positions 0 and 1.
        auto* bar = new TScrollBar(this);
        bar->SetName(u"ExtBar");
        bar->SetParent(this);
    }
    // The form owns the grid, so a test must not delete the pointer it gets. The name is fixed, so
    // call this once for each form: a second grid would ask for a name its owner already holds.
    TDBGridEh* AddGrid() {
        auto* grid = new TDBGridEh(this);
        grid->SetName(u"Grid");
        // Ownership alone does not place the grid on the form. The parent is what ParentColor
        // follows in the colour test below.
        grid->SetParent(this);
        return grid;
    }
    // Looks the grid up by name at each call instead of keeping a pointer from AddGrid, so it also
    // finds a grid that the stream reader made. Gives null when the form has no component of that
    // name or when that component is not a TDBGridEh.
    TDBGridEh* Grid() const { return dynamic_cast<TDBGridEh*>(FindComponent(u"Grid")); }
    TQvAnyHandler AnyHandler;
};

// Stringizing and joining of adjacent literals build the method name: OnEnter gives u"Grid"
// "OnEnter", which is u"GridOnEnter", the text the grid's table holds as the value of OnEnter. The
// prefix and the table values have to change together.
#define GRID_HANDLER(Event) QV_ANY_HANDLER_FOR(TGridForm, TDBGridEh, Event, u"Grid" #Event)
// A prefix of its own keeps the column's handlers apart from the grid's where both have the same
// event: OnDataHintShow becomes ColumnOnDataHintShow here and GridOnDataHintShow above.
#define COLUMN_HANDLER(Event) QV_ANY_HANDLER_FOR(TGridForm, TColumnEh, Event, u"Column" #Event)

// Initialising this constant is what makes the PublishMethods call, so the handler names are
// registered before a test here needs to turn one into a method or back. An event row added to
// either table needs its entry in this list too.
const bool gridFormMethods = PublishMethods(
    TGridForm::StaticClass(),
    {
        GRID_HANDLER(OnAdvDrawDataCell), GRID_HANDLER(OnApplyFilter), GRID_HANDLER(OnBuildIndicatorTitleMenu),
        GRID_HANDLER(OnCellClick), GRID_HANDLER(OnCellMouseClick), GRID_HANDLER(OnCheckButton),
        GRID_HANDLER(OnColEnter), GRID_HANDLER(OnColExit), GRID_HANDLER(OnColumnMoved),
        GRID_HANDLER(OnColWidthsChanged), GRID_HANDLER(OnContextPopup), GRID_HANDLER(OnDataHintShow),
        GRID_HANDLER(OnDblClick), GRID_HANDLER(OnDragDrop), GRID_HANDLER(OnDragOver), GRID_HANDLER(OnEndDock),
        GRID_HANDLER(OnEndDrag), GRID_HANDLER(OnStartDock), GRID_HANDLER(OnStartDrag), GRID_HANDLER(OnDrawColumnCell), GRID_HANDLER(OnDrawDataCell),
        GRID_HANDLER(OnDrawFooterCell), GRID_HANDLER(OnEditButtonClick), GRID_HANDLER(OnEnter),
        GRID_HANDLER(OnExit), GRID_HANDLER(OnGetBtnParams), GRID_HANDLER(OnGetCellParams),
        GRID_HANDLER(OnGetFooterParams), GRID_HANDLER(OnGetRowHeight), GRID_HANDLER(OnHintShowPause),
        GRID_HANDLER(OnIndicatorTitleMouseDown), GRID_HANDLER(OnKeyDown), GRID_HANDLER(OnKeyPress),
        GRID_HANDLER(OnKeyUp), GRID_HANDLER(OnMouseDown), GRID_HANDLER(OnMouseMove), GRID_HANDLER(OnMouseUp),
        GRID_HANDLER(OnMoveRecords), GRID_HANDLER(OnSelectionChanged), GRID_HANDLER(OnSortMarkingChanged),
        GRID_HANDLER(OnSumListAfterRecalcAll), GRID_HANDLER(OnSumListRecalcAll), GRID_HANDLER(OnTitleBtnClick),
        GRID_HANDLER(OnTitleClick),
        COLUMN_HANDLER(OnAdvDrawDataCell), COLUMN_HANDLER(OnCheckDrawRequiredState),
        COLUMN_HANDLER(OnDataHintShow), COLUMN_HANDLER(OnEditButtonClick), COLUMN_HANDLER(OnEditButtonDown),
        COLUMN_HANDLER(OnGetCellParams), COLUMN_HANDLER(OnHintShowPause), COLUMN_HANDLER(OnNotInList),
        COLUMN_HANDLER(OnUpdateData), COLUMN_HANDLER(OnDropDownBoxCheckButton),
        COLUMN_HANDLER(OnDropDownBoxDrawColumnCell), COLUMN_HANDLER(OnDropDownBoxGetCellParams),
        COLUMN_HANDLER(OnDropDownBoxSortMarkingChanged), COLUMN_HANDLER(OnDropDownBoxTitleBtnClick),
    });

// The grid's published properties with their stream defaults and a value other than each.
// Colours: the list gives clWindow for Color and FooterColor, clBtnFace for FixedColor, and
// the row colours read as Color until set.
const std::vector<TPublishedCase> gridCases = {
    {"AllowedOperations", "[alopInsertEh,alopUpdateEh,alopDeleteEh,alopAppendEh]", "[alopUpdateEh]"},
    {"AllowedSelections", "[gstRecordBookmarks,gstRectangle,gstColumns,gstAll]", "[gstRectangle,gstAll]"},
    {"AutoFitColWidths", "False", "True"},
    {"BorderStyle", "bsSingle", "bsNone"},
    {"Color", QvInt(clWindow), QvInt(clCream)},
    {"ColumnDefValues.AlwaysShowEditButton", "False", "True"},
    {"ColumnDefValues.Title.TitleButton", "False", "True"},
    {"ContraColCount", "0", "1"},
    {"Ctl3D", "True", "False"},
    {"DataSource", "", "Source"},
    {"DefaultDrawing", "True", "False"},
    {"DrawGraphicData", "False", "True"},
    {"DrawMemoText", "False", "True"},
    {"EditActions", "[]", "[geaCopyEh,geaSelectAllEh]"},
    {"EvenRowColor", QvInt(clWindow), QvInt(clMoneyGreen)},
    {"OddRowColor", QvInt(clWindow), QvInt(clSkyBlue)},
    {"FixedColor", QvInt(clBtnFace), QvInt(clSilver)},
    {"Flat", "False", "True"},
    {"Font.Height", std::nullopt, "-17"},
    {"FooterColor", QvInt(clWindow), QvInt(clYellow)},
    {"FooterFont.Height", std::nullopt, "-19"},
    {"FooterRowCount", "0", "2"},
    {"FrozenCols", "0", "1"},
    {"HorzScrollBar.ExtScrollBar", "", "ExtBar"},
    {"HorzScrollBar.Tracking", "False", "True"},
    {"HorzScrollBar.Visible", "True", "False"},
    {"IndicatorTitle.DropdownMenu", "", "Menu"},
    {"IndicatorTitle.ShowDropDownSign", "False", "True"},
    {"IndicatorTitle.TitleButton", "False", "True"},
    {"IndicatorTitle.UseGlobalMenu", "True", "False"},
    {"MinAutoFitWidth", "0", "20"},
    {"Options",
     "[dgEditing,dgTitles,dgIndicator,dgColumnResize,dgColLines,dgRowLines,dgTabs,dgConfirmDelete,dgCancelOnExit]",
     "[dgTitles,dgIndicator,dgColLines,dgRowLines,dgRowSelect,dgMultiSelect]"},
    {"OptionsEh", "[dghFixed3D,dghHighlightFocus,dghClearSelection,dghDialogFind,dghColumnResize,dghColumnMove]",
     "[dghFooter3D,dghIncSearch,dghShowRecNo]"},
    {"ReadOnly", "False", "True"},
    {"RowHeight", "0", "22"},
    {"RowLines", "0", "2"},
    {"RowSizingAllowed", "False", "True"},
    {"SortLocal", "False", "True"},
    {"STFilter.Local", "False", "True"},
    {"STFilter.Visible", "False", "True"},
    {"SumList.Active", "False", "True"},
    {"SumList.ExternalRecalc", "False", "True"},
    {"SumList.VirtualRecords", "False", "True"},
    {"TitleFont.Height", std::nullopt, "-15"},
    {"TitleHeight", "0", "30"},
    {"TitleImages", "", "Images"},
    {"TitleLines", "0", "2"},
    {"UseMultiTitle", "False", "True"},
    {"VertScrollBar.Tracking", "False", "True"},
    {"VertScrollBar.VisibleMode", "sbAutoShowEh", "sbAlwaysShowEh"},
    {"VTitleMargin", "10", "6"},
    {"Align", "alNone", "alBottom"},
    {"Anchors", "[akLeft,akTop]", "[akLeft,akTop,akRight]"},
    {"Constraints.MaxHeight", "0", "400"},
    {"Constraints.MinWidth", "0", "50"},
    {"DragCursor", QvInt(crDrag), QvInt(crHandPoint)},
    {"DragMode", "dmManual", "dmAutomatic"},
    {"Enabled", "True", "False"},
    {"ImeMode", "imDontCare", "imClose"},
    {"ImeName", "", "Entrada"},
    {"ParentFont", "True", "False"},
    {"ParentShowHint", "True", "False"},
    {"ShowHint", "False", "True"},
    {"PopupMenu", "", "Menu"},
    {"TabOrder", std::nullopt, "1"},
    {"TabStop", "True", "False"},
    {"Visible", "True", "False"},
    // The host's settings every control keeps.
    {"Cursor", QvInt(crDefault), QvInt(crHandPoint)},
    {"Hint", "", "Operaciones declaradas"},
    {"HelpType", "htContext", "htKeyword"},
    {"HelpKeyword", "", "operaciones"},
    {"HelpContext", "0", "1501"},
    {"ParentCtl3D", "True", "False"},
    {"ParentBiDiMode", "True", "False"},
    {"BiDiMode", "bdLeftToRight", "bdRightToLeft"},
    {"DragKind", "dkDrag", "dkDock"},
    {"OnAdvDrawDataCell", "", "GridOnAdvDrawDataCell"},
    {"OnApplyFilter", "", "GridOnApplyFilter"},
    {"OnBuildIndicatorTitleMenu", "", "GridOnBuildIndicatorTitleMenu"},
    {"OnCellClick", "", "GridOnCellClick"},
    {"OnCellMouseClick", "", "GridOnCellMouseClick"},
    {"OnCheckButton", "", "GridOnCheckButton"},
    {"OnColEnter", "", "GridOnColEnter"},
    {"OnColExit", "", "GridOnColExit"},
    {"OnColumnMoved", "", "GridOnColumnMoved"},
    {"OnColWidthsChanged", "", "GridOnColWidthsChanged"},
    {"OnContextPopup", "", "GridOnContextPopup"},
    {"OnDataHintShow", "", "GridOnDataHintShow"},
    {"OnDblClick", "", "GridOnDblClick"},
    {"OnDragDrop", "", "GridOnDragDrop"},
    {"OnDragOver", "", "GridOnDragOver"},
    {"OnDrawColumnCell", "", "GridOnDrawColumnCell"},
    {"OnDrawDataCell", "", "GridOnDrawDataCell"},
    {"OnDrawFooterCell", "", "GridOnDrawFooterCell"},
    {"OnEditButtonClick", "", "GridOnEditButtonClick"},
    {"OnEndDock", "", "GridOnEndDock"},
    {"OnEndDrag", "", "GridOnEndDrag"},
    {"OnEnter", "", "GridOnEnter"},
    {"OnExit", "", "GridOnExit"},
    {"OnGetBtnParams", "", "GridOnGetBtnParams"},
    {"OnGetCellParams", "", "GridOnGetCellParams"},
    {"OnGetFooterParams", "", "GridOnGetFooterParams"},
    {"OnGetRowHeight", "", "GridOnGetRowHeight"},
    {"OnHintShowPause", "", "GridOnHintShowPause"},
    {"OnIndicatorTitleMouseDown", "", "GridOnIndicatorTitleMouseDown"},
    {"OnKeyDown", "", "GridOnKeyDown"},
    {"OnKeyPress", "", "GridOnKeyPress"},
    {"OnKeyUp", "", "GridOnKeyUp"},
    {"OnMouseDown", "", "GridOnMouseDown"},
    {"OnMouseMove", "", "GridOnMouseMove"},
    {"OnMouseUp", "", "GridOnMouseUp"},
    {"OnMoveRecords", "", "GridOnMoveRecords"},
    {"OnSelectionChanged", "", "GridOnSelectionChanged"},
    {"OnSortMarkingChanged", "", "GridOnSortMarkingChanged"},
    {"OnStartDock", "", "GridOnStartDock"},
    {"OnStartDrag", "", "GridOnStartDrag"},
    {"OnSumListAfterRecalcAll", "", "GridOnSumListAfterRecalcAll"},
    {"OnSumListRecalcAll", "", "GridOnSumListRecalcAll"},
    {"OnTitleBtnClick", "", "GridOnTitleBtnClick"},
    {"OnTitleClick", "", "GridOnTitleClick"},
};

// Published by the grid without a setting of their own in the table: the bounds every control
// stores, and ParentColor, which a colour of the grid's own keeps at its default (a grid on
// its parent's colour has a case of its own below).
const std::vector<std::string> gridNamesBesideTable = {"Left", "Top", "Width", "Height", "ParentColor"};
// Set by the constructor without a stream default, so written even at that value.
const std::vector<std::string> gridAlwaysWritten = {"FooterColor"};

// A column's published properties. Without a field a column reads left alignment, the
// grid's colour and reading order, 64 pixels (the grid's default column width) and editable
// text; the flagged settings read the grid's column defaults (False, tlTop).
const std::vector<TPublishedCase> columnCases = {
    {"FieldName", "", "NAME"},
    {"Alignment", "taLeftJustify", "taRightJustify"},
    {"AlwaysShowEditButton", "False", "True"},
    {"AutoDropDown", "False", "True"},
    {"AutoFitColWidth", "True", "False"},
    {"BiDiMode", "bdLeftToRight", "bdRightToLeftReadingOnly"},
    {"ButtonStyle", "cbsAuto", "cbsEllipsis"},
    {"Checkboxes", "False", "True"},
    {"Color", QvInt(clWindow), QvInt(clLime)},
    {"DblClickNextVal", "False", "True"},
    {"DisplayFormat", "", "#,##0.00"},
    {"DropDownBox.SortLocal", "False", "True"},
    {"DropDownRows", "7", "12"},
    {"DropDownShowTitles", "False", "True"},
    {"DropDownSizing", "False", "True"},
    {"DropDownSpecRow.CellsText", "", "(Ninguno)"},
    {"DropDownSpecRow.Color", QvInt(clWindow), QvInt(clInfoBk)},
    {"DropDownSpecRow.Font.Height", std::nullopt, "-13"},
    {"DropDownSpecRow.ShortCut", "32814", "16430"},
    {"DropDownSpecRow.ShowIfNotInKeyList", "True", "False"},
    {"DropDownSpecRow.Visible", "False", "True"},
    {"DropDownWidth", "0", "150"},
    {"EditButtons", std::nullopt, "(object)"},
    {"EditMask", "", "!99/99/0000;1;_"},
    {"EndEllipsis", "False", "True"},
    {"Font.Height", std::nullopt, "-16"},
    {"Footer.ValueType", "fvtNon", "fvtCount"},
    {"Footers", std::nullopt, "(object)"},
    {"HideDuplicates", "False", "True"},
    {"ImeMode", "imDontCare", "imOpen"},
    {"ImeName", "", "Entrada"},
    {"HighlightRequired", "False", "True"},
    {"ImageList", "", "Images"},
    {"Increment", "1", "2.5"},
    {"KeyList", "", "A|B"},
    {"Layout", "tlTop", "tlCenter"},
    {"LookupDisplayFields", "", "DESCR"},
    {"MaxWidth", "0", "300"},
    {"MinWidth", "0", "20"},
    {"MRUList.Active", "False", "True"},
    {"NotInKeyListIndex", "-1", "0"},
    {"PickList", "", "Alpha|Beta"},
    {"PopupMenu", "", "Menu"},
    {"ReadOnly", "False", "True"},
    {"ShowImageAndText", "False", "True"},
    {"STFilter.DataField", "", "CODE"},
    {"STFilter.KeyField", "", "ID"},
    {"STFilter.ListField", "", "NAME"},
    {"STFilter.ListSource", "", "Source"},
    {"STFilter.Visible", "True", "False"},
    {"Tag", "0", "7"},
    {"TextEditing", "True", "False"},
    {"Title.Caption", "", "Nombre"},
    {"ToolTips", "False", "True"},
    {"Visible", "True", "False"},
    {"Width", "64", "120"},
    {"WordWrap", "False", "True"},
    {"OnAdvDrawDataCell", "", "ColumnOnAdvDrawDataCell"},
    {"OnCheckDrawRequiredState", "", "ColumnOnCheckDrawRequiredState"},
    {"OnDataHintShow", "", "ColumnOnDataHintShow"},
    {"OnEditButtonClick", "", "ColumnOnEditButtonClick"},
    {"OnEditButtonDown", "", "ColumnOnEditButtonDown"},
    {"OnGetCellParams", "", "ColumnOnGetCellParams"},
    {"OnHintShowPause", "", "ColumnOnHintShowPause"},
    {"OnNotInList", "", "ColumnOnNotInList"},
    {"OnUpdateData", "", "ColumnOnUpdateData"},
    {"OnDropDownBoxCheckButton", std::nullopt, "ColumnOnDropDownBoxCheckButton"},
    {"OnDropDownBoxDrawColumnCell", std::nullopt, "ColumnOnDropDownBoxDrawColumnCell"},
    {"OnDropDownBoxGetCellParams", std::nullopt, "ColumnOnDropDownBoxGetCellParams"},
    {"OnDropDownBoxSortMarkingChanged", std::nullopt, "ColumnOnDropDownBoxSortMarkingChanged"},
    {"OnDropDownBoxTitleBtnClick", std::nullopt, "ColumnOnDropDownBoxTitleBtnClick"},
};

// The table holds paths, and several can lie under one published property:
// HorzScrollBar.ExtScrollBar, HorzScrollBar.Tracking and HorzScrollBar.Visible all belong to
// HorzScrollBar. The class itself publishes only the part before the dot, so the paths are reduced
// to that before they are compared.
std::vector<std::string> GridPublishedNames() {
    std::vector<std::string> names = QvTopNames(gridCases);
    // The comparison is exact, so the names that have no row in the table must be added, or the
    // grid would seem to publish five properties too many.
    names.insert(names.end(), gridNamesBesideTable.begin(), gridNamesBesideTable.end());
    return names;
}

// Rows whose value is an owned object stand for the object's own published settings.
std::vector<TPublishedCase> ValueRows(const std::vector<TPublishedCase>& ACases) {
    // The result is a filtered copy in the table's order; the table itself stays whole, because
    // the test of the published names still needs the rows left out here.
    std::vector<TPublishedCase> rows;
    // In the column table this drops EditButtons and Footers. Their "(object)" is a marker and not
    // a text that could be set on the property or compared with what it reads.
    for (const TPublishedCase& c : ACases)
        if (c.Value != "(object)") rows.push_back(c);
    return rows;
}

// The match is strict both ways: a property published without a row fails as surely as a row whose
// property is no longer published. Whoever adds a published property therefore has to extend the
// tables, which also brings it into the default and stream tests.
TEST(DBGridEhPublishedTest, TheGridAndItsColumnsPublishExactlyTheirLists) {
    EXPECT_TRUE(QvPublishesExactly(TDBGridEh::StaticClass(), GridPublishedNames()));
    // The full column table is used here, with its "(object)" rows, since EditButtons and Footers
    // are published names even though they have no text value.
    EXPECT_TRUE(QvPublishesExactly(TDBGridColumnEh::StaticClass(), QvTopNames(columnCases)));
}

// Defaults are checked twice, because reading the right value does not prove that it is left out
// of a stream: first through the properties of an untouched grid and column, then by writing the
// form and searching the stream for each name.
TEST(DBGridEhPublishedTest, AFreshGridAndColumnReadTheirDefaultsAndWriteNone) {
    TGridForm form(nullptr);
    TDBGridEh* grid = form.AddGrid();
    // The column has to exist before the form is written, otherwise the stream would hold no
    // column and the search for the column's names would prove nothing.
    TColumnEh* column = grid->Columns()->Add();
    // Nothing may be set on the grid before the two default checks, since an unset column reads
    // several values from it: a changed grid colour, for instance, would show up as the column's
    // Color.
    QvExpectDefaults(grid, gridCases);
    QvExpectDefaults(column, columnCases);

    TMemoryStream stream;
    // The whole form is written, and the search below is given only the stream and a name, with no
    // component. A name looked for must therefore be absent from the form and its other components
    // too, not just from the grid.
    WriteComponentToStream(stream, &form);
    for (const TPublishedCase& c : gridCases) {
        // Membership in the short exception list: FooterColor has a default in the table,
        // clWindow, which is read back above, but it is expected in the stream even at that value
        // and so must skip the check.
        const bool always = std::count(gridAlwaysWritten.begin(), gridAlwaysWritten.end(), c.Path) > 0;
        // Rows with std::nullopt, such as Font.Height and TabOrder, name no fixed default and are
        // passed over. An empty string is different: DataSource has "" as its default, the
        // optional holds a value, and so the name must not be in the stream.
        if (c.Default && !always) EXPECT_FALSE(QvStreamHoldsName(stream, c.Path)) << c.Path << " written at its default";
    }
    EXPECT_FALSE(QvStreamHoldsName(stream, "Value")) << "the special row's key value while it is Null";
    // The grid's bounds are always written, under names a column shares.
    for (const TPublishedCase& c : columnCases)
        if (c.Default && std::count(gridNamesBesideTable.begin(), gridNamesBesideTable.end(), c.Path) == 0)
            EXPECT_FALSE(QvStreamHoldsName(stream, c.Path)) << c.Path << " written at its default";
}

// Each table row is set to its second value, the form is written, and a new form reads the stream.
// As those values differ from the defaults, a setting lost on the way comes back as its default
// and fails its row.
TEST(DBGridEhPublishedTest, EverySettingOfTheGridAndItsColumnsComesBackFromAStream) {
    TMemoryStream stream;
    {
        // The inner scope destroys the written form before anything is read, so the result can
        // rest only on the stream and not on objects that are still alive.
        TGridForm written(nullptr);
        TDBGridEh* grid = written.AddGrid();
        TColumnEh* column = grid->Columns()->Add();
        // The form is passed along because some values are names of things it holds: "Source" and
        // "Menu" are its components, and "GridOnEnter" is one of its published methods.
        QvSetValues(grid, gridCases, &written);
        // Only the rows with a text value can be assigned, so the two "(object)" rows are filtered
        // out here and again at the comparison below. The two calls have to use the same filter.
        QvSetValues(column, ValueRows(columnCases), &written);
        // The special row's key value is a variant, kept through a property of its own.
        column->DropDownSpecRow()->SetValue(Variant(Integer(7)));
        WriteComponentToStream(stream, &written);
    }
    TGridForm read(nullptr);
    // Shows that the form starts without a grid. Whatever Grid() finds after the read was
    // therefore made by the reader and is not an instance that merely had its properties filled
    // in.
    ASSERT_EQ(read.Grid(), nullptr);
    // Writing leaves the position behind the last byte, so the stream has to be rewound or the
    // reader would start at its end.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TDBGridEh* back = read.Grid();
    // This has to be an ASSERT: the lines after it dereference the pointer, and an EXPECT would
    // let the test run on with null.
    ASSERT_NE(back, nullptr) << "the grid is made from its registered class";
    QvExpectValues(back, gridCases);
    // Guards Items(0) below and also catches a read that yields more than the one column written.
    // With a plain EXPECT an empty collection would still be indexed.
    ASSERT_EQ(back->Columns()->Count(), 1);
    QvExpectValues(back->Columns()->Items(0), ValueRows(columnCases));
    EXPECT_EQ(back->Columns()->Items(0)->DropDownSpecRow()->Value().AsInteger(), 7);
}

// The review case: a grid bound to its data source, with options of its own and two footer
// rows, keeps all three through a form stream.
TEST(DBGridEhPublishedTest, TheDataSourceOptionsAndFooterRowsAreKept) {
    // Unlike the table test, this one goes through the typed setters and getters, so it ties what
    // the stream keeps to the interface that ordinary code calls and not only to the property
    // texts.
    TMemoryStream stream;
    {
        TGridForm written(nullptr);
        TDBGridEh* grid = written.AddGrid();
        grid->SetDataSource(dynamic_cast<TDataSource*>(written.FindComponent(u"Source")));
        // The set replaces the default one instead of adding to it: of the nine default options
        // only dgTitles and dgIndicator remain, and dgRowSelect is new. The comparison after the
        // read thus also fails if options such as dgEditing come back from the fresh grid's
        // defaults.
        grid->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgRowSelect});
        grid->SetFooterRowCount(2);
        WriteComponentToStream(stream, &written);
    }
    TGridForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    ASSERT_NE(read.Grid(), nullptr);
    // The expected source is the one owned by the form read into. The first form and its source
    // are gone by now, so the reference must have been bound again by name to this form's own
    // component.
    EXPECT_EQ(read.Grid()->DataSource(), read.FindComponent(u"Source"));
    // The extra parentheses are needed because braces do not protect commas from the preprocessor;
    // without them the macro would see the list as several arguments.
    EXPECT_EQ(read.Grid()->Options(), (TDBGridOptions{dgTitles, dgIndicator, dgRowSelect}));
    EXPECT_EQ(read.Grid()->FooterRowCount(), 2);
}

// The grid's colour is its own by default; one that takes its parent's keeps doing so.
TEST(DBGridEhPublishedTest, AGridOnItsParentsColourKeepsIt) {
    TMemoryStream stream;
    {
        TGridForm written(nullptr);
        // Teal is neither the grid's own default, clWindow, nor a colour set on the grid anywhere
        // here, so a grid that reads teal can only have it from the form.
        written.SetColor(clTeal);
        written.AddGrid()->SetParentColor(true);
        // Confirms the starting state before the write. If the grid did not follow its parent
        // here, the checks after the read would say nothing about the stream.
        EXPECT_EQ(written.Grid()->Color(), clTeal);
        WriteComponentToStream(stream, &written);
    }
    TGridForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    ASSERT_NE(read.Grid(), nullptr);
    EXPECT_TRUE(read.Grid()->ParentColor());
    EXPECT_EQ(read.Color(), clTeal) << "the form keeps its own colour";
    EXPECT_EQ(read.Grid()->Color(), clTeal) << "the colour of the form it is read into";
    // Up to this point a grid that had merely stored teal as its own colour would pass as well.
    // Changing the form to olive tells the two apart: a stored colour would stay teal, while a
    // followed one changes.
    read.SetColor(clOlive);
    EXPECT_EQ(read.Grid()->Color(), clOlive) << "and follows it";
}

// A column's input method is the grid's until the column is given one of its own; giving it
// the grid's own value does not make it the column's, and copying a column copies only what
// is its own.
TEST(DBGridEhPublishedTest, AColumnsInputMethodFollowsTheGridUntilItsOwn) {
    // No form or parent is needed, because the fallback tested here runs only between a column and
    // the grid that holds it.
    TDBGridEh grid(nullptr);
    TColumnEh* column = grid.Columns()->Add();
    grid.SetImeMode(imOpen);
    grid.SetImeName(u"Entrada");
    EXPECT_EQ(column->ImeMode(), imOpen);
    EXPECT_EQ(column->ImeName(), u"Entrada");
    // The column already reads imOpen from the grid, so setting the same value must leave
    // cvImeMode out of its assigned values. The next call, with imClose, differs from the grid's
    // value and does put it in.
    column->SetImeMode(imOpen);
    EXPECT_FALSE(column->AssignedValues().Contains(cvImeMode)) << "the grid's value is not the column's own";
    column->SetImeMode(imClose);
    EXPECT_TRUE(column->AssignedValues().Contains(cvImeMode));
    // Moves the grid's mode away from both earlier values. The column stays on imClose, which is
    // now its own, while its name is tracked by a separate flag, cvImeName, and goes on following
    // the grid.
    grid.SetImeMode(imDisable);
    EXPECT_EQ(column->ImeMode(), imClose);
    EXPECT_EQ(column->ImeName(), u"Entrada") << "the name still follows";

    TColumnEh* copy = grid.Columns()->Add();
    // At this moment the source column owns its mode, imClose, and only reads its name, "Entrada",
    // through the grid. A copy made from the values read would wrongly turn both into settings of
    // its own.
    copy->Assign(column);
    EXPECT_EQ(copy->ImeMode(), imClose);
    EXPECT_TRUE(copy->AssignedValues().Contains(cvImeMode));
    EXPECT_FALSE(copy->AssignedValues().Contains(cvImeName));
    // A copy that had taken "Entrada" as its own would keep it; reading "Otra" shows that its name
    // still comes from the grid.
    grid.SetImeName(u"Otra");
    EXPECT_EQ(copy->ImeName(), u"Otra");

    // Drops the column's own imClose, so it reads the grid's current mode, imDisable, and not the
    // imOpen that the grid had when the column was created.
    column->RestoreDefaults();
    EXPECT_EQ(column->ImeMode(), imDisable) << "the grid's again";
}

// Sets the properties by name, as a reader of text would, and checks the typed getter after each.
// It also follows when BiDiMode counts as stored: not while it is the parent's, but once it has
// been set.
TEST(DBGridEhPublishedTest, TheReadingOrderAndDragKindArePublished) {
    struct TCase {
        // The same mode as text and as enumerator. bdLeftToRight comes last on purpose of the
        // check: it equals the table's default, yet it must count as stored too, so being stored
        // depends on the mode having been set and not on its value.
        const char* value;
        TBiDiMode mode;
    } cases[] = {
        {"bdRightToLeft", bdRightToLeft},
        {"bdRightToLeftNoAlign", bdRightToLeftNoAlign},
        {"bdRightToLeftReadingOnly", bdRightToLeftReadingOnly},
        {"bdLeftToRight", bdLeftToRight},
    };
    TDBGridEh grid(nullptr);
    // The lookup gives null for a name that is not published, hence the ASSERT before the pointer
    // is used. The same property record serves each later IsStoredProp call.
    const TPropInfo* mode = GetPropInfo(&grid, u"BiDiMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(IsStoredProp(&grid, mode)) << "the parent's mode";
    for (const TCase& c : cases) {
        // The property functions take a String of wide characters, while the cases keep plain char
        // text that can also be printed on failure. The text is widened from a pointer range,
        // whose end is found by length: 13 characters for "bdRightToLeft", without the terminator.
        // This suits plain ASCII names only.
        SetEnumProp(&grid, u"BiDiMode", String(c.value, c.value + std::char_traits<char>::length(c.value)));
        EXPECT_EQ(grid.BiDiMode(), c.mode) << c.value;
        EXPECT_TRUE(IsStoredProp(&grid, mode)) << c.value;
    }
    // Handing the mode back to the parent must stop it from being stored again, although the loop
    // has just set it explicitly.
    SetEnumProp(&grid, u"ParentBiDiMode", u"True");
    EXPECT_FALSE(IsStoredProp(&grid, mode));
    SetEnumProp(&grid, u"DragKind", u"dkDock");
    EXPECT_EQ(grid.DragKind(), dkDock);
}

}  // namespace
