// What the platform's own streamed classes keep in a form stream, against tables written from
// the host's published lists for them: the form, the standard controls, the menus and the
// action. Each class publishes exactly its table's names; every row, set away from its default,
// comes back from a stream read into a form that lacks the object, which is then made from its
// class. A platform class registered here without a table fails, naming it.

#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/PublishedTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace {

// A form with what the settings refer to and a handler for every event type they name.
class TPlatformForm : public TForm {
    QV_CLASS(TPlatformForm, TForm)
    explicit TPlatformForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"Ficha");
        (new TPopupMenu(this))->SetName(u"Menu");
        (new TMainMenu(this))->SetName(u"Principal");
    }
    TQvAnyHandler AnyHandler;
};

#define FORM_HANDLER(C, Event) QV_ANY_HANDLER_FOR(TPlatformForm, C, Event, u"" #Event)

const bool platformFormReady = [] {
    PublishMethods(TPlatformForm::StaticClass(),
                   {FORM_HANDLER(TControl, OnDragDrop), FORM_HANDLER(TCustomForm, OnShow),
                    FORM_HANDLER(TCustomForm, OnClose), FORM_HANDLER(TCustomForm, OnCloseQuery),
                    FORM_HANDLER(TCustomForm, OnShortCut), FORM_HANDLER(TScrollBar, OnScroll),
                    FORM_HANDLER(TCustomListBox, OnData), FORM_HANDLER(TCustomListBox, OnDataFind),
                    FORM_HANDLER(TCustomListBox, OnDataObject), FORM_HANDLER(TCustomListBox, OnDrawItem),
                    FORM_HANDLER(TCustomListBox, OnMeasureItem)});
    RegisterClasses({TPlatformForm::StaticClass(), TPopupMenu::StaticClass(), TMainMenu::StaticClass(),
                     TButton::StaticClass(), TCheckBox::StaticClass(), TRadioButton::StaticClass(),
                     TGroupBox::StaticClass(), TEdit::StaticClass(), TMemo::StaticClass(), TListBox::StaticClass(),
                     TComboBox::StaticClass(), TRichEdit::StaticClass(), TTreeView::StaticClass(),
                     TListView::StaticClass(), TScrollBar::StaticClass(), TPanel::StaticClass(),
                     TLabel::StaticClass(), TShape::StaticClass(), TSpeedButton::StaticClass(),
                     TAction::StaticClass()});
    return true;
}();

// The control settings every standard control shows, with the form's hint switch among them.
std::vector<TPublishedCase> ShownSettings() {
    return {
        {"Align", "alNone", "alBottom"},
        {"Anchors", std::nullopt, "[akLeft,akTop,akRight]"},
        {"BiDiMode", "bdLeftToRight", "bdRightToLeft"},
        {"Constraints.MinHeight", "0", "20"},
        {"DragCursor", QvInt(crDrag), QvInt(crNoDrop)},
        {"DragKind", "dkDrag", "dkDock"},
        {"DragMode", "dmManual", "dmAutomatic"},
        {"Enabled", "True", "False"},
        {"Font.Height", std::nullopt, "-20"},
        {"ParentBiDiMode", "True", "False"},
        {"ParentFont", "True", "False"},
        {"ParentShowHint", "True", "False"},
        {"ShowHint", "False", "True"},
        {"PopupMenu", "", "Menu"},
        {"Touch.InteractiveGestures", std::nullopt, "[igPan]"},
        {"Visible", "True", "False"},
        {"OnDragDrop", "", "OnDragDrop"},
        // What every control keeps.
        {"Cursor", QvInt(crDefault), QvInt(crHandPoint)},
        {"Hint", "", "pista"},
        {"HelpType", "htContext", "htKeyword"},
        {"HelpKeyword", "", "ayuda"},
        {"HelpContext", "0", "347"},
    };
}

// A control made a tab stop (all but the group box and the panel) reads back taken out of the
// tab order; the others put in it.
std::vector<TPublishedCase> WindowedSettings(bool ATabStop = true) {
    return QvJoined({ShownSettings(),
                     {ATabStop ? TPublishedCase{"TabStop", "True", "False"} : TPublishedCase{"TabStop", "False", "True"}},
                     {{"Color", std::nullopt, QvInt(clYellow)},
                      {"ParentColor", std::nullopt, "False"},
                      {"DoubleBuffered", "False", "True"},
                      {"ImeMode", "imDontCare", "imClose"},
                      {"ImeName", "", "Entrada"},
                      {"TabOrder", std::nullopt, "0"}}});
}

std::vector<TPublishedCase> Captioned(std::vector<TPublishedCase> ARows) {
    return QvJoined({std::move(ARows), {{"Caption", std::nullopt, "Aceptar"}}});
}

struct TControlTable {
    const char* Name;
    TClass Class;
    std::vector<TPublishedCase> Rows;
    // Published names the rows leave out: bounds every control stores, events whose test form
    // has no handler of their kind, and a button's action (whose values would take the rows'
    // places; a case of its own).
    std::vector<std::string> Beside;
};

const std::vector<std::string> bounds = {"Left",       "Top",         "Width",       "Height",       "OnClick",
                                         "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp",    "OnMouseEnter",
                                         "OnMouseLeave", "OnResize",  "OnContextPopup", "OnDragOver", "OnEndDock",
                                         "OnEndDrag",  "OnGesture",   "OnStartDock", "OnStartDrag"};
const std::vector<std::string> windowedEvents = {"OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                                                 "OnMouseActivate"};

std::vector<std::string> BesideWindowed() {
    std::vector<std::string> names = bounds;
    names.insert(names.end(), windowedEvents.begin(), windowedEvents.end());
    return names;
}

std::vector<TPublishedCase> Without(std::vector<TPublishedCase> ARows, const std::string& APath) {
    std::erase_if(ARows, [&](const TPublishedCase& c) { return c.Path == APath; });
    return ARows;
}

std::vector<std::string> With(std::vector<std::string> ANames, const std::string& AName) {
    ANames.push_back(AName);
    return ANames;
}

// What an edit, a memo and a rich edit keep of their text and its typing; the text is upper
// case, as the rows turn typing to.
std::vector<TPublishedCase> TypingCases() {
    return {
        {"BorderStyle", "bsSingle", "bsNone"},
        {"HideSelection", "True", "False"},
        {"MaxLength", "0", "400"},
        {"ReadOnly", "False", "True"},
        {"OnChange", "", "OnShow"},
    };
}

std::vector<TPublishedCase> EditCases() {
    return QvJoined({TypingCases(),
                     {{"Alignment", "taLeftJustify", "taCenter"},
                      {"AutoSelect", "True", "False"},
                      {"AutoSize", "True", "False"},
                      {"CharCase", "ecNormal", "ecUpperCase"},
                      {"NumbersOnly", "False", "True"},
                      {"OEMConvert", "False", "True"},
                      {"PasswordChar", "0", QvInt('*')},
                      {"Text", "", "B12345678"},
                      {"TextHint", "", "NIF del declarante"}}});
}

// The lines after the settings that decide how they wrap.
std::vector<TPublishedCase> LinesCases() {
    return QvJoined({TypingCases(),
                     {{"ScrollBars", "ssNone", "ssVertical"},
                      {"WantReturns", "True", "False"},
                      {"WantTabs", "False", "True"},
                      {"WordWrap", "True", "False"},
                      {"Lines", "", "PRIMERA LINEA|SEGUNDA"}}});
}

std::vector<TPublishedCase> MemoCases() {
    return QvJoined({LinesCases(),
                     {{"Alignment", "taLeftJustify", "taRightJustify"},
                      {"CharCase", "ecNormal", "ecUpperCase"},
                      {"OEMConvert", "False", "True"}}});
}

// Rows of their own height for an owner-drawn list; the items sorted as they are given.
std::vector<TPublishedCase> ListBoxCases() {
    return {
        {"Style", "lbStandard", "lbOwnerDrawFixed"},
        {"AutoComplete", "True", "False"},
        {"AutoCompleteDelay", "500", "900"},
        {"BorderStyle", "bsSingle", "bsNone"},
        {"Columns", "0", "2"},
        {"ExtendedSelect", "True", "False"},
        {"IntegralHeight", "False", "True"},
        {"ItemHeight", "16", "22"},
        {"Items", "", "Alava|Burgos|Cuenca"},
        {"MultiSelect", "False", "True"},
        {"ScrollWidth", "0", "300"},
        {"Sorted", "False", "True"},
        {"TabWidth", "0", "12"},
        {"OnData", "", "OnData"},
        {"OnDataFind", "", "OnDataFind"},
        {"OnDataObject", "", "OnDataObject"},
        {"OnDrawItem", "", "OnDrawItem"},
        {"OnMeasureItem", "", "OnMeasureItem"},
    };
}

// An owner-drawn list with the second item chosen: its text is the box's.
std::vector<TPublishedCase> ComboBoxCases() {
    return {
        {"Style", "csDropDown", "csOwnerDrawFixed"},
        {"AutoComplete", "True", "False"},
        {"AutoCompleteDelay", "500", "900"},
        {"AutoDropDown", "False", "True"},
        {"AutoCloseUp", "False", "True"},
        {"CharCase", "ecNormal", "ecUpperCase"},
        {"DropDownCount", "8", "12"},
        {"ItemHeight", "16", "20"},
        {"MaxLength", "0", "30"},
        {"Sorted", "False", "True"},
        {"Items", "", "ALAVA|BURGOS|CUENCA"},
        {"Text", "", "BURGOS"},
        {"ItemIndex", "-1", "1"},
        {"OnChange", "", "OnShow"},
        {"OnCloseUp", "", "OnShow"},
        {"OnDrawItem", "", "OnDrawItem"},
        {"OnDropDown", "", "OnShow"},
        {"OnMeasureItem", "", "OnMeasureItem"},
        {"OnSelect", "", "OnShow"},
    };
}

// A position past the default range: the range comes back before it.
std::vector<TPublishedCase> ScrollBarCases() {
    return {
        {"Kind", "sbHorizontal", "sbVertical"},
        {"LargeChange", "1", "10"},
        {"SmallChange", "1", "2"},
        {"Min", "0", "20"},
        {"Max", "100", "500"},
        {"PageSize", "0", "50"},
        {"Position", "0", "300"},
        {"OnChange", "", "OnShow"},
        {"OnScroll", "", "OnScroll"},
    };
}

std::vector<TPublishedCase> ShapeCases() {
    return {
        {"Brush.Color", QvInt(clWhite), QvInt(clYellow)},
        {"Brush.Style", "bsSolid", "bsCross"},
        {"Pen.Color", QvInt(clBlack), QvInt(clRed)},
        {"Pen.Mode", "pmCopy", "pmXor"},
        {"Pen.Style", "psSolid", "psDash"},
        {"Pen.Width", "1", "3"},
        {"Shape", "stRectangle", "stEllipse"},
    };
}

// A speed button shows the control settings but no dragging, docking or touch, and keeps its
// place in a group (pressed there), its glyph strip's layout and how it looks.
std::vector<TPublishedCase> SpeedButtonCases() {
    std::vector<TPublishedCase> rows = Captioned(ShownSettings());
    for (const char* path : {"DragCursor", "DragKind", "DragMode", "Touch.InteractiveGestures", "OnDragDrop"})
        rows = Without(rows, path);
    return QvJoined({rows,
                     {{"Tag", "0", "7"},
                      {"AllowAllUp", "False", "True"},
                      {"GroupIndex", "0", "2"},
                      {"Down", "False", "True"},
                      {"Flat", "False", "True"},
                      {"Layout", "blGlyphLeft", "blGlyphTop"},
                      {"Margin", "-1", "3"},
                      {"NumGlyphs", "1", "2"},
                      {"Spacing", "4", "6"}}});
}

// The bounds and mouse events every control stores, and the events a speed button adds
// whose test form has no handler of their kind; its action and glyph have cases of their own.
const std::vector<std::string> speedButtonBeside = {
    "Left",         "Top",          "Width",       "Height",         "OnClick",         "OnDblClick", "OnMouseDown",
    "OnMouseMove",  "OnMouseUp",    "OnMouseEnter", "OnMouseLeave",  "OnResize",        "OnContextPopup",
    "OnMouseActivate", "Action",    "Glyph"};

const std::vector<TControlTable>& ControlTables() {
    static const std::vector<TControlTable> tables = {
        {"TButton", TButton::StaticClass(),
         QvJoined({Captioned(WindowedSettings()),
                   {{"Cancel", "False", "True"},
                    {"CommandLinkHint", "", "Presenta el modelo"},
                    {"Default", "False", "True"},
                    {"ModalResult", "0", "2"}}}),
         With(BesideWindowed(), "Action")},
        {"TCheckBox", TCheckBox::StaticClass(),
         QvJoined({Captioned(WindowedSettings()),
                   {{"Alignment", "taRightJustify", "taLeftJustify"},
                    {"AllowGrayed", "False", "True"},
                    {"State", "cbUnchecked", "cbGrayed"}}}),
         With(BesideWindowed(), "Action")},
        // A checked radio button is its group's tab stop, whatever was stored before.
        {"TRadioButton", TRadioButton::StaticClass(),
         QvJoined({Without(Captioned(WindowedSettings()), "TabStop"),
                   {{"Alignment", "taRightJustify", "taLeftJustify"}, {"Checked", "False", "True"}}}),
         With(With(BesideWindowed(), "TabStop"), "Action")},
        {"TGroupBox", TGroupBox::StaticClass(), Captioned(WindowedSettings(false)), BesideWindowed()},
        {"TEdit", TEdit::StaticClass(), QvJoined({WindowedSettings(), EditCases()}), BesideWindowed()},
        {"TMemo", TMemo::StaticClass(), QvJoined({WindowedSettings(), MemoCases()}), BesideWindowed()},
        {"TListBox", TListBox::StaticClass(), QvJoined({WindowedSettings(), ListBoxCases()}), BesideWindowed()},
        {"TComboBox", TComboBox::StaticClass(), QvJoined({WindowedSettings(), ComboBoxCases()}), BesideWindowed()},
        {"TRichEdit", TRichEdit::StaticClass(), QvJoined({WindowedSettings(), LinesCases()}), BesideWindowed()},
        {"TTreeView", TTreeView::StaticClass(), WindowedSettings(), BesideWindowed()},
        {"TListView", TListView::StaticClass(), WindowedSettings(), BesideWindowed()},
        {"TScrollBar", TScrollBar::StaticClass(), QvJoined({WindowedSettings(), ScrollBarCases()}), BesideWindowed()},
        // The panel and the label keep their own caption and colour (and the panel its bevel).
        {"TPanel", TPanel::StaticClass(),
         QvJoined({Captioned(WindowedSettings(false)),
                   {{"BevelOuter", "bvRaised", "bvLowered"}, {"BorderWidth", "0", "4"}}}),
         BesideWindowed()},
        {"TLabel", TLabel::StaticClass(),
         QvJoined({Captioned(ShownSettings()),
                   {{"Alignment", "taLeftJustify", "taCenter"},
                    {"AutoSize", "True", "False"},
                    {"Color", std::nullopt, QvInt(clYellow)},
                    {"Layout", "tlTop", "tlCenter"}}}),
         bounds},
        {"TShape", TShape::StaticClass(), QvJoined({ShownSettings(), ShapeCases()}), bounds},
        {"TSpeedButton", TSpeedButton::StaticClass(), SpeedButtonCases(), speedButtonBeside},
    };
    return tables;
}

TControl* AddControl(const TControlTable& ATable, TPlatformForm& AForm, const String& AName = u"Control") {
    auto* control = ATable.Class->Create<TControl>(&AForm);
    control->SetName(AName);
    control->SetParent(&AForm);
    return control;
}

TEST(PublishedPlatformTest, EachStandardControlPublishesExactlyItsTable) {
    for (const TControlTable& table : ControlTables()) {
        std::vector<std::string> names = QvTopNames(table.Rows);
        names.insert(names.end(), table.Beside.begin(), table.Beside.end());
        EXPECT_TRUE(QvPublishesExactly(table.Class, names)) << table.Name;
    }
}

// A standard control set away from its defaults on one form comes back on another, made from
// its class: a form saved with the hint switch on reads back with it on.
TEST(PublishedPlatformTest, EveryStandardControlSettingComesBackFromAStream) {
    for (const TControlTable& table : ControlTables()) {
        SCOPED_TRACE(table.Name);
        const std::function<TControl*(TPlatformForm&)> add = [&table](TPlatformForm& AForm) {
            return AddControl(table, AForm);
        };
        QvExpectSettingsComeBack(add, table.Class, table.Rows);
    }
}

// A fresh standard control shows the defaults its table lists and a form holding it writes
// none of them.
TEST(PublishedPlatformTest, AFreshStandardControlWritesNoneOfItsDefaults) {
    for (const TControlTable& table : ControlTables()) {
        SCOPED_TRACE(table.Name);
        TPlatformForm form(nullptr);
        QvExpectDefaultsNotWritten(&form, AddControl(table, form), table.Rows);
    }
}

// A form saved with filled lists, a chosen item (the second of two that read alike), typed
// text and a bar scrolled past its default range reads back with every published value of
// each control as it was written.
TEST(PublishedPlatformTest, AFormOfFilledStandardControlsReadsBackEqual) {
    TPlatformForm written(nullptr);
    auto* memo = QvAddControl<TMemo>(&written, u"Notas");
    memo->Lines()->SetText(u"Primera linea\nSegunda linea\n");
    auto* list = QvAddControl<TListBox>(&written, u"Provincias");
    list->Items()->SetText(u"Alava\nBurgos\nCuenca\n");
    auto* chosen = QvAddControl<TComboBox>(&written, u"Ejercicio");
    chosen->Items()->SetText(u"Villanueva\nCastillo\nVillanueva\n");
    chosen->SetItemIndex(2);
    auto* typed = QvAddControl<TComboBox>(&written, u"Municipio");
    typed->Items()->SetText(u"Avila\nBurgos\n");
    typed->SetText(u"Zamora");
    QvAddControl<TEdit>(&written, u"Nif")->SetText(u"B12345678");
    auto* bar = QvAddControl<TScrollBar>(&written, u"Desplazamiento");
    bar->SetKind(sbVertical);
    bar->SetParams(300, 0, 500);
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TPlatformForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    for (const String name : {u"Notas", u"Provincias", u"Ejercicio", u"Municipio", u"Nif", u"Desplazamiento"}) {
        SCOPED_TRACE(QvAsText(name));
        TComponent* back = read.FindComponent(name);
        ASSERT_NE(back, nullptr);
        QvExpectSameProperties(written.FindComponent(name), back);
    }
    // The values themselves, so that a control publishing none of them cannot pass as equal.
    auto* memoBack = dynamic_cast<TMemo*>(read.FindComponent(u"Notas"));
    auto* listBack = dynamic_cast<TListBox*>(read.FindComponent(u"Provincias"));
    auto* chosenBack = dynamic_cast<TComboBox*>(read.FindComponent(u"Ejercicio"));
    auto* typedBack = dynamic_cast<TComboBox*>(read.FindComponent(u"Municipio"));
    auto* editBack = dynamic_cast<TEdit*>(read.FindComponent(u"Nif"));
    auto* barBack = dynamic_cast<TScrollBar*>(read.FindComponent(u"Desplazamiento"));
    ASSERT_TRUE(memoBack && listBack && chosenBack && typedBack && editBack && barBack);
    ASSERT_EQ(memoBack->Lines()->Count(), 2);
    EXPECT_EQ(memoBack->Lines()->Get(1), u"Segunda linea");
    ASSERT_EQ(listBack->Items()->Count(), 3);
    EXPECT_EQ(listBack->Items()->Get(2), u"Cuenca");
    EXPECT_EQ(chosenBack->Items()->Count(), 3);
    EXPECT_EQ(chosenBack->ItemIndex(), 2);
    EXPECT_EQ(chosenBack->Text(), u"Villanueva");
    EXPECT_EQ(typedBack->Items()->Count(), 2);
    EXPECT_EQ(typedBack->Text(), u"Zamora");
    EXPECT_EQ(editBack->Text(), u"B12345678");
    EXPECT_EQ(barBack->Kind(), sbVertical);
    EXPECT_EQ(barBack->Position(), 300);
    EXPECT_EQ(barBack->Width(), bar->Width());
    EXPECT_EQ(barBack->Height(), bar->Height());
}

// The form's own settings, written from the host's form: its hint switch among the control
// settings a form shows, its window's look and placement, and its events.
std::vector<TPublishedCase> FormCases() {
    return {
        {"BiDiMode", "bdLeftToRight", "bdRightToLeft"},
        {"Caption", std::nullopt, "Declaracion"},
        {"Color", QvInt(clBtnFace), QvInt(clYellow)},
        {"Constraints.MinWidth", "0", "200"},
        {"DoubleBuffered", "False", "True"},
        {"DragKind", "dkDrag", "dkDock"},
        {"DragMode", "dmManual", "dmAutomatic"},
        {"Enabled", "True", "False"},
        {"Font.Height", std::nullopt, "-17"},
        {"ParentBiDiMode", "True", "False"},
        {"PopupMenu", "", "Menu"},
        {"ShowHint", "False", "True"},
        {"Touch.InteractiveGestures", std::nullopt, "[igZoom]"},
        {"AlphaBlend", "False", "True"},
        {"AlphaBlendValue", "255", "200"},
        {"BorderIcons", "[biSystemMenu,biMinimize,biMaximize]", "[biSystemMenu]"},
        {"BorderStyle", "bsSizeable", "bsDialog"},
        {"DefaultMonitor", "dmActiveForm", "dmPrimary"},
        {"FormStyle", "fsNormal", "fsStayOnTop"},
        {"KeyPreview", "False", "True"},
        {"Menu", "", "Principal"},
        {"PopupMode", "pmNone", "pmAuto"},
        {"Position", "poDesigned", "poScreenCenter"},
        {"TransparentColor", "False", "True"},
        {"TransparentColorValue", QvInt(clBlack), QvInt(clFuchsia)},
        {"WindowState", "wsNormal", "wsMaximized"},
        {"OnClose", "", "OnClose"},
        {"OnCloseQuery", "", "OnCloseQuery"},
        {"OnShortCut", "", "OnShortCut"},
        {"OnShow", "", "OnShow"},
        {"OnActivate", "", "OnShow"},
        {"OnCreate", "", "OnShow"},
        {"OnDeactivate", "", "OnShow"},
        {"OnDestroy", "", "OnShow"},
        {"OnHide", "", "OnShow"},
        {"OnPaint", "", "OnShow"},
        {"OnDragDrop", "", "OnDragDrop"},
        {"Cursor", QvInt(crDefault), QvInt(crHourGlass)},
        {"Hint", "", "Modelo 347"},
        {"HelpType", "htContext", "htKeyword"},
        {"HelpKeyword", "", "modelo"},
        {"HelpContext", "0", "12"},
    };
}

// Published beside the table: the bounds, the active control (a case of its own) and the
// events whose test form has no handler of their kind.
const std::vector<std::string> formNamesBeside = {
    "Left",         "Top",          "Width",        "Height",       "ActiveControl", "ParentFont", "OnCanResize",
    "OnConstrainedResize", "OnDragOver", "OnEndDock", "OnGesture",  "OnMouseActivate", "OnMouseWheel",
    "OnMouseWheelDown", "OnMouseWheelUp", "OnStartDock", "OnClick", "OnDblClick",   "OnMouseDown",
    "OnMouseMove",  "OnMouseUp",    "OnMouseEnter", "OnMouseLeave", "OnResize",      "OnContextPopup",
    "OnEnter",      "OnExit",       "OnKeyDown",    "OnKeyPress",   "OnKeyUp"};

TEST(PublishedPlatformTest, TheFormKeepsItsOwnSettings) {
    std::vector<std::string> names = QvTopNames(FormCases());
    names.insert(names.end(), formNamesBeside.begin(), formNamesBeside.end());
    EXPECT_TRUE(QvPublishesExactly(TForm::StaticClass(), names));
    {
        TPlatformForm fresh(nullptr);
        QvExpectDefaults(&fresh, FormCases());
    }
    TMemoryStream stream;
    {
        TPlatformForm written(nullptr);
        auto* edit = new TEdit(&written);
        edit->SetName(u"Nif");
        edit->SetParent(&written);
        // A form takes an active control it can focus: shown for the moment.
        written.SetVisible(true);
        written.SetActiveControl(edit);
        written.SetVisible(false);
        QvSetValues(&written, FormCases(), &written);
        WriteComponentToStream(stream, &written);
    }
    TPlatformForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    QvExpectValues(&read, FormCases());
    EXPECT_EQ(read.ActiveControl(), read.FindComponent(u"Nif"));
}

// An action keeps what its clients show and how it runs.
std::vector<TPublishedCase> ActionCases() {
    return {
        {"AutoCheck", "False", "True"},
        {"Caption", "", "Consultar"},
        {"Category", "", "Declaracion"},
        {"Checked", "False", "True"},
        {"DisableIfNoHandler", "True", "False"},
        {"Enabled", "True", "False"},
        {"GroupIndex", "0", "2"},
        {"HelpContext", "0", "40"},
        {"Hint", "", "Consulta los terceros"},
        {"ImageIndex", "-1", "3"},
        {"ShortCut", "0", QvInt(0x4000 | 'Q')},
        {"Visible", "True", "False"},
        {"OnExecute", "", "OnShow"},
        {"OnUpdate", "", "OnShow"},
    };
}

TEST(PublishedPlatformTest, AnActionKeepsWhatItsClientsShow) {
    EXPECT_TRUE(QvPublishesExactly(TAction::StaticClass(), QvTopNames(ActionCases())));
    TMemoryStream stream;
    {
        TPlatformForm written(nullptr);
        auto* fresh = new TAction(&written);
        QvExpectDefaults(fresh, ActionCases());
        auto* action = new TAction(&written);
        action->SetName(u"Consultar");
        QvSetValues(action, ActionCases(), &written);
        WriteComponentToStream(stream, &written);
    }
    TPlatformForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* back = dynamic_cast<TAction*>(read.FindComponent(u"Consultar"));
    ASSERT_NE(back, nullptr);
    QvExpectValues(back, ActionCases());
}

// A button, check box, radio button and speed button linked to an action read back linked to
// it, showing what it gives them: the action comes after them in the stream, as when it is
// made last.
TEST(PublishedPlatformTest, ButtonsReadBackLinkedToTheirAction) {
    const std::vector<TClass> buttons = {TButton::StaticClass(), TCheckBox::StaticClass(),
                                         TRadioButton::StaticClass(), TSpeedButton::StaticClass()};
    TMemoryStream stream;
    {
        TPlatformForm written(nullptr);
        std::vector<TControl*> controls;
        for (TClass cls : buttons) {
            auto* control = cls->Create<TControl>(&written);
            control->SetName(u"Boton" + cls->ClassName());
            control->SetParent(&written);
            controls.push_back(control);
        }
        auto* action = new TAction(&written);
        action->SetName(u"Consultar");
        action->SetCaption(u"Consultar terceros");
        action->SetHint(u"Consulta los terceros");
        for (TControl* control : controls) control->SetAction(action);
        WriteComponentToStream(stream, &written);
    }
    TPlatformForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TComponent* action = read.FindComponent(u"Consultar");
    ASSERT_NE(action, nullptr);
    for (TClass cls : buttons) {
        SCOPED_TRACE(QvAsText(cls->ClassName()));
        auto* back = dynamic_cast<TControl*>(read.FindComponent(u"Boton" + cls->ClassName()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Action(), action);
        EXPECT_EQ(back->Caption(), u"Consultar terceros");
        EXPECT_EQ(back->Hint(), u"Consulta los terceros");
    }
}

// A speed button keeps its glyph strip: the images pixel for pixel and how many there are.
TEST(PublishedPlatformTest, ASpeedButtonKeepsItsGlyphStrip) {
    TBitmap strip;
    strip.SetWidth(32);
    strip.SetHeight(16);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(Rect(0, 0, 16, 16));
    strip.Canvas()->Brush()->SetColor(clBlue);
    strip.Canvas()->FillRect(Rect(16, 0, 32, 16));
    strip.Canvas()->SetPixels(3, 5, clYellow);
    TMemoryStream stream;
    {
        TPlatformForm written(nullptr);
        auto* button = QvAddControl<TSpeedButton>(&written, u"Imprimir");
        button->SetGlyph(&strip);
        ASSERT_EQ(button->NumGlyphs(), 2) << "a strip two squares wide";
        WriteComponentToStream(stream, &written);
    }
    TPlatformForm read(nullptr);
    auto* back = dynamic_cast<TSpeedButton*>(QvReadBackControl(stream, &read, u"Imprimir", TSpeedButton::StaticClass()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NumGlyphs(), 2);
    TBitmap* glyph = back->Glyph();
    ASSERT_EQ(glyph->Width(), 32);
    ASSERT_EQ(glyph->Height(), 16);
    for (const auto& [x, y, color] : {std::tuple{3, 5, clYellow}, std::tuple{8, 8, clRed}, std::tuple{20, 4, clBlue}})
        EXPECT_EQ(glyph->Canvas()->Pixels(x, y), color) << x << "," << y;
}

}  // namespace

namespace {

// A menu keeps how its items are drawn; a pop-up menu where and on which button it opens and
// the handlers that hear it open and close.
std::vector<TPublishedCase> MainMenuCases() { return {{"OwnerDraw", "False", "True"}}; }

std::vector<TPublishedCase> PopupMenuCases() {
    return QvJoined({MainMenuCases(),
                     {{"Alignment", "paLeft", "paCenter"},
                      {"AutoPopup", "True", "False"},
                      {"TrackButton", "tbRightButton", "tbLeftButton"},
                      {"OnClose", "", "OnShow"},
                      {"OnPopup", "", "OnShow"}}});
}

struct TComponentTable {
    const char* Name;
    TClass Class;
    std::vector<TPublishedCase> Rows;
};

const std::vector<TComponentTable>& ComponentTables() {
    static const std::vector<TComponentTable> tables = {
        {"TMainMenu", TMainMenu::StaticClass(), MainMenuCases()},
        {"TPopupMenu", TPopupMenu::StaticClass(), PopupMenuCases()},
    };
    return tables;
}

// A component of the platform kept in a form stream publishes exactly its table, shows its
// defaults fresh and comes back from a stream, made from its class, with every row set.
TEST(PublishedPlatformTest, EachPlatformComponentKeepsItsTable) {
    for (const TComponentTable& table : ComponentTables()) {
        SCOPED_TRACE(table.Name);
        EXPECT_TRUE(QvPublishesExactly(table.Class, QvTopNames(table.Rows)));
        TMemoryStream stream;
        {
            TPlatformForm written(nullptr);
            TComponent* fresh = table.Class->Create<TComponent>(&written);
            QvExpectDefaults(fresh, table.Rows);
            fresh->SetName(u"Kept");
            QvSetValues(fresh, table.Rows, &written);
            WriteComponentToStream(stream, &written);
        }
        TPlatformForm read(nullptr);
        stream.SetPosition(0);
        ReadComponentFromStream(stream, &read);
        TComponent* back = read.FindComponent(u"Kept");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->ClassType(), table.Class);
        QvExpectValues(back, table.Rows);
    }
}

// The classes this binary's own tests register, which are not the platform's.
const std::set<std::string> fixtureClassNames = {"TPlatformForm", "TStreamedControl", "TPlainControl"};

// Every class of the platform that streams may name here has a table above: one registered
// without a table fails, naming it.
TEST(PublishedPlatformTest, EveryRegisteredPlatformClassHasATable) {
    std::set<TClass> tabled;
    for (const TControlTable& table : ControlTables()) tabled.insert(table.Class);
    for (const TComponentTable& table : ComponentTables()) tabled.insert(table.Class);
    tabled.insert(TAction::StaticClass());  // ActionCases
    const std::vector<TClass> registered = QvRegisteredPlatformClasses(fixtureClassNames);
    for (TClass cls : registered)
        EXPECT_TRUE(tabled.count(cls)) << QvAsText(cls->ClassName()) << " is registered without a table";
    EXPECT_EQ(registered.size(), tabled.size())
        << "the standard controls, the menus and the action";
}

}  // namespace
