// The popup editor: a drop-down editor whose popup hosts a control of the form, moved into the
// popup while it is open and given back its place, alignment and visibility when it closes.

#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxEditPublished.h"

#include "controls/core/dxCore.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Forms.h"

// ==== Properties

TcxCustomPopupEditProperties::TcxCustomPopupEditProperties(TPersistent* AOwner)
    : TcxCustomDropDownEditProperties(AOwner),
      FPopupControlNotificator(std::make_unique<TcxFreeNotificator>(nullptr)) {
    StoreHostedControlDefaults();
    // The form owns the hosted control and may free it at any time. The notification clears the
    // pointer, so that later calls find null instead of a destroyed object.
    FPopupControlNotificator->SetOnFreeNotification([this](TComponent* AComponent) {
        if (AComponent == FPopupControl) FPopupControl = nullptr;
    });
}

TcxCustomPopupEditProperties::~TcxCustomPopupEditProperties() {
    // The control can outlive these properties, so the link is removed before the notificator and
    // the object its callback captures are gone.
    if (FPopupControl) FPopupControlNotificator->RemoveSender(FPopupControl);
}

TClass TcxCustomPopupEditProperties::GetContainerClass() { return TcxPopupEdit::StaticClass(); }

// This window type differs from the plain popup only in its view info, which draws the client edge
// in any case.
TClass TcxCustomPopupEditProperties::GetPopupWindowClass() { return TcxPopupEditPopupWindow::StaticClass(); }

void TcxCustomPopupEditProperties::SetPopupControl(TControl* Value) {
    // Setting the same control again must not register it a second time.
    if (Value == FPopupControl) return;
    // The old control is released before the new one is registered. Otherwise freeing a control no
    // longer in use would still call back here. A null value just leaves the properties without a
    // control.
    if (FPopupControl) FPopupControlNotificator->RemoveSender(FPopupControl);
    FPopupControl = Value;
    if (FPopupControl) FPopupControlNotificator->AddSender(FPopupControl);
}

void TcxCustomPopupEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomDropDownEditProperties::CopyFromProperties(AProperties);
    // Only the reference is copied, so both sets of properties then name the same control, and
    // each registers its own notification for it. A source of another kind leaves the present
    // control alone.
    if (auto* source = dynamic_cast<TcxCustomPopupEditProperties*>(AProperties))
        SetPopupControl(source->PopupControl());
}

// ==== Popup window

void TcxPopupEditPopupWindowViewInfo::PaintContent(TcxCanvas* ACanvas) {
    // The edge is switched on for painting only. Layout and sizing go on using the real setting,
    // so the client area does not shrink. The guard puts the setting back even if painting throws.
    const bool saved = ClientEdge;
    ClientEdge = true;
    TScopeGuard restore([this, saved] { ClientEdge = saved; });
    TcxCustomEditPopupWindowViewInfo::PaintContent(ACanvas);
}

namespace {
TcxContainerViewInfo* CreatePopupEditPopupWindowViewInfo() { return new TcxPopupEditPopupWindowViewInfo(); }
}  // namespace

TcxContainerViewInfoClass TcxPopupEditPopupWindow::GetViewInfoClass() { return CreatePopupEditPopupWindowViewInfo; }

// ==== Control

TcxCustomPopupEdit::TcxCustomPopupEdit(TComponent* AOwner) : TcxCustomDropDownEdit(AOwner) {}

TcxCustomPopupEdit::TcxCustomPopupEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomDropDownEdit(AOwner, AIsInplace) {}

TcxCustomPopupEdit::~TcxCustomPopupEdit() {
    // A control that is still in the popup goes home first, while the editor's properties and
    // popup window can still be reached from this class.
    if (FPopupControlMoved) RestorePopupControl();
}

// With automatic sizing the window is built around this size. A control of 300 by 150 asks for a
// client area of 300 by 150. Without a control it is 0 by 0, and the window's own minimum decides.
void TcxCustomPopupEdit::GetPopupContentPreferredSize(TSize& ASize) {
    TControl* control = ActiveProperties()->PopupControl();
    ASize = control ? TSize{control->Width(), control->Height()} : TSize{0, 0};
}

// The popup window calls this after each applied resize with its fresh client area, which the
// control then fills completely.
void TcxCustomPopupEdit::PositionPopupContent(const TRect& AClientRect) {
    if (TControl* control = ActiveProperties()->PopupControl())
        control->SetBounds(AClientRect.Left, AClientRect.Top, AClientRect.Width(), AClientRect.Height());
}

TWinControl* TcxCustomPopupEdit::GetPopupFocusedControl() {
    // A control without a window of its own cannot take the focus. The cast then gives null, as it
    // does when no control is set.
    return dynamic_cast<TWinControl*>(ActiveProperties()->PopupControl());
}

void TcxCustomPopupEdit::PostCloseUp(TcxEditCloseUpReason AReason) {
    // The reason is recorded only while the popup is open, so a late call cannot overwrite the one
    // already stored.
    if (!DroppedDown()) return;
    FCloseUpReason = AReason;
    PopupWindow()->ClosePopup();
}

// Checks the hosted control before anything is opened. Moving a control into a popup that depends
// on that same control would make a loop of parents.
void TcxCustomPopupEdit::DoInitPopup() {
    TControl* control = ActiveProperties()->PopupControl();
    if (control) {
        bool circular = control == PopupWindow() || control == this;
        // The walk covers each ancestor of the editor. For an editor on a panel on a form,
        // choosing the panel or the form as popup control is refused, while a sibling of the
        // editor is accepted.
        for (TWinControl* parent = Parent(); parent && !circular; parent = parent->Parent())
            circular = control == parent;
        // Thrown before the base class starts its own preparation, so the control has not been
        // moved and there is nothing to undo.
        if (circular) throw EcxEditError(LoadResString(&cxSEditPopupCircularReferencingError));
    }
    TcxCustomDropDownEdit::DoInitPopup();
}

// Records what RestorePopupControl needs to put the control back. It must run while the control is
// still in its own place, and it expects a control to be set, which SetupPopupWindow checks.
void TcxCustomPopupEdit::SavePopupControlData() {
    TControl* control = ActiveProperties()->PopupControl();
    FPrevPopupControlData.Align = control->Align();
    FPrevPopupControlData.Bounds = control->BoundsRect();
    FPrevPopupControlData.Parent = control->Parent();
    FPrevPopupControlData.Visible = control->Visible();
    // Cleared so that a control remembered from an earlier opening is not told to exit again.
    FPrevPopupControlData.ActiveControl = nullptr;
    if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        FPrevPopupControlData.BorderStyle = form->BorderStyle();
        // A hosted form would otherwise show its own caption and frame inside the popup. Its style
        // is saved on the line before, as this call replaces it.
        form->SetBorderStyle(bsNone);
    }
}

void TcxCustomPopupEdit::SetupPopupWindow() {
    TControl* control = ActiveProperties()->PopupControl();
    // The setup may run again while the popup is open. Without the flag the second run would save
    // the popup itself as the control's home, and the control could never be given back.
    if (control && !FPopupControlMoved) {
        SavePopupControlData();
        FPopupControlMoved = true;
        // The saved parent is the only record of where the control came from, so this has to
        // follow SavePopupControlData.
        control->SetParent(PopupWindow());
        control->SetVisible(true);
    }
    TcxCustomDropDownEdit::SetupPopupWindow();
    // Alignment comes last. alClient stretches the control to the window, while
    // GetPopupContentPreferredSize reads the control's own width and height.
    if (control) control->SetAlign(alClient);
}

void TcxCustomPopupEdit::PopupWindowClosing(TObject* Sender) {
    TcxCustomDropDownEdit::PopupWindowClosing(Sender);
    // The active control is noted while the popup is still closing, for use in RestorePopupControl
    // once it has closed.
    FPrevPopupControlData.ActiveControl = PopupWindow()->ActiveControl();
}

void TcxCustomPopupEdit::PopupWindowClosed(TObject* Sender) {
    // The control is back on its own parent before the base class does its part, so code run from
    // there finds the form as it was.
    RestorePopupControl();
    TcxCustomDropDownEdit::PopupWindowClosed(Sender);
}

// Undoes SetupPopupWindow. It does nothing when no control is set or when the control has not been
// moved, so it can be called from both the close handler and the destructor.
void TcxCustomPopupEdit::RestorePopupControl() {
    TControl* control = ActiveProperties()->PopupControl();
    if (!control || !FPopupControlMoved) return;
    // Cleared before the calls below, since they can run other code that leads back here.
    FPopupControlMoved = false;
    // The control that was active and each parent up to, but not including, the popup window are
    // told that they are left. With an edit on a hosted panel, first the edit and then the panel
    // get CM_EXIT, so their exit handling runs although the popup just disappears.
    for (TWinControl* active = FPrevPopupControlData.ActiveControl; active && active != PopupWindow();
         active = active->Parent())
        active->Perform(CM_EXIT, 0, 0);
    FPrevPopupControlData.ActiveControl = nullptr;
    // Hidden during the move, so that the control does not flash up on the form with the popup's
    // size and alignment.
    control->SetVisible(false);
    control->SetParent(FPrevPopupControlData.Parent);
    // The alignment goes back before the bounds, because under alClient the parent would override
    // the bounds being set.
    control->SetAlign(FPrevPopupControlData.Align);
    control->SetBoundsRect(FPrevPopupControlData.Bounds);
    if (auto* form = dynamic_cast<TCustomForm*>(control)) form->SetBorderStyle(FPrevPopupControlData.BorderStyle);
    // Visibility comes last, once place and border are right. A control that was hidden on the
    // form stays hidden.
    control->SetVisible(FPrevPopupControlData.Visible);
}

// Initialization is left to the final class's constructors. Virtual calls made during a base
// constructor would not reach this class, while those made from here do.
TcxPopupEdit::TcxPopupEdit(TComponent* AOwner) : TcxCustomPopupEdit(AOwner) { InitializeEdit(); }

TcxPopupEdit::TcxPopupEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomPopupEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

// ==== Published properties

namespace {

using TPopupProperties = TcxPopupEditProperties;
using TDropDownProperties = TcxCustomDropDownEditProperties;
using TMaskProperties = TcxCustomMaskEditProperties;
using TTextProperties = TcxCustomTextEditProperties;

// The minimums come before the sizes they raise.
[[maybe_unused]] const bool popupEditPropertiesPublished = PublishProperties(
    TcxPopupEditProperties::StaticClass(),
    {cxEditPublished::AssignedValues(),
     cxEditPublished::CaseInsensitive(),
     cxEditPublished::CharCase(),
     cxEditPublished::EchoMode(),
     cxEditPublished::HideSelection(),
     cxEditPublished::IgnoreMaskBlank(),
     PublishedProperty(u"ImmediateDropDownWhenActivated", &TDropDownProperties::ImmediateDropDownWhenActivated,
                       &TDropDownProperties::SetImmediateDropDownWhenActivated)
         .Default(true),
     PublishedProperty(u"ImmediateDropDownWhenKeyPressed", &TDropDownProperties::ImmediateDropDownWhenKeyPressed,
                       &TDropDownProperties::SetImmediateDropDownWhenKeyPressed)
         .Default(true),
     cxEditPublished::IncrementalSearch(),
     cxEditPublished::LookupItems(),
     cxEditPublished::LookupItemsSorted(),
     cxEditPublished::MaskKind(),
     cxEditPublished::Nullstring(),
     cxEditPublished::OEMConvert(),
     cxEditPublished::PasswordChar(),
     PublishedProperty(u"PopupAlignment", &TDropDownProperties::PopupAlignment,
                       &TDropDownProperties::SetPopupAlignment)
         .Default(taLeftJustify),
     PublishedProperty(u"PopupAutoSize", &TDropDownProperties::PopupAutoSize, &TDropDownProperties::SetPopupAutoSize)
         .Default(true),
     PublishedProperty(u"PopupClientEdge", &TDropDownProperties::PopupClientEdge,
                       &TDropDownProperties::SetPopupClientEdge)
         .Default(false),
     PublishedProperty(u"PopupControl", &TPopupProperties::PopupControl, &TPopupProperties::SetPopupControl),
     PublishedProperty(u"PopupMinHeight", &TDropDownProperties::PopupMinHeight,
                       &TDropDownProperties::SetPopupMinHeight)
         .Default(100),
     PublishedProperty(u"PopupMinWidth", &TDropDownProperties::PopupMinWidth, &TDropDownProperties::SetPopupMinWidth)
         .Default(100),
     PublishedProperty(u"PopupHeight", &TDropDownProperties::PopupHeight, &TDropDownProperties::SetPopupHeight)
         .Default(200),
     PublishedProperty(u"PopupWidth", &TDropDownProperties::PopupWidth, &TDropDownProperties::SetPopupWidth)
         .Default(250),
     PublishedProperty(u"PopupSizeable", &TDropDownProperties::PopupSizeable, &TDropDownProperties::SetPopupSizeable)
         .Default(true),
     PublishedProperty(u"PopupSysPanelStyle", &TDropDownProperties::PopupSysPanelStyle,
                       &TDropDownProperties::SetPopupSysPanelStyle)
         .Default(false),
     cxEditPublished::UseNullString(),
     PublishedProperty(u"ButtonGlyph", &TDropDownProperties::ButtonGlyph, &TDropDownProperties::SetButtonGlyph),
     cxEditPublished::EditMask<TPopupProperties>(),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName(),
     cxEditPublished::MaxLength<TPopupProperties>(),
     PublishedProperty(u"OnCloseQuery", &TDropDownProperties::OnCloseQuery, &TDropDownProperties::SetOnCloseQuery),
     PublishedProperty(u"OnCloseUp", &TDropDownProperties::OnCloseUp, &TDropDownProperties::SetOnCloseUp),
     PublishedProperty(u"OnInitPopup", &TDropDownProperties::OnInitPopup, &TDropDownProperties::SetOnInitPopup),
     PublishedProperty(u"OnPopup", &TDropDownProperties::OnPopup, &TDropDownProperties::SetOnPopup)}) &&
    UnpublishInherited(TcxPopupEditProperties::StaticClass(), {u"Buttons", u"ClickKey", u"ImmediatePost",
                                                               u"OnButtonClick", u"OnClosePopup", u"UseMouseWheel"});

// The constant exists for its initializer, which registers the properties when the program starts.
// The calls are joined with &&, so each runs only if the one before returned true. The editor's
// own list comes first, followed by inherited names and the lists shared with other editors.
[[maybe_unused]] const bool popupEditPublished = PublishProperties(
    TcxPopupEdit::StaticClass(),
    {PublishedPropertyOf<TcxPopupEdit>(u"Properties", &TcxPopupEdit::Properties, &TcxPopupEdit::SetPopupProperties),
     PublishedPropertyOf<TcxPopupEdit>(u"Style", &TcxPopupEdit::Style, &TcxPopupEdit::SetStyle),
     PublishedPropertyOf<TcxPopupEdit>(u"StyleDisabled", &TcxPopupEdit::StyleDisabled, &TcxPopupEdit::SetStyleDisabled),
     PublishedPropertyOf<TcxPopupEdit>(u"StyleFocused", &TcxPopupEdit::StyleFocused, &TcxPopupEdit::SetStyleFocused),
     PublishedPropertyOf<TcxPopupEdit>(u"StyleHot", &TcxPopupEdit::StyleHot, &TcxPopupEdit::SetStyleHot),
     PublishedPropertyOf<TcxPopupEdit>(u"Text", &TControl::Text, &TControl::SetText)}) &&
    PublishInherited(TcxPopupEdit::StaticClass(), {u"BeepOnEnter", u"TextHint"}) &&
    PublishInherited(TcxPopupEdit::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxPopupEdit::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace
