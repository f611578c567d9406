// The drop-down editor: opening its popup from the button, the keyboard or a click, closing it
// with a reason that decides whether the popup's choice becomes the value, and the events of
// one popup cycle.

#include "controls/editors/cxDropDownEdit.h"

#include "controls/core/dxCore.h"
#include "platform/win/Windows.h"

// ==== Properties

TcxCustomDropDownEditProperties::TcxCustomDropDownEditProperties(TPersistent* AOwner)
    : TcxCustomMaskEditProperties(AOwner) {
    FGlyphButtonIndex = GetDropDownButtonVisibleIndex();
    Buttons()->Add()->SetKind(bkDown);
}

TClass TcxCustomDropDownEditProperties::GetContainerClass() { return TcxCustomDropDownEdit::StaticClass(); }

TClass TcxCustomDropDownEditProperties::GetEditViewDataClass() { return TcxCustomDropDownEditViewData::StaticClass(); }

TClass TcxCustomDropDownEditProperties::GetPopupWindowClass() { return TcxCustomEditPopupWindow::StaticClass(); }

TcxEditSupportedOperations TcxCustomDropDownEditProperties::GetSupportedOperations() {
    // Starts from what the mask edit supports and takes away one operation, so anything added to
    // the base set later is inherited here too.
    TcxEditSupportedOperations result = TcxCustomMaskEditProperties::GetSupportedOperations();
    result.Exclude(esoEditingAutoHeight);
    return result;
}

TBitmap* TcxCustomDropDownEditProperties::ButtonGlyph() {
    // The index is remembered while the button collection can change, so it is checked on each
    // use. Out of range means there is no glyph to report, and callers must expect null.
    if (FGlyphButtonIndex < 0 || FGlyphButtonIndex >= Buttons()->Count()) return nullptr;
    return Buttons()->TcxCustomEditButtons::Items(FGlyphButtonIndex)->Glyph();
}

void TcxCustomDropDownEditProperties::ApplyGlyphKind(TcxCustomEditButton* AButton) {
    // A glyph object that exists but is empty counts as no glyph. A button that loses its picture
    // goes from bkGlyph back to bkDown, while a button of any other kind without a picture is left
    // as it is.
    const bool hasGlyph = AButton->HasGlyph() && !AButton->Glyph()->Empty();
    if (hasGlyph)
        AButton->SetKind(bkGlyph);
    else if (AButton->Kind() == bkGlyph)
        AButton->SetKind(bkDown);
}

void TcxCustomDropDownEditProperties::SetButtonGlyph(TBitmap* Value) {
    if (FGlyphButtonIndex < 0 || FGlyphButtonIndex >= Buttons()->Count()) return;
    TcxCustomEditButton* button = Buttons()->TcxCustomEditButtons::Items(FGlyphButtonIndex);
    // The glyph goes in before the kind is chosen, because ApplyGlyphKind reads the button's
    // current glyph.
    button->SetGlyph(Value);
    ApplyGlyphKind(button);
}

// The height never falls below the minimum: with a minimum of 100, asking for 80 stores 100.
// Unlike the width, a height of 0 is raised too.
void TcxCustomDropDownEditProperties::SetPopupHeight(Integer Value) { FPopupHeight = std::max(Value, FPopupMinHeight); }

void TcxCustomDropDownEditProperties::SetPopupMinHeight(Integer Value) {
    FPopupMinHeight = std::max(Value, 0);
    // Runs the stored height through its setter again, so raising the minimum lifts a height that
    // has become too small. Lowering the minimum does not bring back an earlier, smaller height.
    SetPopupHeight(FPopupHeight);
}

void TcxCustomDropDownEditProperties::SetPopupMinWidth(Integer Value) {
    FPopupMinWidth = std::max(Value, 0);
    SetPopupWidth(FPopupWidth);
}

void TcxCustomDropDownEditProperties::SetPopupWidth(Integer Value) {
    if (Value < 0) Value = 0;
    // Zero passes without being raised to the minimum, so it stays a setting of its own. With a
    // minimum of 150, a width of 100 becomes 150, 0 stays 0 and -5 becomes 0.
    if (Value > 0 && Value < FPopupMinWidth) Value = FPopupMinWidth;
    FPopupWidth = Value;
}

TAlignment TcxCustomDropDownEditProperties::PopupAlignment() const {
    switch (FPopupHorzAlignment) {
        case pahCenter: return taCenter;
        case pahRight: return taRightJustify;
        default: return taLeftJustify;
    }
}

void TcxCustomDropDownEditProperties::SetPopupAlignment(TAlignment Value) {
    // Anything other than centre or right is stored as left, which mirrors the default branch of
    // PopupAlignment, so a value survives being set and read back.
    const TcxPopupAlignHorz align = Value == taCenter ? pahCenter : Value == taRightJustify ? pahRight : pahLeft;
    if (align == FPopupHorzAlignment) return;
    FPopupHorzAlignment = align;
    Changed();
}

void TcxCustomDropDownEditProperties::FirePropertiesChanged() {
    const Integer index = GetDropDownButtonVisibleIndex();
    if (index >= 0 && index < Buttons()->VisibleCount()) {
        // The button gets its final kind inside an update bracket and before the base announces
        // the change, so whoever reacts to the announcement finds glyph and kind already in
        // agreement.
        BeginUpdate();
        TScopeGuard end([this] { EndUpdate(false); });
        ApplyGlyphKind(Buttons()->TcxCustomEditButtons::Items(index));
    }
    TcxCustomMaskEditProperties::FirePropertiesChanged();
}

void TcxCustomDropDownEditProperties::CopyFromProperties(TcxCustomEditProperties* AProperties) {
    TcxCustomMaskEditProperties::CopyFromProperties(AProperties);
    // The base part is copied from any kind of properties; what follows needs a drop-down source
    // and is skipped for others.
    auto* source = dynamic_cast<TcxCustomDropDownEditProperties*>(AProperties);
    if (!source) return;
    SetButtonGlyph(source->ButtonGlyph());
    FImmediateDropDownWhenActivated = source->FImmediateDropDownWhenActivated;
    FImmediateDropDownWhenKeyPressed = source->FImmediateDropDownWhenKeyPressed;
    SetKeepArrowButtonPressedWhenDroppedDown(source->FKeepArrowButtonPressedWhenDroppedDown);
    FPopupAutoSize = source->FPopupAutoSize;
    SetPopupClientEdge(source->FPopupClientEdge);
    FPopupDirection = source->FPopupDirection;
    // The minimum must be copied before the size, as the size setter clamps against the minimum in
    // force. If this object had a minimum of 200 and the source had minimum 50 and height 100,
    // copying the height first would store 200, and the later minimum would not lower it.
    SetPopupMinHeight(source->FPopupMinHeight);
    SetPopupHeight(source->FPopupHeight);
    FPopupHorzAlignment = source->FPopupHorzAlignment;
    SetPopupMinWidth(source->FPopupMinWidth);
    SetPopupWidth(source->FPopupWidth);
    SetPopupSizeable(source->FPopupSizeable);
    SetPopupSysPanelStyle(source->FPopupSysPanelStyle);
    FPopupVertAlignment = source->FPopupVertAlignment;
    FPostPopupValueOnTab = source->FPostPopupValueOnTab;
    SetOnClosePopup(source->OnClosePopup());
    FOnCloseQuery = source->FOnCloseQuery;
    FOnCloseUp = source->FOnCloseUp;
    FOnInitPopup = source->FOnInitPopup;
    FOnPopup = source->FOnPopup;
    // The finalisation handler stays with the properties it was set on.
}

// ==== Edit data and view data

TcxCustomDropDownEditData::TcxCustomDropDownEditData(TcxCustomEdit* AEdit) : TcxCustomEditData(AEdit) {
    // Seeds the remembered popup size from the properties, so an in-place editor has a usable size
    // before the user has ever resized its popup. For any other kind of editor the two sizes are
    // not touched here.
    if (auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(AEdit)) {
        Width = edit->ActiveProperties()->PopupWidth();
        Height = edit->ActiveProperties()->PopupHeight();
    }
}

void TcxCustomDropDownEditViewData::Calculate(TcxCanvas* ACanvas, const TRect& ABounds, const TPoint& P,
                                              TcxMouseButton Button, TShiftState Shift,
                                              TcxCustomEditViewInfo* AViewInfo, bool AIsMouseEvent) {
    auto* properties = static_cast<TcxCustomDropDownEditProperties*>(Properties());
    auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(Edit());
    // These three flags feed CanButtonBePressed and IsButtonKeptPressed, so they are refreshed
    // before the base calculation works out the button states. Without an editor, as when a cell
    // is only painted, the popup flags are false.
    HasPopupWindow = edit && edit->HasPopupWindow();
    IsHotAndPopup = edit && edit->IsHotAndPopup();
    KeepArrowButtonPressedWhenDroppedDown =
        properties->KeepArrowButtonPressedWhenDroppedDown() || (NativeStyle && IsWinVistaOrLater);
    TcxCustomTextEditViewData::Calculate(ACanvas, ABounds, P, Button, Shift, AViewInfo, AIsMouseEvent);
    auto* viewInfo = static_cast<TcxCustomTextEditViewInfo*>(AViewInfo);
    const TcxEditEditingStyle style = properties->ResolveEditingStyle();
    const bool fixedListFound = style == esFixedList && properties->FixedListSelection() && edit &&
                                edit->FindSelection();
    // The selection bar belongs to a focused, standalone fixed-list editor with its popup closed.
    // It is left out when a found selection already marks the text, on a transparent editor, and
    // under native style from Windows Vista on.
    viewInfo->DrawSelectionBar = !IsInplace() && !fixedListFound && style == esFixedList && viewInfo->Focused &&
                                 !viewInfo->Transparent && !HasPopupWindow && !(NativeStyle && IsWinVistaOrLater);
}

// While the popup is open under a hot editor the button refuses a new press, since that press is
// meant to close the popup and not to start another opening.
bool TcxCustomDropDownEditViewData::CanButtonBePressed(TcxCustomEditViewInfo*, Integer) { return !IsHotAndPopup; }

bool TcxCustomDropDownEditViewData::IsButtonKeptPressed(TcxCustomEditViewInfo*, Integer AButtonVisibleIndex) {
    // Only the drop-down button stays sunken, and IsHotAndPopup counts as well as an open popup
    // because it can outlive the popup until the mouse button is released.
    auto* properties = static_cast<TcxCustomDropDownEditProperties*>(Properties());
    return KeepArrowButtonPressedWhenDroppedDown && (HasPopupWindow || IsHotAndPopup) &&
           AButtonVisibleIndex == properties->GetDropDownButtonVisibleIndex();
}

// ==== Inner edit

void TcxCustomDropDownInnerEdit::WndProc(TMessage& Message) {
    // The inner edit answers first, since the cases below add to its result or replace it.
    TcxCustomInnerTextEdit::WndProc(Message);
    auto* edit = dynamic_cast<TcxCustomDropDownEdit*>(Container());
    if (!edit) return;
    switch (Message.Msg) {
        case WM_GETDLGCODE:
            // Tab closes the open list with its value instead of leaving at once.
            if (edit->DroppedDown() && edit->ActiveProperties()->PostPopupValueOnTab()) Message.Result |= DLGC_WANTTAB;
            break;
        case CM_HINTSHOW:
            // A non-zero result cancels the hint, which would otherwise come up over or beside the
            // open popup.
            if (edit->DroppedDown()) Message.Result = 1;
            break;
    }
}

// ==== Control

TcxCustomDropDownEdit::TcxCustomDropDownEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner) {}

TcxCustomDropDownEdit::TcxCustomDropDownEdit(TComponent* AOwner, bool AIsInplace)
    : TcxCustomMaskEdit(AOwner, AIsInplace) {}

TcxCustomDropDownEdit::~TcxCustomDropDownEdit() {
    if (LookupData()) LookupData()->Deinitialize();
    if (FPopupWindow) {
        // The handlers capture this editor, so they are detached before the window is closed.
        // Otherwise CloseUp would call back into an object that is already being destroyed.
        FPopupWindow->SetOnClosed(nullptr);
        FPopupWindow->SetOnClosing(nullptr);
        FPopupWindow->SetOnShowed(nullptr);
        FPopupWindow->SetOnShowing(nullptr);
        FPopupWindow->SetOnCloseQuery(nullptr);
        if (FPopupWindow->IsVisible()) FPopupWindow->CloseUp();
    }
    FPopupWindow.reset();
}

void TcxCustomDropDownEdit::InitializeEdit() {
    TcxCustomMaskEdit::InitializeEdit();
    // At design time no popup window is made, which is why so many methods test FPopupWindow
    // before using it.
    if (!ComponentState().Contains(csDesigning)) CreatePopupWindow();
    FSendChildrenStyle = true;
    FPopupControlsLookAndFeel = std::make_unique<TcxEditPopupControlLookAndFeel>(this);
    // The handler is attached after construction, so the first resolving of the look, done in the
    // constructor, does not reach PopupControlsLookAndFeelChanged.
    FPopupControlsLookAndFeel->SetOnChanged(
        [this](TcxLookAndFeel*, TcxLookAndFeelValues) { PopupControlsLookAndFeelChanged(); });
}

TcxLookAndFeelKind TcxCustomDropDownEdit::PopupControlsKind() {
    const TcxLookAndFeelKind own = Style()->LookAndFeel()->Kind();
    // In place, or with no button to copy from, the editor's own look decides. Otherwise the
    // popup's controls follow the style of the first button, so a flat button gives a flat list; a
    // style not named in the switch also falls back to the editor's own.
    if (IsInplace() || !ViewInfo() || ViewInfo()->ButtonCount() == 0) return own;
    switch (ViewInfo()->Buttons(0)->Data.Style) {
        case btsDefault:
        case bts3D: return lfStandard;
        case btsFlat:
        case btsSimple:
        case btsHotFlat: return lfFlat;
        case btsUltraFlat: return lfUltraFlat;
        case btsOffice11: return lfOffice11;
    }
    return own;
}

// ---- TcxEditPopupControlLookAndFeel

TcxEditPopupControlLookAndFeel::TcxEditPopupControlLookAndFeel(TcxCustomDropDownEdit* AEdit)
    : TcxLookAndFeel(AEdit), FEdit(AEdit) {
    EditStyleChanged();
}

void TcxEditPopupControlLookAndFeel::EditStyleChanged() {
    // Compares what each value would resolve to now with what is in force and reports just the
    // differences. RefreshViewState calls this on every refresh, so it has to be cheap when
    // nothing has changed.
    TcxLookAndFeelValues changed;
    if (ResolveKind() != Kind()) changed.Include(lfvKind);
    if (ResolveNativeStyle() != NativeStyle()) changed.Include(lfvNativeStyle);
    if (ResolveSkinName() != SkinName()) changed.Include(lfvSkinName);
    Changed(changed);
}

TcxLookAndFeelKind TcxEditPopupControlLookAndFeel::ResolveKind() {
    // A kind assigned explicitly to this look wins; otherwise it is taken from the editor. The
    // native style and the skin name follow the same rule.
    return AssignedValues().Contains(lfvKind) ? TcxLookAndFeel::ResolveKind() : FEdit->PopupControlsKind();
}

bool TcxEditPopupControlLookAndFeel::ResolveNativeStyle() {
    // The view info can be missing early in the editor's life, and the inherited resolution stands
    // in for it then.
    if (AssignedValues().Contains(lfvNativeStyle) || !FEdit->ViewInfo()) return TcxLookAndFeel::ResolveNativeStyle();
    return FEdit->ViewInfo()->NativeStyle;
}

String TcxEditPopupControlLookAndFeel::ResolveSkinName() {
    return AssignedValues().Contains(lfvSkinName) ? TcxLookAndFeel::ResolveSkinName()
                                                  : FEdit->Style()->LookAndFeel()->SkinName();
}

TcxCustomLookAndFeelPainter* TcxEditPopupControlLookAndFeel::ResolveSkinPainter() {
    return FindSkinPainter(ResolveSkinName());
}

void TcxCustomDropDownEdit::CreatePopupWindow() {
    TClass windowClass = ActiveProperties()->GetPopupWindowClass();
    // The editor owns the window through FPopupWindow, and reset destroys a window made earlier.
    // The callbacks below hold a bare pointer to the editor, so the window must not fire them once
    // the editor is gone.
    FPopupWindow.reset(windowClass->Create<TcxCustomEditPopupWindow>(this));
    FPopupWindow->SetCaptureFocus(ActiveProperties()->PopupWindowCapturesFocus());
    FPopupWindow->SetIsTopMost(!IsInplace());
    FPopupWindow->SetModalMode(false);
    FPopupWindow->Style()->LookAndFeel()->SetMasterLookAndFeel(Style()->LookAndFeel());
    FPopupWindow->SetOnCloseQuery([this](TObject* Sender, bool& CanClose) { PopupWindowCloseQuery(Sender, CanClose); });
    FPopupWindow->SetOnClosed([this](TObject* Sender) { PopupWindowClosed(Sender); });
    FPopupWindow->SetOnClosing([this](TObject* Sender) { PopupWindowClosing(Sender); });
    FPopupWindow->SetOnShowing([this](TObject* Sender) { PopupWindowShowing(Sender); });
    FPopupWindow->SetOnShowed([this](TObject* Sender) {
        // The opening phase ends here, before PopupWindowShowed runs, so that focus changes and
        // exits from now on may close the popup again; DoFocusChanged and DoExit hold back while
        // this flag is set.
        FPopupShowing = false;
        PopupWindowShowed(Sender);
    });
}

bool TcxCustomDropDownEdit::DroppedDown() {
    return FPopupWindow && cxPopupVisibleController()->IsVisible(FPopupWindow.get());
}

bool TcxCustomDropDownEdit::IsShowQueued() {
    // The window handle is tested first because asking for Handle could create one just to look
    // for a message. PM_NOREMOVE leaves a waiting show request in the queue.
    if (!FPopupWindow || !FPopupWindow->HandleAllocated()) return false;
    MSG msg;
    return PeekMessage(&msg, FPopupWindow->Handle(), CM_SHOWPOPUPWINDOW, CM_SHOWPOPUPWINDOW, PM_NOREMOVE) != 0;
}

void TcxCustomDropDownEdit::SetDroppedDown(bool Value) {
    if (Value) {
        // DropDown only posts the request to show, so for a while the popup is neither visible nor
        // closed. Testing the queue as well keeps a second call in that gap from preparing and
        // posting again.
        if (DroppedDown() || IsShowQueued()) return;
        DropDown();
    } else {
        CloseUp(crUnknown);
    }
}

TcxContainerStyleValues TcxCustomDropDownEdit::GetNotPublishedStyleValues() {
    TcxContainerStyleValues values = TcxCustomMaskEdit::GetNotPublishedStyleValues();
    for (TcxContainerStyleValue value : {svButtonStyle, svButtonTransparency, svPopupBorderStyle, svGradientButtons})
        values.Exclude(value);
    return values;
}

bool TcxCustomDropDownEdit::Focused() {
    // Focus inside the popup counts as focus in the editor, so moving into a list that captures
    // the focus does not look like leaving the editor.
    if (TcxCustomMaskEdit::Focused()) return true;
    return FPopupWindow && FPopupWindow->IsVisible() && ControlHasWindow(FPopupWindow.get(), GetFocus(), true);
}

// ---- Opening

void TcxCustomDropDownEdit::DropDown() {
    if (!HandleAllocated() || !IsWindowVisible(Handle()) || !FPopupWindow) return;
    // Initialisation comes before CanDropDown, so an OnInitPopup handler can still prepare content
    // that the decision may depend on. If the answer is no, DoFinalizePopup closes the cycle that
    // was just begun.
    DoInitPopup();
    if (!CanDropDown()) {
        DoFinalizePopup();
        return;
    }
    SetupPopupWindow();
    FPopupWindow->HandleNeeded();
    FPopupWindow->WriteFocusedControl(GetPopupFocusedControl());
    // The window is shown when the message loop reaches this message, not during the call, so
    // DroppedDown is normally still false on return. Messages posted to the same window
    // afterwards, such as a forwarded character, arrive after it.
    PostMessage(FPopupWindow->Handle(), CM_SHOWPOPUPWINDOW, 0, 0);
}

void TcxCustomDropDownEdit::DoInitPopup() {
    if (!FPopupInitialized) {
        // The flag is set before the handlers run, so the event fires once per popup cycle even if
        // a handler asks to open again. If a handler throws, the flag is taken back and the next
        // attempt fires the event anew.
        FPopupInitialized = true;
        try {
            FireOnBoth([this](TcxCustomDropDownEditProperties* P) {
                if (P->OnInitPopup()) P->OnInitPopup()(this);
            });
        } catch (...) {
            FPopupInitialized = false;
            throw;
        }
    }
    // This stands outside the flag test, so the lookup data is told on every call, not just on the
    // first of a cycle.
    if (HasLookupData()) ILookupData()->DropDown();
}

void TcxCustomDropDownEdit::DoFinalizePopup() {
    if (!FPopupInitialized) return;
    // Cleared before anything is called, so a nested or repeated call returns at once. DestroyWnd
    // relies on this: closing the popup may already have finalised it.
    FPopupInitialized = false;
    if (HasLookupData()) ILookupData()->CloseUp();
    FireOnBoth([this](TcxCustomDropDownEditProperties* P) {
        if (P->OnFinalizePopup()) P->OnFinalizePopup()(this);
    });
}

void TcxCustomDropDownEdit::DoPopup() {
    // Each cycle starts without a reason. Resetting it before the event lets a handler that closes
    // the popup at once record its own reason.
    FCloseUpReason = crUnknown;
    FireOnBoth([this](TcxCustomDropDownEditProperties* P) {
        if (P->OnPopup()) P->OnPopup()(this);
    });
}

void TcxCustomDropDownEdit::DoCloseUp() {
    // All OnClosePopup handlers, which receive the reason, run before any OnCloseUp handler.
    FireOnBoth([this](TcxCustomDropDownEditProperties* P) {
        if (P->OnClosePopup()) P->OnClosePopup()(this, FCloseUpReason);
    });
    FireOnBoth([this](TcxCustomDropDownEditProperties* P) {
        if (P->OnCloseUp()) P->OnCloseUp()(this);
    });
}

Integer TcxCustomDropDownEdit::GetPopupHeight() {
    auto* data = dynamic_cast<TcxCustomDropDownEditData*>(EditData());
    // A resizable in-place popup keeps its size in the edit data, where StorePopupSize puts it, so
    // resizing one cell's popup leaves the shared properties alone. All other cases use the
    // properties.
    if (IsInplace() && ActiveProperties()->PopupSizeable() && data) return data->Height;
    return ActiveProperties()->PopupHeight();
}

Integer TcxCustomDropDownEdit::GetPopupWidth() {
    auto* data = dynamic_cast<TcxCustomDropDownEditData*>(EditData());
    if (IsInplace() && ActiveProperties()->PopupSizeable() && data) return data->Width;
    return ActiveProperties()->PopupWidth();
}

TWinControl* TcxCustomDropDownEdit::GetPopupFocusedControl() {
    // The list takes the focus only when it lives in the popup and the popup captures focus; in
    // all other cases typing stays with the inner edit.
    if (HasLookupData() && ActiveProperties()->IsLookupListInPopup() &&
        ActiveProperties()->PopupWindowCapturesFocus())
        if (auto* control = dynamic_cast<TWinControl*>(ILookupData()->GetActiveControl())) return control;
    return InnerEditControl();
}

void TcxCustomDropDownEdit::InitializeLookupData() {
    // Called both when the editor's window is created and before each showing. Without a popup
    // window, or when the list is not shown in the popup, there is nothing to attach the lookup
    // data to.
    if (!HasLookupData() || ComponentState().Contains(csDesigning) || !ActiveProperties()->IsLookupListInPopup() ||
        !FPopupWindow)
        return;
    ILookupData()->Initialize(FPopupWindow.get());
    if (auto* list = dynamic_cast<TcxCustomInnerListBox*>(ILookupData()->GetActiveControl()))
        list->LookAndFeel()->SetMasterLookAndFeel(FPopupControlsLookAndFeel.get());
}

void TcxCustomDropDownEdit::InitializePopupWindow() {
    TcxCustomDropDownEditProperties* properties = ActiveProperties();
    TcxCustomEditPopupWindow* window = FPopupWindow.get();
    window->SetOwnerParent(Parent());
    window->SetDirection(properties->PopupDirection());
    window->SetAlignHorz(properties->PopupHorzAlignment());
    window->SetAlignVert(properties->PopupVertAlignment());
    window->SetClientEdge(properties->PopupClientEdge());
    window->SetMinHeight(properties->PopupMinHeight());
    window->SetMinWidth(properties->PopupMinWidth());
    window->SetPopupAutoSize(properties->PopupAutoSize());
    window->SetSizeable(properties->PopupSizeable());
    window->SetSysPanelStyle(properties->PopupSysPanelStyle());
    // Taken through GetPopupWidth and GetPopupHeight rather than straight from the properties, so
    // that a size remembered for an in-place editor is honoured.
    window->SetPopupWidth(GetPopupWidth());
    window->SetPopupHeight(GetPopupHeight());
    window->SetCloseButton(static_cast<TcxEditStyle*>(GetActiveStyle())->PopupCloseButton());
    window->SetBorderStyle(ViewInfo()->PopupBorderStyle);
    window->SetNativeStyle(ViewInfo()->NativeStyle);
    window->SetShadow(!IsRectEmpty(&ViewInfo()->ShadowRect));
}

void TcxCustomDropDownEdit::SetupPopupWindow() {
    TcxCustomEditPopupWindow* window = FPopupWindow.get();
    // Set again although CreatePopupWindow did so, since the properties may have changed since the
    // window was made.
    window->SetCaptureFocus(ActiveProperties()->PopupWindowCapturesFocus());
    InitializeLookupData();
    InitializePopupWindow();
    // Size checking is held off while size and position are worked out together. The guard
    // releases it at the end of the block, before SetBounds applies the result, and also if a
    // calculation throws.
    window->LockCheckSize(true);
    TPoint position;
    {
        TScopeGuard unlock([window] { window->LockCheckSize(false); });
        window->AdjustPopupSizeNow();
        window->CalculatePopupPositionNow(position);
    }
    window->SetBounds(position.X, position.Y, window->Width(), window->Height());
    window->CalculateViewInfo();
    // PropertiesChanged runs this method on a popup that is already open, so an existing window
    // must be repainted. One without a handle has nothing to repaint, and the test avoids creating
    // it.
    if (window->HandleAllocated()) ::InvalidateRect(window->Handle(), nullptr, TRUE);
    PositionPopupContent(window->ViewInfo()->ClientRect);
    window->RefreshShadowRegion();
    CopyFormTranslucency(window);
}

// A popup over a translucent form is as translucent as the form, and lets the same colour
// through.
void TcxCustomDropDownEdit::CopyFormTranslucency(TcxCustomEditPopupWindow* AWindow) {
    TCustomForm* form = ::GetParentForm(this);
    if (!form) return;
    AWindow->SetAlphaBlend(form->AlphaBlend());
    AWindow->SetAlphaBlendValue(form->AlphaBlendValue());
    AWindow->SetTransparentColor(form->TransparentColor());
    AWindow->SetTransparentColorValue(form->TransparentColorValue());
}

TRect TcxCustomDropDownEdit::GetPopupOwnerRect() {
    TRect R = VisibleBounds();
    if (IsInplace() && !IsRectEmpty(&ContentParams.ExternalBorderBounds)) R = ContentParams.ExternalBorderBounds;
    if (!IsRectEmpty(&ViewInfo()->ShadowRect)) R.Right += 3;
    // The rectangle is moved from the editor's own coordinates into those of its parent. With
    // bounds 0,0,100,20, a shadow, Left 10 and Top 5, the right edge grows to 103 and the result
    // is 10,5,113,25.
    return TRect{R.Left + Left(), R.Top + Top(), R.Right + Left(), R.Bottom + Top()};
}

IcxTextEditLookupData* TcxCustomDropDownEdit::GetPopupLookupData() {
    return HasLookupData() && ActiveProperties()->IsLookupListInPopup() ? ILookupData() : nullptr;
}

void TcxCustomDropDownEdit::PositionPopupContent(const TRect& AClientRect) {
    if (HasLookupData()) ILookupData()->PositionVisualArea(AClientRect);
}

void TcxCustomDropDownEdit::StorePopupSize() {
    // A popup that cannot be resized has no user-chosen size to keep.
    if (!ActiveProperties()->PopupSizeable() || !FPopupWindow) return;
    if (IsInplace()) {
        if (auto* data = dynamic_cast<TcxCustomDropDownEditData*>(EditData())) {
            // Marks the size as one worth restoring; Activate reads this mark the next time the
            // editor opens on the same data.
            data->Initialized = true;
            data->Width = FPopupWindow->Width();
            data->Height = FPopupWindow->Height();
        }
    } else {
        // A standalone editor stores the size in its properties, through the setters, so the
        // minimum sizes still apply.
        ActiveProperties()->SetPopupWidth(FPopupWindow->Width());
        ActiveProperties()->SetPopupHeight(FPopupWindow->Height());
    }
}

void TcxCustomDropDownEdit::PopupWindowShowed(TObject*) {
    ShortRefreshContainer(false);
    // The client area is measured again now that the window is really shown, and the content is
    // placed in it before OnPopup handlers get to see the popup.
    FPopupWindow->CalculateViewInfo();
    PositionPopupContent(FPopupWindow->ViewInfo()->ClientRect);
    DoPopup();
    UpdateDrawValue();
    if (HasLookupData() && FindSelection() && ActiveProperties()->ImmediateDropDownWhenKeyPressed() &&
        ActiveProperties()->PopupWindowCapturesFocus())
        ILookupData()->DroppedDown(EditText().substr(0, static_cast<std::size_t>(std::max(SelStart(), 0))));
}

// ---- Closing

void TcxCustomDropDownEdit::CloseUp(TcxEditCloseUpReason AReason) {
    // Callers may ask to close at any time; with no open popup this does nothing, and the recorded
    // reason is not disturbed.
    if (!DroppedDown()) return;
    // The first reason of a cycle is kept, so a later close with crUnknown, for example from a
    // focus change, does not hide from OnClosePopup why the popup closed.
    if (FCloseUpReason == crUnknown) FCloseUpReason = AReason;
    WithChangeEventsLocked([this, AReason] {
        // Only Tab, the close command and Enter take the popup's choice. For the other reasons
        // this return leaves just the lambda, and the window is still closed below.
        if (AReason != crTab && AReason != crClose && AReason != crEnter) return;
        if (HasLookupData()) {
            const Variant oldKey = ILookupData()->GetCurrentKey();
            {
                // Clicks are locked while the item is taken, and one is raised afterwards if the
                // key really changed. Going from key 3 to 5 gives one click, while picking 3 again
                // gives none.
                LockClick(true);
                TScopeGuard unlock([this] { LockClick(false); });
                ILookupData()->SelectItem();
            }
            if (ModifiedAfterEnter() && !VarIsEqualEx(oldKey, ILookupData()->GetCurrentKey())) MarkModifiedAndClick();
        }
        // Posting happens either here, before the window closes, or in PopupWindowClosed,
        // depending on PostAfterPopupClosed, so the value is not posted at both points.
        if (!ActiveProperties()->PostAfterPopupClosed() && ActiveProperties()->ImmediatePost() && CanPostEditValue())
            InternalPostEditValue(true);
    });
    FPopupWindow->CloseUp();
}

void TcxCustomDropDownEdit::CloseUpByUser(TcxEditCloseUpReason AReason) {
    // The earlier flag is saved and put back rather than cleared, so a call nested in another user
    // action does not end that action's mark too early.
    const bool saved = FIsUserAction;
    FIsUserAction = true;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    CloseUp(AReason);
}

void TcxCustomDropDownEdit::PopupWindowClosed(TObject*) {
    FPopupShowing = false;
    // Finalising comes before the closing events, so their handlers run when the cycle is over and
    // may start a new one.
    DoFinalizePopup();
    if (ActiveProperties()->ResolveEditingStyle() == esFixedList) ShortRefreshContainer(false);
    DoCloseUp();
    TcxCustomDropDownEditProperties* properties = ActiveProperties();
    WithChangeEventsLocked([this, properties] {
        if (properties->PostAfterPopupClosed() && properties->ImmediatePost() && CanPostEditValue() &&
            ValidateEdit(true))
            InternalPostEditValue(false);
    });
    ShortRefreshContainer(false);
    // While the left button is still down, the hot-and-popup mark is kept. A press on the arrow
    // that closes the popup then finds FIsHotAndPopup still true in DoButtonDown and does not
    // reopen it; RefreshViewState updates the mark after the release.
    const bool keep = HandleAllocated() && (ViewInfo()->IsButtonReallyPressed || (GetAsyncKeyState(VK_LBUTTON) & 0x8000));
    if (!keep) UpdateHotAndPopup();
}

void TcxCustomDropDownEdit::PopupWindowCloseQuery(TObject*, bool& CanClose) {
    // Each handler receives the same CanClose, so a later one sees, and can overturn, the answer
    // of an earlier one.
    FireOnBoth([this, &CanClose](TcxCustomDropDownEditProperties* P) {
        if (P->OnCloseQuery()) P->OnCloseQuery()(this, CanClose);
    });
}

void TcxCustomDropDownEdit::UpdateHotAndPopup() {
    // True only for an open popup with the mouse over the editor, so calling this after the popup
    // has closed clears the mark.
    FIsHotAndPopup = DroppedDown() && ViewInfo()->ContainerState.Contains(csHotTrack);
}

// ---- Keys

void TcxCustomDropDownEdit::DoEditKeyDown(Word& Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    // Alt with Up or Down, and F4 alone, toggle the popup. Alt+F4 is left out because Windows uses
    // it to close the window.
    if (((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt)) {
        if (DroppedDown())
            CloseUpByUser(crClose);
        else
            SetDroppedDown(true);
        Key = 0;
        return;
    }
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && !alt && DroppedDown()) {
        FIsPopupWindowJustClosed = true;
        const bool saved = FIsUserAction;
        FIsUserAction = true;
        TScopeGuard restore([this, saved] { FIsUserAction = saved; });
        // Enter takes the choice only if editing may begin; if DoEditing refuses, the popup closes
        // as cancelled and the value stays.
        if (Key == VK_RETURN && DoEditing())
            CloseUp(crEnter);
        else
            CloseUp(crCancel);
        // An OnCloseQuery handler can keep the popup open, so its state is asked again. The key is
        // swallowed only if the popup did close; either way the base does not see it.
        if (!DroppedDown()) {
            if (Key == VK_ESCAPE && GetCapture()) ReleaseCapture();
            FIsKeyPressHandled = true;
            Key = 0;
        }
        return;
    }
    // In place the host moves on with Tab: the popup's value is taken first, as it is when
    // the Tab leaves a standalone editor, and the host is told here, as the value taken has
    // changed the text the inner edit would judge the key by.
    if (Key == VK_TAB && IsInplace() && DroppedDown() && !Shift.Contains(ssCtrl) && !alt) {
        HandleTabPressed(!Shift.Contains(ssShift));
        // With PostPopupValueOnTab off the popup can still be open here, and the Tab then goes on
        // to the base like any other key.
        if (!DroppedDown()) {
            FireAfterKeyDown(Key, Shift);
            Key = 0;
            return;
        }
    }
    TcxCustomMaskEdit::DoEditKeyDown(Key, Shift);
}

bool TcxCustomDropDownEdit::IsEditorKey(Word Key, TShiftState Shift) {
    // The base decides unless an in-place popup is open. Then Alt or Ctrl combinations and
    // non-text keys are claimed for the editor, so the host does not use them to move between
    // cells.
    if (!IsInplace() || !DroppedDown()) return TcxCustomMaskEdit::IsEditorKey(Key, Shift);
    return Shift.Contains(ssAlt) || Shift.Contains(ssCtrl) || IsNonTextKey(Key);
}

void TcxCustomDropDownEdit::DoEditKeyPress(Char& Key) {
    TcxCustomDropDownEditProperties* properties = ActiveProperties();
    if (IsNonControlChar(Key) && properties->ImmediateDropDownWhenKeyPressed() && !DroppedDown()) {
        // This posts the request to show, and the character is posted to the same window after it,
        // so the popup is up before the character reaches it.
        SetDroppedDown(true);
        if (properties->PopupWindowCapturesFocus() && Key != VK_RETURN && CanDropDown() && GetPopupFocusedControl() &&
            FPopupWindow->HandleAllocated()) {
            PostMessage(FPopupWindow->Handle(), CM_POPUPFORWARDCHAR, WPARAM(Key), 0);
            // The character is now on its way to the popup; clearing it keeps the inner edit from
            // typing it as well.
            Key = 0;
            return;
        }
    }
    TcxCustomMaskEdit::DoEditKeyPress(Key);
}

void TcxCustomDropDownEdit::HandleTabPressed(bool AForward) {
    // The popup's value is taken before the base acts on the Tab, since afterwards the focus may
    // already have moved on.
    if (DroppedDown() && ActiveProperties()->PostPopupValueOnTab()) CloseUpByUser(crTab);
    TcxCustomMaskEdit::HandleTabPressed(AForward);
}

bool TcxCustomDropDownEdit::SendActivationKey(Char Key) {
    TcxCustomDropDownEditProperties* properties = ActiveProperties();
    // Returns false when the popup is going to receive the character itself, so that it is not
    // typed twice. Enter is the exception and is always sent the usual way.
    return !(properties->ImmediateDropDownWhenKeyPressed() && properties->PopupWindowCapturesFocus() &&
             Key != VK_RETURN);
}

// ---- Mouse

void TcxCustomDropDownEdit::DoButtonDown(Integer AButtonVisibleIndex) {
    TcxCustomMaskEdit::DoButtonDown(AButtonVisibleIndex);
    // FIsHotAndPopup is still set if this very press has just closed the popup, and then the
    // button must not open it again.
    if (AButtonVisibleIndex == ActiveProperties()->GetDropDownButtonVisibleIndex() && !FIsHotAndPopup)
        SetDroppedDown(true);
}

void TcxCustomDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TcxCustomMaskEdit::MouseDown(Button, Shift, X, Y);
    // The click that activates an in-place editor is left out, so entering a cell with the mouse
    // does not by itself count as a click to drop down.
    if (FIsActivatingByMouse || !ActiveProperties()->DropDownOnClick() || Button != mbLeft) return;
    const TPoint P{X, Y};
    const TRect client = ViewInfo()->ClientRect;
    // Focus is tested after the base has handled the press, so an editor that could not take the
    // focus does not open its popup.
    if (PtInRect(&client, P) && !DroppedDown() && !FIsHotAndPopup && Focused()) SetDroppedDown(true);
}

bool TcxCustomDropDownEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (TcxCustomMaskEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (!CanHandleMouseWheel(Shift) || !DroppedDown() || !HasLookupData() || ILookupData()->IsEmpty()) return false;
    // The wheel is passed on to the list, as the focus may be in the inner edit. The delta travels
    // in the high word as a signed 16-bit number, so -120 keeps its sign when the list reads it
    // back.
    if (TWinControl* list = ILookupData()->GetActiveControl())
        list->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(WheelDelta)),
                      MAKELPARAM(MousePos.X, MousePos.Y));
    // The wheel counts as handled whenever a non-empty popup list is open, so the window behind
    // does not scroll under it.
    return true;
}

bool TcxCustomDropDownEdit::RefreshViewState(const TPoint& P, TcxMouseButton AButton, bool AIsMouseEvent,
                                             TShiftState AShift) {
    const bool result = TcxCustomMaskEdit::RefreshViewState(P, AButton, AIsMouseEvent, AShift);
    // The mark is refreshed only once the left button is up. Doing it during the press would drop
    // the mark that keeps DoButtonDown from reopening a popup just closed.
    if (AIsMouseEvent && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) UpdateHotAndPopup();
    if (DroppedDown() && ViewInfo()->IsButtonReallyPressed && ViewInfo()->PressedButton == -1) CloseUp(crUnknown);
    // The popup's look follows the first button's style, which the recalculation above may have
    // changed. The pointer is still null when a refresh comes before InitializeEdit has finished.
    if (FPopupControlsLookAndFeel) FPopupControlsLookAndFeel->EditStyleChanged();
    return result;
}

// ---- Focus and life

void TcxCustomDropDownEdit::DoFocusChanged() {
    // When the popup leaves the focus with the inner edit, losing that focus means the user went
    // elsewhere. While the popup is still being shown, passing focus changes are ignored. Closing
    // with crUnknown does not take the list's choice.
    if (!FPopupShowing && !ActiveProperties()->PopupWindowCapturesFocus() && !(InnerEditControl() && InnerEditControl()->Focused()))
        CloseUp(crUnknown);
    TcxCustomMaskEdit::DoFocusChanged();
}

void TcxCustomDropDownEdit::DoExit() {
    if (!FPopupShowing) CloseUp(crUnknown);
    TcxCustomMaskEdit::DoExit();
}

void TcxCustomDropDownEdit::CreateWnd() {
    TcxCustomMaskEdit::CreateWnd();
    InitializeLookupData();
}

void TcxCustomDropDownEdit::DestroyWnd() {
    CloseUp(crUnknown);
    // Needed when the popup was prepared but its show message had not arrived: CloseUp then does
    // nothing, yet OnInitPopup has already run and must be matched.
    DoFinalizePopup();
    if (FPopupWindow) FPopupWindow->ReleaseWindowHandle();
    TcxCustomMaskEdit::DestroyWnd();
}

void TcxCustomDropDownEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case CM_DROPDOWNSYNCTEXT: {
            // The message was posted when the popup was requested, so by now it may have been
            // refused or closed again; the text is then left alone.
            if (!DroppedDown() || !HasLookupData()) return;
            const Variant oldKey = ILookupData()->GetCurrentKey();
            {
                // Same pattern as in CloseUp: clicks are locked while the list follows the text,
                // then one is raised if the current key differs.
                LockClick(true);
                TScopeGuard unlock([this] { LockClick(false); });
                if (LookupData()) LookupData()->TextChanged();
            }
            if (!VarIsEqualEx(oldKey, ILookupData()->GetCurrentKey())) MarkModifiedAndClick();
            const TcxEditEditingStyle style = ActiveProperties()->ResolveEditingStyle();
            // In an editable field the selection is found only with the caret at the very end and
            // the text present in the list; in a fixed list the text is taken as found.
            if (style == esEdit)
                SetFindSelection(CursorPos() == Integer(EditText().size()) && ILookupData()->Find(EditText()));
            else if (style == esFixedList)
                SetFindSelection(true);
            return;
        }
        case CM_HINTSHOW:
            TcxCustomMaskEdit::WndProc(Message);
            if (DroppedDown()) Message.Result += 1;
            return;
    }
    TcxCustomMaskEdit::WndProc(Message);
}

void TcxCustomDropDownEdit::PasteFromClipboard() {
    if (!Focused()) {
        TcxCustomMaskEdit::PasteFromClipboard();
        return;
    }
    const bool saved = FIsUserAction;
    // Marks the paste as the user's own doing, for as long as the text and the popup react to it.
    FIsUserAction = true;
    TScopeGuard restore([this, saved] { FIsUserAction = saved; });
    const String before = GetInnerEditText();
    TcxCustomMaskEdit::PasteFromClipboard();
    // A paste that leaves the text as it was does not open the popup.
    if (GetInnerEditText() == before) return;
    if (ActiveProperties()->ImmediateDropDownWhenKeyPressed() && !DroppedDown()) {
        SetDroppedDown(true);
        // Posted after the request to show, so the list is matched to the pasted text once the
        // popup is up.
        if (HasLookupData() && HandleAllocated()) PostMessage(Handle(), CM_DROPDOWNSYNCTEXT, 0, 0);
    }
}

void TcxCustomDropDownEdit::PropertiesChanged(TObject* Sender) {
    if (!ActiveProperties()->PopupSizeable()) FPopupSizeChanged = false;
    // An open popup is laid out again at once, so it does not keep showing the old size, border or
    // content.
    if (DroppedDown()) SetupPopupWindow();
    TcxCustomMaskEdit::PropertiesChanged(Sender);
}

// ---- In place

void TcxCustomDropDownEdit::Activate(TcxCustomEditData*& AEditData, bool ANeedSetFocus) {
    TcxCustomMaskEdit::Activate(AEditData, ANeedSetFocus);
    auto* data = dynamic_cast<TcxCustomDropDownEditData*>(EditData());
    // Recalls whether the user resized the popup in an earlier session on this data. Deactivate
    // writes the flag back, so the mark survives from one activation to the next.
    FPopupSizeChanged = data && data->Initialized && ActiveProperties()->PopupSizeable();
    if (ActiveProperties()->ImmediateDropDownWhenActivated()) SetDroppedDown(true);
}

void TcxCustomDropDownEdit::ActivateByKey(Char Key, TcxCustomEditData*& AEditData) {
    TcxCustomMaskEdit::ActivateByKey(Key, AEditData);
    // If the character was not sent the usual way, it is posted to the popup below; otherwise it
    // would be lost.
    const bool replayed = SendActivationKey(Key);
    TcxCustomDropDownEditProperties* properties = ActiveProperties();
    if (IsNonControlChar(Key) && properties->ImmediateDropDownWhenKeyPressed() &&
        !properties->ImmediateDropDownWhenActivated() && !replayed)
        SetDroppedDown(true);
    if (!replayed && CanDropDown() && GetPopupFocusedControl() && FPopupWindow && FPopupWindow->HandleAllocated())
        PostMessage(FPopupWindow->Handle(), CM_POPUPFORWARDCHAR, WPARAM(Key), 0);
}

void TcxCustomDropDownEdit::ActivateByMouse(TShiftState Shift, Integer X, Integer Y, TcxCustomEditData*& AEditData) {
    // MouseDown reads this flag and does not open the popup while it is set; the guard clears it
    // even if activation throws.
    FIsActivatingByMouse = true;
    TScopeGuard done([this] { FIsActivatingByMouse = false; });
    TcxCustomMaskEdit::ActivateByMouse(Shift, X, Y, AEditData);
}

bool TcxCustomDropDownEdit::Deactivate() {
    if (DroppedDown()) CloseUp(crUnknown);
    // Written before the base deactivates, while the edit data is still surely attached.
    if (auto* data = dynamic_cast<TcxCustomDropDownEditData*>(EditData())) data->Initialized = FPopupSizeChanged;
    const bool result = TcxCustomMaskEdit::Deactivate();
    // A show request may still be waiting, and it would open a popup for an editor that is no
    // longer active. It is removed from the queue, and the closing steps are run by hand, so the
    // initialised cycle is finalised although no window ever appeared.
    if (FPopupWindow && FPopupWindow->HandleAllocated() &&
        GetMessagesController()->KillMessages(FPopupWindow->Handle(), CM_SHOWPOPUPWINDOW, CM_SHOWPOPUPWINDOW))
        PopupWindowClosed(FPopupWindow.get());
    return result;
}
