// What the editors store in a form stream: each editor and properties class publishes
// exactly the names its description lists, with the listed defaults, and a form holding one
// of each editor with every published property away from its default reads back equal.
#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxButtons.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxListBox.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/core/cxImageList.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/rtl/RegisteredClasses.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

using namespace PublishedCheck;

// A form with a handler for every event type the editors publish.
class TEditorsStreamForm : public TForm {
    QV_CLASS(TEditorsStreamForm, TForm)
    explicit TEditorsStreamForm(TComponent* AOwner) : TForm(AOwner) {}
};

const bool formReady = [] {
    PublishMethods(TEditorsStreamForm::StaticClass(),
                   {AnyHandler<TNotifyEvent>(u"OnNotify"), AnyHandler<TContextPopupEvent>(u"OnPopupMenu"),
                    AnyHandler<TDragDropEvent>(u"OnDrop"), AnyHandler<TDragOverEvent>(u"OnOver"),
                    AnyHandler<TEndDragEvent>(u"OnEnd"), AnyHandler<TStartDockEvent>(u"OnDockStart"),
                    AnyHandler<TStartDragEvent>(u"OnDragStart"), AnyHandler<TKeyEvent>(u"OnKey"),
                    AnyHandler<TKeyPressEvent>(u"OnKeyChar"), AnyHandler<TMouseWheelEvent>(u"OnWheel"),
                    AnyHandler<TMouseWheelUpDownEvent>(u"OnWheelStep"), AnyHandler<TMouseEvent>(u"OnButton"),
                    AnyHandler<TMouseMoveEvent>(u"OnMove"), AnyHandler<TGestureEvent>(u"OnTouchGesture"),
                    AnyHandler<TcxEditEditingEvent>(u"OnEditorEditing"),
                    AnyHandler<TcxEditValidateEvent>(u"OnEditorValidate"),
                    AnyHandler<TcxNewLookupDisplayTextEvent>(u"OnLookupText"),
                    AnyHandler<TcxEditButtonClickEvent>(u"OnEditButton"),
                    AnyHandler<TCloseQueryEvent>(u"OnPopupCloseQuery"),
                    AnyHandler<TcxEditDrawItemEvent>(u"OnComboDrawItem"),
                    AnyHandler<TcxComboBoxMeasureItemEvent>(u"OnComboMeasureItem"),
                    AnyHandler<TcxSpinEditGetValueEvent>(u"OnSpinGetValue"),
                    AnyHandler<TcxClickCheckEvent>(u"OnListClickCheck"),
                    AnyHandler<TcxCollectionCompareEvent>(u"OnListCompare"),
                    AnyHandler<TDrawItemEvent>(u"OnListDrawItem"),
                    AnyHandler<TMeasureItemEvent>(u"OnListMeasureItem"),
                    AnyHandler<TcxCheckStatesToEditValueEvent>(u"OnListStatesToValue"),
                    AnyHandler<TcxEditValueToCheckStatesEvent>(u"OnListValueToStates"),
                    AnyHandler<TcxButtonDropDownMenuPopupEvent>(u"OnButtonMenuPopup"),
                    AnyHandler<TcxButtonDropDownMenuPopupExEvent>(u"OnButtonMenuPopupEx"),
                    AnyHandler<TcxButtonGetDrawParamsEvent>(u"OnButtonDrawParams"),
                    AnyHandler<TcxButtonCustomDrawEvent>(u"OnButtonCustomDraw")});
    RegisterClasses({TEditorsStreamForm::StaticClass(), TPopupMenu::StaticClass(), TcxImageList::StaticClass(),
                     TcxEditStyleController::StaticClass(),
                     TAction::StaticClass()});
    return true;
}();

// Every control stores its bounds, cursor, hint and help settings, whatever its list says.
#define QV_HOST_CONTROL                                                                                      \
    u"Left", u"Top", u"Width", u"Height", u"Cursor", u"Hint", u"HelpType", u"HelpKeyword", u"HelpContext=0"
// Every editor publishes what the editor control base does (alignment, size, focus event,
// repository item) and the control base's touch settings.
#define QV_EDIT_BASE                                                                                           \
    QV_HOST_CONTROL, u"Align", u"OnFocusChanged", u"PropertiesEvents", u"RepositoryItem", u"Touch", u"OnGesture"
// The events every editor publishes.
#define QV_EDIT_EVENTS                                                                                        \
    u"OnClick", u"OnContextPopup", u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnEditing", u"OnEndDock",   \
        u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown",         \
        u"OnMouseEnter", u"OnMouseLeave", u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"
// The text editor's published set.
#define QV_TEXT_EDIT                                                                                          \
    u"Anchors", u"AutoSize=True", u"BeepOnEnter=True", u"Constraints", u"DragCursor=-12", u"DragKind",         \
        u"DragMode", u"Enabled=True", u"ImeMode", u"ImeName", u"ParentColor=False", u"ParentFont=True",        \
        u"ParentShowHint=True", u"PopupMenu", u"Properties", u"ShowHint", u"Style", u"StyleDisabled",          \
        u"StyleFocused", u"StyleHot", u"TabOrder", u"TabStop=True", u"Text", u"TextHint", u"Visible=True"

const std::vector<TClassList>& Lists() {
    static const std::vector<TClassList> lists = {
        {TcxTextEditProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect=True", u"BeepOnError=False", u"CharCase=ecNormal",
          u"ClearKey=0", u"EchoMode=eemNormal", u"HideSelection=True", u"ImeMode=imDontCare", u"ImeName",
          u"IncrementalSearch=True", u"LookupItems", u"LookupItemsSorted=False", u"MaxLength", u"Nullstring",
          u"OEMConvert=False", u"PasswordChar=0", u"ReadOnly", u"UseLeftAlignmentOnEditing",
          u"UseNullString=False", u"ValidateOnEnter=False", u"ValidationOptions=[evoRaiseException]",
          u"OnChange", u"OnEditValueChanged", u"OnNewLookupDisplayText", u"OnValidate"}},
        {TcxTextEdit::StaticClass(), {QV_EDIT_BASE, QV_TEXT_EDIT, QV_EDIT_EVENTS}},
        // The text editor's settings with the mask; no buttons, popup or wheel stepping.
        {TcxMaskEditProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect=True", u"BeepOnError=False", u"CharCase=ecNormal",
          u"ClearKey=0", u"EchoMode=eemNormal", u"HideSelection=True", u"ImeMode=imDontCare", u"ImeName",
          u"IncrementalSearch=True", u"LookupItems", u"LookupItemsSorted=False", u"MaxLength", u"Nullstring",
          u"OEMConvert=False", u"PasswordChar=0", u"ReadOnly", u"UseLeftAlignmentOnEditing",
          u"UseNullString=False", u"ValidationOptions=[evoRaiseException]", u"OnChange", u"OnEditValueChanged",
          u"OnNewLookupDisplayText", u"OnValidate", u"MaskKind=emkStandard", u"EditMask", u"CaseInsensitive=True",
          u"IgnoreMaskBlank=False", u"AlwaysShowBlanksAndLiterals=False", u"ValidateOnEnter=True"}},
        {TcxMaskEdit::StaticClass(), {QV_EDIT_BASE, QV_TEXT_EDIT, QV_EDIT_EVENTS}},
        {TcxEditButton::StaticClass(),
         {u"Action", u"Caption", u"ContentAlignment=taCenter", u"Default=False", u"Enabled=True", u"Glyph", u"Hint",
          u"ImageIndex=-1", u"Kind=bkDown", u"LeftAlignment=False", u"Stretchable=True", u"Tag", u"Visible=True",
          u"Width=0"}},
        {TcxCheckListBoxItem::StaticClass(), {u"Enabled=True", u"ImageIndex=-1", u"State=cbsUnchecked", u"Tag=0", u"Text"}},
        // The four state styles stay with the controller, as stored forms hold them.
        {TcxStyleController::StaticClass(),
         {u"Scalable=True", u"FakeStyleController", u"Style", u"StyleDisabled", u"StyleFocused", u"StyleHot"}},
        {TcxEditStyleController::StaticClass(),
         {u"Scalable=True", u"FakeStyleController", u"Style", u"StyleDisabled", u"StyleFocused", u"StyleHot",
          u"OnStyleChanged"}},
        {TcxButtonEditProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect=True", u"BeepOnError=False", u"Buttons",
          u"CaseInsensitive=True", u"CharCase=ecNormal", u"ClearKey=0", u"ClickKey=16397", u"EchoMode=eemNormal",
          u"HideCursor", u"HideSelection=True", u"IgnoreMaskBlank=False", u"Images", u"ImeMode=imDontCare",
          u"ImeName", u"IncrementalSearch=True", u"LookupItems", u"LookupItemsSorted=False",
          u"MaskKind=emkStandard", u"Nullstring", u"EditMask", u"MaxLength", u"OEMConvert=False",
          u"PasswordChar=0", u"ReadOnly", u"UseLeftAlignmentOnEditing", u"UseNullString=False",
          u"ValidateOnEnter=True", u"ValidationOptions=[evoRaiseException]", u"ViewStyle=vsNormal",
          u"OnButtonClick", u"OnChange", u"OnEditValueChanged", u"OnNewLookupDisplayText", u"OnValidate"}},
        {TcxButtonEdit::StaticClass(), {QV_EDIT_BASE, QV_TEXT_EDIT, QV_EDIT_EVENTS}},
        {TcxComboBoxProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect", u"BeepOnError", u"ButtonGlyph", u"CaseInsensitive",
          u"CharCase", u"ClearKey", u"DropDownAutoWidth", u"DropDownListStyle", u"DropDownRows",
          u"DropDownSizeable", u"DropDownWidth", u"HideSelection", u"IgnoreMaskBlank", u"ImeMode", u"ImeName",
          u"ImmediateDropDownWhenActivated=False", u"ImmediateDropDownWhenKeyPressed=True", u"ImmediatePost",
          u"ImmediateUpdateText", u"IncrementalSearch=True", u"ItemHeight", u"Items", u"MaskKind", u"EditMask",
          u"MaxLength", u"Nullstring", u"OEMConvert", u"PopupAlignment", u"PostPopupValueOnTab", u"ReadOnly",
          u"Revertable", u"Sorted", u"UseLeftAlignmentOnEditing", u"UseNullString", u"ValidateOnEnter",
          u"ValidationOptions", u"OnChange", u"OnCloseUp", u"OnDrawItem", u"OnEditValueChanged", u"OnInitPopup",
          u"OnMeasureItem", u"OnNewLookupDisplayText", u"OnPopup", u"OnValidate"}},
        {TcxComboBox::StaticClass(), {QV_EDIT_BASE, QV_TEXT_EDIT, u"ItemIndex", QV_EDIT_EVENTS}},
        // The popup editor publishes the drop-down editors' set, as the combo box does.
        {TcxPopupEdit::StaticClass(), {QV_EDIT_BASE, QV_TEXT_EDIT, QV_EDIT_EVENTS}},
        {TcxPopupEditProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect", u"BeepOnError", u"ButtonGlyph", u"CaseInsensitive",
          u"CharCase", u"ClearKey", u"EchoMode", u"HideSelection", u"IgnoreMaskBlank", u"ImeMode", u"ImeName",
          u"ImmediateDropDownWhenActivated=True", u"ImmediateDropDownWhenKeyPressed=True", u"IncrementalSearch",
          u"LookupItems", u"LookupItemsSorted", u"MaskKind", u"EditMask", u"MaxLength", u"Nullstring",
          u"OEMConvert", u"PasswordChar", u"PopupAlignment", u"ReadOnly", u"UseLeftAlignmentOnEditing",
          u"UseNullString", u"ValidateOnEnter", u"ValidationOptions", u"PopupAutoSize=True",
          u"PopupClientEdge=False", u"PopupControl", u"PopupHeight=200", u"PopupMinHeight=100",
          u"PopupMinWidth=100", u"PopupSizeable=True", u"PopupSysPanelStyle=False", u"PopupWidth=250",
          u"OnChange", u"OnCloseQuery", u"OnCloseUp", u"OnEditValueChanged", u"OnInitPopup", u"OnPopup",
          u"OnValidate"}},
        {TcxCheckBoxProperties::StaticClass(),
         {u"AllowGrayed", u"Caption", u"DisplayUnchecked", u"DisplayChecked", u"DisplayGrayed",
          u"FullFocusRect", u"Glyph", u"GlyphCount=6", u"MultiLine", u"NullStyle=nssGrayedChecked",
          u"ShowEndEllipsis", u"UseAlignmentWhenInplace", u"ValueChecked", u"ValueGrayed", u"ValueUnchecked",
          u"Alignment", u"AssignedValues", u"ClearKey", u"ImmediatePost", u"ReadOnly", u"ValidationOptions",
          u"OnChange", u"OnEditValueChanged", u"OnValidate"}},
        {TcxCheckBox::StaticClass(),
         {QV_EDIT_BASE, u"State=cbsUnchecked", u"Checked", u"Properties", u"Style", u"StyleDisabled",
          u"StyleFocused", u"StyleHot", u"Transparent=False", u"Action", u"Caption", u"ParentBackground=True",
          u"ParentColor=True", u"Anchors", u"AutoSize", u"Constraints", u"DragCursor", u"DragKind", u"DragMode",
          u"Enabled", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop",
          u"Visible", QV_EDIT_EVENTS}},
        {TcxCurrencyEditProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect", u"ClearKey", u"DecimalPlaces", u"DisplayFormat",
          u"EchoMode", u"EditFormat", u"HideSelection", u"ImeMode", u"ImeName", u"MaxLength", u"MaxValue",
          u"MinValue", u"Nullable=True", u"Nullstring", u"PasswordChar", u"ReadOnly", u"UseDisplayFormatWhenEditing",
          u"UseLeftAlignmentOnEditing", u"UseNullString", u"UseThousandSeparator=False", u"ValidateOnEnter=True",
          u"ValidationOptions", u"OnChange", u"OnEditValueChanged", u"OnValidate"}},
        {TcxCurrencyEdit::StaticClass(), {QV_EDIT_BASE, QV_TEXT_EDIT, u"Value", u"EditValue", QV_EDIT_EVENTS}},
        {TcxLabelProperties::StaticClass(),
         {u"Angle=0", u"Depth=0", u"Glyph", u"LabelEffect=cxleNormal", u"LabelStyle=cxlsNormal", u"LineOptions",
          u"Orientation=cxoRightBottom", u"PenWidth=1", u"ShadowedColor", u"ShowAccelChar=True",
          u"ShowEndEllipsis=False", u"WordWrap=False", u"Alignment", u"Transparent"}},
        {TcxLabel::StaticClass(),
         {QV_EDIT_BASE, u"Anchors", u"AutoSize=True", u"Caption", u"Constraints", u"DragCursor", u"DragKind",
          u"DragMode", u"Enabled", u"FocusControl", u"ParentColor=True", u"ParentFont", u"ParentShowHint",
          u"PopupMenu", u"ShowHint", u"Style", u"StyleDisabled", u"StyleFocused", u"StyleHot", u"Properties",
          u"TabOrder", u"Transparent=False", u"Visible", u"OnClick", u"OnContextPopup", u"OnDblClick",
          u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown",
          u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseEnter", u"OnMouseLeave", u"OnMouseMove",
          u"OnMouseUp", u"OnStartDock", u"OnStartDrag"}},
        {TcxSpinEditProperties::StaticClass(),
         {u"Alignment", u"AssignedValues", u"AutoSelect", u"BeepOnError", u"CanEdit", u"ClearKey",
          u"DisplayFormat", u"EchoMode", u"EditFormat", u"ExceptionOnInvalidInput", u"HideSelection", u"ImeMode",
          u"ImeName", u"ImmediatePost", u"Increment", u"LargeIncrement", u"MaxValue", u"MinValue", u"Nullstring",
          u"PasswordChar", u"ReadOnly", u"SpinButtons", u"UseCtrlIncrement", u"UseDisplayFormatWhenEditing",
          u"UseLeftAlignmentOnEditing", u"UseNullString", u"ValidateOnEnter", u"ValidationOptions", u"ValueType",
          u"OnChange", u"OnEditValueChanged", u"OnGetValue", u"OnValidate"}},
        {TcxSpinEdit::StaticClass(),
         {QV_EDIT_BASE, u"Anchors", u"AutoSize", u"BeepOnEnter", u"Constraints", u"DragCursor", u"DragKind",
          u"DragMode", u"Enabled", u"ImeMode", u"ImeName", u"ParentColor=False", u"ParentFont=True",
          u"ParentShowHint", u"PopupMenu", u"Properties", u"ShowHint", u"Style", u"StyleDisabled",
          u"StyleFocused", u"StyleHot", u"TabOrder", u"TabStop", u"Value", u"Visible", QV_EDIT_EVENTS}},
        {TcxCheckListBox::StaticClass(),
         {QV_HOST_CONTROL, u"Touch", u"OnGesture", u"AllowDblClickToggle=True",
          u"AllowGrayed=False", u"Anchors", u"AutoComplete=True", u"AutoCompleteDelay=500", u"BiDiMode",
          u"Columns=0", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"EditValue",
          u"EditValueFormat=cvfInteger", u"Enabled", u"Glyph", u"GlyphCount=6", u"Images",
          u"ImageLayout=ilBeforeChecks", u"ImeMode", u"ImeName", u"IntegralHeight=False", u"Items",
          u"ParentBiDiMode", u"ParentColor=False", u"ParentFont=True", u"ParentShowHint", u"PopupMenu", u"ReadOnly",
          u"ScrollWidth=0", u"ShowChecks=True", u"ShowHint", u"Sorted=False", u"Style", u"StyleDisabled",
          u"StyleFocused", u"StyleHot", u"TabOrder", u"TabStop", u"TabWidth=0", u"Visible",
          u"OnCheckStatesToEditValue", u"OnClick", u"OnClickCheck", u"OnCompare", u"OnContextPopup",
          u"OnDblClick", u"OnDragDrop", u"OnDragOver", u"OnDrawItem", u"OnEditValueChanged",
          u"OnEditValueToCheckStates", u"OnEndDock", u"OnEndDrag", u"OnEnter", u"OnExit", u"OnKeyDown",
          u"OnKeyPress", u"OnKeyUp", u"OnMeasureItem", u"OnMouseDown", u"OnMouseMove", u"OnMouseUp",
          u"OnStartDock", u"OnStartDrag"}},
        // The library's own list box publishes what every library control does, and the hint
        // switch its hints for captions that do not fit follow.
        {TdxCustomListBox::StaticClass(),
         {QV_HOST_CONTROL, u"ParentShowHint=True", u"ShowHint", u"Touch", u"OnGesture", u"OnClick", u"OnContextPopup",
          u"OnDblClick", u"OnEnter", u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown",
          u"OnMouseEnter", u"OnMouseLeave", u"OnMouseMove", u"OnMouseUp", u"OnResize"}},
        {TcxButtonColors::StaticClass(),
         {u"Default", u"DefaultText", u"Normal", u"NormalText", u"Hot", u"HotText", u"Pressed", u"PressedText",
          u"Disabled", u"DisabledText", u"AssignedColors"}},
        {TcxButton::StaticClass(),
         {QV_HOST_CONTROL, u"Kind=cxbkStandard", u"Colors", u"Description",
          u"CommandLinkHint", u"DropDownMenu", u"PopupMenu", u"PopupAlignment=paLeft", u"LookAndFeel",
          u"OptionsImage", u"SpeedButtonOptions", u"PaintStyle=bpsDefault", u"UseSystemPaint=False",
          u"WordWrap=False", u"Glyph", u"Layout=blGlyphLeft", u"Margin=-1", u"NumGlyphs=1", u"Spacing=4",
          u"CanBeFocused=True", u"GroupIndex=0", u"Down=False", u"AllowAllUp=False", u"Action", u"Cancel",
          u"Caption", u"Default", u"ModalResult", u"TabStop=True",
          // The usual control properties.
          u"Align", u"Anchors", u"BiDiMode", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled",
          u"Font", u"ParentBiDiMode", u"ParentFont", u"ParentShowHint", u"ShowHint", u"TabOrder", u"Visible",
          u"OnDropDownMenuPopup", u"OnDropDownMenuPopupEx", u"OnGetDrawParams", u"OnCustomDraw",
          // The host button's click, key, mouse, drag and dock events.
          u"OnClick", u"OnContextPopup", u"OnDragDrop", u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnEnter",
          u"OnExit", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown", u"OnMouseEnter", u"OnMouseLeave",
          u"OnMouseMove", u"OnMouseUp", u"OnStartDock", u"OnStartDrag"}},
    };
    return lists;
}

bool IsControlClass(TClass cls) { return cls->InheritsFrom(TControl::StaticClass()); }
// A component the form holds beside its controls (a style controller).
bool IsStreamedComponentClass(TClass cls) {
    return cls->InheritsFrom(TComponent::StaticClass()) && !IsControlClass(cls);
}

// The library's registered components whose lists the look-and-feel suite's table holds.
const std::set<String> listedWithTheControlBase = {u"TcxScrollBar", u"TcxControlChildComponent"};
// The image list is registered here only for the editors' image references.
const std::set<String> registeredForReferences = {u"TcxImageList"};

// Every component of the control library that streams may name has a row in the table: a
// class registered without one fails, naming it.
TEST(cxEditorsPublished, EveryRegisteredLibraryComponentHasARow) {
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const String name = cls->ClassName();
        const bool library = name.starts_with(u"Tcx") || name.starts_with(u"Tdx");
        if (!library || !cls->InheritsFrom(TComponent::StaticClass()) || listedWithTheControlBase.count(name) ||
            registeredForReferences.count(name))
            continue;
        ++checked;
        EXPECT_NE(FindList(Lists(), cls), nullptr) << Utf8(name) << " is registered without a row";
    }
    EXPECT_GE(checked, 14) << "the editors, the button, the list boxes and the style controller";
}

TEST(cxEditorsPublished, EachClassPublishesExactlyItsList) {
    TEditorsStreamForm form(nullptr);
    for (const TClassList& list : Lists()) {
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        if (IsControlClass(list.Class)) {
            auto* fresh = list.Class->Create<TControl>(&form);
            fresh->SetParent(&form);
            ExpectPublishes(list, fresh);
        } else {
            // A collection item as its collection adds it, a settings object made alone, or,
            // when it needs its editor, the editor's own.
            std::unique_ptr<TObject> alone;
            TObject* fresh = nullptr;
            if (list.Class == TcxEditButton::StaticClass()) {
                auto* editor = new TcxButtonEdit(&form);
                editor->SetParent(&form);
                fresh = editor->Properties()->Buttons()->Add();
            } else if (list.Class == TcxCheckListBoxItem::StaticClass()) {
                auto* listBox = new TcxCheckListBox(&form);
                listBox->SetParent(&form);
                fresh = listBox->Items()->Add();
            } else {
                try {
                    alone.reset(list.Class->Create(nullptr));
                } catch (const Exception&) {
                }
                fresh = alone.get();
            }
            for (const TClassList& control : Lists()) {
                if (fresh) break;
                if (!IsControlClass(control.Class)) continue;
                auto* editor = control.Class->Create<TControl>(&form);
                for (const TPropInfo* p : GetPropList(editor))
                    if (p->GetObj && p->PropClass && list.Class->InheritsFrom(p->PropClass) && p->GetObj(editor) &&
                        p->GetObj(editor)->ClassType() == list.Class)
                        fresh = p->GetObj(editor);
            }
            ASSERT_NE(fresh, nullptr);
            ExpectPublishes(list, fresh);
        }
    }
}

String ControlName(TClass cls) { return cls->ClassName().substr(3); }

// The components a reference property points at, of a kind the editor accepts.
TComponent* MakeReferenced(TClass cls, TComponent* root) {
    // A label's focus control: the form's text editor.
    if (cls == TWinControl::StaticClass()) return root->FindComponent(u"TextEdit");
    // A popup editor's popup control: another editor of the form.
    if (cls == TControl::StaticClass()) return root->FindComponent(u"ButtonEdit");
    if (cls == TComponent::StaticClass() || cls->InheritsFrom(TMenu::StaticClass()))
        return new TPopupMenu(root);
    if (cls->InheritsFrom(TCustomImageList::StaticClass())) return new TcxImageList(root);
    if (cls->InheritsFrom(TBasicAction::StaticClass())) return new TAction(root);
    return nullptr;
}

std::unique_ptr<TEditorsStreamForm> MakeChangedForm(TContext& ctx) {
    auto form = std::make_unique<TEditorsStreamForm>(nullptr);
    form->SetName(u"Changed");
    ctx.Root = form.get();
    ctx.Lists = &Lists();
    ctx.MakeComponent = MakeReferenced;
    // With a mask the length is the mask's: a length set after it is dropped when the mask is
    // applied on loading.
    ctx.Skip.insert(u"ButtonEdit.Properties.MaxLength");
    ctx.Skip.insert(u"MaskEdit.Properties.MaxLength");
    ctx.Skip.insert(u"ComboBox.Properties.MaxLength");
    ctx.Skip.insert(u"PopupEdit.Properties.MaxLength");
    // A letter case other than normal makes a mask case-insensitive: the button editor keeps
    // the normal case so that its CaseInsensitive may leave its default.
    ctx.Skip.insert(u"ButtonEdit.Properties.CharCase");
    ctx.Skip.insert(u"MaskEdit.Properties.CharCase");
    // A control given an action takes the action's help context, set after its own.
    ctx.Skip.insert(u"CheckBox.HelpContext");
    ctx.Skip.insert(u"Button.HelpContext");
    // A check list box's value is its items' states, set through them; handlers that convert
    // between the two would take the place of the conversion, and the form's do nothing.
    ctx.Skip.insert(u"CheckListBox.EditValue");
    ctx.Skip.insert(u"CheckListBox.OnCheckStatesToEditValue");
    ctx.Skip.insert(u"CheckListBox.OnEditValueToCheckStates");
    // A currency editor's text is its value in the display format.
    ctx.Skip.insert(u"CurrencyEdit.Text");
    // A state style other than the normal one passes these writes on to the normal style, so a
    // user sets them there: set again on each state they would only walk the normal style's
    // value on (a switch back to where it was).
    const std::vector<String> passedToTheNormalStyle = {
        u"Edges",       u"Font",           u"HotTrack",           u"Shadow",   u"TransparentBorder",
        u"LookAndFeel", u"StyleController", u"ButtonTransparency", u"Gradient", u"GradientDirection",
        u"PopupBorderStyle"};
    for (const TClassList& list : Lists()) {
        if (IsStreamedComponentClass(list.Class)) {
            auto* component = list.Class->Create<TComponent>(form.get());
            component->SetName(ControlName(list.Class));
            SetAwayFromDefaults(component, ctx, ControlName(list.Class) + u".");
            continue;
        }
        if (!IsControlClass(list.Class)) continue;
        auto* control = list.Class->Create<TControl>(form.get());
        control->SetName(ControlName(list.Class));
        control->SetParent(form.get());
        // A repository item's properties stand in for the editor's own, which would then not
        // be stored: the editor keeps its own here.
        ctx.Skip.insert(ControlName(list.Class) + u".RepositoryItem");
        for (const Char* state : {u".StyleDisabled.", u".StyleFocused.", u".StyleHot."})
            for (const String& name : passedToTheNormalStyle) ctx.Skip.insert(ControlName(list.Class) + state + name);
        SetAwayFromDefaults(control, ctx, ControlName(list.Class) + u".");
    }
    return form;
}

// The style values in their order, which is their bit in a style's assigned values: the
// container's ten, then the editor style's six of the button and popup look.
const std::vector<std::string> styleValueNames = {
    "BorderColor", "BorderStyle", "Color", "Edges", "Font", "HotTrack", "Shadow", "TextColor", "TextStyle",
    "TransparentBorder", "ButtonStyle", "ButtonTransparency", "PopupBorderStyle", "GradientButtons", "Gradient",
    "GradientDirection"};

// The style values an editor does not publish, which its four state styles therefore never
// write: an editor publishes none of the six of the button and popup look, but for those of
// its own look; an assigned value not written comes back unassigned, and a state style reads
// the normal style's.
struct TUnpublishedStyleValues {
    TClass Editor;
    std::vector<std::string> Values;
};
const std::vector<TUnpublishedStyleValues> unpublishedStyleValues = {
    {TcxTextEdit::StaticClass(),
     {"ButtonStyle", "ButtonTransparency", "PopupBorderStyle", "GradientButtons", "Gradient", "GradientDirection"}},
    {TcxMaskEdit::StaticClass(),
     {"ButtonStyle", "ButtonTransparency", "PopupBorderStyle", "GradientButtons", "Gradient", "GradientDirection"}},
    {TcxCurrencyEdit::StaticClass(),
     {"ButtonStyle", "ButtonTransparency", "PopupBorderStyle", "GradientButtons", "Gradient", "GradientDirection"}},
    {TcxLabel::StaticClass(),
     {"ButtonStyle", "ButtonTransparency", "PopupBorderStyle", "GradientButtons", "Gradient", "GradientDirection"}},
    // A check box keeps no border edges either.
    {TcxCheckBox::StaticClass(),
     {"Edges", "ButtonStyle", "ButtonTransparency", "PopupBorderStyle", "GradientButtons", "Gradient",
      "GradientDirection"}},
    // Editors with buttons publish the buttons' style, transparency and gradient; the buttons'
    // gradient, though, has no style property to be written through.
    {TcxButtonEdit::StaticClass(), {"PopupBorderStyle", "GradientButtons", "Gradient", "GradientDirection"}},
    {TcxSpinEdit::StaticClass(), {"PopupBorderStyle", "GradientButtons", "Gradient", "GradientDirection"}},
    // Drop-down editors publish their popup's border as well.
    {TcxComboBox::StaticClass(), {"GradientButtons", "Gradient", "GradientDirection"}},
    {TcxPopupEdit::StaticClass(), {"GradientButtons", "Gradient", "GradientDirection"}},
};

// The assigned flags of properties' values that a form holds only where the properties
// publish a value of the same name (a value written brings its flag back with it).
const std::vector<String> flagsOfNamedValues = {u"DisplayFormat", u"EditFormat", u"MaxValue", u"MinValue"};

// What the form does not hold of an editor, by the rules above: its unpublished style values
// on each state (their assigned bits come back clear), and the flags its properties' list
// gives no value for (which come back clear).
TNotWritten NotWrittenOf(TComponent* AEditor) {
    TNotWritten result;
    for (const TUnpublishedStyleValues& row : unpublishedStyleValues) {
        if (row.Editor != AEditor->ClassType()) continue;
        for (const char* state : {"Style.", "StyleDisabled.", "StyleFocused.", "StyleHot."})
            for (const std::string& value : row.Values) {
                result.Paths.insert(state + value);
                auto bit = std::find(styleValueNames.begin(), styleValueNames.end(), value) - styleValueNames.begin();
                result.ClearedBits[state + std::string("AssignedValues")] |= Int64(1) << bit;
            }
    }
    const TPropInfo* properties = GetPropInfo(AEditor, u"Properties");
    TObject* settings = properties && properties->GetObj ? properties->GetObj(AEditor) : nullptr;
    const TClassList* list = settings ? FindList(Lists(), settings->ClassType()) : nullptr;
    if (list)
        for (const String& flag : flagsOfNamedValues)
            if (std::none_of(list->Entries.begin(), list->Entries.end(),
                             [&](const String& entry) { return SplitEntry(entry).first == flag; }))
                result.ClearedBits["Properties.AssignedValues." + Utf8(flag)] = 1;
    return result;
}

TEST(cxEditorsPublished, AFormOfEveryEditorAwayFromItsDefaultsReadsBackEqual) {
    TContext ctx;
    auto written = MakeChangedForm(ctx);
    TBytes bytes = StoreForm(written.get());

    TEditorsStreamForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    for (const TClassList& list : Lists()) {
        if (!IsControlClass(list.Class) && !IsStreamedComponentClass(list.Class)) continue;
        ExpectControlReadBackEqual(Lists(), written.get(), &read, ControlName(list.Class), ctx.Skip,
                                   NotWrittenOf(written->FindComponent(ControlName(list.Class))));
    }
}

// A control may be the root of a stream of its own: an editor's inner control is a part of it,
// made by its constructor, and no child the stream names; the control reads back as written,
// with its one inner control.
TEST(cxEditorsPublished, EveryControlWrittenAsTheRootOfItsOwnStreamReadsBackEqual) {
    // A check list box's value is its items' states, which it reads back through them.
    TNotWritten notWritten;
    notWritten.Paths.insert("EditValue");
    for (const TClassList& list : Lists()) {
        if (!IsControlClass(list.Class)) continue;
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        TEditorsStreamForm writtenHost(nullptr), readHost(nullptr);
        std::unique_ptr<TControl> written(list.Class->Create<TControl>(nullptr));
        written->SetName(u"Raiz");
        written->SetParent(&writtenHost);
        written->SetBounds(12, 34, 156, 78);
        written->SetHint(u"pista");
        written->SetHelpKeyword(u"ayuda");
        written->SetCursor(crHandPoint);
        std::unique_ptr<TControl> read(list.Class->Create<TControl>(nullptr));
        read->SetParent(&readHost);
        TBytesStream in(StoreForm(written.get()));
        try {
            ReadComponentFromStream(in, read.get());
        } catch (const Exception& e) {
            ADD_FAILURE() << "the read raised " << Utf8(e.Message());
            continue;
        }
        EXPECT_EQ(read->ComponentCount(), written->ComponentCount()) << "its own parts, none twice";
        TSnapshot before, after;
        Snapshot(written.get(), before);
        Snapshot(read.get(), after);
        for (const std::string& difference :
             Differences(before, after, list.Class == TcxCheckListBox::StaticClass() ? notWritten : TNotWritten{}))
            ADD_FAILURE() << difference;
    }
}

// The assigned-values object of an editor's properties.
TObject* AssignedValuesOf(TComponent* AEditor) {
    TObject* properties = GetPropInfo(AEditor, u"Properties")->GetObj(AEditor);
    return GetPropInfo(properties, u"AssignedValues")->GetObj(properties);
}

// A flag assigned while its value is still empty or zero is all that says that empty text or
// that zero bound is meant: it is written where the properties publish the value, and comes
// back clear where they do not.
TEST(cxEditorsPublished, AssignedFlagsOfEmptyValuesComeBackWhereTheValuesArePublished) {
    struct TFlagCase {
        TClass Editor;
        bool ValuesPublished;
    };
    const TFlagCase cases[] = {{TcxCurrencyEdit::StaticClass(), true},
                               {TcxSpinEdit::StaticClass(), true},
                               {TcxTextEdit::StaticClass(), false},
                               {TcxComboBox::StaticClass(), false}};
    for (const TFlagCase& c : cases) {
        for (const String& flag : flagsOfNamedValues) {
            SCOPED_TRACE(Utf8(c.Editor->ClassName() + u" " + flag));
            TEditorsStreamForm written(nullptr);
            auto* editor = c.Editor->Create<TControl>(&written);
            editor->SetName(u"Editor");
            editor->SetParent(&written);
            GetPropInfo(AssignedValuesOf(editor), flag)->SetOrd(AssignedValuesOf(editor), 1);
            if (c.ValuesPublished) {  // assigned, and still empty or zero
                TObject* properties = GetPropInfo(editor, u"Properties")->GetObj(editor);
                const TPropInfo* value = GetPropInfo(properties, flag);
                ASSERT_NE(value, nullptr);
                if (value->GetStr) ASSERT_EQ(value->GetStr(properties), u"");
                if (value->GetFloat) ASSERT_EQ(value->GetFloat(properties), 0);
            }
            TBytes bytes = StoreForm(&written);

            TEditorsStreamForm read(nullptr);
            TBytesStream in(bytes);
            ReadComponentFromStream(in, &read);
            TComponent* back = read.FindComponent(u"Editor");
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(GetPropInfo(AssignedValuesOf(back), flag)->GetOrd(AssignedValuesOf(back)), c.ValuesPublished);
        }
    }
}

}  // namespace

namespace {

// The declaration's dialogs: a confirming button and the declarant's telephone.
TEST(cxEditorsPublished, AButtonAndATextEditorReadBackWithTheirSettings) {
    TEditorsStreamForm written(nullptr);
    written.SetName(u"Dialog");
    auto* button = new TcxButton(&written);
    button->SetName(u"Confirm");
    button->SetParent(&written);
    button->SetCaption(u"Aceptar");
    button->SetDefault(true);
    button->SetModalResult(mrOk);
    button->SetKind(cxbkDropDown);
    button->Colors()->SetNormal(clRed);
    button->OptionsImage()->SetLayout(blGlyphTop);
    button->OptionsImage()->SetSpacing(7);
    button->SpeedButtonOptions()->SetGroupIndex(3);
    button->SpeedButtonOptions()->SetAllowAllUp(true);
    auto* phone = new TcxTextEdit(&written);
    phone->SetName(u"Phone");
    phone->SetParent(&written);
    phone->Properties()->SetMaxLength(9);
    phone->Properties()->SetCharCase(ecUpperCase);
    phone->SetText(u"912345678");
    phone->SetEnabled(false);
    phone->SetAnchors({akLeft, akTop, akRight});
    TBytes bytes = StoreForm(&written);

    TEditorsStreamForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    auto* readButton = dynamic_cast<TcxButton*>(read.FindComponent(u"Confirm"));
    auto* readPhone = dynamic_cast<TcxTextEdit*>(read.FindComponent(u"Phone"));
    ASSERT_NE(readButton, nullptr);
    ASSERT_NE(readPhone, nullptr);
    EXPECT_EQ(readButton->Caption(), u"Aceptar");
    EXPECT_TRUE(readButton->Default());
    EXPECT_EQ(readButton->ModalResult(), mrOk);
    EXPECT_EQ(readButton->Kind(), cxbkDropDown);
    EXPECT_EQ(readButton->Colors()->Normal(), clRed);
    EXPECT_EQ(readButton->OptionsImage()->Layout(), blGlyphTop);
    EXPECT_EQ(readButton->OptionsImage()->Spacing(), 7);
    EXPECT_EQ(readButton->SpeedButtonOptions()->GroupIndex(), 3);
    EXPECT_TRUE(readButton->SpeedButtonOptions()->AllowAllUp());
    EXPECT_EQ(readPhone->Properties()->MaxLength(), 9);
    EXPECT_EQ(readPhone->Properties()->CharCase(), ecUpperCase);
    EXPECT_EQ(readPhone->Text(), u"912345678");
    EXPECT_FALSE(readPhone->Enabled());
    EXPECT_EQ(readPhone->Anchors(), (TAnchors{akLeft, akTop, akRight}));
}

}  // namespace

namespace {

// A form written and read into a fresh one of the same class.
template <typename F>
void ReadBack(F& AWritten, F& ARead) {
    TBytes bytes = StoreForm(&AWritten);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &ARead);
}

// The declarant's telephone: a masked editor saved disabled, hidden, out of the tab order,
// with its own hint switch and a handler for new lookup texts.
TEST(cxEditorsPublished, AMaskedEditorKeepsItsControlSettings) {
    TEditorsStreamForm written(nullptr);
    written.SetName(u"Declarante");
    auto* phone = new TcxMaskEdit(&written);
    phone->SetName(u"Telefono");
    phone->SetParent(&written);
    phone->Properties()->SetEditMask(u"000 000 000;0;_");
    phone->Properties()->SetOnNewLookupDisplayText(MethodOf<TcxNewLookupDisplayTextEvent>(&written, u"OnLookupText"));
    phone->SetEnabled(false);
    phone->SetVisible(false);
    phone->SetTabStop(false);
    phone->SetParentShowHint(false);
    phone->SetShowHint(true);
    phone->SetHint(u"Nueve cifras");
    phone->SetTextHint(u"912 345 678");
    phone->SetBeepOnEnter(false);
    phone->SetAnchors({akLeft, akTop, akRight});

    TEditorsStreamForm read(nullptr);
    ReadBack(written, read);
    auto* back = dynamic_cast<TcxMaskEdit*>(read.FindComponent(u"Telefono"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->Enabled());
    EXPECT_FALSE(back->Visible());
    EXPECT_FALSE(back->TabStop());
    EXPECT_FALSE(back->ParentShowHint());
    EXPECT_TRUE(back->ShowHint());
    EXPECT_EQ(back->Hint(), u"Nueve cifras");
    EXPECT_EQ(back->TextHint(), u"912 345 678");
    EXPECT_FALSE(back->BeepOnEnter());
    EXPECT_EQ(back->Anchors(), (TAnchors{akLeft, akTop, akRight}));
    EXPECT_EQ(back->Properties()->EditMask(), u"000 000 000;0;_");
    EXPECT_EQ(MethodOfEvent(back->Properties()->OnNewLookupDisplayText()).Name, u"OnLookupText");
}

// Check list box items keep their switch, picture and state: a grayed item stays grayed in a
// list that keeps its value as a string of states.
TEST(cxEditorsPublished, CheckListBoxItemsKeepTheirStateImageAndSwitch) {
    struct TItemCase {
        const Char* Text;
        bool Enabled;
        Integer ImageIndex;
        TcxCheckBoxState State;
        Integer Tag;
    };
    const TItemCase cases[] = {
        {u"Modelo 347", false, 3, cbsChecked, 7},
        {u"Modelo 349", true, -1, cbsGrayed, 0},
        {u"Modelo 390", true, 0, cbsUnchecked, -2},
    };
    TEditorsStreamForm written(nullptr);
    written.SetName(u"Modelos");
    auto* list = new TcxCheckListBox(&written);
    list->SetName(u"Lista");
    list->SetParent(&written);
    list->SetAllowGrayed(true);
    list->SetEditValueFormat(cvfStatesString);
    for (const TItemCase& c : cases) {
        TcxCheckListBoxItem* item = list->Items()->Add();
        item->SetText(c.Text);
        item->SetEnabled(c.Enabled);
        item->SetImageIndex(c.ImageIndex);
        item->SetState(c.State);
        item->SetTag(c.Tag);
    }

    TEditorsStreamForm read(nullptr);
    ReadBack(written, read);
    auto* back = dynamic_cast<TcxCheckListBox*>(read.FindComponent(u"Lista"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Items()->Count(), 3);
    for (Integer i = 0; i < 3; ++i) {
        const TItemCase& c = cases[i];
        auto* item = static_cast<TcxCheckListBoxItem*>(back->Items()->Items(i));
        SCOPED_TRACE(Utf8(c.Text));
        EXPECT_EQ(item->Text(), c.Text);
        EXPECT_EQ(item->Enabled(), c.Enabled);
        EXPECT_EQ(item->ImageIndex(), c.ImageIndex);
        EXPECT_EQ(item->State(), c.State);
        EXPECT_EQ(item->Tag(), c.Tag);
    }
}

// A button editor's glyph button comes back with its picture and its action.
TEST(cxEditorsPublished, AnEditButtonKeepsItsGlyphAndAction) {
    TEditorsStreamForm written(nullptr);
    written.SetName(u"Ficheros");
    auto* open = new TAction(&written);
    open->SetName(u"Abrir");
    open->SetCaption(u"Abrir");
    auto* path = new TcxButtonEdit(&written);
    path->SetName(u"Ruta");
    path->SetParent(&written);
    TcxEditButton* button = static_cast<TcxEditButton*>(path->Properties()->Buttons()->Items(0));
    button->SetKind(bkGlyph);
    TBitmap glyph;
    glyph.SetSize(16, 16);
    glyph.Canvas()->Brush()->SetColor(clNavy);
    glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
    glyph.Canvas()->SetPixels(3, 5, clYellow);
    button->SetGlyph(&glyph);
    button->SetAction(open);

    TEditorsStreamForm read(nullptr);
    ReadBack(written, read);
    auto* back = dynamic_cast<TcxButtonEdit*>(read.FindComponent(u"Ruta"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Properties()->Buttons()->Count(), 1);
    auto* readButton = static_cast<TcxEditButton*>(back->Properties()->Buttons()->Items(0));
    EXPECT_EQ(readButton->Kind(), bkGlyph);
    ASSERT_TRUE(readButton->HasGlyph());
    EXPECT_EQ(readButton->Glyph()->Width(), 16);
    EXPECT_EQ(readButton->Glyph()->Height(), 16);
    EXPECT_EQ(readButton->Glyph()->Canvas()->Pixels(3, 5), clYellow);
    EXPECT_EQ(readButton->Glyph()->Canvas()->Pixels(10, 10), clNavy);
    EXPECT_EQ(readButton->Action(), read.FindComponent(u"Abrir"));
}

// Style controllers keep whether they follow the screen's scale, and the editors' one its
// change handler.
TEST(cxEditorsPublished, StyleControllersKeepTheirScaleSwitchAndHandler) {
    TEditorsStreamForm written(nullptr);
    written.SetName(u"Estilos");
    auto* plain = new TcxStyleController(&written);
    plain->SetName(u"Comun");
    plain->SetScalable(false);
    auto* editors = new TcxEditStyleController(&written);
    editors->SetName(u"Editores");
    editors->SetScalable(false);
    editors->SetOnStyleChanged(MethodOf<TNotifyEvent>(&written, u"OnNotify"));

    TEditorsStreamForm read(nullptr);
    ReadBack(written, read);
    auto* plainBack = dynamic_cast<TcxStyleController*>(read.FindComponent(u"Comun"));
    auto* editorsBack = dynamic_cast<TcxEditStyleController*>(read.FindComponent(u"Editores"));
    ASSERT_TRUE(plainBack && editorsBack);
    EXPECT_FALSE(plainBack->Scalable());
    EXPECT_FALSE(editorsBack->Scalable());
    EXPECT_EQ(MethodOfEvent(editorsBack->OnStyleChanged()).Name, u"OnNotify");
}

}  // namespace
