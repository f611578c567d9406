// Edit buttons: the collection an editor's properties own, its items and their link to host
// actions, and the per-button view info record.

#include "controls/editors/cxEdit.h"

#include "controls/core/cxWindowGeometry.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Menus.h"

// ---- TcxEditButtonActionLink

TcxEditButtonActionLink::TcxEditButtonActionLink(TObject* AClient)
    : TActionLink(AClient), FClient(dynamic_cast<TcxCustomEditButton*>(AClient)) {}

// A property counts as linked while the base link says so and the button still shows the action's
// value. If the action's caption is "Save" and the button's is set to "Store", they differ and the
// caption is no longer linked; the four tests below work alike. The comparison reads through
// FClient, so the link's client must be an edit button.
bool TcxEditButtonActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() && FClient->Caption() == CustomAction()->Caption();
}

bool TcxEditButtonActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && FClient->Enabled() == CustomAction()->Enabled();
}

bool TcxEditButtonActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() && FClient->Hint() == CustomAction()->Hint();
}

bool TcxEditButtonActionLink::IsImageIndexLinked() {
    return TActionLink::IsImageIndexLinked() && FClient->ImageIndex() == CustomAction()->ImageIndex();
}

bool TcxEditButtonActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && FClient->Visible() == CustomAction()->Visible();
}

// The test compares with the value the action holds at the time of the call. A new Value gets
// through only while the action still holds the old one that the button also shows; the setters
// below depend on the same order.
void TcxEditButtonActionLink::SetCaption(const String& Value) {
    if (IsCaptionLinked()) FClient->SetCaption(Value);
}

void TcxEditButtonActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TcxEditButtonActionLink::SetHint(const String& Value) {
    // This goes round SetHint, and so round the Changed call that SetHint makes for a new value.
    if (IsHintLinked()) FClient->StoreHintQuietly(Value);
}

void TcxEditButtonActionLink::SetImageIndex(Integer Value) {
    if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}

void TcxEditButtonActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

// The host shows shortcuts in hints: there is no setting that turns it off.
bool TcxEditButtonActionLink::PrepareHint(String& HintStr) {
    TCustomAction* action = CustomAction();
    // A hint "Save" on an action with Ctrl+S becomes "Save (Ctrl+S)". An empty hint stays empty,
    // so a shortcut alone makes no hint.
    if (action && action->ShortCut() != 0 && !HintStr.empty())
        HintStr = Format(u"%s (%s)", {HintStr, ShortCutToText(action->ShortCut())});
    return true;
}

// ---- TcxCustomEditButton

namespace {

// A base constructor's argument is worked out before that constructor runs, so calling this there
// opens the update before the item joins the collection. Null is passed through, and the button's
// constructor then skips EndUpdate too.
TCollection* BeginEditButtonsUpdate(TCollection* ACollection) {
    if (ACollection) ACollection->BeginUpdate();
    return ACollection;
}

}  // namespace

// The collection hears of the new item once its defaults are in place.
TcxCustomEditButton::TcxCustomEditButton(TCollection* Collection)
    : TCollectionItem(BeginEditButtonsUpdate(Collection)) {
    if (Collection) Collection->EndUpdate();
}

TcxCustomEditButton::~TcxCustomEditButton() {
    // The action is let go while the button still has its collection, because SetAction reaches it
    // through Buttons() to stop watching the action.
    SetAction(nullptr);
    FGlyph.reset();
}

TcxCustomEditButtons* TcxCustomEditButton::Buttons() { return dynamic_cast<TcxCustomEditButtons*>(Collection()); }

template <typename T>
void TcxCustomEditButton::WriteValue(T& AField, const T& AValue) {
    // Writing the value a field already has reports nothing, so repeated writes from an action set
    // off no notifications.
    if (AField == AValue) return;
    AField = AValue;
    Changed(false);
}

void TcxCustomEditButton::SetCaption(const String& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    // The caption without hotkey prefixes is kept beside the full one, which is why WriteValue is
    // not used here. Both are in place before Changed, so a listener sees a matching pair.
    FVisibleCaption = StripHotkeyPrefixes(Value, true);
    Changed(false);
}

void TcxCustomEditButton::SetContentAlignment(TAlignment Value) { WriteValue(FContentAlignment, Value); }

void TcxCustomEditButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    // Making one button the default takes the flag from the rest. The flags are cleared directly,
    // not through SetDefault, so the whole switch gives one notification.
    if (Value && Collection())
        for (Integer i = 0; i < Collection()->Count(); ++i)
            static_cast<TcxCustomEditButton*>(Collection()->Items(i))->FDefault = false;
    FDefault = Value;
    // Other items may have lost the flag, so the change is reported for the whole collection, not
    // for this item alone.
    Changed(true);
}

void TcxCustomEditButton::SetEnabled(bool Value) { WriteValue(FEnabled, Value); }

TBitmap* TcxCustomEditButton::Glyph() {
    // Asking for the glyph creates it; code that only wants to know whether there is one must use
    // HasGlyph.
    if (!FGlyph) {
        FGlyph = std::make_unique<TBitmap>();
        FGlyph->SetOnChange([this](TObject*) { Changed(false); });
    }
    return FGlyph.get();
}

void TcxCustomEditButton::SetGlyph(TBitmap* Value) {
    // Null drops the bitmap. Anything else is assigned to the button's own bitmap, so the button
    // does not take over Value.
    if (!Value)
        FGlyph.reset();
    else
        Glyph()->Assign(Value);
    Changed(false);
}

void TcxCustomEditButton::SetHint(const String& Value) { WriteValue(FHint, Value); }
void TcxCustomEditButton::SetImageIndex(Integer Value) { WriteValue(FImageIndex, Value); }
void TcxCustomEditButton::SetKind(TcxEditButtonKind Value) { WriteValue(FKind, Value); }
void TcxCustomEditButton::SetLeftAlignment(bool Value) { WriteValue(FLeftAlignment, Value); }
void TcxCustomEditButton::SetStretchable(bool Value) { WriteValue(FStretchable, Value); }
void TcxCustomEditButton::SetTag(Integer Value) { WriteValue(FTag, Value); }
void TcxCustomEditButton::SetTextColor(TColor Value) { WriteValue(FTextColor, Value); }
void TcxCustomEditButton::SetVisible(bool Value) { WriteValue(FVisible, Value); }

void TcxCustomEditButton::SetWidth(Integer Value) {
    // A negative width is ignored and the old one stays; 0, the published default, is accepted.
    if (Value < 0) return;
    WriteValue(FWidth, Value);
}

// A value that still follows the action need not be stored, since the action supplies it. Without
// a link the button is the only source, so the answer is true.
bool TcxCustomEditButton::IsCaptionStored() { return !FActionLink || !FActionLink->IsCaptionLinked(); }
bool TcxCustomEditButton::IsEnabledStored() { return !FActionLink || !FActionLink->IsEnabledLinked(); }
bool TcxCustomEditButton::IsHintStored() { return !FActionLink || !FActionLink->IsHintLinked(); }
bool TcxCustomEditButton::IsImageIndexStored() { return !FActionLink || !FActionLink->IsImageIndexLinked(); }
bool TcxCustomEditButton::IsVisibleStored() { return !FActionLink || !FActionLink->IsVisibleLinked(); }

void TcxCustomEditButton::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxCustomEditButton*>(Source);
    if (!source) {
        TCollectionItem::Assign(Source);
        return;
    }
    TCollection* collection = Collection();
    // Each setter in CopyFrom may report a change, so inside a collection they are bracketed by
    // one update. A button on its own has nothing to hold back.
    if (!collection) return CopyFrom(source);
    collection->BeginUpdate();
    ThenClosing([this, source] { CopyFrom(source); }, [collection] { collection->EndUpdate(); });
}

void TcxCustomEditButton::CopyFrom(TcxCustomEditButton* ASource) {
    SetCaption(ASource->Caption());
    SetAction(ASource->Action());
    // Setting a new action writes the action's values into the button. Image index, enabled state,
    // visibility and hint are copied after it so that the source's own values stand.
    SetImageIndex(ASource->ImageIndex());
    FVisibleCaption = ASource->VisibleCaption();
    SetContentAlignment(ASource->ContentAlignment());
    // Between two buttons of one collection, copying the default one moves the flag, as SetDefault
    // clears it on the source.
    SetDefault(ASource->Default());
    SetEnabled(ASource->Enabled());
    // The field is read behind HasGlyph because Glyph() would create an empty bitmap in the
    // source.
    SetGlyph(ASource->HasGlyph() ? ASource->FGlyph.get() : nullptr);
    SetKind(ASource->Kind());
    SetLeftAlignment(ASource->LeftAlignment());
    SetStretchable(ASource->Stretchable());
    SetTag(ASource->Tag());
    SetTextColor(ASource->TextColor());
    SetVisible(ASource->Visible());
    SetWidth(ASource->Width());
    SetHint(ASource->Hint());
}

// ---- Actions

TBasicAction* TcxCustomEditButton::ReadAction() { return FActionLink ? FActionLink->Action() : nullptr; }

TClass TcxCustomEditButton::GetActionLinkClass() { return TcxEditButtonActionLink::StaticClass(); }

void TcxCustomEditButton::UpdateActionLink() {
    if (FActionLink) FActionLink->Update();
}

void TcxCustomEditButton::HandleActionFreed(TComponent* AComponent) {
    if (AComponent && AComponent == ReadAction()) SetAction(nullptr);
}

void TcxCustomEditButton::SetAction(TBasicAction* Value) {
    if (ReadAction() == Value) return;
    if (FActionLink) {
        TBasicAction* previous = FActionLink->Action();
        // The link must be gone before UnwatchAction runs: that method looks through all the
        // buttons, this one included, and goes on watching if it finds the action still in use.
        FActionLink.reset();
        if (TcxCustomEditButtons* buttons = Buttons()) buttons->UnwatchAction(previous);
    }
    if (!Value) return;
    FActionLink.reset(GetActionLinkClass()->Create<TcxEditButtonActionLink>(this));
    FActionLink->SetAction(Value);
    // Later changes of the action are applied in full, without the check for defaults. A notice
    // from a sender other than the current action is dropped.
    FActionLink->SetOnChange([this](TObject* Sender) {
        if (Sender == ReadAction()) ApplyAction(Sender, false);
    });
    ApplyAction(Value, Value->ComponentState().Contains(csLoading));
    if (TcxCustomEditButtons* buttons = Buttons()) buttons->WatchAction(Value);
}

// With ACheckDefaults a value is taken only where the button still has its default: an empty
// caption or hint, true for Enabled and Visible, -1 for ImageIndex. A button with caption "Go" and
// image index -1 keeps "Go" but takes the action's index 4. SetAction asks for this check while
// the action is still loading, so that values already set on the button survive.
void TcxCustomEditButton::ApplyAction(TObject* Sender, bool ACheckDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    if (!ACheckDefaults || FCaption.empty()) SetCaption(action->Caption());
    if (!ACheckDefaults || FEnabled) SetEnabled(action->Enabled());
    if (!ACheckDefaults || FHint.empty()) SetHint(action->Hint());
    if (!ACheckDefaults || FVisible) SetVisible(action->Visible());
    if (!ACheckDefaults || FImageIndex == -1) SetImageIndex(action->ImageIndex());
}

// ---- TcxCustomEditButtons

TcxCustomEditButtons::TcxCustomEditButtons(TPersistent* AOwner, TClass AButtonClass)
    : TOwnedCollection(AOwner, AButtonClass ? AButtonClass : GetButtonClass()),
      FFreeNotificator(std::make_unique<TcxFreeNotificator>(nullptr)) {
    // One notificator serves all the buttons. Its handler holds a plain pointer to the collection,
    // so the destructor drops it before the collection is gone.
    FFreeNotificator->SetOnFreeNotification([this](TComponent* AComponent) { HandleActionsFreeNotification(AComponent); });
}

// Clearing cannot be left to the base destructor: by then the object is no longer a
// TcxCustomEditButtons, and Buttons() would give the items null.
TcxCustomEditButtons::~TcxCustomEditButtons() {
    // The items leave their actions while the notificator still listens.
    Clear();
    FFreeNotificator.reset();
}

Integer TcxCustomEditButtons::VisibleCount() const {
    Integer count = 0;
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->Visible()) ++count;
    return count;
}

// Every button is asked, since several may share the freed action.
void TcxCustomEditButtons::HandleActionsFreeNotification(TComponent* AComponent) {
    for (Integer i = 0; i < Count(); ++i) Items(i)->HandleActionFreed(AComponent);
}

void TcxCustomEditButtons::UpdateActionLinks() {
    for (Integer i = 0; i < Count(); ++i) Items(i)->UpdateActionLink();
}

void TcxCustomEditButtons::WatchAction(TBasicAction* AAction) {
    if (AAction && FFreeNotificator) FFreeNotificator->AddSender(AAction);
}

void TcxCustomEditButtons::UnwatchAction(TBasicAction* AAction) {
    if (!AAction || !FFreeNotificator) return;
    // Another button may still show the same action.
    for (Integer i = 0; i < Count(); ++i)
        if (Items(i)->Action() == AAction) return;
    // With three buttons on one action, the first two to let go return above and the third ends
    // the watch.
    FFreeNotificator->RemoveSender(AAction);
}

void TcxCustomEditButtons::Update(TCollectionItem* Item) {
    TOwnedCollection::Update(Item);
    // Listeners get the collection as the sender, whichever item changed.
    if (FOnChange) FOnChange(this);
}

// ---- TcxEditButtonViewInfo

void TcxEditButtonViewInfo::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxEditButtonViewInfo*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Only what describes the look and place is copied; the fading helper and the link to the
    // editor's view info stay this object's own.
    Data.NativeState = source->Data.NativeState;
    Data.BackgroundColor = source->Data.BackgroundColor;
    Bounds = source->Bounds;
    Data.Style = source->Data.Style;
    Data.State = source->Data.State;
}

bool TcxEditButtonViewInfo::LooksDifferentFrom(const TcxEditButtonViewInfo* AViewInfo) const {
    // No earlier record counts as different. Bounds are left out, so a button that has only moved
    // does not look different.
    return !AViewInfo || Data.Style != AViewInfo->Data.Style || Data.State != AViewInfo->Data.State ||
           Data.BackgroundColor != AViewInfo->Data.BackgroundColor || Data.NativeState != AViewInfo->Data.NativeState;
}

TcxRegion* TcxEditButtonViewInfo::GetUpdateRegion(TcxEditButtonViewInfo* AViewInfo) {
    // The caller owns the region in both cases; an unchanged look gives an empty one, not null.
    return LooksDifferentFrom(AViewInfo) ? new TcxRegion(Bounds) : new TcxRegion();
}

// ---- Published properties

namespace {

template <typename F>
TPropInfo EditButtonStoredWhen(TPropInfo AProp, F AStored) {
    // The test is copied into the property record, because the record outlives this call.
    AProp.StoredFunc = [AStored](TObject* AObject) { return AStored(QvPropTarget<TcxCustomEditButton>(AObject)); };
    return AProp;
}

using TButton = TcxCustomEditButton;

// The variable exists only so that its initialiser registers the properties when the program
// starts.
[[maybe_unused]] const bool editButtonPublished = PublishProperties(
    TcxEditButton::StaticClass(),
    {PublishedProperty(u"Action", &TButton::Action, &TButton::SetAction),
     EditButtonStoredWhen(PublishedProperty(u"Caption", &TButton::Caption, &TButton::SetCaption),
                          [](TButton* B) { return B->IsCaptionStored(); }),
     PublishedProperty(u"ContentAlignment", &TButton::ContentAlignment, &TButton::SetContentAlignment)
         .Default(taCenter),
     PublishedProperty(u"Default", &TButton::Default, &TButton::SetDefault).Default(false),
     EditButtonStoredWhen(PublishedProperty(u"Enabled", &TButton::Enabled, &TButton::SetEnabled).Default(true),
                          [](TButton* B) { return B->IsEnabledStored(); }),
     // A glyph is made on first use: a button without a picture stores none and makes none.
     EditButtonStoredWhen(PublishedProperty(u"Glyph", &TButton::Glyph, &TButton::SetGlyph),
                          [](TButton* B) { return B->HasGlyph() && !B->Glyph()->Empty(); }),
     EditButtonStoredWhen(PublishedProperty(u"Hint", &TButton::Hint, &TButton::SetHint),
                          [](TButton* B) { return B->IsHintStored(); }),
     EditButtonStoredWhen(PublishedProperty(u"ImageIndex", &TButton::ImageIndex, &TButton::SetImageIndex).Default(-1),
                          [](TButton* B) { return B->IsImageIndexStored(); }),
     PublishedProperty(u"Kind", &TButton::Kind, &TButton::SetKind).Default(bkDown),
     PublishedProperty(u"LeftAlignment", &TButton::LeftAlignment, &TButton::SetLeftAlignment).Default(false),
     PublishedProperty(u"Stretchable", &TButton::Stretchable, &TButton::SetStretchable).Default(true),
     EditButtonStoredWhen(PublishedProperty(u"Tag", &TButton::Tag, &TButton::SetTag).NoDefault(),
                          [](TButton* B) { return B->IsTagStored(); }),
     EditButtonStoredWhen(PublishedProperty(u"Visible", &TButton::Visible, &TButton::SetVisible).Default(true),
                          [](TButton* B) { return B->IsVisibleStored(); }),
     PublishedProperty(u"Width", &TButton::Width, &TButton::SetWidth).Default(0)});

}  // namespace

// ---- Fading

namespace {

TcxButtonState FadingButtonState(TcxEditButtonState AState) {
    switch (AState) {
        case ebsDisabled: return cxbsDisabled;
        case ebsPressed: return cxbsPressed;
        case ebsSelected: return cxbsHot;
        default: return cxbsNormal;
    }
}

}  // namespace

bool TcxCustomEditFadingHelper::IsFadingAllowed() { return UsesFadingLook() && GetEditViewInfo() != nullptr; }

TcxEditButtonFadingHelper::TcxEditButtonFadingHelper(TcxEditButtonViewInfo* AViewInfo) : FViewInfo(AViewInfo) {}

TcxCustomEditViewInfo* TcxEditButtonFadingHelper::GetEditViewInfo() { return FViewInfo->EditViewInfo; }

// The look of the editor's view info decides: the classic looks never fade.
bool TcxEditButtonFadingHelper::UsesFadingLook() {
    TcxCustomEditViewInfo* viewInfo = GetEditViewInfo();
    return viewInfo && viewInfo->FadingAvailable();
}

// The editor that paints the button, or the object that owns its view info (a grid cell).
IcxEditOwner* TcxEditButtonFadingHelper::EditOwner() {
    TcxCustomEditViewInfo* viewInfo = GetEditViewInfo();
    if (!viewInfo) return nullptr;
    if (viewInfo->Edit()) return viewInfo->Edit();
    return dynamic_cast<IcxEditOwner*>(viewInfo->Owner);
}

// A fade needs someone to repaint the button, and the view info's handler may refuse it.
bool TcxEditButtonFadingHelper::IsFadingAllowed() {
    // The base test also makes sure that there is a view info, which the handler lines below use
    // unchecked. With no handler, or one that leaves canStart alone, the fade may start.
    if (!TcxCustomEditFadingHelper::IsFadingAllowed() || !EditOwner()) return false;
    bool canStart = true;
    if (GetEditViewInfo()->OnCanStartButtonFading) GetEditViewInfo()->OnCanStartButtonFading(FViewInfo, canStart);
    return canStart;
}

void TcxEditButtonFadingHelper::Invalidate() {
    if (IcxEditOwner* owner = EditOwner()) owner->InvalidateArea(FViewInfo->Bounds, FViewInfo->HasBackground);
}

TRect TcxEditButtonFadingHelper::GetButtonRect() { return FViewInfo->Bounds; }

// FState is the state last seen here, so the fade runs from the old look to the new one. It is
// updated last because CheckStartFading needs both.
void TcxEditButtonFadingHelper::UpdateState() {
    const TcxEditButtonState state = FViewInfo->Data.State;
    if (state == FState) return;
    CheckStartFading(FadingButtonState(FState), FadingButtonState(state));
    FState = state;
}

// The editor's view info draws the button in its look; a button without one is drawn by a
// plain view info whose frame is the button.
void TcxEditButtonFadingHelper::DrawButton(TcxCanvas* ACanvas) {
    if (TcxCustomEditViewInfo* viewInfo = FViewInfo->EditViewInfo) {
        viewInfo->DrawButtonFrame(ACanvas, FViewInfo);
        return;
    }
    TcxCustomEditViewInfo plain;
    // DrawButtonFrame copies the view info's background colour into the button, so the button's
    // colour is handed over first. BorderRect matters as well: the ultra-flat border and the
    // Office 11 gradient measure against it.
    plain.BorderRect = FViewInfo->Bounds;
    plain.EditBorderStyle = ebsSingle;
    plain.SetBackgroundColor(FViewInfo->Data.BackgroundColor);
    plain.DrawButtonFrame(ACanvas, FViewInfo);
}

// The theme part and state follow the button's state, so the owner's view data works them
// out again for the state drawn.
void TcxEditButtonFadingHelper::UpdateNativeInfo() {
    IcxEditOwner* owner = EditOwner();
    if (!owner) return;
    bool created = false;
    TcxCustomEditViewData* viewData = owner->CreateOwnerViewData(created);
    // The owner may lend view data it keeps or make a new one; created tells which, and only a new
    // one is deleted here.
    std::unique_ptr<TcxCustomEditViewData> ownedViewData(created ? viewData : nullptr);
    if (viewData) viewData->UpdateButtonNativeInfo(FViewInfo);
}

TcxBitmap32* TcxEditButtonFadingHelper::CreateFadingImage(TcxEditButtonState AState) {
    if (TcxCustomEditViewInfo* viewInfo = GetEditViewInfo(); viewInfo && viewInfo->OnPrepareButtonFadingImage) {
        TcxBitmap32* prepared = nullptr;
        bool handled = false;
        viewInfo->OnPrepareButtonFadingImage(FViewInfo, AState, prepared, handled);
        // A handler that reports handled has the last word, even with a null image. An image left
        // by one that did not is deleted.
        if (handled) return prepared;
        delete prepared;
    }
    const TRect bounds = GetButtonRect();
    // The button's state is overwritten for the drawing and not put back here; PrepareFadingImages
    // saves and restores it.
    FViewInfo->Data.State = AState;
    UpdateNativeInfo();
    auto* image = new TcxBitmap32(bounds.Width(), bounds.Height(), true);
    TcxCanvas* canvas = image->cxCanvas();
    const TPoint origin = canvas->WindowOrg();
    // The button draws in its editor's coordinates. With bounds starting at (180, 2), this origin
    // puts that point at the image's (0, 0).
    canvas->SetWindowOrg(bounds.TopLeft());
    DrawButton(canvas);
    canvas->SetWindowOrg(origin);
    return image;
}

void TcxEditButtonFadingHelper::PrepareFadingImages(TcxBitmap32*& AImage1, TcxBitmap32*& AImage2) {
    const TcxEditButtonState state = FViewInfo->Data.State;
    const Integer nativeState = FViewInfo->Data.NativeState;
    AImage1 = CreateFadingImage(ebsNormal);
    AImage2 = CreateFadingImage(ebsSelected);
    // Both images were made by changing the live record, so the real state and its theme state go
    // back together; otherwise the button would stay in the selected look.
    FViewInfo->Data.State = state;
    FViewInfo->Data.NativeState = nativeState;
}

TcxEditButtonViewInfo::~TcxEditButtonViewInfo() = default;

// The helper keeps a plain pointer to this view info, which owns it, so the two go together.
void TcxEditButtonViewInfo::AfterConstruction() { FFadingHelper.reset(CreateFadingHelper()); }

TcxEditButtonFadingHelper* TcxEditButtonViewInfo::CreateFadingHelper() { return new TcxEditButtonFadingHelper(this); }
