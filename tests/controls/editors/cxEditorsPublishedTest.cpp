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
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/core/cxImageList.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <memory>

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
                     TAction::StaticClass()});
    return true;
}();

// Every control stores its bounds; every editor publishes what the editor control base does
// (alignment, size, focus event, repository item) and the control base's touch settings.
#define QV_EDIT_BASE                                                                                          \
    u"Left", u"Top", u"Width", u"Height", u"Align", u"OnFocusChanged", u"PropertiesEvents", u"RepositoryItem", \
        u"Touch", u"OnGesture"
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
         {u"Left", u"Top", u"Width", u"Height", u"Touch", u"OnGesture", u"AllowDblClickToggle=True",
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
        {TcxButtonColors::StaticClass(),
         {u"Default", u"DefaultText", u"Normal", u"NormalText", u"Hot", u"HotText", u"Pressed", u"PressedText",
          u"Disabled", u"DisabledText", u"AssignedColors"}},
        {TcxButton::StaticClass(),
         {u"Left", u"Top", u"Width", u"Height", u"Kind=cxbkStandard", u"Colors", u"Description",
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

TEST(cxEditorsPublished, EachClassPublishesExactlyItsList) {
    TEditorsStreamForm form(nullptr);
    for (const TClassList& list : Lists()) {
        SCOPED_TRACE(Utf8(list.Class->ClassName()));
        if (IsControlClass(list.Class)) {
            auto* fresh = list.Class->Create<TControl>(&form);
            fresh->SetParent(&form);
            ExpectPublishes(list, fresh);
        } else {
            // A settings object made alone, or, when it needs its editor, the editor's own.
            std::unique_ptr<TObject> alone;
            try {
                alone.reset(list.Class->Create(nullptr));
            } catch (const Exception&) {
            }
            TObject* fresh = alone.get();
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
    ctx.Skip.insert(u"ComboBox.Properties.MaxLength");
    ctx.Skip.insert(u"PopupEdit.Properties.MaxLength");
    // A letter case other than normal makes a mask case-insensitive: the button editor keeps
    // the normal case so that its CaseInsensitive may leave its default.
    ctx.Skip.insert(u"ButtonEdit.Properties.CharCase");
    // A currency editor's text is its value in the display format.
    ctx.Skip.insert(u"CurrencyEdit.Text");
    for (const TClassList& list : Lists()) {
        if (!IsControlClass(list.Class)) continue;
        auto* control = list.Class->Create<TControl>(form.get());
        control->SetName(ControlName(list.Class));
        control->SetParent(form.get());
        // A repository item's properties stand in for the editor's own, which would then not
        // be stored: the editor keeps its own here.
        ctx.Skip.insert(ControlName(list.Class) + u".RepositoryItem");
        SetAwayFromDefaults(control, ctx, ControlName(list.Class) + u".");
    }
    return form;
}

TEST(cxEditorsPublished, AFormOfEveryEditorAwayFromItsDefaultsReadsBackEqual) {
    TContext ctx;
    auto written = MakeChangedForm(ctx);
    TBytes bytes = StoreForm(written.get());

    TEditorsStreamForm read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    for (const TClassList& list : Lists()) {
        if (!IsControlClass(list.Class)) continue;
        ExpectControlReadBackEqual(Lists(), written.get(), &read, ControlName(list.Class), ctx.Skip);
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
