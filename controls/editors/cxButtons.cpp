// The button control: its owner-drawn window, visual state, mouse and keyboard handling,
// speed-button groups and drop-down menu.

#include "controls/editors/cxButtons.h"

#include "controls/core/dxThemeManager.h"
#include "controls/lookandfeel/cxControls.h"
#include "platform/ui/Forms.h"
#include "platform/win/Text.h"

#include <algorithm>

namespace {

// The split kind, cxbkDropDownButton, is left out on purpose: its menu belongs to the strip at its
// right edge alone, while these two kinds open the menu from the whole face and are drawn pressed
// while it shows.
bool IsDropDownKind(TcxButtonKind AKind) { return AKind == cxbkDropDown || AKind == cxbkOfficeDropDown; }

// The caption as shown: "&&" gives "&", a marked letter loses its mark, a lone trailing mark
// gives "_".
String StripAccelChars(const String& AText) {
    // Marks are taken in one pass from the left, and a doubled mark is consumed as a pair: "Save
    // && E&xit" gives "Save & Exit", and "A&" gives "A_". GetOptimalSize measures this form, so
    // the marks add no width.
    String result;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] != u'&') {
            result += AText[i];
            continue;
        }
        if (i + 1 == AText.size()) {
            result += u'_';
        } else if (AText[i + 1] == u'&') {
            result += u'&';
            ++i;
        }
    }
    return result;
}

}  // namespace

// Builds the option objects first, then the view info and the canvases. The button owns all of
// them through unique pointers, and the change handlers capture the bare this, so none of these
// objects may outlive the button.
TcxCustomButton::TcxCustomButton(TComponent* AOwner) : TCustomButton(AOwner) {
    FColors = std::make_unique<TcxButtonColors>(this);
    FGlyph = std::make_unique<TcxButtonGlyph>(this);
    FGlyph->SetOnChange([this](TObject*) { Invalidate(); });
    FOptionsImage = std::make_unique<TcxButtonImageOptions>(this);
    FSpeedButtonOptions = std::make_unique<TcxSpeedButtonOptions>(this);
    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    // With system paint on, a look-and-feel change needs a new window; otherwise a repaint is
    // enough.
    FLookAndFeel->SetOnChanged([this](TcxLookAndFeel*, TcxLookAndFeelValues) {
        if (FUseSystemPaint) RecreateWnd();
        else Invalidate();
    });
    FViewInfo = CreateViewInfo();
    FControlCanvas = std::make_unique<TControlCanvas>();
    FControlCanvas->SetControl(this);
    FCanvas = std::make_unique<TcxCanvas>(FControlCanvas.get());
    SetDoubleBuffered(true);
    controlStyle_.Include(csOpaque);
    controlStyle_.Include(csReflector);
}

// The flag goes up before the inherited teardown starts, because that can still send messages
// here: CNDrawItem and the capture handling test it and leave a half-destroyed button alone.
void TcxCustomButton::BeforeDestruction() {
    FDestroying = true;
    TCustomButton::BeforeDestruction();
}

// Teardown runs from the outside in: the fader and the mouse tracking let go of the button first,
// then the window goes, then the owned objects. FCanvas draws through FControlCanvas, so it has to
// be released before it.
TcxCustomButton::~TcxCustomButton() {
    FDestroying = true;
    if (TdxFader* fader = GetFader()) fader->Remove(this, true);
    EndMouseTracking(this);
    // The window goes while the view info still exists: its last messages may paint.
    DestroyHandle();
    FCanvas.reset();
    FControlCanvas.reset();
    FViewInfo.reset();
    FLookAndFeel.reset();
    FSpeedButtonOptions.reset();
    FOptionsImage.reset();
    FGlyph.reset();
    FColors.reset();
}

std::unique_ptr<TcxButtonViewInfo> TcxCustomButton::CreateViewInfo() {
    return std::make_unique<TcxButtonViewInfo>(this);
}

TClass TcxCustomButton::GetGlyphClass() { return TcxButtonGlyph::StaticClass(); }

// ---- Properties

void TcxCustomButton::SetKind(TcxButtonKind Value) {
    // The equality test matters here more than in the plain setters, since going on destroys the
    // window and creates it again.
    if (FKind == Value) return;
    FKind = Value;
    RecreateWnd();
    Invalidate();
}

void TcxCustomButton::SetDescription(const String& Value) {
    if (FDescription == Value) return;
    FDescription = Value;
    Invalidate();
}

void TcxCustomButton::SetDropDownMenu(TComponent* Value) {
    // A component that cannot act as a menu counts as nil, so assigning one clears the present
    // menu instead of keeping it.
    if (Value && !SupportsPopupMenu(Value)) Value = nullptr;
    if (FDropDownMenu == Value) return;
    // The old menu's notification is dropped before the field changes and the new one's is
    // requested after. Notification relies on that request to clear the field when the menu is
    // freed first; without it the button would keep a dangling pointer.
    if (FDropDownMenu) RemoveFreeNotification(FDropDownMenu);
    FDropDownMenu = Value;
    if (FDropDownMenu) FreeNotification(FDropDownMenu);
}

void TcxCustomButton::SetPopupMenu(TComponent* Value) {
    // The same rule as for the drop-down menu: an unsupported component clears the property, and
    // the free notification follows the field.
    if (Value && !SupportsPopupMenu(Value)) Value = nullptr;
    if (FPopupMenu == Value) return;
    if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
    FPopupMenu = Value;
    if (FPopupMenu) FreeNotification(FPopupMenu);
}

void TcxCustomButton::SetPaintStyle(TcxButtonPaintStyle Value) {
    if (FPaintStyle == Value) return;
    FPaintStyle = Value;
    Invalidate();
}

void TcxCustomButton::SetUseSystemPaint(bool Value) {
    if (FUseSystemPaint == Value) return;
    FUseSystemPaint = Value;
    RecreateWnd();
}

void TcxCustomButton::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    Invalidate();
}

void TcxCustomButton::SetShowFocusRect(bool Value) {
    if (FShowFocusRect == Value) return;
    FShowFocusRect = Value;
    Invalidate();
}

void TcxCustomButton::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomButton::Notification(AComponent, Operation);
    // Only removals matter here. The menu fields are cleared directly and not through their
    // setters, because the component is already going away and needs no notification withdrawn.
    if (Operation != opRemove) return;
    if (FOptionsImage && AComponent == FOptionsImage->Images()) FOptionsImage->SetImages(nullptr);
    if (FGlyph && AComponent == FGlyph->Images()) FGlyph->SetImages(nullptr);
    if (AComponent == FDropDownMenu) FDropDownMenu = nullptr;
    if (AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// ---- State

TcxCustomLookAndFeelPainter* TcxCustomButton::GetPainter() {
    // Office 11 without a skin is not drawn by its own painter: the native painter takes over
    // where visual styles are available, the standard one elsewhere. If the manager is missing or
    // has no such painter, the original one stays, so the result is the look-and-feel's painter at
    // worst.
    TcxCustomLookAndFeelPainter* painter = FLookAndFeel->Painter();
    if (painter->LookAndFeelStyle() == lfsOffice11 && !FLookAndFeel->SkinPainter() && cxLookAndFeelPaintersManager) {
        TcxLookAndFeelStyle style = AreVisualStylesAvailable() ? lfsNative : lfsStandard;
        if (TcxCustomLookAndFeelPainter* other = cxLookAndFeelPaintersManager->GetPainter(style)) painter = other;
    }
    return painter;
}

bool TcxCustomButton::IsHotTrackAllowed() {
    // A command link tracks the mouse under every painter as long as it is enabled; other kinds
    // depend on what the painter supports.
    return GetPainter()->IsButtonHotTrack() || (FKind == cxbkCommandLink && Enabled());
}

// The order of the tests is the precedence: disabled beats pressed, pressed beats hot, and hot
// beats default. A focused button under the mouse is therefore hot, not default. The two paint
// flags come from the last CNDrawItem, so a new press shows in the result only after the next
// draw.
TcxButtonState TcxCustomButton::CalculateButtonState() {
    if (!Enabled()) return cxbsDisabled;
    if (FIsPaintPressed) return cxbsPressed;
    if (FInternalState.Contains(bisHot) && IsHotTrackAllowed()) return cxbsHot;
    if (FIsPaintDefault) return cxbsDefault;
    return cxbsNormal;
}

bool TcxCustomButton::IsSpeedButtonPaint() {
    return !CanBeFocused() && (FSpeedButtonOptions->Transparent() || FSpeedButtonOptions->Flat());
}

// Gives the part that opens the menu, in client coordinates: empty for a standard button, the
// strip of cxDropDownButtonWidth at the right edge for a split button, and the whole client area
// for the rest. That includes the command link, which PressLogic has to exclude by itself.
TRect TcxCustomButton::GetMenuButtonBounds() {
    TRect r = ClientRect();
    if (FKind == cxbkStandard) return TRect{0, 0, 0, 0};
    if (FKind == cxbkDropDownButton) r.Left = r.Right - cxDropDownButtonWidth;
    return r;
}

// Every change of the internal state passes through here, so that fading and repainting stay in
// step with it. Of the internal flags only bisHot can alter the calculated state directly; the
// press and menu flags take effect through FIsPaintPressed when CNDrawItem runs.
void TcxCustomButton::SetInternalState(TcxButtonInternalState Value) {
    if (FInternalState == Value) return;
    TcxButtonState before = CalculateButtonState();
    FInternalState = Value;
    TcxButtonState after = CalculateButtonState();
    // Only the moves between rest (default or normal) and hot are faded: normal to hot fades in,
    // hot to default fades out. Any other change, such as hot to disabled, drops a running fade so
    // that it cannot paint over the new state.
    if (TdxFader* fader = GetFader(); fader && before != after) {
        bool rest = before == cxbsDefault || before == cxbsNormal;
        bool restAfter = after == cxbsDefault || after == cxbsNormal;
        if (rest && after == cxbsHot) fader->FadeIn(this);
        else if (before == cxbsHot && restAfter) fader->FadeOut(this);
        else fader->Remove(this, false);
    }
    Invalidate();
}

void TcxCustomButton::Include(TcxButtonInternalStateItem AItem) {
    // Works on a copy, so that SetInternalState still sees the old value and can compare the two.
    TcxButtonInternalState state = FInternalState;
    state.Include(AItem);
    SetInternalState(state);
}

void TcxCustomButton::Exclude(TcxButtonInternalStateItem AItem) {
    TcxButtonInternalState state = FInternalState;
    state.Exclude(AItem);
    SetInternalState(state);
}

// Fading needs a native or skinned painter and hot tracking; a command link also needs Windows
// Vista or later. A custom-draw handler rules it out, because the fading images come from the view
// info's own background and would not match what the handler paints.
bool TcxCustomButton::CanFadeButton() {
    TcxLookAndFeelStyle style = GetPainter()->LookAndFeelStyle();
    return (style == lfsNative || style == lfsSkin) && (IsWinVistaOrLater || FKind != cxbkCommandLink) &&
           IsHotTrackAllowed() && !FOnCustomDraw;
}

// Renders the resting and the hot background into two new bitmaps by setting the view info's state
// for each in turn. Nothing here frees the bitmaps; they go out to the caller as plain pointers.
void TcxCustomButton::GetButtonFadingImages(TcxBitmap32*& AFadeOutImage, TcxBitmap32*& AFadeInImage) {
    TRect bounds = FViewInfo->Bounds();
    TcxButtonState saved = FViewInfo->FState;
    auto render = [&](TcxButtonState AState) {
        auto* image = new TcxBitmap32(bounds.Width(), bounds.Height(), true);
        TcxCanvas canvas(image->Canvas());
        FViewInfo->FState = AState;
        FViewInfo->DrawBackground(&canvas);
        return image;
    };
    // The fade starts from the look the button has at rest, which is the default look while it
    // holds the focus.
    AFadeOutImage = render(CanBeFocused() && Focused() ? cxbsDefault : cxbsNormal);
    AFadeInImage = render(cxbsHot);
    // The view info is shared with normal painting, so its real state has to come back, or the
    // button would go on being drawn as hot.
    FViewInfo->FState = saved;
}

void TcxCustomButton::DoGetDrawParams(TcxButtonState AState, TColor& AColor, TFont* AFont) {
    if (FOnGetDrawParams) FOnGetDrawParams(this, AState, AColor, AFont);
}

// Measures on a memory DC, so it works before the window exists. The width is the text plus three
// times the width of "R", and the height is 14/8 of the font height: a text of 40, an "R" of 9 and
// a font height of 16 give 67 by 28.
TSize TcxCustomButton::GetOptimalSize() {
    String text = StripAccelChars(Caption());
    // An empty caption is measured as one blank.
    if (text.empty()) text = u" ";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TSize extent{0, 0}, r{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    GetTextExtentPoint32(dc, u"R", 1, &r);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The button's font has to be out of the DC before the DC is deleted; the font object still
    // belongs to the button.
    SelectObject(dc, old);
    DeleteDC(dc);
    return {extent.cx + 3 * r.cx, MulDiv(tm.tmHeight, 14, 8)};
}

void TcxCustomButton::CheckAutoSize() {
    // Called after each font and caption change; without auto-size the bounds are left as they
    // were set.
    if (!FAutoSize) return;
    TSize size = GetOptimalSize();
    SetBounds(Left(), Top(), size.cx, size.cy);
}

// ---- Window

void TcxCustomButton::CreateParams(TCreateParams& Params) {
    TCustomButton::CreateParams(Params);
    // The system's command-link and split styles give way to owner drawing.
    Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TcxCustomButton::CreateWnd() {
    TCustomButton::CreateWnd();
    FGlyph->BuildImage(Enabled() ? cxbsNormal : cxbsDisabled);
}

void TcxCustomButton::DestroyWnd() {
    // Sent and not posted, and before the inherited call: CloseUpDropDownMenu looks into the
    // message queue of this window and needs the handle while it is still valid. Otherwise
    // bisMenuVisible would survive into the next window.
    if (FInternalState.Contains(bisMenuVisible)) Perform(DXM_CLOSEUPPOPUPMENU);
    TCustomButton::DestroyWnd();
}

void TcxCustomButton::SetButtonStyle(bool ADefault) {
    // The window stays owner-drawn; the flag only tells whether to look like the default.
    if (FIsFocused == ADefault) return;
    // Feeds FIsPaintDefault in the next CNDrawItem.
    FIsFocused = ADefault;
    Invalidate();
}

bool TcxCustomButton::CanFocus() {
    // At design time even a speed button that refuses the focus may take it.
    return TCustomButton::CanFocus() && (CanBeFocused() || ComponentState().Contains(csDesigning));
}

// Cases that return have dealt with the message completely; those that break go on to the
// inherited dispatch at the end. Several cases call the inherited dispatch themselves first,
// because their own work depends on what it has already done.
void TcxCustomButton::Dispatch(TMessage& Message) {
    bool designing = ComponentState().Contains(csDesigning);
    switch (Message.Msg) {
    case CN_DRAWITEM: CNDrawItem(Message); return;
    case CN_MEASUREITEM: {
        if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam)) {
            item->itemWidth = static_cast<UINT>(Width());
            item->itemHeight = static_cast<UINT>(Height());
        }
        return;
    }
    // No brush is supplied, as CNDrawItem paints the whole face itself.
    case CN_CTLCOLORBTN: return;
    // Reports the background as erased. PaintButton covers the full client area in one copy, and
    // erasing first would only bring flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    // Goes straight to the system's button procedure, which answers for an owner-drawn button with
    // a draw-item request; that comes back as CN_DRAWITEM above.
    case WM_PAINT: DefaultHandler(Message); return;
    case BCM_SETNOTE: Invalidate(); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!CanBeFocused() && !designing) {
            // Handled here, so the window never takes the focus.
            TPoint p = MessagePoint(Message);
            TShiftState shift = KeysToShiftState(Message.WParam);
            // DblClick takes the capture and runs the press logic itself, so a fast second click
            // works the button just like the first.
            if (Message.Msg == WM_LBUTTONDOWN) MouseDown(mbLeft, shift, p.X, p.Y);
            else DblClick();
            return;
        }
        // A second press in quick succession is a press like the first.
        Message.Msg = WM_LBUTTONDOWN;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A key that is a shortcut of the context menu is used up here and does not reach KeyDown.
        if (IsPopupMenuShortCut(FPopupMenu, Message)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_CAPTURECHANGED: {
        // After the inherited handling, a button that lost the capture with the cursor outside it
        // forgets hot and both press flags, since no release or leave may follow. The flags go in
        // one assignment, which makes for one fade decision. With the cursor still inside, the
        // state is kept.
        TCustomButton::Dispatch(Message);
        if (!designing && !FDestroying) {
            TPoint p = ScreenToClient(SafeGetCursorPos());
            TRect r = ClientRect();
            if (!PtInRect(&r, p)) {
                TcxButtonInternalState state = FInternalState;
                state.Exclude(bisHot);
                state.Exclude(bisPressed);
                state.Exclude(bisMenuButtonPressed);
                SetInternalState(state);
            }
        }
        return;
    }
    case WM_WINDOWPOSCHANGED:
        TCustomButton::Dispatch(Message);
        // A transparent speed button shows what lies behind it, and that changes when it moves.
        if (FSpeedButtonOptions->Transparent() && !CanBeFocused()) Invalidate();
        return;
    case CM_MOUSEENTER:
        TCustomButton::Dispatch(Message);
        if (!designing) DoMouseEnter();
        return;
    case CM_MOUSELEAVE:
        TCustomButton::Dispatch(Message);
        // Unlike the enter case this also runs at design time; it only ends tracking and clears
        // bisHot, so it is harmless when the mouse never entered.
        DoMouseLeave();
        return;
    case CM_BUTTONPRESSED: CMButtonPressed(Message); return;
    case WM_CONTEXTMENU: WMContextMenu(Message); return;
    case DXM_DROPDOWNPOPUPMENU: DoDropDownMenu(); return;
    case DXM_CLOSEUPPOPUPMENU: CloseUpDropDownMenu(); return;
    default: break;
    }
    TCustomButton::Dispatch(Message);
}

// Turns the system's item state into the two paint flags, lets the fader react to the change, then
// calculates the view info and paints. The flags have to be set first, because
// CalculateButtonState reads them.
void TcxCustomButton::CNDrawItem(TMessage& Message) {
    if (FDestroying || ComponentState().Contains(csDestroying)) return;
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (!item) return;
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    bool focus = (item->itemState & ODS_FOCUS) != 0;
    bool designing = ComponentState().Contains(csDesigning);
    // Pressed has three sources: the system's selection, unless the press is on the menu part; an
    // open menu on a kind whose whole face opens it; and, for speed or grouped buttons, being down
    // or held with the mouse over it. So a press on the arrow of a split button leaves the main
    // part looking unpressed.
    FIsPaintPressed = (selected && !FInternalState.Contains(bisMenuButtonPressed)) ||
                      (FInternalState.Contains(bisMenuVisible) && IsDropDownKind(FKind)) ||
                      ((!CanBeFocused() || GroupIndex() != 0) &&
                       (Down() || (FInternalState.Contains(bisHot) && FInternalState.Contains(bisPressed))));
    // The focus, a default button at design time, or the flag from SetButtonStyle gives the
    // default look, but never to a button that cannot be focused.
    FIsPaintDefault = (focus || (Default() && designing) || FIsFocused) && CanBeFocused();
    // The state held by the view info is compared with the new one here because a press or focus
    // change alters only the paint flags, which SetInternalState does not see. The fade rules are
    // the same as there.
    TcxButtonState before = FViewInfo->State();
    TcxButtonState after = CalculateButtonState();
    if (before != after)
        if (TdxFader* fader = GetFader()) {
            if ((before == cxbsDefault || before == cxbsNormal) && after == cxbsHot) fader->FadeIn(this);
            else if (before == cxbsHot && (after == cxbsDefault || after == cxbsNormal)) fader->FadeOut(this);
            else fader->Remove(this, false);
        }
    TRect client = ClientRect();
    FViewInfo->Calculate(client);
    PaintButton(item->hDC, client);
    Message.Result = 1;
}

void TcxCustomButton::PaintButton(HDC DC, const TRect& R) {
    // A button without an area has nothing to show, and no bitmap is created for it.
    if (R.Width() <= 0 || R.Height() <= 0) return;
    // Drawn off screen and copied in one block, so the button never flickers.
    TcxBitmap32 buffer(R.Width(), R.Height());
    // FCanvas wraps this control canvas, so binding it to the bitmap sends both the custom-draw
    // handler and the view info into the buffer.
    FControlCanvas->SetHandle(buffer.Canvas()->Handle());
    // Unbinds the canvas even when a handler throws. It is declared after the buffer and so is
    // destroyed before it, which means the canvas never keeps the handle of a deleted bitmap.
    struct Unbind {
        TControlCanvas* canvas;
        ~Unbind() { canvas->SetHandle(nullptr); }
    } unbind{FControlCanvas.get()};
    bool handled = false;
    // A handler that leaves the flag false gets the standard drawing on top of its own.
    if (FOnCustomDraw) FOnCustomDraw(this, FCanvas.get(), FViewInfo.get(), handled);
    if (!handled) FViewInfo->Draw(FCanvas.get());
    BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), buffer.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ---- Clicks

bool TcxCustomButton::IsRealPress() const {
    // False only when the menu part alone is pressed. With no press flag at all the answer is
    // true, so that a click from the keyboard or from code counts as a press of the button.
    return FInternalState.Contains(bisPressed) ||
           (!FInternalState.Contains(bisPressed) && !FInternalState.Contains(bisMenuButtonPressed));
}

void TcxCustomButton::Click() {
    // Toggles a focusable button here; a speed button has already been toggled in MouseUp, and
    // doing it again would undo that. A click by accelerator does not toggle.
    if (CanBeFocused() && IsRealPress() && !FInternalState.Contains(bisAccelExecute)) SetDown(!Down());
    // For these kinds a click means opening the menu, and the inherited click is not run.
    if (IsDropDownKind(FKind)) {
        ShowDropDownMenu();
        return;
    }
    TCustomButton::Click();
}

void TcxCustomButton::CNCommand(TMessage& Message) {
    // A press on the arrow part of a split button is no click of the button.
    if (FKind == cxbkDropDownButton && HIWORD(Message.WParam) == BN_CLICKED && !IsRealPress()) return;
    TCustomButton::CNCommand(Message);
}

void TcxCustomButton::CMDialogChar(TMessage& Message) {
    // Asks the inherited CanFocus and not the override, which refuses a speed button: an
    // accelerator is to work on a button that never takes the focus, though not on one whose
    // window cannot take input.
    if (IsAccel(static_cast<Word>(Message.WParam), Caption()) && TCustomButton::CanFocus()) {
        Include(bisAccelExecute);
        // Clears the flag on every way out of the block, an exception from the click handler
        // included. A flag left behind would stop later clicks from toggling the button.
        struct Clear {
            TcxCustomButton* b;
            ~Clear() { b->Exclude(bisAccelExecute); }
        } clear{this};
        Click();
        Message.Result = 1;
        return;
    }
    // Calls TWinControl directly and so passes over TCustomButton's own handling of the character.
    TWinControl::CMDialogChar(Message);
}

void TcxCustomButton::CMEnabledChanged(TMessage& Message) {
    TCustomButton::CMEnabledChanged(Message);
    // DoMouseEnter ignores a disabled button, so a hot flag kept from before would have no
    // matching mouse entry.
    if (!Enabled()) Exclude(bisHot);
    Invalidate();
}

void TcxCustomButton::CMFontChanged(TMessage& Message) {
    TCustomButton::CMFontChanged(Message);
    CheckAutoSize();
    Invalidate();
}

void TcxCustomButton::CMTextChanged(TMessage& Message) {
    TCustomButton::CMTextChanged(Message);
    CheckAutoSize();
    Invalidate();
}

// ---- Mouse

void TcxCustomButton::DoMouseEnter() {
    // MouseMove calls this on every move inside the button; the test for bisHot lets tracking
    // begin once per entry.
    if (FInternalState.Contains(bisHot) || !Enabled()) return;
    if (HandleAllocated()) BeginMouseTracking(this, ClientRect(), this);
    Include(bisHot);
}

void TcxCustomButton::DoMouseLeave() {
    // Ends the tracking in every case, and touches the state only if the button was hot.
    EndMouseTracking(this);
    if (FInternalState.Contains(bisHot)) Exclude(bisHot);
}

void TcxCustomButton::PressLogic(Integer X, Integer Y) {
    TRect menu = GetMenuButtonBounds();
    TPoint p{X, Y};
    // For the two whole-face kinds every press inside the client area counts as a menu press;
    // their menu opens later, from Click. Only the split button opens it at once, on the press
    // itself.
    bool onMenu = FKind != cxbkStandard && FKind != cxbkCommandLink && PtInRect(&menu, p);
    Include(onMenu ? bisMenuButtonPressed : bisPressed);
    if (FKind == cxbkDropDownButton && onMenu) ShowDropDownMenu();
    Invalidate();
}

void TcxCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // A speed button takes the capture itself, so that it hears of the release even outside its
    // bounds. For a focusable button this is left to the system's button.
    if (Button == mbLeft && !CanBeFocused()) SetMouseCapture(true);
    TCustomButton::MouseDown(Button, Shift, X, Y);
    // A drag that OnMouseDown began owns the press: the release goes to it, never to the
    // button, so the button must not take the press as its own.
    if (Button == mbLeft && !Dragging()) PressLogic(X, Y);
}

void TcxCustomButton::DblClick() {
    if (!CanBeFocused()) SetMouseCapture(true);
    if (GroupIndex() != 0) TCustomButton::DblClick();
    // The event carries no position, so it is read from the cursor.
    TPoint p = ScreenToClient(SafeGetCursorPos());
    PressLogic(p.X, p.Y);
}

void TcxCustomButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
    TCustomButton::MouseMove(Shift, X, Y);
    if (ComponentState().Contains(csDesigning)) return;
    TRect r = ClientRect();
    TPoint p{X, Y};
    // While the capture is held, moves outside the button arrive too. Losing bisHot there is what
    // keeps MouseUp from clicking a speed button released outside its bounds.
    if (PtInRect(&r, p)) DoMouseEnter();
    else if (FInternalState.Contains(bisHot)) DoMouseLeave();
}

void TcxCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    // Decided before anything else, because the press flags it reads are cleared below. Only a
    // speed button that is pressed and still under the mouse qualifies; a press on the arrow of a
    // split button does not.
    bool toggle = !CanBeFocused() && Button == mbLeft && FInternalState.Contains(bisHot) &&
                  (FInternalState.Contains(bisPressed) ||
                   (FInternalState.Contains(bisMenuButtonPressed) && IsDropDownKind(FKind)));
    if (toggle) SetDown(!Down());
    TCustomButton::MouseUp(Button, Shift, X, Y);
    TcxButtonInternalState state = FInternalState;
    state.Exclude(bisPressed);
    state.Exclude(bisMenuButtonPressed);
    SetInternalState(state);
    if (!CanBeFocused()) SetMouseCapture(false);
    // The click comes after the press flags are cleared and the capture is released, so its
    // handler may open a window or a menu without a stale press.
    if (toggle) Click();
    Invalidate();
    // The release ends the press that closed the menu, so the next press may open it again.
    if (!FInternalState.Contains(bisMenuVisible)) FIsDropDownMenuClosing = false;
}

// ---- Keyboard

void TcxCustomButton::KeyDown(Word& Key, TShiftState Shift) {
    // Shift or Alt with an up or down arrow opens the menu of a split button. The key is used up
    // even when the menu is already open.
    if (FKind == cxbkDropDownButton && (Key == VK_UP || Key == VK_DOWN) &&
        (Shift.Contains(ssShift) || Shift.Contains(ssAlt))) {
        if (!FInternalState.Contains(bisMenuVisible)) ShowDropDownMenu();
        Key = 0;
        return;
    }
    TCustomButton::KeyDown(Key, Shift);
}

// ---- Drop-down and context menus

void TcxCustomButton::ShowDropDownMenu() {
    // Nothing is requested while the menu shows, nor during the press that has just closed it. The
    // request is posted, so the mouse or key handling in progress finishes before the menu opens.
    if (FInternalState.Contains(bisMenuVisible) || FIsDropDownMenuClosing || !HandleAllocated()) return;
    PostMessage(Handle(), DXM_DROPDOWNPOPUPMENU, 0, 0);
}

bool TcxCustomButton::DoOnDropDownMenuPopup(TPopupMenu*& AMenu) {
    bool handled = false;
    if (FOnDropDownMenuPopup) FOnDropDownMenuPopup(this, AMenu, handled);
    return handled;
}

bool TcxCustomButton::DoOnDropDownMenuPopupEx(TComponent*& AMenu) {
    bool handled = false;
    if (FOnDropDownMenuPopupEx) FOnDropDownMenuPopupEx(this, AMenu, handled);
    return handled;
}

bool TcxCustomButton::DoDropDownMenuPopup(TComponent*& AMenu) {
    // The general event is asked first. The event typed for TPopupMenu follows only if that one
    // did not handle the request and the menu is nil or a TPopupMenu, since it could not receive
    // another kind. Either handler may replace the menu through the reference.
    bool handled = DoOnDropDownMenuPopupEx(AMenu);
    if (!handled && (!AMenu || dynamic_cast<TPopupMenu*>(AMenu))) {
        auto* menu = dynamic_cast<TPopupMenu*>(AMenu);
        handled = DoOnDropDownMenuPopup(menu);
        AMenu = menu;
    }
    return handled;
}

void TcxCustomButton::DoDropDownMenu() {
    if (FKind == cxbkStandard) return;
    TComponent* menu = FDropDownMenu;
    // A handler that reports the request as handled has shown its own menu, so the button shows
    // none. The local variable keeps a replacement to this one opening; FDropDownMenu is
    // unchanged.
    if (DoDropDownMenuPopup(menu) || !menu) return;
    // The menu press turns into a visible menu in one step, and Repaint shows that before the menu
    // appears.
    TcxButtonInternalState state = FInternalState;
    state.Exclude(bisMenuButtonPressed);
    state.Include(bisMenuVisible);
    SetInternalState(state);
    FIsDropDownMenuClosing = false;
    Repaint();
    TRect r = ClientRect();
    TPoint topLeft = ClientToScreen(TPoint{r.Left, r.Top});
    TPoint bottomRight = ClientToScreen(TPoint{r.Right, r.Bottom});
    ::ShowDropDownMenu(this, menu, TRect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y}, FPopupAlignment);
    // Posted messages are taken from the queue before mouse input, so the close-up runs while the
    // click that dismissed the menu is still waiting and can be inspected.
    if (HandleAllocated()) PostMessage(Handle(), DXM_CLOSEUPPOPUPMENU, 0, 0);
}

void TcxCustomButton::CloseUpDropDownMenu() {
    // The press flag is already set if the press has been dispatched; otherwise the queue is
    // searched for one still waiting.
    bool closing = FInternalState.Contains(bisMenuButtonPressed);
    if (!closing && HandleAllocated()) {
        // A press on the menu part that closed the menu must not open it again.
        MSG msg;
        TRect menu = GetMenuButtonBounds();
        // The messages are only looked at and stay in the queue. The press is then handled as
        // usual, but ShowDropDownMenu refuses it because of FIsDropDownMenuClosing, so a second
        // press on the arrow closes the menu and leaves it closed.
        for (UINT kind : {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_LBUTTONDBLCLK)})
            if (PeekMessage(&msg, Handle(), kind, kind, PM_NOREMOVE)) {
                TPoint p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
                if (PtInRect(&menu, p)) closing = true;
            }
    }
    FIsDropDownMenuClosing = closing;
    Exclude(bisMenuVisible);
}

bool TcxCustomButton::ShowPopupMenu(TComponent* AMenu, Integer X, Integer Y) {
    return ShowPopupMenuAt(this, AMenu, X, Y);
}

void TcxCustomButton::WMContextMenu(TMessage& Message) {
    // A nonzero result means that the request has already been answered.
    if (Message.Result != 0) return;
    // The keyboard sends -1 for both coordinates. The second test catches the value when it was
    // not sign-extended to the full width of LParam, as in 0xFFFFFFFF. The handler is then given
    // (-1, -1), while the menu opens at the button's top left corner.
    bool keyboard = Message.LParam == -1 || (GET_X_LPARAM(Message.LParam) == -1 && GET_Y_LPARAM(Message.LParam) == -1);
    TPoint pos = keyboard ? TPoint{0, 0} : ScreenToClient(MessagePoint(Message));
    bool handled = false;
    if (OnContextPopup()) OnContextPopup()(this, keyboard ? TPoint{-1, -1} : pos, handled);
    if (!handled && FPopupMenu && !ComponentState().Contains(csDesigning)) {
        TPoint screen = ClientToScreen(pos);
        handled = ShowPopupMenu(FPopupMenu, screen.X, screen.Y);
    }
    if (handled) Message.Result = 1;
    else TCustomButton::WMContextMenu(Message);
}

// ---- Speed-button groups and actions

void TcxCustomButton::CMButtonPressed(TMessage& Message) {
    // WParam carries the group and LParam the button that changed. A message from the button
    // itself, from another group, or for a button in group 0 is ignored.
    auto* sender = dynamic_cast<TcxCustomButton*>(reinterpret_cast<TObject*>(Message.LParam));
    if (!sender || sender == this || GroupIndex() == 0 || static_cast<Integer>(Message.WParam) != GroupIndex() ||
        !FSpeedButtonOptions->Active())
        return;
    TcxSpeedButtonOptions* options = FSpeedButtonOptions.get();
    // The setters run inside an update that the guard ends with CancelUpdate, even if one of them
    // throws; the button then repaints once at the end.
    options->BeginUpdate();
    {
        struct Cancel {
            TcxSpeedButtonOptions* o;
            ~Cancel() { o->CancelUpdate(); }
        } cancel{options};
        // The members of a group share these settings, so they are taken from the sender. If both
        // are down, this one gives way: with two buttons in group 2, pressing the second releases
        // the first and unchecks its action.
        options->SetCanBeFocused(sender->CanBeFocused());
        options->SetAllowAllUp(sender->AllowAllUp());
        options->SetFlat(sender->SpeedButtonOptions()->Flat());
        options->SetTransparent(sender->SpeedButtonOptions()->Transparent());
        if (sender->Down() && Down()) {
            options->SetDown(false);
            if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(false);
        }
    }
    Invalidate();
}

TClass TcxCustomButton::GetActionLinkClass() { return TcxButtonActionLink::StaticClass(); }

void TcxCustomButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    TCustomButton::ActionChange(Sender, CheckDefaults);
    auto* action = dynamic_cast<TCustomAction*>(Sender);
    if (!action) return;
    // With CheckDefaults set, an image index already chosen on the button is kept; -1 counts as
    // not chosen.
    if (!CheckDefaults || FOptionsImage->ImageIndex() == -1) FOptionsImage->SetImageIndex(action->ImageIndex());
    UpdateAction();
}

void TcxCustomButton::UpdateAction() {
    // The images of the action's list follow a change of the action.
    FOptionsImage->Changed();
}

// ---- Form streams

namespace {

using TColors = TcxButtonColors;

// Gives each colour entry the default clDefault, so that a colour left alone is not written to the
// form.
TPropInfo ButtonColor(const String& AName, TColor (TColors::*AGetter)() const, void (TColors::*ASetter)(TColor)) {
    return PublishedProperty(AName, AGetter, ASetter).Default(clDefault);
}

// The constant exists for its initialiser, which publishes the list when the program starts.
[[maybe_unused]] const bool buttonColorsPublished = PublishProperties(
    TcxButtonColors::StaticClass(),
    {PublishedProperty(u"AssignedColors", &TColors::AssignedColors, &TColors::SetAssignedColors).Default(0),
     ButtonColor(u"Default", &TColors::Default, &TColors::SetDefault),
     ButtonColor(u"DefaultText", &TColors::DefaultText, &TColors::SetDefaultText),
     ButtonColor(u"Normal", &TColors::Normal, &TColors::SetNormal),
     ButtonColor(u"NormalText", &TColors::NormalText, &TColors::SetNormalText),
     ButtonColor(u"Hot", &TColors::Hot, &TColors::SetHot),
     ButtonColor(u"HotText", &TColors::HotText, &TColors::SetHotText),
     ButtonColor(u"Pressed", &TColors::Pressed, &TColors::SetPressed),
     ButtonColor(u"PressedText", &TColors::PressedText, &TColors::SetPressedText),
     ButtonColor(u"Disabled", &TColors::Disabled, &TColors::SetDisabled),
     ButtonColor(u"DisabledText", &TColors::DisabledText, &TColors::SetDisabledText)});

using TImage = TcxButtonImageOptions;

// The image list before the index that points into it.
[[maybe_unused]] const bool imageOptionsPublished = PublishProperties(
    TcxButtonImageOptions::StaticClass(),
    {StoredWhen<TImage>(PublishedProperty(u"Glyph", &TImage::Glyph, &TImage::SetGlyph),
                        [](TImage* O) { return O->Glyph() && !O->Glyph()->Empty(); }),
     PublishedProperty(u"Images", &TImage::Images, &TImage::SetImages),
     PublishedProperty(u"ImageIndex", &TImage::ImageIndex, &TImage::SetImageIndex).Default(-1),
     PublishedProperty(u"Layout", &TImage::Layout, &TImage::SetLayout).Default(blGlyphLeft),
     PublishedProperty(u"Margin", &TImage::Margin, &TImage::SetMargin).Default(-1),
     PublishedProperty(u"NumGlyphs", &TImage::NumGlyphs, &TImage::SetNumGlyphs).Default(1),
     PublishedProperty(u"Spacing", &TImage::Spacing, &TImage::SetSpacing).Default(4)});

using TSpeed = TcxSpeedButtonOptions;

// The group before Down, which a group may release.
[[maybe_unused]] const bool speedButtonOptionsPublished = PublishProperties(
    TcxSpeedButtonOptions::StaticClass(),
    {PublishedProperty(u"AllowAllUp", &TSpeed::AllowAllUp, &TSpeed::SetAllowAllUp).Default(false),
     PublishedProperty(u"CanBeFocused", &TSpeed::CanBeFocused, &TSpeed::SetCanBeFocused).Default(true),
     PublishedProperty(u"GroupIndex", &TSpeed::GroupIndex, &TSpeed::SetGroupIndex).Default(0),
     PublishedProperty(u"Down", &TSpeed::Down, &TSpeed::SetDown).Default(false),
     PublishedProperty(u"Flat", &TSpeed::Flat, &TSpeed::SetFlat).Default(false),
     PublishedProperty(u"Transparent", &TSpeed::Transparent, &TSpeed::SetTransparent).Default(false)});

using TButton_ = TcxCustomButton;

// The shortcuts into the image and speed-button options are stored there, not twice.
TPropInfo Shortcut(TPropInfo AProp) { return AProp.Stored(false); }

// The calls are chained with &&, so the inherited properties are published only if the button's
// own list was accepted, and the two events are withdrawn last.
[[maybe_unused]] const bool buttonPublished =
    PublishProperties(
        TcxButton::StaticClass(),
        {PublishedProperty(u"Kind", &TButton_::Kind, &TButton_::SetKind).Default(cxbkStandard),
         StoredWhen<TButton_>(PublishedProperty(u"Colors", &TButton_::Colors, &TButton_::SetColors),
                              [](TButton_* B) { return B->Colors()->IsStored(); }),
         PublishedProperty(u"Description", &TButton_::Description, &TButton_::SetDescription),
         PublishedProperty(u"CommandLinkHint", &TButton_::CommandLinkHint, &TButton_::SetCommandLinkHint).Stored(false),
         PublishedProperty(u"DropDownMenu", &TButton_::DropDownMenu, &TButton_::SetDropDownMenu),
         PublishedProperty(u"PopupMenu", &TButton_::PopupMenu, &TButton_::SetPopupMenu),
         PublishedProperty(u"PopupAlignment", &TButton_::PopupAlignment, &TButton_::SetPopupAlignment).Default(paLeft),
         PublishedProperty(u"LookAndFeel", &TButton_::LookAndFeel, &TButton_::SetLookAndFeel),
         PublishedProperty(u"OptionsImage", &TButton_::OptionsImage, &TButton_::SetOptionsImage),
         PublishedProperty(u"SpeedButtonOptions", &TButton_::SpeedButtonOptions, &TButton_::SetSpeedButtonOptions),
         PublishedProperty(u"PaintStyle", &TButton_::PaintStyle, &TButton_::SetPaintStyle).Default(bpsDefault),
         PublishedProperty(u"UseSystemPaint", &TButton_::UseSystemPaint, &TButton_::SetUseSystemPaint).Default(false),
         PublishedProperty(u"WordWrap", &TButton_::WordWrap, &TButton_::SetWordWrap).Default(false),
         Shortcut(PublishedProperty(u"Glyph", &TButton_::Glyph, &TButton_::SetGlyph)),
         Shortcut(PublishedProperty(u"Layout", &TButton_::Layout, &TButton_::SetLayout).Default(blGlyphLeft)),
         Shortcut(PublishedProperty(u"Margin", &TButton_::Margin, &TButton_::SetMargin).Default(-1)),
         Shortcut(PublishedProperty(u"NumGlyphs", &TButton_::NumGlyphs, &TButton_::SetNumGlyphs).Default(1)),
         Shortcut(PublishedProperty(u"Spacing", &TButton_::Spacing, &TButton_::SetSpacing).Default(4)),
         Shortcut(PublishedProperty(u"CanBeFocused", &TButton_::CanBeFocused, &TButton_::SetCanBeFocused).Default(true)),
         Shortcut(PublishedProperty(u"GroupIndex", &TButton_::GroupIndex, &TButton_::SetGroupIndex).Default(0)),
         Shortcut(PublishedProperty(u"Down", &TButton_::Down, &TButton_::SetDown).Default(false)),
         Shortcut(PublishedProperty(u"AllowAllUp", &TButton_::AllowAllUp, &TButton_::SetAllowAllUp).Default(false)),
         PublishedPropertyOf<TControl>(u"Action", &TControl::Action, &TControl::SetAction),
         PublishedPropertyOf<TCustomButton>(u"Cancel", &TCustomButton::Cancel, &TCustomButton::SetCancel)
             .Default(false),
         PublishedPropertyOf<TControl>(u"Caption", &TControl::Caption, &TControl::SetCaption)
             .Stored(&TControl::IsCaptionStored),
         PublishedPropertyOf<TCustomButton>(u"Default", &TCustomButton::Default, &TCustomButton::SetDefault)
             .Default(false),
         PublishedPropertyOf<TCustomButton>(u"ModalResult", &TCustomButton::ModalResult,
                                            &TCustomButton::SetModalResult)
             .Default(mrNone),
         PublishedProperty(u"OnDropDownMenuPopup", &TButton_::OnDropDownMenuPopup, &TButton_::SetOnDropDownMenuPopup),
         PublishedProperty(u"OnDropDownMenuPopupEx", &TButton_::OnDropDownMenuPopupEx,
                           &TButton_::SetOnDropDownMenuPopupEx),
         PublishedProperty(u"OnGetDrawParams", &TButton_::OnGetDrawParams, &TButton_::SetOnGetDrawParams),
         PublishedProperty(u"OnCustomDraw", &TButton_::OnCustomDraw, &TButton_::SetOnCustomDraw)}) &&
    PublishInherited(TcxButton::StaticClass(),
                     {u"Align", u"Anchors", u"BiDiMode", u"Constraints", u"DragCursor", u"DragKind", u"DragMode",
                      u"Enabled", u"Font", u"ParentBiDiMode", u"ParentFont", u"ParentShowHint", u"ShowHint",
                      u"TabOrder", TInheritedProperty(u"TabStop").Default(true), u"Visible", u"OnDragDrop",
                      u"OnDragOver", u"OnEndDock", u"OnEndDrag", u"OnStartDock", u"OnStartDrag"}) &&
    // A push button is clicked, not double-clicked, and has no resize event.
    UnpublishInherited(TcxButton::StaticClass(), {u"OnDblClick", u"OnResize"});

}  // namespace

// Makes the class known by name, as reading a form needs in order to create the buttons stored in
// it.
void cxButtonsInitialization() { RegisterClass(TcxButton::StaticClass()); }
void cxButtonsFinalization() { UnRegisterClass(TcxButton::StaticClass()); }
