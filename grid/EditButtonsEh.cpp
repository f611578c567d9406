// The edit-button control (spin parts, auto-repeat, the clicks it keeps back) and the button
// descriptions with their action links.

#include "grid/EditButtonsEh.h"

#include "grid/GridRoutinesEh.h"
#include "platform/ui/Menus.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Region.h"
#include "platform/win/Input.h"

#include <algorithm>

namespace {
// A spin part held down calls its handler at the press, then 400 ms later, then every 100 ms, so
// at about 0, 400, 500 and 600 ms. TimerEvent knows the first tick by the timer still having this
// interval.
constexpr Cardinal FirstRepeatDelay = 400;
constexpr Cardinal RepeatInterval = 100;
}  // namespace

// ---- Edit button control

TEditButtonControlEh::TEditButtonControlEh(TComponent* AOwner) : TSpeedButton(AOwner) {}

TEditButtonControlEh::~TEditButtonControlEh() = default;

// Sets the look from outside in one step, with a single repaint, and neither calls the OnDown
// handler nor touches the timer. ButtonNum is 0 for no part, 1 for the top part or a whole button,
// and 2 for the bottom part.
void TEditButtonControlEh::SetState(TButtonState NewState, bool IsActive, Integer ButtonNum) {
    if (State() == NewState && FActive == IsActive && FButtonNum == ButtonNum) return;
    SetButtonState(NewState);
    FActive = IsActive;
    FButtonNum = ButtonNum;
    Invalidate();
}

// AutoRepeat goes to the handler by reference, so the handler can switch repeating off or on.
// Without a handler the caller's value stands.
void TEditButtonControlEh::EditButtonDown(bool TopButton, bool& AutoRepeat) {
    if (!FOnDown) return;
    bool handled = false;
    FOnDown(this, TopButton, AutoRepeat, handled);
}

void TEditButtonControlEh::SetWidthNoNotify(Integer AWidth) { SetBounds(Left(), Top(), AWidth, Height()); }

void TEditButtonControlEh::Click() {
    // MouseUp raises the flag while the inherited mouse handling runs, which is where a speed
    // button calls Click.
    if (FNoDoClick) return;
    inherited::Click();
}

void TEditButtonControlEh::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    Invalidate();
}

void TEditButtonControlEh::SetStyle(TEditButtonStyleEh Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

void TEditButtonControlEh::SetAlwaysDown(bool Value) {
    if (FAlwaysDown == Value) return;
    FAlwaysDown = Value;
    if (Value) {
        // A speed button with group index 0 cannot stay down, so the group must be set before
        // SetDown(true).
        SetGroupIndex(1);
        SetDown(true);
        SetAllowAllUp(false);
        FButtonNum = 1;
    } else {
        // The order matters here too: while AllowAllUp is false, a grouped button that is down
        // ignores SetDown(false).
        SetAllowAllUp(true);
        SetDown(false);
        SetGroupIndex(0);
        FButtonNum = 0;
    }
    Invalidate();
}

// Works out the pressed part from State and Y, so the inherited mouse handling must have updated
// State first. Any state other than bsDown and bsExclusive gives part 0.
void TEditButtonControlEh::UpdateDownButton(Integer X, Integer Y) {
    (void)X;
    Integer part = 0;
    if (State() == bsDown || State() == bsExclusive) {
        if (FStyle == ebsUpDownEh) {
            // With a height of 17, h / 2 is 8: rows 0 to 7 are the top part, rows 10 to 16 the
            // bottom one, and rows 8 and 9 belong to neither.
            const Integer h = Height();
            if (Y < h / 2)
                part = 1;
            else if (Y > h - h / 2)
                part = 2;
        } else {
            part = 1;
        }
    }
    if (part == FButtonNum) return;
    FButtonNum = part;
    Invalidate();
}

void TEditButtonControlEh::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    bool autoRepeat = FStyle == ebsUpDownEh;
    // The inherited call comes first because it sets State, which UpdateDownButton reads.
    inherited::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    UpdateDownButton(X, Y);
    // A press between the two spin parts leaves FButtonNum at 0, so it neither calls the handler
    // nor starts the timer.
    if (FButtonNum == 1 || FButtonNum == 2) {
        EditButtonDown(FButtonNum == 1, autoRepeat);
        // The handler has had its say by now: the timer starts only if autoRepeat is still, or has
        // become, true.
        if (autoRepeat) ResetTimer(FirstRepeatDelay);
    }
}

void TEditButtonControlEh::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    inherited::MouseMove(Shift, X, Y);
    if (!MouseCapture() || FStyle != ebsUpDownEh || State() != bsDown) return;
    const Integer h = Height();
    // Sliding into the other half of a spin pair lets the pressed one up.
    if ((FButtonNum == 2 && Y < h / 2) || (FButtonNum == 1 && Y > h - h / 2)) {
        // FButtonNum stays as it was; the changed State is enough. Timer ticks are ignored while
        // it is not bsDown, and MouseUp holds back the click if the button is released like this.
        SetButtonState(bsUp);
        Invalidate();
    }
}

void TEditButtonControlEh::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // This must be read before the inherited call, which changes State and may call Click.
    FNoDoClick = FStyle == ebsUpDownEh && State() != bsDown;
    // Lowers the flag on leaving the method, even when a click handler throws; otherwise all later
    // clicks would be swallowed.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FNoDoClick};
    inherited::MouseUp(Button, Shift, X, Y);
    // State is final now: a released button goes back to part 0, while a non-spin button that
    // stays down (bsExclusive) keeps part 1.
    UpdateDownButton(X, Y);
    StopTimer();
}

void TEditButtonControlEh::ResetTimer(Cardinal Interval) {
    if (!FTimer) {
        // Created on first use, so buttons that never repeat carry no timer. It has no owner
        // component and is freed with this control, which its callback points to.
        FTimer = std::make_unique<TTimer>(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer([this](TObject* Sender) { TimerEvent(Sender); });
    }
    // A timer already running at this interval is left alone, so its next tick is not put off.
    if (FTimer->Enabled() && FTimer->Interval() == Interval) return;
    FTimer->SetEnabled(false);
    FTimer->SetInterval(Interval);
    FTimer->SetEnabled(true);
}

void TEditButtonControlEh::StopTimer() {
    if (FTimer) FTimer->SetEnabled(false);
}

void TEditButtonControlEh::TimerEvent(TObject*) {
    bool autoRepeat = FStyle == ebsUpDownEh;
    // The tick is skipped but the timer runs on, so repeating can resume if State becomes bsDown
    // again; MouseUp ends it.
    if (State() != bsDown) return;
    // The first tick switches from the long delay to the short interval; later ticks find the
    // short one and change nothing.
    if (FTimer->Interval() == FirstRepeatDelay) ResetTimer(RepeatInterval);
    EditButtonDown(FButtonNum == 1, autoRepeat);
    // autoRepeat starts afresh from the style on each tick, so a handler that clears it stops the
    // repeating at that tick.
    if (!autoRepeat) StopTimer();
}

void TEditButtonControlEh::Paint() {
    TCanvas* canvas = Canvas();
    HDC dc = canvas->Handle();
    const TRect client = ClientRect();
    const TColor parentColor = Parent() ? Parent()->Color() : Color();
    const bool pressed = State() == bsDown || State() == bsExclusive;
    if (FStyle != ebsGlyphEh) {
        // FButtonNum can still name a part after the pointer slid off it, so part 0 is passed
        // unless State says the button is down.
        DrawEditButtonFace(dc, client, parentColor, EditButtonStyleToDrawStyle(FStyle), pressed ? FButtonNum : 0, Flat(),
                           FActive, Enabled(), cbUnchecked);
        return;
    }
    // Only a flat glyph button without themes needs its border drawn here; with themes, or when
    // not flat, the inherited painting does it all.
    const bool flatClassic = !ThemesEnabledEh() && Flat();
    if (!flatClassic) {
        inherited::Paint();
        return;
    }
    // GetClipRgn fills an existing region and answers 1 only if the DC has a clip region. That
    // decides whether the old clipping is put back or simply removed.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = GetClipRgn(dc, saved) == 1;
    // Keeps the inherited painting one pixel inside, leaving the outer frame to the code below.
    IntersectClipRect(dc, client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1);
    inherited::Paint();
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    // SelectClipRgn works with a copy of the region, so the handle is still ours to delete.
    DeleteObject(saved);
    TRect edge = client;
    if (FActive) {
        DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
        // An inactive button gets a frame in the parent's colour, so its border blends into the
        // background.
        canvas->Brush()->SetColor(parentColor);
        canvas->FrameRect(edge);
    }
}

// ---- Action link

TEditButtonActionLinkEh::TEditButtonActionLinkEh(TObject* AClient) : TActionLink(AClient) {
    FClient = dynamic_cast<TEditButtonEh*>(AClient);
    if (!FClient) throw EInvalidCast(u"Invalid class typecast");
}

// A property counts as linked only while the button's value equals the action's. One set
// differently on the button stops following the action until the two are equal again. The other
// three tests work alike.
bool TEditButtonActionLinkEh::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && FClient->Enabled() == CustomAction()->Enabled();
}

bool TEditButtonActionLinkEh::IsHintLinked() {
    return TActionLink::IsHintLinked() && FClient->Hint() == CustomAction()->Hint();
}

bool TEditButtonActionLinkEh::IsShortCutLinked() {
    return TActionLink::IsShortCutLinked() && FClient->ShortCut() == CustomAction()->ShortCut();
}

bool TEditButtonActionLinkEh::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && FClient->Visible() == CustomAction()->Visible();
}

// A button whose own value already differs from the action's keeps it; the same holds for the
// setters below.
void TEditButtonActionLinkEh::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TEditButtonActionLinkEh::SetHint(const String& Value) {
    if (IsHintLinked()) FClient->SetHint(Value);
}

void TEditButtonActionLinkEh::SetShortCut(TShortCut Value) {
    if (IsShortCutLinked()) FClient->SetShortCut(Value);
}

void TEditButtonActionLinkEh::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

// ---- Edit button description

TEditButtonEh::TEditButtonEh(TCollection* Collection) : TCollectionItem(Collection), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->SetTransparent(true);
}

// For a button outside any collection. EditControl becomes the owner and parent of the control
// made by CreateEditButtonControl, and the first choice as target of the action.
TEditButtonEh::TEditButtonEh(TWinControl* EditControl)
    : TCollectionItem(nullptr), FEditControl(EditControl), FGlyph(std::make_unique<TBitmap>()) {
    FGlyph->SetTransparent(true);
}

TEditButtonEh::~TEditButtonEh() = default;

// An OnChanged handler replaces the collection's notification rather than adding to it. Without
// one, Changed(false) reports this single item, which reaches TEditButtonsEh::Update when the
// button is in a collection.
void TEditButtonEh::DoChanged() {
    if (FOnChanged)
        FOnChanged(this);
    else
        Changed(false);
}

TBasicAction* TEditButtonEh::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

TClass TEditButtonEh::GetActionLinkClass() { return TEditButtonActionLinkEh::StaticClass(); }

void TEditButtonEh::SetAction(TBasicAction* Value) {
    if (!Value) {
        // Dropping the link leaves the values copied from the action in place.
        FActionLink.reset();
        return;
    }
    if (!FActionLink) {
        FActionLink.reset(GetActionLinkClass()->Create<TEditButtonActionLinkEh>(this));
        FActionLink->SetOnChange([this](TObject* Sender) { DoActionChange(Sender); });
    }
    FActionLink->SetAction(Value);
    // While the action is still loading, only properties at their defaults are taken from it, so
    // values set on the button survive.
    ActionChange(Value, Value->ComponentState().Contains(csLoading));
}

void TEditButtonEh::DoActionChange(TObject* Sender) {
    // Ignores a notification from anything but the action linked now.
    if (Sender == Action()) ActionChange(Sender, false);
}

// With CheckDefaults, a hint of "Open" stays and an empty one takes the action's; Enabled and
// Visible are copied only while true, the shortcut only while 0. Without it all four are
// overwritten. An action that is not a TCustomAction has none of these to give.
void TEditButtonEh::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    if (!CheckDefaults || FEnabled) SetEnabled(action->Enabled());
    if (!CheckDefaults || FHint.empty()) SetHint(action->Hint());
    if (!CheckDefaults || FShortCut == 0) SetShortCut(action->ShortCut());
    if (!CheckDefaults || FVisible) SetVisible(action->Visible());
}

// True means the form has to store the value: there is no link, or the button differs from its
// action. The three below follow the same rule.
bool TEditButtonEh::IsEnabledStored() { return !FActionLink || !FActionLink->IsEnabledLinked(); }
bool TEditButtonEh::IsHintStored() { return !FActionLink || !FActionLink->IsHintLinked(); }
bool TEditButtonEh::IsShortCutStored() { return !FActionLink || !FActionLink->IsShortCutLinked(); }
bool TEditButtonEh::IsVisibleStored() { return !FActionLink || !FActionLink->IsVisibleLinked(); }

// An OnClick handler takes the place of the action, and then Handled is the handler's to set.
// Otherwise the linked action runs, and Handled becomes true whatever Execute answers.
void TEditButtonEh::Click(TObject* Sender, bool& Handled) {
    if (FOnClick) {
        FOnClick(Sender, Handled);
        return;
    }
    if (!FActionLink || !FActionLink->Action()) return;
    TComponent* target = FEditControl;
    // A collection button has no edit control from its constructor, so the collection's owner
    // serves as target if it is a component; otherwise the target stays null.
    if (!target && Collection()) target = dynamic_cast<TComponent*>(Collection()->Owner());
    FActionLink->Execute(target);
    Handled = true;
}

void TEditButtonEh::InitiateAction() {
    // Gives the action a chance to refresh its state; resulting changes come back through the
    // link.
    if (FActionLink) FActionLink->Update();
}

TEditButtonControlEh* TEditButtonEh::CreateEditButtonControl() {
    // FEditControl owns the new control and frees it, so the caller must not treat the pointer as
    // its own.
    auto* control = new TEditButtonControlEh(FEditControl);
    TControlStyle style = control->ControlStyle();
    style.Include(csReplicatable);
    control->SetControlStyle(style);
    control->SetBounds(0, 0, 10, 17);
    control->SetParent(FEditControl);
    control->SetVisible(true);
    return control;
}

void TEditButtonEh::SetDropdownMenu(TPopupMenu* Value) {
    if (FDropdownMenu == Value) return;
    FDropdownMenu = Value;
    DoChanged();
}

void TEditButtonEh::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    DoChanged();
}

void TEditButtonEh::SetGlyph(TBitmap* Value) {
    // Copies the picture, so Value stays the caller's. There is no comparison, hence every call
    // reports a change.
    FGlyph->Assign(Value);
    DoChanged();
}

void TEditButtonEh::SetHint(const String& Value) {
    if (FHint == Value) return;
    FHint = Value;
    DoChanged();
}

void TEditButtonEh::SetNumGlyphs(Integer Value) {
    // Clamping comes before the comparison: 0 becomes 1 and 9 becomes 4, and asking for 9 when 4
    // is set reports nothing.
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value) return;
    FNumGlyphs = Value;
    DoChanged();
}

void TEditButtonEh::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    FShortCut = Value;
    DoChanged();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    DoChanged();
}

void TEditButtonEh::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    DoChanged();
}

void TEditButtonEh::SetWidth(Integer Value) {
    if (FWidth == Value) return;
    FWidth = Value;
    DoChanged();
}

void TEditButtonEh::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TEditButtonEh*>(Source);
    if (!source) {
        inherited::Assign(Source);
        return;
    }
    // The action goes first because linking copies its values over the button's. The setters after
    // it then restore whatever Source had set differently.
    SetAction(source->Action());
    SetDropdownMenu(source->DropdownMenu());
    SetEnabled(source->Enabled());
    SetGlyph(source->Glyph());
    SetHint(source->Hint());
    SetNumGlyphs(source->NumGlyphs());
    SetShortCut(source->ShortCut());
    SetStyle(source->Style());
    SetVisible(source->Visible());
    SetWidth(source->Width());
    // The handlers are copied directly, without a change notification.
    FOnClick = source->OnClick();
    FOnDown = source->OnDown();
}

namespace {
// The Alt bit of a shortcut combined with the virtual key of the down arrow. The constructors and
// the published default share it and must agree: a value equal to the default is not stored, so it
// has to come from the constructor.
constexpr TShortCut AltDown = 0x8000 | 0x28;
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TCollection* Collection) : TEditButtonEh(Collection) {
    // The fields are set directly, since the setters would send change notifications from a
    // half-built object.
    FVisible = true;
    FShortCut = AltDown;
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TWinControl* EditControl) : TEditButtonEh(EditControl) {
    FVisible = true;
    FShortCut = AltDown;
}

// ---- Collection

TEditButtonsEh::TEditButtonsEh(TPersistent* Owner, TClass EditButtonClass) : TCollection(EditButtonClass), FOwner(Owner) {}

void TEditButtonsEh::Update(TCollectionItem* Item) {
    // Item is null when the change concerns the whole collection, such as an added or removed
    // item, so handlers must allow for that.
    if (FOnChanged) FOnChanged(Item);
}

namespace {

// Linked properties are the action's to give, not the form's to store.
TPropInfo LinkedStored(TPropInfo AProp, bool (TEditButtonEh::*AStored)()) {
    // Wraps the member function in a callback that finds the button behind the object being
    // stored. AProp is a copy, so the changed description has to be returned.
    AProp.StoredFunc = [AStored](TObject* o) { return (QvPropTarget<TEditButtonEh>(o)->*AStored)(); };
    return AProp;
}

// The constant exists so that its initialiser registers the properties at program start. A default
// only decides when a value is left out of the form; it does not set the field.
const bool editButtonEhPublished = PublishProperties(TEditButtonEh::StaticClass(), {
    PublishedProperty(u"Action", &TEditButtonEh::Action, &TEditButtonEh::SetAction),
    PublishedProperty(u"DropdownMenu", &TEditButtonEh::DropdownMenu, &TEditButtonEh::SetDropdownMenu),
    LinkedStored(PublishedProperty(u"Enabled", &TEditButtonEh::Enabled, &TEditButtonEh::SetEnabled).Default(true),
                 &TEditButtonEh::IsEnabledStored),
    StoredWhen<TEditButtonEh>(PublishedProperty(u"Glyph", &TEditButtonEh::Glyph, &TEditButtonEh::SetGlyph),
                              [](TEditButtonEh* Button) { return !Button->Glyph()->Empty(); }),
    LinkedStored(PublishedProperty(u"Hint", &TEditButtonEh::Hint, &TEditButtonEh::SetHint),
                 &TEditButtonEh::IsHintStored),
    PublishedProperty(u"NumGlyphs", &TEditButtonEh::NumGlyphs, &TEditButtonEh::SetNumGlyphs).Default(1),
    LinkedStored(PublishedProperty(u"ShortCut", &TEditButtonEh::ShortCut, &TEditButtonEh::SetShortCut).Default(0),
                 &TEditButtonEh::IsShortCutStored),
    PublishedProperty(u"Style", &TEditButtonEh::Style, &TEditButtonEh::SetStyle).Default(ebsDropDownEh),
    LinkedStored(PublishedProperty(u"Visible", &TEditButtonEh::Visible, &TEditButtonEh::SetVisible).Default(false),
                 &TEditButtonEh::IsVisibleStored),
    PublishedProperty(u"Width", &TEditButtonEh::Width, &TEditButtonEh::SetWidth).Default(0),
    PublishedProperty(u"OnClick", &TEditButtonEh::OnClick, &TEditButtonEh::SetOnClick),
    PublishedProperty(u"OnDown", &TEditButtonEh::OnDown, &TEditButtonEh::SetOnDown),
});

// The main button: shown and pressed by Alt+Down unless the form says otherwise.
const bool visibleEditButtonEhPublished = PublishProperties(TVisibleEditButtonEh::StaticClass(), {
    LinkedStored(PublishedPropertyOf<TVisibleEditButtonEh>(u"ShortCut", &TEditButtonEh::ShortCut,
                                                           &TEditButtonEh::SetShortCut).Default(AltDown),
                 &TEditButtonEh::IsShortCutStored),
    LinkedStored(PublishedPropertyOf<TVisibleEditButtonEh>(u"Visible", &TEditButtonEh::Visible,
                                                           &TEditButtonEh::SetVisible).Default(true),
                 &TEditButtonEh::IsVisibleStored),
});

// The accessors come from TEditButtonControlEh, but the properties are published for
// TSpeedButtonEh.
const bool speedButtonEhPublished = PublishProperties(TSpeedButtonEh::StaticClass(), {
    PublishedPropertyOf<TSpeedButtonEh>(u"Active", &TEditButtonControlEh::Active, &TEditButtonControlEh::SetActive).Default(false),
    PublishedPropertyOf<TSpeedButtonEh>(u"Style", &TEditButtonControlEh::Style, &TEditButtonControlEh::SetStyle).Default(ebsDropDownEh),
});

}  // namespace
