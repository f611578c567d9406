// The calculator: its layout, key language and state machine, and the drop-down variant.

#include "grid/CalculatorEh.h"

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"
#include "platform/win/DrawControls.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Paint.h"
#include "platform/win/Windows.h"
#include "platform/win/SysColors.h"

#include <cmath>

namespace {

// The key a click sends, by the button's tag (1 to 23).
constexpr std::array<Char, 24> ButtonKeys = {0,    u'7', u'8', u'9', u'/', u'S', u'C', u'4', u'5', u'6', u'*', u'%',
                                             u'A', u'1', u'2', u'3', u'-', u'R', 8,    u'0', u'I', u'.', u'+', u'='};

struct TButtonLayoutEh {
    TSpeedButtonEh* TCalculatorEh::*Field;
    const Char* Name;
    Integer Tag;
    const Char* Caption;
    bool Red;
    Integer Left, Top, Width, Height;
};

const TButtonLayoutEh Buttons[] = {
    {&TCalculatorEh::SpeedButton1, u"SpeedButton1", 1, u"7", false, 6, 29, 27, 22},
    {&TCalculatorEh::SpeedButton12, u"SpeedButton12", 2, u"8", false, 35, 29, 27, 22},
    {&TCalculatorEh::SpeedButton11, u"SpeedButton11", 3, u"9", false, 64, 29, 27, 22},
    {&TCalculatorEh::SpeedButton16, u"SpeedButton16", 4, u"/", true, 93, 29, 27, 22},
    {&TCalculatorEh::SpeedButton20, u"SpeedButton20", 5, u"sqrt", false, 122, 29, 27, 22},
    {&TCalculatorEh::SpeedButton23, u"SpeedButton23", 6, u"C", true, 151, 29, 27, 46},
    {&TCalculatorEh::SpeedButton10, u"SpeedButton10", 7, u"4", false, 6, 53, 27, 22},
    {&TCalculatorEh::SpeedButton9, u"SpeedButton9", 8, u"5", false, 35, 53, 27, 22},
    {&TCalculatorEh::SpeedButton8, u"SpeedButton8", 9, u"6", false, 64, 53, 27, 22},
    {&TCalculatorEh::SpeedButton15, u"SpeedButton15", 10, u"*", true, 93, 53, 27, 22},
    {&TCalculatorEh::SpeedButton19, u"SpeedButton19", 11, u"%", false, 122, 53, 27, 22},
    {&TCalculatorEh::SpeedButton24, u"SpeedButton24", 12, u"Cancel", true, 151, 52, 27, 23},
    {&TCalculatorEh::SpeedButton7, u"SpeedButton7", 13, u"1", false, 6, 77, 27, 22},
    {&TCalculatorEh::SpeedButton6, u"SpeedButton6", 14, u"2", false, 35, 77, 27, 22},
    {&TCalculatorEh::SpeedButton5, u"SpeedButton5", 15, u"3", false, 64, 77, 27, 22},
    {&TCalculatorEh::SpeedButton14, u"SpeedButton14", 16, u"-", true, 93, 77, 27, 22},
    {&TCalculatorEh::SpeedButton18, u"SpeedButton18", 17, u"1/x", false, 122, 77, 27, 22},
    {&TCalculatorEh::SpeedButton22, u"SpeedButton22", 18, u"<-", true, 151, 77, 27, 22},
    {&TCalculatorEh::SpeedButton4, u"SpeedButton4", 19, u"0", false, 6, 101, 27, 22},
    {&TCalculatorEh::SpeedButton3, u"SpeedButton3", 20, u"+/-", false, 35, 101, 27, 22},
    {&TCalculatorEh::SpeedButton2, u"SpeedButton2", 21, u".", false, 64, 101, 27, 22},
    {&TCalculatorEh::SpeedButton13, u"SpeedButton13", 22, u"+", true, 93, 101, 27, 22},
    {&TCalculatorEh::spEqual, u"spEqual", 23, u"Ok", true, 122, 101, 56, 22},
};

bool IsOperatorKey(Char Key) {
    return Key == 13 || Key == u'%' || Key == u'*' || Key == u'+' || Key == u'-' || Key == u'/' || Key == u'=';
}

}  // namespace

TCalculatorEh::TCalculatorEh(TComponent* AOwner) : TCustomControl(AOwner) {
    FPixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
    SetColor(clBtnFace);
    Font()->SetHeight(-11);
    BuildChildren();
    Integer w = 0, h = 0;
    if (CanAutoSize(w, h)) SetBounds(Left(), Top(), w, h);
}

// The layout of the stored form description, at 96 pixels per inch with a text height of 13.
void TCalculatorEh::BuildChildren() {
    Panel1 = new TPanel(this);
    Panel1->SetName(u"Panel1");
    Panel1->SetBounds(6, 4, 171, 19);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetBorderWidth(2);
    Panel1->SetColor(clWindow);
    Panel1->SetCaption(String());
    Panel1->SetParent(this);
    TextBox = new TLabel(this);
    TextBox->SetName(u"TextBox");
    TextBox->SetAutoSize(false);
    TextBox->SetBounds(2, 1, 166, 17);
    TextBox->SetAlignment(taRightJustify);
    TextBox->SetLayout(tlCenter);
    TextBox->SetColor(clWindow);
    TextBox->SetCaption(u"0");
    TextBox->SetParent(Panel1);
    for (const TButtonLayoutEh& b : Buttons) {
        auto* button = new TSpeedButtonEh(this);
        button->SetName(b.Name);
        button->SetTag(b.Tag);
        button->SetBounds(b.Left, b.Top, b.Width, b.Height);
        button->SetCaption(b.Caption);
        button->Font()->SetColor(b.Red ? clRed : clBlue);
        button->SetFlat(true);
        button->SetLayout(blGlyphRight);
        button->SetOnClick([this](TObject* Sender) { SpeedButtonClick(Sender); });
        button->SetStyle(ebsGlyphEh);
        button->SetActive(true);
        button->SetParent(this);
        this->*b.Field = button;
    }
}

void TCalculatorEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
}

void TCalculatorEh::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
    Integer w = 0, h = 0;
    if (CanAutoSize(w, h)) SetBounds(Left(), Top(), w, h);
}

Integer TCalculatorEh::GetBorderExtent() {
    TCreateParams params;
    CreateParams(params);
    TRect r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
    return r.Height();
}

bool TCalculatorEh::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
    const Integer extent = GetBorderExtent();
    NewWidth = FClientWidth + extent;
    NewHeight = FClientHeight + extent;
    return true;
}

Integer TCalculatorEh::PixelsPerInch() const {
    if (FPixelsPerInch != 0) return FPixelsPerInch;
    return Screen ? Screen->PixelsPerInch() : 96;
}

void TCalculatorEh::SetPixelsPerInch(Integer Value) {
    if (Value != PixelsPerInch() && (Value == 0 || Value >= 36) &&
        (!ComponentState().Contains(csLoading) || FPixelsPerInch != 0))
        FPixelsPerInch = Value;
}

// ---- Display

Double TCalculatorEh::DisplayValue() {
    if (FStatus == csErrorEh) return 0;
    return static_cast<Double>(StrToFloat(Trim(DisplayText())));
}

void TCalculatorEh::SetDisplayValue(Double Value) { SetDisplayText(FloatToStrF(Value, ffGeneral, 15, 0)); }

void TCalculatorEh::StartEntry() {
    if (FStatus != csFirstEh) return;
    FStatus = csValidEh;
    SetDisplayText(u"0");
}

void TCalculatorEh::Clear() {
    FStatus = csFirstEh;
    SetDisplayValue(0);
    FOperator = u'=';
    FOperand = 0;
}

void TCalculatorEh::Error() {
    FStatus = csErrorEh;
    SetDisplayText(u"Error");
}

void TCalculatorEh::UpdateOkCaption() {
    const bool pending = FOperand != 0 && FStatus == csValidEh &&
                         (FOperator == u'*' || FOperator == u'+' || FOperator == u'-' || FOperator == u'/');
    spEqual->SetCaption(pending ? u"=" : u"Ok");
}

void TCalculatorEh::ProcessKey(Char Key) {
    if (Key >= u'a' && Key <= u'z') Key = static_cast<Char>(Key - u'a' + u'A');
    if (FStatus == csErrorEh && Key != u'C') return;
    const Char separator = FormatSettings().DecimalSeparator;
    if (Key == separator || Key == u',' || Key == u'.') {
        StartEntry();
        String text = DisplayText();
        if (text.find(separator) == String::npos) SetDisplayText(text + separator);
        return;
    }
    if (Key == 3) {
        DoCopy();
    } else if (Key == 22) {
        Paste();
    } else if (Key == 8) {
        StartEntry();
        String text = DisplayText();
        if (text.size() == 1 || (text.size() == 2 && text[0] == u'-'))
            SetDisplayText(u"0");
        else if (!text.empty())
            SetDisplayText(text.substr(0, text.size() - 1));
    } else if (IsOperatorKey(Key)) {
        if (FStatus == csValidEh) {
            FStatus = csFirstEh;
            Double x = DisplayValue();
            if (Key == u'%') {
                if (FOperator == u'*' || FOperator == u'/')
                    x = x / 100;
                else if (FOperator == u'+' || FOperator == u'-')
                    x = FOperand * x / 100;
            }
            switch (FOperator) {
            case u'*': SetDisplayValue(FOperand * x); break;
            case u'+': SetDisplayValue(FOperand + x); break;
            case u'-': SetDisplayValue(FOperand - x); break;
            case u'/':
                if (x == 0)
                    Error();
                else
                    SetDisplayValue(FOperand / x);
                break;
            default: break;
            }
        }
        FOperator = Key;
        FOperand = DisplayValue();
    } else if (Key == 27 || Key == u'C') {
        Clear();
    } else if (Key >= u'0' && Key <= u'9') {
        StartEntry();
        String text = DisplayText();
        if (text == u"0") text.clear();
        if (text.find(u'E') == String::npos) {
            const std::size_t limit = text.find(u'-') != String::npos ? 16 : 15;
            if (text.size() < limit) text += Key;
        }
        SetDisplayText(text.empty() ? String(u"0") : text);
    } else if (Key == u'I') {
        SetDisplayValue(-DisplayValue());
    } else if (Key == u'R' || Key == u'S') {
        FStatus = csFirstEh;
        const Double x = DisplayValue();
        if (Key == u'R') {
            if (x == 0)
                Error();
            else
                SetDisplayValue(1 / x);
        } else if (x < 0) {
            Error();
        } else {
            SetDisplayValue(std::sqrt(x));
        }
    }
    UpdateOkCaption();
}

void TCalculatorEh::SpeedButtonClick(TObject* Sender) {
    auto* component = dynamic_cast<TComponent*>(Sender);
    if (!component) return;
    const NativeInt tag = component->Tag();
    if (tag >= 1 && tag < static_cast<NativeInt>(ButtonKeys.size())) ProcessKey(ButtonKeys[static_cast<std::size_t>(tag)]);
}

void TCalculatorEh::DoCopy() { Clipboard()->SetAsText(DisplayText()); }

void TCalculatorEh::Paste() {
    if (!Clipboard()->HasFormat(CF_UNICODETEXT) && !Clipboard()->HasFormat(CF_TEXT)) return;
    SetDisplayValue(static_cast<Double>(StrToFloat(Trim(Clipboard()->AsText()))));
}

void TCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    if (Key == VK_DELETE) ProcessKey(u'C');
}

void TCalculatorEh::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    if (Key != 0) ProcessKey(Key);
}

bool TCalculatorEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (FStatus == csErrorEh || WheelDelta == 0) return false;
    SetDisplayValue(DisplayValue() + (WheelDelta > 0 ? 1 : -1));
    return true;
}

// ---- Drop-down calculator

TPopupCalculatorEh::TPopupCalculatorEh(TComponent* AOwner) : TCalculatorEh(AOwner) {
    TControlStyle style = ControlStyle();
    style.Include(csReplicatable);
    SetControlStyle(style);
    SetTabStop(false);
    Panel1->SetParentBackground(false);
    SetVisible(false);
    Integer w = 0, h = 0;
    if (CanAutoSize(w, h)) SetBounds(Left(), Top(), w + 2 * FBorderWidth, h + 2 * FBorderWidth);
}

void TPopupCalculatorEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
    if (!FCtl3D) Params.Style |= WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

void TPopupCalculatorEh::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    FBorderWidth = Value ? 2 : 0;
    if (HandleAllocated()) RecreateWnd();
}

void TPopupCalculatorEh::SetFlat(bool Flat) {
    FFlat = Flat;
    for (Integer i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TSpeedButtonEh*>(Controls(i))) button->SetFlat(false);
}

bool TPopupCalculatorEh::IsResultPending() { return spEqual->Caption() != u"Ok"; }

void TPopupCalculatorEh::GetValue(Variant& Value) {
    if (FStatus == csErrorEh)
        Value = Variant::FromError(static_cast<Integer>(0x80004005u));  // E_FAIL
    else
        Value = DisplayValue();
}

void TPopupCalculatorEh::SetValue(const Variant& Value) {
    ProcessKey(u'C');
    SetDisplayValue(Value.AsDouble());
}

void TPopupCalculatorEh::CloseUp(bool Accept) { CloseUpThroughOwner(Owner(), Accept); }

void TPopupCalculatorEh::ProcessKey(Char Key) {
    if ((Key == 13 || Key == u'=') && !IsResultPending()) {
        CloseUp(true);
        return;
    }
    inherited::ProcessKey(Key);
}

void TPopupCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE) {
        CloseUp(false);
        Key = 0;
        return;
    }
    inherited::KeyDown(Key, Shift);
}

void TPopupCalculatorEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; return;
    case CM_WANTSPECIALKEY:
        if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
            CloseUp(Message.WParam == VK_RETURN);
            Message.Result = 1;
            return;
        }
        break;
    case WM_CLOSEUPPOPUP: CloseUp(false); return;
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        inherited::Dispatch(Message);
        if (r) *r = TRect{r->Left + FBorderWidth, r->Top + FBorderWidth, r->Right - FBorderWidth, r->Bottom - FBorderWidth};
        return;
    }
    case WM_NCPAINT: {
        inherited::Dispatch(Message);
        if (!FCtl3D) return;
        HDC dc = GetWindowDC(Handle());
        TRect r{0, 0, Width(), Height()};
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW));
        FrameRect(dc, &r, brush);
        DeleteObject(brush);
        TRect inner{1, 1, Width() - 1, Height() - 1};
        DrawEdge(dc, &inner, BDR_RAISEDINNER, BF_RECT);
        ReleaseDC(Handle(), dc);
        return;
    }
    default: break;
    }
    inherited::Dispatch(Message);
}
