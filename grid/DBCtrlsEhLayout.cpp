// The data-aware edit's layout and looks: the text between an image at the left and a row of
// buttons at the right, the flat border, the height, the text painted by the edit itself
// when the window would show it in the wrong place, the mark under an empty required value
// and the tool-tip for a text that does not fit.

#include "grid/DBCtrlsEh.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"
#include "platform/win/Cursors.h"
#include "platform/win/DrawControls.h"
#include "platform/win/DrawText.h"
#include "platform/win/Edit.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/SysColors.h"
#include "platform/win/SysMetrics.h"

#include <cmath>

namespace {

constexpr COLORREF kDBEditRequiredMarkColor = RGB(255, 0, 0);

// The window's text alignment style: without word wrap the window always draws from the
// reading side, the edit paints other alignments itself while unfocused.
DWORD DBEditAlignmentStyle(TAlignment Alignment, bool WordWrap) {
    if (!WordWrap) return ES_LEFT;
    switch (Alignment) {
    case taRightJustify: return ES_RIGHT;
    case taCenter: return ES_CENTER;
    default: return ES_LEFT;
    }
}

// Measures on the screen's device context, so the edit needs no window handle yet. The old font
// goes back before the context is released, because a shared context must not keep a font that its
// owner may delete.
TEXTMETRIC DBEditFontMetrics(TFont* Font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->Handle());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm;
}

}  // namespace

// ---- Window

void TCustomDBEditEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Alignment bits set by the inherited call have to go first, or they would combine with the
    // ones added next. ES_LEFT is zero, so the clearing is what makes left alignment take effect.
    Params.Style &= ~(ES_LEFT | ES_RIGHT | ES_CENTER);
    Params.Style |= DBEditAlignmentStyle(Alignment(), FWordWrap);
    // A multi-line window lets the formatting rectangle leave room for the image and buttons.
    if (PasswordChar() == 0) Params.Style |= ES_MULTILINE;
    // A multi-line edit window wraps only when it may not scroll sideways, so this style has to be
    // off for word wrap to work.
    if (FWordWrap) Params.Style &= ~ES_AUTOHSCROLL;
}

void TCustomDBEditEh::CreateWnd() {
    const bool hasImage = FEditImage && FEditImage->Visible() && FEditImage->Images();
    // Set before the window exists, because size messages during creation already lay out the text
    // with it. It is 0 without a visible image, so the image area collapses. With a set width of 0
    // and a list of 16-pixel images it is 16 + 4 = 20.
    FImageWidth = !hasImage ? 0 : (FEditImage->Width() > 0 ? FEditImage->Width() : FEditImage->Images()->Width()) + 4;
    inherited::CreateWnd();
    // The buttons come first because this call sets FButtonWidth, which UpdateEditRect subtracts
    // from the text area.
    LayoutEditButtons();
    UpdateEditRect();
    UpdateHeight();
    UpdateImageIndex();
    UpdateEditButtonsState();
    // A window made again while the edit has the focus must get its active border back. The call
    // does nothing when the state is already right.
    if (FFocused) UpdateBorderActive();
}

void TCustomDBEditEh::WMSize(TMessage& Message) {
    inherited::WMSize(Message);
    // Same order as in CreateWnd: the text rectangle depends on the button width worked out here.
    LayoutEditButtons();
    UpdateEditRect();
}

void TCustomDBEditEh::CMFontChanged(TMessage& Message) {
    inherited::CMFontChanged(Message);
    // The height goes first, since the formatting rectangle is taken from the client area that the
    // new height leaves.
    UpdateHeight();
    UpdateEditRect();
}

void TCustomDBEditEh::CMEnabledChanged(TMessage& Message) {
    inherited::CMEnabledChanged(Message);
    UpdateEditButtonsState();
}

void TCustomDBEditEh::CMColorChanged(TMessage& Message) {
    inherited::CMColorChanged(Message);
    // While the border is inactive the button lines are drawn in the edit's own colour, so they
    // have to follow a change of it.
    UpdateEditButtonsState();
}

void TCustomDBEditEh::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // Button widths, the lines between buttons and the automatic height all depend on FFlat, so
    // each is worked out again after the flag changes.
    LayoutEditButtons();
    UpdateHeight();
    RecreateWnd();
}

void TCustomDBEditEh::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    // Word wrap is expressed in window styles chosen by CreateParams, so the window has to be made
    // again.
    RecreateWnd();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool Value) {
    if (FAlwaysShowBorder == Value) return;
    FAlwaysShowBorder = Value;
    // Repaints only if the combined state changes: an edit that is focused already has its active
    // border, whatever this flag says.
    UpdateBorderActive();
}

void TCustomDBEditEh::SetHighlightRequired(bool Value) {
    if (FHighlightRequired == Value) return;
    FHighlightRequired = Value;
    Invalidate();
}

// ---- Areas

TRect TCustomDBEditEh::GetButtonsRect() {
    const TRect client = ClientRect();
    TRect r{client.Right - FButtonWidth, 0, client.Right, client.Bottom};
    // In right-to-left layout the buttons move to the left edge and the image, in GetImageRect, to
    // the right one.
    if (UseRightToLeftAlignment()) r = {0, 0, FButtonWidth, client.Bottom};
    return r;
}

TRect TCustomDBEditEh::GetImageRect() {
    const TRect client = ClientRect();
    if (UseRightToLeftAlignment()) return {client.Right - FImageWidth, 0, client.Right, client.Bottom};
    return {0, 0, FImageWidth, client.Bottom};
}

TRect TCustomDBEditEh::GetEditingRect() {
    const TRect client = ClientRect();
    const bool rtl = UseRightToLeftAlignment();
    // With a client width of 200, buttons of 36 and an image of 20, the text runs from 20 to 164,
    // or from 36 to 180 in right-to-left layout.
    TRect r = rtl ? TRect{FButtonWidth, 0, client.Right, client.Bottom}
                  : TRect{0, 0, client.Right - FButtonWidth, client.Bottom};
    if (FEditImage && FEditImage->Visible() && FEditImage->Images()) {
        if (rtl) r.Right -= FImageWidth;
        else r.Left += FImageWidth;
    }
    return r;
}

TRect TCustomDBEditEh::GetTextPaintRect() {
    const TRect client = ClientRect();
    TRect r{FImageWidth, 0, client.Right - FButtonWidth - 1, client.Bottom};
    // The shift swaps the room kept at either side without changing the width. With buttons of 36
    // and an image of 20 in a client width of 200, 20 to 163 becomes 36 to 179.
    if (UseRightToLeftAlignment()) OffsetRect(&r, FButtonWidth - FImageWidth, 0);
    return r;
}

void TCustomDBEditEh::UpdateEditRect() {
    if (!HandleAllocated()) return;
    TRect r = GetEditingRect();
    // EM_SETRECTNP sets the rectangle without a repaint and works only on multi-line edit windows,
    // which is why CreateParams asks for that style. The caret is then scrolled into view, as the
    // new rectangle may have left it outside.
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

// ---- Buttons

TEditButtonControlEh* TCustomDBEditEh::CreateEditButtonControl() {
    // The main button makes controls owned and parented by this edit, as every button needs.
    return EditButton()->CreateEditButtonControl();
}

// Copies one button's settings to its control and fixes its width; LayoutEditButtons places it
// afterwards. RowHeight is shared by the whole row and can only shrink here, so the lowest visible
// button decides the height of all.
void TCustomDBEditEh::ConfigureButtonControl(Integer Index, TEditButtonEh* Item, Integer AreaHeight, Integer& RowHeight) {
    TEditButtonControlLineRec& rec = FEditButtonControlList[static_cast<std::size_t>(Index)];
    TEditButtonControlEh* control = rec.ButtonControl;
    control->SetVisible(Item->Visible());
    control->SetEnabled(Item->Enabled());
    control->SetStyle(Item->Style());
    control->SetGlyph(Item->Glyph());
    control->SetNumGlyphs(static_cast<TNumGlyphs>(Item->NumGlyphs()));
    control->SetHint(Item->Hint());
    control->SetFlat(FFlat);
    // A hidden button keeps width 0, so it takes no room in the row and has no say in the row
    // height.
    Integer width = 0;
    if (Item->Visible()) {
        width = Item->Width() > 0 ? Item->Width() : (FFlat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL));
        Integer height = AreaHeight;
        // A button fills the area unless the area is higher than one and a half times its width.
        // At width 17 the limit is 25.5, rounded to 26: an area of 20 is filled, while one of 40
        // gets the height from CalcEditButtonHeight.
        if (static_cast<Integer>(std::lround(width * 3.0 / 2.0)) < AreaHeight) height = CalcEditButtonHeight(width, FFlat);
        RowHeight = std::min(RowHeight, height);
    }
    control->SetWidthNoNotify(width);
    const bool line = Item->Visible() && FFlat;
    rec.EditButtonLine->SetVisible(line);
    // The line is one pixel wide only beside a visible flat button. Its width of 0 otherwise keeps
    // it out of the sum in LayoutEditButtons.
    rec.EditButtonLine->SetBounds(0, 0, line ? 1 : 0, rec.EditButtonLine->Height());
    control->SetOnDown([this](TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
        HandleEditButtonDown(Sender, TopButton, AutoRepeat, Handled);
    });
    control->SetOnClick([this](TObject* Sender) {
        // The click event passes no handled flag, so a local one stands in and its answer is
        // dropped.
        bool handled = false;
        HandleEditButtonClick(Sender, handled);
    });
    control->SetOnMouseMove([this](TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
        HandleEditButtonMouseMove(Sender, Shift, X, Y);
    });
    control->SetOnMouseUp([this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        HandleEditButtonMouseUp(Sender, Button, Shift, X, Y);
    });
    // The tag is the position in the control list: 0 for the main button, i for item i - 1 of the
    // extra buttons.
    control->SetTag(Index);
}

void TCustomDBEditEh::LayoutEditButtons() {
    // There is one control for the main button plus one for each extra button. Controls are added
    // or removed at the end of the list only, so those already there are reused and get their
    // settings again below.
    const std::size_t count = static_cast<std::size_t>(FEditButtons ? FEditButtons->Count() : 0) + 1;
    while (FEditButtonControlList.size() > count) {
        delete FEditButtonControlList.back().ButtonControl;
        delete FEditButtonControlList.back().EditButtonLine;
        FEditButtonControlList.pop_back();
    }
    while (FEditButtonControlList.size() < count) {
        TEditButtonControlLineRec rec;
        // Parts of the edit, made again with it: never stored with a form.
        rec.ButtonControl = CreateEditButtonControl();
        rec.ButtonControl->SetSubComponent(true);
        rec.EditButtonLine = new TShape(this);
        rec.EditButtonLine->SetSubComponent(true);
        rec.EditButtonLine->SetParent(this);
        FEditButtonControlList.push_back(rec);
    }
    const TRect client = ClientRect();
    const Integer areaHeight = client.Height();
    Integer rowHeight = areaHeight;
    // All buttons are configured before any is placed, because the common row height is known only
    // after the last one.
    for (std::size_t i = 0; i < count; ++i) {
        TEditButtonEh* item = i == 0 ? EditButton() : FEditButtons->Items(static_cast<Integer>(i - 1));
        ConfigureButtonControl(static_cast<Integer>(i), item, areaHeight, rowHeight);
    }
    // From the outer edge inwards: the last extra button first, the main button last, each
    // followed by its line on its inner side.
    const bool rtl = UseRightToLeftAlignment();
    Integer edge = rtl ? 0 : client.Right;
    Integer used = 0;
    // The test comes before the decrement, so the unsigned counter runs from count - 1 down to 0.
    // With a right edge of 200 and two flat buttons of 17, the extra button starts at 183, its
    // line at 182, the main button at 165 and its line at 164; 36 pixels are used.
    for (std::size_t n = count; n-- > 0;) {
        TEditButtonControlLineRec& rec = FEditButtonControlList[n];
        for (TControl* part : {static_cast<TControl*>(rec.ButtonControl), static_cast<TControl*>(rec.EditButtonLine)}) {
            const Integer w = part->Width();
            const Integer left = rtl ? edge : edge - w;
            part->SetBounds(left, 0, w, rowHeight);
            edge = rtl ? edge + w : edge - w;
            used += w;
        }
    }
    // The area methods and UpdateEditRect read this total, so the text rectangle is stale until
    // UpdateEditRect runs after a layout.
    FButtonWidth = used;
    FButtonHeight = rowHeight;
}

// Expects the control list to match the button collection, as LayoutEditButtons leaves it, since
// items are looked up by position.
void TCustomDBEditEh::UpdateEditButtonsState() {
    for (std::size_t i = 0; i < FEditButtonControlList.size(); ++i) {
        TEditButtonEh* item = i == 0 ? EditButton() : FEditButtons->Items(static_cast<Integer>(i - 1));
        TEditButtonControlLineRec& rec = FEditButtonControlList[i];
        rec.ButtonControl->SetEnabled(ButtonsEnabled() && item->Enabled());
        rec.ButtonControl->SetActive(FBorderActive);
        // In the inactive state the line takes the edit's colour and so disappears into the
        // background without a change of layout.
        rec.EditButtonLine->Pen()->SetColor(FBorderActive ? clBtnFace : Color());
    }
}

// ---- Border

void TCustomDBEditEh::SetMouseAboveControl(bool Value) {
    if (FMouseAboveControl == Value) return;
    FMouseAboveControl = Value;
    UpdateBorderActive();
}

void TCustomDBEditEh::CMMouseEnter(TMessage& Message) {
    inherited::CMMouseEnter(Message);
    SetMouseAboveControl(true);
}

void TCustomDBEditEh::CMMouseLeave(TMessage& Message) {
    inherited::CMMouseLeave(Message);
    SetMouseAboveControl(false);
}

void TCustomDBEditEh::UpdateBorderActive() {
    // Any one of the four reasons keeps the border active, so the mouse leaving a focused edit
    // changes nothing.
    const bool active = Designing() || FFocused || FMouseAboveControl || FAlwaysShowBorder;
    if (active == FBorderActive) return;
    FBorderActive = active;
    if (FFlat && BorderStyle() == bsSingle && HandleAllocated()) {
        // The border lies outside the client area, so it needs the device context of the whole
        // window.
        HDC dc = GetWindowDC(Handle());
        PaintFlatBorder(dc);
        ReleaseDC(Handle(), dc);
    }
    UpdateEditButtonsState();
}

void TCustomDBEditEh::PaintFlatBorder(HDC DC) {
    TRect window;
    GetWindowRect(Handle(), &window);
    // A window context has its origin at the window's corner, so the screen rectangle is reduced
    // to its size. Two rings of one pixel follow: the outer one shows the state, the inner one is
    // the same in both. The system brush is not deleted.
    TRect r{0, 0, window.Width(), window.Height()};
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (FBorderActive) DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT);
    else FrameRect(DC, &r, face);
    InflateRect(&r, -1, -1);
    FrameRect(DC, &r, face);
}

// ---- Height

void TCustomDBEditEh::UpdateHeight() {
    if (!AutoSize() || BorderStyle() != bsSingle) return;
    // With a border of 1 and a font height of 13, a flat edit is 19 high and another 21. An image
    // list 16 high that asks for its height makes the flat one 22.
    const Integer extra = GetSystemMetrics(SM_CYBORDER) * (FFlat ? 6 : 8);
    Integer content = DBEditFontMetrics(Font()).tmHeight;
    TCustomImageList* images = FEditImage ? FEditImage->Images() : nullptr;
    if (images && FEditImage->UseImageHeight() && images->Height() > content) content = images->Height();
    SetHeight(content + extra);
}

void TCustomDBEditEh::UpdateAutoHeight() {
    if (AutoSize() && BorderStyle() == bsSingle) {
        // The fixed height style goes with the automatic height, and both branches keep the two in
        // step.
        controlStyle_.Include(csFixedHeight);
        UpdateHeight();
    } else {
        controlStyle_.Exclude(csFixedHeight);
    }
}

// ---- Image

void TCustomDBEditEh::UpdateImageIndex() {
    if (!FEditImage || !FEditImage->Visible() || !FEditImage->Images()) return;
    Integer index = DefaultImageIndex();
    const Variant v = Value();
    // A numeric value picks the image, rounded with halves away from zero, so 2.5 gives 3. Null or
    // text keeps the default index, and the event has the last word in either case.
    if (VarIsType(v, {varSmallint, varInteger, varSingle, varDouble, varCurrency}))
        index = static_cast<Integer>(std::lround(v.AsDouble()));
    if (FOnGetImageIndex) FOnGetImageIndex(this, index);
    FEditImage->SetImageIndex(index);
}

// ---- Painting

String TCustomDBEditEh::ReadDisplayTextForPaintCopy() {
    if (Designing() && !FDataLink->Active()) return Name();
    // In a paint copy the text comes from the field, not from the edit, so the character case has
    // to be applied here.
    if (controlState_.Contains(csPaintCopy) && Field()) {
        const String text = Field()->DisplayText();
        if (CharCase() == ecUpperCase) return UpperCase(text);
        if (CharCase() == ecLowerCase) return LowerCase(text);
        return text;
    }
    return EditText();
}

bool TCustomDBEditEh::PaintsItsOwnText() {
    // The window is trusted with the text only where it places it rightly: left-aligned, focused
    // or wrapped. A right-aligned edit without wrap therefore paints itself until it gets the
    // focus. Paint copies and an inactive link at design time are painted here in every case,
    // since their text is not the window's.
    const bool windowPaints = (Alignment() == taLeftJustify || FFocused || FWordWrap) &&
                              !controlState_.Contains(csPaintCopy) && !(Designing() && !FDataLink->Active());
    return !windowPaints;
}

bool TCustomDBEditEh::RequiredMarkDue() {
    if (!FHighlightRequired || !FDataLink->Active()) return false;
    bool due = false;
    if (DataIndependent()) {
        // Without a field there is no required flag to ask, so a null value or an empty text is
        // enough.
        due = VarIsNull(Value()) || Text().empty();
    } else {
        TDataSet* ds = FDataLink->DataSet();
        TField* f = Field();
        // A bound field is marked only while its record is being inserted or edited; browsing an
        // empty required field shows nothing.
        due = ds && (ds->State() == dsInsert || ds->State() == dsEdit) && f && f->Required() && f->IsNull();
    }
    // The event can turn the mark on as well as off, but is not asked when highlighting is off or
    // the link is inactive.
    if (FOnCheckDrawRequiredState) FOnCheckDrawRequiredState(this, due);
    return due;
}

void TCustomDBEditEh::PaintRequiredMark(HDC DC) {
    if (!RequiredMarkDue()) return;
    const TRect editing = GetEditingRect();
    const Integer y = ClientRect().Bottom - 1;
    // Draws a dotted line on the last client row, every second pixel. For a text area from 20 to
    // 164 the dots run from 22 to 160.
    for (Integer x = editing.Left + 2; x <= editing.Right - 3; x += 2) SetPixel(DC, x, y, kDBEditRequiredMarkColor);
}

void TCustomDBEditEh::PaintEditImage(HDC DC) {
    if (!FEditImage || !FEditImage->Visible() || !FEditImage->Images() || FEditImage->ImageIndex() < 0) return;
    TRect r = GetImageRect();
    // Takes back the 4 pixels that CreateWnd added to the image width, two at each side, so an
    // area of 20 leaves 16 for the image.
    InflateRect(&r, -2, -1);
    DrawImageCentredClipped(DC, r, FEditImage->Images(), FEditImage->ImageIndex(), false);
}

void TCustomDBEditEh::PaintOwnText(HDC DC) {
    const TRect client = ClientRect();
    HBRUSH back = CreateSolidBrush(ColorToRGB(Color()));
    // The window draws nothing in this case, so the whole client area has to be filled, including
    // the parts under the image and buttons.
    FillRect(DC, &client, back);
    DeleteObject(back);
    String text = DisplayTextForPaintCopy();
    // Each character is replaced, so a password keeps its length but never shows its text.
    if (PasswordChar() != 0) text.assign(text.size(), PasswordChar());
    const TRect r = GetTextPaintRect();
    HGDIOBJ oldFont = SelectObject(DC, Font()->Handle());
    SetBkMode(DC, TRANSPARENT);
    SetTextColor(DC, Enabled() ? ColorToRGB(Font()->Color()) : GetSysColor(COLOR_GRAYTEXT));
    const Integer border = BorderStyle() == bsSingle ? 1 : 0;
    // The low word is the window's left margin. Using it here keeps the text from jumping when the
    // window takes over the painting; right alignment uses the same distance from its own side.
    const Integer leftMargin = border + (HandleAllocated() ? LOWORD(SendMessage(Handle(), EM_GETMARGINS, 0, 0)) : 0);
    SIZE size{};
    GetTextExtentPoint32(DC, text.c_str(), static_cast<int>(text.size()), &size);
    Integer x = r.Left + leftMargin;
    if (Alignment() == taRightJustify) x = r.Right - size.cx - leftMargin;
    else if (Alignment() == taCenter) x = (r.Right - size.cx) / 2;
    // Clipping to the text rectangle keeps a long text off the image and the buttons.
    ExtTextOut(DC, x, border, ETO_CLIPPED, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(DC, oldFont);
}

void TCustomDBEditEh::PaintWindow(HDC DC) {
    if (PaintsItsOwnText()) PaintOwnText(DC);
    else inherited::PaintWindow(DC);
    // The image and the mark come after the text, because PaintOwnText fills the whole client area
    // and would wipe them out.
    PaintEditImage(DC);
    PaintRequiredMark(DC);
}

// ---- Hints

void TCustomDBEditEh::SetShowHint(bool Value) {
    if (FShowHint == Value) return;
    FShowHint = Value;
    UpdateShowHint();
}

void TCustomDBEditEh::SetTooltips(bool Value) {
    if (FTooltips == Value) return;
    FTooltips = Value;
    UpdateShowHint();
}

// FShowHint keeps the setting for ordinary hints, while the base property is on if either kind is
// wanted. Without that, tool-tips would get no hint message when ordinary hints are off.
void TCustomDBEditEh::UpdateShowHint() { TControl::SetShowHint(FTooltips || FShowHint); }

void TCustomDBEditEh::CMParentShowHintChanged(TMessage& Message) {
    if (!ParentShowHint()) return;
    inherited::CMParentShowHintChanged(Message);
    FShowHint = TControl::ShowHint();
    UpdateShowHint();
}

void TCustomDBEditEh::CMHintShow(TMessage& Message) {
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    if (FTooltips && info && HandleAllocated()) {
        const TRect editing = GetEditingRect();
        // DT_CALCRECT only measures. Without word wrap the width grows to the longest line; with
        // it the width is the limit for wrapping and the height grows, so both are compared. In a
        // text area 144 wide, a text of 143 pixels already counts as too long.
        TRect measured{0, 0, editing.Width(), 0};
        const String text = Text();
        HDC dc = GetDC(Handle());
        HGDIOBJ old = SelectObject(dc, Font()->Handle());
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                 DT_CALCRECT | DT_NOPREFIX | (FWordWrap ? DT_WORDBREAK : 0));
        SelectObject(dc, old);
        ReleaseDC(Handle(), dc);
        if (measured.Width() > editing.Width() - 2 || measured.Height() > editing.Height()) {
            info->HintStr = text;
            // Left and Top are in the parent's coordinates, so the parent converts them. The tip
            // appears just below the edit, in the edit's own font.
            info->HintPos = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top() + Height()})
                                     : ClientToScreen(TPoint{0, Height()});
            info->HintWindowClass = TToolTipsWindow::StaticClass();
            info->HintData = Font();
            Message.Result = 0;
            return;
        }
    }
    // The base property may be on for tool-tips alone. When the text fits, a result of 1 then
    // cancels the hint, so that no ordinary one appears.
    if (!FShowHint) {
        Message.Result = 1;
        return;
    }
    inherited::CMHintShow(Message);
}

void TCustomDBEditEh::WMSetCursor(TMessage& Message) {
    TPoint p;
    GetCursorPos(&p);
    if (HandleAllocated() && MouseOverButtonsOrImage(ScreenToClient(p))) {
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        // A nonzero result ends the handling of the message; otherwise the edit's own text cursor
        // would replace the arrow.
        Message.Result = 1;
        return;
    }
    inherited::WMSetCursor(Message);
}
