#pragma once
// Helpers of the extended editors: a canvas font turned by an angle, the angle a font can
// really be turned by, and the number tests of edit-value checks.

#include "platform/rtl/Variant.h"
#include "platform/ui/Graphics.h"

// Puts AFont on the canvas and answers whether it is a TrueType font. A TrueType font is then
// turned counter-clockwise by AAngle degrees (taken modulo 360); other fonts cannot turn and
// stay level.
bool PrepareRotatedFont(TCanvas* ACanvas, TFont* AFont, Integer AAngle);

// The angle text is drawn at: AAngle brought into 0..359 for a TrueType font, 0 otherwise.
Integer GetEffectiveTextAngle(Integer AAngle, bool AIsTrueTypeFont);

// ==== Number tests used by the edit-value check

bool IsVariantNullOrEmpty(const Variant& AValue);
// The trimmed text converts completely to a 32-bit integer.
bool IsIntegerText(const String& AText);
// The trimmed text holds only digits, at most one locale decimal separator and a leading
// minus, and its magnitude is at most 1.7E308.
bool IsFloatText(const String& AText);
