// Fonts, pens and brushes: their properties and the GDI handles made from them.

#include "platform/ui/Graphics.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/GdiBrush.h"
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

[[noreturn]] void OutOfResources() { throw EOutOfResources(u"Out of system resources"); }

// Stores the value only if it differs and says whether it did, so a setter given the current value
// neither discards the handle nor fires the change event.
template <typename T>
bool Change(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

// ---- TGraphicsObject

TGraphicsObject::~TGraphicsObject() {
    if (handle_) DeleteObject(handle_);
}

void TGraphicsObject::Changed() {
    if (onChange_) onChange_(this);
}

// Makes the handle on first use and remakes it after a change. The old one is deleted and the
// field nulled before CreateHandle runs, so a failed creation leaves no dangling handle for the
// destructor to delete again, and the next call simply tries once more. A caller should fetch the
// handle anew after changing a property, since this call may delete the one it got earlier.
HGDIOBJ TGraphicsObject::GetHandle() {
    if (stale_ && handle_) {
        DeleteObject(handle_);
        handle_ = nullptr;
    }
    stale_ = false;
    if (!handle_) {
        handle_ = CreateHandle();
        if (!handle_) OutOfResources();
    }
    return handle_;
}

// Only marks the handle: deletion waits for the next GetHandle, so several property changes in a
// row cost one new GDI object. The mark is set before the event fires, so a handler that asks for
// the handle gets one with the new settings.
void TGraphicsObject::HandleChanged() {
    if (handle_) stale_ = true;
    Changed();
}

// ---- TFont

TFont::TFont() : name_(u"Tahoma"), height_(-11), color_(clWindowText), charset_(DEFAULT_CHARSET) {}

// Points from pixels, with the sign turned: height -11 at 96 pixels per inch gives 8.25, rounded
// to 8. A positive height therefore reads as a negative size.
Integer TFont::Size() const { return -MulDiv(height_, 72, pixelsPerInch_); }

// The inverse of Size, also rounded: 8 points at 96 pixels per inch is 10.67 pixels, stored as
// -11.
void TFont::SetSize(Integer Value) { SetHeight(-MulDiv(Value, pixelsPerInch_, 72)); }

void TFont::SetName(const TFontName& Value) {
    if (!Value.empty() && Change(name_, Value)) HandleChanged();
}

void TFont::SetHeight(Integer Value) {
    if (Change(height_, Value)) HandleChanged();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Change(style_, Value)) HandleChanged();
}

void TFont::SetColor(TColor Value) {
    // The colour is not part of the LOGFONT, so the handle stays valid and only the event fires.
    if (Change(color_, Value)) Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Change(charset_, Value)) HandleChanged();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Change(pitch_, Value)) HandleChanged();
}

void TFont::SetOrientation(Integer Value) {
    if (Change(orientation_, Value)) HandleChanged();
}

void TFont::SetQuality(TFontQuality Value) {
    if (Change(quality_, Value)) HandleChanged();
}

void TFont::SetPixelsPerInch(Integer Value) {
    if (Value <= 0 || Value == pixelsPerInch_) return;
    // The size must be read while the old resolution is still in place. Height -11 at 96 is 8
    // points, which at 144 becomes -16; reading it after the assignment would give another size.
    Integer size = Size();
    pixelsPerInch_ = Value;
    SetSize(size);
}

void TFont::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TFont*>(Source);
    if (!src) {
        inherited::Assign(Source);
        return;
    }
    name_ = src->name_;
    // This font keeps its own resolution. If the source's differs, the height is converted through
    // the point size, so the text keeps its size in points rather than in pixels.
    height_ = src->pixelsPerInch_ == pixelsPerInch_ ? src->height_ : -MulDiv(src->Size(), pixelsPerInch_, 72);
    style_ = src->style_;
    color_ = src->color_;
    charset_ = src->charset_;
    pitch_ = src->pitch_;
    orientation_ = src->orientation_;
    quality_ = src->quality_;
    HandleChanged();
}

HGDIOBJ TFont::CreateHandle() {
    LOGFONT lf;
    lf.lfHeight = height_;
    lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_.Contains(fsItalic);
    lf.lfUnderline = style_.Contains(fsUnderline);
    lf.lfStrikeOut = style_.Contains(fsStrikeOut);
    lf.lfCharSet = charset_;
    lf.lfEscapement = orientation_;
    lf.lfOrientation = orientation_;
    // Indexed by the TFontQuality value, so the entries must stay in the order of that
    // enumeration.
    static constexpr BYTE qualities[] = {DEFAULT_QUALITY,        DRAFT_QUALITY,        PROOF_QUALITY,
                                         NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY,
                                         6 /* natural ClearType */};
    lf.lfQuality = qualities[quality_];
    lf.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    // A longer name is cut to leave room for the terminating zero.
    std::size_t n = std::min<std::size_t>(name_.size(), LF_FACESIZE - 1);
    std::copy_n(name_.data(), n, lf.lfFaceName);
    lf.lfFaceName[n] = 0;
    return CreateFontIndirect(&lf);
}

// ---- TPen

int PenModeToRop2(TPenMode Mode) {
    // Indexed by the TPenMode value; the order must follow that enumeration.
    static constexpr int rops[] = {R2_BLACK,        R2_WHITE,      R2_NOP,         R2_NOT,
                                   R2_COPYPEN,      R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                   R2_MERGENOTPEN,  R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                   R2_MASKPEN,      R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    return rops[Mode];
}

void TPen::SetColor(TColor Value) {
    if (Change(color_, Value)) HandleChanged();
}

void TPen::SetWidth(Integer Value) {
    if (Value >= 0 && Change(width_, Value)) HandleChanged();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Change(style_, Value)) HandleChanged();
}

void TPen::SetMode(TPenMode Value) {
    // The mode is not used in CreateHandle, so changing it keeps the pen's handle.
    if (Change(mode_, Value)) Changed();
}

void TPen::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TPen*>(Source);
    if (!src) {
        inherited::Assign(Source);
        return;
    }
    color_ = src->color_;
    width_ = src->width_;
    style_ = src->style_;
    mode_ = src->mode_;
    HandleChanged();
}

HGDIOBJ TPen::CreateHandle() {
    COLORREF color = static_cast<COLORREF>(ColorToRGB(color_));
    // An alternate pen comes from ExtCreatePen as a cosmetic pen, whose width must be 1, so width_
    // has no effect here.
    if (style_ == psAlternate) {
        LOGBRUSH lb{BS_SOLID, color, 0};
        return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    }
    static constexpr int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT,
                                     PS_NULL,  PS_INSIDEFRAME, PS_SOLID /* no user dashes are kept */};
    return CreatePen(styles[style_], width_, color);
}

// ---- TBrush

void TBrush::SetColor(TColor Value) {
    // Setting a colour turns a clear brush solid, even when the colour is the one it already had.
    // Both changes end in a single notification.
    bool changed = Change(color_, Value);
    if (style_ == bsClear) {
        style_ = bsSolid;
        changed = true;
    }
    if (changed) HandleChanged();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Change(style_, Value)) HandleChanged();
}

// Takes a copy of the pixels as a top-down 32-bit tile, so drawing on the bitmap later does not
// alter the brush until this is called again. A null or empty bitmap leaves no pattern, and the
// brush goes back to its colour and style.
void TBrush::SetBitmap(TBitmap* Value) {
    bitmap_ = Value;
    pattern_.clear();
    patternWidth_ = patternHeight_ = 0;
    if (Value && !Value->Empty()) {
        patternWidth_ = Value->Width();
        patternHeight_ = Value->Height();
        int bytes = Value->PixelFormat() == pf32bit || Value->PixelFormat() == pfDevice ? 4 : 3;
        pattern_.assign(static_cast<std::size_t>(patternWidth_) * patternHeight_ * 4, 0);
        for (LONG y = 0; y < patternHeight_; ++y) {
            const Byte* src = static_cast<const Byte*>(Value->ScanLine(y));
            Byte* dst = pattern_.data() + static_cast<std::size_t>(y) * patternWidth_ * 4;
            // Only blue, green and red are copied; the fourth byte keeps the 0 from the assign
            // above.
            for (LONG x = 0; x < patternWidth_; ++x, src += bytes, dst += 4) std::memcpy(dst, src, 3);
        }
    }
    HandleChanged();
}

void TBrush::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TBrush*>(Source);
    if (!src) {
        inherited::Assign(Source);
        return;
    }
    color_ = src->color_;
    style_ = src->style_;
    bitmap_ = src->bitmap_;
    pattern_ = src->pattern_;
    patternWidth_ = src->patternWidth_;
    patternHeight_ = src->patternHeight_;
    HandleChanged();
}

HGDIOBJ TBrush::CreateHandle() {
    // A pattern takes precedence over both style and colour.
    if (!pattern_.empty()) {
        HBITMAP tile = CreateBitmap(patternWidth_, patternHeight_, 1, 32, pattern_.data());
        if (!tile) return nullptr;
        HBRUSH brush = CreatePatternBrush(tile);
        // The brush does not need the tile once it is made, so the tile is freed here whether or
        // not the brush creation succeeded.
        DeleteObject(tile);
        return brush;
    }
    COLORREF color = static_cast<COLORREF>(ColorToRGB(color_));
    switch (style_) {
    case bsSolid: return CreateSolidBrush(color);
    case bsClear: {
        LOGBRUSH lb{BS_NULL, 0, 0};
        return CreateBrushIndirect(&lb);
    }
    default: {
        // Indexed by style; the first two entries are placeholders for bsSolid and bsClear, which
        // the cases above handle.
        static constexpr int hatches[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS,
                                          HS_DIAGCROSS};
        return CreateHatchBrush(hatches[style_], color);
    }
    }
}

namespace {

// The constant exists for its initialiser, which registers the properties during static
// initialisation.
const bool fontPublished = PublishProperties(TFont::StaticClass(), {
    PublishedPropertyOf<TFont>(u"Color", &TFont::Color, &TFont::SetColor).NoDefault(),
    PublishedPropertyOf<TFont>(u"Height", &TFont::Height, &TFont::SetHeight).NoDefault(),
    PublishedPropertyOf<TFont>(u"Name", &TFont::Name, &TFont::SetName),
});

const bool penPublished = PublishProperties(TPen::StaticClass(), {
    PublishedPropertyOf<TPen>(u"Color", &TPen::Color, &TPen::SetColor).Default(clBlack),
    PublishedPropertyOf<TPen>(u"Mode", &TPen::Mode, &TPen::SetMode).Default(pmCopy),
    PublishedPropertyOf<TPen>(u"Style", &TPen::Style, &TPen::SetStyle).Default(psSolid),
    PublishedPropertyOf<TPen>(u"Width", &TPen::Width, &TPen::SetWidth).Default(1),
});

const bool brushPublished = PublishProperties(TBrush::StaticClass(), {
    PublishedPropertyOf<TBrush>(u"Color", &TBrush::Color, &TBrush::SetColor).Default(clWhite),
    PublishedPropertyOf<TBrush>(u"Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid),
});

}  // namespace
