// The calculator: its layout, key language and state machine, and the drop-down variant.

#include "grid/CalculatorEh.h"

#include "platform/rtl/Filer.h"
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
#include "platform/win/Text.h"

#include <cmath>

namespace {

// The key a click sends, by the button's tag (1 to 23).
constexpr std::array<Char, 24> ButtonKeys = {0,    u'7', u'8', u'9', u'/', u'S', u'C', u'4', u'5', u'6', u'*', u'%',
                                             u'A', u'1', u'2', u'3', u'-', u'R', 8,    u'0', u'I', u'.', u'+', u'='};

// One row per button. CalculatorDescription writes a component from it, and ReadDescription later
// finds that component by Name and stores it through Field, so Name must be unique within the
// description.
struct TButtonLayoutEh {
    TSpeedButtonEh* TCalculatorEh::*Field;
    const Char* Name;
    Integer Tag;
    const Char* Caption;
    bool Red;
    Integer Left, Top, Width, Height;
};

// Tag picks the key in ButtonKeys, so the two tables must change together: tag 5, captioned
// "sqrt", sends S, and tag 18, captioned "<-", sends 8, the backspace character. The caption plays
// no part in choosing the key.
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

// Key 13, Enter, counts as an operator beside =. Neither has a case in ProcessKey's calculation,
// so once stored as FOperator they mean that nothing is waiting to be calculated.
bool IsOperatorKey(Char Key) {
    return Key == 13 || Key == u'%' || Key == u'*' || Key == u'+' || Key == u'-' || Key == u'/' || Key == u'=';
}

}  // namespace

// ---- The stored description

namespace {

// Writes the form-stream bytes of the description (the format is the form streams').
class TDescriptionWriter {
public:
    // The four leading bytes go in once, before any component, so a writer serves for a single
    // description.
    TDescriptionWriter() { bytes_ = {'Q', 'V', 'F', '1'}; }
    void Name(const String& Text) {
        // The length is a 16-bit count of characters, not bytes, so a name must stay below 65536
        // characters.
        Raw16(static_cast<Word>(Text.size()));
        for (Char c : Text) Raw16(c);
    }
    // Each Begin needs two calls of End: one after the properties and one after the children, even
    // when there are none. A missing one would make the reader take what follows as part of this
    // component.
    void Begin(const String& ClassName, const String& ComponentName) {
        Name(ClassName);
        Name(ComponentName);
    }
    // Ends the properties of a component, then its children.
    void End() { bytes_.push_back(vaNull); }
    // Stores the value in the smallest of three sizes, with the type byte telling the reader how
    // much follows. 127 takes one byte, 184 no longer fits in a signed byte and takes two (B8 00),
    // and anything beyond 16 bits takes four.
    void Int(const String& Prop, Integer Value) {
        Name(Prop);
        if (Value >= -128 && Value <= 127) {
            bytes_.push_back(vaInt8);
            bytes_.push_back(static_cast<Byte>(Value));
        } else if (Value >= -32768 && Value <= 32767) {
            bytes_.push_back(vaInt16);
            Raw16(static_cast<Word>(Value));
        } else {
            bytes_.push_back(vaInt32);
            Raw32(static_cast<Cardinal>(Value));
        }
    }
    // Unlike Name, a string value has a 32-bit length, again counted in characters.
    void Str(const String& Prop, const String& Value) {
        Name(Prop);
        bytes_.push_back(vaString);
        Raw32(static_cast<Cardinal>(Value.size()));
        for (Char c : Value) Raw16(c);
    }
    // An identifier value is laid out as a name, with a 16-bit length, and only the type byte sets
    // it apart from a string.
    void Ident(const String& Prop, const String& Value) {
        Name(Prop);
        bytes_.push_back(vaIdent);
        Name(Value);
    }
    void Bool(const String& Prop, bool Value) {
        Name(Prop);
        bytes_.push_back(Value ? vaTrue : vaFalse);
    }
    TBytes Bytes() const { return bytes_; }

private:
    // Low byte first, as Raw32 does too: 184 becomes B8 00.
    void Raw16(Word v) {
        bytes_.push_back(static_cast<Byte>(v));
        bytes_.push_back(static_cast<Byte>(v >> 8));
    }
    void Raw32(Cardinal v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<Byte>(v >> (8 * i)));
    }
    TBytes bytes_;
};

// The description at 96 pixels per inch and a text height of 13: no border, a client area
// of 184 by 127 in the button-face colour, the display panel and the 23 buttons.
TBytes CalculatorDescription() {
    TDescriptionWriter w;
    w.Begin(u"TCalculatorEh", String());
    w.Int(u"ClientHeight", 127);
    w.Int(u"ClientWidth", 184);
    w.Int(u"Color", clBtnFace);
    w.Int(u"Font.Height", -11);
    w.Int(u"PixelsPerInch", 96);
    w.Int(u"TextHeight", 13);
    // Ends only the form's properties. Panel1 and the buttons that follow are its children, and
    // the last End of the function closes their list.
    w.End();
    w.Begin(u"TPanel", u"Panel1");
    w.Int(u"Left", 6);
    w.Int(u"Top", 4);
    w.Int(u"Width", 171);
    w.Int(u"Height", 19);
    w.Ident(u"BevelOuter", u"bvNone");
    w.Int(u"BorderWidth", 2);
    w.Str(u"Caption", String());
    w.Int(u"Color", clWindow);
    // Panel1's child list stays open here, so TextBox becomes its child and its position counts
    // from the panel's corner, not the form's.
    w.End();
    w.Begin(u"TLabel", u"TextBox");
    w.Bool(u"AutoSize", false);
    w.Int(u"Left", 2);
    w.Int(u"Top", 1);
    w.Int(u"Width", 166);
    w.Int(u"Height", 17);
    w.Ident(u"Alignment", u"taRightJustify");
    w.Str(u"Caption", u"0");
    w.Int(u"Color", clWindow);
    w.Ident(u"Layout", u"tlCenter");
    w.End();
    w.End();  // no children of TextBox
    w.End();  // the end of Panel1's children
    for (const TButtonLayoutEh& b : Buttons) {
        w.Begin(u"TSpeedButtonEh", b.Name);
        w.Int(u"Tag", b.Tag);
        w.Int(u"Left", b.Left);
        w.Int(u"Top", b.Top);
        w.Int(u"Width", b.Width);
        w.Int(u"Height", b.Height);
        w.Str(u"Caption", b.Caption);
        w.Bool(u"Flat", true);
        w.Int(u"Font.Color", b.Red ? clRed : clBlue);
        w.Ident(u"Layout", u"blGlyphRight");
        w.End();
        w.End();
    }
    w.End();
    return w.Bytes();
}

// Part of the program's resources from its start.
const bool descriptionRegistered = [] {
    // Runs during static initialization, and the bool exists only to make that happen. The
    // constructor reads this resource, so a calculator must not be built by another file's static
    // initializer, which could run earlier.
    RegisterResource(u"TCALCULATOREH", RT_RCDATA, CalculatorDescription());
    return true;
}();

// The names by which the reader finds the form's own properties in the description. TextHeight is
// not among them because DefineProperties handles it.
const bool calculatorPublished = PublishProperties(TCalculatorEh::StaticClass(), {
    PublishedPropertyOf<TCalculatorEh>(u"ClientHeight", &TCalculatorEh::StoredClientHeight, &TCalculatorEh::SetStoredClientHeight).NoDefault(),
    PublishedPropertyOf<TCalculatorEh>(u"ClientWidth", &TCalculatorEh::StoredClientWidth, &TCalculatorEh::SetStoredClientWidth).NoDefault(),
    PublishedPropertyOf<TCalculatorEh>(u"Color", &TControl::Color, &TControl::SetColor).Default(clWindow),
    PublishedPropertyOf<TCalculatorEh>(u"Font", &TControl::Font, &TControl::SetFont),
    PublishedPropertyOf<TCalculatorEh>(u"OldCreateOrder", &TCalculatorEh::OldCreateOrder, &TCalculatorEh::SetOldCreateOrder).Default(false),
    PublishedPropertyOf<TCalculatorEh>(u"PixelsPerInch", &TCalculatorEh::PixelsPerInch, &TCalculatorEh::SetPixelsPerInch).NoDefault(),
});

}  // namespace

TCalculatorEh::TCalculatorEh(TComponent* AOwner) : TCustomControl(AOwner) {
    // Must be nonzero before the description is read: while the component is loading,
    // SetPixelsPerInch drops any value if the field is still 0, and ReadState could not tell that
    // the layout was made at 96.
    FPixelsPerInch = Screen ? Screen->PixelsPerInch() : 96;
    // Matches the default published for Color. The description read next replaces it with the
    // button-face colour.
    SetColor(clWindow);
    ReadDescription();
    for (Integer i = 0; i < ControlCount(); ++i) {
        auto* button = dynamic_cast<TSpeedButtonEh*>(Controls(i));
        // Only direct children are visited, and Panel1, which is no button, is passed over here.
        if (!button) continue;
        button->SetOnClick([this](TObject* Sender) { SpeedButtonClick(Sender); });
        button->SetStyle(ebsGlyphEh);
        button->SetActive(true);
    }
    Integer w = 0, h = 0;
    // The size can be set only now, since the stored setters merely note the client size during
    // reading. In a base constructor virtual calls stop at this class, so TPopupCalculatorEh has
    // to size itself again.
    if (CanAutoSize(w, h)) SetBounds(Left(), Top(), w, h);
}

void TCalculatorEh::ReadDescription() {
    // The reader creates components from the class names in the stream, so the classes have to be
    // registered before it starts.
    RegisterClasses({TPanel::StaticClass(), TLabel::StaticClass(), TSpeedButtonEh::StaticClass()});
    TResourceStream stream(0, u"TCALCULATOREH", RT_RCDATA);
    TReader reader(&stream);
    reader.ReadRootComponent(this);
    Panel1 = dynamic_cast<TPanel*>(FindComponent(u"Panel1"));
    TextBox = dynamic_cast<TLabel*>(FindComponent(u"TextBox"));
    for (const TButtonLayoutEh& b : Buttons) this->*b.Field = dynamic_cast<TSpeedButtonEh*>(FindComponent(b.Name));
    // Later code uses these without a null check: UpdateOkCaption writes to spEqual and the
    // drop-down's constructor to Panel1. Failing here keeps a half-built calculator from getting
    // that far.
    if (!Panel1 || !TextBox || !spEqual) throw EResNotFound(u"Resource TCALCULATOREH not found");
}

// During reading the value is only kept, because ReadState may still scale it. At other times the
// window is resized at once, with the border added to the client width.
void TCalculatorEh::SetStoredClientWidth(Integer Value) {
    FClientWidth = Value;
    if (!ComponentState().Contains(csReading)) SetBounds(Left(), Top(), Value + GetBorderExtent(), Height());
}

void TCalculatorEh::SetStoredClientHeight(Integer Value) {
    FClientHeight = Value;
    if (!ComponentState().Contains(csReading)) SetBounds(Left(), Top(), Width(), Value + GetBorderExtent());
}

// Lets the reader hand over the text height the layout was designed for, which ReadState compares
// with the height measured on this screen.
void TCalculatorEh::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    Filer->DefineProperty(
        u"TextHeight", [this](TReader* Reader) { FTextHeight = Reader->ReadInteger(); },
        [this](TWriter* Writer) { Writer->WriteInteger(FTextHeight); }, true);
}

// Scales by M / D, recursing into containers so that TextBox inside Panel1 follows.
void TCalculatorEh::ScaleChildren(TWinControl* Container, Integer M, Integer D) {
    for (Integer i = 0; i < Container->ControlCount(); ++i) {
        TControl* c = Container->Controls(i);
        auto scale = [&](Integer v) { return MulDiv(v, M, D); };
        // Edges are scaled and the size is taken from their difference, so controls that share an
        // edge still share it after rounding. From 13 to 16, a button at 6 with width 27 gets
        // edges 7 and 41, so width 34, where scaling the width alone would give 33.
        c->SetBounds(scale(c->Left()), scale(c->Top()), scale(c->Left() + c->Width()) - scale(c->Left()),
                     scale(c->Top() + c->Height()) - scale(c->Top()));
        if (auto* inner = dynamic_cast<TWinControl*>(c)) ScaleChildren(inner, M, D);
    }
}

void TCalculatorEh::ReadState(TReader* Reader) {
    // Cleared so that values from an earlier read cannot pass for this one's. A stream without
    // TextHeight leaves it 0, and the scaling below is skipped.
    FClientWidth = 0;
    FClientHeight = 0;
    FTextHeight = 0;
    inherited::ReadState(Reader);
    const Integer screenPpi = Screen ? Screen->PixelsPerInch() : 96;
    if (FPixelsPerInch != 0 && FTextHeight > 0) {
        // Read at another resolution or with another font: the layout follows the text.
        if (!ParentFont() && FPixelsPerInch != screenPpi)
            Font()->SetHeight(MulDiv(Font()->Height(), screenPpi, FPixelsPerInch));
        // The font has been adjusted by now, for instance from -11 to -14 going from 96 to 120
        // pixels per inch, so the measurement below sees the font that will really be used.
        FPixelsPerInch = screenPpi;
        const Integer textHeight = TextHeightOfZero();
        if (textHeight != FTextHeight) {
            ScaleChildren(this, textHeight, FTextHeight);
            // With text heights 13 and 16, the client area of 184 by 127 becomes 226 by 156.
            FClientWidth = MulDiv(FClientWidth, textHeight, FTextHeight);
            FClientHeight = MulDiv(FClientHeight, textHeight, FTextHeight);
            // Updated last, because the three scalings above divide by the old height.
            FTextHeight = textHeight;
        }
    }
    Perform(0xB03D);
}

// Measures on the screen's device context, so the control needs no window of its own yet. The old
// font is selected back before the context is released, as GDI requires.
Integer TCalculatorEh::TextHeightOfZero() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TSize size{};
    GetTextExtentPoint32(dc, u"0", 1, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cy;
}

// GetBorderExtent calls this too, outside window creation, so a style added here also counts in
// the computed size.
void TCalculatorEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
}

void TCalculatorEh::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border is a creation style, so an existing window has to be made anew. The size is then
    // recomputed because the border's thickness has changed.
    if (HandleAllocated()) RecreateWnd();
    Integer w = 0, h = 0;
    if (CanAutoSize(w, h)) SetBounds(Left(), Top(), w, h);
}

// Lets Windows grow an empty rectangle by the frame, so its height is the thickness of both
// borders together: 2 for a one-pixel border. The same figure is used for the width, which holds
// while the frame is equally thick on all sides.
Integer TCalculatorEh::GetBorderExtent() {
    TCreateParams params;
    CreateParams(params);
    TRect r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
    return r.Height();
}

// Ignores the sizes passed in and gives the stored client area plus the border, so the control has
// one natural size.
bool TCalculatorEh::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
    const Integer extent = GetBorderExtent();
    NewWidth = FClientWidth + extent;
    NewHeight = FClientHeight + extent;
    return true;
}

// A stored 0 means not set, and the screen's value stands in for it, or 96 when there is no screen
// object.
Integer TCalculatorEh::PixelsPerInch() const {
    if (FPixelsPerInch != 0) return FPixelsPerInch;
    return Screen ? Screen->PixelsPerInch() : 96;
}

void TCalculatorEh::SetPixelsPerInch(Integer Value) {
    // Takes 0 or at least 36 and silently ignores the rest. The comparison is with the effective
    // value, so setting the screen's own value over a stored 0 changes nothing.
    if (Value != PixelsPerInch() && (Value == 0 || Value >= 36) &&
        (!ComponentState().Contains(csLoading) || FPixelsPerInch != 0))
        FPixelsPerInch = Value;
}

// ---- Display

Double TCalculatorEh::DisplayValue() {
    // The display holds the word Error in this state, which StrToFloat could not convert.
    if (FStatus == csErrorEh) return 0;
    return static_cast<Double>(StrToFloat(Trim(DisplayText())));
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
void TCalculatorEh::SetDisplayValue(Double Value) { SetDisplayText(FloatToStrF(Value, ffGeneral, 15, 0)); }

// Makes the first key after a result or an operator start a new number instead of extending the
// one shown. During an entry it does nothing.
void TCalculatorEh::StartEntry() {
    if (FStatus != csFirstEh) return;
    FStatus = csValidEh;
    SetDisplayText(u"0");
}

void TCalculatorEh::Clear() {
    FStatus = csFirstEh;
    SetDisplayValue(0);
    // With = as the operator, the next operator key finds no calculation to do and just takes over
    // the number typed.
    FOperator = u'=';
    FOperand = 0;
}

void TCalculatorEh::Error() {
    FStatus = csErrorEh;
    SetDisplayText(u"Error");
}

// The caption is also state: the drop-down reads it through IsResultPending to choose between
// calculating and closing. After 5 + it is still Ok, and typing 3 turns it into =.
void TCalculatorEh::UpdateOkCaption() {
    const bool pending = FOperand != 0 && FStatus == csValidEh &&
                         (FOperator == u'*' || FOperator == u'+' || FOperator == u'-' || FOperator == u'/');
    spEqual->SetCaption(pending ? u"=" : u"Ok");
}

void TCalculatorEh::ProcessKey(Char Key) {
    // Folds lower case so that typed letters reach the same branches as the buttons' keys.
    if (Key >= u'a' && Key <= u'z') Key = static_cast<Char>(Key - u'a' + u'A');
    // After an error only C gets through; it resets the state by way of Clear.
    if (FStatus == csErrorEh && Key != u'C') return;
    const Char separator = FormatSettings().DecimalSeparator;
    // Point and comma both enter the locale's separator, so the numeric keypad works under either
    // setting. A second separator in the same number is ignored.
    if (Key == separator || Key == u',' || Key == u'.') {
        StartEntry();
        String text = DisplayText();
        if (text.find(separator) == String::npos) SetDisplayText(text + separator);
        return;
    }
    // Control characters as Windows delivers them: 3 is Ctrl+C, 22 is Ctrl+V and 8 is Backspace.
    if (Key == 3) {
        DoCopy();
    } else if (Key == 22) {
        Paste();
    } else if (Key == 8) {
        StartEntry();
        // The display never goes empty or down to a lone minus: 12 becomes 1, while 5 and -5 both
        // become 0.
        String text = DisplayText();
        if (text.size() == 1 || (text.size() == 2 && text[0] == u'-'))
            SetDisplayText(u"0");
        else if (!text.empty())
            SetDisplayText(text.substr(0, text.size() - 1));
    } else if (IsOperatorKey(Key)) {
        // Calculates only if a number was entered since the last operator. Otherwise the key just
        // replaces the operator: 5 + * 3 = gives 15.
        if (FStatus == csValidEh) {
            // Set before the calculation so that Error() can override it on a division by zero.
            FStatus = csFirstEh;
            Double x = DisplayValue();
            if (Key == u'%') {
                // Percent depends on the waiting operator: 200 * 10 % uses 0.1 and gives 20, while
                // 200 + 10 % takes 10 percent of 200 and gives 220.
                if (FOperator == u'*' || FOperator == u'/')
                    x = x / 100;
                else if (FOperator == u'+' || FOperator == u'-')
                    x = FOperand * x / 100;
            }
            // Applies the operator stored earlier, not the key just pressed, so work runs from
            // left to right without precedence: 2 + 3 * 4 = gives 20.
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
        // Read back from the display, so a chain continues from the rounded number the user sees,
        // or from 0 after an error.
        FOperand = DisplayValue();
    } else if (Key == 27 || Key == u'C') {
        Clear();
    } else if (Key >= u'0' && Key <= u'9') {
        StartEntry();
        String text = DisplayText();
        // Drops the lone zero so that 0 followed by 5 reads 5 and not 05.
        if (text == u"0") text.clear();
        // Digits are not added to a number shown with an exponent, since they would change the
        // exponent.
        if (text.find(u'E') == String::npos) {
            // At most 15 characters, the separator included, with one more allowed for a minus
            // sign. Further digits are ignored.
            const std::size_t limit = text.find(u'-') != String::npos ? 16 : 15;
            if (text.size() < limit) text += Key;
        }
        SetDisplayText(text.empty() ? String(u"0") : text);
    } else if (Key == u'I') {
        // The status stays as it is, so an entry can go on after the sign change: 12, I, 3 gives
        // -123.
        SetDisplayValue(-DisplayValue());
    } else if (Key == u'R' || Key == u'S') {
        // The result counts as finished, so the next digit starts a new number. It is set first
        // because Error() below must have the last word on the status.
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
    // Entry 0 of the table is only a filler, so a button with the default tag 0 sends nothing.
    if (tag >= 1 && tag < static_cast<NativeInt>(ButtonKeys.size())) ProcessKey(ButtonKeys[static_cast<std::size_t>(tag)]);
}

void TCalculatorEh::DoCopy() { Clipboard()->SetAsText(DisplayText()); }

void TCalculatorEh::Paste() {
    // Without text on the clipboard the display is left alone. Text that is not a number makes
    // StrToFloat raise before the display is touched.
    if (!Clipboard()->HasFormat(CF_UNICODETEXT) && !Clipboard()->HasFormat(CF_TEXT)) return;
    SetDisplayValue(static_cast<Double>(StrToFloat(Trim(Clipboard()->AsText()))));
}

void TCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
    inherited::KeyDown(Key, Shift);
    // Delete produces no character message, so KeyPress would not see it.
    if (Key == VK_DELETE) ProcessKey(u'C');
}

void TCalculatorEh::KeyPress(Char& Key) {
    inherited::KeyPress(Key);
    // A key set to 0 has already been consumed by the inherited handling.
    if (Key != 0) ProcessKey(Key);
}

bool TCalculatorEh::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
    // The inherited handling comes first, and the value changes only if that did not take the
    // wheel. Each message then moves it by 1, however large the delta.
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
    // Repeated here because the base constructor could not reach this class's CreateParams. The
    // extra border is the part WM_NCCALCSIZE takes away from the client area again.
    if (CanAutoSize(w, h)) SetBounds(Left(), Top(), w + 2 * FBorderWidth, h + 2 * FBorderWidth);
}

void TPopupCalculatorEh::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    // Turns the child control into a top-level popup, so it can reach beyond the edges of the
    // window it drops from.
    Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
    if (!FCtl3D) Params.Style |= WS_BORDER;
    // Assigned, not combined, so inherited extended styles are dropped. The tool-window style
    // keeps the popup off the taskbar.
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

void TPopupCalculatorEh::SetCtl3D(bool Value) {
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    // The 3D frame is two pixels drawn by WM_NCPAINT. Without it the width is 0 and CreateParams
    // asks Windows for a plain border, so the window must be recreated.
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
    // An error goes out as an error variant, so the caller can tell it from a real 0.
    if (FStatus == csErrorEh)
        Value = Variant::FromError(static_cast<Integer>(0x80004005u));  // E_FAIL
    else
        Value = DisplayValue();
}

void TPopupCalculatorEh::SetValue(const Variant& Value) {
    // Leaves a possible error state and drops any waiting operator. The new value then counts as a
    // finished result, which the first typed digit replaces.
    ProcessKey(u'C');
    SetDisplayValue(Value.AsDouble());
}

void TPopupCalculatorEh::CloseUp(bool Accept) { CloseUpThroughOwner(Owner(), Accept); }

void TPopupCalculatorEh::ProcessKey(Char Key) {
    // Enter and = calculate while an operation is waiting and accept otherwise. After 5 + 3 the
    // first Enter shows 8 and sets the caption to Ok, and the second closes the drop-down.
    if ((Key == 13 || Key == u'=') && !IsResultPending()) {
        CloseUp(true);
        return;
    }
    inherited::ProcessKey(Key);
}

void TPopupCalculatorEh::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE) {
        CloseUp(false);
        // Marks Escape as handled; the inherited code is not run for it.
        Key = 0;
        return;
    }
    inherited::KeyDown(Key, Shift);
}

void TPopupCalculatorEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // A click on the popup must not activate it, so the window the user was working in stays
    // active.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // Asks for arrows, Tab and characters, which dialog navigation would otherwise take.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; return;
    case CM_WANTSPECIALKEY:
        if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
            CloseUp(Message.WParam == VK_RETURN);
            // A nonzero result claims the key, so it is not also handled as a dialog key.
            Message.Result = 1;
            return;
        }
        break;
    case WM_CLOSEUPPOPUP: CloseUp(false); return;
    case WM_NCCALCSIZE: {
        // In both forms of this message LParam points to memory that begins with the window
        // rectangle, so the cast holds whatever WParam says.
        auto* r = reinterpret_cast<TRect*>(Message.LParam);
        inherited::Dispatch(Message);
        // The inherited call has already taken off the standard frame. A border width of 2 then
        // turns 188 by 131 into a client area of 184 by 127.
        if (r) *r = TRect{r->Left + FBorderWidth, r->Top + FBorderWidth, r->Right - FBorderWidth, r->Bottom - FBorderWidth};
        return;
    }
    case WM_NCPAINT: {
        inherited::Dispatch(Message);
        if (!FCtl3D) return;
        // The window's own context covers the frame, with 0, 0 at the window's corner. The dark
        // outer line and the raised inner edge are one pixel each and fill the two-pixel border.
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
