// What the panels library's controls keep in a form stream: the panel, the status bar, the
// status pane and the size panel. Each table is written from the class's published list: the
// class publishes exactly its names, a fresh control reads each listed default and writes
// none of them, and every setting (a value other than its default) comes back from a stream
// read into a form without the control, so the control is made from its registered class.

#include "panels/RzPanel.h"
#include "panels/RzSplit.h"
#include "panels/RzStatus.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "tests/support/PublishedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A form with what the controls' settings refer to; the controls themselves are added by the
// tests.
class TPanelsForm : public TForm {
    QV_CLASS(TPanelsForm, TForm)
    explicit TPanelsForm(TComponent* AOwner) : TForm(AOwner) {
        // The tables refer to the two components made below by name: PopupMenu is set to "Menu"
        // and FrameController to "Frames". Renaming either one here breaks those rows. The
        // "Settings" that a frame controller's RegIniFile names is not made here; the component
        // test adds it itself.
        SetName(u"PanelsForm");
        SetBounds(0, 0, 600, 400);
        (new TPopupMenu(this))->SetName(u"Menu");
        (new TRzFrameController(this))->SetName(u"Frames");
    }
    // Serves controls that go straight on the form. A control that has to sit inside another, such
    // as a pane in a status bar, is made by hand in the tests with the form as its owner and then
    // given its parent.
    template <typename C>
    C* Add(const String& AName) {
        return QvAddControl<C>(this, AName);
    }
    TQvAnyHandler AnyHandler;
};

// Builds the handler's name from the event alone: PANEL_HANDLER(TRzPanel, OnPaint) gives
// "PanelOnPaint", the text the tables use as that event's setting. The class is not part of the
// name, so an event that several classes share needs one entry, under whichever of them is named.
#define PANEL_HANDLER(Class, Event) QV_ANY_HANDLER_FOR(TPanelsForm, Class, Event, u"Panel" #Event)

// The bool exists so that the call runs during static initialisation, before a test body asks for
// a handler by name. An event row in a table needs its entry here: "OnGesture" is set to
// "PanelOnGesture", which is found only because it is published in this list.
const bool panelsFormMethods = PublishMethods(
    TPanelsForm::StaticClass(),
    {
        PANEL_HANDLER(TRzPanel, OnPaint), PANEL_HANDLER(TRzPanel, OnCanResize), PANEL_HANDLER(TRzPanel, OnClick),
        PANEL_HANDLER(TRzPanel, OnDblClick), PANEL_HANDLER(TRzPanel, OnDragDrop),
        PANEL_HANDLER(TRzPanel, OnDragOver), PANEL_HANDLER(TRzPanel, OnEndDock), PANEL_HANDLER(TRzPanel, OnEndDrag),
        PANEL_HANDLER(TRzPanel, OnStartDock), PANEL_HANDLER(TRzPanel, OnStartDrag),
        PANEL_HANDLER(TRzPanel, OnEnter), PANEL_HANDLER(TRzPanel, OnExit), PANEL_HANDLER(TRzPanel, OnKeyDown),
        PANEL_HANDLER(TRzPanel, OnKeyPress), PANEL_HANDLER(TRzPanel, OnKeyUp), PANEL_HANDLER(TRzPanel, OnMouseDown),
        PANEL_HANDLER(TRzPanel, OnMouseMove), PANEL_HANDLER(TRzPanel, OnMouseUp),
        PANEL_HANDLER(TRzPanel, OnMouseEnter), PANEL_HANDLER(TRzPanel, OnMouseLeave),
        PANEL_HANDLER(TRzPanel, OnResize), PANEL_HANDLER(TRzPanel, OnContextPopup),
        PANEL_HANDLER(TRzStatusPane, OnGesture), PANEL_HANDLER(TRzSizePanel, OnHotSpotClick),
        PANEL_HANDLER(TRzStatusPane, OnMouseActivate), PANEL_HANDLER(TRzSizePanel, OnConstrainedResize),
    });

// The control settings every class of the library keeps, with the common defaults.
const std::vector<TPublishedCase> controlCases = {
    {"Anchors", "[akLeft,akTop]", "[akLeft,akRight]"},
    {"BiDiMode", "bdLeftToRight", "bdRightToLeft"},
    {"ParentBiDiMode", "True", "False"},
    {"Constraints.MaxWidth", "0", "500"},
    {"Constraints.MinHeight", "0", "10"},
    {"DragCursor", QvInt(crDrag), QvInt(crHandPoint)},
    {"DragKind", "dkDrag", "dkDock"},
    {"DragMode", "dmManual", "dmAutomatic"},
    {"Enabled", "True", "False"},
    {"Font.Height", std::nullopt, "-15"},
    {"ParentFont", "True", "False"},
    {"Hint", "", "Estado"},
    // The host's settings every control keeps.
    {"Cursor", QvInt(crDefault), QvInt(crHandPoint)},
    {"HelpType", "htContext", "htKeyword"},
    {"HelpKeyword", "", "estado"},
    {"HelpContext", "0", "1404"},
    {"ShowHint", "False", "True"},
    {"ParentShowHint", "True", "False"},
    {"PopupMenu", "", "Menu"},
    {"Visible", "True", "False"},
};

// The events every class keeps.
const std::vector<TPublishedCase> controlEventCases = {
    {"OnClick", "", "PanelOnClick"},         {"OnContextPopup", "", "PanelOnContextPopup"},
    {"OnDblClick", "", "PanelOnDblClick"},   {"OnDragDrop", "", "PanelOnDragDrop"},
    {"OnDragOver", "", "PanelOnDragOver"},   {"OnEndDock", "", "PanelOnEndDock"},
    {"OnEndDrag", "", "PanelOnEndDrag"},     {"OnMouseDown", "", "PanelOnMouseDown"},
    {"OnMouseEnter", "", "PanelOnMouseEnter"}, {"OnMouseLeave", "", "PanelOnMouseLeave"},
    {"OnMouseMove", "", "PanelOnMouseMove"}, {"OnMouseUp", "", "PanelOnMouseUp"},
    {"OnStartDock", "", "PanelOnStartDock"}, {"OnStartDrag", "", "PanelOnStartDrag"},
};

// A panel's own settings and the host panel's it keeps.
const std::vector<TPublishedCase> panelOwnCases = {
    {"Alignment", "taCenter", "taRightJustify"},
    {"AlignmentVertical", "avCenter", "avBottom"},
    {"BevelWidth", "1", "3"},
    {"BorderColor", QvInt(clBtnFace), QvInt(clNavy)},
    {"BorderHighlight", QvInt(clBtnHighlight), QvInt(clYellow)},
    {"BorderInner", "fsNone", "fsLowered"},
    {"BorderOuter", "fsRaised", "fsButtonUp"},
    {"BorderShadow", QvInt(clBtnShadow), QvInt(clMaroon)},
    {"BorderSides", "[sdLeft,sdTop,sdRight,sdBottom]", "[sdTop,sdBottom]"},
    {"BorderWidth", "0", "2"},
    {"Caption", "", "Resumen"},
    {"Color", QvInt(clBtnFace), QvInt(clCream)},
    {"DockSite", "False", "True"},
    {"FlatColor", QvInt(clBtnShadow), QvInt(clGreen)},
    {"FlatColorAdjustment", "30", "10"},
    {"FrameController", "", "Frames"},
    {"FrameControllerNotifications",
     "[fcpColor,fcpFocusColor,fcpDisabledColor,fcpReadOnlyColor,fcpReadOnlyColorOnFocus,fcpParentColor,"
     "fcpFlatButtonColor,fcpFlatButtons,fcpFrameColor,fcpFrameHotColor,fcpFrameHotTrack,fcpFrameHotStyle,"
     "fcpFrameSides,fcpFrameStyle,fcpFrameVisible,fcpFramingPreference]",
     "[fcpColor,fcpFrameStyle]"},
    {"FullRepaint", "True", "False"},
    {"GradientColorStart", QvInt(clWhite), QvInt(clAqua)},
    {"GradientColorStop", QvInt(clBtnFace), QvInt(clBlue)},
    {"GradientColorStyle", "gcsSystem", "gcsCustom"},
    {"GradientDirection", "gdHorizontalEnd", "gdVerticalCenter"},
    {"GridColor", QvInt(clBtnShadow), QvInt(clRed)},
    {"GridStyle", "gsDots", "gsSolidLines"},
    {"GridXSize", "8", "12"},
    {"GridYSize", "8", "6"},
    {"Locked", "False", "True"},
    {"PaintClientArea", "True", "False"},
    {"ShowDockClientCaptions", "True", "False"},
    {"ShowGrid", "False", "True"},
    {"TabOrder", std::nullopt, "0"},
    {"TabStop", "False", "True"},
    {"TextMargin", "0", "4"},
    {"TextMarginVertical", "0", "3"},
    {"Transparent", "False", "True"},
    {"UseDockManager", "False", "True"},
    {"VisualStyle", "vsWinXP", "vsGradient"},
    {"WordWrap", "True", "False"},
    {"OnPaint", "", "PanelOnPaint"},
    {"OnCanResize", "", "PanelOnCanResize"},
    {"OnEnter", "", "PanelOnEnter"},
    {"OnExit", "", "PanelOnExit"},
    {"OnKeyDown", "", "PanelOnKeyDown"},
    {"OnKeyPress", "", "PanelOnKeyPress"},
    {"OnKeyUp", "", "PanelOnKeyUp"},
    {"OnResize", "", "PanelOnResize"},
};

// Lays a class's own rows over a common table and returns the result; the caller's table is
// untouched because ACases is a copy. Rows are matched on Path. For the status bar, "Anchors" is
// already there and gets the bar's default and setting in the same place, while "AutoStyle" is not
// and goes to the end.
std::vector<TPublishedCase> Replaced(std::vector<TPublishedCase> ACases, const std::vector<TPublishedCase>& AOwn) {
    for (const TPublishedCase& own : AOwn) {
        // Looks through the rows as they stand now, those appended earlier in this loop included,
        // so a path given twice in AOwn ends up once, with the later row. Only the first match is
        // replaced, so a path must not occur twice in ACases. The search starts afresh for each
        // row because push_back may move the vector's storage.
        auto same = std::find_if(ACases.begin(), ACases.end(), [&](const TPublishedCase& c) { return c.Path == own.Path; });
        if (same != ACases.end())
            *same = own;
        else
            ACases.push_back(own);
    }
    return ACases;
}

// Align is joined in by each class rather than kept in controlCases, since its default differs:
// alNone here, alBottom for the status bar, alLeft for the size panel. Static initialisation runs
// from top to bottom in a file, so the tables joined here must stay above this one; placed lower,
// they would be read before they are constructed.
const std::vector<TPublishedCase> panelCases =
    QvJoined({{{"Align", "alNone", "alTop"}}, controlCases, controlEventCases, panelOwnCases});

// The status bar starts at the bottom, without an outer border; changing a border makes its
// style its own (AutoStyle off), so that loading keeps it.
const std::vector<TPublishedCase> statusBarCases = Replaced(
    QvJoined({{{"Align", "alBottom", "alTop"}}, controlCases, controlEventCases, panelOwnCases}),
    {
        {"Anchors", "[akLeft,akRight,akBottom]", "[akLeft,akRight]"},
        {"BorderOuter", "fsNone", "fsLowered"},
        {"AutoStyle", "True", "False"},
        {"AutoScalePanes", "False", "True"},
        {"ShowSizeGrip", "True", "False"},
        {"SimpleCaption", "", "Listo"},
        {"SimpleFrameStyle", "fsFlat", "fsGroove"},
        {"SimpleStatus", "False", "True"},
    });

// The size panel starts docked to the left, without an outer border.
const std::vector<TPublishedCase> sizePanelCases = Replaced(
    QvJoined({{{"Align", "alLeft", "alBottom"}}, controlCases, controlEventCases, panelOwnCases}),
    {
        {"Anchors", "[akLeft,akTop,akBottom]", "[akLeft,akRight]"},
        {"BorderOuter", "fsNone", "fsRaised"},
        {"GradientColorAdjustment", "30", "60"},
        {"GradientPath", "gpTopToBottom", "gpBottomToTop"},
        {"HotSpotColor", QvInt(clBtnFace), QvInt(clLime)},
        {"HotSpotDotColor", QvInt(clHighlight), QvInt(clPurple)},
        {"HotSpotFrameColor", QvInt(clBtnShadow), QvInt(clOlive)},
        {"HotSpotHighlight", QvInt(clWindow), QvInt(clSilver)},
        {"HotSpotIgnoreMargins", "False", "True"},
        {"HotSpotSizePercent", "40", "60"},
        {"HotSpotVisible", "False", "True"},
        {"LockBar", "False", "True"},
        {"MarginMax", "0", "50"},
        {"MarginMin", "0", "20"},
        {"RealTimeDrag", "False", "True"},
        {"Side", "sdLeft", "sdTop"},
        {"SizeBarStyle", "ssStandard", "ssBump"},
        {"SizeBarWidth", "4", "9"},
        {"OnHotSpotClick", "", "PanelOnHotSpotClick"},
        {"OnConstrainedResize", "", "PanelOnConstrainedResize"},
    });

// A pane takes its parent's colour and fills with it until given a fill of its own.
const std::vector<TPublishedCase> statusPaneCases = QvJoined({
    {{"Align", "alNone", "alRight"}},
    controlCases,
    controlEventCases,
    {
        {"Alignment", "taLeftJustify", "taCenter"},
        {"AutoHint", "False", "True"},
        {"AutoSize", "False", "True"},
        {"BlinkColor", QvInt(clHighlight), QvInt(clRed)},
        {"Blinking", "False", "True"},
        {"BlinkIntervalOff", "500", "300"},
        {"BlinkIntervalOn", "500", "700"},
        {"BorderWidth", "1", "2"},
        {"Caption", "", "No conectado"},
        {"CaptionOffset", "2", "5"},
        {"Color", std::nullopt, QvInt(clInfoBk)},
        {"ParentColor", "True", "False"},
        {"DefaultWidth", "40", "60"},
        {"FillColor", std::nullopt, QvInt(clSkyBlue)},
        {"ParentFillColor", "True", "False"},
        {"FlatColor", QvInt(clBtnShadow), QvInt(clGreen)},
        {"FlatColorAdjustment", "30", "0"},
        {"FrameController", "", "Frames"},
        {"FrameControllerNotifications",
         "[fcpColor,fcpFocusColor,fcpDisabledColor,fcpReadOnlyColor,fcpReadOnlyColorOnFocus,fcpParentColor,"
         "fcpFlatButtonColor,fcpFlatButtons,fcpFrameColor,fcpFrameHotColor,fcpFrameHotTrack,fcpFrameHotStyle,"
         "fcpFrameSides,fcpFrameStyle,fcpFrameVisible,fcpFramingPreference]",
         "[fcpFrameColor]"},
        {"FrameStyle", "fsFlat", "fsGroove"},
        {"Transparent", "True", "False"},
        {"OnGesture", "", "PanelOnGesture"},
        {"OnMouseActivate", "", "PanelOnMouseActivate"},
    },
});

// Bounds every control stores beside its table.
const std::vector<std::string> boundsNames = {"Left", "Top", "Width", "Height"};
// A panel's colour is its own by default, so its table sets the colour and leaves ParentColor
// at its default; a panel on its parent's colour has a case of its own.
const std::vector<std::string> panelNamesBesideTable = {"ParentColor"};

// Ties a class to its table and to a way of making one of its controls, so that the tests can run
// over all the classes in a loop. Cases points at a table of this file and copies nothing. Add
// makes the control on the form it is given, which lets each test choose a fresh form.
struct TPanelClassCase {
    const char* Name;
    TClass Class;
    const std::vector<TPublishedCase>* Cases;
    std::function<TControl*(TPanelsForm&)> Add;
};

// One row takes a class through the name, registration, default and setting tests. A new control
// class of the library needs its table above, its row here and a higher count in the registration
// test.
const TPanelClassCase panelClasses[] = {
    {"TRzPanel", TRzPanel::StaticClass(), &panelCases, [](TPanelsForm& F) -> TControl* { return F.Add<TRzPanel>(u"Control"); }},
    {"TRzStatusBar", TRzStatusBar::StaticClass(), &statusBarCases,
     [](TPanelsForm& F) -> TControl* { return F.Add<TRzStatusBar>(u"Control"); }},
    {"TRzSizePanel", TRzSizePanel::StaticClass(), &sizePanelCases,
     [](TPanelsForm& F) -> TControl* { return F.Add<TRzSizePanel>(u"Control"); }},
    {"TRzStatusPane", TRzStatusPane::StaticClass(), &statusPaneCases,
     [](TPanelsForm& F) -> TControl* { return F.Add<TRzStatusPane>(u"Control"); }},
};

// Gives the full list of names a class must publish: the table's, the four bounds and, for the
// panels, ParentColor. Table paths may be dotted, such as Constraints.MaxWidth, so they go through
// QvTopNames before they are compared with property names.
std::vector<std::string> PublishedNamesOf(const TPanelClassCase& AClass) {
    std::vector<std::string> names = QvTopNames(*AClass.Cases);
    names.insert(names.end(), boundsNames.begin(), boundsNames.end());
    // The pane's table has a ParentColor row of its own, so adding the name here would list it
    // twice. The tables of the panel, the status bar and the size panel have none.
    if (AClass.Class != TRzStatusPane::StaticClass())
        names.insert(names.end(), panelNamesBesideTable.begin(), panelNamesBesideTable.end());
    return names;
}

TEST(RzPublishedTest, EachClassPublishesExactlyItsList) {
    // EXPECT rather than ASSERT lets the loop go on after a class that fails, so one run shows
    // every class whose list is off.
    for (const TPanelClassCase& c : panelClasses) EXPECT_TRUE(QvPublishesExactly(c.Class, PublishedNamesOf(c)));
}

// The library's components, each with its table below.
const char* const panelComponentNames[] = {"TRzFrameController", "TRzRegIniFile"};

// Every class of the library that streams may name has a table: one registered without a
// table fails, naming it.
TEST(RzPublishedTest, EveryRegisteredClassOfTheLibraryHasATable) {
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const std::string name = QvAsText(cls->ClassName());
        // With a start of 0, rfind can match only at the beginning, which makes this a prefix
        // test: "TRzPanel" gives 0 and is checked, "TForm" gives npos and is passed over.
        if (name.rfind("TRz", 0) != 0) continue;
        ++checked;
        // Controls are found by class reference, as their rows hold one. The components below are
        // listed as text, so they are compared by name; one side is a std::string, so the
        // characters are compared and not the pointers.
        const bool control = std::any_of(std::begin(panelClasses), std::end(panelClasses),
                                         [&](const TPanelClassCase& c) { return c.Class == cls; });
        const bool component = std::any_of(std::begin(panelComponentNames), std::end(panelComponentNames),
                                           [&](const char* listed) { return name == listed; });
        EXPECT_TRUE(control || component) << name << " is registered without a table";
    }
    // Four rows in panelClasses and two component names make 6. Without the count the test would
    // also pass if no class of the library were registered, because the loop would then check
    // nothing.
    EXPECT_EQ(checked, 6) << "the panel, status bar, size panel, status pane, frame controller and settings store";
}

// A pane's handler may decide how a press on it activates the window, and a size panel's the
// limits it is held to; both handlers are the form's, found again after a stream.
TEST(RzPublishedTest, APanesActivationAndASizePanelsLimitsReachTheirHandlers) {
    // Declared outside the block so that it outlives the form written into it. That form is gone
    // before the reading starts, so the handlers found afterwards can only belong to the form that
    // was read.
    TMemoryStream stream;
    {
        TPanelsForm written(nullptr);
        auto* bar = written.Add<TRzStatusBar>(u"Bar");
        // The form owns the pane although the bar is its parent. Ownership is what lets
        // FindComponent find "State" on the form later; the parent only decides where the pane
        // sits.
        auto* pane = new TRzStatusPane(&written);
        pane->SetName(u"State");
        pane->SetParent(bar);
        // The handler is fetched by its published name, so the name must be one of those in the
        // PublishMethods list above. OnMouseActivate is published there for TRzStatusPane, and
        // OnConstrainedResize for TRzSizePanel.
        pane->SetOnMouseActivate(MethodOf<TMouseActivateEvent>(&written, u"PanelOnMouseActivate"));
        written.Add<TRzSizePanel>(u"Log")->SetOnConstrainedResize(
            MethodOf<TConstrainedResizeEvent>(&written, u"PanelOnConstrainedResize"));
        WriteComponentToStream(stream, &written);
    }
    TPanelsForm read(nullptr);
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before the form can be read.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* pane = dynamic_cast<TRzStatusPane*>(read.FindComponent(u"State"));
    auto* log = dynamic_cast<TRzSizePanel*>(read.FindComponent(u"Log"));
    // A component that is missing and one of another class both come out of dynamic_cast as null.
    // ASSERT ends the test here, before either pointer is used.
    ASSERT_TRUE(pane && log);
    // The names are compared, not the methods themselves, because the handler read back is bound
    // to another form than the one that was written.
    EXPECT_EQ(MethodOfEvent(pane->OnMouseActivate()).Name, u"PanelOnMouseActivate");
    EXPECT_EQ(MethodOfEvent(log->OnConstrainedResize()).Name, u"PanelOnConstrainedResize");
}

TEST(RzPublishedTest, APanelOnItsParentsColourKeepsIt) {
    TMemoryStream stream;
    {
        TPanelsForm written(nullptr);
        // For a panel this is the setting that differs from the default: a fresh one has a colour
        // of its own, clBtnFace, and ParentColor off.
        written.Add<TRzPanel>(u"Control")->SetParentColor(true);
        WriteComponentToStream(stream, &written);
    }
    TPanelsForm read(nullptr);
    // Only the reading form is olive, and it is so before the stream is read. The written form
    // never had that colour, so the panel can show olive only by taking it from its new parent; a
    // colour carried over in the stream would give another value.
    read.SetColor(clOlive);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* back = dynamic_cast<TRzPanel*>(read.FindComponent(u"Control"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->ParentColor());
    EXPECT_EQ(back->Color(), clOlive) << "the colour of the form it is read into";
}

TEST(RzPublishedTest, AFreshControlReadsItsDefaultsAndWritesNone) {
    for (const TPanelClassCase& c : panelClasses) {
        SCOPED_TRACE(c.Name);
        TPanelsForm form(nullptr);
        // Each class gets a new form, as every Add uses the same name, "Control". The bounds are
        // passed separately because they are stored whatever their values and so have no row. Rows
        // with std::nullopt, such as Font.Height, name no default to compare.
        QvExpectDefaultsNotWritten(&form, c.Add(form), *c.Cases, boundsNames);
    }
}

TEST(RzPublishedTest, EverySettingComesBackFromAStream) {
    for (const TPanelClassCase& c : panelClasses) {
        SCOPED_TRACE(c.Name);
        // The helper gets the function that makes the control, not a control, and the class to
        // expect. Settings that are names, such as "Menu", "Frames" and "PanelOnClick", rely on
        // what the form's constructor and the PublishMethods list provide.
        QvExpectSettingsComeBack(c.Add, c.Class, *c.Cases);
    }
}

// The library's two components: the frame controller (its colour kept only when not the
// parent's) and the settings store.
const std::vector<TPublishedCase> frameControllerCases = {
    {"Color", QvInt(clWindow), QvInt(clCream)},
    {"DisabledColor", QvInt(clBtnFace), QvInt(clSilver)},
    {"FlatButtonColor", QvInt(clBtnFace), QvInt(clGray)},
    {"FlatButtons", "True", "False"},
    {"FocusColor", QvInt(clWindow), QvInt(clYellow)},
    {"FrameColor", QvInt(clBtnShadow), QvInt(clNavy)},
    {"FrameHotColor", QvInt(clBtnShadow), QvInt(clBlue)},
    {"FrameHotStyle", "fsFlatBold", "fsGroove"},
    {"FrameHotTrack", "False", "True"},
    {"FrameSides", "[sdLeft,sdTop,sdRight,sdBottom]", "[sdLeft,sdRight]"},
    {"FrameStyle", "fsFlat", "fsLowered"},
    {"FrameVisible", "False", "True"},
    {"FramingPreference", "fpXPThemes", "fpCustomFraming"},
    {"ParentColor", "False", "False"},
    {"ReadOnlyColor", QvInt(clInfoBk), QvInt(clAqua)},
    {"ReadOnlyColorOnFocus", "False", "True"},
    {"RegIniFile", "", "Settings"},
};

const std::vector<TPublishedCase> regIniFileCases = {
    {"FileEncoding", "feDefault", "feUTF8"},
    {"Path", "", "quilvaro.ini"},
    {"PathType", "ptIniFile", "ptRegistry"},
    {"RegAccess", "[keyAllAccess]", "[keyRead]"},
    {"RegKey", "hkeyCurrentUser", "hkeyLocalMachine"},
    {"SpecialFolder", "sfNone", "sfUserDocuments"},
};

TEST(RzPublishedTest, TheComponentsPublishTheirListsAndComeBackFromAStream) {
    // A controller with a colour of its own keeps ParentColor off; one on its parent's colour
    // is written beside it.
    std::vector<TPublishedCase> frameSettings;
    // The ParentColor row has False both as default and as setting, so it says nothing about a
    // value coming back. It is left out of the values that are set and compared, while the whole
    // table still serves for the published names and the defaults.
    for (const TPublishedCase& c : frameControllerCases)
        if (c.Path != "ParentColor") frameSettings.push_back(c);
    EXPECT_TRUE(QvPublishesExactly(TRzFrameController::StaticClass(), QvTopNames(frameControllerCases)));
    EXPECT_TRUE(QvPublishesExactly(TRzRegIniFile::StaticClass(), QvTopNames(regIniFileCases)));
    TMemoryStream stream;
    {
        TPanelsForm written(nullptr);
        // The name has to be "Settings", the value of RegIniFile in the controller's table, and
        // the component has to be on the form before that table is applied, since the reference is
        // given by name.
        auto* settings = new TRzRegIniFile(&written);
        settings->SetName(u"Settings");
        // The names are easily confused: "Store" is the frame controller, and the settings store
        // is "Settings".
        auto* store = new TRzFrameController(&written);
        store->SetName(u"Store");
        // Defaults can only be checked on components nobody has touched, so both checks come
        // before the values are set.
        QvExpectDefaults(settings, regIniFileCases);
        QvExpectDefaults(store, frameControllerCases);
        QvSetValues(settings, regIniFileCases, &written);
        QvSetValues(store, frameSettings, &written);
        // ParentColor needs a second controller, because the first is given a Color of its own
        // from the table and the two settings exclude each other.
        auto* parental = new TRzFrameController(&written);
        parental->SetName(u"Parental");
        parental->SetParentColor(true);
        WriteComponentToStream(stream, &written);
    }
    TPanelsForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    // The reading form's constructor makes "Menu" and "Frames" but none of these three, so finding
    // them shows that the stream created them.
    auto* settings = dynamic_cast<TRzRegIniFile*>(read.FindComponent(u"Settings"));
    auto* store = dynamic_cast<TRzFrameController*>(read.FindComponent(u"Store"));
    auto* parental = dynamic_cast<TRzFrameController*>(read.FindComponent(u"Parental"));
    ASSERT_TRUE(settings && store && parental) << "made from their registered classes";
    QvExpectValues(settings, regIniFileCases);
    // RegIniFile is among the values compared, so this also covers the link between the two
    // components: it must name "Settings" again on the form that was read.
    QvExpectValues(store, frameSettings);
    EXPECT_TRUE(parental->ParentColor());
}

// The declaration's main window: a status bar with two panes and a size panel, written and
// read back whole.
TEST(RzPublishedTest, AFormWithEachControlComesBackWhole) {
    TMemoryStream stream;
    // Unlike in the stream tests above, the written form stays alive to the end, because its
    // controls are compared with the ones read back.
    TPanelsForm written(nullptr);
    {
        auto* bar = written.Add<TRzStatusBar>(u"Bar");
        // This one call does two things: it sets the border and turns AutoStyle off. The test
        // never touches AutoStyle itself, so the False expected at the end comes from here and has
        // to survive the stream.
        bar->SetBorderOuter(fsFlat);
        auto* state = new TRzStatusPane(&written);
        state->SetName(u"State");
        state->SetParent(bar);
        state->SetAlign(alClient);
        state->SetCaption(u"No conectado");
        auto* family = new TRzStatusPane(&written);
        family->SetName(u"Family");
        family->SetParent(bar);
        family->SetAlign(alRight);
        family->SetWidth(175);
        auto* log = written.Add<TRzSizePanel>(u"Log");
        // Align goes before the height because a size panel starts at alLeft, where the height
        // follows the form's. At alBottom the height is the panel's own, and the 130 set next
        // stays.
        log->SetAlign(alBottom);
        log->SetHeight(130);
        log->SetSizeBarStyle(ssBump);
        // 7 is not the default of 4, so a width lost on the way would be noticed. The other
        // settings chosen here differ from their defaults for the same reason.
        log->SetSizeBarWidth(7);
        auto* buttons = new TRzPanel(&written);
        buttons->SetName(u"Buttons");
        // Puts the panel a level deeper, inside the size panel, so the stream has to carry
        // controls nested in both containers.
        buttons->SetParent(log);
        buttons->SetBorderOuter(fsGroove);
        WriteComponentToStream(stream, &written);
    }
    TPanelsForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* bar = dynamic_cast<TRzStatusBar*>(read.FindComponent(u"Bar"));
    auto* state = dynamic_cast<TRzStatusPane*>(read.FindComponent(u"State"));
    auto* family = dynamic_cast<TRzStatusPane*>(read.FindComponent(u"Family"));
    auto* log = dynamic_cast<TRzSizePanel*>(read.FindComponent(u"Log"));
    auto* buttons = dynamic_cast<TRzPanel*>(read.FindComponent(u"Buttons"));
    ASSERT_TRUE(bar && state && family && log && buttons);
    // The loop shows that the two forms agree, property by property, but a setting lost already on
    // the written form would agree as well. The literal values checked after it close that gap.
    for (const Char* name : {u"Bar", u"State", u"Family", u"Log", u"Buttons"}) {
        SCOPED_TRACE(QvAsText(name));
        QvExpectSameProperties(written.FindComponent(name), read.FindComponent(name));
    }
    EXPECT_EQ(bar->BorderOuter(), fsFlat);
    EXPECT_FALSE(bar->AutoStyle()) << "a border of its own keeps the bar's style";
    // The expected parent is the bar found on the reading form, so a pane placed directly on the
    // form, or under some other control, fails here.
    EXPECT_EQ(state->Parent(), bar);
    EXPECT_EQ(state->Align(), alClient);
    EXPECT_EQ(state->Caption(), u"No conectado");
    EXPECT_EQ(family->Parent(), bar);
    EXPECT_EQ(family->Align(), alRight);
    EXPECT_EQ(family->Width(), 175);
    EXPECT_EQ(log->Align(), alBottom);
    EXPECT_EQ(log->Height(), 130);
    EXPECT_EQ(log->SizeBarStyle(), ssBump);
    EXPECT_EQ(log->SizeBarWidth(), 7);
    EXPECT_EQ(buttons->Parent(), log);
    EXPECT_EQ(buttons->BorderOuter(), fsGroove);
}

}  // namespace
