#include "controls/editors/cxExtEditUtils.h"

#include "platform/win/Font.h"

Integer GetEffectiveTextAngle(Integer AAngle, bool AIsTrueTypeFont) {
    if (!AIsTrueTypeFont) return 0;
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
