// The data-aware check box: field values mapped to three states by two lists of texts, the
// state written back, toggling by mouse and Space, and its own painting of box and caption.

#include "grid/DBCtrlsEh.h"

#include "grid/GridRoutinesEh.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Button.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/SysColors.h"

namespace {

// The items of a ';'-separated list of texts, trimmed, empty ones left out.
std::vector<String> CheckBoxValueItems(const String& List) {
    std::vector<String> items;
    std::size_t start = 0;
    // The bound is <= so that the piece after the last ';' is visited too. With "Yes; ;No" the
    // pieces are "Yes", a blank and "No", and the blank is dropped after trimming. An empty list
    // makes one pass and gives no items.
    while (start <= List.size()) {
        std::size_t end = List.find(u';', start);
        if (end == String::npos) end = List.size();
        String item = Trim(List.substr(start, end - start));
        if (!item.empty()) items.push_back(item);
        start = end + 1;
    }
    return items;
}

// Whether Text is one of the list's items (without case); a list ending in ';' also takes
// the empty text.
bool CheckBoxMatchValue(const String& List, const String& Text) {
    for (const String& item : CheckBoxValueItems(List))
        if (AnsiSameText(item, Text)) return true;
    // The item list leaves empty pieces out, so the empty text needs this test of its own. "N;"
    // takes "N" and the empty text, while ";N" takes "N" alone.
    return !List.empty() && List.back() == u';' && Text.empty();
}

// Gives the text that is written to a field for a whole list: "Yes;Y;1" matches three texts on
// reading but writes "Yes". A list without items gives the empty text.
String CheckBoxFirstItem(const String& List) {
    std::vector<String> items = CheckBoxValueItems(List);
    return items.empty() ? String() : items.front();
}

}  // namespace

TCustomDBCheckBoxEh::TCustomDBCheckBoxEh(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(Left(), Top(), 97, 17);
    SetTabStop(true);
    // A check box takes no typed text: its window gets no input method while focused.
    SetImeMode(imDisable);
    controlStyle_.Include(csReplicatable);
    controlStyle_.Exclude(csDoubleClicks);
    FDataLink = std::make_unique<TFieldDataLinkEh>();
    FDataLink->SetControl(this);
    // GetFieldState shows any value that is not a Boolean as grayed, so a new box without a field
    // needs a Boolean false here to start unchecked.
    FDataLink->DataIndependentValue = Variant(false);
    // Both callbacks capture this, which is why the destructor takes them off again.
    FDataLink->SetOnDataChange([this](TObject* Sender) { DataChange(Sender); });
    FDataLink->SetOnUpdateData([this](TObject*) { UpdateData(); });
    FCanvas = std::make_unique<TControlCanvas>();
    FCanvas->SetControl(this);
}

TCustomDBCheckBoxEh::~TCustomDBCheckBoxEh() {
    // The callbacks go first, so that letting go of the data source cannot call DataChange or
    // UpdateData on a control that is being destroyed.
    FDataLink->SetOnDataChange(nullptr);
    FDataLink->SetOnUpdateData(nullptr);
    FDataLink->SetDataSource(nullptr);
}

void TCustomDBCheckBoxEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, u"BUTTON");
    // BS_3STATE accepts the grayed state through BM_SETCHECK but does not advance by itself on a
    // click, as the BS_AUTO styles do. The next state is therefore chosen in Toggle alone.
    Params.Style |= BS_3STATE;
}

void TCustomDBCheckBoxEh::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // SetDataSource asked for this notice with FreeNotification. Without this step the link would
    // keep a pointer to a destroyed data source.
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

bool TCustomDBCheckBoxEh::DataIndependent() { return FDataLink->DataIndepended(); }

bool TCustomDBCheckBoxEh::UseRightToLeftAlignment() { return false; }

TAlignment TCustomDBCheckBoxEh::GetControlsAlignment() {
    // While UseRightToLeftAlignment gives false, as it does above, this is taRightJustify whatever
    // FAlignment holds. DrawState compares FAlignment with it to choose the side of the caption.
    return UseRightToLeftAlignment() && FAlignment == taRightJustify ? taLeftJustify : taRightJustify;
}

// With a field the state comes from the data, and an unchecked box is what the constructor makes
// anyway, so neither needs storing.
bool TCustomDBCheckBoxEh::IsStateStored() { return DataIndependent() && FState != cbUnchecked; }

// ---- Field to state

TCheckBoxState TCustomDBCheckBoxEh::GetFieldState() {
    // Reads back what UpdateFieldData stores for a box without a field: a Boolean for the two
    // plain states and Null, which is not a Boolean, for grayed.
    if (DataIndependent()) {
        const Variant& v = FDataLink->DataIndependentValue;
        if (VarIsType(v, varBoolean)) return v.AsBoolean() ? cbChecked : cbUnchecked;
        return cbGrayed;
    }
    TField* f = Field();
    if (!f) return cbUnchecked;
    // A Boolean field is read by its value, whatever the texts: they only name what is
    // written to text fields, and a Boolean field is written as a Boolean.
    if (f->DataType() == ftBoolean) {
        if (f->IsNull()) return cbGrayed;
        return f->AsBoolean() ? cbChecked : cbUnchecked;
    }
    const String text = f->Text();
    // The checked list is asked first, so a text found in both lists counts as checked. With "Y;1"
    // and "N;0" the text "y" gives checked, "0" unchecked and "maybe" grayed. An empty field text
    // is grayed too, unless one of the lists ends in ';'.
    if (CheckBoxMatchValue(FValueCheck, text)) return cbChecked;
    if (CheckBoxMatchValue(FValueUncheck, text)) return cbUnchecked;
    return cbGrayed;
}

void TCustomDBCheckBoxEh::DataChange(TObject*) {
    // InternalSetState sets FModified when the state changes, so the flag must be cleared after
    // it. In the other order a value that merely came from the data would look like a user's
    // change, and the box would claim Escape.
    InternalSetState(GetFieldState());
    FModified = false;
}

void TCustomDBCheckBoxEh::SetValueChecked(const String& Value) {
    FValueCheck = Value;
    // The field's text has not changed, but under the new list it may stand for another state, so
    // it is read again.
    DataChange(this);
}

void TCustomDBCheckBoxEh::SetValueUnchecked(const String& Value) {
    FValueUncheck = Value;
    DataChange(this);
}

// The lists go with the form when they differ from the ancestor's, or without an ancestor
// from their defaults. They are written here rather than by the published properties (which
// read them back): the writer leaves an empty published text out, and an emptied list would
// come back as its default.
void TCustomDBCheckBoxEh::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // The cast gives null both when there is no ancestor and when it is of another class; the
    // default texts are compared in either case.
    auto* ancestor = dynamic_cast<TCustomDBCheckBoxEh*>(Filer->Ancestor());
    auto defineList = [&](const Char* Name, const String& Own, const String& Inherited) {
        // The lambda holds its own copy of the text, so it does not depend on the reference
        // parameter when the writer calls it. The last argument decides whether the property is
        // written: an emptied list differs from a filled ancestor's list and is stored as an empty
        // string.
        Filer->DefineProperty(Name, nullptr, [Own](TWriter* Writer) { Writer->WriteString(Own); }, Own != Inherited);
    };
    defineList(u"ValueChecked", FValueCheck, ancestor ? ancestor->FValueCheck : String(DefaultValueChecked));
    defineList(u"ValueUnchecked", FValueUncheck, ancestor ? ancestor->FValueUncheck : String(DefaultValueUnchecked));
}

// ---- State to field

void TCustomDBCheckBoxEh::UpdateFieldData() {
    if (DataIndependent()) {
        // Grayed is kept as Null, which GetFieldState turns back into grayed.
        FDataLink->DataIndependentValue = FState == cbGrayed ? Null() : Variant(FState == cbChecked);
        return;
    }
    TField* f = Field();
    if (!f) return;
    // Grayed clears the field whatever its type. The other two states go to a Boolean field as a
    // Boolean and to other fields as the first item of their list. With "Yes;Y" checked writes
    // "Yes", which the same list matches when the field is read again.
    if (FState == cbGrayed) f->Clear();
    else if (f->DataType() == ftBoolean) f->SetAsBoolean(FState == cbChecked);
    else f->SetText(CheckBoxFirstItem(FState == cbChecked ? FValueCheck : FValueUncheck));
}

void TCustomDBCheckBoxEh::UpdateData() {
    bool handled = false;
    if (FOnUpdateData) {
        // While the handler runs, a SetState call from it changes the state but returns before
        // PostOrReset, so it does not start a second posting inside this one. The flag is dropped
        // even when the handler throws.
        FDataPosting = true;
        auto done = Finally([this] { FDataPosting = false; });
        FOnUpdateData(this, handled);
    }
    // A handler that stored the value itself sets handled to true; otherwise the usual writing
    // follows.
    if (!handled) UpdateFieldData();
}

void TCustomDBCheckBoxEh::InternalSetState(TCheckBoxState Value) {
    // An unchanged state ends here, so it raises no click event, causes no repaint and leaves
    // FModified as it was.
    if (FState == Value) return;
    FState = Value;
    // Without a window there is nothing to tell, and asking for Handle would create one. The cast
    // relies on the order of TCheckBoxState agreeing with the BST_ values: 0 unchecked, 1 checked,
    // 2 grayed.
    if (HandleAllocated()) SendMessage(Handle(), BM_SETCHECK, static_cast<WPARAM>(Value), 0);
    // The call names TControl on purpose: this class's own Click calls Toggle, which would come
    // back here and change the state again. FClicksDisabled silences the event while
    // TakeFocusFirst moves the focus.
    if (!FClicksDisabled) TControl::Click();
    Invalidate();
    FModified = true;
}

void TCustomDBCheckBoxEh::SetState(TCheckBoxState Value) {
    // At design time the state of a box tied to data belongs to the data and cannot be set by
    // hand.
    if (Designing() && !DataIndependent()) return;
    if (!DataIndependent()) FDataLink->Edit();
    InternalSetState(Value);
    if (FDataPosting) return;
    // A state set from code is handed to the link for posting here, while Toggle just marks the
    // link as modified and leaves the writing to a later UpdateData.
    FDataLink->PostOrReset([this] { UpdateData(); });
}

void TCustomDBCheckBoxEh::Toggle() {
    // When the link refuses to edit, the box keeps its state and nothing is marked as modified.
    if (!FDataLink->Edit()) return;
    switch (FState) {
    // With FAllowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it the box
    // goes between unchecked and checked, and a box that is grayed because its field is null still
    // leaves that state for checked.
    case cbUnchecked: InternalSetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: InternalSetState(cbUnchecked); break;
    case cbGrayed: InternalSetState(cbChecked); break;
    }
    FDataLink->Modified();
    Invalidate();
}

void TCustomDBCheckBoxEh::Click() {
    Toggle();
    NotifyChanged();
}

// Tells the parent that the control's value changed, as the host's controls do.
void TCustomDBCheckBoxEh::NotifyChanged() {
    if (Parent()) Parent()->Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this));
}

// ---- Properties

void TCustomDBCheckBoxEh::SetDataSource(TDataSource* Value) {
    // While the form is being loaded, a link that reports its data source as fixed keeps it, and
    // the streamed value is ignored.
    if (ComponentState().Contains(csLoading) && FDataLink->DataSourceFixed()) return;
    FDataLink->SetDataSource(Value);
    // Makes Notification hear of the removal even when the data source belongs to another owner.
    if (Value) Value->FreeNotification(this);
}

void TCustomDBCheckBoxEh::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

void TCustomDBCheckBoxEh::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    RecreateWnd();
}

void TCustomDBCheckBoxEh::SetAlwaysShowBorder(bool Value) {
    if (FAlwaysShowBorder == Value) return;
    FAlwaysShowBorder = Value;
    // The flag is read when the box is drawn, so a repaint is enough and the window can stay.
    Invalidate();
}

// ---- Keys, mouse and focus

void TCustomDBCheckBoxEh::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (Key != VK_SPACE) return;
    // Holding Space sends repeated key-down messages. The flag keeps the later ones from
    // repainting again, and the toggle itself waits for KeyUp.
    if (!FToggleKeyDown) {
        FToggleKeyDown = true;
        Invalidate();
    }
    Key = 0;
}

void TCustomDBCheckBoxEh::KeyUp(Word& Key, TShiftState Shift) {
    inherited::KeyUp(Key, Shift);
    // A release counts only if the press was seen here. Space pressed in another control and let
    // go after the focus moved does not toggle the box.
    if (Key != VK_SPACE || !FToggleKeyDown) return;
    // The flag falls before Toggle, so a repaint during the change shows the box released, and an
    // exception from the link cannot leave it looking pressed.
    FToggleKeyDown = false;
    Toggle();
    NotifyChanged();
    Key = 0;
}

void TCustomDBCheckBoxEh::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    if (Key == VK_BACK || Key == u' ') {
        // The link is put into edit mode as the character arrives; the state changes later, in
        // Toggle.
        FDataLink->Edit();
    } else if (Key == VK_ESCAPE) {
        // Takes the change back through the link and then eats the key, so Escape is not handled a
        // second time. The character gets here because Dispatch claims Escape while FModified is
        // set.
        FDataLink->Reset();
        Key = 0;
    }
}

void TCustomDBCheckBoxEh::CMDialogChar(TMessage& Message) {
    if (IsAccel(static_cast<Word>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        // SetFocus may fail, for instance when the control being left keeps the focus, so the box
        // toggles only if it really has it.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    inherited::CMDialogChar(Message);
}

void TCustomDBCheckBoxEh::CNCommand(TMessage& Message) {
    // A click notice that arrives while TakeFocusFirst is moving the focus is not a click by the
    // user and must not toggle.
    if (FClicksDisabled) return;
    if (HIWORD(Message.WParam) == BN_CLICKED) {
        Toggle();
        NotifyChanged();
    }
}

void TCustomDBCheckBoxEh::TakeFocusFirst(TMessage& Message) {
    if (Focused() || Designing() || !CanFocus()) return;
    // Focus is moved before the button sees the press, so that the control being left can first
    // store its value or refuse to be left. Meanwhile clicks are ignored, and the flag is restored
    // on an exception too.
    FClicksDisabled = true;
    auto done = Finally([this] { FClicksDisabled = false; });
    SetFocus();
    // WM_NULL is the sign to Dispatch that the focus was not gained and the press must be dropped.
    if (!Focused()) Message.Msg = WM_NULL;
}

void TCustomDBCheckBoxEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        TakeFocusFirst(Message);
        if (Message.Msg == WM_NULL) return;
        // Paint needs this to tell a press that began on this box from a button held down
        // elsewhere and dragged over it.
        FLeftPressedHere = true;
        // Double clicks count as clicks.
        Message.Msg = WM_LBUTTONDOWN;
        break;
    case WM_LBUTTONUP: {
        // Cleared before the inherited handling, which can bring the click notice and a repaint;
        // the box is then already drawn as released.
        FLeftPressedHere = false;
        inherited::Dispatch(Message);
        Invalidate();
        return;
    }
    case WM_PAINT: {
        // As in the VCL, this state sends painting through PaintWindow instead of the window
        // class's own drawing, and it is set just for the length of the message.
        controlState_.Include(csCustomPaint);
        auto done = Finally([this] { controlState_.Exclude(csCustomPaint); });
        inherited::Dispatch(Message);
        return;
    }
    case WM_ERASEBKGND: {
        // WParam carries the device context, which may be a foreign one when PaintCopyTo sends
        // this message. Result 1 tells Windows that the background is done.
        const TRect r = ClientRect();
        HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
        FillRect(reinterpret_cast<HDC>(Message.WParam), &r, brush);
        DeleteObject(brush);
        Message.Result = 1;
        return;
    }
    case WM_SIZE:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        // Size, focus, enabled state and text all show in the painting, so the repaint is asked
        // for after the inherited handling has taken the new value in.
        inherited::Dispatch(Message);
        Invalidate();
        return;
    case CM_WANTSPECIALKEY:
        // Escape is claimed only while there is a change to take back. Otherwise it goes on to the
        // form, where it may press a cancel button.
        if (Message.WParam == VK_ESCAPE && FModified) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_GETDLGCODE:
        // Escape takes back a change, so its character must arrive while there is one.
        inherited::Dispatch(Message);
        if (FModified) Message.Result |= DLGC_WANTCHARS;
        return;
    case CM_GETDATALINK: Message.Result = reinterpret_cast<LRESULT>(FDataLink.get()); return;
    default: break;
    }
    inherited::Dispatch(Message);
}

void TCustomDBCheckBoxEh::CMExit(TMessage& Message) {
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        // A value that could not be stored brings the focus back, and the rethrown exception skips
        // the inherited exit, so the user stays at the box.
        SetFocus();
        throw;
    }
    inherited::CMExit(Message);
}

void TCustomDBCheckBoxEh::CMMouseEnter(TMessage& Message) {
    inherited::CMMouseEnter(Message);
    FMouseAboveControl = true;
    Invalidate();
}

void TCustomDBCheckBoxEh::CMMouseLeave(TMessage& Message) {
    inherited::CMMouseLeave(Message);
    FMouseAboveControl = false;
    Invalidate();
}

// ---- Painting

void TCustomDBCheckBoxEh::PaintWindow(HDC DC) {
    FCanvas->Lock();
    // The cleanup is set up before the handle is lent to the canvas. The device context belongs to
    // the caller, so the canvas lets go of it before it is unlocked, also when painting throws.
    auto done = Finally([this] {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
    });
    FCanvas->SetHandle(DC);
    Paint();
}

void TCustomDBCheckBoxEh::PaintCopyTo(HDC DC) {
    // With this flag Paint takes the state from the field as it is now, not from FState, and so
    // can draw the box for whichever record is current. The erase message comes first because the
    // target holds no background yet.
    FPaintCopy = true;
    auto done = Finally([this] { FPaintCopy = false; });
    TMessage erase{WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0, 0};
    Dispatch(erase);
    PaintWindow(DC);
}

void TCustomDBCheckBoxEh::Paint() {
    if (FPaintCopy) {
        DrawState(GetFieldState(), false, false, false);
        return;
    }
    // GetKeyState is negative while the button is down. Dragging off the box shows it released and
    // dragging back shows it pressed again; a held Space counts wherever the mouse is.
    const bool pressed = (FMouseAboveControl && FLeftPressedHere && GetKeyState(VK_LBUTTON) < 0) || FToggleKeyDown;
    DrawState(FState, Focused(), pressed, FMouseAboveControl);
}

void TCustomDBCheckBoxEh::DrawState(TCheckBoxState AState, bool AFocused, bool APressed, bool AHot) {
    FCanvas->Brush()->SetColor(Color());
    const TRect client = ClientRect();
    const bool captionLeft = GetControlsAlignment() == taLeftJustify ? FAlignment == taRightJustify
                                                                     : FAlignment == taLeftJustify;
    TRect box;
    // The box goes to the side opposite the caption and is centred in height. The caption gets the
    // rest less a gap of 5 pixels: a box from 0 to 13 puts the caption's left edge at 18.
    PlaceCheckBoxRect(client, captionLeft ? taRightJustify : taLeftJustify, tlCenter, box);
    const TRect caption = captionLeft ? TRect{0, 0, box.Left - 5, client.Bottom}
                                      : TRect{box.Right + 5, 0, client.Right, client.Bottom};
    DrawCaption(caption, AFocused, APressed, AHot);
    DrawCheckBox(box, AState, APressed, AHot, AFocused);
}

void TCustomDBCheckBoxEh::DrawCheckBox(const TRect& ARect, TCheckBoxState AState, bool APressed, bool AHot, bool AFocused) {
    const bool active = AFocused || AHot || FAlwaysShowBorder;
    // At design time a disabled box is drawn as enabled, as its caption is.
    DrawEditButtonFace(FCanvas->Handle(), ARect, Color(), bcsCheckboxEh, APressed ? 1 : 0, FFlat, active,
                       Enabled() || Designing(), AState);
}

void TCustomDBCheckBoxEh::DrawCaption(const TRect& ARect, bool AFocused, bool, bool) {
    HDC dc = FCanvas->Handle();
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetColor(Color());
    FCanvas->Brush()->SetStyle(bsClear);
    const String text = Caption();
    TRect measured{0, 0, ARect.Width(), ARect.Height()};
    HGDIOBJ old = SelectObject(dc, FCanvas->Font()->Handle());
    // DT_CALCRECT draws nothing and only fits the rectangle to the text. Without DT_NOPREFIX an
    // '&' underlines the next letter, the one CMDialogChar answers to.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    // Centres the line: a height of 17 and a text of 13 leave 2 pixels above.
    const Integer top = (ARect.Height() - measured.Height()) / 2;
    TRect textRect{ARect.Left, ARect.Top + top, ARect.Left + measured.Width(), ARect.Top + top + measured.Height()};
    SetBkMode(dc, TRANSPARENT);
    if (Enabled() || Designing()) {
        SetTextColor(dc, ColorToRGB(Font()->Color()));
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE);
    } else {
        TRect shadow = textRect;
        // The light copy lies one pixel right and down and is drawn first, so the gray text on top
        // of it looks engraved.
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &shadow, DT_SINGLELINE);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE);
    }
    // The earlier font goes back into the device context, which is not this control's own.
    SelectObject(dc, old);
    FCanvas->Brush()->SetStyle(bsSolid);
    // The focus frame stands one pixel outside the text and one more below. A text at 18, 2, 60,
    // 15 gives 17, 1, 61, 17, and the part outside the client area is then cut off.
    InflateRect(&textRect, 1, 1);
    textRect.Bottom += 1;
    const TRect client = ClientRect();
    IntersectRect(&textRect, &textRect, &client);
    if (AFocused && !text.empty()) DrawFocusRect(dc, &textRect);
}

// ---- actions

bool TCustomDBCheckBoxEh::ExecuteAction(TBasicAction* Action) {
    // The link is offered the action only when the button control did not take it.
    return TButtonControl::ExecuteAction(Action) || FDataLink->ExecuteAction(Action);
}

bool TCustomDBCheckBoxEh::UpdateAction(TBasicAction* Action) {
    return TButtonControl::UpdateAction(Action) || FDataLink->UpdateAction(Action);
}

// ---- form streams

namespace {

using TCheckBoxEhBase = TCustomDBCheckBoxEh;

// The state goes with the form only for a box without a field; Checked says the same in
// fewer words and is stored with it.
const bool dbCheckBoxEhPublished = PublishProperties(TDBCheckBoxEh::StaticClass(), {
    PublishedPropertyOf<TDBCheckBoxEh>(u"Alignment", &TCheckBoxEhBase::Alignment, &TCheckBoxEhBase::SetAlignment)
        .Default(taRightJustify),
    PublishedPropertyOf<TDBCheckBoxEh>(u"AllowGrayed", &TCheckBoxEhBase::AllowGrayed, &TCheckBoxEhBase::SetAllowGrayed)
        .Default(false),
    PublishedPropertyOf<TDBCheckBoxEh>(u"AlwaysShowBorder", &TCheckBoxEhBase::AlwaysShowBorder,
                                       &TCheckBoxEhBase::SetAlwaysShowBorder)
        .Default(false),
    PublishedPropertyOf<TDBCheckBoxEh>(u"Caption", &TControl::Caption, &TControl::SetCaption),
    StoredWhen<TCheckBoxEhBase>(
        PublishedPropertyOf<TDBCheckBoxEh>(u"Checked", &TCheckBoxEhBase::GetCheckedState,
                                           &TCheckBoxEhBase::SetCheckedState),
        [](TCheckBoxEhBase* Box) { return Box->IsStateStored() && Box->State() == cbChecked; }),
    PublishedPropertyOf<TDBCheckBoxEh>(u"DataField", &TCheckBoxEhBase::DataField, &TCheckBoxEhBase::SetDataField),
    PublishedPropertyOf<TDBCheckBoxEh>(u"DataSource", &TCheckBoxEhBase::DataSource, &TCheckBoxEhBase::SetDataSource),
    PublishedPropertyOf<TDBCheckBoxEh>(u"Flat", &TCheckBoxEhBase::Flat, &TCheckBoxEhBase::SetFlat).Default(false),
    PublishedPropertyOf<TDBCheckBoxEh>(u"ReadOnly", &TCheckBoxEhBase::ReadOnly, &TCheckBoxEhBase::SetReadOnly)
        .Default(false),
    StoredWhen<TCheckBoxEhBase>(
        PublishedPropertyOf<TDBCheckBoxEh>(u"State", &TCheckBoxEhBase::State, &TCheckBoxEhBase::SetState),
        [](TCheckBoxEhBase* Box) { return Box->IsStateStored(); }),
    // Written by DefineProperties, which keeps an empty list; read back through these.
    PublishedPropertyOf<TDBCheckBoxEh>(u"ValueChecked", &TCheckBoxEhBase::ValueChecked,
                                       &TCheckBoxEhBase::SetValueChecked)
        .Stored(false),
    PublishedPropertyOf<TDBCheckBoxEh>(u"ValueUnchecked", &TCheckBoxEhBase::ValueUnchecked,
                                       &TCheckBoxEhBase::SetValueUnchecked)
        .Stored(false),
    PublishedPropertyOf<TDBCheckBoxEh>(u"OnUpdateData", &TCheckBoxEhBase::OnUpdateData,
                                       &TCheckBoxEhBase::SetOnUpdateData),
});

// The control properties a check box shows: it is a tab stop. It takes no typed text, so it
// keeps no input method.
const bool dbCheckBoxEhInherited = PublishInherited(
    TDBCheckBoxEh::StaticClass(),
    {u"Anchors", u"BiDiMode", u"Color", u"Constraints", u"DragCursor", u"DragKind", u"DragMode", u"Enabled", u"Font",
     u"ParentBiDiMode", u"ParentColor", u"ParentFont", u"ParentShowHint", u"PopupMenu", u"ShowHint", u"TabOrder",
     TInheritedProperty(u"TabStop").Default(true), u"Visible", u"OnDragDrop", u"OnDragOver", u"OnEndDock",
     u"OnEndDrag", u"OnStartDock", u"OnStartDrag"});

// The comma expression makes the registration part of a constant's initializer, so it runs with
// the program's static initialization and needs no call. Form streams find the class by its
// registered name.
const bool dbCheckBoxEhRegistered = (RegisterClass(TDBCheckBoxEh::StaticClass()), true);

}  // namespace
