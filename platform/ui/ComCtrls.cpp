/*
 * Gives a rich edit window its character formats, background colour and printed pages by sending
 * it messages. Each attribute setter fills a CHARFORMAT2W, marks in dwMask the fields that count
 * and sends it; each getter asks the window anew, so no attribute is cached here. The default text
 * follows the control's font, applied when the window is made and again when the font changes.
 * Printing has the control lay out its text page by page on the printer's device context.
 */
#include "platform/ui/ComCtrls.h"

#include "platform/ui/Printers.h"

#include <cmath>

// ---- TTextAttributes

CHARFORMAT2W TTextAttributes::Get() {
    CHARFORMAT2W format;
    SendMessage(richEdit_->Handle(), EM_GETCHARFORMAT, type_ == atSelected ? SCF_SELECTION : SCF_DEFAULT,
                reinterpret_cast<LPARAM>(&format));
    return format;
}

void TTextAttributes::Set(CHARFORMAT2W& Format) {
    SendMessage(richEdit_->Handle(), EM_SETCHARFORMAT, type_ == atSelected ? SCF_SELECTION : SCF_DEFAULT,
                reinterpret_cast<LPARAM>(&Format));
}

// A font sets all the fields named in the mask. Other attributes are copied as one format, and any
// other source goes to the inherited Assign.
void TTextAttributes::Assign(TPersistent* Source) {
    if (auto* font = dynamic_cast<TFont*>(Source)) {
        CHARFORMAT2W f;
        f.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_CHARSET;
        String name = font->Name();
        std::copy_n(name.data(), std::min<std::size_t>(name.size(), LF_FACESIZE_RICH - 1), f.szFaceName);
        // yHeight is in twips, twenty to a point: a 10 point font gives 200.
        f.yHeight = font->Size() * 20;
        TFontStyles style = font->Style();
        f.dwEffects = (style.Contains(fsBold) ? CFE_BOLD : 0) | (style.Contains(fsItalic) ? CFE_ITALIC : 0) |
                      (style.Contains(fsUnderline) ? CFE_UNDERLINE : 0) | (style.Contains(fsStrikeOut) ? CFE_STRIKEOUT : 0);
        // The window text colour travels as the automatic colour, which Color() turns back into
        // clWindowText. Other system colours are resolved to RGB first and read back as that RGB.
        if (font->Color() == clWindowText) f.dwEffects |= CFE_AUTOCOLOR;
        else f.crTextColor = static_cast<COLORREF>(ColorToRGB(font->Color()));
        f.bCharSet = font->Charset();
        Set(f);
        return;
    }
    if (auto* other = dynamic_cast<TTextAttributes*>(Source)) {
        // The mask comes from the control: for a selection of mixed formats it names only the
        // attributes that are uniform there, so only those are copied.
        CHARFORMAT2W f = other->Get();
        Set(f);
        return;
    }
    inherited::Assign(Source);
}

TColor TTextAttributes::Color() {
    CHARFORMAT2W f = Get();
    return (f.dwEffects & CFE_AUTOCOLOR) ? clWindowText : static_cast<TColor>(f.crTextColor);
}

void TTextAttributes::SetColor(TColor Value) {
    CHARFORMAT2W f;
    f.dwMask = CFM_COLOR;
    if (Value == clWindowText) f.dwEffects = CFE_AUTOCOLOR;
    else f.crTextColor = static_cast<COLORREF>(ColorToRGB(Value));
    Set(f);
}

String TTextAttributes::Name() {
    CHARFORMAT2W f = Get();
    return String(f.szFaceName);
}

void TTextAttributes::SetName(const String& Value) {
    CHARFORMAT2W f;
    f.dwMask = CFM_FACE;
    std::copy_n(Value.data(), std::min<std::size_t>(Value.size(), LF_FACESIZE_RICH - 1), f.szFaceName);
    Set(f);
}

// Whole points only: 210 twips (10.5 points) reads as 10.
Integer TTextAttributes::Size() { return Get().yHeight / 20; }

void TTextAttributes::SetSize(Integer Value) {
    CHARFORMAT2W f;
    f.dwMask = CFM_SIZE;
    f.yHeight = Value * 20;
    Set(f);
}

Integer TTextAttributes::Height() { return static_cast<Integer>(std::lround(Size() * 96 / 72.0)); }

// Pixels are taken at a fixed 96 per inch and rounded to whole points, so a height may not read
// back as set: 14 gives 10.5, stored as 11 points, which Height() answers as 15.
void TTextAttributes::SetHeight(Integer Value) { SetSize(static_cast<Integer>(std::lround(Value * 72 / 96.0))); }

TFontStyles TTextAttributes::Style() {
    CHARFORMAT2W f = Get();
    TFontStyles style;
    if (f.dwEffects & CFE_BOLD) style.Include(fsBold);
    if (f.dwEffects & CFE_ITALIC) style.Include(fsItalic);
    if (f.dwEffects & CFE_UNDERLINE) style.Include(fsUnderline);
    if (f.dwEffects & CFE_STRIKEOUT) style.Include(fsStrikeOut);
    return style;
}

void TTextAttributes::SetStyle(TFontStyles Value) {
    CHARFORMAT2W f;
    // All four bits are in the mask, so a style missing from Value is switched off.
    f.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    f.dwEffects = (Value.Contains(fsBold) ? CFE_BOLD : 0) | (Value.Contains(fsItalic) ? CFE_ITALIC : 0) |
                  (Value.Contains(fsUnderline) ? CFE_UNDERLINE : 0) | (Value.Contains(fsStrikeOut) ? CFE_STRIKEOUT : 0);
    Set(f);
}

TFontCharset TTextAttributes::Charset() { return Get().bCharSet; }

void TTextAttributes::SetCharset(TFontCharset Value) {
    CHARFORMAT2W f;
    f.dwMask = CFM_CHARSET;
    f.bCharSet = Value;
    Set(f);
}

// ---- TCustomRichEdit

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomMemo(AOwner), selAttributes_(std::make_unique<TTextAttributes>(this, atSelected)),
      defAttributes_(std::make_unique<TTextAttributes>(this, atDefaultText)) {}

TCustomRichEdit::~TCustomRichEdit() = default;

void TCustomRichEdit::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, RICHEDIT_CLASS);
    // Cleared last, so that neither call above can bring back a full repaint on every resize.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomRichEdit::CreateWnd() {
    inherited::CreateWnd();
    // These settings live in the window and must be sent to each new one. Without the mask a rich
    // edit reports neither text nor selection changes.
    SendMessage(handle_, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    SendMessage(handle_, EM_SETBKGNDCOLOR, 0, ColorToRGB(Color()));
    defAttributes_->Assign(Font());
}

void TCustomRichEdit::CMFontChanged(TMessage& Message) {
    inherited::CMFontChanged(Message);
    // With no window there is nothing to format yet; CreateWnd applies the font later.
    if (handle_) defAttributes_->Assign(Font());
}

void TCustomRichEdit::CMColorChanged(TMessage& Message) {
    inherited::CMColorChanged(Message);
    if (handle_) SendMessage(handle_, EM_SETBKGNDCOLOR, 0, ColorToRGB(Color()));
}

void TCustomRichEdit::Print(const String& Caption) {
    TPrinter* printer = Printer();
    printer->SetTitle(Caption);
    printer->BeginDoc();
    HDC dc = printer->Handle();
    FORMATRANGE range;
    range.hdc = dc;
    range.hdcTarget = dc;
    int logX = GetDeviceCaps(dc, LOGPIXELSX), logY = GetDeviceCaps(dc, LOGPIXELSY);
    // EM_FORMATRANGE measures in twips, 1440 to the inch: 4800 pixels at 600 per inch make 11520.
    TRect page = Rect(0, 0, printer->PageWidth() * 1440 / logX, printer->PageHeight() * 1440 / logY);
    range.rcPage = page;
    LRESULT maxLength = SendMessage(Handle(), WM_GETTEXTLENGTH, 0, 0);
    LRESULT lastChar = 0;
    range.chrg.cpMax = -1;
    int oldMap = SetMapMode(dc, MM_TEXT);
    // Releasing the control's formatting is a message to it, which its handlers may fail:
    // the device's mapping is put back all the same.
    ThenClosing(
        [&] {
            // A null range drops formatting the control cached for an earlier device.
            SendMessage(Handle(), EM_FORMATRANGE, 0, 0);
            try {
                do {
                    // Set again for each page, since the control may alter rc while formatting.
                    range.rc = page;
                    range.chrg.cpMin = static_cast<LONG>(lastChar);
                    // Answers the index of the first character that did not fit, where the next
                    // page starts.
                    lastChar = SendMessage(Handle(), EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&range));
                    // A page that took nothing would be followed by endless empty ones.
                    if (lastChar <= range.chrg.cpMin) break;
                    // A new page is begun only when text remains: of 5000 characters, a first
                    // answer of 3000 starts page two, and 5000 then ends the loop without a blank
                    // page.
                    if (lastChar < maxLength && lastChar != -1) printer->NewPage();
                } while (lastChar < maxLength && lastChar != -1);
            } catch (...) {
                // Abort only a job that is still open, then pass the failure on.
                if (printer->Printing()) printer->Abort();
                throw;
            }
            printer->EndDoc();
        },
        [&] {
            ThenClosing([&] { SendMessage(Handle(), EM_FORMATRANGE, 0, 0); }, [&] { SetMapMode(dc, oldMap); });
        });
}
