/*
 * Turns canvas fonts for angled text and tests whether edit texts are numbers. The font helper
 * reads the selected font's metrics and lets the angle helper decide how far it can turn. The
 * number tests trim their input, refuse blank text and leave the final verdict to the run-time
 * conversion.
 */
#include "controls/editors/cxExtEditUtils.h"

#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Font.h"

#include <cmath>

Integer GetEffectiveTextAngle(Integer AAngle, bool AIsTrueTypeFont) {
    if (!AIsTrueTypeFont) return 0;
    // The remainder of a negative angle is negative in C++, hence the added turn: -90 gives -90,
    // then 270; 360 gives 0.
    return ((AAngle % 360) + 360) % 360;
}

bool PrepareRotatedFont(TCanvas* ACanvas, TFont* AFont, Integer AAngle) {
    ACanvas->SetFont(AFont);
    // Measuring nothing makes the canvas select its new font, whose metrics are read next.
    ACanvas->TextExtent(String());
    TEXTMETRIC metrics{};
    GetTextMetrics(ACanvas->Handle(), &metrics);
    const bool trueType = (metrics.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    const Integer angle = GetEffectiveTextAngle(AAngle, trueType);
    // The escapement is what turns the text; the font's own settings stay as they were.
    if (trueType && angle != 0) ACanvas->Font()->SetOrientation(angle * 10);
    return trueType;
}

// ==== Number tests

bool IsVariantNullOrEmpty(const Variant& AValue) { return VarIsNull(AValue) || VarIsEmpty(AValue); }

bool IsIntegerText(const String& AText) {
    const String text = Trim(AText);
    Integer value = 0;
    return !text.empty() && TryStrToInt(text, value);
}

bool IsFloatText(const String& AText) {
    const String text = Trim(AText);
    if (text.empty()) return false;
    const Char separator = FormatSettings().DecimalSeparator;
    bool separatorSeen = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (c >= u'0' && c <= u'9') continue;
        if (c == separator && !separatorSeen) {
            separatorSeen = true;
            continue;
        }
        if (c == u'-' && i == 0) continue;
        return false;
    }
    Extended value = 0;
    // The loop has already refused exponents such as "1E5"; the conversion judges what it let
    // through, such as a lone minus.
    return TryStrToFloat(text, value) && std::fabs(static_cast<double>(value)) <= 1.7E308;
}
