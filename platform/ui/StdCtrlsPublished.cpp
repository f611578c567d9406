// What the standard controls store in a form stream, as the host's own do: the control
// settings each shows (its hint switch and the parent's among them) and its own values. The
// custom bases describe their values without publishing them, so the library controls built
// on them keep the lists their descriptions give.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/StdCtrls.h"

#include <vector>

namespace {

// The settings every windowed standard control shows. A control made a tab stop keeps that as
// its stream default, so that one taken out of the tab order says so.
std::vector<TInheritedProperty> WindowedSettings(bool ATabStop = true) {
    // Entries given as a bare name convert to TInheritedProperty on the spot; TabStop is built
    // explicitly because its default travels with it. TGroupBox and TPanel pass false here, so for
    // those two it is a tab stop switched on that differs from the default. The list is made anew
    // on each call and handed over by value, so a caller may add to it or take from it without
    // touching another control's settings.
    return {u"Align",      u"Anchors",    u"BiDiMode",   u"Color",          u"Constraints",    u"DoubleBuffered",
            u"DragCursor", u"DragKind",   u"DragMode",   u"Enabled",        u"Font",           u"ImeMode",
            u"ImeName",    u"ParentBiDiMode", u"ParentColor", u"ParentFont", u"ParentShowHint", u"PopupMenu",
            u"ShowHint",   u"TabOrder",   TInheritedProperty(u"TabStop").Default(ATabStop), u"Touch", u"Visible",
            u"OnDragDrop", u"OnDragOver", u"OnEndDock",  u"OnEndDrag",  u"OnGesture",      u"OnMouseActivate",
            u"OnStartDock", u"OnStartDrag"};
}

// Those of a control drawn on its parent, which takes no focus and no typed text.
std::vector<TInheritedProperty> GraphicSettings() {
    // Measured against WindowedSettings, eight names are absent: Color, DoubleBuffered, ImeMode,
    // ImeName, ParentColor, TabOrder, TabStop and OnMouseActivate. The two lists are written out
    // separately, so a setting meant for both kinds of control has to be added in both places.
    return {u"Align",      u"Anchors",   u"BiDiMode",       u"Constraints", u"DragCursor",     u"DragKind",
            u"DragMode",   u"Enabled",   u"Font",           u"ParentBiDiMode", u"ParentFont",   u"ParentShowHint",
            u"PopupMenu",  u"ShowHint",  u"Touch",          u"Visible",     u"OnDragDrop",     u"OnDragOver",
            u"OnEndDock",  u"OnEndDrag", u"OnGesture",      u"OnStartDock", u"OnStartDrag"};
}

// Joins a shared list and a control's own names, with the shared ones first and AMore in the order
// written. ASettings is taken by value, so the temporary from WindowedSettings is moved in,
// extended and moved out again. Nothing checks for repeats: a name found in both lists would stand
// in the result twice.
std::vector<TInheritedProperty> With(std::vector<TInheritedProperty> ASettings,
                                     std::initializer_list<TInheritedProperty> AMore) {
    // The elements of an initializer_list are const, so they are copied here and not moved.
    ASettings.insert(ASettings.end(), AMore.begin(), AMore.end());
    return ASettings;
}

// A button's action, ahead of what it shows: the action gives what the stream leaves out.
std::vector<TInheritedProperty> ActingCaptioned(std::vector<TInheritedProperty> ASettings) {
    // The action has to go in at the front, since the shared settings already fill the list; the
    // caption goes to the end. For a button the result runs Action, Align, Anchors and so on to
    // OnStartDrag, then Caption. Insertion shifts the entries already there, which hardly matters
    // for some thirty names handled once per control class.
    ASettings.insert(ASettings.begin(), u"Action");
    ASettings.push_back(u"Caption");
    return ASettings;
}

// A panel and a label publish their own colour already.
std::vector<TInheritedProperty> Without(std::vector<TInheritedProperty> ASettings, const Char* AName) {
    // Every entry of that name goes and the rest keep their order. A name that is not in the list
    // leaves it unchanged, without any report, so a misspelt one goes unnoticed.
    std::erase_if(ASettings, [&](const TInheritedProperty& p) { return p.Name == AName; });
    return ASettings;
}

// The row height a list answers is its own only where its style sets it: the others' rows
// follow the font, and the height they answer is the window's, which a stream need not keep.
bool ListBoxRowHeightIsItsOwn(TCustomListBox* AListBox) { return AListBox->Style() != lbStandard; }
// The combo box counterpart of the test above, written the other way round: it names the two
// styles that do set the height, where the list box test excludes the single style that does not.
// A style added later would therefore count as not setting its height here, but as setting it for
// a list box.
bool ComboBoxRowHeightIsItsOwn(TCustomComboBox* AComboBox) {
    return AComboBox->Style() == csOwnerDrawFixed || AComboBox->Style() == csOwnerDrawVariable;
}

// A stored test on the control's public state, keeping the property's default.
template <typename C>
TPropInfo StoredIf(TPropInfo AProp, bool (*AStored)(C*)) {
    // The lambda keeps its own copy of the function pointer, so it stays valid after StoredIf
    // returns. The property system hands over a plain TObject, which QvPropTarget turns into the C
    // that the test expects; C itself is deduced from the test's parameter, as TCustomListBox is
    // from ListBoxRowHeightIsItsOwn. Assigning StoredFunc replaces a test the description already
    // had, while the Default(16) set before the call stays as it was.
    AProp.StoredFunc = [AStored](TObject* AObject) { return AStored(QvPropTarget<C>(AObject)); };
    return AProp;
}

// What an edit, a memo and a rich edit can keep of their text and its typing.
const bool editDeclared = DeclareProperties(TCustomEdit::StaticClass(), {
    PublishedPropertyOf<TCustomEdit>(u"Alignment", &TCustomEdit::Alignment, &TCustomEdit::SetAlignment)
        .Default(taLeftJustify),
    PublishedPropertyOf<TCustomEdit>(u"AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
        .Default(true),
    PublishedPropertyOf<TCustomEdit>(u"AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true),
    PublishedPropertyOf<TCustomEdit>(u"BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
        .Default(bsSingle),
    PublishedPropertyOf<TCustomEdit>(u"CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase)
        .Default(ecNormal),
    PublishedPropertyOf<TCustomEdit>(u"HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection)
        .Default(true),
    PublishedPropertyOf<TCustomEdit>(u"MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0),
    PublishedPropertyOf<TCustomEdit>(u"NumbersOnly", &TCustomEdit::NumbersOnly, &TCustomEdit::SetNumbersOnly)
        .Default(false),
    PublishedPropertyOf<TCustomEdit>(u"OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert)
        .Default(false),
    PublishedPropertyOf<TCustomEdit>(u"PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
        .Default(0),
    PublishedPropertyOf<TCustomEdit>(u"ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false),
    PublishedPropertyOf<TCustomEdit>(u"Text", &TControl::Text, &TControl::SetText),
    PublishedPropertyOf<TCustomEdit>(u"TextHint", &TCustomEdit::TextHint, &TCustomEdit::SetTextHint),
    PublishedPropertyOf<TCustomEdit>(u"OnChange", &TCustomEdit::OnChange, &TCustomEdit::SetOnChange),
});

// Describes just what a memo adds to an edit; Alignment, MaxLength, ReadOnly and the like come
// from the TCustomEdit list above. As with the other lists, the constant exists so that its
// initialiser makes the call during static initialisation. The defaults have to agree with what a
// newly made memo holds, because a value equal to its default is not written and the reader is
// left with the control's starting value.
const bool memoDeclared = DeclareProperties(TCustomMemo::StaticClass(), {
    PublishedPropertyOf<TCustomMemo>(u"Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines),
    PublishedPropertyOf<TCustomMemo>(u"ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars)
        .Default(ssNone),
    PublishedPropertyOf<TCustomMemo>(u"WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns)
        .Default(true),
    PublishedPropertyOf<TCustomMemo>(u"WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false),
    PublishedPropertyOf<TCustomMemo>(u"WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true),
});

// The style comes before the items: it decides whether the window keeps them.
const bool listBoxDeclared = DeclareProperties(TCustomListBox::StaticClass(), {
    PublishedPropertyOf<TCustomListBox>(u"Style", &TCustomListBox::Style, &TCustomListBox::SetStyle)
        .Default(lbStandard),
    PublishedPropertyOf<TCustomListBox>(u"AutoComplete", &TCustomListBox::AutoComplete,
                                        &TCustomListBox::SetAutoComplete)
        .Default(true),
    PublishedPropertyOf<TCustomListBox>(u"AutoCompleteDelay", &TCustomListBox::AutoCompleteDelay,
                                        &TCustomListBox::SetAutoCompleteDelay)
        .Default(500),
    PublishedPropertyOf<TCustomListBox>(u"BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle)
        .Default(bsSingle),
    PublishedPropertyOf<TCustomListBox>(u"Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).Default(0),
    PublishedPropertyOf<TCustomListBox>(u"ExtendedSelect", &TCustomListBox::ExtendedSelect,
                                        &TCustomListBox::SetExtendedSelect)
        .Default(true),
    PublishedPropertyOf<TCustomListBox>(u"IntegralHeight", &TCustomListBox::IntegralHeight,
                                        &TCustomListBox::SetIntegralHeight)
        .Default(false),
    StoredIf(PublishedPropertyOf<TCustomListBox>(u"ItemHeight", &TCustomListBox::ItemHeight,
                                                 &TCustomListBox::SetItemHeight)
                 .Default(16),
             &ListBoxRowHeightIsItsOwn),
    PublishedPropertyOf<TCustomListBox>(u"Items", &TCustomListBox::Items, &TCustomListBox::SetItems),
    PublishedPropertyOf<TCustomListBox>(u"MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect)
        .Default(false),
    PublishedPropertyOf<TCustomListBox>(u"ScrollWidth", &TCustomListBox::ScrollWidth, &TCustomListBox::SetScrollWidth)
        .Default(0),
    PublishedPropertyOf<TCustomListBox>(u"Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false),
    PublishedPropertyOf<TCustomListBox>(u"TabWidth", &TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth)
        .Default(0),
    PublishedPropertyOf<TCustomListBox>(u"OnData", &TCustomListBox::OnData, &TCustomListBox::SetOnData),
    PublishedPropertyOf<TCustomListBox>(u"OnDataFind", &TCustomListBox::OnDataFind, &TCustomListBox::SetOnDataFind),
    PublishedPropertyOf<TCustomListBox>(u"OnDataObject", &TCustomListBox::OnDataObject,
                                        &TCustomListBox::SetOnDataObject),
    PublishedPropertyOf<TCustomListBox>(u"OnDrawItem", &TCustomListBox::OnDrawItem, &TCustomListBox::SetOnDrawItem),
    PublishedPropertyOf<TCustomListBox>(u"OnMeasureItem", &TCustomListBox::OnMeasureItem,
                                        &TCustomListBox::SetOnMeasureItem),
});

// The style comes first (it makes the window again), then the items, the edit's text
// (refilling the list empties it) and last the selected item: a text that names an item
// chooses the first item of that text, and two items may share one.
const bool comboBoxDeclared = DeclareProperties(TCustomComboBox::StaticClass(), {
    PublishedPropertyOf<TCustomComboBox>(u"Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle)
        .Default(csDropDown),
    PublishedPropertyOf<TCustomComboBox>(u"AutoComplete", &TCustomComboBox::AutoComplete,
                                         &TCustomComboBox::SetAutoComplete)
        .Default(true),
    PublishedPropertyOf<TCustomComboBox>(u"AutoCompleteDelay", &TCustomComboBox::AutoCompleteDelay,
                                         &TCustomComboBox::SetAutoCompleteDelay)
        .Default(500),
    PublishedPropertyOf<TCustomComboBox>(u"AutoDropDown", &TCustomComboBox::AutoDropDown,
                                         &TCustomComboBox::SetAutoDropDown)
        .Default(false),
    PublishedPropertyOf<TCustomComboBox>(u"AutoCloseUp", &TCustomComboBox::AutoCloseUp,
                                         &TCustomComboBox::SetAutoCloseUp)
        .Default(false),
    PublishedPropertyOf<TCustomComboBox>(u"CharCase", &TCustomComboBox::CharCase, &TCustomComboBox::SetCharCase)
        .Default(ecNormal),
    PublishedPropertyOf<TCustomComboBox>(u"DropDownCount", &TCustomComboBox::DropDownCount,
                                         &TCustomComboBox::SetDropDownCount)
        .Default(8),
    StoredIf(PublishedPropertyOf<TCustomComboBox>(u"ItemHeight", &TCustomComboBox::ItemHeight,
                                                  &TCustomComboBox::SetItemHeight)
                 .Default(16),
             &ComboBoxRowHeightIsItsOwn),
    PublishedPropertyOf<TCustomComboBox>(u"MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
        .Default(0),
    PublishedPropertyOf<TCustomComboBox>(u"Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted)
        .Default(false),
    PublishedPropertyOf<TCustomComboBox>(u"Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems),
    PublishedPropertyOf<TCustomComboBox>(u"Text", &TControl::Text, &TControl::SetText),
    PublishedPropertyOf<TCustomComboBox>(u"ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
        .Default(-1),
    PublishedPropertyOf<TCustomComboBox>(u"OnChange", &TCustomComboBox::OnChange, &TCustomComboBox::SetOnChange),
    PublishedPropertyOf<TCustomComboBox>(u"OnCloseUp", &TCustomComboBox::OnCloseUp, &TCustomComboBox::SetOnCloseUp),
    PublishedPropertyOf<TCustomComboBox>(u"OnDrawItem", &TCustomComboBox::OnDrawItem,
                                         &TCustomComboBox::SetOnDrawItem),
    PublishedPropertyOf<TCustomComboBox>(u"OnDropDown", &TCustomComboBox::OnDropDown,
                                         &TCustomComboBox::SetOnDropDown),
    PublishedPropertyOf<TCustomComboBox>(u"OnMeasureItem", &TCustomComboBox::OnMeasureItem,
                                         &TCustomComboBox::SetOnMeasureItem),
    PublishedPropertyOf<TCustomComboBox>(u"OnSelect", &TCustomComboBox::OnSelect, &TCustomComboBox::SetOnSelect),
});

// The lambda is called on the spot, so its body runs once, as the constant is initialised. Within
// one source file such constants are initialised from top to bottom, so the edit, memo, list box
// and combo box descriptions above are in place before the calls here refer to them by name.
// Moving this constant above them would reverse that order.
const bool standardControlsPublished = [] {
    PublishInherited(TButton::StaticClass(), ActingCaptioned(WindowedSettings()));
    // The getters and setters belong to TCustomButton, but the properties are published on
    // TButton, so another class built on TCustomButton does not get them from here. Unlike the
    // edits and lists, the button has no separate list of descriptions to draw names from: its own
    // values are described and published in one step.
    PublishProperties(TButton::StaticClass(), {
        PublishedPropertyOf<TButton>(u"Cancel", &TCustomButton::Cancel, &TCustomButton::SetCancel).Default(false),
        PublishedPropertyOf<TButton>(u"CommandLinkHint", &TCustomButton::CommandLinkHint,
                                     &TCustomButton::SetCommandLinkHint),
        PublishedPropertyOf<TButton>(u"Default", &TCustomButton::Default, &TCustomButton::SetDefault)
            .Default(false),
        PublishedPropertyOf<TButton>(u"ModalResult", &TCustomButton::ModalResult, &TCustomButton::SetModalResult)
            .Default(mrNone),
    });
    PublishInherited(TCheckBox::StaticClass(), ActingCaptioned(WindowedSettings()));
    // A check box keeps State and not Checked, because a grayed box is a third state that a
    // Boolean could not tell from the other two. AllowGrayed stands before State in the list.
    PublishProperties(TCheckBox::StaticClass(), {
        PublishedPropertyOf<TCheckBox>(u"Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment)
            .Default(taRightJustify),
        PublishedPropertyOf<TCheckBox>(u"AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed)
            .Default(false),
        PublishedPropertyOf<TCheckBox>(u"State", &TCustomCheckBox::State, &TCustomCheckBox::SetState)
            .Default(cbUnchecked),
    });
    PublishInherited(TRadioButton::StaticClass(), ActingCaptioned(WindowedSettings()));
    // A radio button is either on or off, so Checked says all there is to keep. Its accessors come
    // from TButtonControl, while those of Alignment are TRadioButton's own.
    PublishProperties(TRadioButton::StaticClass(), {
        PublishedPropertyOf<TRadioButton>(u"Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment)
            .Default(taRightJustify),
        PublishedPropertyOf<TRadioButton>(u"Checked", &TButtonControl::Checked, &TButtonControl::SetChecked)
            .Default(false),
    });
    // A group box holds other controls and is no tab stop by default, hence the false. It gets a
    // caption but no action, so With is used here and not ActingCaptioned.
    PublishInherited(TGroupBox::StaticClass(), With(WindowedSettings(false), {u"Caption"}));
    // These are all fourteen values described for TCustomEdit. A property added to that
    // description does not reach TEdit until its name is added here too.
    PublishInherited(TEdit::StaticClass(),
                     With(WindowedSettings(), {u"Alignment", u"AutoSelect", u"AutoSize", u"BorderStyle", u"CharCase",
                                               u"HideSelection", u"MaxLength", u"NumbersOnly", u"OEMConvert",
                                               u"PasswordChar", u"ReadOnly", u"Text", u"TextHint", u"OnChange"}));
    // Six of the edit's values are left out: AutoSelect, AutoSize, NumbersOnly, PasswordChar, Text
    // and TextHint. Text would repeat Lines, which reads and writes the same window text. AutoSize
    // is described with a default of true, while the memo's constructor sets it to false, so
    // naming it here would make an untouched memo differ from the default. Lines follows
    // ScrollBars and WordWrap, whose setters make the window again.
    PublishInherited(TMemo::StaticClass(),
                     With(WindowedSettings(), {u"Alignment", u"BorderStyle", u"CharCase", u"HideSelection",
                                               u"MaxLength", u"OEMConvert", u"ReadOnly", u"ScrollBars",
                                               u"WantReturns", u"WantTabs", u"WordWrap", u"Lines", u"OnChange"}));
    // The memo's names without Alignment, CharCase and OEMConvert.
    PublishInherited(TRichEdit::StaticClass(),
                     With(WindowedSettings(), {u"BorderStyle", u"HideSelection", u"MaxLength", u"ReadOnly",
                                               u"ScrollBars", u"WantReturns", u"WantTabs", u"WordWrap", u"Lines",
                                               u"OnChange"}));
    // All the values described for TCustomListBox, in the same order, so Style again precedes
    // Items. ItemHeight brings its stored test along with its description: a list box in the
    // lbStandard style fails it whatever height it answers.
    PublishInherited(TListBox::StaticClass(),
                     With(WindowedSettings(), {u"Style", u"AutoComplete", u"AutoCompleteDelay", u"BorderStyle",
                                               u"Columns", u"ExtendedSelect", u"IntegralHeight", u"ItemHeight",
                                               u"Items", u"MultiSelect", u"ScrollWidth", u"Sorted", u"TabWidth",
                                               u"OnData", u"OnDataFind", u"OnDataObject", u"OnDrawItem",
                                               u"OnMeasureItem"}));
    // The order of the description is repeated and must be kept. Take the items "a", "b", "a" with
    // the third one selected: setting Text to "a" selects index 0, and ItemIndex 2 then moves the
    // selection to the right one. With ItemIndex ahead of Text, the selection would end at 0.
    PublishInherited(TComboBox::StaticClass(),
                     With(WindowedSettings(), {u"Style", u"AutoComplete", u"AutoCompleteDelay", u"AutoDropDown",
                                               u"AutoCloseUp", u"CharCase", u"DropDownCount", u"ItemHeight",
                                               u"MaxLength", u"Sorted", u"Items", u"Text", u"ItemIndex",
                                               u"OnChange", u"OnCloseUp", u"OnDrawItem", u"OnDropDown",
                                               u"OnMeasureItem", u"OnSelect"}));
    // Both views get the shared settings alone; no values of their own are named here.
    for (TClass cls : {TTreeView::StaticClass(), TListView::StaticClass()}) PublishInherited(cls, WindowedSettings());
    // The scroll bar's own values follow as full descriptions. For a bar with Max 500 and Position
    // 300, Max has to arrive first: until then the default upper end of 100 still stands, and 300
    // lies beyond it.
    PublishInherited(TScrollBar::StaticClass(), WindowedSettings());
    // The range before the position, so that a position past the default range is kept.
    PublishProperties(TScrollBar::StaticClass(), {
        PublishedPropertyOf<TScrollBar>(u"Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal),
        PublishedPropertyOf<TScrollBar>(u"LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange)
            .Default(1),
        PublishedPropertyOf<TScrollBar>(u"SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange)
            .Default(1),
        PublishedPropertyOf<TScrollBar>(u"Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0),
        PublishedPropertyOf<TScrollBar>(u"Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100),
        PublishedPropertyOf<TScrollBar>(u"PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0),
        PublishedPropertyOf<TScrollBar>(u"Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0),
        PublishedPropertyOf<TScrollBar>(u"OnChange", &TScrollBar::OnChange, &TScrollBar::SetOnChange),
        PublishedPropertyOf<TScrollBar>(u"OnScroll", &TScrollBar::OnScroll, &TScrollBar::SetOnScroll),
    });
    // Only Color is taken out; ParentColor stays among the shared settings. Leaving Color in would
    // name it a second time beside the panel's own. As with the group box, a panel is no tab stop
    // by default.
    PublishInherited(TPanel::StaticClass(), Without(WindowedSettings(false), u"Color"));
    // A label also has a colour of its own, but GraphicSettings does not name Color, so nothing
    // has to be removed.
    PublishInherited(TLabel::StaticClass(), GraphicSettings());
    PublishInherited(TShape::StaticClass(), GraphicSettings());
    // Brush and Pen are given without a default, as they are objects and not simple values to
    // compare with a constant. Shape has one, so a plain rectangle need not be written.
    PublishProperties(TShape::StaticClass(), {
        PublishedPropertyOf<TShape>(u"Brush", &TShape::Brush, &TShape::SetBrush),
        PublishedPropertyOf<TShape>(u"Pen", &TShape::Pen, &TShape::SetPen),
        PublishedPropertyOf<TShape>(u"Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle),
    });
    // The value carries no result of the calls above; it is there because the constant needs
    // something to be initialised with.
    return true;
}();

}  // namespace

// Called by the control base, so that a program linking any control links these lists too:
// a linker takes a library's object only for a name some code uses, and nothing else here is
// used by name.
void LinkStandardControlsPublished() {}
