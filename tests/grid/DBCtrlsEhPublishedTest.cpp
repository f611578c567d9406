// What the grid library's data-aware edit, combo box and check box keep in a form stream, and a
// form holding one of each beside a grid, written and read back whole. Each table is written
// from the control's published list: the control publishes exactly its names, a fresh control
// reads each listed default and writes none of them, and every setting (a value other than its
// default) comes back from a stream read into a form without the control, so the control is
// made from its registered class. A control bound to a field stores no text, value or state of
// its own, so the binding is set in the whole-form case and the tables hold the unbound ones.

#include "grid/DBCtrlsEh.h"
#include "grid/DBGridEh.h"

#include "platform/db/DB.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "tests/support/PublishedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

class TControlsForm : public TForm {
    QV_CLASS(TControlsForm, TForm)
    explicit TControlsForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"ControlsForm");
        SetBounds(0, 0, 600, 400);
        (new TDataSource(this))->SetName(u"Source");
        (new TImageList(this))->SetName(u"Pictures");
        (new TPopupMenu(this))->SetName(u"Menu");
    }
    template <typename C>
    C* Add(const String& AName) {
        return QvAddControl<C>(this, AName);
    }
    TQvAnyHandler AnyHandler;
};

#define EDIT_HANDLER(Event) QV_ANY_HANDLER_FOR(TControlsForm, TDBComboBoxEh, Event, u"Edit" #Event)
#define BOX_HANDLER(Event) QV_ANY_HANDLER_FOR(TControlsForm, TDBCheckBoxEh, Event, u"Box" #Event)

const bool controlsFormMethods = PublishMethods(
    TControlsForm::StaticClass(),
    {
        EDIT_HANDLER(OnButtonClick), EDIT_HANDLER(OnButtonDown), EDIT_HANDLER(OnChange),
        EDIT_HANDLER(OnCheckDrawRequiredState), EDIT_HANDLER(OnClick), EDIT_HANDLER(OnCloseUp),
        EDIT_HANDLER(OnContextPopup), EDIT_HANDLER(OnDblClick), EDIT_HANDLER(OnDragDrop), EDIT_HANDLER(OnDragOver),
        EDIT_HANDLER(OnDropDown), EDIT_HANDLER(OnEndDock), EDIT_HANDLER(OnEndDrag), EDIT_HANDLER(OnEnter),
        EDIT_HANDLER(OnExit), EDIT_HANDLER(OnGetImageIndex), EDIT_HANDLER(OnGetItemImageIndex),
        EDIT_HANDLER(OnKeyDown), EDIT_HANDLER(OnKeyPress), EDIT_HANDLER(OnKeyUp), EDIT_HANDLER(OnMouseDown),
        EDIT_HANDLER(OnMouseEnter), EDIT_HANDLER(OnMouseLeave), EDIT_HANDLER(OnMouseMove), EDIT_HANDLER(OnMouseUp),
        EDIT_HANDLER(OnNotInList), EDIT_HANDLER(OnResize), EDIT_HANDLER(OnStartDock), EDIT_HANDLER(OnStartDrag),
        EDIT_HANDLER(OnUpdateData), BOX_HANDLER(OnUpdateData), BOX_HANDLER(OnClick), BOX_HANDLER(OnContextPopup),
        BOX_HANDLER(OnDblClick), BOX_HANDLER(OnDragDrop), BOX_HANDLER(OnDragOver), BOX_HANDLER(OnEndDock),
        BOX_HANDLER(OnEndDrag), BOX_HANDLER(OnEnter), BOX_HANDLER(OnExit), BOX_HANDLER(OnKeyDown),
        BOX_HANDLER(OnKeyPress), BOX_HANDLER(OnKeyUp), BOX_HANDLER(OnMouseDown), BOX_HANDLER(OnMouseEnter),
        BOX_HANDLER(OnMouseLeave), BOX_HANDLER(OnMouseMove), BOX_HANDLER(OnMouseUp), BOX_HANDLER(OnResize),
        BOX_HANDLER(OnStartDock), BOX_HANDLER(OnStartDrag),
    });

// The control settings all three keep.
std::vector<TPublishedCase> CommonCases(const std::string& APrefix) {
    return {
        {"Anchors", "[akLeft,akTop]", "[akLeft,akTop,akRight]"},
        {"BiDiMode", "bdLeftToRight", "bdRightToLeft"},
        {"ParentBiDiMode", "True", "False"},
        {"Constraints.MaxWidth", "0", "400"},
        {"Constraints.MinWidth", "0", "30"},
        {"DragCursor", QvInt(crDrag), QvInt(crHandPoint)},
        {"DragKind", "dkDrag", "dkDock"},
        {"DragMode", "dmManual", "dmAutomatic"},
        {"Enabled", "True", "False"},
        {"Font.Height", std::nullopt, "-15"},
        {"ParentFont", "True", "False"},
        {"PopupMenu", "", "Menu"},
        {"ShowHint", "False", "True"},
        {"TabOrder", std::nullopt, "0"},
        {"TabStop", "True", "False"},
        {"Visible", "True", "False"},
        // The host's settings every control keeps.
        {"Cursor", QvInt(crDefault), QvInt(crHandPoint)},
        {"Hint", "", "Importe del ejercicio"},
        {"HelpType", "htContext", "htKeyword"},
        {"HelpKeyword", "", "importes"},
        {"OnClick", "", APrefix + "OnClick"},
        {"OnContextPopup", "", APrefix + "OnContextPopup"},
        {"OnDblClick", "", APrefix + "OnDblClick"},
        {"OnDragDrop", "", APrefix + "OnDragDrop"},
        {"OnDragOver", "", APrefix + "OnDragOver"},
        {"OnEndDock", "", APrefix + "OnEndDock"},
        {"OnEndDrag", "", APrefix + "OnEndDrag"},
        {"OnEnter", "", APrefix + "OnEnter"},
        {"OnExit", "", APrefix + "OnExit"},
        {"OnKeyDown", "", APrefix + "OnKeyDown"},
        {"OnKeyPress", "", APrefix + "OnKeyPress"},
        {"OnKeyUp", "", APrefix + "OnKeyUp"},
        {"OnMouseDown", "", APrefix + "OnMouseDown"},
        {"OnMouseEnter", "", APrefix + "OnMouseEnter"},
        {"OnMouseLeave", "", APrefix + "OnMouseLeave"},
        {"OnMouseMove", "", APrefix + "OnMouseMove"},
        {"OnMouseUp", "", APrefix + "OnMouseUp"},
        {"OnResize", "", APrefix + "OnResize"},
        {"OnStartDock", "", APrefix + "OnStartDock"},
        {"OnStartDrag", "", APrefix + "OnStartDrag"},
    };
}

// The data-aware edit: the alignment and mask are kept only once set (until then the field's),
// the text only without a field; its colour is its own and it takes an input method.
std::vector<TPublishedCase> EditCases() {
    return QvJoined({
        {
            {"Alignment", "taLeftJustify", "taRightJustify"},
            {"AlwaysShowBorder", "False", "True"},
            {"AutoSelect", "True", "False"},
            {"AutoSize", "True", "False"},
            {"Color", QvInt(clWindow), QvInt(clCream)},
            {"EditButton.Visible", "True", "False"},
            {"EditButton.Style", "ebsDropDownEh", "ebsEllipsisEh"},
            {"EditButtons", std::nullopt, "(object)"},
            {"EditMask", "", "!99;1;_"},
            {"Flat", "False", "True"},
            {"HelpContext", "0", "12"},
            {"HighlightRequired", "False", "True"},
            {"ImeMode", "imDontCare", "imOpen"},
            {"ImeName", "", "Entrada"},
            {"MRUList.Active", "False", "True"},
            {"Text", "", "12"},
            {"ReadOnly", "False", "True"},
            {"Tooltips", "False", "True"},
            {"WordWrap", "False", "True"},
            {"OnButtonClick", "", "EditOnButtonClick"},
            {"OnButtonDown", "", "EditOnButtonDown"},
            {"OnChange", "", "EditOnChange"},
            {"OnCheckDrawRequiredState", "", "EditOnCheckDrawRequiredState"},
            {"OnGetImageIndex", "", "EditOnGetImageIndex"},
            {"OnUpdateData", "", "EditOnUpdateData"},
        },
        CommonCases("Edit"),
    });
}

std::vector<TPublishedCase> ComboCases() {
    return QvJoined({
        EditCases(),
        {
            {"DropDownBox.Rows", "7", "10"},
            {"DropDownBox.Sizable", "False", "True"},
            {"Images", "", "Pictures"},
            {"Items", "", "Uno|Dos"},
            {"OnCloseUp", "", "EditOnCloseUp"},
            {"OnDropDown", "", "EditOnDropDown"},
            {"OnGetItemImageIndex", "", "EditOnGetItemImageIndex"},
            {"OnNotInList", "", "EditOnNotInList"},
        },
    });
}

// The check box: its value lists keep their own rule (written whenever they are not the
// default texts, an empty list too); state and Checked only without a field.
std::vector<TPublishedCase> CheckBoxCases() {
    return QvJoined({
        {
            {"Alignment", "taRightJustify", "taLeftJustify"},
            {"AllowGrayed", "False", "True"},
            {"AlwaysShowBorder", "False", "True"},
            {"ParentShowHint", "True", "False"},
            {"Caption", "", "Activo"},
            {"Checked", "False", "True"},
            {"State", "cbUnchecked", "cbChecked"},
            {"Color", std::nullopt, QvInt(clCream)},
            {"ParentColor", "True", "False"},
            {"Flat", "False", "True"},
            {"HelpContext", "0", "1501"},
            {"ReadOnly", "False", "True"},
            {"ValueChecked", "True", ""},
            {"ValueUnchecked", "False", "N;No"},
            {"OnUpdateData", "", "BoxOnUpdateData"},
        },
        CommonCases("Box"),
    });
}

// Published beside the tables: the bounds, the binding (set in the whole-form case) and, for
// the edits, ParentColor, which a colour of their own keeps at its default, and
// ParentShowHint, which their own hint switch (ShowHint, Tooltips) turns off; the combo box's
// KeyItems, which make its text one of its items (set in the whole-form case).
const std::vector<std::string> boundNames = {"Left", "Top", "Width", "Height", "DataField", "DataSource"};

struct TControlCase {
    const char* Name;
    TClass Class;
    std::function<std::vector<TPublishedCase>()> Cases;
    std::vector<std::string> BesideTable;
    std::function<TControl*(TControlsForm&)> Add;
};

const TControlCase controlCases[] = {
    {"TDBEditEh", TDBEditEh::StaticClass(), EditCases, {"ParentColor", "ParentShowHint"},
     [](TControlsForm& F) -> TControl* { return F.Add<TDBEditEh>(u"Control"); }},
    {"TDBComboBoxEh", TDBComboBoxEh::StaticClass(), ComboCases, {"ParentColor", "ParentShowHint", "KeyItems"},
     [](TControlsForm& F) -> TControl* { return F.Add<TDBComboBoxEh>(u"Control"); }},
    {"TDBCheckBoxEh", TDBCheckBoxEh::StaticClass(), CheckBoxCases, {},
     [](TControlsForm& F) -> TControl* { return F.Add<TDBCheckBoxEh>(u"Control"); }},
};

TEST(DBCtrlsEhPublishedTest, EachControlPublishesExactlyItsList) {
    for (const TControlCase& c : controlCases) {
        std::vector<std::string> names = QvTopNames(c.Cases());
        names.insert(names.end(), boundNames.begin(), boundNames.end());
        names.insert(names.end(), c.BesideTable.begin(), c.BesideTable.end());
        EXPECT_TRUE(QvPublishesExactly(c.Class, names));
    }
}

TEST(DBCtrlsEhPublishedTest, AFreshControlReadsItsDefaultsAndWritesNone) {
    for (const TControlCase& c : controlCases) {
        SCOPED_TRACE(c.Name);
        TControlsForm form(nullptr);
        // An edit placed on a form keeps its hint switch as its own and so always stores it.
        const bool edit = c.Class != TDBCheckBoxEh::StaticClass();
        QvExpectDefaultsNotWritten(&form, c.Add(form), c.Cases(),
                                   edit ? std::vector<std::string>{"Width", "Height", "ShowHint"}
                                        : std::vector<std::string>{"Width", "Height"});
    }
}

TEST(DBCtrlsEhPublishedTest, EverySettingComesBackFromAStream) {
    for (const TControlCase& c : controlCases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TPublishedCase> cases = c.Cases();
        std::vector<TPublishedCase> settings;
        for (const TPublishedCase& row : cases)
            if (row.Value != "(object)") settings.push_back(row);
        QvExpectSettingsComeBack(c.Add, c.Class, settings);
    }
}

// A form with a grid and one of each data-aware control, bound to the form's data source, on
// a panel-less form: written and read into a fresh form, every published value of every
// control equal, the grid's columns too.
TEST(DBCtrlsEhPublishedTest, AFormWithEachControlComesBackWhole) {
    TMemoryStream stream;
    TControlsForm written(nullptr);
    auto* source = dynamic_cast<TDataSource*>(written.FindComponent(u"Source"));
    auto* grid = written.Add<TDBGridEh>(u"Grid");
    grid->SetDataSource(source);
    grid->SetFooterRowCount(1);
    grid->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColLines, dgRowLines, dgRowSelect});
    TColumnEh* column = grid->Columns()->Add();
    column->SetFieldName(u"NAME");
    column->Title()->SetCaption(u"Nombre");
    column->SetWidth(150);
    auto* edit = written.Add<TDBEditEh>(u"Edit");
    edit->SetDataSource(source);
    edit->SetDataField(u"NAME");
    edit->SetFlat(true);
    auto* combo = written.Add<TDBComboBoxEh>(u"Combo");
    combo->SetDataSource(source);
    combo->SetDataField(u"KIND");
    combo->Items()->Add(u"Cliente");
    combo->KeyItems()->Add(u"C");
    auto* box = written.Add<TDBCheckBoxEh>(u"Box");
    box->SetDataSource(source);
    box->SetDataField(u"ACTIVE");
    box->SetValueChecked(u"S");
    box->SetCaption(u"Activo");
    auto* free = written.Add<TDBEditEh>(u"Free");
    free->SetText(u"Sin campo");
    WriteComponentToStream(stream, &written);

    TControlsForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    for (const Char* name : {u"Grid", u"Edit", u"Combo", u"Box", u"Free"}) {
        SCOPED_TRACE(QvAsText(name));
        TComponent* back = read.FindComponent(name);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->ClassType(), written.FindComponent(name)->ClassType());
        QvExpectSameProperties(written.FindComponent(name), back);
    }
    auto* backGrid = dynamic_cast<TDBGridEh*>(read.FindComponent(u"Grid"));
    ASSERT_EQ(backGrid->Columns()->Count(), 1);
    QvExpectSameProperties(column, backGrid->Columns()->Items(0));
    EXPECT_EQ(dynamic_cast<TDBEditEh*>(read.FindComponent(u"Edit"))->DataField(), u"NAME");
    EXPECT_EQ(dynamic_cast<TDBCheckBoxEh*>(read.FindComponent(u"Box"))->DataSource(), read.FindComponent(u"Source"));
}

// An edit placed on a form turns ParentShowHint off through its own hint switch; one never
// placed keeps it on. Either value, set by the user on an edit read as a stream's root, comes
// back as it was written.
TEST(DBCtrlsEhPublishedTest, AnEditKeepsItsParentHintSwitchEitherWay) {
    for (const bool parentShowHint : {true, false}) {
        SCOPED_TRACE(parentShowHint ? "on" : "off");
        TDBEditEh written(nullptr);
        written.SetName(u"Edit1");
        written.SetParentShowHint(parentShowHint);
        TMemoryStream stream;
        WriteComponentToStream(stream, &written);
        TDBEditEh read(nullptr);
        stream.SetPosition(0);
        ReadComponentFromStream(stream, &read);
        EXPECT_EQ(read.ParentShowHint(), parentShowHint);
    }
}

// The edit's own hint switch comes back whatever its form's is: the form's, taken when the
// edit is placed while being read, neither switches off an edit's hints nor back on one the
// user switched off.
TEST(DBCtrlsEhPublishedTest, AnEditKeepsItsOwnHintSwitchOnAnyForm) {
    for (const bool formHints : {false, true})
        for (const bool editHints : {false, true}) {
            SCOPED_TRACE(std::string("form ") + (formHints ? "on" : "off") + ", edit " + (editHints ? "on" : "off"));
            TForm written(nullptr);
            written.SetName(u"Ficha");
            written.SetShowHint(formHints);
            auto* edit = new TDBEditEh(&written);
            edit->SetName(u"Edit1");
            edit->SetParent(&written);
            edit->SetShowHint(editHints);
            ASSERT_EQ(edit->ShowHint(), editHints);
            TMemoryStream stream;
            WriteComponentToStream(stream, &written);
            TForm read(nullptr);
            stream.SetPosition(0);
            ReadComponentFromStream(stream, &read);
            EXPECT_EQ(read.ShowHint(), formHints) << "the form's own switch";
            auto* back = dynamic_cast<TDBEditEh*>(read.FindComponent(u"Edit1"));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->ShowHint(), editHints);
        }
}

}  // namespace
